// The libraries the program loads once its page has shown: what needs one waits for it, and
// one that is missing leaves its feature off with the feature's own message.

#include "vitrine/shell/desktop_libraries.h"

#include "ledger/data_access_exception.h"
#include "ledger/odbc/odbc_connector.h"
#include "pilot/voice/linux/linux_speech.h"
#include "pilot/voice/voice_input_exception.h"
#include "vitrine/shell/app_services.h"

#include <testsupport/sqlite_database.h>
#include <testsupport/tasks.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using vitrine::AppServices;
using vitrine::DesktopLibrary;

namespace {

// A full path, so the loader does not search its usual folders for a library of that name.
constexpr const char* Missing = "/nonexistent/bridge-tests/libmissing.so";

// The database file is reached through the connection string. The request needs an OdbcDsn
// connector in the guard that is asked to authorize it, which is what the test below depends on.
ledger::DataAccessRequest SqliteRequest(const QString& database)
{
    return ledger::DataAccessRequest(QStringLiteral("localhost"), 8471, QStringLiteral("tester"), QStringLiteral("pw"),
        ledger::DataProviderKind::OdbcDsn, QString(), ledger::SqlNaming::Sql,
        testsupport::SqliteOdbcDriver::ConnectionString(database), true);
}

TEST(DesktopLibrariesTest, ConnectionsWaitForTheOdbcLibraryAndAMissingOneRefusesThemAsNoConnector)
{
    testsupport::SqliteOdbcDriver driver;
    QTemporaryDir folder;
    testsupport::SqliteDatabase database(folder.filePath(QStringLiteral("shop.db")));
    database.Execute(QStringLiteral("CREATE TABLE items (n INTEGER)"));

    // Not started: the first connection starts the load and waits for it.
    ledger::DataAccessGuard guard(ledger::DataFeatureSwitches::Current());
    auto odbc = std::make_shared<DesktopLibrary>(
        BRIDGE_TEST_ODBC_LIBRARY, ledger::RegisterOdbcConnectorsEntryName, QStringLiteral("ODBC data access"));
    // Ties the library to the guard without loading it here; the Authorize call on the next line
    // is what sets the load going.
    vitrine::ServeOdbcConnectors(odbc, guard);
    const auto source = testsupport::Run(guard.Authorize(SqliteRequest(database.Path()), {}));
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->IsReadOnly());
    // The source is closed before the database, the folder and the driver leave scope.
    testsupport::Run(source->DisposeAsync());
    // An empty failure text stands for a library that loaded and gave its entry.
    EXPECT_TRUE(odbc->Failure().isEmpty());

    // A library that is not there, or has no such entry.
    for (const auto& [path, entry] :
        {std::pair<std::string, std::string>{Missing, ledger::RegisterOdbcConnectorsEntryName},
            {BRIDGE_TEST_ODBC_LIBRARY, "no_such_entry"}}) {
        SCOPED_TRACE(path + " " + entry);
        // Each case gets a guard of its own, since the connectors registered in the first guard
        // would serve the request here too.
        ledger::DataAccessGuard without(ledger::DataFeatureSwitches::Current());
        auto library = std::make_shared<DesktopLibrary>(path, entry, QStringLiteral("ODBC data access"));
        vitrine::ServeOdbcConnectors(library, without);
        // Started ahead of the request this time, so the guard meets a load that is already under
        // way or over, unlike the first connection above.
        library->StartLoading();
        try {
            testsupport::Run(without.Authorize(SqliteRequest(database.Path()), {}));
            ADD_FAILURE() << "connected without the connector";
        } catch (const ledger::DataAccessException& e) {
            // The caller gets the same refusal for both cases. What went wrong with the load is
            // kept in Failure(), checked below.
            EXPECT_EQ(e.Message(), QStringLiteral("No database connector is registered for OdbcDsn."));
        }
        EXPECT_FALSE(library->Failure().isEmpty()) << "why it is off";
    }
}

// The factories are static in AppServices and outlive a test, so they are cleared after each one;
// otherwise the next test would find voice input already offered.
class DesktopSpeechTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        AppServices::SetSpeechRecognizerFactory(nullptr);
        AppServices::SetVoiceActivityMonitorFactory(nullptr);
        AppServices::SetAudioInputCatalogFactory(nullptr);
    }

    // True when at least one of the three is set, so a false result proves that none is. The case
    // that offers voice therefore checks the three together as well.
    static bool AnyFactory()
    {
        return AppServices::SpeechRecognizerFactory() || AppServices::VoiceActivityMonitorFactory()
            || AppServices::AudioInputCatalogFactory();
    }
};

TEST_F(DesktopSpeechTest, VoiceIsOfferedWithoutLoadingOnlyWhenTheLibraryAndTheModelAreThere)
{
    // The path and the model flag are the two conditions; offered is true just for the row where
    // both hold.
    struct Case {
        const char* name;
        std::string path;
        bool modelInstalled;
        bool offered;
    };
    for (const Case& c :
        {Case{"no library", Missing, true, false}, Case{"no model", BRIDGE_TEST_SPEECH_LIBRARY, false, false},
            Case{"both", BRIDGE_TEST_SPEECH_LIBRARY, true, true}}) {
        SCOPED_TRACE(c.name);
        // Called by hand between the cases, so that factories left by an earlier one cannot count
        // for the next.
        TearDown();
        auto library
            = std::make_shared<DesktopLibrary>(c.path, pilot::DesktopSpeechEntryName, QStringLiteral("Voice input"));
        vitrine::ServeDesktopSpeech(library, c.modelInstalled);
        EXPECT_EQ(AnyFactory(), c.offered);
        if (c.offered) {
            EXPECT_TRUE(AppServices::SpeechRecognizerFactory() && AppServices::VoiceActivityMonitorFactory()
                && AppServices::AudioInputCatalogFactory());
            // Decided without it: the library loads on the first call, or when started.
            ASSERT_NE(library->Entry(), nullptr) << library->Failure().toStdString();
        }
    }
}

TEST_F(DesktopSpeechTest, SpeechThatCannotBeLoadedFailsWithTheSpeechMessageAndListsNoInput)
{
    // A library whose file is there but that does not give the speech functions.
    auto library = std::make_shared<DesktopLibrary>(
        BRIDGE_TEST_ODBC_LIBRARY, pilot::DesktopSpeechEntryName, QStringLiteral("Voice input"));
    // The file exists and the model is said to be installed, so voice input is offered. That the
    // entry is missing comes out when a factory is called.
    vitrine::ServeDesktopSpeech(library, true);
    ASSERT_TRUE(AppServices::SpeechRecognizerFactory());
    try {
        AppServices::SpeechRecognizerFactory()(pilot::VoiceSettings::Default());
        ADD_FAILURE() << "a recognizer without its library";
    } catch (const pilot::VoiceInputException& e) {
        EXPECT_EQ(e.Error().Key(), QStringLiteral("Voice.SpeechModelMissing"));
        EXPECT_FALSE(e.Detail().isEmpty()) << "the loader's reason";
    }
    EXPECT_THROW(AppServices::VoiceActivityMonitorFactory()(), pilot::VoiceInputException);
    // Listing inputs does not throw, unlike the two factories above: the caller gets a real
    // catalog with no devices in it.
    const auto catalog = AppServices::AudioInputCatalogFactory()();
    ASSERT_NE(catalog, nullptr);
    EXPECT_TRUE(catalog->GetInputDevices().isEmpty());
}

} // namespace
