// The connection form over a real profile file in a temporary folder: validation, the TLS
// port switch, the options it builds, and loading, saving and deleting profiles.

#include "vitrine/connection/profile_form_view_model.h"

#include "keel/settings/profile_store.h"
#include "keel/terminal/device_name_rules.h"
#include "platform/errors.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using keel::ConnectionOptions;
using keel::ConnectionProfile;
using keel::InterfaceLanguage;
using keel::ProfileStore;
using platform::LocalizedMessage;
using vitrine::ProfileFormViewModel;
using vitrine::ViewModelBase;

namespace {

// Looks a message key up through ViewModelBase, so the expectations follow the wording in force
// instead of repeating it.
QString Key(const char* key)
{
    return ViewModelBase::Text(QString::fromLatin1(key));
}

// Sets just the name, host and port; whatever a test does not add with another With call stays at
// the ConnectionProfile default.
ConnectionProfile Profile(const char* name, const char* host, int port = 23)
{
    return ConnectionProfile().WithName(QString::fromLatin1(name)).WithHost(QString::fromLatin1(host)).WithPort(port);
}

// Each test has its own temporary folder and so its own profile file. Store, Stored and Seed build
// separate ProfileStore objects on that one path, which lets a test compare what the form holds
// with what a fresh reader loads.
class ProfileFormTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without its
    // folder.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString FilePath() const { return QDir(m_dir.path()).filePath(QStringLiteral("profiles.json")); }
    std::shared_ptr<ProfileStore> Store() const { return std::make_shared<ProfileStore>(FilePath()); }
    // What another reader of the file sees.
    QList<ConnectionProfile> Stored() const { return ProfileStore(FilePath()).LoadAll(); }
    // Call it before MakeForm: the tests expect the form to show the stored profiles as soon as it
    // is built.
    void Seed(const QList<ConnectionProfile>& profiles) const { ProfileStore(FilePath()).SaveAll(profiles); }

    std::unique_ptr<ProfileFormViewModel> MakeForm()
    {
        auto form = std::make_unique<ProfileFormViewModel>(Store());
        // The tester listens to the profile list for the whole test and aborts on inconsistent
        // model signals or indexes. The form is its parent, so it is deleted together with the
        // form.
        new QAbstractItemModelTester(
            form->Profiles(), QAbstractItemModelTester::FailureReportingMode::Fatal, form.get());
        return form;
    }

    QTemporaryDir m_dir;
};

TEST_F(ProfileFormTest, AFreshFormAsksForTheHost)
{
    auto form = MakeForm();
    EXPECT_EQ(form->Profiles()->Count(), 0);
    EXPECT_FALSE(form->HasSelectedProfile());
    EXPECT_EQ(form->SelectedProfileIndex(), -1);
    EXPECT_EQ(form->PortText(), QStringLiteral("23"));
    // This 284 is the form's own starting code page; a stored profile without a chosen one loads
    // as 37, as a later test shows.
    EXPECT_EQ(form->SelectedCodePage().Ccsid(), 284);
    EXPECT_TRUE(form->KeepAlive());
    EXPECT_FALSE(form->UseTls());
    EXPECT_FALSE(form->AcceptAnyCertificate());
    EXPECT_EQ(form->TerminalType(), QString::fromLatin1(keel::DefaultTerminalType));
    EXPECT_FALSE(form->CanConnect());
    EXPECT_EQ(form->ValidationMessage(), Key(ProfileFormViewModel::HostRequiredKey));
    EXPECT_TRUE(form->StoreNoticeText().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(FilePath())) << "opening the form writes nothing";

    const QStringList& types = ProfileFormViewModel::TerminalTypes();
    ASSERT_EQ(types.size(), 4);
    EXPECT_EQ(types[0].size(), 11);
    EXPECT_EQ(types[1].size(), 10);
    EXPECT_EQ(types[2].size(), 10);
    EXPECT_TRUE(types.contains(QString::fromLatin1(keel::WideTerminalTypeMonochrome)));
    EXPECT_TRUE(types.contains(QString::fromLatin1(keel::WideTerminalTypeColor)));
    // Read through the property system, as QML gets it, and compared with the catalogue so that a
    // longer catalogue needs no change here.
    EXPECT_EQ(form->property("codePages").toList().size(), keel::CodePageCatalog::All().size());
}

