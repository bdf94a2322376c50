/*
 * Composes the texts and colours that the catalogue and table lists display. Each text is built
 * from the held record when it is read, so a language change needs only a signal and no rebuild.
 * On the agent's side a whole new record is swapped in at once, and one signal covers the values
 * derived from it.
 */
#include "vitrine/agents/agent_editor_tables.h"

#include "vitrine/toolkit/category_palette.h"
#include "vitrine/toolkit/localization_service.h"

#include <QLocale>

namespace vitrine {

CatalogTableItem::CatalogTableItem(pilot::AgentCatalogEntry entry, bool isSelected, QObject* parent)
    : ViewModelBase(parent)
    , m_entry(std::move(entry))
    , m_isSelected(isSelected)
{
    connect(
        LocalizationService::Instance(), &LocalizationService::languageChanged, this, &CatalogTableItem::textsChanged);
}

void CatalogTableItem::SetIsSelected(bool value)
{
    if (SetField(m_isSelected, value))
        Q_EMIT isSelectedChanged();
}

QString CatalogTableItem::KindText() const
{
    // A kind other than 1 or 2, even one outside 0 to 2, reads as a table.
    switch (m_entry.Kind()) {
    case 1:
        return Text(QString::fromLatin1(KindLogicalKey));
    case 2:
        return Text(QString::fromLatin1(KindViewKey));
    default:
        return Text(QString::fromLatin1(KindTableKey));
    }
}

QString CatalogTableItem::RowCountText() const
{
    // The test is whether a count is there, not its value, so a counted table with zero rows shows
    // 0 and not the dash.
    return m_entry.RowCount() ? QLocale().toString(qlonglong(*m_entry.RowCount())) : QString(QChar(NoRowCount));
}

QString CatalogTableItem::KeyColumnsText() const
{
    return KeyNames().isEmpty() ? QString()
                                : FormatText(QString::fromLatin1(KeyColumnsKey), KeyNames().join(QChar(KeySeparator)));
}

// The catalogue service sends keys as flags of the columns, not as a list.
QStringList CatalogTableItem::KeyNames() const
{
    QStringList keys = m_entry.KeyColumns();
    if (keys.isEmpty()) {
        for (const pilot::AgentCatalogColumn& column : m_entry.Columns()) {
            if (column.IsKey())
                keys.append(column.Name());
        }
    }
    return keys;
}

QString CatalogTableItem::UnavailableText() const
{
    return m_entry.IsAvailable() ? QString() : Text(m_entry.UnavailableReason());
}

QString CatalogTableItem::ColumnCountText() const
{
    return FormatText(QString::fromLatin1(ColumnCountKey), ColumnCount());
}

AgentTableItem::AgentTableItem(pilot::AgentTable table, QObject* parent)
    : ViewModelBase(parent)
    , m_table(std::move(table))
{
}

void AgentTableItem::ReplaceTable(pilot::AgentTable table)
{
    // An equal record sends no signal, so bindings are not read again for nothing. The selection
    // flag lives outside the record and survives a swap.
    if (m_table == table)
        return;
    m_table = std::move(table);
    Q_EMIT tableChanged();
}

void AgentTableItem::SetIsSelected(bool value)
{
    if (SetField(m_isSelected, value))
        Q_EMIT isSelectedChanged();
}

QString AgentTableItem::ColumnCountText() const
{
    // The C locale writes plain digits without group separators, so the pair looks alike in every
    // language.
    return QLocale::c().toString(IncludedColumnCount()) + QChar(CountSeparator)
        + QLocale::c().toString(qlonglong(m_table.ColumnList().size()));
}

QColor AgentTableItem::Brush() const
{
    return CategoryPalette::ColorAt(m_table.PaletteIndex());
}

} // namespace vitrine
