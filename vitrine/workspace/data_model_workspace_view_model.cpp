// The workspace's core: construction, the model's texts and options, the model built,
// serialized, loaded and new, the step after every edit, the status texts and the preparation
// before the window shows.

#include "vitrine/workspace/data_model_workspace_view_model.h"

#include "loupe/document/model_document_store.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "vitrine/terminal/terminal_session_view_model.h"
#include "vitrine/toolkit/key_text.h"
#include "vitrine/toolkit/localization_service.h"

#include <QLocale>
#include <QLoggingCategory>

#include <cmath>

namespace vitrine {

// SaveLastLibrary logs under this name, so its warnings can be switched on or off by the logging
// rules without touching other categories.
Q_LOGGING_CATEGORY(workspaceLog, "vitrine.workspace")

// --- Construction -----------------------------------------------------------------------------

DataModelWorkspaceViewModel::DataModelWorkspaceViewModel(TerminalSessionViewModel* session,
    std::shared_ptr<IHostAccessProvider> hostAccess, std::shared_ptr<SettingsService> settings,
    DataAccessViewModel* dataAccess, QObject* parent)
    : ViewModelBase(parent)
    , m_session(session)
    , m_settings(std::move(settings))
    , m_tablesModel(new ObjectListModel(false, this))
    , m_relationsModel(new ObjectListModel(false, this))
{
    // Tested before any job is made, because the host job below is handed the session.
    platform::ThrowIfNull(session, "session");
    // A missing service is replaced before the layout, the document and the host receive the
    // pointer, so all three work on the same settings.
    if (!m_settings)
        m_settings = std::make_shared<SettingsService>();
    m_layout = new WorkspaceLayout(m_settings, this);
    // From here on the jobs get a workspace that is only half built: the pointers of jobs made
    // further down are still null. A job's constructor must not call a member that forwards to a
    // later job.
    m_pages = new WorkspacePages(*this);
    m_document = new WorkspaceDocument(*this, m_settings);
    connect(m_document, &WorkspaceDocument::recentFilesChanged, this, &DataModelWorkspaceViewModel::recentFilesChanged);
    connect(m_document, &WorkspaceDocument::quitAgreed, this, &DataModelWorkspaceViewModel::quitAgreed);
    // hostAccess is moved away here and is empty for the rest of the constructor.
    m_host = new WorkspaceHost(*this, session, std::move(hostAccess), m_settings, dataAccess);
    m_diagram = new WorkspaceDiagramViewModel(*this);
    m_entryEditor = new WorkspaceEntryEditor(*this);
    m_report = new WorkspaceReport(*this);
    m_checks = new WorkspaceChecks(*this);
    // The summary is announced again when the findings change, since no edit of the model need
    // have happened.
    connect(m_checks, &WorkspaceChecks::findingsChanged, this, &DataModelWorkspaceViewModel::summaryTextChanged);

    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this,
        &DataModelWorkspaceViewModel::RefreshTexts);
    // Runs after the jobs exist: it calls SetLibrary, which uses the document and the host, and
    // then the document and the layout themselves. The tabs follow once those values are in.
    ApplySettings();
    RefreshTabs();
}

DataModelWorkspaceViewModel::~DataModelWorkspaceViewModel()
{
    // Cancelled first, while the tables and the status that a host operation works on are still
    // there.
    CancelHostOperation();
    // The nodes are shared and may outlive the workspace. Disconnecting here keeps a late position
    // change from calling into an object whose members are already being destroyed.
    for (const loupe::TableNodePtr& node : std::as_const(m_tables))
        UnsubscribeNode(node);
}

void DataModelWorkspaceViewModel::ApplySettings()
{
    // While this is set SaveLastLibrary returns at once, so values just read from the settings are
    // not written back, and the settings are not changed between the three calls below.
    m_applyingSettings = true;
    const keel::AppSettings& settings = m_settings->Current();
    SetLibrary(settings.WorkspaceSource());
    m_document->ApplyRecentFiles(settings);
    m_layout->Apply(settings);
    m_applyingSettings = false;
}

