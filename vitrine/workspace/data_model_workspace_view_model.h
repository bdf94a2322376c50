/*
 * Holds the tables, relations, library and status of one data model and passes most other calls on
 * to eight job objects made in the constructor. Seven of them receive the workspace itself, so
 * control runs both ways: a job edits the model through these members, and the workspace tells the
 * jobs when to announce changes. BuildModel gathers the parts and SerializeModel turns them into
 * text; LoadModel goes the other way, clearing first and resetting checks, modified flag and
 * history last. The lists shown by the view hold raw pointers that the shared-pointer lists keep
 * alive, so both have to change together.
 */
#pragma once
// The data-model workspace of one session tab: the model of a logical file over the host's
// tables (table nodes, relations, one entry per field, select/omit rules and options) as the
// window edits it, the document it is saved as, an undo history of whole-document snapshots,
// the window's layout (kept in the settings), the host operations on the session's host, the
// model checks with their quick fixes and the text forms of the model.
//
// Each job is a type of its own that the window binds and the members here forward to: the
// document with its source, options and undo history (WorkspaceDocument), the diagram
// (WorkspaceDiagramViewModel), the entries and the select/omit rules (WorkspaceEntryEditor), the
// checks with their quick fixes (WorkspaceChecks), the report (WorkspaceReport), the layout and
// the zoom (WorkspaceLayout), the bottom panel's pages (WorkspacePages) and the host operations
// with the hand-over to the operations panel (WorkspaceHost). What stays here is the model they
// share (the library, the tables and the relations), its texts and the status. The forwards are
// the workspace's own members; the rest (commands, the jobs' own switches) the callers reach
// on the job.
//
// Every edit runs inside BeginEdit (one undo snapshot for the outermost one) and ends with
// MarkModified.
//
// The entry panel's names are WorkspaceEntryEditor's. The model options are Unique,
// DuplicateOrder, DynamicSelect, AccessPathReference and AlternateSequence (flag 1, kind, flag 2,
// text 1, text 2); the model's two texts RecordText and SharedFormat; the source's five texts
// SourceName (title), SourceRecordFormat (text), SourceLibrary, SourceFile and
// SourceDescription (member); a relation's name is its DuplicateOrder field; a condition's
// text its CompareField; the operations' check-source and replace switches WriteSource and
// Confirmed.
//
// UI thread only; host work resumes on it.

#include "loupe/document/model_document_dto.h"
#include "loupe/model/check_finding.h"
#include "loupe/model/workspace_model.h"
#include "platform/cancellation.h"
#include "vitrine/settings/settings_service.h"
#include "vitrine/terminal/terminal_session_view_model.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/messages.h"
#include "vitrine/toolkit/object_list_model.h"
#include "vitrine/toolkit/page_format_option.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"
#include "vitrine/workspace/entry_group_editor.h"
#include "vitrine/workspace/workspace_checks.h"
#include "vitrine/workspace/workspace_diagram.h"
#include "vitrine/workspace/workspace_document.h"
#include "vitrine/workspace/workspace_entry_editor.h"
#include "vitrine/workspace/workspace_host.h"
#include "vitrine/workspace/workspace_items.h"
#include "vitrine/workspace/workspace_layout.h"
#include "vitrine/workspace/workspace_operations_view_model.h"
#include "vitrine/workspace/workspace_options.h"
#include "vitrine/workspace/workspace_pages.h"
#include "vitrine/workspace/workspace_report.h"
#include "vitrine/workspace/workspace_texts.h"

#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

// Named only as a reference parameter of ExportPdfReport, so the declaration is enough here.
class QIODevice;

namespace vitrine {

// QML can name the type but not create it. The job properties are CONSTANT because the constructor
// sets each pointer once and nothing here changes it later. Several text properties share a
// signal, so code that changes one of them must emit the signal its property names: statusLine,
// for one, follows hostStateChanged and not statusChanged.
class VITRINE_EXPORT DataModelWorkspaceViewModel : public ViewModelBase, public WorkspaceTexts {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made for each session tab.")

    // --- The jobs
    Q_PROPERTY(vitrine::WorkspaceOperationsViewModel* operations READ Operations CONSTANT)
    Q_PROPERTY(vitrine::WorkspaceHost* host READ Host CONSTANT)
    Q_PROPERTY(vitrine::WorkspaceLayout* layout READ Layout CONSTANT)
    Q_PROPERTY(vitrine::WorkspaceDocument* document READ Document CONSTANT)
    Q_PROPERTY(vitrine::WorkspaceDiagramViewModel* diagram READ Diagram CONSTANT)
    Q_PROPERTY(vitrine::WorkspaceEntryEditor* entryEditor READ EntryEditor CONSTANT)
    Q_PROPERTY(vitrine::WorkspaceReport* report READ Report CONSTANT)
    Q_PROPERTY(vitrine::WorkspaceChecks* checks READ Checks CONSTANT)
    Q_PROPERTY(vitrine::WorkspacePages* pages READ Pages CONSTANT)

    // --- Document
    Q_PROPERTY(QString library READ Library WRITE SetLibrary NOTIFY libraryChanged)

    // --- Status and connection
    Q_PROPERTY(QString status READ Status NOTIFY statusChanged)
    Q_PROPERTY(QString statusLine READ StatusLine NOTIFY hostStateChanged)
    Q_PROPERTY(QString connectionText READ ConnectionText NOTIFY hostStateChanged)

    // --- Checks and reports
    Q_PROPERTY(QString modelReportText READ ModelReportText NOTIFY reportTextsChanged)
    Q_PROPERTY(QString queryText READ QueryText NOTIFY reportTextsChanged)
    Q_PROPERTY(QString summaryText READ SummaryText NOTIFY summaryTextChanged)

public:
    static constexpr const char* SummarySeparator = " | ";

    // The session is required (ArgumentNullError). Without a provider the workspace makes its
    // own over the session and the data access panel; without settings it uses a service over
    // the default file.
    DataModelWorkspaceViewModel(TerminalSessionViewModel* session, std::shared_ptr<IHostAccessProvider> hostAccess,
        std::shared_ptr<SettingsService> settings, DataAccessViewModel* dataAccess = nullptr,
        QObject* parent = nullptr);
    // Stops the host operation and disconnects from the nodes before the members go.
    ~DataModelWorkspaceViewModel() override;

