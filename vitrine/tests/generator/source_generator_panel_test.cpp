// The source generator panel offscreen in the main view over the loopback hosts of one IBM i:
// signed on to the TN5250 host, the user opens it from the Tools menu, loads a keyed file's
// fields from the FTP host, generates with each of the six generators and publishes the ILE
// COBOL members with their print file. curl fetches
// the three members back from the FTP host, the program passes GnuCOBOL, publishing again is
// refused naming all three, and a host editor that changes a line on save fails the run
// naming the line and removes what was written.

#include "cut_texts.h"
#include "main_view_fixture.h"
#include "shared_hosts.h"

#include "keel/automation/host_command_text.h"
#include "keel/settings/profile_store.h"
#include "loupe/analysis/source_selection_checks.h"
#include "loupe/generation/cobol/cobol_generator.h"
#include "testing/cobolcheck/cobol_check.h"
#include "testing/ftphost/ftp_host_state.h"
#include "vitrine/generator/source_generator_view_model.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <memory>

using namespace overlaytest;
using vitrine::SourceGeneratorViewModel;

namespace {

using VM = SourceGeneratorViewModel;

QString Format(const char* key, const QVariantList& arguments)
{
    return vitrine::ViewModelBase::FormatText(QString::fromLatin1(key), arguments);
}

// The member's lines as the FTP host sends them in text mode, naming format 0; empty and the
// reason in `error` when curl fails.
QStringList Fetched(quint16 port, const QString& library, const QString& file, const QString& member, QString& error)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"),
        {QStringLiteral("--silent"), QStringLiteral("--show-error"), QStringLiteral("--max-time"), QStringLiteral("20"),
            QStringLiteral("--use-ascii"), QStringLiteral("--ftp-method"), QStringLiteral("nocwd"),
            QStringLiteral("--user"), QStringLiteral("TESTUSR:TESTPSW"), QStringLiteral("--quote"),
            QStringLiteral("SITE NAMEFMT 0"),
            QStringLiteral("ftp://127.0.0.1:%1/%2/%3.%4").arg(port).arg(library, file, member)});
    // The FTP host answers on this thread: wait with its events running.
    if (!testsupport::WaitUntil([&] { return curl.state() == QProcess::NotRunning; }, std::chrono::seconds(30))
        || curl.exitCode() != 0) {
        error = QString::fromLocal8Bit(curl.readAllStandardError());
        return {};
    }
    QString text = QString::fromLatin1(curl.readAllStandardOutput());
    text.remove(u'\r');
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}

QStringList TrimmedRight(const QStringList& lines)
{
    QStringList out;
    for (QString line : lines) {
        while (line.endsWith(u' '))
            line.chop(1);
        out.append(line);
    }
    return out;
}

// The FTP host's sample library with SHOPLIB/CUSTMAST, a customer file short enough for every
// generator (the older RPG takes names of 8), keyed by CUSNO, its record format CUSTREC.
ibmi::HostLibrary Library()
{
    ibmi::HostLibrary library = ftphost::FtpHostState::Sample().library;
    library.AddDatabaseFile(QStringLiteral("SHOPLIB"), QStringLiteral("CUSTMAST"), 0);
    return library;
}

void AddCustomerMaster(sharedhosts::SharedHosts& hosts)
{
    const QString shop = QStringLiteral("SHOPLIB");
    const QString file = QStringLiteral("CUSTMAST");
    ibmi::HostCatalogue& catalogue = hosts.Ftp().State().workspace.catalogue;
    catalogue.tables.append({shop, file, QStringLiteral("Customer master file"), QStringLiteral("P"),
        QStringLiteral("D"), QStringLiteral("CUSTREC")});
    catalogue.columns.append({shop, file, QStringLiteral("CUSNO"), QStringLiteral("DECIMAL"), 7, 7, 0, 1,
        QStringLiteral("Customer number"), QStringLiteral("Cust no")});
    catalogue.columns.append({shop, file, QStringLiteral("CUSNAM"), QStringLiteral("CHAR"), 30, std::nullopt,
        std::nullopt, 2, QStringLiteral("Customer name"), QStringLiteral("Name")});
    catalogue.columns.append({shop, file, QStringLiteral("CUSCTY"), QStringLiteral("CHAR"), 20, std::nullopt,
        std::nullopt, 3, QStringLiteral("City"), QString()});
    catalogue.columns.append({shop, file, QStringLiteral("CUSBAL"), QStringLiteral("DECIMAL"), 9, 9, 2, 4,
        QStringLiteral("Balance"), QString()});
    catalogue.columns.append({shop, file, QStringLiteral("CUSAD2"), QStringLiteral("CHAR"), 40, std::nullopt,
        std::nullopt, 5, QStringLiteral("Second line of the customer's delivery address"), QString()});
    catalogue.indexes.append({shop, file, QStringLiteral("CUSNO"), QStringLiteral("UNIQUE")});
}

