#pragma once
// The bottom panel's pages of the data-model workspace, one job of the workspace: which of the
// five pages shows (the entries, the select/omit rules, the model report, the query, the check
// findings) and the tabs that choose one, each with its count (the entries, the findings) and
// the findings' tab marked while an error is among them.
//
//   pages.ShowPage(tab);   // shows the panel too; the rules' page makes it tall enough
//   pages.RefreshTabs();   // after the counts changed
//
// UI thread only.

#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/object_list_model.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"
#include "vitrine/workspace/workspace_items.h"
#include "vitrine/workspace/workspace_texts.h"

#include <QtQml/qqmlregistration.h>

namespace vitrine {

class DataModelWorkspaceViewModel;

class VITRINE_EXPORT WorkspacePages : public ViewModelBase, public WorkspaceTexts {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the workspace.")
    Q_PROPERTY(vitrine::ObjectListModel* tabs READ Tabs CONSTANT)
    Q_PROPERTY(int page READ IntPage WRITE SetIntPage NOTIFY pageChanged)
    Q_PROPERTY(bool showsEntryList READ ShowsEntryList NOTIFY pageChanged)
    Q_PROPERTY(bool isEntryGroupsPage READ IsEntryGroupsPage NOTIFY pageChanged)
    Q_PROPERTY(bool isReportPage READ IsReportPage NOTIFY pageChanged)
    Q_PROPERTY(bool isQueryPage READ IsQueryPage NOTIFY pageChanged)
    Q_PROPERTY(bool isFindingsPage READ IsFindingsPage NOTIFY pageChanged)
    Q_PROPERTY(vitrine::Command* showPageCommand READ ShowPageCommand CONSTANT)

public:
    // The pages of the workspace (which owns them), the entries' page shown.
    explicit WorkspacePages(DataModelWorkspaceViewModel& workspace);

    TypedListModel<BottomPanelTab>* Tabs() const { return m_tabs; }
    BottomPanelPage Page() const { return m_page; }
    void SetPage(BottomPanelPage page);
    int IntPage() const { return int(m_page); }
    void SetIntPage(int page) { SetPage(BottomPanelPage(page)); }
    // The entries' page with entries to list.
    bool ShowsEntryList() const;
    bool IsEntryGroupsPage() const { return m_page == BottomPanelPage::EntryGroups; }
    bool IsReportPage() const { return m_page == BottomPanelPage::Report; }
    bool IsQueryPage() const { return m_page == BottomPanelPage::Query; }
    bool IsFindingsPage() const { return m_page == BottomPanelPage::Findings; }

    // Nothing without a tab.
    void ShowPage(BottomPanelTab* tab);
    void RefreshTabs();
    // What the pages show changed (the entries, the model): their flags are said again.
    void NotifyPages();

    Command* ShowPageCommand();

Q_SIGNALS:
    void pageChanged();

private:
    DataModelWorkspaceViewModel& m_workspace;
    TypedListModel<BottomPanelTab>* m_tabs;
    BottomPanelPage m_page = BottomPanelPage::Entries;
    Command* m_showPage = nullptr;
};

} // namespace vitrine
