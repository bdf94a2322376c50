/*
 * Presents one agent definition as the texts, colours, table chips and flags of a list entry. The
 * constructor takes the definition over and derives the chips from it; the getters below work out
 * their results from the stored definition at each call. A language switch therefore needs just
 * one change signal for the texts to be read again.
 */
#include "vitrine/agents/agent_list_item.h"

#include "vitrine/toolkit/category_palette.h"
#include "vitrine/toolkit/localization_service.h"

#include <QLocale>

namespace vitrine {

AgentListItem::AgentListItem(pilot::AgentDefinition definition, QObject* parent)
    : ViewModelBase(parent)
    , m_definition(std::move(definition))
{
    // Reads m_definition, since the parameter has already been moved from.
    for (const pilot::AgentTable& table : m_definition.TableList())
        m_tables.append(AgentTableChip{table.File(), table.PaletteIndex(), false});
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this, &AgentListItem::textsChanged);
}

QString AgentListItem::BadgeText() const
{
    // Just an empty badge gets the default; one of spaces is shown as it is.
    return m_definition.Badge().isEmpty() ? QString::fromUtf8(pilot::AgentDefinition::DefaultBadge)
                                          : m_definition.Badge();
}

QVariantList AgentListItem::TablesVariant() const
{
    QVariantList chips;
    chips.reserve(m_tables.size());
    for (const AgentTableChip& chip : m_tables)
        chips.append(QVariant::fromValue(chip));
    return chips;
}

QColor AgentListItem::SolidBrush() const
{
    return CategoryPalette::ColorAt(ColorIndex());
}

QColor AgentListItem::TintBrush() const
{
    return CategoryPalette::TintAt(ColorIndex());
}

QString AgentListItem::ProviderLabel() const
{
    switch (m_definition.EffectiveSettings().Provider()) {
    case pilot::AgentModelProvider::AnthropicApi:
        return Text(QLatin1String(ProviderApiKey));
    case pilot::AgentModelProvider::CommandLine:
        return Text(QLatin1String(ProviderToolKey));
    // Leaves the switch for the global label, which a value outside the enumerators would get too.
    case pilot::AgentModelProvider::GlobalSetting:
        break;
    }
    return Text(QLatin1String(ProviderGlobalKey));
}

bool AgentListItem::UsesApiProvider() const
{
    return m_definition.EffectiveSettings().Provider() == pilot::AgentModelProvider::AnthropicApi;
}

bool AgentListItem::UsesSecondAnswerMode() const
{
    // Value 1 is the mode the editor reports as SkipsAnswerNumberCheck.
    return qint32(m_definition.EffectiveSettings().AnswerMode()) == 1;
}

QString AgentListItem::ModifiedText() const
{
    // Both a zero and an invalid time count as never modified, so neither reaches the date
    // formatting.
    if (m_definition.ModifiedAt() == pilot::ZeroDateTime() || !m_definition.ModifiedAt().isValid())
        return Text(QLatin1String(NotChangedKey));
    return QLocale().toString(m_definition.ModifiedAt().toLocalTime(), QLocale::ShortFormat);
}

QString AgentListItem::SetupStepText() const
{
    return FormatText(QLatin1String(SetupStepKey), m_definition.EditorStep(), pilot::AgentDefinition::EditorStepCount);
}

bool AgentListItem::IsValid() const
{
    // An unfinished setup makes the agent invalid even when Validate() would find no problem, and
    // Validate() is then not run.
    return !IsIncomplete() && m_definition.Validate().IsEmpty();
}

} // namespace vitrine