// Runs a table of inputs through one form, then counts the change signals. The first problem wins
// in the order host, port, device name: an empty host with port 0 reports the host, and port 0
// with the device name 1DEV reports the port.
TEST_F(ProfileFormTest, ValidationNamesTheFirstProblemAndGatesConnect)
{
    const QString host = Key(ProfileFormViewModel::HostRequiredKey);
    const QString port = Key(ProfileFormViewModel::PortInvalidKey);
    // The expected device text comes from the rules themselves, so the table checks that the form
    // passes their message on.
    const auto device = [](const char* name) {
        return ViewModelBase::MessageText(keel::DeviceNameRules::Validate(QString::fromLatin1(name)));
    };
    // A null message marks a valid row and also decides the expected CanConnect, so a valid row
    // needs QString() and not an empty literal. The port rows cover both ends of the range: 1 and
    // 65535 pass, 0 and 65536 fail. Surrounding spaces and a plus sign are accepted, but a
    // grouping comma or an inner space is not.
    const struct {
        const char* host;
        const char* port;
        const char* device;
        QString message;
    } cases[] = {
        {"", "23", "", host},
        {"  \t", "23", "", host},
        {"", "0", "", host},
        {"as400", "0", "", port},
        {"as400", "65536", "", port},
        {"as400", "abc", "", port},
        {"as400", "", "", port},
        {"as400", "-23", "", port},
        {"as400", "1,000", "", port},
        {"as400", "9 92", "", port},
        {"as400", "99999999999999999999", "", port},
        {"as400", " 992 ", "", QString()},
        {"as400", "+23", "", QString()},
        {"as400", "1", "", QString()},
        {"as400", "65535", "", QString()},
        {"as400", "23", "QPADEV0001", QString()},
        {"as400", "23", "QPADEV00001", device("QPADEV00001")},
        {"as400", "23", "1DEV", device("1DEV")},
        {"as400", "23", "DEV-1", device("DEV-1")},
        {"as400", "0", "1DEV", port},
    };
    auto form = MakeForm();
    // The form is shared by the rows, so each row sets all three inputs and inherits nothing from
    // the one before.
    for (const auto& c : cases) {
        form->SetHost(QString::fromLatin1(c.host));
        form->SetPortText(QString::fromLatin1(c.port));
        form->SetDeviceName(QString::fromLatin1(c.device));
        const std::string what = std::string(c.host) + " / " + c.port + " / " + c.device;
        EXPECT_EQ(form->ValidationMessage(), c.message.isNull() ? QStringLiteral("") : c.message) << what;
        EXPECT_EQ(form->CanConnect(), c.message.isNull()) << what;
        // The same answer once more by property name, the way a QML binding reads it.
        EXPECT_EQ(form->property("canConnect").toBool(), c.message.isNull()) << what;
    }
    // QPADEV00001 has 11 characters, one more than the 10 named in the message; QPADEV0001 has
    // exactly 10 and passes above.
    EXPECT_EQ(device("QPADEV00001"),
        ViewModelBase::FormatText(QString::fromLatin1(keel::DeviceNameRules::TooLongKey), qint32(10)));

    // Each input announces the validation it may change.
    QSignalSpy canConnect(form.get(), &ProfileFormViewModel::canConnectChanged);
    QSignalSpy message(form.get(), &ProfileFormViewModel::validationMessageChanged);
    QSignalSpy portState(form.get(), &ProfileFormViewModel::isPortValidChanged);
    // The spies start after the table, so they count these three assignments alone: one
    // announcement each for host, port and device name makes 3. Of the three, the port is the one
    // that announces isPortValid.
    form->setProperty("host", QStringLiteral("pub400.com"));
    form->setProperty("portText", QStringLiteral("992"));
    form->setProperty("deviceName", QStringLiteral("dev1"));
    EXPECT_EQ(canConnect.count(), 3) << "the upper-casing of the device name announces it once";
    EXPECT_EQ(message.count(), canConnect.count());
    EXPECT_EQ(portState.count(), 1);
    EXPECT_TRUE(form->CanConnect());
}