    // Null once the terminal session has been destroyed, although the constructor insists on one;
    // test it before use.
    TerminalSessionViewModel* Session() const { return m_session; }
    IHostAccessProvider* HostAccess() const { return m_host->HostAccess(); }
    WorkspaceOperationsViewModel* Operations() const { return m_host->Operations(); }

    // ============================ Document, undo, layout ====================================

    const QList<loupe::TableNodePtr>& Tables() const { return m_tables; }
    // A reference to the live list: ClearModel empties it and LoadModel replaces its content. To
    // keep relations past such a call, copy the list, which copies the shared pointers with it.
    const QList<loupe::RelationLinkPtr>& Relations() const { return m_relations; }
    // The entries live in the entry editor, not beside the tables and relations; BuildModel
    // fetches them through this member.
    const QList<loupe::ModelEntryPtr>& Entries() const { return m_entryEditor->Entries(); }
    // The view's counterpart of Tables(), holding raw pointers to the same nodes. Change it
    // through AppendTable or ResetTablesModel, not on its own.
    ObjectListModel* TablesModel() const { return m_tablesModel; }
    // The view's counterpart of Relations(); ResetRelationsModel refills it after the list is
    // replaced.
    ObjectListModel* RelationsModel() const { return m_relationsModel; }
    TypedListModel<EntryGroupListEditorViewModel>* EntryGroupLists() const { return m_entryEditor->EntryGroupLists(); }
    TypedListModel<TableListItem>* HostTables() const { return m_host->HostTables(); }
    ObjectListModel* FilteredHostTables() const { return m_host->FilteredHostTables(); }
    TypedListModel<CheckFindingItem>* Findings() const { return m_checks->Findings(); }
    TypedListModel<BottomPanelTab>* BottomPanelTabs() const { return m_pages->Tabs(); }
    const QList<RelationSuggestion>& RelationSuggestions() const { return m_diagram->RelationSuggestions(); }
    bool HasRelationSuggestions() const { return m_diagram->HasRelationSuggestions(); }
    const QStringList& RecentFiles() const { return m_document->RecentFiles(); }
    bool HasRecentFiles() const { return m_document->HasRecentFiles(); }
    static const QList<PageFormatOption>& PageFormatOptions() { return WorkspaceReport::PageFormatOptions(); }

    // The document and its history are their own job; these forward to it.
    WorkspaceDocument* Document() const { return m_document; }
    // Empty for a new document, since NewDocument clears it and LoadModel sets the path it was
    // given.
    const QString& FilePath() const { return m_document->FilePath(); }
    void SetFilePath(const QString& value) { m_document->SetFilePath(value); }
    bool IsModified() const { return m_document->IsModified(); }
    // Sets the flag alone. After an edit use MarkModified, which also puts the checks out of date
    // and refreshes suggestions, tabs and counts.
    void SetIsModified(bool value) { m_document->SetIsModified(value); }
    // Upper-cased on change; another value forgets the verified library.
    const QString& Library() const { return m_library; }
    // Changes the case but keeps spaces: " liba" is stored as " LIBA" and reaches the built model
    // as "LIBA". A value that differs only in case from the stored one has no effect.
    void SetLibrary(const QString& value);
    // The source and the options are the document's.
    const QString& SourceName() const { return m_document->SourceName(); }
    void SetSourceName(const QString& value) { m_document->SetSourceName(value); }
    const QString& SourceRecordFormat() const { return m_document->SourceRecordFormat(); }
    void SetSourceRecordFormat(const QString& value) { m_document->SetSourceRecordFormat(value); }
    // Empty after loading a document whose source names the workspace's own library, compared
    // without regard to case.
    const QString& SourceLibrary() const { return m_document->SourceLibrary(); }
    void SetSourceLibrary(const QString& value) { m_document->SetSourceLibrary(value); }
    const QString& SourceFile() const { return m_document->SourceFile(); }
    // LoadModel calls this only for a name that is not empty, and NewDocument does not call it, so
    // the last file name can carry over from one document to the next.
    void SetSourceFile(const QString& value) { m_document->SetSourceFile(value); }
    const QString& SourceDescription() const { return m_document->SourceDescription(); }
    void SetSourceDescription(const QString& value) { m_document->SetSourceDescription(value); }
    loupe::DocumentSourceKind SourceKind() const { return m_document->SourceKind(); }
    // Set by LoadModel from the source read; NewDocument leaves the kind as it is.
    void SetSourceKind(loupe::DocumentSourceKind kind) { m_document->SetSourceKind(kind); }
    QString EffectiveSourceLibrary() const { return m_document->EffectiveSourceLibrary(); }
    // Puts the separate source fields together into one value, which BuildModel takes as its first
    // part and LoadModel spreads over the setters again.
    loupe::DocumentSource BuildDocumentSource() const { return m_document->BuildDocumentSource(); }
    QString SourceDisplayText() const { return m_document->SourceDisplayText(); }
    static const QList<DocumentSourceKindOption>& SourceKindOptions() { return DocumentSourceKindOption::All(); }
    std::optional<DocumentSourceKindOption> SelectedSourceKindOption() const;
    // Takes an optional, so a list without a choice can be passed on as it is.
    void SetSelectedSourceKindOption(const std::optional<DocumentSourceKindOption>& option);
    QString SourceKindDescription() const { return m_document->SourceKindDescription(); }
    bool Unique() const { return m_document->Unique(); }
    void SetUnique(bool value) { m_document->SetUnique(value); }
    loupe::DuplicateKeyOrder DuplicateOrder() const { return m_document->DuplicateOrder(); }
    // One value carries the order, so two orders cannot hold at once; None is the state of a new
    // document. The three on/off forms below are for switches.
    void SetDuplicateOrder(loupe::DuplicateKeyOrder value) { m_document->SetDuplicateOrder(value); }
    bool IsDuplicateOrderFifo() const { return m_document->IsDuplicateOrderFifo(); }
    bool IsDuplicateOrderLifo() const { return m_document->IsDuplicateOrderLifo(); }
    bool IsDuplicateOrderFcfo() const { return m_document->IsDuplicateOrderFcfo(); }
    void SetIsDuplicateOrderFifo(bool on) { m_document->SetIsDuplicateOrderFifo(on); }
    void SetIsDuplicateOrderLifo(bool on) { m_document->SetIsDuplicateOrderLifo(on); }
    void SetIsDuplicateOrderFcfo(bool on) { m_document->SetIsDuplicateOrderFcfo(on); }
    // The general form of the three setters above, with the order given as an argument.
    void SetDuplicateOrderFlag(bool on, loupe::DuplicateKeyOrder order);
    bool DynamicSelect() const { return m_document->DynamicSelect(); }
    void SetDynamicSelect(bool value) { m_document->SetDynamicSelect(value); }
    const QString& AccessPathReference() const { return m_document->AccessPathReference(); }
    void SetAccessPathReference(const QString& value) { m_document->SetAccessPathReference(value); }
    const QString& AlternateSequence() const { return m_document->AlternateSequence(); }
    void SetAlternateSequence(const QString& value) { m_document->SetAlternateSequence(value); }
    const QString& RecordText() const { return m_document->RecordText(); }
    // Kept as typed; BuildModel trims it, so outer spaces are gone once the document has been
    // saved and loaded.
    void SetRecordText(const QString& value) { m_document->SetRecordText(value); }
    const QString& SharedFormat() const { return m_document->SharedFormat(); }
    // Trimmed by BuildModel in the same way as the record text.
    void SetSharedFormat(const QString& value) { m_document->SetSharedFormat(value); }
    // Collects the options for BuildModel. An option added here also needs its line in LoadModel
    // and in NewDocument, or it is lost on loading or stays behind in a new document.
    loupe::ModelOptions BuildModelOptions() const { return m_document->BuildModelOptions(); }

