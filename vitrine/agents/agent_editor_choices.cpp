/*
 * Supplies the entries the agent editor offers for its steps and column kinds, and the step bar
 * items that follow the current step. The choices store translation keys, not texts: a label is
 * looked up each time it is read, so it comes out in the language of that moment. Lookups by kind
 * go through the one list in All(), which keeps positions and entries in agreement.
 */
#include "vitrine/agents/agent_editor_choices.h"

#include "vitrine/toolkit/localization_service.h"

#include <QLocale>

namespace vitrine {

AgentOptionChoice::AgentOptionChoice(qint32 value, QString labelKey, QString shortKey)
    : m_value(value)
    , m_labelKey(std::move(labelKey))
    , m_shortKey(std::move(shortKey))
{
}

QString AgentOptionChoice::ToString() const
{
    return QStringLiteral("AgentOptionChoice { Value = %1, LabelKey = %2 }").arg(m_value).arg(m_labelKey);
}

AgentColumnKindChoice::AgentColumnKindChoice(pilot::AgentColumnKind kind, QString labelKey)
    : m_kind(kind)
    , m_labelKey(std::move(labelKey))
{
}

// The list is built on the first call and shared by reference afterwards. Its order is also the
// index that selection boxes use: Quantity sits at position 3, and that position is independent of
// the enum's numeric value.
const QList<AgentColumnKindChoice>& AgentColumnKindChoice::All()
{
    using Kind = pilot::AgentColumnKind;
    // Quantities stand beside amounts and rates, before the kinds of dates.
    static const QList<AgentColumnKindChoice> all{
        {Kind::None, TrKey("AgentEditor.KindNone")},
        {Kind::Amount, TrKey("AgentEditor.KindAmount")},
        {Kind::Rate, TrKey("AgentEditor.KindRate")},
        {Kind::Quantity, TrKey("AgentEditor.KindQuantity")},
        {Kind::Year, TrKey("AgentEditor.KindYear")},
        {Kind::Period, TrKey("AgentEditor.KindPeriod")},
        {Kind::Date, TrKey("AgentEditor.KindDate")},
        {Kind::NumericDate, TrKey("AgentEditor.KindNumericDate")},
        {Kind::Flag, TrKey("AgentEditor.KindFlag")},
    };
    return all;
}

std::optional<AgentColumnKindChoice> AgentColumnKindChoice::ForKind(pilot::AgentColumnKind kind)
{
    const int index = IndexOfKind(kind);
    // The test comes first because indexing the list with -1 would be out of range.
    return index < 0 ? std::nullopt : std::optional(All()[index]);
}

int AgentColumnKindChoice::IndexOfKind(pilot::AgentColumnKind kind)
{
    const QList<AgentColumnKindChoice>& all = All();
    for (int i = 0; i < all.size(); ++i) {
        if (all[i].Kind() == kind)
            return i;
    }
    return -1;
}

QString AgentColumnKindChoice::Label() const
{
    return LocalizationService::Instance()->Get(m_labelKey);
}

QString AgentColumnKindChoice::ToString() const
{
    return QStringLiteral("AgentColumnKindChoice { Kind = %1, LabelKey = %2 }").arg(int(m_kind)).arg(m_labelKey);
}

AgentOptionItem::AgentOptionItem(AgentOptionChoice choice, QObject* parent)
    : ViewModelBase(parent)
    , m_choice(std::move(choice))
{
    // With this item as the receiver, Qt drops the connection when the item is destroyed.
    connect(
        LocalizationService::Instance(), &LocalizationService::languageChanged, this, &AgentOptionItem::textsChanged);
}

QString AgentOptionItem::Label() const
{
    return Text(m_choice.LabelKey());
}

QString AgentOptionItem::ShortText() const
{
    return Text(m_choice.ShortKey());
}

void AgentOptionItem::SetIsDone(bool value)
{
    if (SetField(m_isDone, value))
        Q_EMIT stateChanged();
}

void AgentOptionItem::SetIsCurrent(bool value)
{
    if (SetField(m_isCurrent, value))
        Q_EMIT stateChanged();
}

QString AgentOptionItem::BadgeText() const
{
    // The C locale writes the number with the digits 0 to 9 whatever the interface language, so
    // the badge needs no refresh on a language switch.
    return m_isDone ? QString(QChar(DoneMark)) : QLocale::c().toString(m_choice.Value());
}

void AgentOptionItem::Update(qint32 currentStep)
{
    const bool done = m_choice.Value() < currentStep;
    const bool current = m_choice.Value() == currentStep;
    // The single | makes both assignments run; || would skip the second once the first reports a
    // change. When the step moves from 2 to 3, item 2 becomes done and must also stop being
    // current. Both flags are set before the one signal, so listeners never see a half-updated
    // state.
    const bool changed = SetField(m_isDone, done) | SetField(m_isCurrent, current);
    if (changed)
        Q_EMIT stateChanged();
}

} // namespace vitrine
