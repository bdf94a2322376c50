// The operations panel over the fake provider: what Load shows, a query refused while the
// checks block and one cancelled halfway, the outcome's detail, an export without rows, and an
// unexpected failure that ends in the result and the crash log.

#include "workspace_fixtures.h"

#include "loupe/model/host_query_templates.h"
#include "loupe/model/workspace_operations.h"
#include "scoped_crash_log.h"
#include "vitrine/shell/crash_log.h"
#include "vitrine/toolkit/localization_service.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QFile>

#include <testsupport/tasks.h>

#include <gtest/gtest.h>

using vitrine::WorkspaceOperationsViewModel;
using namespace workspacetest;

namespace {

// The gate's answer once it has parked the run: a named coroutine, so no lambda keeps it.
QCoro::Task<void> Finished()
{
    co_return;
}

// Tests the operations view model by itself, without a workspace around it: model, blocking count,
// user and password come straight from the fixture.
class WorkspaceOperations : public ::testing::Test {
protected:
    WorkspaceOperationsViewModel& Make()
    {
        // User and password are passed as functions and read when a run needs them, so a test can
        // change the members after Make and the next run sees the new values.
        m_vm = std::make_unique<WorkspaceOperationsViewModel>(
            m_access.get(), [this] { return m_user; }, [this] { return m_password; });
        return *m_vm;
    }
    // CUSTOMERS alone, a logical file over it, or the same as an SQL view.
    loupe::WorkspaceModel Model(loupe::DocumentSourceKind kind = loupe::DocumentSourceKind::SingleFile)
    {
        // One table with a key field and a second field. The kind is the only difference between
        // the variants, so tests can compare them.
        const loupe::TableNodePtr node = fixtures::Node(fixtures::Table(
            "CUSTOMERS", {fixtures::Field("CUSNO", "P", 7), fixtures::Field("NAME")}, {QStringLiteral("CUSNO")}));
        node->SetIsPrimary(true);
        return loupe::WorkspaceModel(
            loupe::DocumentSource(QStringLiteral("CUSTLF"), QString(), QStringLiteral("SHOPLIB"),
                QStringLiteral("QDDSSRC"), QStringLiteral("Customers"), kind),
            {node}, {}, fixtures::EntriesOf({node}));
    }