    // The model of the collections and texts (the lists copied, the objects shared).
    loupe::WorkspaceModel BuildModel() const;
    // The document text of the model now.
    QString SerializeModel() const;
    // SerializeModel writes these options into the document text, so they belong to the document
    // and not only to the report dialog.
    loupe::ReportOptionsDto BuildReportOptions() const { return m_report->BuildReportOptions(); }
    // The counterpart of BuildReportOptions, called by LoadModel. A document without report
    // options gets the defaults, so the choices of the document before it do not linger.
    void ApplyReportOptions(const loupe::ReportOptionsDto& options) { m_report->ApplyReportOptions(options); }
    // Replaces the workspace by the document; false (and the workspace as it was) when the
    // text does not load.
    bool LoadModel(const QString& text, const QString& path);
    // Asks nothing before it drops the model, the findings and the history and clears the modified
    // flag, so a caller that wants unsaved changes kept must see to that first.
    void NewDocument();

    // Keep the returned scope in a local variable for the whole edit. A result that is not stored
    // is destroyed at the end of its own statement, before the edit has begun.
    EditScope BeginEdit() { return m_document->BeginEdit(); }
    void RecordUndoSnapshot() { m_document->RecordUndoSnapshot(); }
    // LoadModel asks the document job whether it is restoring, and so tells a step through the
    // history from the opening of a file.
    void Undo() { m_document->Undo(); }
    void Redo() { m_document->Redo(); }
    // Called when another document takes over, so that an undo cannot lead back into the one
    // before. LoadModel leaves it out during a restore.
    void ClearHistory() { m_document->ClearHistory(); }
    bool CanUndo() const { return m_document->CanUndo(); }
    bool CanRedo() const { return m_document->CanRedo(); }
    // The common step after every edit.
    void MarkModified();
    void AddRecentFile(const QString& path) { m_document->AddRecentFile(path); }

    // The layout and the zoom are the layout's job; these forward to it.
    WorkspaceLayout* Layout() const { return m_layout; }
    bool IsLeftPanelVisible() const { return m_layout->IsLeftPanelVisible(); }
    void SetIsLeftPanelVisible(bool value) { m_layout->SetIsLeftPanelVisible(value); }
    bool IsRightPanelVisible() const { return m_layout->IsRightPanelVisible(); }
    void SetIsRightPanelVisible(bool value) { m_layout->SetIsRightPanelVisible(value); }
    bool IsBottomPanelVisible() const { return m_layout->IsBottomPanelVisible(); }
    void SetIsBottomPanelVisible(bool value) { m_layout->SetIsBottomPanelVisible(value); }
    double LeftPanelWidth() const { return m_layout->LeftPanelWidth(); }
    void SetLeftPanelWidth(double value) { m_layout->SetLeftPanelWidth(value); }
    double RightPanelWidth() const { return m_layout->RightPanelWidth(); }
    void SetRightPanelWidth(double value) { m_layout->SetRightPanelWidth(value); }
    double BottomPanelHeight() const { return m_layout->BottomPanelHeight(); }
    void SetBottomPanelHeight(double value) { m_layout->SetBottomPanelHeight(value); }
    bool IsBottomPanelDetached() const { return m_layout->IsBottomPanelDetached(); }
    void SetIsBottomPanelDetached(bool value) { m_layout->SetIsBottomPanelDetached(value); }
    double LeftColumnWidth() const { return m_layout->LeftColumnWidth(); }
    double RightColumnWidth() const { return m_layout->RightColumnWidth(); }
    double BottomRowHeight() const { return m_layout->BottomRowHeight(); }
    bool AllPanelsHidden() const { return m_layout->AllPanelsHidden(); }
    QString FocusModeButtonText() const { return m_layout->FocusModeButtonText(); }
    QString DetachButtonText() const { return m_layout->DetachButtonText(); }
    // Needs no workspace, only the three numbers.
    static double ValidPanelSize(double value, double fallback, double minimum);
    void ToggleFocusMode() { m_layout->ToggleFocusMode(); }
    void EnsureBottomHeight() { m_layout->EnsureBottomHeight(); }
    double ZoomLevel() const { return m_layout->ZoomLevel(); }
    // LoadModel passes the zoom stored in the document, or 1.0 when the document holds no view
    // state. The zoom is therefore saved with each document.
    void SetZoom(double value) { m_layout->SetZoom(value); }
    void ZoomIn() { m_layout->ZoomIn(); }
    void ZoomOut() { m_layout->ZoomOut(); }
    void ResetZoom() { m_layout->ResetZoom(); }
    QString ZoomText() const { return m_layout->ZoomText(); }
    QString ZoomToolTip() const { return m_layout->ZoomToolTip(); }