// --- Collections ------------------------------------------------------------------------------

void DataModelWorkspaceViewModel::AppendTable(const loupe::TableNodePtr& node)
{
    // Keeps three things in step for one new table: the subscription, the owning list and the
    // view's model. A table put into m_tables alone would neither show nor report its moves.
    SubscribeNode(node);
    m_tables.append(node);
    m_tablesModel->Append(node.get());
}

// Hands the view's model raw pointers taken from m_tables, which keeps the nodes alive. Call it
// after the list has its new content.
void DataModelWorkspaceViewModel::ResetTablesModel()
{
    QList<QObject*> objects;
    for (const loupe::TableNodePtr& node : std::as_const(m_tables))
        objects.append(node.get());
    m_tablesModel->Reset(objects);
}

void DataModelWorkspaceViewModel::ResetRelationsModel()
{
    QList<QObject*> objects;
    for (const loupe::RelationLinkPtr& relation : std::as_const(m_relations))
        objects.append(relation.get());
    m_relationsModel->Reset(objects);
}

// Subscribe a node once per stay in the list: connecting twice would run the handler twice for
// each move.
void DataModelWorkspaceViewModel::SubscribeNode(const loupe::TableNodePtr& node)
{
    connect(node.get(), &loupe::TableNode::propertyChanged, this, &DataModelWorkspaceViewModel::OnNodePropertyChanged);
}

void DataModelWorkspaceViewModel::UnsubscribeNode(const loupe::TableNodePtr& node)
{
    // The two null arguments stand for any signal and any slot, so this drops each connection from
    // the node to the workspace. Connections to other receivers stay.
    disconnect(node.get(), nullptr, this, nullptr);
}

void DataModelWorkspaceViewModel::OnNodePropertyChanged(const QString& propertyName)
{
    // Only a move is handled here: a change of "X" marks the document modified and the checks out
    // of date, while another property name returns at once. Such edits are reported by the code
    // that makes them, through MarkModified.
    if (propertyName != u"X" && propertyName != u"Y")
        return;
    // Positions set while a snapshot is restored are no edit, but the canvas still has to follow
    // them, so its notice stands outside the test.
    if (!m_document->IsRestoring()) {
        SetIsModified(true);
        m_checks->MarkOutOfDate();
    }
    NotifyCanvasSize();
}

// --- Document state ---------------------------------------------------------------------------

QString DataModelWorkspaceViewModel::UpperCaseOnChange(const QString& value)
{
    // Invariant upper-casing does not depend on the user's language, so the same input gives the
    // same library name everywhere. The result is only returned; storing it is the caller's part.
    return platform::ToUpperInvariant(value);
}

void DataModelWorkspaceViewModel::SetLibrary(const QString& value)
{
    // The upper-cased text is compared, not the typed one: with "LIBA" stored, "liba" returns here
    // and the host job hears nothing.
    if (!SetField(m_library, UpperCaseOnChange(value)))
        return;
    Q_EMIT libraryChanged();
    m_document->NotifySource();
    m_document->NotifyTexts();
    m_host->OnLibraryChanged();
}

// --- The model and its document ---------------------------------------------------------------

loupe::WorkspaceModel DataModelWorkspaceViewModel::BuildModel() const
{
    // The library is trimmed here because SetLibrary changes only its case; the two texts are
    // trimmed here too, so the boxes keep what was typed.
    return loupe::WorkspaceModel(BuildDocumentSource(), m_tables, m_relations, Entries(), BuildEntryGroupLists())
        .WithLibrary(platform::ToUpperInvariant(m_library.trimmed()))
        .WithOptions(BuildModelOptions())
        .WithRecordText(RecordText().trimmed())
        .WithSharedFormat(SharedFormat().trimmed());
}

