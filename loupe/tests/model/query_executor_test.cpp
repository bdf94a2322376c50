// The member reader over the recording channel: drop, create the alias, read, drop again, in
// every outcome.

#include "loupe/model/host_query_templates.h"
#include "loupe/model/host_text_rules.h"
#include "loupe/model/query_executor.h"

#include "host_fixtures.h"
#include "model_fixtures.h"

#include "keel/ftp/remote_command_text.h"

#include <testsupport/tasks.h>

#include <gtest/gtest.h>

using namespace loupe;

namespace {

// The expected calls come from the same templates and quoting helper the document uses elsewhere,
// so these tests pin which calls are made and in what order, while the statement texts may change
// in the templates without breaking them.
const QString Drop = keel::RemoteCommandText::WrapQuoted(HostQueryTemplates::DropAliasStatement());
// The library, source file and member must be the three that Read passes, otherwise the recorded
// create never equals this text.
const QString Create = keel::RemoteCommandText::WrapQuoted(HostQueryTemplates::CreateAliasStatement(
    QStringLiteral("mylib"), QStringLiteral("qddssrc"), QStringLiteral("custlf")));
// The recording channel notes a query as this prefix and the table it reads, so commands and
// queries share one ordered list.
const QString Query = QStringLiteral("QUERY ") + QString::fromLatin1(HostQueryTemplates::MemberTable);

// Waits for the asynchronous run to end, so a test can check the channel directly afterwards. An
// exception from the executor reaches the caller, which the cancel test relies on.
MemberLinesResult Read(fixtures::RecordingChannel& channel, platform::CancellationToken token = {})
{
    QueryExecutor executor(&channel);
    return testsupport::Run(
        executor.RunAsync(QStringLiteral("mylib"), QStringLiteral("qddssrc"), QStringLiteral("custlf"), token));
}

} // namespace

TEST(QueryExecutor, ReadsTheMembersLinesThroughAnAliasAndDropsIt)
{
    fixtures::RecordingChannel channel;
    channel.rows[QString::fromLatin1(HostQueryTemplates::MemberTable)]
        = {{QStringLiteral("2.00"), QStringLiteral(">     A            K CUSNO")},
            {QStringLiteral("1.00"), QStringLiteral(">     A          R CUSTR")}};
    platform::CancellationSource cancel;
    const MemberLinesResult result = Read(channel, cancel.Token());
    // The position in this list is also the index into the channel's tokens: 0 is the first drop
    // and 3 the final one.
    EXPECT_EQ(channel.calls, (QStringList{Drop, Create, Query, Drop}));
    EXPECT_TRUE(result.Succeeded());
    EXPECT_EQ(result.Lines(),
        (QStringList{QStringLiteral("     A          R CUSTR"), QStringLiteral("     A            K CUSNO")}));
    EXPECT_TRUE(result.Detail().isEmpty());
    EXPECT_EQ(channel.tokens[0], cancel.Token());
    EXPECT_FALSE(channel.tokens[3].CanBeCanceled()) << "the final drop runs whatever the caller cancels";
}