TEST_F(ProfileFormTest, TheDeviceNameIsKeptInUpperCase)
{
    auto form = MakeForm();
    QSignalSpy changed(form.get(), &ProfileFormViewModel::deviceNameChanged);
    form->setProperty("deviceName", QStringLiteral("qpadev01"));
    EXPECT_EQ(form->DeviceName(), QStringLiteral("QPADEV01"));
    EXPECT_EQ(form->property("deviceName").toString(), QStringLiteral("QPADEV01"));
    // One assignment of lower-case text is expected to signal twice, although canConnect is
    // announced once for such an assignment in the test above.
    EXPECT_EQ(changed.count(), 2);
    form->SetDeviceName(QStringLiteral(" ab "));
    // The spaces stay while the user types; BuildConnectionOptions and saving remove them later.
    EXPECT_EQ(form->DeviceName(), QStringLiteral(" AB ")) << "typing is not trimmed";
}

TEST_F(ProfileFormTest, SwitchingTlsMovesOnlyTheStandardPorts)
{
    // Each row gives the port before, after switching TLS on and after switching it off again.
    // Port 23 becomes 992 and returns to 23, and the spaces of " 23 " are lost because the text is
    // replaced. 2323 and abc are not standard ports and stay as typed.
    const struct {
        const char* port;
        const char* withTls;
        const char* withoutTls;
    } cases[] = {
        {"23", "992", "23"},
        {" 23 ", "992", "23"},
        {"2323", "2323", "2323"},
        {"abc", "abc", "abc"},
    };
    for (const auto& c : cases) {
        // A new form for each row, so TLS starts switched off every time.
        auto form = MakeForm();
        form->SetPortText(QString::fromLatin1(c.port));
        form->setProperty("useTls", true);
        EXPECT_EQ(form->PortText(), QString::fromLatin1(c.withTls)) << c.port;
        form->setProperty("useTls", false);
        EXPECT_EQ(form->PortText(), QString::fromLatin1(c.withoutTls)) << c.port;
    }
}

TEST_F(ProfileFormTest, BuildConnectionOptionsTakesTheFormTrimmedAndNormalized)
{
    auto form = MakeForm();
    form->SetHost(QStringLiteral("  pub400.com "));
    form->SetPortText(QStringLiteral(" 992 "));
    // The port is already 992 here, so switching TLS on leaves it alone.
    form->SetUseTls(true);
    form->SetAcceptAnyCertificate(true);
    form->SetDeviceName(QStringLiteral(" qpadev01 "));
    form->SetUser(QStringLiteral(" jsmith "));
    form->SetKeepAlive(false);
    form->SetTerminalType(QString::fromLatin1(keel::WideTerminalTypeColor));
    form->SetSelectedCcsid(1140);
    const ConnectionOptions options = form->BuildConnectionOptions();
    EXPECT_EQ(options.Host(), QStringLiteral("pub400.com"));
    EXPECT_EQ(options.Port(), 992);
    EXPECT_TRUE(options.UseTls());
    EXPECT_TRUE(options.AcceptAnyServerCertificate());
    EXPECT_EQ(options.DeviceName(), QStringLiteral("QPADEV01"));
    EXPECT_EQ(options.UserName(), QStringLiteral("jsmith"));
    EXPECT_FALSE(options.KeepAlive());
    EXPECT_EQ(options.TerminalType(), QString::fromLatin1(keel::WideTerminalTypeColor));
    EXPECT_EQ(options.Ccsid(), 1140);
    // The form is given no timeout in this test, so the options must carry the default one.
    EXPECT_EQ(options.ConnectTimeout(), ConnectionOptions().ConnectTimeout());

    form->SetDeviceName(QStringLiteral("   "));
    form->SetUser(QStringLiteral("  "));
    const ConnectionOptions bare = form->BuildConnectionOptions();
    // A blank field becomes a null string, which differs from an empty one: isNull is false for an
    // empty literal.
    EXPECT_TRUE(bare.DeviceName().isNull()) << "no device name is sent";
    EXPECT_TRUE(bare.UserName().isNull());

    form->SetSelectedCcsid(4242);
    EXPECT_EQ(form->SelectedCcsid(), 1140) << "a CCSID outside the catalogue is ignored";

    // Only the port stops the build, with the validation text as its message.
    form->SetHost(QStringLiteral(""));
    // An empty host alone does not make the build throw, although CanConnect is false for it.
    // Callers that need a host have to ask CanConnect first.
    EXPECT_NO_THROW(form->BuildConnectionOptions());
    form->SetPortText(QStringLiteral("70000"));
    // Written out instead of using EXPECT_THROW because the message of the error is examined too.
    try {
        form->BuildConnectionOptions();
        ADD_FAILURE() << "an invalid port must fail";
    } catch (const platform::InvalidOperationError& e) {
        // The port causes the failure, but the message is the form's validation text, which names
        // the first problem. The host is still empty at this point, so the text is the one about
        // the host.
        EXPECT_EQ(e.Message(), Key(ProfileFormViewModel::HostRequiredKey));
    }
}