    // The text as last rendered. It stays readable while a block reason takes its place in
    // StatusLine.
    QString Status() const { return m_status.text; }
    // A status the window brings about (its files, the clipboard).
    void ShowStatus(const platform::LocalizedMessage& message) { SetStatus(message); }
    // Shows the reason host actions are blocked, else the status.
    QString StatusLine() const;
    // Progress belongs to the host job and is kept apart from the status, so a running operation
    // does not overwrite the last message.
    QString ProgressText() const { return m_host->ProgressText(); }
    bool HasProgress() const { return m_host->HasProgress(); }
    QString ConnectionText() const;
    QString FileDisplayName() const { return m_document->FileDisplayName(); }
    QString DocumentTitle() const { return m_document->DocumentTitle(); }

    // Awaited before the window shows: takes the session's state in and opens the library when
    // it can. False when the library check did not confirm the library.
    QCoro::Task<bool> PrepareAsync(platform::CancellationToken token = {});
    // The window closed: the password goes, and a quit it was asking about is cancelled.
    void OnWindowClosed();

    // ==================================== Diagram ===========================================

    // The diagram is its own job; these forward to it.
    WorkspaceDiagramViewModel* Diagram() const { return m_diagram; }
    // Refers to the pointer held by the diagram, which changes with the selection. Copy the shared
    // pointer if the node is still needed after a call that may select or clear.
    const loupe::TableNodePtr& SelectedTable() const { return m_diagram->SelectedTable(); }
    bool HasSelectedTable() const { return m_diagram->HasSelectedTable(); }
    QString SelectedTableName() const { return m_diagram->SelectedTableName(); }
    const loupe::RelationLinkPtr& SelectedRelation() const { return m_diagram->SelectedRelation(); }
    const std::optional<ConnectorPreview>& LinkPreview() const { return m_diagram->LinkPreview(); }
    // Null clears the selection, which is how ClearModel uses it. The pointer comes by value, so
    // passing SelectedTable() itself works although that very pointer is being replaced.
    void SelectTable(loupe::TableNodePtr node) { m_diagram->SelectTable(std::move(node)); }
    // Null clears the selection here as well.
    void SelectRelation(loupe::RelationLinkPtr relation) { m_diagram->SelectRelation(std::move(relation)); }
    bool SelectRelationAt(double x, double y) { return m_diagram->SelectRelationAt(x, y); }
    void DeleteSelected() { m_diagram->DeleteSelected(); }
    void AddTable(TableListItem* item) { m_diagram->AddTable(item); }
    // The copy taken here keeps the node alive until the call is over, even when the lists held
    // the last other pointers to it.
    void RemoveTable(loupe::TableNodePtr node) { m_diagram->RemoveTable(std::move(node)); }
    void RemoveTableFor(TableListItem* item) { m_diagram->RemoveTableFor(item); }
    void SetPrimaryTable(loupe::TableNodePtr node) { m_diagram->SetPrimaryTable(std::move(node)); }
    loupe::TableNodePtr PrimaryTable() const { return m_diagram->PrimaryTable(); }
    void SetTableColor(loupe::TableNodePtr node, int index) { m_diagram->SetTableColor(std::move(node), index); }
    void ToggleShowSelectedFields(loupe::TableNodePtr node) { m_diagram->ToggleShowSelectedFields(std::move(node)); }
    // Takes the pointer by const reference, because this is a question about the node and nothing
    // is kept here.
    QStringList RelationFieldNames(const loupe::TableNodePtr& node) const;
    int NextColorIndex() const { return m_diagram->NextColorIndex(); }
    void AutoLayout() { m_diagram->AutoLayout(); }
    double CanvasWidth() const { return m_diagram->CanvasWidth(); }
    double CanvasHeight() const { return m_diagram->CanvasHeight(); }
    // Answered from the list held here, without asking the diagram, so it is right as soon as the
    // list has changed and before any notice goes out.
    bool HasTables() const { return !m_tables.isEmpty(); }
    QString TableCountText() const { return m_diagram->TableCountText(); }
    bool HasRelations() const { return !m_relations.isEmpty(); }
    QString RelationCountText() const { return m_diagram->RelationCountText(); }
    // By value for the same reason as RemoveTable: the caller may pass the selected relation,
    // whose stored pointer can be reset on the way.
    void RemoveRelation(loupe::RelationLinkPtr relation) { m_diagram->RemoveRelation(std::move(relation)); }
    QString SelectedRelationCaption() const { return m_diagram->SelectedRelationCaption(); }
    QString SelectedRelationFromText() const { return m_diagram->SelectedRelationFromText(); }
    QString SelectedRelationToText() const { return m_diagram->SelectedRelationToText(); }
    bool SelectedRelationTypesMatch() const { return m_diagram->SelectedRelationTypesMatch(); }
    QString SelectedRelationTypeText() const { return m_diagram->SelectedRelationTypeText(); }
    QString SelectedRelationDescription() const { return m_diagram->SelectedRelationDescription(); }
    QString SelectedRelationKindName() const { return m_diagram->SelectedRelationKindName(); }
    void SetSelectedRelationKindName(const QString& name) { m_diagram->SetSelectedRelationKindName(name); }
    QStringList RelationKindNames() const { return m_diagram->RelationKindNames(); }
    QString SelectedRelationDuplicateOrder() const { return m_diagram->SelectedRelationDuplicateOrder(); }
    void SetSelectedRelationDuplicateOrder(const QString& name) { m_diagram->SetSelectedRelationDuplicateOrder(name); }
    bool SelectedRelationToIsMany() const { return m_diagram->SelectedRelationToIsMany(); }
    // Works on any relation, not only the selected one, and needs no workspace.
    static QString RelationEndFieldText(const loupe::RelationLink& relation, int end);
    // Begins a drag that ends in one of three ways: completed on a row, completed at a point, or
    // cancelled. UpdateLinkDrag moves its free end in between.
    void StartLinkDrag(loupe::TableNodePtr node, int row) { m_diagram->StartLinkDrag(std::move(node), row); }
    void UpdateLinkDrag(double x, double y) { m_diagram->UpdateLinkDrag(x, y); }
    // For a caller that already knows the table and row under the pointer; CompleteLinkDragAt
    // starts from coordinates instead. Both report by their result whether the drag led to a link.
    bool CompleteLinkDrag(loupe::TableNodePtr target, int row);
    bool CompleteLinkDragAt(double x, double y) { return m_diagram->CompleteLinkDragAt(x, y); }
    // ClearModel calls this before it empties the tables, whether or not a drag is going on.
    void CancelLinkDrag() { m_diagram->CancelLinkDrag(); }
    // Suggestions depend on the tables and relations and carry texts, so they are refreshed after
    // an edit, after a load and after a change of language.
    void RefreshRelationSuggestions() { m_diagram->RefreshRelationSuggestions(); }
    void ApplySuggestion(const RelationSuggestion& suggestion) { m_diagram->ApplySuggestion(suggestion); }
    // The view's model holds raw pointers. This leads from such a pointer back to the shared one;
    // wrapping the raw pointer in a new shared pointer would create a second owner and delete the
    // relation twice.
    loupe::RelationLinkPtr RelationPtr(const loupe::RelationLink* relation) const;

