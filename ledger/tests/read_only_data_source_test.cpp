// The read-only wrapper over a scripted source: what reaches the source on a read-only and on
// a writable connection, the refusal raised at the call, and the row cap it passes on.

#include "fake_data_source.h"

#include "ledger/data_access_exception.h"
#include "ledger/read_only_data_source.h"

#include <testsupport/tasks.h>

#include <QBuffer>

#include <gtest/gtest.h>

using namespace ledger;
using ledgertest::RecordingSource;

namespace {

// Puts ReadOnlyDataSource in front of a RecordingSource and reads the recorder's lists to learn
// what got through. Check gives the verdict on a statement without sending it; QueryAsync and
// ExecuteAsync follow that verdict, throwing at the call for a refused statement and passing an
// accepted one on with its text unchanged. The export test needs no source, since ExportAsync is
// static and works on a result alone.
const QString Change = QStringLiteral("UPDATE T SET A = 1");
const QString Query = QStringLiteral("SELECT A FROM T");

// The refusal thrown by the call itself; nothing is awaited.
template <typename Call>
std::optional<DataAccessException> RefusalOf(Call call)
{
    // The call comes in as a callable so that it runs inside this try. A task returned without a
    // throw is dropped unawaited, and the empty optional then says that nothing was refused.
    try {
        auto task = call();
    } catch (const DataAccessException& e) {
        return e;
    }
    return std::nullopt;
}

TEST(ReadOnlyDataSourceTest, OnAReadOnlySourceAChangeIsRefusedAtTheCallAndNothingIsSent)
{
    auto inner = std::make_shared<RecordingSource>(true);
    const ReadOnlyDataSource source(inner);
    EXPECT_TRUE(source.IsReadOnly());
    const SqlCheckResult check = source.Check(Change);
    // On a read-only source the wrapper's verdict is that of the plain statement check.
    EXPECT_EQ(check, ReadOnlySqlCheck::Check(Change));
    EXPECT_FALSE(check.IsAllowed());

    // Both ways in are tried with the same change, so a query call cannot be used to get around
    // the rule for execute.
    for (const auto& refusal : {RefusalOf([&] { return source.QueryAsync(Change, {}); }),
             RefusalOf([&] { return source.ExecuteAsync(Change, {}); })}) {
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->Message(), check.Message());
        EXPECT_EQ(refusal->SqlState(), QString::fromLatin1(ReadOnlyDataSource::RefusedSqlState));
        EXPECT_EQ(refusal->ErrorCode(), 0);
        EXPECT_EQ(refusal->DisplayText(), check.Message() + QStringLiteral(" (SQLSTATE 42000)"));
    }
    // The recorder notes a statement as soon as it is called, so empty lists mean that the source
    // was not reached.
    EXPECT_TRUE(inner->queries.isEmpty());
    EXPECT_TRUE(inner->executed.isEmpty());
}

TEST(ReadOnlyDataSourceTest, TheCheckReadsTheStatementAsTheSourcesEngineDoes)
{
    // A bracket name is a name for SQLite, and bare words for an engine not known.
    const QString brackets = QStringLiteral("SELECT [update] FROM T");
    auto inner = std::make_shared<RecordingSource>(true);
    // The recorder starts with the dialect Any, under which the word inside the brackets is read
    // as an update and refused.
    EXPECT_FALSE(ReadOnlyDataSource(inner).Check(brackets).IsAllowed());
    inner->dialect = SqlDialect::Sqlite;
    // A new wrapper is made after the dialect changes, so the test does not depend on when a
    // wrapper reads it.
    EXPECT_EQ(ReadOnlyDataSource(inner).Check(brackets), SqlCheckResult::Success());
    testsupport::Run(ReadOnlyDataSource(inner).QueryAsync(brackets, {}));
    EXPECT_EQ(inner->queries, QStringList{brackets});
}