TEST_F(ProfileFormTest, TheFirstStoredProfileIsSelectedAndLoaded)
{
    // Zeta is stored first to show that the list is sorted and that the first row, not the first
    // record in the file, is selected. The values of alpha differ from those of a fresh form, for
    // example port 992 against 23, CCSID 285 against 284 and keep-alive off, so a field that was
    // not loaded would show.
    Seed({Profile("Zeta", "zeta.example"),
        Profile("alpha", "alpha.example", 992)
            .WithUseTls(true)
            .WithAcceptAnyServerCertificate(true)
            .WithDeviceName(QStringLiteral("ALPHA01"))
            .WithUserName(QStringLiteral("ALICE"))
            .WithTerminalType(QString::fromLatin1(keel::WideTerminalTypeMonochrome))
            .WithCcsid(285)
            .WithKeepAlive(false)});
    auto form = MakeForm();
    ASSERT_EQ(form->Profiles()->Count(), 2);
    EXPECT_EQ(form->Profiles()->At(0).Name(), QStringLiteral("alpha")) << "sorted by name ignoring case";
    ASSERT_TRUE(form->HasSelectedProfile());
    EXPECT_EQ(form->SelectedProfile()->Name(), QStringLiteral("alpha"));
    EXPECT_EQ(form->SelectedProfileIndex(), 0);
    EXPECT_EQ(form->Host(), QStringLiteral("alpha.example"));
    EXPECT_EQ(form->PortText(), QStringLiteral("992"));
    EXPECT_TRUE(form->UseTls());
    EXPECT_TRUE(form->AcceptAnyCertificate());
    EXPECT_EQ(form->DeviceName(), QStringLiteral("ALPHA01"));
    EXPECT_EQ(form->User(), QStringLiteral("ALICE"));
    EXPECT_EQ(form->TerminalType(), QString::fromLatin1(keel::WideTerminalTypeMonochrome));
    EXPECT_EQ(form->SelectedCcsid(), 285);
    EXPECT_FALSE(form->KeepAlive());
    EXPECT_EQ(form->ProfileName(), QStringLiteral("alpha"));
    // Reads the host through the model's role, as a view would, and not through At.
    EXPECT_EQ(form->Profiles()->data(form->Profiles()->index(1), vitrine::ProfileListModel::HostRole).toString(),
        QStringLiteral("zeta.example"));

    // The view selects by row; no row clears the selection and keeps the fields.
    QSignalSpy has(form.get(), &ProfileFormViewModel::hasSelectedProfileChanged);
    form->setProperty("selectedProfileIndex", 1);
    EXPECT_EQ(form->Host(), QStringLiteral("zeta.example"));
    EXPECT_EQ(form->PortText(), QStringLiteral("23"));
    EXPECT_FALSE(form->UseTls());
    EXPECT_EQ(form->User(), QStringLiteral("")) << "an absent user shows as empty";
    // The profile default, because Zeta was seeded without a CCSID; the 285 of alpha must not
    // remain.
    EXPECT_EQ(form->SelectedCcsid(), 37);
    form->setProperty("selectedProfileIndex", -1);
    EXPECT_FALSE(form->HasSelectedProfile());
    EXPECT_EQ(form->Host(), QStringLiteral("zeta.example"));
    // Going from row 0 to row 1 keeps a profile selected and signals nothing; the one signal comes
    // from clearing the selection with -1.
    EXPECT_EQ(has.count(), 1);
}

TEST_F(ProfileFormTest, LoadingAProfileKeepsItsStoredPortWhateverItsTlsFlag)
{
    // Both profiles pair the TLS flag with the other mode's standard port. If loading applied the
    // port switch that a user's TLS change triggers, 23 would turn into 992 and 992 into 23, and
    // the form would show a port that was never stored.
    Seed({Profile("a-tls-on-23", "a.example", 23).WithUseTls(true),
        Profile("b-plain-on-992", "b.example", 992).WithUseTls(false)});
    auto form = MakeForm();
    EXPECT_TRUE(form->UseTls());
    EXPECT_EQ(form->PortText(), QStringLiteral("23"));
    // Here the flag goes from on to off while the port goes from 23 to 992, so the order in which
    // the fields are loaded matters as well.
    form->SetSelectedProfileIndex(1);
    EXPECT_FALSE(form->UseTls());
    EXPECT_EQ(form->PortText(), QStringLiteral("992"));
}