    // ==================================== Entries ===========================================

    // The entries and the select/omit rules are their own job; these forward to it.
    WorkspaceEntryEditor* EntryEditor() const { return m_entryEditor; }
    // Brings the entries in step with the tables, so the tables have to be in place first.
    // LoadModel runs it after filling both lists and before RefreshTabs, because the tabs count
    // entries.
    void SyncEntries() { m_entryEditor->SyncEntries(); }
    bool HasEntries() const { return m_entryEditor->HasEntries(); }
    QString IncludedEntryCountText() const { return m_entryEditor->IncludedEntryCountText(); }
    QString ModelCountsText() const { return m_entryEditor->ModelCountsText(); }
    // The empty optional is a third answer beside true and false. The setter takes a plain bool,
    // so that third state can be read but not set.
    std::optional<bool> AllEntriesIncluded() const { return m_entryEditor->AllEntriesIncluded(); }
    void SetAllEntriesIncluded(bool included) { m_entryEditor->SetAllEntriesIncluded(included); }
    const loupe::ModelEntryPtr& SelectedEntry() const { return m_entryEditor->SelectedEntry(); }
    // Null drops the selection; ClearModel does this before the entry editor is cleared.
    void SelectEntry(loupe::ModelEntryPtr entry) { m_entryEditor->SelectEntry(std::move(entry)); }
    QString SelectedEntryCaption() const { return m_entryEditor->SelectedEntryCaption(); }
    static const QList<FormatKindOption>& FormatKindOptions() { return FormatKindOption::All(); }
    static const QList<FieldUsageOption>& UsageOptions() { return FieldUsageOption::All(); }
    FormatKindOption SelectedFormatKindOption() const { return m_entryEditor->SelectedFormatKindOption(); }
    // Accepts no choice, while its getter above returns an option in every case. For the usage
    // below both the getter and the setter know the empty state.
    void SetSelectedFormatKindOption(const std::optional<FormatKindOption>& option);
    std::optional<FieldUsageOption> SelectedUsageOption() const { return m_entryEditor->SelectedUsageOption(); }
    void SetSelectedUsageOption(const std::optional<FieldUsageOption>& option);
    bool IsFormatKind1() const { return m_entryEditor->IsFormatKind1(); }
    bool IsFormatKind2() const { return m_entryEditor->IsFormatKind2(); }
    bool IsFormatKind3() const { return m_entryEditor->IsFormatKind3(); }
    QString FormatParameters() const { return m_entryEditor->FormatParameters(); }
    void SetFormatParameters(const QString& text) { m_entryEditor->SetFormatParameters(text); }
    QString FormatFirstParameter() const { return m_entryEditor->FormatFirstParameter(); }
    void SetFormatFirstParameter(const QString& text) { m_entryEditor->SetFormatFirstParameter(text); }
    int FormatNumber1() const { return m_entryEditor->FormatNumber1(); }
    void SetFormatNumber1(int value) { m_entryEditor->SetFormatNumber1(value); }
    int FormatNumber2() const { return m_entryEditor->FormatNumber2(); }
    void SetFormatNumber2(int value) { m_entryEditor->SetFormatNumber2(value); }
    QString FormatObjectName() const { return m_entryEditor->FormatObjectName(); }
    void SetFormatObjectName(const QString& text) { m_entryEditor->SetFormatObjectName(text); }
    QString EntryHeading() const { return m_entryEditor->EntryHeading(); }
    void SetEntryHeading(const QString& text) { m_entryEditor->SetEntryHeading(text); }
    QString EntryText() const { return m_entryEditor->EntryText(); }
    void SetEntryText(const QString& text) { m_entryEditor->SetEntryText(text); }
    int EntryJoinReference() const { return m_entryEditor->EntryJoinReference(); }
    void SetEntryJoinReference(int value) { m_entryEditor->SetEntryJoinReference(value); }
    // Zero is an ordinary int here: the signature has no separate mark for a length that is not
    // set.
    int EntryLength() const { return m_entryEditor->EntryLength(); }
    void SetEntryLength(int value) { m_entryEditor->SetEntryLength(value); }
    int EntryDecimals() const { return m_entryEditor->EntryDecimals(); }
    void SetEntryDecimals(int value) { m_entryEditor->SetEntryDecimals(value); }
    QString EntryDataType() const { return m_entryEditor->EntryDataType(); }
    void SetEntryDataType(const QString& text) { m_entryEditor->SetEntryDataType(text); }
    // Hands the entry to the function by reference, to be changed in place. A model returned by
    // BuildModel shares the entry objects, so one built earlier sees the change as well; only the
    // text of SerializeModel is a fixed copy.
    void UpdateSelectedEntry(const std::function<void(loupe::ModelEntry&)>& change);

