/*
 * Describes a desktop keyboard as rows of key caps and works out what each cap does on the
 * terminal. BuildGroups lays out the rows once, and Groups and AllKeys share the result. A cap
 * stores only its label key, its Qt key, its modifiers and its width; its action texts are
 * computed at each read by passing key and modifiers to KeyBindingCatalog::Describe. Describe asks
 * TerminalKeyMap first for a terminal key, then for an editing action, and turns the answer into a
 * text of the current language. An empty description means that the combination does nothing, and
 * the tooltip leaves that line out.
 */
#include "vitrine/terminal/key_binding_catalog.h"

#include "vitrine/toolkit/localization_service.h"

#include <QStringList>

#include <utility>

namespace vitrine {
namespace {

using keel::TerminalKey;

// Takes the catalog's key constants, which are plain C strings, and looks them up in the current
// language.
QString Text(const char* key)
{
    return LocalizationService::Instance()->Get(QString::fromLatin1(key));
}

// The label is read as UTF-8 because the arrows and the keypad's minus sign lie outside Latin-1.
KeyBindingEntry Cap(const char* label, Qt::Key key, double units = 1.0)
{
    return KeyBindingEntry(QString::fromUtf8(label), key, units);
}

// Caps whose label is in the translation table.
KeyBindingEntry TranslatedCap(const QString& labelKey, Qt::Key key, double units)
{
    return KeyBindingEntry(labelKey, key, units);
}

// The keypad flag is stored with the cap and goes into each lookup. Without it the cap would be
// described as the plus or minus of the main block.
KeyBindingEntry KeypadCap(const char* label, Qt::Key key, double units)
{
    return KeyBindingEntry(QString::fromUtf8(label), key, units, Qt::KeypadModifier);
}

// The widths are in key units and make the main rows line up: the digit row is 1 + 10 + 2 + 2 = 15
// units, and the two rows from Caps Lock and from Shift also come to 15. A change to one cap's
// width shifts the right edge of its row.
QList<KeyBindingGroup> BuildGroups()
{
    const QString shift = TrKey("KeyCapShift");
    QList<KeyBindingGroup> groups;

    QList<KeyBindingEntry> row{Cap("Esc", Qt::Key_Escape, 1.25)};
    // Qt numbers its function keys consecutively, so n = 0 gives F1 with Key_F1 and n = 11 gives
    // F12 with Key_F12.
    for (int n = 0; n < 12; ++n)
        row.append(KeyBindingEntry(QStringLiteral("F%1").arg(n + 1), Qt::Key(Qt::Key_F1 + n), 1.0));
    groups.append(KeyBindingGroup(row, QString()));

    row = {Cap("`", Qt::Key_QuoteLeft)};
    // Qt's codes for the digit keys equal their ASCII codes, so '1' converts directly to Key_1.
    // The zero stands last, as on the keyboard.
    for (char digit : {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0'})
        row.append(KeyBindingEntry(QString(QChar::fromLatin1(digit)), Qt::Key(digit), 1.0));
    row.append({Cap("-", Qt::Key_Minus), Cap("=", Qt::Key_Equal),
        TranslatedCap(TrKey("KeyCapBackspace"), Qt::Key_Backspace, 2.0)});
    groups.append(KeyBindingGroup(row, QString()));

    // Makes one cap of width 1.0 per character. The text must be in upper case: Qt's letter keys
    // have the codes of the ASCII capitals, so 'Q' is Key_Q, while 'q' would name no letter key.
    const auto letters = [](const char* text) {
        QList<KeyBindingEntry> caps;
        for (const char* c = text; *c != '\0'; ++c)
            caps.append(KeyBindingEntry(QString(QChar::fromLatin1(*c)), Qt::Key(*c), 1.0));
        return caps;
    };

    row = {Cap("Tab", Qt::Key_Tab, 1.5)};
    row.append(letters("QWERTYUIOP"));
    row.append({Cap("[", Qt::Key_BracketLeft), Cap("]", Qt::Key_BracketRight)});
    groups.append(KeyBindingGroup(row, QString()));

    // The main block's Enter is Key_Return in Qt; Key_Enter is the one on the keypad.
    row = {TranslatedCap(TrKey("KeyCapCapsLock"), Qt::Key_CapsLock, 1.75)};
    row.append(letters("ASDFGHJKL"));
    row.append({Cap(";", Qt::Key_Semicolon), Cap("'", Qt::Key_Apostrophe),
        TranslatedCap(TrKey("KeyCapEnter"), Qt::Key_Return, 2.25)});
    groups.append(KeyBindingGroup(row, QString()));

    // Qt reports both Shift keys with the same code, so the two caps of this row differ only in
    // width, 2.25 and 2.75.
    row = {TranslatedCap(shift, Qt::Key_Shift, 2.25)};
    row.append(letters("ZXCVBNM"));
    row.append({Cap(",", Qt::Key_Comma), Cap(".", Qt::Key_Period), Cap("/", Qt::Key_Slash),
        TranslatedCap(shift, Qt::Key_Shift, 2.75)});
    groups.append(KeyBindingGroup(row, QString()));

    // Qt reports the right Alt of a European keyboard as AltGr.
    row = {Cap("Ctrl", Qt::Key_Control, 1.5), Cap("Alt", Qt::Key_Alt, 1.5),
        TranslatedCap(TrKey("KeyCapSpace"), Qt::Key_Space, 6.0), Cap("AltGr", Qt::Key_AltGr, 1.5),
        Cap("Ctrl", Qt::Key_Control, 1.5)};
    groups.append(KeyBindingGroup(row, QString()));

    row = {Cap("Ins", Qt::Key_Insert, 1.5), TranslatedCap(TrKey("KeyCapHome"), Qt::Key_Home, 1.5),
        TranslatedCap(TrKey("KeyCapPageUp"), Qt::Key_PageUp, 1.5),
        TranslatedCap(TrKey("KeyCapDelete"), Qt::Key_Delete, 1.5), TranslatedCap(TrKey("KeyCapEnd"), Qt::Key_End, 1.5),
        TranslatedCap(TrKey("KeyCapPageDown"), Qt::Key_PageDown, 1.5)};
    groups.append(KeyBindingGroup(row, QString::fromLatin1(KeyBindingCatalog::EditingGroupTitleKey)));

    // The keypad minus shows a true minus sign, but its key is still Key_Minus; the label plays no
    // part in the lookup.
    row = {Cap("←", Qt::Key_Left), Cap("↑", Qt::Key_Up), Cap("↓", Qt::Key_Down), Cap("→", Qt::Key_Right),
        KeypadCap("+", Qt::Key_Plus, 1.5), KeypadCap("−", Qt::Key_Minus, 1.5)};
    groups.append(KeyBindingGroup(row, QString::fromLatin1(KeyBindingCatalog::CursorGroupTitleKey)));

    return groups;
}

} // namespace

KeyBindingEntry::KeyBindingEntry(QString labelKey, Qt::Key key, double units, Qt::KeyboardModifiers keyModifiers)
    : m_labelKey(std::move(labelKey))
    , m_key(key)
    , m_keyModifiers(keyModifiers)
    , m_units(units)
{
}

// The With methods change a copy and leave the entry itself as it was, so they can be used on
// entries of the shared catalog.
KeyBindingEntry KeyBindingEntry::WithLabelKey(QString labelKey) const
{
    KeyBindingEntry copy = *this;
    copy.m_labelKey = std::move(labelKey);
    return copy;
}

KeyBindingEntry KeyBindingEntry::WithKey(Qt::Key key) const
{
    KeyBindingEntry copy = *this;
    copy.m_key = key;
    return copy;
}

KeyBindingEntry KeyBindingEntry::WithKeyModifiers(Qt::KeyboardModifiers keyModifiers) const
{
    KeyBindingEntry copy = *this;
    copy.m_keyModifiers = keyModifiers;
    return copy;
}

KeyBindingEntry KeyBindingEntry::WithUnits(double units) const
{
    KeyBindingEntry copy = *this;
    copy.m_units = units;
    return copy;
}

// An empty label key, as in a default-constructed entry, gives an empty text without a lookup.
QString KeyBindingEntry::Label() const
{
    return m_labelKey.isEmpty() ? QString() : LocalizationService::Instance()->Get(m_labelKey);
}

QString KeyBindingEntry::PlainAction() const
{
    return KeyBindingCatalog::Describe(m_key, m_keyModifiers);
}

// Shift is added to the cap's own modifiers and does not replace them, so the keypad plus is
// looked up with keypad and Shift together. ControlAction does the same with Control.
QString KeyBindingEntry::ShiftAction() const
{
    return KeyBindingCatalog::Describe(m_key, m_keyModifiers | Qt::ShiftModifier);
}

QString KeyBindingEntry::ControlAction() const
{
    return KeyBindingCatalog::Describe(m_key, m_keyModifiers | Qt::ControlModifier);
}

// Collects up to three lines in the fixed order plain, Shift, Control. The plain line stands bare,
// while the other two are set into a translated pattern that names the modifier. A key that acts
// only with Shift thus gets a single line.
QString KeyBindingEntry::ToolTip() const
{
    LocalizationService* texts = LocalizationService::Instance();
    QStringList lines;
    lines.reserve(3);
    if (const QString plain = PlainAction(); !plain.isEmpty())
        lines.append(plain);
    if (const QString shifted = ShiftAction(); !shifted.isEmpty())
        lines.append(texts->Format(QString::fromLatin1(KeyBindingCatalog::ShiftLineKey), {shifted}));
    if (const QString control = ControlAction(); !control.isEmpty())
        lines.append(texts->Format(QString::fromLatin1(KeyBindingCatalog::ControlLineKey), {control}));
    // Without this case a cap with no function would have an empty tooltip.
    if (lines.isEmpty())
        return Text(KeyBindingCatalog::NoFunctionKey);
    return lines.join(QLatin1Char('\n'));
}

KeyBindingGroup::KeyBindingGroup(QList<KeyBindingEntry> keys, QString titleKey)
    : m_keys(std::move(keys))
    , m_titleKey(std::move(titleKey))
{
}

QString KeyBindingGroup::Title() const
{
    return m_titleKey.isEmpty() ? QString() : LocalizationService::Instance()->Get(m_titleKey);
}

QVariantList KeyBindingGroup::KeysAsVariants() const
{
    QVariantList keys;
    keys.reserve(m_keys.size());
    for (const KeyBindingEntry& entry : m_keys)
        keys.append(QVariant::fromValue(entry));
    return keys;
}

const QList<KeyBindingGroup>& KeyBindingCatalog::Groups()
{
    static const QList<KeyBindingGroup> groups = BuildGroups();
    return groups;
}

// Unlike Groups, this builds a new list at each call; the groups in it are copies of the shared
// rows.
QVariantList KeyBindingCatalog::GroupsAsVariants()
{
    QVariantList groups;
    for (const KeyBindingGroup& group : Groups())
        groups.append(QVariant::fromValue(group));
    return groups;
}

const QList<KeyBindingEntry>& KeyBindingCatalog::AllKeys()
{
    // The lambda runs once, at the first call, and calls Groups, which builds the rows if nobody
    // has asked for them yet. Appending a list to a list adds its elements, so the rows end up
    // flat and in order.
    static const QList<KeyBindingEntry> keys = [] {
        QList<KeyBindingEntry> all;
        for (const KeyBindingGroup& group : Groups())
            all.append(group.Keys());
        return all;
    }();
    return keys;
}

QString KeyBindingCatalog::Describe(int key, Qt::KeyboardModifiers modifiers)
{
    // The terminal key is tried first, so a combination that yields one is never described as an
    // editing action.
    if (const std::optional<TerminalKey> terminalKey = TerminalKeyMap::TryGetTerminalKey(key, modifiers))
        return DescribeTerminalKey(*terminalKey);
    return DescribeAction(TerminalKeyMap::GetAction(key, modifiers));
}

QString KeyBindingCatalog::DescribeTerminalKey(TerminalKey key)
{
    LocalizationService* texts = LocalizationService::Instance();
    // clang-format off
    switch (key) {
    case TerminalKey::Enter:           return texts->Get(TrKey("KeyNameEnter"));
    case TerminalKey::Clear:           return texts->Get(TrKey("KeyNameClear"));
    case TerminalKey::Help:            return texts->Get(TrKey("KeyNameHelp"));
    // The page keys go by their 5250 names: PageDown is Roll Up and PageUp is Roll Down, the same
    // pairing as on the key bars.
    case TerminalKey::PageDown:        return texts->Get(TrKey("KeyNameRollUp"));
    case TerminalKey::PageUp:          return texts->Get(TrKey("KeyNameRollDown"));
    case TerminalKey::Print:           return texts->Get(TrKey("KeyNamePrint"));
    case TerminalKey::RecordBackspace: return texts->Get(TrKey("KeyNameRecordBackspace"));
    case TerminalKey::AidF7:           return texts->Get(TrKey("KeyNameAidOnly"));
    default:
        // F1-F24 and PA1-PA3 are called by their own names in every language.
        return QString::fromLatin1(keel::AidKeyMap::Name(key));
    }
    // clang-format on
}

QString KeyBindingCatalog::DescribeAction(TerminalKeyAction action)
{
    LocalizationService* texts = LocalizationService::Instance();
    // clang-format off
    switch (action) {
    case TerminalKeyAction::Tab:               return texts->Get(TrKey("ActionTab"));
    case TerminalKeyAction::Backtab:           return texts->Get(TrKey("ActionBacktab"));
    case TerminalKeyAction::Backspace:         return texts->Get(TrKey("ActionBackspace"));
    case TerminalKeyAction::FieldExit:         return texts->Get(TrKey("ActionFieldExit"));
    case TerminalKeyAction::Reset:             return QStringLiteral("Reset"); // the 5250 key's name
    case TerminalKeyAction::CursorLeft:        return texts->Get(TrKey("ActionCursorLeft"));
    case TerminalKeyAction::CursorRight:       return texts->Get(TrKey("ActionCursorRight"));
    case TerminalKeyAction::CursorUp:          return texts->Get(TrKey("ActionCursorUp"));
    case TerminalKeyAction::CursorDown:        return texts->Get(TrKey("ActionCursorDown"));
    case TerminalKeyAction::FirstInputField:   return texts->Get(TrKey("ActionFirstInputField"));
    // The field keys reuse the key bar's label texts, so help and button call them by the same
    // name.
    case TerminalKeyAction::FieldPlus:         return texts->Get(TrKey("KeyBarFieldPlus"));
    case TerminalKeyAction::FieldMinus:        return texts->Get(TrKey("KeyBarFieldMinus"));
    case TerminalKeyAction::Dup:               return QStringLiteral("Dup"); // the 5250 key's name
    case TerminalKeyAction::ToggleInsert:      return texts->Get(TrKey("ActionToggleInsert"));
    case TerminalKeyAction::DeleteChar:        return texts->Get(TrKey("ActionDeleteChar"));
    case TerminalKeyAction::EraseToEndOfField: return texts->Get(TrKey("ActionEraseToEndOfField"));
    case TerminalKeyAction::Copy:              return texts->Get(TrKey("ActionCopy"));
    case TerminalKeyAction::Paste:             return texts->Get(TrKey("ActionPaste"));
    case TerminalKeyAction::SelectAll:         return texts->Get(TrKey("ActionSelectAll"));
    // The empty text is what ToolTip and HasPlainAction test for; a placeholder text here would
    // show up as a function.
    case TerminalKeyAction::None:
    default:                                   return QString();
    }
    // clang-format on
}

} // namespace vitrine
