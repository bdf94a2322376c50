// The SQL layout reader over a scripted data source: the pages it asks for and where it stops,
// the one row limit, results released on every path, failures and the connection test.

#include "loupe/model/host_channel.h"
#include "loupe/publishing/layout_query_text.h"
#include "loupe/publishing/sql_layout_reader.h"

#include "ledger/data_access_exception.h"
#include "platform/errors.h"

#include <testsupport/tasks.h>

#include <gtest/gtest.h>

#include <functional>

using namespace loupe;

namespace {

// Builds one fixed-width line the way the field query returns it: ordinal, name and type, each
// padded to its column width, then a closing 1. leftJustified does not cut, so a name longer than
// NameWidth would push the later columns out of place.
QString Line(int ordinal, const QString& name)
{
    return QString::number(ordinal).leftJustified(LayoutQueryText::OrdinalWidth)
        + name.leftJustified(LayoutQueryText::NameWidth)
        + QStringLiteral("CHAR").leftJustified(LayoutQueryText::TypeWidth) + QStringLiteral("1");
}

// Hands out its rows in pages; may say it is complete early, fail at a page or wait.
class ScriptedResult : public ledger::IQueryResult {
public:
    QList<ledger::DataRow> rows;
    // Complete once this many pages were read; -1 when the rows run out.
    int completeAfterPages = -1;
    // The page (from 0) that fails; -1 for none.
    int failingPage = -1;
    // The row count asked for by each successful read. Its length doubles as the number of pages
    // read, which IsComplete and failingPage rely on.
    QList<qint32> pageSizes;
    bool disposed = false;

    const QList<ledger::DataColumn>& Columns() const override { return m_columns; }
    bool IsComplete() const override
    {
        // With completeAfterPages at -1, a result without rows is complete before any page is
        // read, because 0 >= 0. With it set, the rows no longer matter, just the number of reads.
        return completeAfterPages >= 0 ? pageSizes.size() >= completeAfterPages : m_next >= rows.size();
    }
    QCoro::Task<QList<ledger::DataRow>> ReadPageAsync(qint32 maxRows, platform::CancellationToken token) override
    {
        token.ThrowIfCancellationRequested();
        // Before the append, the size of pageSizes is the index of the page now wanted:
        // failingPage 1 lets one page through and breaks the second. A failed page is not
        // recorded, and -1 never matches.
        if (failingPage == pageSizes.size())
            throw ledger::DataAccessException(QStringLiteral("The connection broke."), QString(), 0, QString());
        pageSizes.append(maxRows);
        // mid gives a shorter list near the end, and m_next moves by what was really handed out.
        // 1001 rows asked for by 500 therefore come as 500, 500 and 1.
        const QList<ledger::DataRow> page = rows.mid(m_next, maxRows);
        m_next += page.size();
        co_return page;
    }
    QCoro::Task<void> DisposeAsync() override
    {
        // Only sets a flag, so a test can still look at the rows and page sizes after the reader
        // has released the result.
        disposed = true;
        co_return;
    }

private:
    QList<ledger::DataColumn> m_columns;
    qsizetype m_next = 0;
};

class ScriptedSource : public ledger::IDataSource {
public:
    // The answer to a statement: a result, or a failure to throw (by the statement's text).
    std::function<std::shared_ptr<ScriptedResult>(const QString& statement)> answer;
    // Filled before the answer is looked up, so refused statements are listed too; results holds
    // just those that were answered.
    QStringList queries;
    QList<qint32> caps;
    QStringList executed;
    // Shared with the reader, in the order the statements were answered. This keeps each result
    // alive for the checks after the read has ended.
    QList<std::shared_ptr<ScriptedResult>> results;