    void AddEntryGroupList(int kind, const QString& firstFieldName);
    // Takes an editor out of EntryGroupLists(). The caller should not use the raw pointer after
    // the call.
    void RemoveEntryGroupList(EntryGroupListEditorViewModel* editor) { m_entryEditor->RemoveEntryGroupList(editor); }
    void DuplicateEntryGroupList(EntryGroupListEditorViewModel* editor);
    // LoadModel and NewDocument do not use this one: they call ReadEntryGroupLists on the job,
    // since reading a document's rules is no edit.
    void LoadEntryGroupLists(const QList<loupe::EntryGroupList>& lists) { m_entryEditor->LoadEntryGroupLists(lists); }
    // Builds the rules from their editors and returns them by value, so the list a caller gets is
    // its own.
    QList<loupe::EntryGroupList> BuildEntryGroupLists() const { return m_entryEditor->BuildEntryGroupLists(); }
    QString EntryGroupSummaryText() const { return m_entryEditor->EntryGroupSummaryText(); }
    bool HasEntryGroupLists() const { return m_entryEditor->HasEntryGroupLists(); }
    // Comes from the diagram although it stands among the entry members, since the diagram is the
    // job that works with the tables.
    QStringList TableNameOptions() const { return m_diagram->TableNameOptions(); }
    bool UsesNoDefaultList() const { return m_entryEditor->UsesNoDefaultList(); }
    void SetUsesNoDefaultList(bool value) { m_entryEditor->SetUsesNoDefaultList(value); }
    int DefaultListKind() const { return m_entryEditor->DefaultListKind(); }
    void SetDefaultListKind(int value) { m_entryEditor->SetDefaultListKind(value); }
    bool IsDefaultKind0() const { return m_entryEditor->IsDefaultKind0(); }
    bool IsDefaultKind1() const { return m_entryEditor->IsDefaultKind1(); }
    void SetIsDefaultKind0(bool on) { m_entryEditor->SetIsDefaultKind0(on); }
    void SetIsDefaultKind1(bool on) { m_entryEditor->SetIsDefaultKind1(on); }
    void ChooseDefaultList(int kind) { m_entryEditor->ChooseDefaultList(kind); }

    // ================================= Host operations ======================================

    // The host operations are their own job; these forward to it.
    WorkspaceHost* Host() const { return m_host; }
    const QString& HostUser() const { return m_host->HostUser(); }
    void SetHostUser(const QString& value) { m_host->SetHostUser(value); }
    const QString& HostPassword() const { return m_host->HostPassword(); }
    // The password stays in the host job until ClearPassword, which OnWindowClosed calls. A copy
    // made elsewhere is not reached by that, so read it when needed and do not store it.
    void SetHostPassword(const QString& value) { m_host->SetHostPassword(value); }
    bool IsCredentialPromptOpen() const { return m_host->IsCredentialPromptOpen(); }
    bool IsBusy() const { return m_host->IsBusy(); }
    bool IsNotBusy() const { return m_host->IsNotBusy(); }
    bool IsSessionConnected() const { return m_host->IsSessionConnected(); }
    bool CanUseHost() const { return m_host->CanUseHost(); }
    // Asks for one kind of access; the form above names none.
    bool CanUseHost(HostAccessNeed need) const { return m_host->CanUseHost(need); }
    // A separate question from CanUseHost: PrepareAsync opens the library only when both say yes
    // and a library is set.
    bool CanRunHostAction() const { return m_host->CanRunHostAction(); }
    bool LibraryVerified() const { return m_host->LibraryVerified(); }
    const QString& VerifiedLibrary() const { return m_host->VerifiedLibrary(); }
    const QString& LastVerifiedLibrary() const { return m_host->LastVerifiedLibrary(); }
    // LoadModel sets this once the document's library is settled, so it names the library the
    // diagram was made for, which may differ from the one typed since.
    const QString& ModelLibrary() const { return m_host->ModelLibrary(); }
    // An empty text means that nothing blocks host actions. StatusLine relies on this to choose
    // between the reason and the status.
    QString HostBlockReason() const { return m_host->HostBlockReason(); }
    bool HasHostBlockReason() const { return m_host->HasHostBlockReason(); }
    const QString& HostTableFilter() const { return m_host->HostTableFilter(); }
    void SetHostTableFilter(const QString& value) { m_host->SetHostTableFilter(value); }
    bool HasHostTables() const { return m_host->HasHostTables(); }
    QString HostTablesText() const { return m_host->HostTablesText(); }
    const QStringList& HostLog() const { return m_host->HostLog(); }
    bool HasHostLog() const { return m_host->HasHostLog(); }
    QString HostChannelText() const { return m_host->HostChannelText(); }
    const QString& HostReplyText() const { return m_host->HostReplyText(); }
    bool HasHostReply() const { return m_host->HasHostReply(); }
    // PrepareAsync reads this after opening the library and reports failure when the diagnostics
    // are shown.
    bool IsDiagnosticsVisible() const { return m_host->IsDiagnosticsVisible(); }
    QString HostLogText() const { return m_host->HostLogText(); }
    const QString& ImportLibrary() const { return m_host->ImportLibrary(); }
    void SetImportLibrary(const QString& value) { m_host->SetImportLibrary(value); }
    const QString& ImportSourceFile() const { return m_host->ImportSourceFile(); }
    void SetImportSourceFile(const QString& value) { m_host->SetImportSourceFile(value); }
    const QString& ImportMember() const { return m_host->ImportMember(); }
    void SetImportMember(const QString& value) { m_host->SetImportMember(value); }
    bool HasImportMember() const { return m_host->HasImportMember(); }
    bool IsImportPanelOpen() const { return m_host->IsImportPanelOpen(); }
    QString ModelQueryResultText() const { return m_host->ModelQueryResultText(); }
    bool HasModelQueryResult() const { return m_host->HasModelQueryResult(); }
    QString MessageTitle() const { return m_host->MessageTitle(); }
    QString MessageBody() const { return m_host->MessageBody(); }
    const QStringList& MessageLines() const { return m_host->MessageLines(); }
    bool IsMessageOpen() const { return m_host->IsMessageOpen(); }