// SHOPLIB/ARTICULOS, a second file with fields of its own, keyed by ARTNO, format ARTREC.
void AddArticles(sharedhosts::SharedHosts& hosts)
{
    const QString shop = QStringLiteral("SHOPLIB");
    const QString file = QStringLiteral("ARTICULOS");
    hosts.Library().AddDatabaseFile(shop, file, 0);
    ibmi::HostCatalogue& catalogue = hosts.Ftp().State().workspace.catalogue;
    catalogue.tables.append(
        {shop, file, QStringLiteral("Articulos"), QStringLiteral("P"), QStringLiteral("D"), QStringLiteral("ARTREC")});
    catalogue.columns.append({shop, file, QStringLiteral("ARTNO"), QStringLiteral("CHAR"), 8, std::nullopt,
        std::nullopt, 1, QStringLiteral("Article"), QString()});
    catalogue.columns.append({shop, file, QStringLiteral("ARTDES"), QStringLiteral("CHAR"), 30, std::nullopt,
        std::nullopt, 2, QStringLiteral("Description"), QString()});
    catalogue.indexes.append({shop, file, QStringLiteral("ARTNO"), QStringLiteral("UNIQUE")});
}

class SourceGeneratorPanelTest : public mainviewtest::MainViewTest {
protected:
    void SetUp() override
    {
        MainViewTest::SetUp();
        keel::ProfileStore().SaveAll({keel::ConnectionProfile()
                                          .WithName(QStringLiteral("Test system"))
                                          .WithHost(QStringLiteral("127.0.0.1"))
                                          .Normalize()});
    }

    // The main view signed on, the panel opened from the Tools menu over the tab's view model
    // (its FTP port through the seam).
    void Open(sharedhosts::SharedHosts& hosts)
    {
        ASSERT_NE(MainViewTest::Open(false), nullptr);
        // Tall enough for the whole panel, so every press lands.
        m_harness.Window().resize(1100, 2200);
        m_page->setSize(QSizeF(1100, 2200));
        QObject* entry = FindObject(*m_page, QStringLiteral("menuSourceGenerator"));
        ASSERT_NE(entry, nullptr);
        EXPECT_FALSE(entry->property("enabled").toBool()) << "no command line before signing on";
        hosts.Connect(Session());
        ASSERT_TRUE(
            testsupport::WaitUntil([&] { return Session().HasCommandLine() && !Session().IsKeyboardLocked(); }));
        EXPECT_TRUE(entry->property("enabled").toBool());
        m_panel = m_root->CurrentSourceGenerator();
        ASSERT_NE(m_panel, nullptr);
        m_panel->SetFtpPort(hosts.Ftp().Port());
        Trigger("menuSourceGenerator");
        ASSERT_TRUE(m_root->IsSourceGeneratorOpen());
        QQuickItem& view = Item("sourceGeneratorPanel");
        ASSERT_TRUE(testsupport::WaitUntil([&] { return view.isVisible(); }));
        EXPECT_EQ(view.property("viewModel").value<QObject*>(), m_panel);
        ASSERT_TRUE(WindowHarness::Exposed(m_harness.Window()));
    }

    bool Idle()
    {
        return testsupport::WaitUntil([&] { return !m_panel->IsBusy(); }, std::chrono::seconds(300));
    }

    // SHOPLIB/CUSTMAST's fields, read over FTP through the panel.
    void LoadCustomers()
    {
        TypeInto(Item("sourceGeneratorLibrary"), QStringLiteral("shoplib"));
        TypeInto(Item("sourceGeneratorFile"), QStringLiteral("custmast"));
        TypeInto(Item("sourceGeneratorUser"), QStringLiteral("TESTUSR"));
        TypeInto(Item("sourceGeneratorPassword"), QStringLiteral("TESTPSW"));
        ASSERT_TRUE(Item("sourceGeneratorLoad").isEnabled());
        Press(Item("sourceGeneratorLoad"));
        ASSERT_TRUE(Idle());
        ASSERT_TRUE(m_panel->HasFields())
            << m_panel->Status().toStdString() << " / " << m_panel->ErrorDetail().toStdString();
        m_harness.Window().grabWindow();
    }

