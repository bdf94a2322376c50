#pragma once
// The fixed choices of the agent editor: its seven steps (and the step bar's item over each)
// and the nine kinds a column's values can have, each with its translation key.
//
//   Repeater { model: editor.stepItems; delegate: StepButton { required property var item
//              text: item.badgeText; highlighted: item.isCurrent } }
//   ComboBox { model: detail.kindChoices; textRole: "label"; currentIndex: detail.selectedKindIndex }

#include "pilot/agents/agent_enums.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vitrine {

// One step of the editor: its number (1 to 7) and the key of its label.
class VITRINE_EXPORT AgentOptionChoice {
    Q_GADGET
    Q_PROPERTY(int value READ Value CONSTANT)
    Q_PROPERTY(QString labelKey READ LabelKey CONSTANT)

public:
    AgentOptionChoice() = default;
    AgentOptionChoice(qint32 value, QString labelKey, QString shortKey);

    qint32 Value() const { return m_value; }
    const QString& LabelKey() const { return m_labelKey; }
    // The key of the line under the label on the step bar.
    const QString& ShortKey() const { return m_shortKey; }

    bool operator==(const AgentOptionChoice&) const = default;
    QString ToString() const;

private:
    qint32 m_value = 0;
    QString m_labelKey;
    QString m_shortKey;
};

// What a column's values mean, with the key of its label. All() lists the nine kinds in the
// order the editor offers them (quantities after rates).
class VITRINE_EXPORT AgentColumnKindChoice {
    Q_GADGET
    Q_PROPERTY(int kind READ KindValue CONSTANT)
    Q_PROPERTY(QString labelKey READ LabelKey CONSTANT)
    // A value read at one time; the lists that hold choices are read again on a language switch.
    Q_PROPERTY(QString label READ Label CONSTANT)

public:
    AgentColumnKindChoice() = default;
    AgentColumnKindChoice(pilot::AgentColumnKind kind, QString labelKey);

    static const QList<AgentColumnKindChoice>& All();
    // The entry of All() for the kind; a kind outside the list gives none.
    static std::optional<AgentColumnKindChoice> ForKind(pilot::AgentColumnKind kind);
    // The position of the kind in All(), -1 when it is not there.
    static int IndexOfKind(pilot::AgentColumnKind kind);

    pilot::AgentColumnKind Kind() const { return m_kind; }
    int KindValue() const { return int(m_kind); }
    const QString& LabelKey() const { return m_labelKey; }
    // The label in the current language.
    QString Label() const;

    bool operator==(const AgentColumnKindChoice&) const = default;
    QString ToString() const;

private:
    pilot::AgentColumnKind m_kind = pilot::AgentColumnKind::None;
    QString m_labelKey;
};

// One step of the step bar: done (before the current step), current, or to come.
class VITRINE_EXPORT AgentOptionItem : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the agent editor.")
    Q_PROPERTY(int value READ Value CONSTANT)
    Q_PROPERTY(QString label READ Label NOTIFY textsChanged)
    Q_PROPERTY(QString shortText READ ShortText NOTIFY textsChanged)
    Q_PROPERTY(bool isDone READ IsDone WRITE SetIsDone NOTIFY stateChanged)
    Q_PROPERTY(bool isCurrent READ IsCurrent WRITE SetIsCurrent NOTIFY stateChanged)
    Q_PROPERTY(QString badgeText READ BadgeText NOTIFY stateChanged)

public:
    // The badge of a step already passed.
    static constexpr char16_t DoneMark = u'\u2713';

    explicit AgentOptionItem(AgentOptionChoice choice, QObject* parent = nullptr);

    const AgentOptionChoice& Choice() const { return m_choice; }
    int Value() const { return m_choice.Value(); }
    QString Label() const;
    QString ShortText() const;
    bool IsDone() const { return m_isDone; }
    void SetIsDone(bool value);
    bool IsCurrent() const { return m_isCurrent; }
    void SetIsCurrent(bool value);
    // The done mark once passed, else the step's number.
    QString BadgeText() const;

    // Done below the current step, current at it.
    void Update(qint32 currentStep);

Q_SIGNALS:
    void textsChanged();
    void stateChanged();

private:
    AgentOptionChoice m_choice;
    bool m_isDone = false;
    bool m_isCurrent = false;
};

} // namespace vitrine

Q_DECLARE_METATYPE(vitrine::AgentOptionChoice)
Q_DECLARE_METATYPE(vitrine::AgentColumnKindChoice)