TEST_F(ProfileFormTest, AProfileWithAnUnknownCodePageKeepsTheCurrentOne)
{
    // 65535 is not a code page the form can select, so loading b takes its host but leaves the 297
    // that came from a.
    Seed({Profile("a", "a.example").WithCcsid(297), Profile("b", "b.example").WithCcsid(65535)});
    auto form = MakeForm();
    EXPECT_EQ(form->SelectedCcsid(), 297);
    form->SetSelectedProfileIndex(1);
    EXPECT_EQ(form->Host(), QStringLiteral("b.example"));
    EXPECT_EQ(form->SelectedCcsid(), 297);
}

TEST_F(ProfileFormTest, SavingWritesTheFormAndSelectsTheSavedProfile)
{
    Seed({Profile("Production", "prod.example")});
    auto form = MakeForm();
    // Clears the selection first, so the save adds a second profile beside Production.
    form->NewProfile();
    form->SetProfileName(QStringLiteral("  Test box "));
    form->SetHost(QStringLiteral(" test.example "));
    form->SetUser(QStringLiteral("qsecofr "));
    form->SetDeviceName(QStringLiteral("tst01"));
    form->SaveProfile();

    const QList<ConnectionProfile> stored = Stored();
    ASSERT_EQ(stored.size(), 2);
    // The stored list is in name order, which puts Test box after Production.
    const ConnectionProfile& saved = stored[1];
    EXPECT_EQ(saved.Name(), QStringLiteral("Test box"));
    EXPECT_EQ(saved.Host(), QStringLiteral("test.example"));
    EXPECT_EQ(saved.UserName(), QStringLiteral("qsecofr"));
    EXPECT_EQ(saved.DeviceName(), QStringLiteral("TST01"));
    EXPECT_EQ(saved.Ccsid(), 284);
    // The database kind and port were not touched, so a new profile is written with the defaults,
    // and with no language chosen.
    EXPECT_EQ(saved.DatabaseKind(), QString::fromLatin1(keel::DefaultDatabaseKind));
    EXPECT_EQ(saved.DatabasePort(), keel::DefaultDatabasePort);
    EXPECT_FALSE(saved.Language());

    EXPECT_EQ(form->Profiles()->Count(), 2);
    ASSERT_TRUE(form->HasSelectedProfile());
    // Compares the whole profile: the selection has to be the normalized record from the store,
    // not the text as typed.
    EXPECT_EQ(*form->SelectedProfile(), saved);
    EXPECT_EQ(form->SelectedProfileIndex(), 1);
    EXPECT_EQ(form->ProfileName(), QStringLiteral("Test box")) << "the saved profile is loaded again";
    EXPECT_EQ(form->Host(), QStringLiteral("test.example"));

    // The same name in other letters replaces it; the exact new name is selected.
    form->SetProfileName(QStringLiteral("TEST BOX"));
    form->SetPortText(QStringLiteral("2323"));
    form->SaveProfile();
    const QList<ConnectionProfile> replaced = Stored();
    // Still two records: TEST BOX took the place of Test box because names are matched without
    // regard to case.
    ASSERT_EQ(replaced.size(), 2);
    EXPECT_EQ(replaced[1].Name(), QStringLiteral("TEST BOX"));
    EXPECT_EQ(replaced[1].Port(), 2323);
    EXPECT_EQ(form->SelectedProfile()->Name(), QStringLiteral("TEST BOX"));
}