    // The ILE COBOL members with the print file, into SHOPLIB.
    void GenerateCobol()
    {
        m_panel->SetSelectedGeneratorIndex(int(loupe::GenerationOption::CobolModern));
        TypeInto(Item("sourceGeneratorProgram"), QStringLiteral("cuspgm"));
        TypeInto(Item("sourceGeneratorDisplayFile"), QStringLiteral("cusdsp"));
        TypeInto(Item("sourceGeneratorCommonLibrary"), QStringLiteral("shoplib"));
        Press(Item("sourceGeneratorGenerate"));
        ASSERT_TRUE(m_panel->CanPublish()) << m_panel->ResultMessage().toStdString();
    }

    VM* m_panel = nullptr;
};

const QString DisplayFile = QStringLiteral("SHOPLIB/QDDSSRC(CUSDSP)");
const QString Program = QStringLiteral("SHOPLIB/QCBLLESRC(CUSPGM)");
const QString Companion = QStringLiteral("SHOPLIB/QDDSSRC(CUSPGMP)");

} // namespace

TEST_F(SourceGeneratorPanelTest, LoadsGeneratesWithEachGeneratorPublishesAndIsReadBackOverFtp)
{
    sharedhosts::SharedHosts hosts(QStringLiteral("main-menu"), Library());
    AddCustomerMaster(hosts);
    ASSERT_NO_FATAL_FAILURE(Open(hosts));
    EXPECT_FALSE(Item("sourceGeneratorFieldsCard").isVisible());
    EXPECT_TRUE(Item("sourceGeneratorClearNote").isVisible()) << "FTP carries the password in clear";
    EXPECT_FALSE(Item("sourceGeneratorLoad").isEnabled()) << "no library named yet";

    ASSERT_NO_FATAL_FAILURE(LoadCustomers());
    EXPECT_TRUE(Item("sourceGeneratorFieldsCard").isVisible());
    EXPECT_EQ(m_panel->RecordFormat(), QStringLiteral("CUSTREC"));
    EXPECT_TRUE(m_panel->Password().isEmpty());
    EXPECT_TRUE(TextOf(Item("sourceGeneratorPassword")).isEmpty());
    EXPECT_TRUE(Item("sourceGeneratorKey0").isVisible()) << "CUSNO is the key";
    EXPECT_FALSE(Item("sourceGeneratorKey1").isVisible());

    // Each of the six generators makes its members.
    TypeInto(Item("sourceGeneratorProgram"), QStringLiteral("cuspgm"));
    TypeInto(Item("sourceGeneratorDisplayFile"), QStringLiteral("cusdsp"));
    for (int kind = 0; kind < 6; ++kind) {
        SCOPED_TRACE(kind);
        m_panel->SetSelectedGeneratorIndex(kind);
        ASSERT_TRUE(Item("sourceGeneratorGenerate").isEnabled());
        Press(Item("sourceGeneratorGenerate"));
        EXPECT_FALSE(m_panel->ResultIsError()) << m_panel->ResultMessage().toStdString();
        EXPECT_TRUE(Item("sourceGeneratorOutputCard").isVisible());
        EXPECT_EQ(Item("sourceGeneratorCompanionTab").isVisible(), kind != 5) << "C makes no print file";
        EXPECT_TRUE(Item("sourceGeneratorPublish").isEnabled());
    }

    ASSERT_NO_FATAL_FAILURE(GenerateCobol());
    Press(Item("sourceGeneratorProgramTab"));
    EXPECT_EQ(TextOf(Item("sourceGeneratorOutput")), m_panel->ProgramText());
    // The picture of docs/screenshots/, the panel whole over the main view.
    m_harness.Window().resize(1100, 1700);
    m_page->setSize(QSizeF(1100, 1700));
    WindowHarness::Screenshot(m_harness.Window(), QStringLiteral("views/source-generator.png"));
    m_harness.Window().resize(1100, 2200);
    m_page->setSize(QSizeF(1100, 2200));

    const QList<loupe::GeneratedMember> members = m_panel->GenerationResult()->Members();
    ASSERT_EQ(members.size(), 3);
    Press(Item("sourceGeneratorPublish"));
    EXPECT_TRUE(Item("sourceGeneratorVeil").isVisible());
    EXPECT_FALSE(Item("sourceGeneratorClose").isVisible());
    ASSERT_TRUE(Idle());
    ASSERT_FALSE(m_panel->ResultIsError()) << m_panel->ResultMessage().toStdString() << "\n"
                                           << m_panel->ErrorDetail().toStdString();
    EXPECT_TRUE(m_panel->ResultMessage().contains(Companion)) << m_panel->ResultMessage().toStdString();
    EXPECT_EQ(TextOf(Item("sourceGeneratorStatus")), m_panel->ResultMessage());

    // What the FTP host holds is what was generated.
    for (const loupe::GeneratedMember& member : members) {
        SCOPED_TRACE(member.Member().toStdString());
        QString error;
        const QStringList fetched
            = Fetched(hosts.Ftp().Port(), member.Library(), member.SourceFile(), member.Member(), error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(TrimmedRight(fetched), TrimmedRight(member.Lines()));
    }

    // The program fetched back passes GnuCOBOL, with stand-in copybooks of its files.
    ASSERT_TRUE(cobolcheck::Available()) << "cobc is not installed: scripts/setup installs gnucobol3";
    {
        QString error;
        const QStringList program = Fetched(hosts.Ftp().Port(), QStringLiteral("SHOPLIB"), QStringLiteral("QCBLLESRC"),
            QStringLiteral("CUSPGM"), error);
        const std::optional<loupe::GenerationRequest> request = m_panel->BuildRequest();
        ASSERT_TRUE(request);
        const loupe::GenerationTable& table = request->Table();
        const auto resolver = [table](const QString& name) -> std::optional<ddslint::FieldShape> {
            const auto field = table.FindField(name);
            if (!field)
                return std::nullopt;
            return ddslint::FieldShape{field->Length(), field->Decimals(), field->IsNumeric()};
        };
        QList<cobolcheck::Field> fields;
        for (const loupe::GenerationField& field : table.Fields())
            fields.append({field.Name(), field.Length(), field.Decimals(), field.IsNumeric()});
        QTemporaryDir copybooks;
        ASSERT_TRUE(cobolcheck::WriteCopybook(
            copybooks.path(), table.File(), cobolcheck::DatabaseCopybook(table.RecordFormat(), fields)));
        ASSERT_TRUE(cobolcheck::WriteCopybook(copybooks.path(), request->DisplayFileName(),
            cobolcheck::DeviceCopybook(request->DisplayFileName(), members[0].Lines(), resolver, false)));
        const QString printFile = loupe::CobolGenerator::CobolName(request->CompanionName());
        ASSERT_TRUE(cobolcheck::WriteCopybook(
            copybooks.path(), printFile, cobolcheck::DeviceCopybook(printFile, members[2].Lines(), resolver, true)));
        const auto rewritten = cobolcheck::RewriteForGnuCobol(TrimmedRight(program),
            loupe::CobolGenerator::Qualified(loupe::CobolGenerator::FirstKeyName(*request), table.RecordFormat()));
        const cobolcheck::Result checked = cobolcheck::Check(rewritten.lines, copybooks.path());
        ASSERT_TRUE(checked.ran);
        EXPECT_EQ(checked.exitCode, 0) << checked.output.toStdString();
    }

    // Publishing the same members again touches none of them and names all three.
    const QString conjunction
        = QLatin1Char(' ') + vitrine::ViewModelBase::Text(QLatin1String(VM::ConjunctionKey)) + QLatin1Char(' ');
    Press(Item("sourceGeneratorPublish"));
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(m_panel->ResultIsError());
    EXPECT_EQ(m_panel->ResultMessage(),
        Format(VM::SeveralExistKey, {DisplayFile + conjunction + Program + conjunction + Companion}));
    EXPECT_TRUE(Item("sourceGeneratorMessage").isVisible());
}

TEST_F(SourceGeneratorPanelTest, AnEditorThatChangesALineFailsTheRunNamingItAndRemovesWhatWasWritten)
{
    host5250::EditorQuirks quirks;
    // A line far down the member: the result names it, not a line before it.
    quirks.changedLineOnSave = 130;
    sharedhosts::SharedHosts hosts(QStringLiteral("main-menu"), Library(), quirks);
    AddCustomerMaster(hosts);
    ASSERT_NO_FATAL_FAILURE(Open(hosts));
    ASSERT_NO_FATAL_FAILURE(LoadCustomers());
    ASSERT_NO_FATAL_FAILURE(GenerateCobol());
    const QList<loupe::GeneratedMember> members = m_panel->GenerationResult()->Members();
    Press(Item("sourceGeneratorPublish"));
    ASSERT_TRUE(Idle());

    ASSERT_TRUE(m_panel->ResultIsError());
    EXPECT_TRUE(m_panel->ResultMessage().contains(DisplayFile)) << m_panel->ResultMessage().toStdString();
    const QString line = members[0].Lines().at(129);
    const QString changed = line.trimmed().isEmpty() ? QString() : TrimmedRight({line}).front();
    EXPECT_TRUE(m_panel->ResultMessage().contains(vitrine::ViewModelBase::MessageText(
        loupe::SourceSelectionChecks::DescribeDifference(130, line, changed + changed.right(1)))))
        << m_panel->ResultMessage().toStdString();
    EXPECT_TRUE(m_panel->ResultMessage().contains(Format(VM::RemovedAgainKey, {DisplayFile})))
        << m_panel->ResultMessage().toStdString();
    EXPECT_TRUE(m_panel->ErrorDetail().contains(DisplayFile)) << m_panel->ErrorDetail().toStdString();

    // The member written and found changed is removed again, the others never written.
    const QStringList removals = hosts.CommandLog().filter(QStringLiteral("RMVM"), Qt::CaseInsensitive);
    ASSERT_EQ(removals.size(), 1) << hosts.CommandLog().join(u'\n').toStdString();
    EXPECT_TRUE(removals[0].contains(QStringLiteral("CUSDSP"))) << removals[0].toStdString();
    ibmi::HostSourceFile* dds = hosts.Library().FindSourceFile(QStringLiteral("SHOPLIB"), QStringLiteral("QDDSSRC"));
    ASSERT_NE(dds, nullptr);
    EXPECT_EQ(dds->FindMember(QStringLiteral("CUSDSP")), nullptr);
    EXPECT_EQ(dds->FindMember(QStringLiteral("CUSPGMP")), nullptr);
}

// The field list at the default and the smallest window size, in either language: every
// name, length and text whole (a long text wraps), with no tool tip standing in for one.
TEST_F(SourceGeneratorPanelTest, TheFieldListCutsNoText)
{
    sharedhosts::SharedHosts hosts(QStringLiteral("main-menu"), Library());
    AddCustomerMaster(hosts);
    ASSERT_NO_FATAL_FAILURE(Open(hosts));
    ASSERT_NO_FATAL_FAILURE(LoadCustomers());
    QQuickItem& card = Item("sourceGeneratorFieldsCard");
    for (const QSize size : {QSize(900, 640), QSize(560, 380)}) {
        m_harness.Window().resize(size);
        m_page->setSize(QSizeF(size));
        for (const qint32 language : {1, 0}) {
            SCOPED_TRACE(std::to_string(size.width()) + (language == 1 ? " es" : " en"));
            m_root->SelectLanguageCommand()->Execute(language);
            m_harness.Window().grabWindow();
            ASSERT_TRUE(card.isVisible());
            for (const QString& cut : cuttexts::CutTexts(card, false))
                ADD_FAILURE() << "cut: " << cut.toStdString();
        }
    }
}

// Another library or file drops the fields read from the old one, its record format and what
// was generated from it; Enter in the password box loads the new file instead of generating.
TEST_F(SourceGeneratorPanelTest, AnotherFileDropsTheOldFieldsAndEnterInThePasswordLoadsIt)
{
    sharedhosts::SharedHosts hosts(QStringLiteral("main-menu"), Library());
    AddCustomerMaster(hosts);
    AddArticles(hosts);
    ASSERT_NO_FATAL_FAILURE(Open(hosts));
    ASSERT_NO_FATAL_FAILURE(LoadCustomers());
    ASSERT_NO_FATAL_FAILURE(GenerateCobol());
    ASSERT_TRUE(m_panel->HasResultMessage());

    TypeInto(Item("sourceGeneratorFile"), QStringLiteral("articulos"));
    EXPECT_FALSE(m_panel->HasFields());
    EXPECT_FALSE(m_panel->GenerationResult().has_value());
    EXPECT_TRUE(m_panel->RecordFormat().isEmpty());
    EXPECT_FALSE(m_panel->HasResultMessage()) << "the banner of the old generation stays";
    m_harness.Window().grabWindow();
    EXPECT_FALSE(Item("sourceGeneratorFieldsCard").isVisible());
    EXPECT_FALSE(Item("sourceGeneratorGenerate").isEnabled());

    TypeInto(Item("sourceGeneratorPassword"), QStringLiteral("TESTPSW"));
    QTest::keyClick(&m_harness.Window(), Qt::Key_Return);
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(m_panel->HasFields()) << m_panel->Status().toStdString();
    EXPECT_EQ(m_panel->FieldItems()->At(0)->Name(), QStringLiteral("ARTNO"));
    EXPECT_EQ(m_panel->RecordFormat(), QStringLiteral("ARTREC"));
    EXPECT_FALSE(m_panel->GenerationResult().has_value());
    EXPECT_FALSE(m_panel->ResultIsError()) << m_panel->ResultMessage().toStdString();

    // Generating now names the new file and its format.
    Press(Item("sourceGeneratorGenerate"));
    ASSERT_TRUE(m_panel->CanPublish()) << m_panel->ResultMessage().toStdString();
    EXPECT_TRUE(m_panel->DisplayFileText().contains(QStringLiteral("ARTREC")));
    EXPECT_FALSE(m_panel->DisplayFileText().contains(QStringLiteral("CUSTREC")));
    EXPECT_FALSE(m_panel->DisplayFileText().contains(QStringLiteral("CUSNO")));
}

// Profiles saved after the panel was made (a connect saves one) are offered when it opens
// again, and the tab's own profile is chosen over the first of the list.
TEST_F(SourceGeneratorPanelTest, TheProfileListFollowsTheStoreAndTakesTheTabsOwnProfile)
{
    keel::ProfileStore().SaveAll({});
    sharedhosts::SharedHosts hosts(QStringLiteral("main-menu"), Library());
    AddCustomerMaster(hosts);
    ASSERT_NO_FATAL_FAILURE(Open(hosts));
    EXPECT_EQ(m_panel->Profiles()->Count(), 0);
    Press(Item("sourceGeneratorClose"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !m_root->IsSourceGeneratorOpen(); }));

    keel::ProfileStore().SaveAll({keel::ConnectionProfile()
                                      .WithName(QStringLiteral("Another system"))
                                      .WithHost(QStringLiteral("192.0.2.7"))
                                      .Normalize(),
        keel::ConnectionProfile()
            .WithName(QStringLiteral("Test system"))
            .WithHost(QStringLiteral("127.0.0.1"))
            .Normalize()});
    Trigger("menuSourceGenerator");
    ASSERT_TRUE(m_root->IsSourceGeneratorOpen());
    m_harness.Window().grabWindow();
    EXPECT_EQ(m_panel->Profiles()->Count(), 2);
    ASSERT_TRUE(m_panel->SelectedProfile().has_value());
    EXPECT_EQ(m_panel->SelectedProfile()->Name(), QStringLiteral("Test system"));
    EXPECT_EQ(Item("sourceGeneratorProfile").property("displayText").toString(), QStringLiteral("Test system"));
    ASSERT_NO_FATAL_FAILURE(LoadCustomers());
}

