/*
 * Keeps the edits to a table's columns apart from the column values until they are asked for. A
 * setter that finds a real difference stores it, emits its property signal and then calls the
 * callback, so the item already holds the new value when the editor hears of it. ApplyIncluded and
 * ToColumn fold the edits into the held column and return it; before that, Column() still gives
 * the earlier state.
 */
#include "vitrine/agents/agent_editor_columns.h"

#include "platform/errors.h"
#include "vitrine/toolkit/localization_service.h"

#include <algorithm>
#include <iterator>

namespace vitrine {

// The inclusion is read from m_column because the parameter has already been moved from. This
// relies on m_column being declared before m_isIncluded.
AgentColumnItem::AgentColumnItem(pilot::AgentColumn column, std::function<void()> changed, QObject* parent)
    : ViewModelBase(parent)
    , m_column(std::move(column))
    , m_changed(std::move(changed))
    , m_isIncluded(m_column.Included())
{
    // The member is checked, as the parameter was moved from. The setters call it without a
    // further test.
    platform::ThrowIfNull(m_changed, "changed");
}

void AgentColumnItem::SetIsIncluded(bool value)
{
    if (!SetField(m_isIncluded, value))
        return;
    Q_EMIT isIncludedChanged();
    m_changed();
}

pilot::AgentColumn AgentColumnItem::ApplyIncluded()
{
    m_column = m_column.WithIncluded(m_isIncluded);
    return m_column;
}

void AgentColumnItem::ReplaceColumn(const pilot::AgentColumn& column)
{
    // The item's own inclusion is laid over the incoming column before the comparison, so the
    // incoming flag can neither undo the user's choice nor count as a change. The callback is not
    // called, so details taken over from elsewhere are not reported as an edit.
    const pilot::AgentColumn replaced = column.WithIncluded(m_isIncluded);
    if (m_column == replaced)
        return;
    m_column = replaced;
    Q_EMIT columnChanged();
}

// The editable fields start from m_column, which must stay declared ahead of them, since the
// parameter is moved from by then.
AgentColumnEditItem::AgentColumnEditItem(pilot::AgentColumn column, std::function<void()> changed, QObject* parent)
    : ViewModelBase(parent)
    , m_column(std::move(column))
    , m_changed(std::move(changed))
    , m_description(m_column.Description())
    , m_kind(m_column.Kind())
    , m_valuesText(FormatValues(m_column.Values()))
    , m_isFlagged(m_column.Marked())
    , m_descriptionSource(m_column.DescriptionSource())
{
    platform::ThrowIfNull(m_changed, "changed");
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this,
        &AgentColumnEditItem::textsChanged);
}

QString AgentColumnEditItem::Caption() const
{
    return m_column.IsKey() ? FormatText(QString::fromLatin1(KeyCaptionKey), m_column.DisplayText())
                            : m_column.DisplayText();
}

void AgentColumnEditItem::SetDescription(const QString& value)
{
    // Writing back the same text has to stop here, or a mere refresh of the text box would turn a
    // suggestion into an edited description.
    if (m_description == value)
        return;
    // Typing over a suggestion makes it the user's own text.
    if (m_descriptionSource == pilot::DescriptionSource::Suggested)
        SetDescriptionSource(pilot::DescriptionSource::Edited);
    m_description = value;
    Q_EMIT descriptionChanged();
    m_changed();
}

void AgentColumnEditItem::SetKind(pilot::AgentColumnKind value)
{
    if (!SetField(m_kind, value))
        return;
    // Two signals are needed because the number and the selected entry are separate properties
    // with separate notifiers.
    Q_EMIT selectedKindChanged();
    Q_EMIT kindChanged();
    m_changed();
}

void AgentColumnEditItem::SetSelectedKind(const std::optional<AgentColumnKindChoice>& choice)
{
    if (choice)
        SetKind(choice->Kind());
}

QVariant AgentColumnEditItem::SelectedKindVariant() const
{
    const std::optional<AgentColumnKindChoice> choice = SelectedKind();
    return choice ? QVariant::fromValue(*choice) : QVariant();
}