    using HostAction = WorkspaceHost::HostAction;
    // The default asks for command access; an action that needs something else has to say so. A
    // QCoro task starts running when it is called, and dropping the returned task does not stop
    // it.
    QCoro::Task<void> RunWithHostAccess(HostAction action, HostAccessNeed need = HostAccessNeed::Commands);
    void CancelCredentials() { m_host->CancelCredentials(); }
    // The default token belongs to no source the caller holds, so pass one if the operation has to
    // be stopped from outside.
    QCoro::Task<void> OpenLibraryAsync(platform::CancellationToken token = {});
    QCoro::Task<void> AddTableFromHostAsync(TableListItem* item) { return m_host->AddTableFromHostAsync(item); }
    QCoro::Task<void> CompareWithCatalogAsync(platform::CancellationToken token = {});
    QCoro::Task<void> ImportDdsFromHostAsync(platform::CancellationToken token = {});
    // For lines that are already at hand. The member before it gets them from the host and
    // therefore returns a task.
    bool ImportDdsSources(const QStringList& lines, const QString& name);
    QCoro::Task<void> RunModelQueryAsync(platform::CancellationToken token = {});
    void OpenImportPanel() { m_host->OpenImportPanel(); }
    void CloseImportPanel() { m_host->CloseImportPanel(); }
    void HideDiagnostics() { m_host->HideDiagnostics(); }
    // The destructor calls this without asking whether anything is running, so it has to stay
    // harmless when there is nothing to cancel.
    void CancelHostOperation() { m_host->CancelHostOperation(); }
    void ResetWorkspace() { m_host->ResetWorkspace(); }
    void CloseMessage() { m_host->CloseMessage(); }
    void ReportHostFailure(const QString& message, const QString& details);
    // Title and text are given as text keys and not as finished wording, while the lines are
    // passed as they should appear.
    void ShowMessageList(const char* titleKey, const char* textKey, const QStringList& lines);

    // ================================ Checks and reports ====================================

    // The checks are their own job; these forward to them.
    WorkspaceChecks* Checks() const { return m_checks; }
    // Turns out of date through MarkModified and through a moved table. The findings stay listed
    // meanwhile, so the counts below describe the last run and not necessarily the present model.
    bool ChecksCurrent() const { return m_checks->ChecksCurrent(); }
    int ErrorCount() const { return m_checks->ErrorCount(); }
    int WarningCount() const { return m_checks->WarningCount(); }
    bool HasErrors() const { return m_checks->HasErrors(); }
    int FindingCount() const { return m_checks->FindingCount(); }
    bool HasCheckFindings() const { return m_checks->HasCheckFindings(); }
    bool ChecksPassed() const { return m_checks->ChecksPassed(); }
    QString ModelReportText() const;
    QString QueryText() const;
    // Announced by summaryTextChanged, which goes out after an edit, a load, a change of language
    // and a change of the findings.
    QString SummaryText() const;
    bool IsOperationsVisible() const { return m_host->IsOperationsVisible(); }
    // The report is its own job; these forward to it.
    WorkspaceReport* Report() const { return m_report; }
    bool IsReportOptionsOpen() const { return m_report->IsReportOptionsOpen(); }
    PdfPageFormat ReportPageFormat() const { return m_report->ReportPageFormat(); }
    void SetReportPageFormat(PdfPageFormat format) { m_report->SetReportPageFormat(format); }
    bool ReportLandscape() const { return m_report->ReportLandscape(); }
    bool ReportFitToPage() const { return m_report->ReportFitToPage(); }
    bool ReportMonochrome() const { return m_report->ReportMonochrome(); }
    bool ReportIncludeFields() const { return m_report->ReportIncludeFields(); }
    bool ReportIncludeModelReport() const { return m_report->ReportIncludeModelReport(); }
    bool ReportIncludeQuery() const { return m_report->ReportIncludeQuery(); }
    bool ReportIncludeFindings() const { return m_report->ReportIncludeFindings(); }
    void SetReportLandscape(bool on) { m_report->SetReportLandscape(on); }
    void SetReportFitToPage(bool on) { m_report->SetReportFitToPage(on); }
    void SetReportMonochrome(bool on) { m_report->SetReportMonochrome(on); }
    void SetReportIncludeFields(bool on) { m_report->SetReportIncludeFields(on); }
    void SetReportIncludeModelReport(bool on) { m_report->SetReportIncludeModelReport(on); }
    void SetReportIncludeQuery(bool on) { m_report->SetReportIncludeQuery(on); }
    void SetReportIncludeFindings(bool on) { m_report->SetReportIncludeFindings(on); }
    // Optional because a page format need not match one of the listed options.
    std::optional<PageFormatOption> SelectedPageFormatOption() const { return m_report->SelectedPageFormatOption(); }
    // The size matches the seven on/off setters above: landscape, fit to page, monochrome and the
    // four parts to include. A further switch changes this type too.
    const std::array<bool, 7>& ReportSwitches() const { return m_report->ReportSwitches(); }
    // The bottom panel's pages are their own job; these forward to it.
    WorkspacePages* Pages() const { return m_pages; }
    BottomPanelPage CurrentBottomPanelPage() const { return m_pages->Page(); }
    // Chooses the page by its value; ShowBottomPage further down takes the tab itself.
    void SetBottomPanelPage(BottomPanelPage page) { m_pages->SetPage(page); }
    bool ShowsEntryList() const { return m_pages->ShowsEntryList(); }
    bool IsEntryGroupsPage() const { return m_pages->IsEntryGroupsPage(); }
    bool IsReportPage() const { return m_pages->IsReportPage(); }
    bool IsQueryPage() const { return m_pages->IsQueryPage(); }
    bool IsFindingsPage() const { return m_pages->IsFindingsPage(); }