// A member text with an apostrophe, quotes, accents and a comment's end: the host's change
// command holds little and no apostrophe, and the result says what each member got.
TEST_F(SourceGeneratorPanelTest, PublishingSaysHowTheMemberTextWasFitted)
{
    sharedhosts::SharedHosts hosts(QStringLiteral("main-menu"), Library());
    AddCustomerMaster(hosts);
    ASSERT_NO_FATAL_FAILURE(Open(hosts));
    ASSERT_NO_FATAL_FAILURE(LoadCustomers());
    const QString text = QStringLiteral("Clientes: l'almac\u00e9n \"*/\" \u00f1and\u00fa");
    m_panel->SetMemberText(text);
    ASSERT_NO_FATAL_FAILURE(GenerateCobol());
    Press(Item("sourceGeneratorPublish"));
    ASSERT_TRUE(Idle());
    ASSERT_FALSE(m_panel->ResultIsError()) << m_panel->ResultMessage().toStdString() << "\n"
                                           << m_panel->ErrorDetail().toStdString();
    const QString result = m_panel->ResultMessage();
    for (const QString& shown : {DisplayFile, Program, Companion}) {
        SCOPED_TRACE(shown.toStdString());
        const QString name = shown.section(u'(', 1).chopped(1);
        const QString file = shown.section(u'/', 1).section(u'(', 0, 0);
        ibmi::HostSourceFile* source = hosts.Library().FindSourceFile(QStringLiteral("SHOPLIB"), file);
        ASSERT_NE(source, nullptr);
        const ibmi::HostMember* member = source->FindMember(name);
        ASSERT_NE(member, nullptr);
        EXPECT_FALSE(member->text.contains(u'\''));
        // The result names the text the member got on the host.
        EXPECT_TRUE(result.contains(Format(
            VM::TextFittedKey, {shown, member->text.trimmed(), keel::HostCommandText::MaxChangeTextCommandLength})))
            << result.toStdString() << "\nhost: " << member->text.toStdString();
    }
}