void AgentColumnEditItem::SetSelectedKindVariant(const QVariant& value)
{
    // A value that is not a kind choice, such as an empty variant from a cleared selection, leaves
    // the kind alone.
    if (value.canConvert<AgentColumnKindChoice>())
        SetSelectedKind(value.value<AgentColumnKindChoice>());
}

void AgentColumnEditItem::SetSelectedKindIndex(int index)
{
    const QList<AgentColumnKindChoice>& all = AgentColumnKindChoice::All();
    // Out of range indexes are ignored, including the -1 a combo box reports when nothing is
    // selected.
    if (index >= 0 && index < all.size())
        SetKind(all[index].Kind());
}

QVariantList AgentColumnEditItem::KindChoices()
{
    QVariantList choices;
    for (const AgentColumnKindChoice& choice : AgentColumnKindChoice::All())
        choices.append(QVariant::fromValue(choice));
    return choices;
}

void AgentColumnEditItem::SetValuesText(const QString& value)
{
    // The text is kept exactly as typed and parsed only in ToColumn, so a half-written entry stays
    // in the box.
    if (!SetField(m_valuesText, value))
        return;
    Q_EMIT valuesTextChanged();
    m_changed();
}

void AgentColumnEditItem::SetIsFlagged(bool value)
{
    if (!SetField(m_isFlagged, value))
        return;
    Q_EMIT isFlaggedChanged();
    m_changed();
}

void AgentColumnEditItem::SetDescriptionSource(pilot::DescriptionSource value)
{
    // This does not call the callback; SetDescription does so itself once the new text is stored.
    if (SetField(m_descriptionSource, value))
        Q_EMIT descriptionSourceChanged();
}

void AgentColumnEditItem::AcceptSuggestion()
{
    if (m_descriptionSource == pilot::DescriptionSource::Suggested)
        SetDescriptionSource(pilot::DescriptionSource::Accepted);
}

pilot::AgentColumn AgentColumnEditItem::ToColumn()
{
    // Only the column receives the trimmed description and parsed values. The item's own fields
    // stay untouched, so the text being typed does not shift under the cursor.
    m_column = m_column.WithDescription(m_description.trimmed())
                   .WithDescriptionSource(m_descriptionSource)
                   .WithKind(m_kind)
                   .WithMarked(m_isFlagged)
                   .WithValues(ParseValues(m_valuesText));
    return m_column;
}

QString AgentColumnEditItem::FormatValues(const pilot::OptionalList<pilot::AgentNamedText>& values)
{
    QStringList entries;
    // A missing list is formatted like an empty one, as an empty text.
    for (const pilot::AgentNamedText& value : values.value_or(QList<pilot::AgentNamedText>()))
        entries.append(value.Value() + QChar(CodeSeparator) + value.Label());
    return entries.join(QString::fromLatin1(EntrySeparator));
}

// Splits at each entry break, then at the first equals sign of each entry. "A=Active; Idle | =x;
// B=b=c" gives A with "Active" and B with "b=c": "Idle" has no equals sign and "=x" has no code,
// so both are dropped. "C=" is kept with an empty meaning, and repeated codes are all kept.
pilot::OptionalList<pilot::AgentNamedText> AgentColumnEditItem::ParseValues(const QString& text)
{
    QList<pilot::AgentNamedText> kept;
    QString part;
    const auto take = [&kept, &part] {
        const QString trimmed = part.trimmed();
        // Cleared before the early return, or a dropped entry would run into the next one.
        part.clear();
        const qsizetype equals = trimmed.indexOf(QChar(CodeSeparator));
        if (equals < 0)
            return;
        const QString code = trimmed.left(equals).trimmed();
        if (!code.isEmpty())
            kept.append(pilot::AgentNamedText(code, trimmed.mid(equals + 1).trimmed()));
    };
    for (const QChar c : text) {
        if (std::find(std::begin(EntryBreaks), std::end(EntryBreaks), c.unicode()) != std::end(EntryBreaks))
            take();
        else
            part.append(c);
    }
    // The last entry has no break after it, so it is taken here.
    take();
    return kept.isEmpty() ? std::nullopt : pilot::OptionalList<pilot::AgentNamedText>(kept);
}

} // namespace vitrine