    std::shared_ptr<FakeHostAccess> m_access = std::make_shared<FakeHostAccess>();
    std::unique_ptr<WorkspaceOperationsViewModel> m_vm;
    // The blanks are meant to be there: the provider must receive the trimmed name.
    QString m_user = QStringLiteral(" tester ");
    QString m_password = QStringLiteral("secret");
};

TEST_F(WorkspaceOperations, LoadShowsTheModelsTextsAndKind)
{
    WorkspaceOperationsViewModel& vm = Make();
    // No blocking errors but one finding: a finding by itself does not block, as the blocking text
    // below shows.
    vm.Load(Model(loupe::DocumentSourceKind::SqlView), 0, {QStringLiteral("a finding")});
    EXPECT_TRUE(vm.IsSqlViewSource());
    EXPECT_EQ(vm.SourceKindText(), Text(WorkspaceOperationsViewModel::SqlViewKindKey));
    // The member is written as library/source file(member), and the object as library/name. The
    // SQL text separates library and name with a dot instead.
    EXPECT_EQ(vm.SourceMemberText(), QStringLiteral("SHOPLIB/QDDSSRC(CUSTLF)"));
    EXPECT_EQ(vm.SourceObjectText(), QStringLiteral("SHOPLIB/CUSTLF"));
    EXPECT_TRUE(vm.QueryText().startsWith(QStringLiteral("CREATE OR REPLACE VIEW SHOPLIB.CUSTLF")));
    EXPECT_TRUE(vm.ReportText().contains(QStringLiteral("SHOPLIB/CUSTOMERS")));
    EXPECT_FALSE(vm.SummaryText().isEmpty());
    EXPECT_EQ(vm.Findings(), QStringList{QStringLiteral("a finding")});
    EXPECT_EQ(vm.BlockingText(), Text(WorkspaceOperationsViewModel::NotBlockedKey));
    // A second Load replaces what the first one set. Two blocking errors turn up in the text and
    // are enough to forbid a run.
    vm.Load(Model(), 2);
    EXPECT_FALSE(vm.IsSqlViewSource());
    EXPECT_EQ(vm.BlockingText(), Format(WorkspaceOperationsViewModel::BlockingKey, 2));
    EXPECT_FALSE(vm.CanRun());
}

TEST_F(WorkspaceOperations, ABlockedQueryOpensNoChannelAndACancelledOneKeepsTheRows)
{
    WorkspaceOperationsViewModel& vm = Make();
    // Qt's model tester checks the row model's signals and indexes at every change and aborts on
    // the first breach. It is attached before the first Load so that it sees the rows arrive.
    QAbstractItemModelTester tester(vm.Rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    vm.Load(Model(), 2);
    testsupport::Run(vm.RunQueryAsync());
    EXPECT_EQ(m_access->opened, 0);
    EXPECT_EQ(vm.ResultMessage(), Text(WorkspaceOperationsViewModel::BlockedKey));

    vm.Load(Model(), 0);
    // The answer holds values only; the column names checked below come from the model's fields,
    // in their order.
    m_access->channel->rows[QString::fromLatin1(loupe::HostQueryTemplates::ModelTable)]
        = {{QStringLiteral("1"), QStringLiteral("Ann")}, {QStringLiteral("2"), QStringLiteral("Bob")}};
    testsupport::Run(vm.RunQueryAsync());
    EXPECT_EQ(vm.Columns(), (QStringList{QStringLiteral("CUSNO"), QStringLiteral("NAME")}));
    ASSERT_EQ(vm.Rows()->RowCount(), 2);
    EXPECT_EQ(vm.Status(), Format(WorkspaceOperationsViewModel::QueryRowsKey, 2));
    // A single entry: the blocked query before it never reached the provider.
    EXPECT_EQ(m_access->users, QStringList{QStringLiteral("tester")});

    // The cancellation strikes before a channel exists. The rows are replaced only when a query
    // succeeds, so the two shown before remain and only the status changes.
    m_access->failOpen = [] { throw platform::OperationCanceled(QStringLiteral("cancelled")); };
    testsupport::Run(vm.RunQueryAsync());
    EXPECT_EQ(vm.Status(), Text(WorkspaceOperationsViewModel::CancelledKey));
    EXPECT_EQ(vm.Rows()->RowCount(), 2) << "the rows shown before stay";
    EXPECT_FALSE(vm.IsBusy());
}

// A run on the host refuses while an error blocks, like the query; and neither signs on with an
// empty user or password: each goes to the sign-in gate, which starts it again once signed in.
TEST_F(WorkspaceOperations, RunsRefuseWhileBlockedAndWaitForTheSignIn)
{
    WorkspaceOperationsViewModel& vm = Make();
    // One blocking error is enough, although user and password are filled in.
    vm.Load(Model(), 1);
    testsupport::Run(vm.RunOperationsAsync());
    EXPECT_EQ(m_access->opened, 0);
    EXPECT_EQ(vm.ResultMessage(), Text(WorkspaceOperationsViewModel::BlockedKey));

    vm.Load(Model(), 0);
    // No gate is set yet, so neither run has anywhere to be parked; each ends with the message
    // that a sign-in is needed.
    m_password.clear();
    testsupport::Run(vm.RunOperationsAsync());
    testsupport::Run(vm.RunQueryAsync());
    EXPECT_EQ(m_access->opened, 0);
    EXPECT_EQ(vm.ResultMessage(), Text(WorkspaceOperationsViewModel::SignInNeededKey));

    QList<vitrine::HostAccessNeed> asked;
    std::function<QCoro::Task<void>()> parked;
    // Stands in for the workspace's prompt: it notes the need and keeps the run without starting
    // it. The finished task it returns lets the query call end while the run waits.
    vm.SetSignInGate([&](vitrine::HostAccessNeed need, std::function<QCoro::Task<void>()> run) {
        asked.append(need);
        parked = std::move(run);
        return Finished();
    });
    // Blanks alone count as no user, even with a password present.
    m_user = QStringLiteral("  ");
    m_password = QStringLiteral("secret");
    testsupport::Run(vm.RunQueryAsync());
    EXPECT_EQ(asked, QList<vitrine::HostAccessNeed>{vitrine::HostAccessNeed::Queries});
    EXPECT_EQ(m_access->opened, 0);
    m_user = QStringLiteral("tester");
    // The parked run reads the user again when it starts, so it signs on with the name filled in
    // since, not the blank one it was parked with.
    testsupport::Run(parked());
    EXPECT_EQ(m_access->users, QStringList{QStringLiteral("tester")}) << "the run went on once signed in";

    // A data connection that serves the need alone wants no sign-in.
    m_access->dataConnection = true;
    m_user.clear();
    testsupport::Run(vm.RunQueryAsync());
    // One channel for the parked run and one for this query. The gate was not asked again,
    // although the user is empty.
    EXPECT_EQ(m_access->opened, 2);
    EXPECT_EQ(asked.size(), 1);
}

TEST_F(WorkspaceOperations, AnOutcomeShowsItsReplyLinesAndUndoCommandInOrder)
{
    WorkspaceOperationsViewModel& vm = Make();
    const QString undo = QStringLiteral("RMVM FILE(SHOPLIB/QDDSSRC) MBR(CUSTLF)");
    // A failed outcome with a reply, no lines and an undo command: the detail is the reply, then
    // the undo text on a line of its own.
    vm.ApplyOutcome(loupe::OperationOutcome(false, platform::LocalizedMessage::Create(QStringLiteral("Test.Failed")),
        QStringLiteral("reply"), std::nullopt, true, undo));
    EXPECT_EQ(
        vm.ResultDetail(), QStringLiteral("reply\n") + Format(WorkspaceOperationsViewModel::UndoCommandKey, undo));
    EXPECT_TRUE(vm.NeedsConfirmation());
    // The opposite case: two lines and no undo command give "reply", "a" and "b" on three lines,
    // with nothing added for the missing command.
    vm.ApplyOutcome(loupe::OperationOutcome(true, platform::LocalizedMessage::Empty(), QStringLiteral("reply"),
        QStringList{QStringLiteral("a"), QStringLiteral("b")}, false, QString()));
    EXPECT_EQ(vm.ResultDetail(), QStringLiteral("reply\na\nb"));
    EXPECT_TRUE(vm.ResultSucceeded());

    vm.Load(Model(), 0);
    // The member check is refused by a reply the checks do not know: the run stops there.
    m_access->channel->Refuse(QStringLiteral("CHKOBJ"), QStringLiteral("CPF9899"));
    testsupport::Run(vm.RunOperationsAsync());
    EXPECT_FALSE(vm.ResultSucceeded());
    EXPECT_FALSE(vm.ResultMessage().isEmpty());
    EXPECT_EQ(vm.Status(), vm.ResultMessage());
    // A run that stops early still gives its channel back.
    EXPECT_EQ(m_access->disposed, 1);
    // The result shown and the status follow a language switch.
    const QString english = vm.ResultMessage();
    // The language is shared by the whole process, so it is set back below; the text must then
    // equal the first one again.
    vitrine::LocalizationService::Instance()->SetLanguage(1);
    EXPECT_NE(vm.ResultMessage(), english);
    EXPECT_EQ(vm.Status(), vm.ResultMessage());
    vitrine::LocalizationService::Instance()->SetLanguage(0);
    EXPECT_EQ(vm.ResultMessage(), english);
    // Removes the failed run's result, so that what is checked below can only come from the next
    // run.
    vm.ClearResult();
    EXPECT_FALSE(vm.HasResultMessage());

    // An unexpected failure: the result says so and the crash log keeps it.
    testsupport::ScopedCrashLog crashLog;
    QFile::remove(vitrine::CrashLog::LogFilePath());
    // Thrown in place of handing out a channel. The message has to appear both in the result's
    // detail and in the crash log, and the busy state has to end.
    m_access->failOpen = [] { throw platform::InvalidOperationError(QStringLiteral("the channel broke")); };
    testsupport::Run(vm.RunOperationsAsync());
    EXPECT_TRUE(vm.ResultDetail().contains(QStringLiteral("the channel broke")));
    EXPECT_FALSE(vm.IsBusy());
    QFile log(vitrine::CrashLog::LogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QLatin1String(WorkspaceOperationsViewModel::CrashSource)));
}

TEST_F(WorkspaceOperations, AModelWithANameTheHostWouldMisreadIsRefusedBeforeTheLogin)
{
    WorkspaceOperationsViewModel& vm = Make();
    // The closing bracket would end the command's parameter and leave a second command behind it.
    // The blocking count is 0 and the sign-in complete, so only the name can stop this run.
    vm.Load(Model().WithSource(Model().Source().WithName(QStringLiteral("X) DLTF(Y"))), 0);
    testsupport::Run(vm.RunOperationsAsync());
    EXPECT_EQ(m_access->opened, 0);
    EXPECT_FALSE(vm.ResultMessage().isEmpty());
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Taken after the refused run. No query has filled the rows, so the export leaves both the
    // buffer and this status untouched.
    const QString before = vm.Status();
    testsupport::Run(vm.ExportResultAsync(&buffer));
    EXPECT_EQ(buffer.size(), 0) << "no rows, nothing written";
    EXPECT_EQ(vm.Status(), before);
}

} // namespace