// The session ends while the program member is typed: the result says so, names the display
// file written before it as left on the host (no removal can run), and the detail says why
// for each, with the command that removes it.
TEST_F(SourceGeneratorPanelTest, ASessionEndingMidWayIsTheReasonAndWhatItLeftIsNamed)
{
    sharedhosts::SharedHosts hosts(QStringLiteral("main-menu"), Library());
    AddCustomerMaster(hosts);
    ASSERT_NO_FATAL_FAILURE(Open(hosts));
    ASSERT_NO_FATAL_FAILURE(LoadCustomers());
    ASSERT_NO_FATAL_FAILURE(GenerateCobol());
    bool dropped = false;
    QObject::connect(m_panel, &VM::statusChanged, m_panel, [&] {
        if (!dropped && m_panel->SelectedMemberName() == Program && m_panel->Status().contains(QStringLiteral("2"))) {
            dropped = true;
            QMetaObject::invokeMethod(
                &Session(), [this] { Session().DisconnectCommand()->Execute(QVariant()); }, Qt::QueuedConnection);
        }
    });
    Press(Item("sourceGeneratorPublish"));
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(dropped);
    ASSERT_TRUE(m_panel->ResultIsError());
    const QString result = m_panel->ResultMessage();
    EXPECT_TRUE(result.startsWith(Format(VM::PublishFailedKey, {Format(VM::SessionEndedKey, {Program})})))
        << result.toStdString();
    EXPECT_TRUE(result.contains(Format(VM::LeftOnHostKey, {DisplayFile}))) << result.toStdString();
    // The program's source file was made for this run, and stays.
    EXPECT_TRUE(result.contains(Format(VM::CreatedLeftKey, {QStringLiteral("SHOPLIB/QCBLLESRC")})))
        << result.toStdString();
    const QString detail = m_panel->ErrorDetail();
    EXPECT_TRUE(detail.contains(Format(VM::RemoveFailedKey,
        {DisplayFile, vitrine::ViewModelBase::Text(QLatin1String(VM::SessionEndedShortKey)),
            keel::HostCommandText::RemoveMember(
                QStringLiteral("SHOPLIB"), QStringLiteral("QDDSSRC"), QStringLiteral("CUSDSP"))})))
        << detail.toStdString();
    EXPECT_FALSE(detail.contains(QStringLiteral(".."))) << detail.toStdString();

    // At the default window size, in either language, the result and the status show whole.
    m_harness.Window().resize(900, 640);
    m_page->setSize(QSizeF(900, 640));
    for (const qint32 language : {1, 0}) {
        SCOPED_TRACE(language == 1 ? "es" : "en");
        m_root->SelectLanguageCommand()->Execute(language);
        m_harness.Window().grabWindow();
        for (const char* name : {"sourceGeneratorMessage", "sourceGeneratorStatus"}) {
            for (const QString& cut : cuttexts::CutTexts(Item(name), false))
                ADD_FAILURE() << name << " cut: " << cut.toStdString();
        }
    }
}

