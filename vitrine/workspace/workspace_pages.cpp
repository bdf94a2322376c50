// The workspace's publishing: the model's texts, the summary line and the bottom panel's pages
// and tabs.

#include "loupe/model/host_text_rules.h"
#include "loupe/model/model_query_text.h"
#include "loupe/model/model_text_report.h"
#include "vitrine/toolkit/key_text.h"
#include "vitrine/workspace/data_model_workspace_view_model.h"

namespace vitrine {

// --- Texts of the model -----------------------------------------------------------------------

QString DataModelWorkspaceViewModel::ModelReportText() const
{
    if (!HasTables())
        return QString();
    return loupe::ModelTextReport::BuildReportText(BuildModel(), &ViewModelBase::MessageText);
}

QString DataModelWorkspaceViewModel::QueryText() const
{
    if (!HasTables())
        return QString();
    try {
        return loupe::ModelQueryText::BuildText(BuildModel());
    } catch (const loupe::HostTextError& refused) {
        // A name the statement would not read as meant: the query says so instead.
        return MessageText(refused.UserMessage());
    }
}

QString DataModelWorkspaceViewModel::SummaryText() const
{
    const auto count = [](int n, const char* singular, const char* plural) {
        return n == 1 ? Text(Latin1(singular)) : FormatText(Latin1(plural), n);
    };
    QStringList lines;
    if (HasHostTables()) {
        lines.append(HostTables()->Count() == 1
                ? FormatText(Latin1(SummaryOneHostTableKey), m_library)
                : FormatText(Latin1(SummaryHostTablesKey), HostTables()->Count(), m_library));
    }
    lines.append(count(int(m_tables.size()), SummaryOneTableKey, SummaryTablesKey));
    lines.append(count(int(m_relations.size()), SummaryOneRelationKey, SummaryRelationsKey));
    const int included = int(std::count_if(
        Entries().cbegin(), Entries().cend(), [](const loupe::ModelEntryPtr& entry) { return entry->IsIncluded(); }));
    lines.append(count(included, SummaryOneFieldKey, SummaryFieldsKey));
    if (HasErrors())
        lines.append(count(ErrorCount(), SummaryOneErrorKey, SummaryErrorsKey));
    if (WarningCount() > 0)
        lines.append(count(WarningCount(), SummaryOneWarningKey, SummaryWarningsKey));
    return lines.join(Latin1(SummarySeparator));
}

// --- The bottom panel -------------------------------------------------------------------------

void DataModelWorkspaceViewModel::SetBottomPanelPage(BottomPanelPage page)
{
    if (!SetField(m_bottomPanelPage, page))
        return;
    Q_EMIT bottomPanelPageChanged();
    Q_EMIT reportTextsChanged();
}

void DataModelWorkspaceViewModel::ShowBottomPage(BottomPanelTab* tab)
{
    if (tab == nullptr)
        return;
    SetBottomPanelPage(tab->Page());
    SetIsBottomPanelVisible(true);
    if (tab->Page() == BottomPanelPage::EntryGroups)
        EnsureBottomHeight();
    RefreshTabs();
}

void DataModelWorkspaceViewModel::RefreshTabs()
{
    const bool hasErrors = HasErrors();
    for (BottomPanelTab* tab : m_bottomPanelTabs->ToList()) {
        int count = 0;
        if (tab->Page() == BottomPanelPage::Entries)
            count = int(Entries().size());
        else if (tab->Page() == BottomPanelPage::Findings)
            count = FindingCount();
        tab->Refresh(m_bottomPanelPage, count, tab->Page() == BottomPanelPage::Findings && hasErrors);
    }
    Q_EMIT reportTextsChanged();
    Q_EMIT bottomPanelPageChanged();
}

Command* DataModelWorkspaceViewModel::ShowBottomPageCommand()
{
    return EnsureCommand(m_showBottomPage,
        [this](const QVariant& tab) { ShowBottomPage(qobject_cast<BottomPanelTab*>(tab.value<QObject*>())); });
}

} // namespace vitrine
