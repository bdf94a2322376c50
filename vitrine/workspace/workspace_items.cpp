/*
 * Joins shown lines from their parts, announces state changes and looks texts up in the current
 * language. Setters emit stateChanged when SetField reports a difference, so writing the same
 * value again stays silent. Findings and tabs turn the localization service's languageChanged into
 * their own signal, upon which a bound view reads the text anew.
 */
#include "vitrine/workspace/workspace_items.h"

#include "vitrine/toolkit/localization_service.h"

#include <QLocale>
#include <QStringList>

namespace vitrine {

// --- ShownText --------------------------------------------------------------------------------

bool ShownText::Render()
{
    QStringList texts;
    for (const QVariant& part : std::as_const(parts)) {
        // A LocalizedMessage is worded anew on each call, so rendering again after a language
        // switch picks up the new language.
        const QString shown = part.metaType() == QMetaType::fromType<platform::LocalizedMessage>()
            ? ViewModelBase::MessageText(part.value<platform::LocalizedMessage>())
            : part.toString();
        // Skipped so that no double space appears: "Orders", "" and "3 fields" give "Orders 3
        // fields".
        if (!shown.isEmpty())
            texts.append(shown);
    }
    QString rendered = texts.join(u' ');
    if (rendered == text)
        return false;
    text = std::move(rendered);
    return true;
}

// --- TableListItem ----------------------------------------------------------------------------

TableListItem::TableListItem(loupe::TableDefinition table, QObject* parent)
    : ViewModelBase(parent)
    , m_table(std::move(table))
{
}

void TableListItem::SetIsInModel(bool value)
{
    if (SetField(m_isInModel, value))
        Q_EMIT stateChanged();
}

void TableListItem::SetIsMissingOnHost(bool value)
{
    if (SetField(m_isMissingOnHost, value))
        Q_EMIT stateChanged();
}

void TableListItem::SetColorIndex(int value)
{
    if (SetField(m_colorIndex, value))
        Q_EMIT stateChanged();
}

// --- CheckFindingItem -------------------------------------------------------------------------

CheckFindingItem::CheckFindingItem(loupe::CheckFinding finding, bool canFix, QObject* parent)
    : ViewModelBase(parent)
    , m_finding(std::move(finding))
    , m_canFix(canFix)
{
    connect(
        LocalizationService::Instance(), &LocalizationService::languageChanged, this, &CheckFindingItem::textChanged);
}

QString CheckFindingItem::SeverityMark() const
{
    switch (m_finding.Severity()) {
    case loupe::FindingSeverity::Error:
        return QString(QChar(ErrorMark));
    case loupe::FindingSeverity::Warning:
        return QString(QChar(WarningMark));
    case loupe::FindingSeverity::Information:
        break;
    }
    // Information and a value outside the enum both end here, so each path returns a mark.
    return QString(QChar(NoteMark));
}

// --- BottomPanelTab ---------------------------------------------------------------------------

BottomPanelTab::BottomPanelTab(BottomPanelPage page, QString key, QObject* parent)
    : ViewModelBase(parent)
    , m_page(page)
    , m_key(std::move(key))
{
    connect(
        LocalizationService::Instance(), &LocalizationService::languageChanged, this, &BottomPanelTab::titleChanged);
}

QString BottomPanelTab::Title() const
{
    return LocalizationService::Instance()->Get(m_key);
}

void BottomPanelTab::Refresh(BottomPanelPage shownPage, int count, bool warning)
{
    // Joined with |= because || would skip the later fields once one had changed. A count of 0
    // empties the badge text, which makes HasBadge false.
    bool changed = SetField(m_isSelected, shownPage == m_page);
    changed |= SetField(m_badgeText, count < 1 ? QString() : QLocale().toString(count));
    changed |= SetField(m_isWarning, warning);
    if (changed)
        Q_EMIT stateChanged();
    // Title() looks its text up on each read and no last title is kept to compare, so this goes
    // out unconditionally.
    Q_EMIT titleChanged();
}

// --- RelationSuggestion -----------------------------------------------------------------------

RelationSuggestion::RelationSuggestion(std::shared_ptr<loupe::TableNode> from, std::shared_ptr<loupe::TableNode> to,
    QString fieldName, QString displayText, QString description)
    : m_from(std::move(from))
    , m_to(std::move(to))
    , m_fieldName(std::move(fieldName))
    , m_displayText(std::move(displayText))
    , m_description(std::move(description))
{
}

QString RelationSuggestion::ToString() const
{
    // One arg call fills the places in a single pass, so a name that itself holds "%3" stays as it
    // is. A null node prints as an empty name.
    return QStringLiteral("RelationSuggestion { From = %1, To = %2, FieldName = %3, DisplayText = %4 }")
        .arg(m_from ? m_from->Name() : QString(), m_to ? m_to->Name() : QString(), m_fieldName, m_displayText);
}

} // namespace vitrine