TEST_F(ProfileFormTest, SavingWithoutANameOrWithABadPortWritesNothing)
{
    Seed({Profile("Production", "prod.example")});
    // Raw bytes are compared at the end, which also reveals a rewrite that would load as the same
    // profile.
    const QByteArray before = [&] {
        QFile f(FilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    auto form = MakeForm();
    // The host differs from the stored one, so a save that went through would change the file.
    form->SetHost(QStringLiteral("other.example"));
    form->SetProfileName(QStringLiteral("   "));
    // A blank name ends the save quietly, while the bad port below makes it throw; a caller has to
    // be ready for both.
    form->SaveProfile();
    EXPECT_EQ(form->SelectedProfile()->Name(), QStringLiteral("Production")) << "the selection stays";

    form->SetProfileName(QStringLiteral("Other"));
    form->SetPortText(QStringLiteral("0"));
    EXPECT_THROW(form->SaveProfile(), platform::InvalidOperationError);

    QFile after(FilePath());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
    EXPECT_EQ(form->Profiles()->Count(), 1);
}

TEST_F(ProfileFormTest, DataAccessValuesAndLanguageSurviveASaveOfTheForm)
{
    // None of these values is set through the form in this test, so they have to be carried over
    // from the loaded profile when it is saved.
    const ConnectionProfile stored = Profile("Prod", "prod.example")
                                         .WithDatabaseKind(QStringLiteral("Jdbc"))
                                         .WithDatabasePort(9471)
                                         .WithDatabaseLibrary(QStringLiteral("SALES"))
                                         .WithDatabaseOption(QStringLiteral("System"))
                                         .WithDatabaseExtra(QStringLiteral("naming=system"))
                                         .WithLanguage(InterfaceLanguage::Spanish);
    Seed({stored});
    auto form = MakeForm();
    form->SetHost(QStringLiteral("prod2.example"));
    form->SaveProfile();
    ASSERT_EQ(Stored().size(), 1);
    // With the host as the one edit, the record must equal the seeded one with just that field
    // replaced; a lost database value or language would break the equality.
    EXPECT_EQ(Stored()[0], stored.WithHost(QStringLiteral("prod2.example")));

    // A new profile starts from the default data-access values but keeps the language.
    form->NewProfile();
    EXPECT_FALSE(form->HasSelectedProfile());
    EXPECT_EQ(form->Host(), QStringLiteral(""));
    EXPECT_EQ(form->SelectedCcsid(), 284);
    form->SetProfileName(QStringLiteral("Fresh"));
    form->SetHost(QStringLiteral("fresh.example"));
    form->SaveProfile();
    // Fresh sorts before Prod and so is the first record.
    const ConnectionProfile fresh = Stored()[0];
    ASSERT_EQ(fresh.Name(), QStringLiteral("Fresh"));
    EXPECT_EQ(fresh.DatabaseKind(), QString::fromLatin1(keel::DefaultDatabaseKind));
    EXPECT_EQ(fresh.DatabasePort(), keel::DefaultDatabasePort);
    EXPECT_EQ(fresh.DatabaseLibrary(), QStringLiteral(""));
    EXPECT_EQ(fresh.DatabaseOption(), QString::fromLatin1(keel::DefaultDatabaseOption));
    EXPECT_EQ(fresh.DatabaseExtra(), QStringLiteral(""));
    // The language was never chosen for Fresh; it comes from the profile that was loaded before
    // NewProfile.
    EXPECT_EQ(fresh.Language(), InterfaceLanguage::Spanish);
}

TEST_F(ProfileFormTest, AChosenLanguageGoesIntoTheSelectedProfileWithoutReloadingTheForm)
{
    Seed({Profile("Prod", "prod.example")});
    auto form = MakeForm();
    form->SetHost(QStringLiteral("typed-but-not-saved.example"));
    // The argument is the language number: the expectations show 1 as Spanish and, further down, 0
    // as English.
    form->UpdateSelectedProfileSettings(1);
    EXPECT_EQ(form->Host(), QStringLiteral("typed-but-not-saved.example"));
    ASSERT_TRUE(form->HasSelectedProfile());
    EXPECT_EQ(form->SelectedProfile()->Language(), InterfaceLanguage::Spanish);
    EXPECT_EQ(form->Profiles()->At(0).Language(), InterfaceLanguage::Spanish);
    EXPECT_EQ(form->SelectedProfileIndex(), 0);
    // The file still has prod.example, so the unsaved host did not slip in along with the
    // language.
    EXPECT_EQ(Stored()[0], Profile("Prod", "prod.example").WithLanguage(InterfaceLanguage::Spanish));

    // Without a selection the language waits for the next saved profile.
    form->NewProfile();
    form->UpdateSelectedProfileSettings(0);
    EXPECT_EQ(Stored()[0].Language(), InterfaceLanguage::Spanish) << "no profile selected, nothing stored";
    // The choice is held by the form as LanguageOverride until SaveProfile writes it into Next.
    EXPECT_EQ(form->LanguageOverride(), InterfaceLanguage::English);
    form->SetProfileName(QStringLiteral("Next"));
    form->SetHost(QStringLiteral("next.example"));
    form->SaveProfile();
    EXPECT_EQ(Stored()[0].Name(), QStringLiteral("Next"));
    EXPECT_EQ(Stored()[0].Language(), InterfaceLanguage::English);
}

TEST_F(ProfileFormTest, DeletingRemovesTheSelectedProfileAndKeepsTheFields)
{
    Seed({Profile("a", "a.example"), Profile("b", "b.example")});
    auto form = MakeForm();
    // No row is chosen here: the form selected a, the first in the list, when it was built.
    form->DeleteProfileCommand()->Execute();
    EXPECT_EQ(Stored().size(), 1);
    EXPECT_EQ(Stored()[0].Name(), QStringLiteral("b"));
    ASSERT_EQ(form->Profiles()->Count(), 1);
    // The remaining profile b is not selected automatically. The second delete below relies on
    // this, because otherwise it would remove b.
    EXPECT_FALSE(form->HasSelectedProfile());
    EXPECT_EQ(form->SelectedProfileIndex(), -1);
    EXPECT_EQ(form->ProfileName(), QStringLiteral(""));
    // The profile name is cleared, but the connection fields stay as they were for further use.
    EXPECT_EQ(form->Host(), QStringLiteral("a.example"));

    form->DeleteProfileCommand()->Execute();
    EXPECT_EQ(Stored().size(), 1) << "nothing selected, nothing deleted";
    EXPECT_EQ(form->Profiles()->Count(), 1);
}

TEST_F(ProfileFormTest, AFileThatCannotBeChangedIsToldAndTheListStays)
{
    Seed({Profile("a", "a.example")});
    auto form = MakeForm();
    // The file turns into a folder behind the form's back, and a .bad keeps it from being set
    // aside: reading it fails.
    ASSERT_TRUE(QFile::remove(FilePath()));
    ASSERT_TRUE(QDir().mkpath(FilePath()));
    // The inner folder makes .bad a folder with content, which a plain delete or rename cannot
    // replace.
    ASSERT_TRUE(QDir().mkpath(FilePath() + QStringLiteral(".bad/kept")));
    QSignalSpy notice(form.get(), &ProfileFormViewModel::storeNoticeChanged);
    // Execute reports that the command ran, not that the deletion succeeded; the failure is told
    // through the store notice.
    EXPECT_TRUE(form->DeleteProfileCommand()->Execute());
    EXPECT_EQ(notice.count(), 1);
    // Formatting the message with an empty reason and trimming it leaves the fixed opening, so the
    // check does not depend on the reason that follows.
    EXPECT_TRUE(form->StoreNoticeText().startsWith(ViewModelBase::FormatText(
        QString::fromLatin1(ProfileFormViewModel::ProfileFileChangeFailedKey), QStringLiteral(""))
                                                       .trimmed()))
        << form->StoreNoticeText().toStdString();
    // The list and the selection change when the file has changed; a failed deletion must not make
    // the profile vanish from the form.
    EXPECT_EQ(form->Profiles()->Count(), 1);
    EXPECT_TRUE(form->HasSelectedProfile());
}

TEST_F(ProfileFormTest, ADamagedProfileFileLeavesAWorkingEmptyForm)
{
    QDir().mkpath(m_dir.path());
    {
        // The inner scope closes the file, and so flushes it, before the form reads it.
        QFile file(FilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The JSON stops in the middle of a string, so nothing can be parsed from it.
        file.write("[{\"Name\": \"cut off");
    }
    auto form = MakeForm();
    EXPECT_EQ(form->Profiles()->Count(), 0);
    EXPECT_FALSE(form->HasSelectedProfile());
    EXPECT_EQ(form->StoreNotice().Key(), QStringLiteral("ProfileFileDamaged"));
    EXPECT_FALSE(form->StoreNoticeText().isEmpty());
    // The damaged content is kept under the .bad name, which leaves the original path free for the
    // save below.
    EXPECT_TRUE(QFileInfo::exists(FilePath() + QStringLiteral(".bad")));

    form->SetProfileName(QStringLiteral("New"));
    form->SetHost(QStringLiteral("new.example"));
    form->SaveProfile();
    EXPECT_EQ(Stored().size(), 1);
    EXPECT_TRUE(form->StoreNoticeText().isEmpty()) << "a clean load clears the notice";
}

} // namespace