// A field list cut short by the host is no field list: the load fails, saying how much came,
// and no field of it is offered.
TEST_F(SourceGeneratorPanelTest, AFieldReadCutShortLoadsNoFields)
{
    sharedhosts::SharedHosts hosts(QStringLiteral("main-menu"), Library());
    AddCustomerMaster(hosts);
    hosts.Ftp().State().faults = {ftphost::FtpHostFault::DataShortThenComplete};
    ASSERT_NO_FATAL_FAILURE(Open(hosts));
    TypeInto(Item("sourceGeneratorLibrary"), QStringLiteral("shoplib"));
    TypeInto(Item("sourceGeneratorFile"), QStringLiteral("custmast"));
    TypeInto(Item("sourceGeneratorUser"), QStringLiteral("TESTUSR"));
    TypeInto(Item("sourceGeneratorPassword"), QStringLiteral("TESTPSW"));
    Press(Item("sourceGeneratorLoad"));
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(m_panel->HasFields()) << m_panel->Status().toStdString();
    EXPECT_TRUE(m_panel->ResultIsError());
    EXPECT_TRUE(m_panel->ErrorDetail().contains(QStringLiteral("IncompleteDownloadError")))
        << m_panel->ErrorDetail().toStdString();
    m_harness.Window().grabWindow();
    EXPECT_FALSE(Item("sourceGeneratorFieldsCard").isVisible());
}