    bool IsReadOnly() const override { return true; }
    QCoro::Task<std::shared_ptr<ledger::IQueryResult>> QueryAsync(
        QString statement, qint32 maxRows, platform::CancellationToken token) override
    {
        // A cancelled token throws before the statement is recorded, so a cancelled call leaves no
        // trace in queries.
        token.ThrowIfCancellationRequested();
        queries.append(statement);
        caps.append(maxRows);
        // No answer function and an answer of nullptr mean the same: the statement is refused with
        // the SQL error below.
        std::shared_ptr<ScriptedResult> result = answer ? answer(statement) : nullptr;
        if (!result)
            throw ledger::DataAccessException(
                QStringLiteral("SQL0551 Not authorized to SYSCOLUMNS."), QStringLiteral("42501"), -551, QString());
        results.append(result);
        co_return result;
    }
    QCoro::Task<qint32> ExecuteAsync(QString statement, platform::CancellationToken) override
    {
        // Nothing is run. The list exists so that a test can prove that no statement was executed.
        executed.append(statement);
        co_return 0;
    }
    QCoro::Task<void> DisposeAsync() override { co_return; }
};

// Makes one row with a single column for each line, the shape in which the layout queries deliver
// their text.
std::shared_ptr<ScriptedResult> Rows(const QStringList& lines)
{
    auto result = std::make_shared<ScriptedResult>();
    for (const QString& line : lines)
        result->rows.append({line});
    return result;
}

bool IsFieldQuery(const QString& statement)
{
    // The catalog view's name is enough to tell the field query from the key and text queries.
    return statement.contains(QStringLiteral("QSYS2.SYSCOLUMNS"));
}

LayoutReadRequest Request(const char* library = "SHOPLIB", const char* file = "WIDE")
{
    // Host, user and password stay null: this reader reaches the host through the data source it
    // was given.
    return LayoutReadRequest(
        QString(), QString(), QString(), QString::fromLatin1(library), QString::fromLatin1(file), 21);
}

} // namespace

TEST(SqlLayoutReader, ReadsPagesOf500UntilTheRowsRunOut)
{
    auto source = std::make_shared<ScriptedSource>();
    QStringList lines;
    // 1001 is the smallest count that needs a third page after two full ones of 500, so a reader
    // that stops at a page boundary loses F1001.
    for (int i = 1; i <= 1001; ++i)
        lines.append(Line(i, QStringLiteral("F%1").arg(i)));
    source->answer = [&](const QString& statement) { return IsFieldQuery(statement) ? Rows(lines) : Rows({}); };
    SqlLayoutReader reader(source);
    const LayoutReadResult result = testsupport::Run(reader.ReadLayoutAsync(Request(), {}, {}));
    ASSERT_TRUE(result.Succeeded()) << result.ToString().toStdString();
    EXPECT_EQ(result.Fields().size(), 1001) << "not cut at a page";
    EXPECT_TRUE(result.Detail().isEmpty());
    // Asking for one row more than the limit lets the reader tell a result that just fits from one
    // that is too long.
    for (const qint32 cap : source->caps)
        EXPECT_EQ(cap, IHostChannel::MaxQueryRows + 1);
    // The order matters to the other tests as well: results[1] is the field query wherever the key
    // query was answered.
    ASSERT_EQ(source->results.size(), 3) << "keys, fields, text";
    // The last page is asked for at full size although one row is left, and no fourth, empty page
    // follows.
    EXPECT_EQ(source->results[1]->pageSizes, (QList<qint32>{500, 500, 500}));
    for (const auto& each : source->results)
        EXPECT_TRUE(each->disposed);
}

TEST(SqlLayoutReader, AResultCompleteAfterItsFirstPageIsAskedOnce)
{
    auto source = std::make_shared<ScriptedSource>();
    source->answer = [](const QString& statement) {
        auto result
            = Rows(IsFieldQuery(statement) ? QStringList{Line(1, QStringLiteral("A")), Line(2, QStringLiteral("B"))}
                                           : QStringList{});
        // Set on the empty key and text results too, which then do not report completion until one
        // page has been read.
        result->completeAfterPages = 1;
        return result;
    };
    SqlLayoutReader reader(source);
    const LayoutReadResult result = testsupport::Run(reader.ReadLayoutAsync(Request(), {}, {}));
    ASSERT_TRUE(result.Succeeded());
    EXPECT_EQ(result.Fields().size(), 2);
    EXPECT_EQ(source->results[1]->pageSizes, QList<qint32>{500});
}

