// The SQL channel over a scripted data source, and the in-memory row cursor.

#include "loupe/model/list_row_cursor.h"
#include "loupe/model/sql_host_channel.h"

#include "model_fixtures.h"

#include "ledger/data_access_exception.h"
#include "platform/decimal.h"

#include <testsupport/tasks.h>

#include <gtest/gtest.h>

using namespace loupe;

namespace {

// Rows handed out at most maxRows in all, complete with the page that holds the last one, as
// the ODBC connector does.
class ScriptedResult : public ledger::IQueryResult {
public:
    // The cap is applied once, up front, as a database cuts a result. With 5 rows and a cap of 3,
    // three can be read; a cap of zero or less sets no limit.
    ScriptedResult(QList<ledger::DataRow> rows, qint32 cap)
        : m_rows(cap > 0 ? rows.mid(0, cap) : rows)
    {
    }
    const QList<ledger::DataColumn>& Columns() const override { return m_columns; }
    // Already true with the page that takes the last row, and for an empty result even before the
    // first read.
    bool IsComplete() const override { return m_next >= m_rows.size(); }
    QCoro::Task<QList<ledger::DataRow>> ReadPageAsync(qint32 maxRows, platform::CancellationToken) override
    {
        // Counted before the scripted failure, so a failing read counts too.
        ++reads;
        if (failOnRead)
            throw ledger::DataAccessException(
                QStringLiteral("[SQL0204] gone"), QStringLiteral("42704"), -204, QString());
        // Asking past the end gives a shorter page: with 501 rows and pages of 500, the second
        // holds one row, and a further one would be empty.
        const QList<ledger::DataRow> page = m_rows.mid(m_next, maxRows);
        // Moves by the rows really handed out, so the position cannot pass the end.
        m_next += page.size();
        co_return page;
    }
    QCoro::Task<void> DisposeAsync() override
    {
        disposed = true;
        co_return;
    }

    int reads = 0;
    bool disposed = false;
    bool failOnRead = false;

private:
    // Stays empty: the channel takes the values by position and does not need the column
    // descriptions here.
    QList<ledger::DataColumn> m_columns;
    QList<ledger::DataRow> m_rows;
    qsizetype m_next = 0;
};

// A source that records what it is asked and answers from its fields. A test sets rows, failure
// and failOnRead before the call and afterwards reads the recorded statements, caps and the last
// result.
class ScriptedSource : public ledger::IDataSource {
public:
    bool IsReadOnly() const override { return false; }
    QCoro::Task<std::shared_ptr<ledger::IQueryResult>> QueryAsync(
        QString statement, qint32 maxRows, platform::CancellationToken) override
    {
        queries.append(statement);
        caps.append(maxRows);
        // The shared pointer is kept so that a test can still see the reads and the disposal after
        // the channel has let go of the result.
        last = std::make_shared<ScriptedResult>(rows, maxRows);
        // Copied when the query runs, so changing the source's flag later does not affect a result
        // already given out.
        last->failOnRead = failOnRead;
        std::shared_ptr<ledger::IQueryResult> result = last;
        co_return result;
    }
    QCoro::Task<qint32> ExecuteAsync(QString statement, platform::CancellationToken token) override
    {
        // Recorded before the cancel check and the failure, so an empty list proves that the
        // channel never reached the source.
        executed.append(statement);
        token.ThrowIfCancellationRequested();
        // An empty text means that the command is accepted; otherwise it becomes the message of
        // the error. A cancel comes before either.
        if (!failure.isEmpty())
            throw ledger::DataAccessException(failure, QStringLiteral("38501"), -443, QString());
        co_return 0;
    }
    QCoro::Task<void> DisposeAsync() override { co_return; }

    QList<ledger::DataRow> rows;
    bool failOnRead = false;
    QString failure;
    QStringList queries;
    QList<qint32> caps;
    QStringList executed;
    std::shared_ptr<ScriptedResult> last;
};

// The first value counts from 1, so the last row carries the row count. The blanks around the text
// let a test see that the channel trims values.
QList<ledger::DataRow> Numbered(int count)
{
    QList<ledger::DataRow> rows;
    for (int i = 1; i <= count; ++i)
        rows.append({QVariant(i), QVariant(QStringLiteral(" text "))});
    return rows;
}

HostQueryTemplate Query()
{
    // Becomes SELECT A, B FROM QSYS2.T on this channel; the first name, QTEMP/X, does not show up
    // in the statement.
    return HostQueryTemplate(QStringLiteral("QTEMP/X"), QStringLiteral("QSYS2.T"),
        {TemplateColumn(QStringLiteral("A"), 5), TemplateColumn(QStringLiteral("B"), 5)}, QString());
}

} // namespace

