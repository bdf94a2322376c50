// The workspace's publishing: the model's texts and the summary line; the bottom panel's pages
// and tabs.

#include "vitrine/workspace/workspace_pages.h"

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
    // The model is built anew at each read, so the text shows the diagram as it stands now.
    // MessageText is passed in as the function that words the messages.
    return loupe::ModelTextReport::BuildReportText(BuildModel(), &ViewModelBase::MessageText);
}

QString DataModelWorkspaceViewModel::QueryText() const
{
    if (!HasTables())
        return QString();
    // Only a HostTextError is turned into text here. Other exceptions of the build pass on to the
    // caller.
    try {
        return loupe::ModelQueryText::BuildText(BuildModel());
    } catch (const loupe::HostTextError& refused) {
        // A name the statement would not read as meant: the query says so instead.
        return MessageText(refused.UserMessage());
    }
}

QString DataModelWorkspaceViewModel::SummaryText() const
{
    // The singular text is taken for exactly 1 and carries no number. Other counts, 0 included, go
    // into the plural text: 1 table reads the singular key, 0 or 3 the plural one with the number
    // filled in.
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
    // Errors and warnings get a line only when there are some, while tables, relations and fields
    // are listed even at zero. A model without host tables, errors or warnings therefore gives
    // three lines.
    if (HasErrors())
        lines.append(count(ErrorCount(), SummaryOneErrorKey, SummaryErrorsKey));
    if (WarningCount() > 0)
        lines.append(count(WarningCount(), SummaryOneWarningKey, SummaryWarningsKey));
    return lines.join(Latin1(SummarySeparator));
}

// --- The bottom panel's pages ----------------------------------------------------------------

WorkspacePages::WorkspacePages(DataModelWorkspaceViewModel& workspace)
    : ViewModelBase(&workspace)
    , m_workspace(workspace)
    , m_tabs(new TypedListModel<BottomPanelTab>(true, this))
{
    // The order of this array is the order of the tabs.
    const std::pair<BottomPanelPage, const char*> tabs[] = {{BottomPanelPage::Entries, EntriesTabKey},
        {BottomPanelPage::EntryGroups, EntryGroupsTabKey}, {BottomPanelPage::Report, ReportTabKey},
        {BottomPanelPage::Query, QueryTabKey}, {BottomPanelPage::Findings, FindingsTabKey}};
    for (const auto& [page, key] : tabs)
        m_tabs->Append(new BottomPanelTab(page, Latin1(key)));
}

bool WorkspacePages::ShowsEntryList() const
{
    return m_page == BottomPanelPage::Entries && m_workspace.HasEntries();
}

void WorkspacePages::SetPage(BottomPanelPage page)
{
    // Choosing the page already shown ends here, so neither signal goes out.
    if (!SetField(m_page, page))
        return;
    Q_EMIT pageChanged();
    Q_EMIT m_workspace.reportTextsChanged();
}

void WorkspacePages::ShowPage(BottomPanelTab* tab)
{
    if (tab == nullptr)
        return;
    // SetPage leaves the tabs as they are, so RefreshTabs has to come after it to hand them the
    // new page. It also runs when the page was already the current one.
    SetPage(tab->Page());
    m_workspace.Layout()->SetIsBottomPanelVisible(true);
    if (tab->Page() == BottomPanelPage::EntryGroups)
        m_workspace.Layout()->EnsureBottomHeight();
    RefreshTabs();
}

void WorkspacePages::RefreshTabs()
{
    const bool hasErrors = m_workspace.HasErrors();
    for (BottomPanelTab* tab : m_tabs->ToList()) {
        int count = 0;
        if (tab->Page() == BottomPanelPage::Entries)
            count = int(m_workspace.Entries().size());
        else if (tab->Page() == BottomPanelPage::Findings)
            count = m_workspace.FindingCount();
        // Pages without a count get 0. With four findings and an error among them, the findings'
        // tab gets 4 and the mark; the entries' tab gets its own count and no mark.
        tab->Refresh(m_page, count, tab->Page() == BottomPanelPage::Findings && hasErrors);
    }
    Q_EMIT m_workspace.reportTextsChanged();
    // Said even though the page is the same: ShowsEntryList also depends on whether there are
    // entries, and pageChanged is its only notification.
    Q_EMIT pageChanged();
}

void WorkspacePages::NotifyPages()
{
    Q_EMIT pageChanged();
}

Command* WorkspacePages::ShowPageCommand()
{
    // An argument that holds no BottomPanelTab casts to null, which ShowPage ignores.
    return EnsureCommand(
        m_showPage, [this](const QVariant& tab) { ShowPage(qobject_cast<BottomPanelTab*>(tab.value<QObject*>())); });
}

} // namespace vitrine
