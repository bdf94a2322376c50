// The members that forward to the workspace's jobs and do not fit on one line of the header.

#include "vitrine/workspace/data_model_workspace_view_model.h"

namespace vitrine {

std::optional<DocumentSourceKindOption> DataModelWorkspaceViewModel::SelectedSourceKindOption() const
{
    return m_document->SelectedSourceKindOption();
}

// The option passes through untested and may hold no value; what an empty choice means is decided
// in the document job, not here.
void DataModelWorkspaceViewModel::SetSelectedSourceKindOption(const std::optional<DocumentSourceKindOption>& option)
{
    m_document->SetSelectedSourceKindOption(option);
}

void DataModelWorkspaceViewModel::SetDuplicateOrderFlag(bool on, loupe::DuplicateKeyOrder order)
{
    m_document->SetDuplicateOrderFlag(on, order);
}

double DataModelWorkspaceViewModel::ValidPanelSize(double value, double fallback, double minimum)
{
    // Static on both sides, so a size can be tested without a workspace instance.
    return WorkspaceLayout::ValidPanelSize(value, fallback, minimum);
}

QStringList DataModelWorkspaceViewModel::RelationFieldNames(const loupe::TableNodePtr& node) const
{
    return m_diagram->RelationFieldNames(node);
}

QString DataModelWorkspaceViewModel::RelationEndFieldText(const loupe::RelationLink& relation, int end)
{
    // Called on the type and not on m_diagram, so the selected relation plays no part: the answer
    // is about the relation passed in.
    return WorkspaceDiagramViewModel::RelationEndFieldText(relation, end);
}

bool DataModelWorkspaceViewModel::CompleteLinkDrag(loupe::TableNodePtr target, int row)
{
    // The target arrives as a copy of the shared pointer and is moved on, so the node stays alive
    // through the call even if the caller's own pointer is reset meanwhile.
    return m_diagram->CompleteLinkDrag(std::move(target), row);
}

loupe::RelationLinkPtr DataModelWorkspaceViewModel::RelationPtr(const loupe::RelationLink* relation) const
{
    return m_diagram->RelationPtr(relation);
}

void DataModelWorkspaceViewModel::SetSelectedFormatKindOption(const std::optional<FormatKindOption>& option)
{
    m_entryEditor->SetSelectedFormatKindOption(option);
}

void DataModelWorkspaceViewModel::SetSelectedUsageOption(const std::optional<FieldUsageOption>& option)
{
    m_entryEditor->SetSelectedUsageOption(option);
}

void DataModelWorkspaceViewModel::UpdateSelectedEntry(const std::function<void(loupe::ModelEntry&)>& change)
{
    m_entryEditor->UpdateSelectedEntry(change);
}

void DataModelWorkspaceViewModel::AddEntryGroupList(int kind, const QString& firstFieldName)
{
    m_entryEditor->AddEntryGroupList(kind, firstFieldName);
}

void DataModelWorkspaceViewModel::DuplicateEntryGroupList(EntryGroupListEditorViewModel* editor)
{
    m_entryEditor->DuplicateEntryGroupList(editor);
}

QCoro::Task<void> DataModelWorkspaceViewModel::RunWithHostAccess(HostAction action, HostAccessNeed need)
{
    // Returns the job's task instead of awaiting it, so this member is no coroutine and has no
    // frame of its own; the caller awaits the job directly. The action is moved on and must not be
    // used after this line.
    return m_host->RunWithHostAccess(std::move(action), need);
}

QCoro::Task<void> DataModelWorkspaceViewModel::OpenLibraryAsync(platform::CancellationToken token)
{
    // The token is taken by value and moved on, so no reference to the caller's token is left
    // behind here. The three other forwards that take a token do the same.
    return m_host->OpenLibraryAsync(std::move(token));
}

QCoro::Task<void> DataModelWorkspaceViewModel::CompareWithCatalogAsync(platform::CancellationToken token)
{
    return m_host->CompareWithCatalogAsync(std::move(token));
}

QCoro::Task<void> DataModelWorkspaceViewModel::ImportDdsFromHostAsync(platform::CancellationToken token)
{
    return m_host->ImportDdsFromHostAsync(std::move(token));
}

bool DataModelWorkspaceViewModel::ImportDdsSources(const QStringList& lines, const QString& name)
{
    // Answers with a plain bool and no task to await, unlike ImportDdsFromHostAsync above: the
    // source lines are already in hand.
    return m_host->ImportDdsSources(lines, name);
}

QCoro::Task<void> DataModelWorkspaceViewModel::RunModelQueryAsync(platform::CancellationToken token)
{
    return m_host->RunModelQueryAsync(std::move(token));
}

void DataModelWorkspaceViewModel::ReportHostFailure(const QString& message, const QString& details)
{
    m_host->ReportHostFailure(message, details);
}

void DataModelWorkspaceViewModel::ShowMessageList(const char* titleKey, const char* textKey, const QStringList& lines)
{
    m_host->ShowMessageList(titleKey, textKey, lines);
}

bool DataModelWorkspaceViewModel::IsEntryNameTaken(const loupe::ModelEntry& entry, const QString& name) const
{
    return m_checks->IsEntryNameTaken(entry, name);
}

} // namespace vitrine