    // Loading a document does not run the checks: LoadModel only resets them, so findings appear
    // after a call of this member.
    void RunChecks() { m_checks->RunChecks(); }
    void ApplyQuickFix(CheckFindingItem* item) { m_checks->ApplyQuickFix(item); }
    bool IsEntryNameTaken(const loupe::ModelEntry& entry, const QString& name) const;
    // Returns a name and changes nothing; giving it to the entry is left to the caller.
    QString MakeUniqueEntryName(const loupe::ModelEntry& entry) const { return m_checks->MakeUniqueEntryName(entry); }
    void PrepareOperations() { m_host->PrepareOperations(); }
    void HideOperations() { m_host->HideOperations(); }
    QCoro::Task<void> RunOperationsAsync() { return m_host->RunOperationsAsync(); }
    QCoro::Task<void> RunOperations() { return m_host->RunOperations(); }
    void ShowReportOptions() { m_report->ShowReportOptions(); }
    void HideReportOptions() { m_report->HideReportOptions(); }
    void ShowBottomPage(BottomPanelTab* tab) { m_pages->ShowPage(tab); }
    // The tabs count the model's parts, so call it after SyncEntries and after the lists are
    // complete.
    void RefreshTabs() { m_pages->RefreshTabs(); }
    QString SuggestedReportFileName() const { return m_report->SuggestedReportFileName(); }
    // Writes to a device that stays the caller's: it is taken by reference and not kept here.
    int ExportPdfReport(QIODevice& output) { return m_report->ExportPdfReport(output); }

    AsyncCommand* OpenLibraryCommand() { return m_host->OpenLibraryCommand(); }

Q_SIGNALS:
    // Passed on from the document job, as is quitAgreed, so the window can listen to the workspace
    // alone.
    void recentFilesChanged();
    void quitAgreed();
    // Goes out when the upper-cased name really changed, and before the host job hears of it.
    void libraryChanged();
    void statusChanged();
    // Serves statusLine and connectionText together, which is why a new status emits it as well as
    // statusChanged.
    void hostStateChanged();
    // Goes out after the whole model is replaced and after a change of language; MarkModified does
    // not emit it itself.
    void reportTextsChanged();
    void summaryTextChanged();

private:
    // The diagram edits the tables and relations in place; the host clears and fills them from
    // the host's sources and says what it did in the status.
    friend class WorkspaceDiagramViewModel;
    // Friends can reach m_tables directly and so take on the duty of keeping the subscriptions and
    // the view's model in step with it. AppendTable does so for a single table.
    friend class WorkspaceHost;
    // Tests that change the node list behind the workspace's back, as a re-read would.
    friend struct WorkspaceTestAccess;

    // Empties the tables, relations and entries and announces the empty model. Texts, options,
    // findings, history and the modified flag are left to the caller, as LoadModel and NewDocument
    // show.
    void ClearModel();
    // For a model replaced as a whole; a single edit goes through MarkModified. During a load it
    // runs twice, once for the emptied model and once for the filled one.
    void NotifyModelShape();
    void NotifyCanvasSize();
    void SubscribeNode(const loupe::TableNodePtr& node);
    // Belongs to SubscribeNode: a node that leaves m_tables has to pass through here, or its moves
    // would go on marking this document modified.
    void UnsubscribeNode(const loupe::TableNodePtr& node);
    void OnNodePropertyChanged(const QString& propertyName);
    void OnSessionConnected();
    void ApplySettings();
    void SaveLastLibrary();
    void SetStatus(const platform::LocalizedMessage& message);
    // Takes several messages for one status, such as the result of a load followed by its warning.
    // SetStatus is the case of a single part.
    void SetStatusParts(const QVariantList& parts);
    void RefreshTexts();
    // Writes the upper-cased form back through the setter when it differs.
    static QString UpperCaseOnChange(const QString& value);
    // Passes the present tables, so call it after the list has changed, not before.
    void MarkHostTables() { m_host->MarkHostTables(m_tables); }
    // For one table at a time. LoadModel fills the list itself and resets the view's model once.
    void AppendTable(const loupe::TableNodePtr& node);
    void ResetTablesModel();
    void ResetRelationsModel();

    void ValidateEntryGroups() { m_entryEditor->ValidateEntryGroups(); }
    // Relations are added by the diagram, whereas tables are added by the workspace itself.
    void AppendRelation(const loupe::RelationLinkPtr& relation) { m_diagram->AppendRelation(relation); }
    void ClearPassword() { m_host->ClearPassword(); }

    // The session is not owned. The pointer turns null by itself when the session is destroyed,
    // which the code tests before it asks for the host or the user.
    QPointer<TerminalSessionViewModel> m_session;
    // Not null after construction, because the constructor makes a service when it is given none.
    std::shared_ptr<SettingsService> m_settings;

    // Holds the nodes by shared pointer, each of them subscribed while it is in the list. Its
    // order is the order the view's model shows after a reset.
    QList<loupe::TableNodePtr> m_tables;
    QList<loupe::RelationLinkPtr> m_relations;
    ObjectListModel* m_tablesModel;
    ObjectListModel* m_relationsModel;

    // Always upper case, possibly with outer spaces; empty while no library is chosen.
    QString m_library;
    // Keeps the message parts beside the rendered text, so the status can follow a change of
    // language.
    ShownText m_status;

    // The eight jobs start as null and are set in the constructor's body in an order of its own,
    // not the order listed here. After construction the members use them without a test.
    WorkspaceLayout* m_layout = nullptr;
    WorkspaceDocument* m_document = nullptr;
    WorkspaceDiagramViewModel* m_diagram = nullptr;
    WorkspaceEntryEditor* m_entryEditor = nullptr;
    WorkspaceReport* m_report = nullptr;
    WorkspaceChecks* m_checks = nullptr;
    WorkspaceHost* m_host = nullptr;
    WorkspacePages* m_pages = nullptr;
    // True only while ApplySettings runs, to hold back SaveLastLibrary.
    bool m_applyingSettings = false;
};

} // namespace vitrine