TEST(QueryExecutor, EveryOutcomeOfTheRead)
{
    struct Case {
        const char* what;
        // Runs on a fresh channel before the executor sees it.
        std::function<void(fixtures::RecordingChannel&)> arrange;
        QStringList calls;
        // No value stands for success. The loop checks it against both the error and the success
        // flag, so the two cannot drift apart.
        std::optional<platform::LocalizedMessage> error;
        QString detail;
    };
    const QString member = QString::fromLatin1(HostQueryTemplates::MemberTable);
    const Case cases[] = {
        {"the first drop fails",
            [&](fixtures::RecordingChannel& c) {
                // The rule matches by statement text. A refused first drop is no failure of the
                // read, since there may simply be no alias to remove; the create and the query
                // must still follow.
                c.rules.append(
                    {QStringLiteral("DROP ALIAS"), fixtures::RecordingChannel::Refused(QStringLiteral("SQL9010"))});
                // One line is needed here, as a read without lines ends in the error of the empty
                // member case below.
                c.rows[member] = {{QStringLiteral("1.00"), QStringLiteral(">A")}};
            },
            {Drop, Create, Query, Drop}, std::nullopt, QString()},
        {"the alias is refused",
            [](fixtures::RecordingChannel& c) { c.Refuse(QStringLiteral("CREATE ALIAS"), QStringLiteral("SQL9010")); },
            {Drop, Create},
            platform::LocalizedMessage::Create(
                QString::fromLatin1(QueryExecutor::MemberUnreachableKey), {QStringLiteral("mylib/qddssrc(custlf)")}),
            QStringLiteral("550 SQL9010: refused")},
        {"a member without lines", [](fixtures::RecordingChannel&) {}, {Drop, Create, Query, Drop},
            platform::LocalizedMessage::Create(
                QString::fromLatin1(QueryExecutor::MemberEmptyKey), {QStringLiteral("custlf")}),
            QString()},
        {"a refused member query", [&](fixtures::RecordingChannel& c) { c.refused.insert(member); },
            {Drop, Create, Query, Drop}, platform::LocalizedMessage::Create(QStringLiteral("Test.Refused"), {member}),
            QStringLiteral("refused: ") + member},
        {"a final drop that throws",
            [&](fixtures::RecordingChannel& c) {
                c.rows[member] = {{QStringLiteral("1.00"), QStringLiteral(">A")}};
                // The hook receives a call index counted from zero, so 3 is the final drop. The
                // lines have been read by then, and losing the connection during the cleanup must
                // not turn the result into an error.
                c.beforeAnswer = [](int call) {
                    if (call == 3)
                        throw platform::IoError(QStringLiteral("connection lost"));
                };
            },
            {Drop, Create, Query, Drop}, std::nullopt, QString()},
    };
    for (const Case& c : cases) {
        // A new channel for each case keeps rows, rules and hooks from leaking into the next one.
        fixtures::RecordingChannel channel;
        c.arrange(channel);
        const MemberLinesResult result = Read(channel);
        // After a refused create the list ends at two calls: no alias was made, so neither a query
        // nor a final drop follows.
        EXPECT_EQ(channel.calls, c.calls) << c.what;
        EXPECT_EQ(result.Error(), c.error) << c.what;
        EXPECT_EQ(result.Detail(), c.detail) << c.what;
        EXPECT_EQ(result.Succeeded(), !c.error.has_value()) << c.what;
        if (!result.Succeeded()) {
            // A failed read gives no partial lines.
            EXPECT_TRUE(result.Lines().isEmpty()) << c.what;
        }
    }
}

TEST(QueryExecutor, ACancelDuringTheReadStillDropsTheAlias)
{
    fixtures::RecordingChannel channel;
    platform::CancellationSource cancel;
    // Cancels while call 2, the member query, is being answered. The call is already recorded when
    // the hook throws, which is why Query still appears in the expected list.
    channel.beforeAnswer = [&](int call) {
        if (call == 2) {
            cancel.Cancel();
            throw platform::OperationCanceled(QStringLiteral("canceled"));
        }
    };
    // A cancel leaves as an exception and is not folded into a result with an error, unlike a
    // refused query.
    EXPECT_THROW(Read(channel, cancel.Token()), platform::OperationCanceled);
    EXPECT_EQ(channel.calls, (QStringList{Drop, Create, Query, Drop}));
    // The caller's source is canceled by now, so this holds only if the final drop was given a
    // token of its own.
    EXPECT_FALSE(channel.tokens[3].IsCancellationRequested());
}

TEST(QueryExecutor, AMemberNameWithALineBreakSendsNothing)
{
    fixtures::RecordingChannel channel;
    QueryExecutor executor(&channel);
    // A line break would end the command and let the rest pass as a second one. The name is
    // checked before the first drop is sent, hence the empty call list.
    EXPECT_THROW(testsupport::Run(executor.RunAsync(QStringLiteral("MYLIB"), QStringLiteral("QDDSSRC"),
                     QStringLiteral("CUSTLF\r\nRCMD DLTLIB MYLIB"), {})),
        HostTextError);
    EXPECT_TRUE(channel.calls.isEmpty());
}

TEST(MemberLinesResult, ValueWithCopiesAndParts)
{
    const MemberLinesResult result(QStringList{QStringLiteral("A")}, std::nullopt, QString());
    // In Qt a null string and an empty one compare equal, so a detail left out and an empty detail
    // give equal results.
    EXPECT_EQ(result, MemberLinesResult(QStringList{QStringLiteral("A")}, std::nullopt, QStringLiteral("")));
    // Only the error is replaced in the copy; the line is still there when the value is taken
    // apart.
    const MemberLinesResult failed = result.WithError(platform::LocalizedMessage::Create(QStringLiteral("X")));
    EXPECT_FALSE(failed.Succeeded());
    EXPECT_EQ(std::get<0>(failed.Deconstruct()), QStringList{QStringLiteral("A")});
}