TEST(SqlHostChannel, KeepsItsUserAndDescribesItself)
{
    auto source = std::make_shared<ScriptedSource>();
    const SqlHostChannel channel(source, QStringLiteral("host.example"), QStringLiteral("  tester "));
    // The user is trimmed and put in upper case once, and the display text uses that same form. No
    // user is allowed, no source is not.
    EXPECT_EQ(channel.UserProfile(), QStringLiteral("TESTER"));
    EXPECT_EQ(channel.DisplayText(),
        platform::LocalizedMessage::Create(QString::fromLatin1(SqlHostChannel::DisplayKey),
            {QStringLiteral("host.example"), QStringLiteral("TESTER")}));
    EXPECT_EQ(SqlHostChannel(source, QString(), QString()).UserProfile(), QString());
    EXPECT_THROW(SqlHostChannel(nullptr, QString(), QString()), platform::ArgumentNullError);
}

TEST(SqlHostChannel, RunsACommandThroughTheCommandCall)
{
    auto source = std::make_shared<ScriptedSource>();
    SqlHostChannel channel(source, QString(), QStringLiteral("TESTER"));
    const HostCommandResult accepted
        = testsupport::Run(channel.RunCommandAsync(QStringLiteral("SNDMSG MSG('Hi') TOUSR(QSYSOPR)"), {}));
    EXPECT_EQ(accepted, HostCommandResult::Empty());
    // The command travels inside an SQL string, so each of its apostrophes is doubled: 'Hi'
    // becomes ''Hi''.
    EXPECT_EQ(source->executed, QStringList{QStringLiteral("CALL QSYS2.QCMDEXC('SNDMSG MSG(''Hi'') TOUSR(QSYSOPR)')")});

    // The identifier is picked out of the message text. The bracketed SQL0443 in front is taken
    // rather than the CPF9801 behind it, one in the middle of the text is found too, and a text
    // without any gives an empty identifier.
    for (const auto& [message, id] : {std::pair{"[SQL0443] CPF9801 Object X in library Y not found.", "SQL0443"},
             {"Object CPF9801 not found", "CPF9801"}, {"no identifier here", ""}}) {
        source->failure = QString::fromLatin1(message);
        const HostCommandResult refused = testsupport::Run(channel.RunCommandAsync(QStringLiteral("CHKOBJ X"), {}));
        // A refused command is an ordinary result and not an exception, unlike a failed query,
        // which throws.
        EXPECT_FALSE(refused.Succeeded());
        EXPECT_EQ(refused.MessageId(), QString::fromLatin1(id)) << message;
        EXPECT_EQ(
            refused.Response(), QStringLiteral("CALL QSYS2.QCMDEXC('CHKOBJ X')\n") + QString::fromLatin1(message));
    }
}

TEST(SqlHostChannel, RefusesALineBreakAndPassesACancel)
{
    auto source = std::make_shared<ScriptedSource>();
    SqlHostChannel channel(source, QString(), QString());
    // Text with a line break and null text are turned down by the channel itself, before the
    // source is called.
    EXPECT_THROW(
        testsupport::Run(channel.RunCommandAsync(QStringLiteral("CHKOBJ X\r\nDLTLIB Y"), {})), platform::ArgumentError);
    EXPECT_THROW(testsupport::Run(channel.RunCommandAsync(QString(), {})), platform::ArgumentNullError);
    EXPECT_TRUE(source->executed.isEmpty());
    platform::CancellationSource cancel;
    cancel.Cancel();
    // A cancel must not be mistaken for a refusal by the host, so it passes through as it is.
    EXPECT_THROW(testsupport::Run(channel.RunCommandAsync(QStringLiteral("CHKOBJ X"), cancel.Token())),
        platform::OperationCanceled);
}

