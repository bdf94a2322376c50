// The translation service against the real table: lookups per language, formatting under the
// current culture, nested messages, language switches and the bindable texts.

#include "vitrine/toolkit/localization_service.h"

#include "platform/errors.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using platform::LocalizedMessage;
using vitrine::LocalizationService;

namespace {

// The service is one shared instance, so a language set by one test would still hold in the next.
// The fixture puts the shared state back and offers short ways to read the expected texts.
class LocalizationServiceTest : public ::testing::Test {
protected:
    // GoogleTest also runs this after a fatal assertion in the test body, so the tests can change
    // the language and the default locale without cleaning up themselves.
    void TearDown() override
    {
        Service()->SetLanguage(0);
        QLocale::setDefault(QLocale::c());
    }
    static LocalizationService* Service() { return LocalizationService::Instance(); }
    // Both helpers pass the language explicitly, so their result does not depend on the language
    // the service is set to at that moment.
    static QString English(const char* key) { return LocalizationService::Lookup(QString::fromLatin1(key), 0); }
    static QString Spanish(const char* key) { return LocalizationService::Lookup(QString::fromLatin1(key), 1); }
};

TEST_F(LocalizationServiceTest, TableIsLoadedFromTheModuleResources)
{
    // Each key maps to a pair of texts, with the one for language 0 in first.
    const auto& table = LocalizationService::Table();
    ASSERT_TRUE(table.contains(QStringLiteral("DeviceNameTooLong")));
    EXPECT_EQ(table.value(QStringLiteral("DeviceNameTooLong")).first,
        QStringLiteral("The device name can have at most {0} characters."));
}

// Only language 1 gives Spanish; 2 and -1 both give the English text. Keys are compared with their
// case, so the lower-case spelling counts as unknown and comes back unchanged, just like a key
// that is not in the table.
TEST_F(LocalizationServiceTest, LookupPicksTheLanguageAndFallsBackToTheKey)
{
    struct Case {
        const char* key;
        int language;
        QString expected;
    };
    const QString english = QStringLiteral("Not connected");
    const QString spanish = QStringLiteral("Sin conexión");
    const Case cases[] = {
        {"TerminalNotConnected", 0, english},
        {"TerminalNotConnected", 1, spanish},
        {"TerminalNotConnected", 2, english},
        {"TerminalNotConnected", -1, english},
        {"terminalnotconnected", 0, QStringLiteral("terminalnotconnected")},
        {"NoSuchKeyAnywhere", 1, QStringLiteral("NoSuchKeyAnywhere")},
        {"", 0, QStringLiteral("")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalizationService::Lookup(QString::fromLatin1(c.key), c.language), c.expected)
            << c.key << " in language " << c.language;
}

// The single-key read gives what the table gives: for the same cases, for every key whose
// texts hold a bracket, a quote or a backslash (which end or escape nothing inside a string),
// and for a sample of the rest.
TEST_F(LocalizationServiceTest, LookupOneReadsTheSameTextAsTheTable)
{
    QStringList keys = {QStringLiteral("TerminalNotConnected"), QStringLiteral("terminalnotconnected"),
        QStringLiteral("NoSuchKeyAnywhere"), QStringLiteral("Shell.ProductLine"), QString(QStringLiteral(""))};
    // Counts only the texts without a special character: the || chain stops earlier for the others
    // and leaves the counter alone. Of the plain entries the 1st, 10th, 19th and so on are taken.
    int sampled = 0;
    for (auto it = LocalizationService::Table().cbegin(); it != LocalizationService::Table().cend(); ++it) {
        // Joining both languages picks a key when either of its texts holds one of the characters.
        const QString both = it->first + it->second;
        if (both.contains(u']') || both.contains(u'"') || both.contains(u'\\') || sampled++ % 9 == 0)
            keys << it.key();
    }
    // Keeps the comparison from passing on next to nothing: with an empty table only the five keys
    // listed above would be left.
    ASSERT_GT(keys.size(), 100);
    for (const QString& key : keys) {
        // Language 2 is included so that both ways of reading also agree on the fallback to
        // English.
        for (const int language : {0, 1, 2}) {
            EXPECT_EQ(LocalizationService::LookupOne(key, language), LocalizationService::Lookup(key, language))
                << key.toStdString() << " in language " << language;
        }
    }
}

// A default-constructed QString is null, and the capitalised methods reject it with an exception.
// The lower-case get and binding, called from QML, answer the same key with an empty text and a
// null pointer.
TEST_F(LocalizationServiceTest, NullKeysAreArgumentErrors)
{
    EXPECT_THROW(LocalizationService::Lookup(QString(), 0), platform::ArgumentNullError);
    EXPECT_THROW(Service()->Get(QString()), platform::ArgumentNullError);
    EXPECT_THROW(Service()->Format(QString(), {1}), platform::ArgumentNullError);
    EXPECT_THROW(Service()->GetBinding(QString()), platform::ArgumentNullError);
    // The QML face never throws.
    EXPECT_EQ(Service()->get(QString()), QString());
    EXPECT_EQ(Service()->binding(QString()), nullptr);
}

// The default QLocale decides how a number is written and the service's language decides the words
// around it. So 1.5 becomes "1,5" under the German locale, and stays "1.5" in the Spanish sentence
// while the locale is that of the United States.
TEST_F(LocalizationServiceTest, FormatFillsArgumentsUnderTheCurrentCulture)
{
    const QString key = QStringLiteral("TerminalConnected");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(Service()->Format(key, {1.5}), QStringLiteral("Connected in 1,5"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(Service()->Format(key, {1.5}), QStringLiteral("Connected in 1.5"));
    // The language stays at 1 until the end of the test, which is why the text without arguments
    // is compared with the Spanish one further down.
    Service()->SetLanguage(1);
    EXPECT_EQ(Service()->Format(key, {1.5}), QStringLiteral("Conectado en 1.5"))
        << "culture, not language, picks the digits";

    // Without arguments nothing is formatted; an unknown key is formatted as it stands.
    EXPECT_EQ(Service()->Format(QStringLiteral("DeviceNameTooLong"), {}), Spanish("DeviceNameTooLong"));
    // The key is not in the table, so the look-up returns it and it serves as its own template:
    // {0} takes 3 and {1} takes 4.
    EXPECT_EQ(Service()->Format(QStringLiteral("Total {0} of {1}"), {3, 4}), QStringLiteral("Total 3 of 4"));
}

// One argument for a text with two placeholders leaves {1} without a value. Format turns that into
// an exception, while format and translate, the calls made from QML, fall back to the stored text
// with its placeholders still in it.
TEST_F(LocalizationServiceTest, TextsThatDoNotFitTheirArgumentsFailOnlyInCode)
{
    const QString key = QStringLiteral("ConnectionErrorDetail"); // two placeholders
    EXPECT_THROW(Service()->Format(key, {QStringLiteral("h:23")}), platform::FormatError);
    EXPECT_EQ(Service()->format(key, {QStringLiteral("h:23")}), English("ConnectionErrorDetail"));
    // translate takes a QVariant, so the message is wrapped the way a QML property would carry it.
    const QVariant message = QVariant::fromValue(LocalizedMessage::Create(key, {1}));
    EXPECT_EQ(Service()->translate(message), English("ConnectionErrorDetail"));
}

// An argument that is itself a message is translated before it is put into the text around it.
// Here the innermost gives "Connection refused", the middle one "Connection error: Connection
// refused", and the outer one puts "Connection failed: " in front.
TEST_F(LocalizationServiceTest, TranslateFillsNestedMessagesDepthFirst)
{
    EXPECT_EQ(Service()->Translate(LocalizedMessage::Empty()), QString());
    EXPECT_EQ(Service()->Translate(LocalizedMessage::Create(QStringLiteral("DeviceNameTooLong"))),
        English("DeviceNameTooLong"))
        << "no arguments: the text as stored";

    const LocalizedMessage inner = LocalizedMessage::Create(QStringLiteral("ConnectionRefusedTitle"));
    const LocalizedMessage middle
        = LocalizedMessage::Create(QStringLiteral("TerminalConnectionError"), {QVariant::fromValue(inner)});
    const LocalizedMessage outer
        = LocalizedMessage::Create(QStringLiteral("TerminalConnectFailed"), {QVariant::fromValue(middle)});
    EXPECT_EQ(Service()->Translate(outer), QStringLiteral("Connection failed: Connection error: Connection refused"));
    // The same message object is translated again. It carries keys and arguments rather than
    // finished text, so every level of it follows the switch.
    Service()->SetLanguage(1);
    EXPECT_EQ(Service()->Translate(outer), QStringLiteral("La conexión falló: Error de conexión: Conexión rechazada"));
    // The message is a value: its arguments are still the nested message.
    ASSERT_EQ(outer.ArgumentCount(), 1);
    EXPECT_EQ(outer.Arguments().at(0).value<LocalizedMessage>(), middle);

    // The invalid QVariant fills its placeholder with nothing, and the text after it is kept: "Say
    // |7". The key is not in the table and so acts as the template.
    const LocalizedMessage withNull = LocalizedMessage::Create(QStringLiteral("Say {0}|{1}"), {QVariant(), 7});
    EXPECT_EQ(Service()->Translate(withNull), QStringLiteral("Say |7"));
}

// Records the signals in the order they arrive. The texts have to be refreshed before
// languageChanged goes out, so that a handler of that signal already reads the new values.
TEST_F(LocalizationServiceTest, SetLanguageRefreshesEveryBindingThenNotifiesOnce)
{
    vitrine::TranslatedText* text = Service()->GetBinding(QStringLiteral("TerminalNotConnected"));
    QStringList order;
    // The service outlives this test, while the lambdas refer to the local list. Destroying the
    // context cuts both connections, and as it is declared after the list it goes first.
    QObject context;
    QObject::connect(text, &vitrine::TranslatedText::valueChanged, &context, [&] { order << QStringLiteral("text"); });
    QObject::connect(
        Service(), &LocalizationService::languageChanged, &context, [&] { order << QStringLiteral("language"); });

    // Setting the language that is already in force returns false and sends no signal. This relies
    // on the test starting in language 0, which TearDown restores.
    EXPECT_FALSE(Service()->SetLanguage(0));
    EXPECT_TRUE(order.isEmpty());

    EXPECT_TRUE(Service()->SetLanguage(1));
    EXPECT_EQ(order, (QStringList{QStringLiteral("text"), QStringLiteral("language")}));
    EXPECT_EQ(text->Value(), Spanish("TerminalNotConnected"));
    EXPECT_EQ(Service()->Language(), 1);

    // 2 counts as a change although it has no texts of its own, and the binding then shows the
    // English fallback.
    EXPECT_TRUE(Service()->SetLanguage(2));
    EXPECT_EQ(text->Value(), English("TerminalNotConnected"));
}

// The buttons Qt draws in its own dialogs (the file pickers) follow the interface language.
TEST_F(LocalizationServiceTest, QtsOwnTextsFollowTheLanguage)
{
    // Asks Qt for the text anew on each call; a stored string would not change with the language.
    const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    ASSERT_EQ(cancel(), QStringLiteral("Cancel"));
    Service()->SetLanguage(1);
    EXPECT_EQ(cancel(), QStringLiteral("Cancelar"));
    // Going back has to withdraw the Spanish texts as well, not just add them once.
    Service()->SetLanguage(0);
    EXPECT_EQ(cancel(), QStringLiteral("Cancel"));
}

// Asking twice for a key gives the same object, so views that show the same text share one
// binding. The case of the key matters here too, and an unknown key still gets a binding, with the
// key as its value.
TEST_F(LocalizationServiceTest, OneBindableTextPerKey)
{
    auto* a = Service()->GetBinding(QStringLiteral("KeyBarEnter"));
    EXPECT_EQ(Service()->GetBinding(QStringLiteral("KeyBarEnter")), a);
    EXPECT_NE(Service()->GetBinding(QStringLiteral("keybarenter")), a);
    EXPECT_EQ(Service()->GetBinding(QStringLiteral("NoSuchKeyAnywhere"))->Value(), QStringLiteral("NoSuchKeyAnywhere"));
}

} // namespace

// Texts that carry a count read right for any count, one included, in both languages: a label
// and a number, never "1 lines".
TEST_F(LocalizationServiceTest, CountedTextsReadRightForOne)
{
    // The keys of the texts that carry a count. A new text of this kind is checked only once its
    // key is added here.
    const char* const keys[] = {"FileAnalysis.LineCount", "MemberAnalysis.MemberLoaded", "MemberAnalysis.ReadDone",
        "MemberAnalysis.ReadDoneWithMembers", "MemberAnalysis.SourceLines", "MemberAnalysis.SourceLinesOfType",
        "MemberLinesRead", "Transfer.DownloadedLines", "Transfer.UploadedLines", "Transfer.UploadedLinesReplaced",
        "Writer.Written", "Writer.WrittenReplaced", "AgentPanel.Count", "AgentPanel.LoadIssues",
        "AgentChat.ResultSummary", "AgentChat.RowCount", "AgentChat.Stats", "AgentChat.TableChip", "AgentChat.Tokens",
        "AgentEditor.CatalogStatus", "AgentEditor.ColumnCount", "AgentEditor.DescriptionProgress",
        "AgentEditor.IncludedColumns", "AgentEditor.SuggestedDescriptions", "AgentsWindow.Chat.ExportedAll",
        "AgentsWindow.HistoryCount"};
    QStringList wrong;
    // Collects the phrases that must not appear, such as "1 lines" or "1 filas". Nouns of both
    // languages go into one list, which is searched for in each text whatever its language. A text
    // that uses another noun needs it added here, or a wrong plural goes unnoticed.
    for (const char* noun :
        {"lines", "characters", "members", "agents", "rows", "queries", "columns", "tokens", "objects", "descriptions",
            "agent files", "workbooks", "stored runs", "líneas", "caracteres", "miembros", "agentes", "filas",
            "consultas", "columnas", "objetos", "descripciones", "archivos", "libros", "ejecuciones"})
        wrong.append(QStringLiteral("1 ") + QString::fromUtf8(noun));
    for (const qint32 language : {0, 1}) {
        // Format uses the service's current language, so it has to be switched before the texts
        // are built.
        Service()->SetLanguage(language);
        for (const char* key : keys) {
            // Three ones fill the placeholders {0} to {2}. A text that asks for more would make
            // Format throw.
            const QString text = Service()->Format(QString::fromLatin1(key), {1, 1, 1});
            for (const QString& bad : wrong)
                EXPECT_FALSE(text.contains(bad)) << key << ": " << text.toStdString();
        }
    }
}