QString DataModelWorkspaceViewModel::SerializeModel() const
{
    // The host name is empty once the session object is gone. Of the view state only the zoom
    // varies; LoadModel reads it back from the same place.
    return loupe::ModelDocumentStore::Serialize(BuildModel(), m_session ? m_session->Host() : QString(), m_library,
        loupe::ViewStateDto(m_layout->ZoomLevel(), 0, 0, false), BuildReportOptions());
}

bool DataModelWorkspaceViewModel::LoadModel(const QString& text, const QString& path)
{
    const loupe::ModelLoadResult result = loupe::ModelDocumentStore::Load(text);
    // Tested before ClearModel, so a text that does not load changes the status and nothing else.
    if (!result.Model()) {
        SetStatus(result.MessageOrEmpty());
        return false;
    }
    // Refers into result, which therefore has to live until the end of the method.
    const loupe::WorkspaceModel& model = *result.Model();
    ClearModel();
    if (!m_document->IsRestoring())
        m_document->SetLoadedDocument(result.Document());
    // The cards' model is filled once, not a row per table: each row the view hears of costs
    // a pass of its own.
    for (const loupe::TableNodePtr& node : model.Tables()) {
        SubscribeNode(node);
        m_tables.append(node);
    }
    ResetTablesModel();
    m_relations = model.Relations();
    ResetRelationsModel();
    m_entryEditor->SetEntries(model.Entries());

    const loupe::DocumentSource& source = model.Source();
    SetSourceName(source.Name());
    SetSourceRecordFormat(source.Format());
    SetSourceDescription(source.Text());
    SetSourceKind(source.Kind());
    // A document without a source file leaves the present one in place instead of emptying it.
    if (!source.SourceFile().isEmpty())
        SetSourceFile(source.SourceFile());
    const loupe::ModelOptions& options = model.Options();
    SetUnique(options.Unique());
    SetDuplicateOrder(options.DuplicateOrder());
    SetDynamicSelect(options.DynamicSelect());
    SetAccessPathReference(options.AccessPathReference());
    SetAlternateSequence(options.AlternateSequence());
    SetRecordText(model.RecordText());
    SetSharedFormat(model.SharedFormat());
    // The document's rules are not an edit: reading them marks nothing changed.
    m_entryEditor->ReadEntryGroupLists(model.GroupListsOrEmpty());

    if (const std::optional<loupe::ModelDocumentDto>& document = result.Document()) {
        // The document's library, else the one its source names: the box never stays empty
        // over a model that names its library.
        QString library = document->Library().value_or(QString()).trimmed();
        if (library.isEmpty())
            library = source.Library().trimmed();
        if (!library.isEmpty())
            SetLibrary(library);
        // Compared after SetLibrary, since m_library must already be the new one. With library
        // "LIBA", a source library "liba" is stored as empty and "LIBB" is kept.
        SetSourceLibrary(platform::EqualsOrdinalIgnoreCase(source.Library(), m_library) ? QString() : source.Library());
        SetZoom(document->View() ? document->View()->Zoom() : 1.0);
        ApplyReportOptions(document->Pdf().value_or(loupe::ReportOptionsDto()));
        // The diagram belongs to the document's library: reading its catalogue keeps it.
        m_host->SetModelLibrary(m_library);
    }
    MarkHostTables();
    // A card that shows only its selected fields gets its own selection set once more, now that
    // the node is in place.
    for (const loupe::TableNodePtr& node : std::as_const(m_tables)) {
        if (node->ShowSelectedOnly())
            node->SetSelectedFields(node->SelectedFieldNames(), true);
    }
    SyncEntries();
    SetFilePath(path);
    // Another document's findings would fix the wrong model: a document opened has none yet.
    // An undo step keeps them, out of date.
    if (!m_document->IsRestoring() && m_checks->FindingCount() > 0)
        m_checks->Findings()->Clear();
    m_checks->Reset();
    RefreshRelationSuggestions();
    // Once the entries are in step with the tables: the tabs count them.
    RefreshTabs();
    // Comes after the setters and SyncEntries, so whatever they marked as changed is taken back.
    SetIsModified(false);
    const platform::LocalizedMessage loaded
        = Message(result.WasUpgraded() ? LoadedUpgradedKey : LoadedKey, {int(m_tables.size())});
    // The parts are kept as messages, not as finished text, so RefreshTexts can render them again
    // in another language.
    SetStatusParts({QVariant::fromValue(loaded), QVariant::fromValue(result.Warning())});
    // Opening a document ends the old history; an undo step comes through here too and must not
    // wipe the history it is stepping through.
    if (!m_document->IsRestoring())
        ClearHistory();
    AddRecentFile(path);
    NotifyModelShape();
    return true;
}