TEST(SqlLayoutReader, ARowWithoutAValueIsAnEmptyLineThatGivesNoField)
{
    auto source = std::make_shared<ScriptedSource>();
    source->answer = [](const QString& statement) {
        auto result = Rows({});
        // Between A and B lie a row with a null value and a row with no columns at all. Neither
        // may crash the read or become a field. The blanks after B check that trailing space is
        // harmless.
        if (IsFieldQuery(statement))
            result->rows = {{Line(1, QStringLiteral("A"))}, {QVariant()}, {},
                {Line(2, QStringLiteral("B")) + QStringLiteral("   ")}};
        return result;
    };
    SqlLayoutReader reader(source);
    const LayoutReadResult result = testsupport::Run(reader.ReadLayoutAsync(Request(), {}, {}));
    ASSERT_EQ(result.Fields().size(), 2);
    EXPECT_EQ(result.Fields()[1].Name(), QStringLiteral("B"));
}

TEST(SqlLayoutReader, MoreFieldsThanTheRowLimitFailTheRead)
{
    auto source = std::make_shared<ScriptedSource>();
    QStringList lines;
    // The <= makes MaxQueryRows + 1 lines, the smallest count that is too many. All share one
    // name, since only their number matters.
    for (int i = 0; i <= IHostChannel::MaxQueryRows; ++i)
        lines.append(Line(i, QStringLiteral("F")));
    source->answer = [&](const QString& statement) { return IsFieldQuery(statement) ? Rows(lines) : Rows({}); };
    SqlLayoutReader reader(source);
    const LayoutReadResult result = testsupport::Run(reader.ReadLayoutAsync(Request(), {}, {}));
    EXPECT_FALSE(result.Succeeded());
    EXPECT_EQ(result.ErrorKind(), keel::TransferErrorKind::Server);
    // The message quotes the limit itself, not the limit plus one that was asked for.
    EXPECT_EQ(result.Message(),
        platform::LocalizedMessage::Create(QStringLiteral("Layout.TooManyRows"), {IHostChannel::MaxQueryRows}));
    // A layout cut off at the limit would look complete, so the rows already read are dropped.
    EXPECT_TRUE(result.Fields().isEmpty());
    EXPECT_TRUE(source->results[1]->disposed);
}

TEST(SqlLayoutReader, ARefusedKeyQueryLeavesANoteAndEveryFieldNonKey)
{
    auto source = std::make_shared<ScriptedSource>();
    // The return type is spelled out because the lambda returns both nullptr and a shared pointer,
    // from which no common type can be deduced.
    source->answer = [](const QString& statement) -> std::shared_ptr<ScriptedResult> {
        if (statement.contains(QStringLiteral("SYSPARTITIONINDEXES")))
            return nullptr;
        return Rows(IsFieldQuery(statement) ? QStringList{Line(1, QStringLiteral("A"))} : QStringList{});
    };
    SqlLayoutReader reader(source);
    const LayoutReadResult result = testsupport::Run(reader.ReadLayoutAsync(Request(), {}, {}));
    ASSERT_TRUE(result.Succeeded());
    // Keys are optional: the refusal's text is kept as a note and the read goes on to the fields.
    // The wording is the double's fixed error, whichever statement was refused.
    EXPECT_EQ(result.KeyNote(), QStringLiteral("SQL0551 Not authorized to SYSCOLUMNS."));
    EXPECT_FALSE(result.Fields()[0].IsKey());
    // The two arguments are the counts of fields and keys: one field, no key.
    EXPECT_EQ(result.Message(), platform::LocalizedMessage::Create(QStringLiteral("Layout.Read"), {1, 0}));
}

TEST(SqlLayoutReader, ASourceThatRefusesEverythingGivesKindThreeWithoutTheKeyNote)
{
    // The answer function stays unset, so the source refuses each statement.
    auto source = std::make_shared<ScriptedSource>();
    SqlLayoutReader reader(source);
    QList<platform::LocalizedMessage> steps;
    const LayoutReadResult result = testsupport::Run(
        reader.ReadLayoutAsync(Request(), [&](const platform::LocalizedMessage& step) { steps.append(step); }, {}));
    EXPECT_FALSE(result.Succeeded());
    EXPECT_EQ(result.ErrorKind(), keel::TransferErrorKind::Server);
    EXPECT_EQ(result.Message(),
        platform::LocalizedMessage::Create(
            QStringLiteral("Layout.SqlFailed"), {QStringLiteral("SQL0551 Not authorized to SYSCOLUMNS.")}));
    EXPECT_EQ(result.Detail(), QStringLiteral("SQL0551 Not authorized to SYSCOLUMNS."));
    // The key query is refused before the field query, but once the fields fail as well the whole
    // read is a failure and its key note is left out.
    EXPECT_TRUE(result.KeyNote().isEmpty());
    // One step is reported, and it is reported even though the read then fails.
    EXPECT_EQ(steps,
        (QList<platform::LocalizedMessage>{platform::LocalizedMessage::Create(
            QStringLiteral("Layout.Reading"), {QStringLiteral("SHOPLIB"), QStringLiteral("WIDE")})}));
}