TEST(ReadOnlyDataSourceTest, OnAWritableSourceAChangePassesWithItsWarningButABlankStatementNever)
{
    auto inner = std::make_shared<RecordingSource>(false);
    const ReadOnlyDataSource source(inner);
    const SqlCheckResult check = source.Check(Change);
    // Allowed but not read-only: the verdict keeps the message a read-only source would refuse
    // with, and here it serves as a warning.
    EXPECT_TRUE(check.IsAllowed());
    EXPECT_FALSE(check.IsReadOnly());
    EXPECT_EQ(check.Message(), ReadOnlySqlCheck::Check(Change).Message());
    // 3 is the recorder's fixed answer, so the count comes back from the source unchanged.
    EXPECT_EQ(testsupport::Run(source.ExecuteAsync(Change, {})), 3);
    testsupport::Run(source.QueryAsync(Change, {}));
    EXPECT_EQ(inner->executed, QStringList{Change});
    EXPECT_EQ(inner->queries, QStringList{Change});

    // A blank statement fails even on a writable source, and null is treated like blanks.
    for (const QString& blank : {QString(), QStringLiteral("  ")}) {
        EXPECT_EQ(source.Check(blank), SqlCheckResult::Fail(ReadOnlySqlCheck::EmptyStatementMessage()));
        EXPECT_TRUE(RefusalOf([&] { return source.ExecuteAsync(blank, {}); }).has_value());
    }
    // Still just the change from above; neither blank statement was passed on.
    EXPECT_EQ(inner->executed.size(), 1);
}

TEST(ReadOnlyDataSourceTest, AQueryIsCappedAt200UnlessTheCallerAsksForEveryRow)
{
    // The caps are the same for both kinds of connection, so the limit does not depend on the
    // read-only flag.
    for (const bool readOnly : {true, false}) {
        auto inner = std::make_shared<RecordingSource>(readOnly);
        const ReadOnlyDataSource source(inner);
        EXPECT_EQ(source.Check(Query), SqlCheckResult::Success());
        testsupport::Run(source.QueryAsync(Query, {}));
        testsupport::Run(source.QueryAsync(Query, ReadOnlyDataSource::NoRowCap, {}));
        testsupport::Run(source.QueryAsync(Query, 50, {}));
        // With no cap given the source is asked for 200 rows, NoRowCap arrives as 0, and a cap of
        // the caller's own passes as it is.
        EXPECT_EQ(inner->caps, (QList<qint32>{200, 0, 50}));
    }
    // An absent source is rejected on construction, before any statement can be checked.
    EXPECT_THROW(ReadOnlyDataSource(nullptr), platform::ArgumentNullError);
}

TEST(ReadOnlyDataSourceTest, ExportWritesJsonForJsonAndAWorkbookForAnyOtherFormat)
{
    const auto exportAs = [](ExportFormat format) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        auto result = std::make_shared<ledgertest::MemoryResult>(
            ledgertest::Columns({QStringLiteral("A")}), QList<DataRow>{{1}, {2}});
        // The limit of 0 lets every row through, hence two rows and nothing cut.
        const ExportResult written
            = testsupport::Run(ReadOnlyDataSource::ExportAsync(&buffer, result, format, 0, {}, {}));
        EXPECT_EQ(written, ExportResult(2, false));
        // value(0) gives 0 when no page was read, so that case fails the comparison instead of
        // reading past the end of the list.
        EXPECT_EQ(result->pageSizes.value(0), ReadOnlyDataSource::ExportPageSize);
        EXPECT_FALSE(result->disposed) << "the caller disposes the result";
        EXPECT_TRUE(buffer.isOpen()) << "the caller closes the stream";
        return buffer.data();
    };
    EXPECT_EQ(exportAs(ExportFormat::Json), QByteArray(R"([{"A":1},{"A":2}])"));
    // A zip archive that holds files begins with the letters PK, which is enough to tell a
    // workbook from JSON.
    EXPECT_TRUE(exportAs(ExportFormat::Workbook).startsWith("PK"));
    // A value outside the named formats is not refused but gives a workbook.
    EXPECT_TRUE(exportAs(static_cast<ExportFormat>(7)).startsWith("PK"));
    EXPECT_THROW(
        ReadOnlyDataSource::ExportAsync(nullptr, nullptr, ExportFormat::Json, 0, {}, {}), platform::ArgumentNullError);
}

} // namespace
