#pragma once
// The model checks of the data-model workspace, one job of the workspace: the findings of the
// last check with their counts, whether that check is still current (any edit makes it out of
// date), and the quick fixes of the marked findings (the dynamic selection turned on, the
// conditions' value kind set, a duplicate name made unique, a key outside the primary table
// turned into its join's order field), each one undo step followed by a new check.
//
//   checks.RunChecks();          // the findings page shows when there are any
//   checks.ApplyQuickFix(item);  // nothing for a finding without a fix
//
// UI thread only.

#include "loupe/model/model_entry.h"
#include "loupe/model/workspace_model.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/object_list_model.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"
#include "vitrine/workspace/workspace_items.h"
#include "vitrine/workspace/workspace_texts.h"

#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace vitrine {

class DataModelWorkspaceViewModel;

class VITRINE_EXPORT WorkspaceChecks : public ViewModelBase, public WorkspaceTexts {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the workspace.")
    Q_PROPERTY(vitrine::ObjectListModel* findings READ Findings CONSTANT)
    Q_PROPERTY(bool checksCurrent READ ChecksCurrent NOTIFY findingsChanged)
    Q_PROPERTY(int errorCount READ ErrorCount NOTIFY findingsChanged)
    Q_PROPERTY(int warningCount READ WarningCount NOTIFY findingsChanged)
    Q_PROPERTY(bool hasErrors READ HasErrors NOTIFY findingsChanged)
    Q_PROPERTY(int findingCount READ FindingCount NOTIFY findingsChanged)
    Q_PROPERTY(bool hasCheckFindings READ HasCheckFindings NOTIFY findingsChanged)
    Q_PROPERTY(bool checksPassed READ ChecksPassed NOTIFY findingsChanged)
    Q_PROPERTY(vitrine::Command* runChecksCommand READ RunChecksCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* quickFixCommand READ QuickFixCommand CONSTANT)

public:
    // The checks of the workspace (which owns them).
    explicit WorkspaceChecks(DataModelWorkspaceViewModel& workspace);

    TypedListModel<CheckFindingItem>* Findings() const { return m_findings; }
    bool ChecksCurrent() const { return m_checksCurrent; }
    int ErrorCount() const;
    int WarningCount() const;
    bool HasErrors() const { return ErrorCount() > 0; }
    int FindingCount() const { return m_findings->Count(); }
    bool HasCheckFindings() const { return FindingCount() > 0; }
    // Current, without errors, over the library the host confirmed.
    bool ChecksPassed() const;
    // The findings as lines: mark, separator, text.
    QStringList FindingLines(const QString& separator) const;

    void RunChecks();
    void ApplyQuickFix(CheckFindingItem* item);
    // The message keys of the marked findings the workspace can fix.
    static bool HasQuickFix(const QString& messageKey);
    bool IsEntryNameTaken(const loupe::ModelEntry& entry, const QString& name) const;
    QString MakeUniqueEntryName(const loupe::ModelEntry& entry) const;

    // The model changed: the findings are out of date (they stay listed).
    void MarkOutOfDate();
    // Another model took the workspace's place: whatever is listed is out of date, said again.
    void Reset();

    Command* RunChecksCommand();
    Command* QuickFixCommand();

Q_SIGNALS:
    void findingsChanged();

private:
    void ApplyFix(const CheckFindingItem& item);

    DataModelWorkspaceViewModel& m_workspace;
    TypedListModel<CheckFindingItem>* m_findings;
    bool m_checksCurrent = false;
    Command* m_runChecks = nullptr;
    Command* m_quickFix = nullptr;
};

} // namespace vitrine
