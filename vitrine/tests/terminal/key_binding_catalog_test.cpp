// The keyboard help: its rows and caps, what each cap says, that it says what the keys really
// do, and that its texts come from the translation table.

#include "vitrine/terminal/key_binding_catalog.h"

#include "vitrine/toolkit/localization_service.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

using keel::TerminalKey;
using vitrine::KeyBindingCatalog;
using vitrine::KeyBindingEntry;
using vitrine::KeyBindingGroup;
using vitrine::LocalizationService;
using vitrine::TerminalKeyAction;
using vitrine::TerminalKeyMap;

namespace {

// Checks the catalogue against fixed expectations and against the key map, in both directions: the
// three action lines of each cap must equal what Describe gives for the events that cap sends, and
// the bound events found by scanning key codes must appear on a cap or in a short set of
// exceptions. CapOf picks caps for the fixed expectations, ShiftedKey leads from a cap to its
// Shift event, and WhereShown leads back from an event to a cap. The language is shared by all the
// tests, and some compare English texts without setting it, so a test that switches it must end in
// language 0.
constexpr Qt::KeyboardModifiers None = Qt::NoModifier;
constexpr Qt::KeyboardModifiers Shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers Keypad = Qt::KeypadModifier;

// The n-th cap of the key (the two Shift and the two Control keys share one Qt key).
const KeyBindingEntry& CapOf(Qt::Key key, Qt::KeyboardModifiers keyModifiers = None, int occurrence = 0)
{
    // The counter is the last operand, so it goes down only on a cap that matches key and
    // modifiers. With occurrence 1, the first Shift cap compares 1 with 0, fails and leaves 0, and
    // the second Shift cap is returned.
    for (const KeyBindingEntry& entry : KeyBindingCatalog::AllKeys()) {
        if (entry.Key() == key && entry.KeyModifiers() == keyModifiers && occurrence-- == 0)
            return entry;
    }
    // Static because the function returns a reference, which must outlive the call. ADD_FAILURE
    // does not stop the test, so the caller goes on with this empty entry.
    static const KeyBindingEntry missing;
    ADD_FAILURE() << "no cap for key " << std::hex << int(key);
    return missing;
}

// Gives UTF-8, so texts compare directly with the literals below, accented ones included, and
// print readably when a check fails.
std::string S(const QString& text)
{
    return text.toStdString();
}

// Keeps a language for the rest of a scope and also resets it when a failed ASSERT leaves the test
// early. The destructor sets language 0, not the language it found, so guards do not nest.
class LanguageGuard {
public:
    explicit LanguageGuard(int language) { LocalizationService::Instance()->SetLanguage(language); }
    ~LanguageGuard() { LocalizationService::Instance()->SetLanguage(0); }
};

TEST(KeyBindingCatalogTest, HoldsEightRowsOfEightyTwoCapsWithTheirWidths)
{
    const QList<KeyBindingGroup>& groups = KeyBindingCatalog::Groups();
    EXPECT_EQ(&groups, &KeyBindingCatalog::Groups()) << "built once";
    // The loop below indexes eight rows, so a shorter list has to end the test here.
    ASSERT_EQ(groups.size(), 8);
    const qsizetype counts[] = {13, 14, 13, 13, 12, 5, 6, 6};
    QList<KeyBindingEntry> concatenated;
    for (int row = 0; row < 8; ++row) {
        EXPECT_EQ(groups[row].Keys().size(), counts[row]) << "row " << row + 1;
        // The rows at index 0 to 5 have no title key; those at 6 and 7 have one.
        EXPECT_EQ(groups[row].TitleKey().isEmpty(), row < 6) << "row " << row + 1;
        concatenated.append(groups[row].Keys());
    }
    // AllKeys must be the rows laid end to end in the same order, because the occurrence number of
    // CapOf counts along that order.
    EXPECT_EQ(KeyBindingCatalog::AllKeys(), concatenated);
    EXPECT_EQ(KeyBindingCatalog::AllKeys().size(), 82);

    EXPECT_EQ(groups[0].Keys().first().Key(), Qt::Key_Escape);
    EXPECT_EQ(groups[0].Keys().last().Key(), Qt::Key_F12);
    EXPECT_EQ(groups[1].Keys().last().Key(), Qt::Key_Backspace);
    EXPECT_EQ(groups[3].Keys().last().Key(), Qt::Key_Return);
    EXPECT_EQ(groups[7].Keys()[4], KeyBindingEntry(QStringLiteral("+"), Qt::Key_Plus, 1.5, Keypad));

    // The two Shift caps differ in width, 95 for the first and 117 for the second, so they also
    // show that CapOf tells them apart. The keypad plus, built with 1.5 units above, comes to 62
    // pixels.
    const std::pair<const KeyBindingEntry&, double> widths[] = {
        {CapOf(Qt::Key_Escape), 51.0},
        {CapOf(Qt::Key_Q), 40.0},
        {CapOf(Qt::Key_Space), 260.0},
        {CapOf(Qt::Key_Shift, None, 1), 117.0},
        {CapOf(Qt::Key_Shift), 95.0},
        {CapOf(Qt::Key_Tab), 62.0},
        {CapOf(Qt::Key_Backspace), 84.0},
        {CapOf(Qt::Key_Plus, Keypad), 62.0},
    };
    for (const auto& [entry, pixels] : widths)
        EXPECT_DOUBLE_EQ(entry.PixelWidth(), pixels) << S(entry.LabelKey());
}

TEST(KeyBindingCatalogTest, TooltipsSayWhatTheKeyDoesAloneWithShiftAndWithControl)
{
    // A tip holds one line for each action the key has: alone, with Shift, with Control. An empty
    // action drops its line, so A has just the Control line, and a key with none of the three gets
    // the "No terminal function" text instead of an empty tip.
    const std::pair<const KeyBindingEntry&, const char*> cases[] = {
        {CapOf(Qt::Key_Escape), "Reset\nShift: Reset\nCtrl: Reset"},
        {CapOf(Qt::Key_A), "Ctrl: Select all"},
        {CapOf(Qt::Key_Q), "No terminal function"},
        {CapOf(Qt::Key_F1), "F1\nShift: F13\nCtrl: F1"},
        {CapOf(Qt::Key_F12), "F12\nShift: F24\nCtrl: F12"},
        {CapOf(Qt::Key_Tab), "Next field\nShift: Previous field\nCtrl: Next field"},
        {CapOf(Qt::Key_Insert), "Insert mode on or off\nShift: Paste\nCtrl: Copy"},
        {CapOf(Qt::Key_PageUp),
            "Roll Down (previous page)\nShift: Roll Down (previous page)\nCtrl: Roll Down (previous page)"},
        {CapOf(Qt::Key_Plus, Keypad), "Field+\nShift: Field+\nCtrl: Field+"},
        {CapOf(Qt::Key_Minus), "No terminal function"},
        {CapOf(Qt::Key_D), "Ctrl: Dup"},
        {CapOf(Qt::Key_Control), "No terminal function"},
    };
    for (const auto& [entry, tip] : cases)
        EXPECT_EQ(S(entry.ToolTip()), tip) << S(entry.LabelKey());
    // This asks about the key pressed alone: A does something with Control and still has no plain
    // action.
    EXPECT_FALSE(CapOf(Qt::Key_A).HasPlainAction());
    EXPECT_TRUE(CapOf(Qt::Key_Return).HasPlainAction());
    EXPECT_EQ(CapOf(Qt::Key_Return).PlainAction(), QStringLiteral("Enter"));

    // The same caps read again after a language switch speak the new language.
    const LanguageGuard spanish(1);
    EXPECT_EQ(S(CapOf(Qt::Key_F1).ToolTip()), "F1\nMayús: F13\nCtrl: F1");
    EXPECT_EQ(S(CapOf(Qt::Key_Q).ToolTip()), "Sin función en el terminal");
    EXPECT_EQ(S(CapOf(Qt::Key_Return).Label()), "Intro");
    EXPECT_EQ(S(KeyBindingCatalog::Groups()[6].Title()), "Bloque de edición");
}

// What a US desktop keyboard sends when a main-block cap is pressed with Shift: Qt names the
// shifted character, and Shift+Tab is Backtab.
int ShiftedKey(Qt::Key key)
{
    // clang-format off
    static const std::map<int, int> shifted = {
        {Qt::Key_QuoteLeft, Qt::Key_AsciiTilde}, {Qt::Key_1, Qt::Key_Exclam},          {Qt::Key_2, Qt::Key_At},
        {Qt::Key_3, Qt::Key_NumberSign},         {Qt::Key_4, Qt::Key_Dollar},          {Qt::Key_5, Qt::Key_Percent},
        {Qt::Key_6, Qt::Key_AsciiCircum},        {Qt::Key_7, Qt::Key_Ampersand},       {Qt::Key_8, Qt::Key_Asterisk},
        {Qt::Key_9, Qt::Key_ParenLeft},          {Qt::Key_0, Qt::Key_ParenRight},      {Qt::Key_Minus, Qt::Key_Underscore},
        {Qt::Key_Equal, Qt::Key_Plus},           {Qt::Key_BracketLeft, Qt::Key_BraceLeft},
        {Qt::Key_BracketRight, Qt::Key_BraceRight}, {Qt::Key_Semicolon, Qt::Key_Colon},
        {Qt::Key_Apostrophe, Qt::Key_QuoteDbl},  {Qt::Key_Comma, Qt::Key_Less},        {Qt::Key_Period, Qt::Key_Greater},
        {Qt::Key_Slash, Qt::Key_Question},       {Qt::Key_Tab, Qt::Key_Backtab},
    };
    // clang-format on
    const auto found = shifted.find(key);
    // A key without an entry, such as a letter or a function key, keeps its code when Shift is
    // held.
    return found == shifted.end() ? key : found->second;
}

TEST(KeyBindingCatalogTest, EveryCapDescribesTheEventsTheKeyboardReallySends)
{
    for (const KeyBindingEntry& entry : KeyBindingCatalog::AllKeys()) {
        // The cap's own modifier goes into each of the three events. Without the keypad flag the
        // keypad plus would be looked up as the main block's plus, which types a character and has
        // no action.
        const Qt::KeyboardModifiers own = entry.KeyModifiers();
        // The table of shifted characters holds for the main block only. A cap with the keypad
        // flag keeps its code, so Key_Minus there would not turn into Key_Underscore.
        const int shifted = own.testFlag(Qt::KeypadModifier) ? entry.Key() : ShiftedKey(entry.Key());
        EXPECT_EQ(S(entry.PlainAction()), S(KeyBindingCatalog::Describe(entry.Key(), own))) << S(entry.LabelKey());
        EXPECT_EQ(S(entry.ShiftAction()), S(KeyBindingCatalog::Describe(shifted, own | Shift)))
            << "Shift+" << S(entry.LabelKey());
        // Control leaves the key code as it is, so the unshifted key is looked up here.
        EXPECT_EQ(S(entry.ControlAction()), S(KeyBindingCatalog::Describe(entry.Key(), own | Ctrl)))
            << "Ctrl+" << S(entry.LabelKey());
        EXPECT_EQ(entry.HasPlainAction(), !entry.PlainAction().isEmpty());
    }
}

// Which cap, and which of its three lines, shows the event; null when no cap does.
struct Shown {
    // Points into the catalogue's own list and owns nothing.
    const KeyBindingEntry* cap = nullptr;
    QString line;
};

// First folds the key of the event onto the key drawn on a cap, then chooses the cap, then the
// line. F13 without modifiers becomes F1 with Shift, and the Shift line of the F1 cap reads "F13".
Shown WhereShown(int key, Qt::KeyboardModifiers modifiers)
{
    bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool control = modifiers.testFlag(Qt::ControlModifier);
    int capKey = key;
    // Backtab already means Tab with Shift, so the Shift line is chosen even if the event does not
    // carry the Shift flag.
    if (key == Qt::Key_Backtab) {
        capKey = Qt::Key_Tab;
        shift = true;
    } else if (key == Qt::Key_Enter) {
        // Key_Enter is the keypad's Enter; it is shown by the cap for Key_Return.
        capKey = Qt::Key_Return;
    } else if (key >= Qt::Key_F13 && key <= Qt::Key_F24) {
        // Both runs of function keys have consecutive codes, so the distance from F13 is the
        // distance from F1: F20 is 7 past F13 and gives F8.
        capKey = key - Qt::Key_F13 + Qt::Key_F1;
        shift = true;
    }
    const KeyBindingEntry* cap = nullptr;
    for (const KeyBindingEntry& entry : KeyBindingCatalog::AllKeys()) {
        if (entry.Key() != capKey)
            continue;
        // A cap with the same keypad flag wins and ends the search. Until one turns up, the first
        // cap with the right key is only held as a fallback, because an exact match may still
        // follow it.
        if (entry.KeyModifiers() == (modifiers & Keypad)) {
            cap = &entry;
            break;
        }
        if (cap == nullptr)
            cap = &entry; // the keypad's arrows, Insert, Delete... act as the main block's
    }
    if (cap == nullptr)
        return {};
    // Shift goes before Control. This matters for keys where Shift was set above: Control with F13
    // is read from the Shift line of F1, not from its Control line.
    return {cap, shift ? cap->ShiftAction() : control ? cap->ControlAction() : cap->PlainAction()};
}

// The map answers through two lookups, one for terminal keys and one for actions. Both have to
// agree, or a difference in one of them would go unnoticed.
bool SameMeaning(int key, Qt::KeyboardModifiers a, Qt::KeyboardModifiers b)
{
    return TerminalKeyMap::TryGetTerminalKey(key, a) == TerminalKeyMap::TryGetTerminalKey(key, b)
        && TerminalKeyMap::GetAction(key, a) == TerminalKeyMap::GetAction(key, b);
}

TEST(KeyBindingCatalogTest, EveryBindingOfTheMapIsShownOnTheDiagram)
{
    // The printable ASCII range, where Qt's key codes equal the character codes.
    std::vector<int> keys;
    for (int key = 0x20; key <= 0x7e; ++key)
        keys.push_back(key);
    // The 256 codes from Escape on hold Qt's function, cursor and editing keys. Scanning the whole
    // range instead of a list of known keys also finds a binding added to a key that nobody listed
    // here.
    for (int key = Qt::Key_Escape; key <= Qt::Key_Escape + 0xff; ++key)
        keys.push_back(key);

    // A set, because one key can be met under six combinations, with or without the keypad flag
    // times three held states, and should count once.
    std::set<int> boundOffTheDiagram;
    for (const int key : keys) {
        for (const Qt::KeyboardModifiers pad : {None, Keypad}) {
            for (const Qt::KeyboardModifiers held : {None, Shift, Ctrl, Ctrl | Shift}) {
                const Qt::KeyboardModifiers modifiers = pad | held;
                // The diagram has no line for Alt or Meta, so neither may change a meaning. That
                // is also what lets the scan get by with eight combinations per key.
                ASSERT_TRUE(SameMeaning(key, modifiers, modifiers | Qt::AltModifier)) << std::hex << key;
                ASSERT_TRUE(SameMeaning(key, modifiers, modifiers | Qt::MetaModifier)) << std::hex << key;
                const QString meaning = KeyBindingCatalog::Describe(key, modifiers);
                if (meaning.isEmpty())
                    continue;
                if (held == (Ctrl | Shift)) {
                    // The diagram has no Control+Shift line: it must mean what one of the two does.
                    EXPECT_TRUE(SameMeaning(key, modifiers, pad | Ctrl) || SameMeaning(key, modifiers, pad | Shift))
                        << std::hex << key;
                    // Not passed to WhereShown, which would take the Shift line although the
                    // combination may follow Control.
                    continue;
                }
                const Shown shown = WhereShown(key, modifiers);
                if (shown.cap == nullptr) {
                    // Collected instead of reported at once, because the exact comparison after
                    // the loops fails both ways: when another bound key has no cap, and when one
                    // of the expected keys gains a cap or loses its binding.
                    boundOffTheDiagram.insert(key);
                    continue;
                }
                EXPECT_EQ(S(shown.line), S(meaning)) << std::hex << key << " with modifiers " << int(modifiers);
            }
        }
    }
    // A desktop keyboard of the diagram's kind has no Help key; Pause sits beside the
    // function keys but is not drawn.
    EXPECT_EQ(boundOffTheDiagram, (std::set<int>{Qt::Key_Pause, Qt::Key_Help}));
}

TEST(KeyBindingCatalogTest, EveryTextOfTheHelpIsTranslatedAndFixedNamesAreNot)
{
    const auto& table = LocalizationService::Table();
    // Listed by key, so the one Shift entry stands for both Shift caps.
    const std::set<int> translatedCaps = {Qt::Key_Backspace, Qt::Key_CapsLock, Qt::Key_Return, Qt::Key_Shift,
        Qt::Key_Space, Qt::Key_Home, Qt::Key_PageUp, Qt::Key_Delete, Qt::Key_End, Qt::Key_PageDown};
    // A text whose key is missing from the table shows the key in both languages alike, so
    // "translated" is checked as "differs between English and Spanish".
    const auto inBothLanguages = [](const auto& read) {
        // Callers pass a function and not a text, because the text must be looked up again after
        // each switch. The language is back at 0 before the caller compares anything.
        LocalizationService::Instance()->SetLanguage(0);
        const QString english = read();
        LocalizationService::Instance()->SetLanguage(1);
        const QString spanish = read();
        LocalizationService::Instance()->SetLanguage(0);
        return std::pair{english, spanish};
    };

    for (const KeyBindingEntry& entry : KeyBindingCatalog::AllKeys()) {
        const auto [english, spanish] = inBothLanguages([&] { return entry.Label(); });
        EXPECT_FALSE(english.isEmpty());
        const bool translated = translatedCaps.count(entry.Key()) != 0;
        // The two checks complement each other: a label may be in the table with the same text in
        // both languages, which only the second one notices.
        EXPECT_EQ(table.contains(entry.LabelKey()), translated) << S(entry.LabelKey());
        EXPECT_EQ(english != spanish, translated) << S(entry.LabelKey());
    }
    for (const KeyBindingGroup& group : KeyBindingCatalog::Groups()) {
        const auto [english, spanish] = inBothLanguages([&] { return group.Title(); });
        // An untitled row must give an empty title, and a titled one must not.
        EXPECT_EQ(english.isEmpty(), group.TitleKey().isEmpty());
        EXPECT_EQ(english != spanish, !group.TitleKey().isEmpty()) << S(group.TitleKey());
    }

    // Goes past both ends of the valid range 1 to 19, so that -1, 0 and 20 prove that a value
    // outside it gives an empty text. Reset and Dup read the same in both languages and would fail
    // the test for a difference, hence their own branch.
    for (int value = -1; value <= 20; ++value) {
        const auto action = TerminalKeyAction(value);
        const auto [english, spanish] = inBothLanguages([&] { return KeyBindingCatalog::DescribeAction(action); });
        if (value < 1 || value > 19)
            EXPECT_TRUE(english.isEmpty()) << value;
        else if (action == TerminalKeyAction::Reset || action == TerminalKeyAction::Dup)
            EXPECT_EQ(spanish, english) << value;
        else
            EXPECT_TRUE(!english.isEmpty() && english != spanish) << value << " " << S(english);
    }

    // These eight keys are described by translated texts; the other valid keys show their fixed
    // name from AidKeyMap.
    const std::set<TerminalKey> translatedKeys
        = {TerminalKey::Enter, TerminalKey::Clear, TerminalKey::Help, TerminalKey::PageDown, TerminalKey::PageUp,
            TerminalKey::Print, TerminalKey::RecordBackspace, TerminalKey::AidF7};
    // The valid values are 1 to 35: the eight translated keys plus F1 to F24 and PA1 to PA3, 8 +
    // 24 + 3 = 35. The values 0 and 36 test just outside.
    for (int value = 0; value <= 36; ++value) {
        const auto key = TerminalKey(value);
        const auto [english, spanish] = inBothLanguages([&] { return KeyBindingCatalog::DescribeTerminalKey(key); });
        if (translatedKeys.count(key) != 0)
            EXPECT_TRUE(!english.isEmpty() && english != spanish) << value;
        else if (value == 0 || value > 35)
            EXPECT_TRUE(english.isEmpty()) << value;
        else
            EXPECT_EQ(english, QString::fromLatin1(keel::AidKeyMap::Name(key))) << value; // F1-F24, PA1-PA3
    }
    EXPECT_EQ(KeyBindingCatalog::DescribeTerminalKey(TerminalKey::PA2), QStringLiteral("PA2"));
    EXPECT_EQ(KeyBindingCatalog::DescribeTerminalKey(TerminalKey::F24), QStringLiteral("F24"));

    // The action replaces {0}, as when F13 gives "Shift: F13". A translation without the
    // placeholder would lose the action, so both texts are checked.
    for (const char* key : {KeyBindingCatalog::ShiftLineKey, KeyBindingCatalog::ControlLineKey}) {
        ASSERT_TRUE(table.contains(QString::fromLatin1(key))) << key;
        EXPECT_TRUE(table[QString::fromLatin1(key)].first.contains(QStringLiteral("{0}"))) << key;
        EXPECT_TRUE(table[QString::fromLatin1(key)].second.contains(QStringLiteral("{0}"))) << key;
    }
    EXPECT_TRUE(table.contains(QString::fromLatin1(KeyBindingCatalog::NoFunctionKey)));
}

TEST(KeyBindingCatalogTest, EntriesAreValuesAndTheKeypadFlagTellsTheKeypadPlusApart)
{
    // An entry works out its actions from its key and modifiers, so it can be built and asked
    // without being part of the catalogue.
    const KeyBindingEntry mainPlus(QStringLiteral("+"), Qt::Key_Plus, 1.0);
    EXPECT_EQ(mainPlus, KeyBindingEntry(QStringLiteral("+"), Qt::Key_Plus, 1.0));
    EXPECT_TRUE(mainPlus.PlainAction().isEmpty()) << "the main block's plus types a plus";

    // The With methods return a changed copy and leave mainPlus alone, so the checks below can
    // keep starting from it.
    const KeyBindingEntry keypadPlus = mainPlus.WithKeyModifiers(Keypad);
    EXPECT_NE(keypadPlus, mainPlus);
    EXPECT_EQ(keypadPlus.PlainAction(), QStringLiteral("Field+"));
    EXPECT_EQ(mainPlus.WithUnits(1.5).PixelWidth(), 62.0);
    EXPECT_EQ(mainPlus.WithKey(Qt::Key_Insert).ShiftAction(), QStringLiteral("Paste"));
    EXPECT_EQ(mainPlus.WithLabelKey(QStringLiteral("KeyCapEnter")).Label(), QStringLiteral("Enter"));
    // Default-built values give empty texts, which CapOf relies on for its missing entry.
    EXPECT_TRUE(KeyBindingEntry().Label().isEmpty());
    EXPECT_TRUE(KeyBindingGroup().Title().isEmpty());
}

TEST(KeyBindingCatalogTest, QmlReadsRowsAndCapsAsTheHelpPanelBindsThem)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The property names in this text are resolved at run time, so renaming one in C++ still
    // compiles and shows up only here. The indexes are those of the C++ lists: groups[3].keys[12]
    // is the last of 13 caps, Enter.
    component.setData(R"(
import QtQuick
Item {
    property var groups
    readonly property string title: groups[7].title
    readonly property string label: groups[3].keys[12].label
    readonly property real width0: groups[0].keys[0].pixelWidth
    readonly property string plain: groups[7].keys[4].plainAction
    readonly property bool hasPlain: groups[2].keys[1].hasPlainAction
    readonly property string tip: groups[0].keys[1].toolTip
    Repeater { id: caps; model: groups[5].keys; Item { required property var modelData; width: modelData.pixelWidth } }
    readonly property int capCount: caps.count
}
)",
        QUrl());
    ASSERT_TRUE(component.isReady()) << S(component.errorString());
    QVariantMap initial{{QStringLiteral("groups"), KeyBindingCatalog::GroupsAsVariants()}};
    // Passing the groups as an initial property sets them before the bindings first run; set
    // later, the bindings would first index an undefined value. The caller owns the created
    // object, and it is destroyed before the engine declared above it.
    std::unique_ptr<QObject> view(component.createWithInitialProperties(initial));
    ASSERT_NE(view, nullptr) << S(component.errorString());

    EXPECT_EQ(view->property("title").toString(), QStringLiteral("Cursor block"));
    EXPECT_EQ(view->property("label").toString(), QStringLiteral("Enter"));
    EXPECT_DOUBLE_EQ(view->property("width0").toDouble(), 51.0);
    EXPECT_EQ(view->property("plain").toString(), QStringLiteral("Field+"));
    EXPECT_FALSE(view->property("hasPlain").toBool());
    EXPECT_EQ(view->property("tip").toString(), QStringLiteral("F1\nShift: F13\nCtrl: F1"));
    EXPECT_EQ(view->property("capCount").toInt(), 5);
}

} // namespace
