#pragma once
// The on-screen key bars of a device without a 5250 keyboard: the upper bar of the sixteen
// keys used most, the bar of the 24 function keys, and the lower bar of 26 further attention
// and editing keys. Each button is a KeyBarButton value; KeyBarButtons::PressAsync carries it
// out on a session (the root view model's key-bar command, on the selected one).
//
//   Repeater {
//       model: vm.upperKeyBarButtons
//       delegate: KeyButton {
//           required property var modelData
//           text: Tr.t(modelData.labelKey)            // follows a language switch
//           toolTipText: modelData.hasTooltip ? Tr.t(modelData.tooltipKey) : ""
//           onClicked: vm.executeKeyBarButtonCommand.execute(modelData)
//       }
//   }

#include "keel/terminal/terminal_key.h"
#include "vitrine/vitrine_export.h"

#include <QCoroTask>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantList>

#include <optional>

namespace vitrine {

// What pressing a button does.
enum class KeyBarButtonKind : qint32 {
    AttentionKey = 0, // sends Key through the session
    Reset = 1,        // unlocks the keyboard
    Attention = 2,    // the Attention signal
    AidOnly = 3,      // the AID-only key (cursor address and AID alone)
    FieldExit = 4,
    FieldPlus = 5,
    FieldMinus = 6,
    Dup = 7,
    Insert = 8, // turns insert mode on or off
    Delete = 9,
    EraseToEndOfField = 10,
    Tab = 11,
    Backtab = 12,
    Home = 13, // to the first input field
    CursorLeft = 14,
    CursorRight = 15,
    CursorUp = 16,
    CursorDown = 17,
};

class VITRINE_EXPORT KeyBarButton {
    Q_GADGET
    Q_PROPERTY(QString labelKey READ LabelKey CONSTANT)
    Q_PROPERTY(qint32 kind READ KindValue CONSTANT)
    Q_PROPERTY(qint32 key READ KeyValue CONSTANT)
    // Empty for a button without a tool tip.
    Q_PROPERTY(QString tooltipKey READ TooltipKey CONSTANT)
    Q_PROPERTY(bool hasTooltip READ HasTooltip CONSTANT)
    // In the language of the moment of reading; bind Tr.t(labelKey) to follow a switch.
    Q_PROPERTY(QString label READ Label)
    Q_PROPERTY(QString tooltip READ Tooltip)

public:
    // The fixed prefix of the function keys' labels ("F13").
    static constexpr const char* FunctionKeyPrefix = "F";

    KeyBarButton() = default;
    // A null tooltip key means no tool tip. The key counts only for AttentionKey buttons.
    KeyBarButton(QString labelKey, KeyBarButtonKind kind, keel::TerminalKey key, QString tooltipKey);

    // The button a QML parameter holds, or none for anything else.
    static std::optional<KeyBarButton> FromVariant(const QVariant& value);
    // The function key n (1 to 24) of the function-key bar: labelled "F<n>", no tool tip.
    // Any other n is an ArgumentOutOfRangeError.
    static KeyBarButton FromFunctionKey(int n);

    const QString& LabelKey() const { return m_labelKey; }
    KeyBarButtonKind Kind() const { return m_kind; }
    keel::TerminalKey Key() const { return m_key; }
    const QString& TooltipKey() const { return m_tooltipKey; }
    bool HasTooltip() const { return !m_tooltipKey.isNull(); }

    // The label key's text; a key the table lacks (a plain key name) shows as itself.
    QString Label() const;
    // The tooltip key's text, or a null text without one.
    QString Tooltip() const;
    // The text form of a button is its label.
    QString ToString() const { return Label(); }

    qint32 KindValue() const { return static_cast<qint32>(m_kind); }
    qint32 KeyValue() const { return static_cast<qint32>(m_key); }

    bool operator==(const KeyBarButton&) const = default;

private:
    QString m_labelKey;
    KeyBarButtonKind m_kind = KeyBarButtonKind::AttentionKey;
    keel::TerminalKey m_key = keel::TerminalKey(0);
    QString m_tooltipKey;
};

class TerminalSessionViewModel;

// The three bars, built once; they never change.
class VITRINE_EXPORT KeyBarButtons {
public:
    KeyBarButtons() = delete;

    static const QList<KeyBarButton>& Upper();
    static const QList<KeyBarButton>& FunctionKeys();
    static const QList<KeyBarButton>& Lower();
    // A bar as QML sees it: a list of KeyBarButton values.
    static QVariantList ToVariants(const QList<KeyBarButton>& buttons);

    // Presses the button on the session: attention keys go to the host, editing keys act on
    // its screen (nothing before it has one). A null session does nothing.
    static QCoro::Task<void> PressAsync(TerminalSessionViewModel* session, KeyBarButton button);
};

} // namespace vitrine

Q_DECLARE_METATYPE(vitrine::KeyBarButton)