void DataModelWorkspaceViewModel::NewDocument()
{
    // The library, the source kind and the source file are not reset below and carry over into the
    // new document.
    ClearModel();
    SetFilePath(QString());
    SetSourceName(QString());
    SetSourceRecordFormat(QString());
    SetSourceLibrary(QString());
    SetSourceDescription(QString());
    SetAccessPathReference(QString());
    SetAlternateSequence(QString());
    SetRecordText(QString());
    SetSharedFormat(QString());
    SetUnique(false);
    SetDuplicateOrder(loupe::DuplicateKeyOrder::None);
    SetDynamicSelect(false);
    m_entryEditor->ReadEntryGroupLists({});
    m_checks->Findings()->Clear();
    m_document->SetLoadedDocument(std::nullopt);
    m_checks->Reset();
    RefreshTabs();
    SetIsModified(false);
    ClearHistory();
    SetStatus(Message(NewDocumentKey));
}

void DataModelWorkspaceViewModel::ClearModel()
{
    // Has to run before m_tables is emptied, since the list is what leads to the nodes.
    for (const loupe::TableNodePtr& node : std::as_const(m_tables))
        UnsubscribeNode(node);
    // The drag and the three selections are let go first, so none of them still refers to a table,
    // relation or entry that is about to leave the lists.
    CancelLinkDrag();
    SelectRelation(nullptr);
    SelectTable(nullptr);
    SelectEntry(nullptr);
    m_relations.clear();
    m_relationsModel->Clear();
    m_tables.clear();
    m_tablesModel->Clear();
    m_entryEditor->Clear();
    m_host->MarkHostTables({});
    NotifyModelShape();
}

void DataModelWorkspaceViewModel::NotifyModelShape()
{
    m_diagram->NotifyShape();
    m_entryEditor->NotifyState();
    Q_EMIT summaryTextChanged();
    Q_EMIT reportTextsChanged();
    m_pages->NotifyPages();
    NotifyCanvasSize();
}

void DataModelWorkspaceViewModel::NotifyCanvasSize()
{
    m_diagram->NotifyCanvasSize();
}

// --- After every edit -------------------------------------------------------------------------

void DataModelWorkspaceViewModel::MarkModified()
{
    // The flags are set first, so a listener woken by the notices below already sees a modified
    // document with outdated checks.
    SetIsModified(true);
    m_checks->MarkOutOfDate();
    RefreshRelationSuggestions();
    RefreshTabs();
    m_entryEditor->NotifyState();
    Q_EMIT summaryTextChanged();
    m_diagram->NotifyShape();
}

// --- Settings -------------------------------------------------------------------------------

void DataModelWorkspaceViewModel::SaveLastLibrary()
{
    // An empty library is not stored, so the last one that had a name stays in the settings for
    // OnSessionConnected to fall back on.
    if (m_applyingSettings || m_library.isEmpty())
        return;
    const QString library = m_library;
    try {
        // The lambda refers to the local copy above, so Change has to be done with it before it
        // returns.
        m_settings->Change([&library](const keel::AppSettings& s) { return s.WithWorkspaceSource(library); });
    } catch (const platform::Error& error) {
        // A failed save is logged and goes no further: the library stays set for this workspace.
        qCWarning(workspaceLog) << "the library could not be saved:" << error.TechnicalText();
    }
}