TEST(SqlHostChannel, ReadsEveryPageUpToTheRowLimit)
{
    struct Case {
        int rows;
        int reads;
    };
    // The reads follow from pages of 500. Exactly 500 rows need one read, because the result is
    // complete with its last row; 501 need a second; an empty result is still read once.
    for (const Case& c :
        {Case{0, 1}, Case{500, 1}, Case{501, 2}, Case{1200, 3}, Case{IHostChannel::MaxQueryRows, 20}}) {
        auto source = std::make_shared<ScriptedSource>();
        source->rows = Numbered(c.rows);
        SqlHostChannel channel(source, QString(), QString());
        const HostQueryRows rows = testsupport::Run(channel.RunQueryAsync(Query(), {}));
        EXPECT_EQ(rows.size(), c.rows);
        EXPECT_EQ(source->last->reads, c.reads) << c.rows;
        EXPECT_TRUE(source->last->disposed);
        // Asks for one row more than allowed. Without it, a result that just fills the limit could
        // not be told from one that was cut off.
        EXPECT_EQ(source->caps, QList<qint32>{IHostChannel::MaxQueryRows + 1});
        EXPECT_EQ(source->queries, QStringList{QStringLiteral("SELECT A, B FROM QSYS2.T")});
        if (c.rows > 0) {
            // Values arrive as text, the number converted and the blanks trimmed.
            EXPECT_EQ(rows.back(), (QStringList{QString::number(c.rows), QStringLiteral("text")}));
        }
    }
    auto source = std::make_shared<ScriptedSource>();
    // One row too many fails the whole query; the rows are not quietly shortened to the limit.
    source->rows = Numbered(IHostChannel::MaxQueryRows + 1);
    SqlHostChannel channel(source, QString(), QString());
    try {
        testsupport::Run(channel.RunQueryAsync(Query(), {}));
        ADD_FAILURE() << "a result beyond the limit came back";
    } catch (const HostChannelException& error) {
        EXPECT_EQ(error.Reason(),
            platform::LocalizedMessage::Create(
                QString::fromLatin1(SqlHostChannel::TooManyRowsKey), {IHostChannel::MaxQueryRows}));
    }
    // The result must be released on this path as well, although the channel leaves by an
    // exception.
    EXPECT_TRUE(source->last->disposed);
}

TEST(SqlHostChannel, AFailingQueryIsAChannelFailureAndTheResultIsDisposed)
{
    auto source = std::make_shared<ScriptedSource>();
    // The query itself succeeds and the first page fails, so there is an open result that still
    // has to be disposed of.
    source->failOnRead = true;
    SqlHostChannel channel(source, QString(), QString());
    try {
        testsupport::Run(channel.RunQueryAsync(Query(), {}));
        ADD_FAILURE() << "no failure";
    } catch (const HostChannelException& error) {
        EXPECT_EQ(error.Reason(),
            platform::LocalizedMessage::Create(
                QString::fromLatin1(SqlHostChannel::QueryFailedKey), {QStringLiteral("[SQL0204] gone")}));
        // The detail puts the statement before the message, so a log shows what was being run.
        EXPECT_EQ(error.Detail(), QStringLiteral("SELECT A, B FROM QSYS2.T\n[SQL0204] gone"));
        // Checked with an assertion that ends the test, because the next line follows the pointer.
        ASSERT_TRUE(error.Inner());
        EXPECT_STREQ(error.Inner()->TypeName(), "DataAccessException");
    }
    EXPECT_TRUE(source->last->disposed);
}

TEST(ListRowCursor, HandsOutPagesUntilEmpty)
{
    ListRowCursor cursor(
        {ledger::DataColumn(QStringLiteral("N"), QString(), QString(), 0, false)}, {{1}, {2}, {3}, {4}, {5}});
    // A page size of zero or less yields nothing and leaves the position where it was.
    EXPECT_TRUE(testsupport::Run(cursor.ReadPageAsync(0, {})).isEmpty());
    EXPECT_TRUE(testsupport::Run(cursor.ReadPageAsync(-4, {})).isEmpty());
    EXPECT_EQ(cursor.Position(), 0);
    QList<qsizetype> pages;
    QList<bool> complete;
    // Five rows in pages of two come as 2, 2, 1 and 0. The cursor is complete with the third page,
    // which holds the last row, and the empty fourth read changes nothing.
    for (int i = 0; i < 4; ++i) {
        pages.append(testsupport::Run(cursor.ReadPageAsync(2, {})).size());
        complete.append(cursor.IsComplete());
    }
    EXPECT_EQ(pages, (QList<qsizetype>{2, 2, 1, 0}));
    EXPECT_EQ(complete, (QList<bool>{false, false, true, true}));
    EXPECT_EQ(cursor.Position(), 5);
    EXPECT_EQ(cursor.Columns().size(), 1);
}
