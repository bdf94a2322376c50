// The workspace's host operations over a fake provider whose channels answer by rules: the
// credential gate, the library check and its restore, names refused before any channel opens,
// failures that end in the status (and, unexpected ones, in the crash log), adding a checked
// table, the filter, the import and the model query, and what a reset or a new host forgets.

#include "workspace_fixtures.h"

#include "keel/ftp/transfer_error_text.h"
#include "loupe/model/host_query_templates.h"
#include "loupe/model/host_text_rules.h"
#include "scoped_crash_log.h"
#include "vitrine/shell/crash_log.h"
#include "vitrine/toolkit/localization_service.h"

#include <QFile>
#include <QSignalSpy>

#include <testsupport/tasks.h>

#include <gtest/gtest.h>

#include <stdexcept>

using vitrine::DataModelWorkspaceViewModel;
using namespace workspacetest;

namespace {

// These names double as keys: the recording channel answers a query with the rows stored under its
// work file, and refuses it when the name is in its refused set.
const QString TablesTable = QString::fromLatin1(loupe::HostQueryTemplates::LibraryTablesTable);
const QString FieldsTable = QString::fromLatin1(loupe::HostQueryTemplates::LibraryFieldsTable);

// Shares its name with the production class, so the tests write vitrine::WorkspaceHost for that
// one. GoogleTest builds a new fixture for each test, which is why the opened and disposed counts
// can be compared with absolute numbers.
class WorkspaceHost : public WorkspaceFixture {
protected:
    void SetUp() override
    {
        // The session is only marked as connected; no connection is made here, because the
        // channels come from the fake provider.
        m_session.SetIsConnected(true);
        // Library A holds CUSTOMERS and ORDERS (the fake serves every library the same).
        m_access->channel->rows[TablesTable] = {{QStringLiteral("CUSTOMERS"), QStringLiteral("Customer master")},
            {QStringLiteral("ORDERS"), QStringLiteral("Orders")}};
        // The first column ties a field to its table, so one answer serves both tables: CUSNO
        // belongs to CUSTOMERS, ORDNO to ORDERS.
        m_access->channel->rows[FieldsTable] = {
            {QStringLiteral("CUSTOMERS"), QStringLiteral("CUSNO"), QStringLiteral("DECIMAL"), QStringLiteral("7"),
                QStringLiteral("0"), QStringLiteral("1"), QString(), QString()},
            {QStringLiteral("ORDERS"), QStringLiteral("ORDNO"), QStringLiteral("DECIMAL"), QStringLiteral("9"),
                QStringLiteral("0"), QStringLiteral("1"), QString(), QString()},
        };
    }
    // Returns a view model that passes the credential gate and has a library set, with no channel
    // opened yet. A second call destroys the view model of the first, so a reference kept from
    // before must not be used again; the provider's counts and the settings file carry over.
    DataModelWorkspaceViewModel& Ready(const char* library = "A")
    {
        DataModelWorkspaceViewModel& vm = Make();
        vm.SetLibrary(QString::fromLatin1(library));
        vm.SetHostUser(QStringLiteral("tester"));
        vm.SetHostPassword(QStringLiteral("secret"));
        return vm;
    }
    // Goes through the command as the user would, so the credential gate stands in front of the
    // check. The task has ended on return, whether the check ran, failed or was parked.
    void Open(DataModelWorkspaceViewModel& vm) { testsupport::Run(vm.OpenLibraryCommand()->ExecuteAsync()); }
};

TEST_F(WorkspaceHost, WithoutUserThePromptOpensAndConfirmingRunsTheCheckOnce)
{
    // Make instead of Ready, since Ready would fill in the user and password and the gate would
    // never show.
    DataModelWorkspaceViewModel& vm = Make();
    vm.SetLibrary(QStringLiteral("A"));
    EXPECT_EQ(vm.HostBlockReason(), Text(DataModelWorkspaceViewModel::CredentialsReasonKey));
    EXPECT_EQ(vm.StatusLine(), vm.HostBlockReason());
    // The command ends without running the check: it parks it and opens the prompt. Confirming
    // with the user still empty leaves both as they are.
    Open(vm);
    EXPECT_TRUE(vm.IsCredentialPromptOpen());
    EXPECT_EQ(m_access->opened, 0) << "nothing ran";
    testsupport::Run(vm.Host()->ConfirmCredentialsAsync());
    EXPECT_TRUE(vm.IsCredentialPromptOpen()) << "still no user";

    // The view model keeps the name as typed, blanks included; they are removed on the way to the
    // provider, which receives "tester".
    vm.SetHostUser(QStringLiteral(" tester "));
    vm.SetHostPassword(QStringLiteral("secret"));
    // Now the parked check runs, once. One channel opened and one disposed shows that the check
    // gives back what it takes.
    testsupport::Run(vm.Host()->ConfirmCredentialsAsync());
    EXPECT_FALSE(vm.IsCredentialPromptOpen());
    EXPECT_EQ(m_access->opened, 1);
    EXPECT_EQ(m_access->users, QStringList{QStringLiteral("tester")}) << "trimmed";
    EXPECT_EQ(m_access->disposed, 1);
    EXPECT_TRUE(vm.LibraryVerified());
    EXPECT_EQ(vm.HostTables()->Count(), 2);
    EXPECT_EQ(vm.Status(), Format(DataModelWorkspaceViewModel::LibraryOpenedKey, 2, QStringLiteral("A")));
    EXPECT_EQ(vm.HostBlockReason(), QString());
    testsupport::Run(vm.Host()->ConfirmCredentialsAsync());
    EXPECT_EQ(m_access->opened, 1) << "nothing is parked any more";

    // Cancelling the prompt forgets the password, not the user.
    vm.SetHostPassword(QString());
    // The user is still filled in here, so the empty password alone is enough to park the check
    // and open the prompt.
    Open(vm);
    ASSERT_TRUE(vm.IsCredentialPromptOpen());
    vm.SetHostPassword(QStringLiteral("typed"));
    vm.CancelCredentials();
    EXPECT_EQ(vm.HostPassword(), QString());
    EXPECT_EQ(vm.HostUser(), QStringLiteral(" tester "));
    vm.SetHostPassword(QStringLiteral("secret"));
    // Cancelling also dropped the parked check. With user and password complete again, a check
    // still waiting would open a second channel and the count would be 2.
    testsupport::Run(vm.Host()->ConfirmCredentialsAsync());
    EXPECT_EQ(m_access->opened, 1);
}

// An operation started without the gate in front of it (a table added from the list, the
// catalogue comparison after an open) still asks for the sign-in instead of signing on empty.
TEST_F(WorkspaceHost, NoOperationSignsOnWithAnEmptyPassword)
{
    DataModelWorkspaceViewModel& vm = Ready();
    Open(vm);
    ASSERT_TRUE(vm.LibraryVerified());
    ASSERT_EQ(m_access->opened, 1);
    // Taken while the library is verified and loaded back below, so that the comparison has a
    // document to work on.
    const QString document = vm.SerializeModel();
    vm.SetHostPassword(QString());

    testsupport::Run(vm.AddTableFromHostAsync(vm.HostTables()->ToList().first()));
    EXPECT_EQ(m_access->opened, 1);
    EXPECT_TRUE(vm.IsCredentialPromptOpen());
    // Closes the prompt of the table add; otherwise the check after the comparison would pass on a
    // prompt left open from before.
    vm.CancelCredentials();

    ASSERT_TRUE(vm.LoadModel(document, QStringLiteral("/tmp/a.datamodel")));
    testsupport::Run(vm.CompareWithCatalogAsync());
    EXPECT_EQ(m_access->opened, 1);
    EXPECT_TRUE(vm.IsCredentialPromptOpen());

    // Signed in, the parked comparison runs.
    vm.SetHostPassword(QStringLiteral("secret"));
    // The count of 2 is the first open plus the run confirmed here. Both recorded passwords are
    // the filled one, so no empty password got as far as the provider.
    testsupport::Run(vm.Host()->ConfirmCredentialsAsync());
    EXPECT_EQ(m_access->opened, 2);
    EXPECT_EQ(m_access->passwords, (QStringList{QStringLiteral("secret"), QStringLiteral("secret")}));
}

TEST_F(WorkspaceHost, AFailedCheckOfBAfterARestoresAWithItsDiagnostics)
{
    DataModelWorkspaceViewModel& vm = Ready();
    Open(vm);
    ASSERT_TRUE(vm.LibraryVerified());
    // The rule matches a fragment of the command, so only the check of library B is refused while
    // A is still answered.
    m_access->channel->Refuse(QStringLiteral("QSYS/B)"), QStringLiteral("CPF9810"));
    // Typed in lower case; the messages below name it B, so the name is folded to upper case
    // before it is used.
    vm.SetLibrary(QStringLiteral("b"));
    EXPECT_FALSE(vm.LibraryVerified()) << "another library is not the one checked";
    Open(vm);
    // Putting A back restores the name and its table list, not the verification: A has to be
    // checked again before it counts as verified.
    EXPECT_EQ(vm.Library(), QStringLiteral("A"));
    EXPECT_EQ(vm.VerifiedLibrary(), QString());
    EXPECT_FALSE(vm.LibraryVerified());
    EXPECT_TRUE(vm.IsDiagnosticsVisible());
    EXPECT_EQ(vm.HostLog(), QStringList{Format(DataModelWorkspaceViewModel::MissingLineKey, QStringLiteral("B"))});
    EXPECT_EQ(vm.Status(), Format(DataModelWorkspaceViewModel::NotFoundKey, QStringLiteral("B")));
    EXPECT_TRUE(vm.HostLogText().contains(QStringLiteral("550 CPF9810"))) << vm.HostLogText().toStdString();
    EXPECT_EQ(vm.HostTables()->Count(), 2) << "the list of A stays";
    vm.SetLibrary(QStringLiteral("B"));
    // The first call checks B, is refused and puts A back, hence false. The second finds A in the
    // field and confirms it, hence true.
    EXPECT_FALSE(testsupport::Run(vm.PrepareAsync())) << "the check left its diagnostics";
    EXPECT_TRUE(testsupport::Run(vm.PrepareAsync())) << "A again, and confirmed";
}

TEST_F(WorkspaceHost, NamesTheHostWouldNotReadAsMeantAreRefusedBeforeAnyChannelOpens)
{
    // The first name would close the command's parameter early and the second would end the
    // command line, each leaving a second command behind. The third starts with a digit, which an
    // IBM i object name may not do.
    for (const QString& library :
        {QStringLiteral("A) DLTLIB(X"), QStringLiteral("A\r\nDLTLIB X"), QStringLiteral("1ABC")}) {
        // A new view model for each name, so the status belongs to that name. The provider is
        // shared, so the count of 0 also covers the names tried before.
        DataModelWorkspaceViewModel& vm = Ready();
        vm.SetLibrary(library);
        Open(vm);
        EXPECT_EQ(m_access->opened, 0) << library.toStdString();
        // The refusal says which input is wrong by its role label, here the library.
        EXPECT_TRUE(vm.Status().contains(
            vitrine::ViewModelBase::MessageText(loupe::HostTextRules::RoleLabel(loupe::HostTextRole::Library))))
            << vm.Status().toStdString();
        EXPECT_FALSE(vm.IsBusy());
    }
    DataModelWorkspaceViewModel& vm = Ready();
    // The library is the valid A this time, so the member name alone causes the refusal; its quote
    // would end a quoted literal.
    vm.SetImportMember(QStringLiteral("M'; DROP"));
    testsupport::Run(vm.ImportDdsFromHostAsync());
    EXPECT_EQ(m_access->opened, 0);
}

TEST_F(WorkspaceHost, FailuresEndInTheStatusAndUnexpectedOnesInTheCrashLogToo)
{
    testsupport::ScopedCrashLog crashLog;
    // A log left from an earlier run could satisfy the checks below, so the entry read there has
    // to be written by this test.
    QFile::remove(vitrine::CrashLog::LogFilePath());
    DataModelWorkspaceViewModel& vm = Ready();
    Open(vm);
    ASSERT_TRUE(vm.LibraryVerified());

    // The host refuses the catalogue: its words in the status, the detail kept, the check forgotten.
    m_access->channel->refused.insert(TablesTable);
    Open(vm);
    // The channel's own words, "refused: " and the work file's name, reach the reply text
    // unchanged.
    EXPECT_EQ(vm.HostReplyText(), QStringLiteral("refused: ") + TablesTable);
    EXPECT_FALSE(vm.LibraryVerified());
    EXPECT_FALSE(vm.IsBusy());

    // The provider calls this before it makes a channel, so the failure strikes while the
    // operation has nothing to dispose of, and the busy state must still end.
    m_access->failOpen = [] { throw std::runtime_error("the provider broke"); };
    Open(vm);
    // Formatting with an empty argument gives the fixed start of the message; this works as long
    // as the argument stands at the end of the text.
    EXPECT_TRUE(vm.Status().startsWith(Format(DataModelWorkspaceViewModel::HostUnexpectedKey, QString())))
        << vm.Status().toStdString();
    EXPECT_FALSE(vm.IsBusy());
    QFile log(vitrine::CrashLog::LogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(entry.contains(QLatin1String(vitrine::WorkspaceHost::CrashSource)));
    EXPECT_TRUE(entry.contains(QStringLiteral("the provider broke")));

    // A connection failure is an expected one: it gets a translated text with host and port, while
    // the reply text keeps the error's type name in front. Port 21 is FTP's control port.
    m_access->failOpen
        = [] { throw platform::SocketError(platform::SocketError::ConnectionRefused, QStringLiteral("refused")); };
    Open(vm);
    EXPECT_TRUE(vm.HostReplyText().startsWith(QStringLiteral("SocketError"))) << vm.HostReplyText().toStdString();
    // The failure shown follows a language switch.
    const QString english = vm.Status();
    EXPECT_EQ(english, Format(keel::TransferErrorText::ConnectionRefusedKey, m_session.Host(), 21));
    // The language belongs to the whole process. It has to be set back to 0 at the end, or later
    // tests would compare against texts in the other language.
    vitrine::LocalizationService::Instance()->SetLanguage(1);
    EXPECT_EQ(vm.Status(), Format(keel::TransferErrorText::ConnectionRefusedKey, m_session.Host(), 21));
    // Without this, the comparison above would also hold if the switch had changed nothing.
    EXPECT_NE(vm.Status(), english);
    vitrine::LocalizationService::Instance()->SetLanguage(0);
}

TEST_F(WorkspaceHost, ATableTheHostDoesNotKnowCannotBeAddedAndTheFilterFindsNameOrText)
{
    DataModelWorkspaceViewModel& vm = Ready();
    Open(vm);
    // Position 1 is ORDERS, because the list keeps the order of the rows in SetUp.
    vitrine::TableListItem* orders = vm.HostTables()->At(1);
    m_access->channel->Refuse(QStringLiteral("A/ORDERS"), QStringLiteral("CPF9801"));
    testsupport::Run(vm.AddTableFromHostAsync(orders));
    EXPECT_TRUE(orders->IsMissingOnHost());
    EXPECT_FALSE(orders->CanAdd());
    EXPECT_TRUE(vm.Tables().isEmpty());
    // Counted after the first attempt, which did open a channel. The second must not: the item is
    // marked as missing and is refused without asking the host.
    const int opened = m_access->opened;
    testsupport::Run(vm.AddTableFromHostAsync(orders));
    EXPECT_EQ(m_access->opened, opened) << "refused until the list is read again";

    testsupport::Run(vm.AddTableFromHostAsync(vm.HostTables()->At(0)));
    ASSERT_EQ(vm.Tables().size(), 1);
    EXPECT_EQ(vm.Tables().first()->Name(), QStringLiteral("CUSTOMERS"));

    // Blanks around the filter and the case of letters do not count: "mast" is found in the text
    // "Customer master", though not in a table name. The filtered list holds the same items as the
    // full one, not copies.
    vm.SetHostTableFilter(QStringLiteral("  mast "));
    ASSERT_EQ(vm.FilteredHostTables()->Count(), 1);
    EXPECT_EQ(vm.FilteredHostTables()->At(0), vm.HostTables()->At(0));
    vm.SetHostTableFilter(QStringLiteral("ORD"));
    EXPECT_EQ(vm.FilteredHostTables()->At(0), vm.HostTables()->At(1));
}

TEST_F(WorkspaceHost, ImportAndModelQueryGuardsAndResults)
{
    DataModelWorkspaceViewModel& vm = Ready();
    // Library, user and password are complete, so the missing member name is the only thing that
    // can stop the import.
    testsupport::Run(vm.ImportDdsFromHostAsync());
    EXPECT_EQ(m_access->opened, 0) << "no member";
    // PFILE makes this the record format of a simple logical file, where a join would have JFILE,
    // so the import returns false and names the source.
    EXPECT_FALSE(vm.ImportDdsSources(
        {QStringLiteral("     A          R FMT                       PFILE(X)")}, QStringLiteral("X")));
    EXPECT_EQ(vm.Status(), Format(DataModelWorkspaceViewModel::NotAJoinKey, QStringLiteral("X")));

    Open(vm);
    testsupport::Run(vm.AddTableFromHostAsync(vm.HostTables()->At(0)));
    // The query names the file: without a name it is refused before it is sent.
    const int opened = m_access->opened;
    testsupport::Run(vm.Host()->ModelQueryCommand()->ExecuteAsync());
    EXPECT_EQ(m_access->opened, opened);
    vm.SetSourceName(QStringLiteral("CUSTLF"));
    const QString counts = QString::fromLatin1(loupe::HostQueryTemplates::RowCountsTable);
    // One row with two values; both go into the result text as they come, 3 first and 5 second.
    m_access->channel->rows[counts] = {{QStringLiteral("3"), QStringLiteral("5")}};
    testsupport::Run(vm.Host()->ModelQueryCommand()->ExecuteAsync());
    const QString result
        = Format(DataModelWorkspaceViewModel::ModelQueryResultKey, QStringLiteral("3"), QStringLiteral("5"));
    EXPECT_EQ(vm.ModelQueryResultText(), result);
    // A row with a single value does not make a result. It is reported as an empty answer, and the
    // text of the last good query is left alone.
    m_access->channel->rows[counts] = {{QStringLiteral("3")}};
    testsupport::Run(vm.Host()->ModelQueryCommand()->ExecuteAsync());
    EXPECT_EQ(vm.Status(), Text(DataModelWorkspaceViewModel::ModelQueryEmptyKey));
    EXPECT_EQ(vm.ModelQueryResultText(), result) << "the previous result stays";
    // The counts belong to the rules they were queried with, so a new select/omit group clears
    // them instead of leaving numbers that no longer fit.
    vm.AddEntryGroupList(0, QStringLiteral("CUSNO"));
    EXPECT_EQ(vm.ModelQueryResultText(), QString()) << "a rule changed";
}

// A local import: the description is the source's, not the one of the document before, and the
// notes name each statement the model does not keep.
TEST_F(WorkspaceHost, AnImportTakesTheSourcesDescriptionAndNamesWhatItDrops)
{
    DataModelWorkspaceViewModel& vm = Ready();
    Open(vm);
    vm.SetSourceDescription(QStringLiteral("The document before"));
    // Builds a DDS line by its fixed columns: the form type A in column 6, the line's type in 17,
    // the name from 19 and the keywords from 45. The pads to 16 and 44 characters place them; a
    // shift by one would put a value into the wrong column.
    const auto line = [](char type, const char* name, const char* keywords) {
        const QString start = QStringLiteral("     A").leftJustified(16, u' ') + QChar::fromLatin1(type) + u' '
            + QString::fromLatin1(name);
        return start.leftJustified(44, u' ') + QString::fromLatin1(keywords);
    };
    // A join of two files with one field from each and a descending key. COLHDG and DESCEND are
    // what the model does not keep, and the notes below quote them with their field or key.
    const QStringList lines{line('R', "JOINR", "JFILE(CUSTOMERS ORDERS)"), line('J', "", "JOIN(CUSTOMERS ORDERS)"),
        line(' ', "", "JFLD(CUSNO ORDNO)"), line(' ', "CUSNO", "COLHDG('Customer' 'number')"), line(' ', "ORDNO", ""),
        line('K', "ORDNO", "DESCEND")};
    ASSERT_TRUE(vm.ImportDdsSources(lines, QStringLiteral("CUSTLF"))) << vm.Status().toStdString();
    // The text set above must not survive: a source without TEXT leaves the description empty.
    EXPECT_EQ(vm.SourceDescription(), QString()) << "the source has none";
    EXPECT_TRUE(vm.MessageLines().contains(
        Format(DataModelWorkspaceViewModel::NotCarriedKey, QStringLiteral("CUSNO COLHDG('Customer' 'number')"))))
        << vm.MessageLines().join(u'|').toStdString();
    EXPECT_TRUE(vm.MessageLines().contains(
        Format(DataModelWorkspaceViewModel::NotCarriedKey, QStringLiteral("K ORDNO DESCEND"))));

    // An import is an edit, its select/omit rules too: the document shows as changed.
    QStringList described = lines;
    // Right below the record format line, since a keyword line without a name belongs to the line
    // before it. The doubled quote in the source stands for one in the description.
    described.insert(1, line(' ', "", "TEXT('Customer''s orders')"));
    described.append(line('S', "CUSNO", "COMP(GT 100)"));
    // The import above already changed the document. With flag and history cleared, both checks at
    // the end depend on the second import alone.
    vm.SetIsModified(false);
    vm.ClearHistory();
    ASSERT_TRUE(vm.ImportDdsSources(described, QStringLiteral("CUSTLF")));
    EXPECT_EQ(vm.SourceDescription(), QStringLiteral("Customer's orders"));
    EXPECT_EQ(vm.EntryGroupLists()->Count(), 1);
    EXPECT_TRUE(vm.IsModified());
    EXPECT_TRUE(vm.CanUndo());
}

TEST_F(WorkspaceHost, ResetCancelAndANewHostForgetWhatTheyShould)
{
    DataModelWorkspaceViewModel& vm = Ready();
    vm.CancelHostOperation();
    EXPECT_EQ(vm.Status(), QString()) << "nothing runs";
    Open(vm);
    testsupport::Run(vm.AddTableFromHostAsync(vm.HostTables()->At(0)));
    // Zoom, table and host list are moved away from their starting values first, so that the reset
    // has something to undo.
    vm.SetZoom(1.5);
    vm.ResetWorkspace();
    EXPECT_EQ(vm.HostPassword(), QString());
    EXPECT_EQ(vm.HostUser(), QStringLiteral("tester"));
    EXPECT_TRUE(vm.Tables().isEmpty());
    EXPECT_EQ(vm.HostTables()->Count(), 0);
    EXPECT_EQ(vm.ZoomLevel(), 1.0);
    EXPECT_EQ(vm.Library(), QStringLiteral("A")) << "the settings' last library, saved by the check";
    EXPECT_EQ(vm.LastVerifiedLibrary(), QStringLiteral("A"));

    // The reset has already emptied the password. It is filled again so that the check below shows
    // what closing the window does.
    vm.SetHostPassword(QStringLiteral("secret"));
    vm.OnWindowClosed();
    EXPECT_EQ(vm.HostPassword(), QString());
}

} // namespace