// The test host the README gives a user: one host5250 process serving TN5250 and FTP over one
// library. The panel signs on, reads SHOPLIB/CUSTOMERS over the FTP port typed into it (Enter
// in the password box), publishes the ILE COBOL members whole, and a member curl stores over
// FTP is one the session finds.
TEST_F(SourceGeneratorPanelTest, TheOneLibraryTestHostServesBothSides)
{
    QProcess host;
    host.start(QStringLiteral(HOST5250_EXECUTABLE),
        {QStringLiteral("--scenario"), QStringLiteral("main-menu"), QStringLiteral("--ftp-port"), QStringLiteral("0")});
    ASSERT_TRUE(host.waitForStarted(10000));
    // Ended on every path, a failed assertion too.
    const auto stopHost = qScopeGuard([&host] {
        host.kill();
        host.waitForFinished(5000);
    });
    QStringList lines;
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            host.waitForReadyRead(50);
            while (host.canReadLine())
                lines.append(QString::fromLatin1(host.readLine()).trimmed());
            return lines.size() >= 2;
        },
        std::chrono::seconds(20)))
        << host.readAllStandardError().toStdString();
    const quint16 terminalPort = quint16(lines[0].toUInt());
    ASSERT_TRUE(lines[1].startsWith(QStringLiteral("ftp "))) << lines[1].toStdString();
    const quint16 ftpPort = quint16(lines[1].mid(4).toUInt());
    ASSERT_GT(terminalPort, 0);
    ASSERT_GT(ftpPort, 0);

    ASSERT_NE(MainViewTest::Open(false), nullptr);
    m_harness.Window().resize(1100, 2200);
    m_page->setSize(QSizeF(1100, 2200));
    testsupport::Run(Session().ConnectAsync(keel::ConnectionOptions()
                                                .WithHost(QStringLiteral("127.0.0.1"))
                                                .WithPort(terminalPort)
                                                .WithTerminalType(QStringLiteral("IBM-3477-FC"))));
    ASSERT_TRUE(Session().IsConnected()) << Session().Status().toStdString();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Session().HasCommandLine() && !Session().IsKeyboardLocked(); }));
    m_panel = m_root->CurrentSourceGenerator();
    ASSERT_NE(m_panel, nullptr);
    Trigger("menuSourceGenerator");
    ASSERT_TRUE(m_root->IsSourceGeneratorOpen());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Item("sourceGeneratorPanel").isVisible(); }));

    TypeInto(Item("sourceGeneratorLibrary"), QStringLiteral("shoplib"));
    TypeInto(Item("sourceGeneratorFile"), QStringLiteral("customers"));
    TypeInto(Item("sourceGeneratorUser"), QStringLiteral("TESTUSR"));
    TypeInto(Item("sourceGeneratorFtpPort"), QString::number(ftpPort));
    EXPECT_EQ(m_panel->FtpPort(), ftpPort);
    TypeInto(Item("sourceGeneratorPassword"), QStringLiteral("TESTPSW"));
    QTest::keyClick(&m_harness.Window(), Qt::Key_Return);
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(m_panel->HasFields()) << m_panel->ResultMessage().toStdString() << " / "
                                      << m_panel->ErrorDetail().toStdString();
    // The ILE COBOL members, typed through the other process's editor past its window, are
    // read back and fetched over FTP as the panel has them, every column.
    ASSERT_NO_FATAL_FAILURE(GenerateCobol());
    const QList<loupe::GeneratedMember> members = m_panel->GenerationResult()->Members();
    ASSERT_EQ(members.size(), 3);
    Press(Item("sourceGeneratorPublish"));
    ASSERT_TRUE(Idle());
    ASSERT_FALSE(m_panel->ResultIsError()) << m_panel->ResultMessage().toStdString() << "\n"
                                           << m_panel->ErrorDetail().toStdString();
    for (const loupe::GeneratedMember& member : members) {
        SCOPED_TRACE(member.Member().toStdString());
        QString error;
        const QStringList fetched = Fetched(ftpPort, member.Library(), member.SourceFile(), member.Member(), error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(TrimmedRight(fetched), TrimmedRight(member.Lines()));
    }
    // What FTP stores, the session finds: one library behind both.
    QTemporaryDir folder;
    const QString upload = QDir(folder.path()).filePath(QStringLiteral("member.txt"));
    {
        QFile file(upload);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("     A* Stored over FTP\n");
    }
    QProcess curl;
    curl.start(QStringLiteral("curl"),
        {QStringLiteral("--silent"), QStringLiteral("--show-error"), QStringLiteral("--max-time"), QStringLiteral("20"),
            QStringLiteral("--use-ascii"), QStringLiteral("--ftp-method"), QStringLiteral("nocwd"),
            QStringLiteral("--user"), QStringLiteral("TESTUSR:TESTPSW"), QStringLiteral("--quote"),
            QStringLiteral("SITE NAMEFMT 0"), QStringLiteral("--upload-file"), upload,
            QStringLiteral("ftp://127.0.0.1:%1/SHOPLIB/QDDSSRC.VIAFTP").arg(ftpPort)});
    ASSERT_TRUE(curl.waitForFinished(30000));
    ASSERT_EQ(curl.exitCode(), 0) << curl.readAllStandardError().toStdString();
    EXPECT_TRUE(testsupport::Run(Session().RunMemberCommandAsync(
        QStringLiteral("SHOPLIB"), QStringLiteral("QDDSSRC"), QStringLiteral("VIAFTP"), {})));
    EXPECT_FALSE(testsupport::Run(Session().RunMemberCommandAsync(
        QStringLiteral("SHOPLIB"), QStringLiteral("QDDSSRC"), QStringLiteral("NOSUCH"), {})));
    testsupport::Run(Session().DisconnectAsync());
}