// --- Texts ------------------------------------------------------------------------------------

void DataModelWorkspaceViewModel::SetStatus(const platform::LocalizedMessage& message)
{
    SetStatusParts({QVariant::fromValue(message)});
}

void DataModelWorkspaceViewModel::SetStatusParts(const QVariantList& parts)
{
    m_status.parts = parts;
    // Render tells whether the shown text changed, so an equal status wakes no binding. The second
    // signal is the one statusLine listens to.
    if (m_status.Render()) {
        Q_EMIT statusChanged();
        Q_EMIT hostStateChanged();
    }
}

void DataModelWorkspaceViewModel::RefreshTexts()
{
    // The result of Render is left aside: after a language change the signals go out in any case.
    m_status.Render();
    Q_EMIT statusChanged();
    m_host->RefreshTexts();
    m_document->NotifyTexts();
    m_document->NotifySource();
    m_layout->RefreshTexts();
    Q_EMIT hostStateChanged();
    m_diagram->NotifyShape();
    m_entryEditor->RefreshTexts();
    m_diagram->NotifySelectedRelation();
    Q_EMIT summaryTextChanged();
    Q_EMIT reportTextsChanged();
    RefreshRelationSuggestions();
}

QString DataModelWorkspaceViewModel::StatusLine() const
{
    const QString reason = HostBlockReason();
    // A block reason hides the status but does not replace it; once the reason is empty the last
    // status shows again.
    return reason.isEmpty() ? m_status.text : reason;
}

QString DataModelWorkspaceViewModel::ConnectionText() const
{
    if (!m_session || !m_session->IsConnected())
        return Text(Latin1(NotConnectedKey));
    QString user = m_session->User().trimmed();
    if (user.isEmpty())
        user = QStringLiteral("?");
    const QString host = m_session->Host().trimmed();
    const QString endpoint = m_session->Endpoint();
    // The port is what follows the first colon: "HOST1:23" has it at index 5, so mid(6) gives
    // "23". Without a colon, or with nothing after it, the port is empty and the shorter text is
    // used.
    const qsizetype colon = endpoint.indexOf(u':');
    const QString port = colon < 0 ? QString() : endpoint.mid(colon + 1);
    if (port.isEmpty())
        return FormatText(Latin1(ConnectionKey), user, host);
    return FormatText(Latin1(m_session->UseTls() ? ConnectionTlsPortKey : ConnectionPortKey), user, host, port);
}

// --- The session ------------------------------------------------------------------------------

void DataModelWorkspaceViewModel::OnSessionConnected()
{
    m_host->HideDiagnostics();
    // PrepareAsync calls this without knowing whether the session is connected, so the unconnected
    // case clears the status.
    if (m_session && m_session->IsConnected())
        SetStatus(Message(ConnectedToKey, {m_session->Host()}));
    else
        SetStatus(platform::LocalizedMessage::Empty());
    // Only an empty library is filled from the settings; one already chosen survives a new
    // connection.
    if (m_library.isEmpty())
        SetLibrary(m_settings->Current().WorkspaceSource());
}

QCoro::Task<bool> DataModelWorkspaceViewModel::PrepareAsync(platform::CancellationToken token)
{
    OnSessionConnected();
    // The workspace can be destroyed while the library is being opened, so the guard is made
    // before the wait and tested before any member is used again.
    QPointer<DataModelWorkspaceViewModel> self(this);
    if (!m_library.isEmpty() && CanRunHostAction() && CanUseHost())
        co_await OpenLibraryAsync(std::move(token));
    if (!self)
        co_return false;
    // OnSessionConnected hid the diagnostics at the start, so the answer is false when opening the
    // library brought them up, and a skipped opening counts as success.
    co_return !m_host->IsDiagnosticsVisible();
}

void DataModelWorkspaceViewModel::OnWindowClosed()
{
    ClearPassword();
    m_document->cancelQuit();
}

} // namespace vitrine