TEST(SqlLayoutReader, APageThatFailsMidwayReleasesTheResult)
{
    auto source = std::make_shared<ScriptedSource>();
    source->answer = [](const QString& statement) {
        // 700 rows need a second page after the first 500, and that second page is the one set to
        // fail for the field query.
        auto result = Rows(QStringList(700, Line(1, QStringLiteral("A"))));
        if (IsFieldQuery(statement))
            result->failingPage = 1;
        return result;
    };
    SqlLayoutReader reader(source);
    const LayoutReadResult result = testsupport::Run(reader.ReadLayoutAsync(Request(), {}, {}));
    EXPECT_FALSE(result.Succeeded());
    EXPECT_EQ(result.Detail(), QStringLiteral("The connection broke."));
    // Covers the key result, which was read to its end, as well as the field result that broke
    // midway.
    for (const auto& each : source->results)
        EXPECT_TRUE(each->disposed);
}

TEST(SqlLayoutReader, NamesThatAreNoObjectNamesAreRefusedWithNothingSent)
{
    auto source = std::make_shared<ScriptedSource>();
    SqlLayoutReader reader(source);
    // An apostrophe, a quoted condition, an empty library and a 12-character name: each breaks the
    // rules for object names in its own way, where 10 characters is the longest allowed.
    for (const auto& [library, file] : {std::pair{"O'LIB", "CUST"}, std::pair{"SHOPLIB", "CUST' OR '1'='1"},
             std::pair{"", "CUST"}, std::pair{"SHOPLIB", "TOOLONGNAME1"}}) {
        const LayoutReadResult result = testsupport::Run(reader.ReadLayoutAsync(Request(library, file), {}, {}));
        EXPECT_FALSE(result.Succeeded()) << library << " " << file;
        EXPECT_EQ(result.ErrorKind(), keel::TransferErrorKind::Server);
        // Just the start of the key is checked, as the four cases need not share one reason.
        EXPECT_TRUE(result.Message().Key().startsWith(QStringLiteral("ObjectName.")))
            << result.Message().ToString().toStdString();
    }
    // The double records a statement before refusing it, so empty lists prove that the names were
    // checked first and nothing was sent.
    EXPECT_TRUE(source->queries.isEmpty());
    EXPECT_TRUE(source->executed.isEmpty());
}

TEST(SqlLayoutReader, TheConnectionTestAsksTheSource)
{
    auto source = std::make_shared<ScriptedSource>();
    SqlLayoutReader reader(source);
    // The empty host and port 0 show that the test depends on the source alone. A refusal comes
    // back as false, not as an exception.
    EXPECT_FALSE(testsupport::Run(reader.TestConnectionAsync(QString(), 0, std::chrono::seconds(5), {})))
        << "a source that refuses is no connection";
    ASSERT_EQ(source->queries.size(), 1);
    EXPECT_EQ(source->queries[0], QString::fromLatin1(SqlLayoutReader::ProbeQuery));
    // A result without rows is enough for a working connection; what counts is that the probe was
    // accepted.
    source->answer = [](const QString&) { return Rows({}); };
    EXPECT_TRUE(testsupport::Run(reader.TestConnectionAsync(QString(), 0, std::chrono::seconds(5), {})));
    EXPECT_TRUE(source->results.back()->disposed);

    // Cancelling must not be reported as a missing connection, so here the exception reaches the
    // caller instead of false.
    platform::CancellationSource cancel;
    cancel.Cancel();
    EXPECT_THROW(testsupport::Run(reader.TestConnectionAsync(QString(), 0, std::chrono::seconds(5), cancel.Token())),
        platform::OperationCanceled);
    // A missing source is refused on construction, not at the first read.
    EXPECT_THROW(SqlLayoutReader(nullptr), platform::ArgumentNullError);
}
