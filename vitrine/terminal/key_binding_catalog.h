#pragma once
// The keyboard help: a diagram of a desktop keyboard in eight rows whose caps say what each
// key does on the terminal alone, with Shift and with Control. Every description is asked of
// TerminalKeyMap when it is read, so the help cannot disagree with the keys' real behaviour.
// The rows are built once and never change; the texts follow the interface language.

#include "vitrine/terminal/terminal_key_map.h"
#include "vitrine/vitrine_export.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantList>

namespace vitrine {

// One key cap. LabelKey is a translation key, or a fixed label that the table does not hold
// (a text that is not a key shows as itself). Key and KeyModifiers name the physical key the
// way Qt reports it: the keypad's plus and minus are Key_Plus and Key_Minus with the keypad
// flag, which tells them from the plus and minus of the main block.
class VITRINE_EXPORT KeyBindingEntry {
    Q_GADGET
    Q_PROPERTY(QString labelKey READ LabelKey CONSTANT)
    Q_PROPERTY(int key READ KeyValue CONSTANT)
    Q_PROPERTY(double units READ Units CONSTANT)
    Q_PROPERTY(double pixelWidth READ PixelWidth CONSTANT)
    Q_PROPERTY(QString label READ Label)
    Q_PROPERTY(QString plainAction READ PlainAction)
    Q_PROPERTY(QString shiftAction READ ShiftAction)
    Q_PROPERTY(QString controlAction READ ControlAction)
    Q_PROPERTY(bool hasPlainAction READ HasPlainAction)
    Q_PROPERTY(QString toolTip READ ToolTip)

public:
    KeyBindingEntry() = default;
    KeyBindingEntry(QString labelKey, Qt::Key key, double units, Qt::KeyboardModifiers keyModifiers = Qt::NoModifier);

    const QString& LabelKey() const { return m_labelKey; }
    Qt::Key Key() const { return m_key; }
    int KeyValue() const { return int(m_key); }
    Qt::KeyboardModifiers KeyModifiers() const { return m_keyModifiers; }
    // Width in key units; a letter key is 1.0.
    double Units() const { return m_units; }

    KeyBindingEntry WithLabelKey(QString labelKey) const;
    KeyBindingEntry WithKey(Qt::Key key) const;
    KeyBindingEntry WithKeyModifiers(Qt::KeyboardModifiers keyModifiers) const;
    KeyBindingEntry WithUnits(double units) const;

    // Computed at every read, in the current language.
    QString Label() const;
    QString PlainAction() const;
    QString ShiftAction() const;
    QString ControlAction() const;
    // Neighbouring caps keep a 4-pixel gap: Units x 44 - 4.
    double PixelWidth() const { return m_units * 44.0 - 4.0; }
    bool HasPlainAction() const { return !PlainAction().isEmpty(); }
    // One line per modifier that does something, or the no-function text.
    QString ToolTip() const;

    bool operator==(const KeyBindingEntry&) const = default;

private:
    QString m_labelKey;
    Qt::Key m_key = Qt::Key_unknown;
    Qt::KeyboardModifiers m_keyModifiers;
    double m_units = 1.0;
};

// One row of the diagram, left to right; TitleKey is empty for an untitled row.
class VITRINE_EXPORT KeyBindingGroup {
    Q_GADGET
    Q_PROPERTY(QString titleKey READ TitleKey CONSTANT)
    Q_PROPERTY(QString title READ Title)
    Q_PROPERTY(QVariantList keys READ KeysAsVariants CONSTANT)

public:
    KeyBindingGroup() = default;
    KeyBindingGroup(QList<KeyBindingEntry> keys, QString titleKey);

    const QList<KeyBindingEntry>& Keys() const { return m_keys; }
    const QString& TitleKey() const { return m_titleKey; }
    // The translated title; empty for an untitled row.
    QString Title() const;
    // The keys as QML sees them: a list of KeyBindingEntry values.
    QVariantList KeysAsVariants() const;

    bool operator==(const KeyBindingGroup&) const = default;

private:
    QList<KeyBindingEntry> m_keys;
    QString m_titleKey;
};

class VITRINE_EXPORT KeyBindingCatalog {
public:
    KeyBindingCatalog() = delete;

    // Title keys of the two titled rows.
    static constexpr const char* EditingGroupTitleKey = "KeyGroupEditing";
    static constexpr const char* CursorGroupTitleKey = "KeyGroupCursor";
    // The tooltip's Shift and Control lines ("{0}" is the description) and its text for a
    // key that does nothing.
    static constexpr const char* ShiftLineKey = "KeyTooltipShift";
    static constexpr const char* ControlLineKey = "KeyTooltipControl";
    static constexpr const char* NoFunctionKey = "KeyTooltipNoFunction";

    // The eight rows: function keys, digits, three letter rows, the space-bar row, the
    // editing block and the cursor block (82 keys).
    static const QList<KeyBindingGroup>& Groups();
    // The rows as QML sees them: a list of KeyBindingGroup values.
    static QVariantList GroupsAsVariants();
    // Every cap of every row, in order.
    static const QList<KeyBindingEntry>& AllKeys();

    // What the key does with the modifiers: the attention key's name when it sends one, else
    // the editing action's name; empty when it does nothing.
    static QString Describe(int key, Qt::KeyboardModifiers modifiers);
    // Empty for a value that is not a key.
    static QString DescribeTerminalKey(keel::TerminalKey key);
    // Empty for None and for a value that is not an action.
    static QString DescribeAction(TerminalKeyAction action);
};

} // namespace vitrine

Q_DECLARE_METATYPE(vitrine::KeyBindingEntry)
Q_DECLARE_METATYPE(vitrine::KeyBindingGroup)
