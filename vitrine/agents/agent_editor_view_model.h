#pragma once
// The editor of one agent: a wizard of seven steps over a copy of its definition. The user
// names the agent, picks its tables from the host catalogue of one library, chooses the
// columns the agent may read, describes them, writes rules, notes and examples, and sets the
// run limits. The editor never writes files: the agent panel stores BuildDefinition() and
// drops the editor on save or cancel.
//
// The catalogue comes through the catalogue service given at construction, else through one
// made at the first load over a channel chosen below the UI: the application's data connection
// when it reaches the session's host, else FTP to the session's host with the user and password
// typed here (the password is forgotten once a channel is open). Both then serve the editor's
// whole life.
//
//   auto* editor = new AgentEditorViewModel(definition, session, {connection}, panel);
//   editor->Load();
//   ... store.Save(editor->BuildDefinition());
//
//   QML: editor.libraryText = "shoplib"; editor.loadCatalogCommand.execute()
//        Repeater { model: editor.catalogEntries; delegate: ... item.isSelected ... }
//
// UI thread only.

#include "ledger/data_connection.h"
#include "loupe/model/host_channel.h"
#include "pilot/agents/agent_definition.h"
#include "pilot/runtime/agent_catalog_service.h"
#include "platform/cancellation.h"
#include "vitrine/agents/agent_editor_choices.h"
#include "vitrine/agents/agent_editor_columns.h"
#include "vitrine/agents/agent_editor_guidance.h"
#include "vitrine/agents/agent_editor_tables.h"
#include "vitrine/terminal/terminal_session_view_model.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/object_list_model.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vitrine {

// What the editor reaches the host through; every member may be left empty: no data
// connection (FTP then), no catalogue service (one is made at the first load), the host's
// usual FTP port (the user may type another), the system clock.
struct AgentEditorServices {
    std::shared_ptr<ledger::DataConnection> connection;
    std::shared_ptr<pilot::IAgentCatalogService> catalog;
    int ftpPort = 21;
    std::function<QDateTime()> clock;
};

class VITRINE_EXPORT AgentEditorViewModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the agent panel.")
    Q_PROPERTY(vitrine::ObjectListModel* stepItems READ StepItems CONSTANT)
    Q_PROPERTY(vitrine::ObjectListModel* tables READ Tables CONSTANT)
    Q_PROPERTY(vitrine::ObjectListModel* catalogEntries READ CatalogEntries CONSTANT)
    Q_PROPERTY(vitrine::ObjectListModel* columns READ Columns CONSTANT)
    Q_PROPERTY(vitrine::ObjectListModel* columnDetails READ ColumnDetails CONSTANT)
    Q_PROPERTY(vitrine::ObjectListModel* rules READ Rules CONSTANT)
    Q_PROPERTY(vitrine::ObjectListModel* notes READ Notes CONSTANT)
    Q_PROPERTY(vitrine::ObjectListModel* examples READ Examples CONSTANT)

    // Steps.
    Q_PROPERTY(int step READ Step NOTIFY stepChanged)
    Q_PROPERTY(bool isStep1 READ IsStep1 NOTIFY stepChanged)
    Q_PROPERTY(bool isStep2 READ IsStep2 NOTIFY stepChanged)
    Q_PROPERTY(bool isStep3 READ IsStep3 NOTIFY stepChanged)
    Q_PROPERTY(bool isStep5 READ IsStep5 NOTIFY stepChanged)
    Q_PROPERTY(bool isStep6 READ IsStep6 NOTIFY stepChanged)
    Q_PROPERTY(bool isStep7 READ IsStep7 NOTIFY stepChanged)
    Q_PROPERTY(bool isStep4Or7 READ IsStep4Or7 NOTIFY stepChanged)
    Q_PROPERTY(bool canGoBack READ CanGoBack NOTIFY stepChanged)
    Q_PROPERTY(QString currentStepLabel READ CurrentStepLabel NOTIFY stepChanged)
    Q_PROPERTY(QString previousStepText READ PreviousStepText NOTIFY stepChanged)
    Q_PROPERTY(QString nextStepText READ NextStepText NOTIFY stepChanged)

    // Identity.
    Q_PROPERTY(QString name READ Name WRITE SetName NOTIFY nameChanged)
    Q_PROPERTY(QString description READ Description WRITE SetDescription NOTIFY descriptionChanged)
    Q_PROPERTY(int colorIndex READ ColorIndex WRITE SetColorIndex NOTIFY colorIndexChanged)
    Q_PROPERTY(QString title READ Title NOTIFY titleChanged)
    Q_PROPERTY(bool hasChanges READ HasChanges NOTIFY hasChangesChanged)
    Q_PROPERTY(QString validationText READ ValidationText NOTIFY countsChanged)
    Q_PROPERTY(bool hasValidationText READ HasValidationText NOTIFY countsChanged)
    Q_PROPERTY(QStringList relationTexts READ RelationTexts CONSTANT)
    Q_PROPERTY(bool hasRelations READ HasRelations CONSTANT)

    // The catalogue.
    Q_PROPERTY(QString libraryText READ LibraryText WRITE SetLibraryText NOTIFY libraryTextChanged)
    Q_PROPERTY(int catalogSection READ CatalogSection WRITE SetCatalogSection NOTIFY catalogSectionChanged)
    Q_PROPERTY(bool isAllSection READ IsAllSection NOTIFY catalogSectionChanged)
    Q_PROPERTY(bool isTablesSection READ IsTablesSection NOTIFY catalogSectionChanged)
    Q_PROPERTY(bool isOtherSection READ IsOtherSection NOTIFY catalogSectionChanged)
    Q_PROPERTY(
        QString catalogSearchText READ CatalogSearchText WRITE SetCatalogSearchText NOTIFY catalogSearchTextChanged)
    Q_PROPERTY(QString catalogUser READ CatalogUser WRITE SetCatalogUser NOTIFY catalogUserChanged)
    Q_PROPERTY(QString catalogPassword READ CatalogPassword WRITE SetCatalogPassword NOTIFY catalogPasswordChanged)
    // The port of the host's FTP server the catalogue comes from without a data connection.
    Q_PROPERTY(int ftpPort READ FtpPort WRITE SetFtpPort NOTIFY ftpPortChanged)
    Q_PROPERTY(QString catalogStatusText READ CatalogStatusText NOTIFY catalogStatusTextChanged)
    Q_PROPERTY(bool needsSignIn READ NeedsSignIn NOTIFY signInChanged)
    Q_PROPERTY(bool needsCredentials READ NeedsCredentials NOTIFY signInChanged)
    Q_PROPERTY(bool canLoadCatalog READ CanLoadCatalog NOTIFY signInChanged)
    Q_PROPERTY(QString catalogHint READ CatalogHint NOTIFY signInChanged)
    Q_PROPERTY(bool hasCatalogHint READ HasCatalogHint NOTIFY signInChanged)
    Q_PROPERTY(QString progressText READ ProgressText NOTIFY progressTextChanged)
    Q_PROPERTY(QString statusMessage READ StatusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(bool hasStatusMessage READ HasStatusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(bool isBusy READ IsBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool isNotBusy READ IsNotBusy NOTIFY isBusyChanged)

    // Tables and columns.
    Q_PROPERTY(vitrine::AgentTableItem* selectedTable READ SelectedTable NOTIFY selectedTableChanged)
    Q_PROPERTY(QString selectedTableName READ SelectedTableName NOTIFY selectedTableChanged)
    Q_PROPERTY(QString selectedTableTitle READ SelectedTableTitle NOTIFY selectedTableChanged)
    Q_PROPERTY(bool hasTables READ HasTables NOTIFY countsChanged)
    Q_PROPERTY(bool hasColumns READ HasColumns NOTIFY columnsChanged)
    Q_PROPERTY(QString includedColumnsText READ IncludedColumnsText NOTIFY columnsChanged)
    Q_PROPERTY(QVariant allColumnsIncluded READ AllColumnsIncludedVariant WRITE SetAllColumnsIncludedVariant NOTIFY
            columnsChanged)
    Q_PROPERTY(bool hasColumnDetails READ HasColumnDetails NOTIFY columnDetailsChanged)
    Q_PROPERTY(int suggestedDescriptionCount READ SuggestedDescriptionCount NOTIFY columnDetailsChanged)
    Q_PROPERTY(bool hasSuggestedDescriptions READ HasSuggestedDescriptions NOTIFY columnDetailsChanged)
    Q_PROPERTY(QString suggestedDescriptionsText READ SuggestedDescriptionsText NOTIFY columnDetailsChanged)
    Q_PROPERTY(int describedColumnCount READ DescribedColumnCount NOTIFY countsChanged)
    Q_PROPERTY(int includedColumnCount READ IncludedColumnCount NOTIFY countsChanged)
    Q_PROPERTY(QString descriptionProgressText READ DescriptionProgressText NOTIFY countsChanged)
    Q_PROPERTY(double descriptionProgress READ DescriptionProgress NOTIFY countsChanged)

    // Guidance.
    Q_PROPERTY(bool hasRules READ HasRules NOTIFY countsChanged)
    Q_PROPERTY(bool hasNotes READ HasNotes NOTIFY countsChanged)
    Q_PROPERTY(bool hasExamples READ HasExamples NOTIFY countsChanged)

    // Run settings.
    Q_PROPERTY(int provider READ Provider NOTIFY runSettingsChanged)
    Q_PROPERTY(int modelTier READ ModelTier NOTIFY runSettingsChanged)
    Q_PROPERTY(int answerMode READ AnswerMode NOTIFY runSettingsChanged)
    Q_PROPERTY(int inputMode READ InputMode NOTIFY runSettingsChanged)
    Q_PROPERTY(int maxSteps READ MaxSteps WRITE SetMaxSteps NOTIFY runSettingsChanged)
    Q_PROPERTY(int rowLimit READ RowLimit WRITE SetRowLimit NOTIFY runSettingsChanged)
    Q_PROPERTY(int rowsShown READ RowsShown WRITE SetRowsShown NOTIFY runSettingsChanged)
    Q_PROPERTY(int secondaryLimit READ SecondaryLimit WRITE SetSecondaryLimit NOTIFY runSettingsChanged)
    Q_PROPERTY(bool usesGlobalProvider READ UsesGlobalProvider NOTIFY runSettingsChanged)
    Q_PROPERTY(bool usesApiProvider READ UsesApiProvider NOTIFY runSettingsChanged)
    Q_PROPERTY(bool usesCommandLineProvider READ UsesCommandLineProvider NOTIFY runSettingsChanged)
    Q_PROPERTY(bool usesFirstModel READ UsesFirstModel NOTIFY runSettingsChanged)
    Q_PROPERTY(bool usesSettingsModel READ UsesSettingsModel NOTIFY runSettingsChanged)
    Q_PROPERTY(bool usesLastModel READ UsesLastModel NOTIFY runSettingsChanged)
    Q_PROPERTY(bool checksAnswerNumbers READ ChecksAnswerNumbers NOTIFY runSettingsChanged)
    Q_PROPERTY(bool skipsAnswerNumberCheck READ SkipsAnswerNumberCheck NOTIFY runSettingsChanged)
    Q_PROPERTY(bool usesPushToTalk READ UsesPushToTalk NOTIFY runSettingsChanged)
    Q_PROPERTY(bool usesHandsFree READ UsesHandsFree NOTIFY runSettingsChanged)

    BRIDGE_COMMAND(goToStepCommand, GoToStepCommand, GoToStep(IntegerParameter(parameter)))
    BRIDGE_COMMAND(previousStepCommand, PreviousStepCommand, PreviousStep())
    BRIDGE_COMMAND(nextStepCommand, NextStepCommand, NextStep())
    BRIDGE_COMMAND(
        toggleCatalogEntryCommand, ToggleCatalogEntryCommand, ToggleCatalogEntry(ItemOf<CatalogTableItem>(parameter)))
    BRIDGE_COMMAND(selectTableCommand, SelectTableCommand, SelectTable(ItemOf<AgentTableItem>(parameter)))
    BRIDGE_COMMAND(includeAllColumnsCommand, IncludeAllColumnsCommand, IncludeAllColumns())
    BRIDGE_COMMAND(includeNoColumnsCommand, IncludeNoColumnsCommand, IncludeNoColumns())
    BRIDGE_COMMAND(includeKeyColumnsCommand, IncludeKeyColumnsCommand, IncludeKeyColumns())
    BRIDGE_COMMAND(
        acceptSuggestedDescriptionsCommand, AcceptSuggestedDescriptionsCommand, AcceptSuggestedDescriptions())
    BRIDGE_COMMAND(addRuleCommand, AddRuleCommand, AddRule())
    BRIDGE_COMMAND(removeRuleCommand, RemoveRuleCommand, RemoveRule(ItemOf<AgentTextItem>(parameter)))
    BRIDGE_COMMAND(addNoteCommand, AddNoteCommand, AddNote())
    BRIDGE_COMMAND(removeNoteCommand, RemoveNoteCommand, RemoveNote(ItemOf<AgentTextItem>(parameter)))
    BRIDGE_COMMAND(addExampleCommand, AddExampleCommand, AddExample())
    BRIDGE_COMMAND(removeExampleCommand, RemoveExampleCommand, RemoveExample(ItemOf<AgentExampleItem>(parameter)))
    BRIDGE_COMMAND(setProviderCommand, SetProviderCommand, SetProvider(IntegerParameter(parameter)))
    BRIDGE_COMMAND(setModelTierCommand, SetModelTierCommand, SetModelTier(IntegerParameter(parameter)))
    BRIDGE_COMMAND(setAnswerModeCommand, SetAnswerModeCommand, SetAnswerMode(IntegerParameter(parameter)))
    BRIDGE_COMMAND(setInputModeCommand, SetInputModeCommand, SetInputMode(IntegerParameter(parameter)))
    BRIDGE_COMMAND(cancelCatalogCommand, CancelCatalogCommand, CancelCatalogLoad())
    BRIDGE_COMMAND(saveCommand, SaveCommand, Q_EMIT saveRequested())
    BRIDGE_COMMAND(closeCommand, CloseCommand, Q_EMIT closeRequested())
    Q_PROPERTY(vitrine::AsyncCommand* loadCatalogCommand READ LoadCatalogCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* refreshCatalogCommand READ RefreshCatalogCommand CONSTANT)

public:
    static constexpr qint32 StepCount = 7;
    // CatalogSection: every entry, tables (kind 0) only, the other kinds only.
    enum Section { AllSection = 0, TablesSection = 1, OtherSection = 2 };
    Q_ENUM(Section)

    // {0}: the name (or the untitled text), {1}: the unsaved marker.
    static constexpr const char* TitleNewKey = "AgentEditor.TitleNew";
    static constexpr const char* TitleEditKey = "AgentEditor.TitleEdit";
    static constexpr const char* UntitledKey = "AgentEditor.Untitled";
    static constexpr const char* UnsavedMarker = " *";
    // {0}: a step's label.
    static constexpr const char* PreviousStepKey = "AgentEditor.PreviousStep";
    static constexpr const char* NextStepKey = "AgentEditor.NextStep";
    static constexpr const char* SaveKey = "AgentEditor.Save";
    static constexpr const char* LibraryHintKey = "AgentEditor.LibraryHint";
    static constexpr const char* CredentialsHintKey = "AgentEditor.CredentialsHint";
    // {0}: shown, {1}: in the catalogue, {2}: the library.
    static constexpr const char* CatalogStatusKey = "AgentEditor.CatalogStatus";
    static constexpr const char* CatalogPartialKey = "AgentEditor.CatalogPartial";
    static constexpr const char* CatalogCancelledKey = "AgentEditor.CatalogCancelled";
    // A wait of the channel ran out (no cancel of the user's).
    static constexpr const char* CatalogTimedOutKey = "AgentEditor.CatalogTimedOut";
    // {0}: what went wrong.
    static constexpr const char* CatalogFailedKey = "AgentEditor.CatalogFailed";
    // {0}: the table's qualified name.
    static constexpr const char* SelectedTableTitleKey = "AgentEditor.SelectedTableTitle";
    // {0}: included, {1}: all.
    static constexpr const char* IncludedColumnsKey = "AgentEditor.IncludedColumns";
    // {0}: described, {1}: included.
    static constexpr const char* DescriptionProgressKey = "AgentEditor.DescriptionProgress";
    // {0}: how many.
    static constexpr const char* SuggestedDescriptionsKey = "AgentEditor.SuggestedDescriptions";
    // FROM.COLUMN -> TO.COLUMN
    static constexpr char16_t RelationArrow = u'\u2192';
    static constexpr const char* CrashSource = "agent editor";

    // The seven steps, values 1 to 7.
    static const QList<AgentOptionChoice>& StepChoices();

    // A null session is an ArgumentNullError; the session must outlive the editor. The
    // definition is copied and never changed.
    AgentEditorViewModel(pilot::AgentDefinition definition, TerminalSessionViewModel* session,
        AgentEditorServices services = {}, QObject* parent = nullptr);
    ~AgentEditorViewModel() override;

    const pilot::AgentDefinition& SourceDefinition() const { return m_source; }

    // Fills the editor from the definition; calling it again gives the same state.
    void Load();
    // The definition to store: the source with the edits, its limits held to their ranges.
    pilot::AgentDefinition BuildDefinition() const;

    TypedListModel<AgentOptionItem>* StepItems() const { return m_stepItems; }
    TypedListModel<AgentTableItem>* Tables() const { return m_tables; }
    TypedListModel<CatalogTableItem>* CatalogEntries() const { return m_catalogEntries; }
    TypedListModel<AgentColumnItem>* Columns() const { return m_columns; }
    TypedListModel<AgentColumnEditItem>* ColumnDetails() const { return m_columnDetails; }
    TypedListModel<AgentTextItem>* Rules() const { return m_rules; }
    TypedListModel<AgentTextItem>* Notes() const { return m_notes; }
    TypedListModel<AgentExampleItem>* Examples() const { return m_examples; }

    qint32 Step() const { return m_step; }
    // 1 to 7; any other step changes nothing.
    void GoToStep(qint32 step);
    void PreviousStep() { GoToStep(m_step - 1); }
    void NextStep() { GoToStep(m_step + 1); }
    bool IsStep1() const { return m_step == 1; }
    bool IsStep2() const { return m_step == 2; }
    bool IsStep3() const { return m_step == 3; }
    bool IsStep5() const { return m_step == 5; }
    bool IsStep6() const { return m_step == 6; }
    bool IsStep7() const { return m_step == 7; }
    bool IsStep4Or7() const { return m_step == 4 || m_step == 7; }
    bool CanGoBack() const { return m_step > 1; }
    QString CurrentStepLabel() const;
    QString PreviousStepText() const;
    QString NextStepText() const;

    const QString& Name() const { return m_name; }
    void SetName(const QString& value);
    const QString& Description() const { return m_description; }
    void SetDescription(const QString& value);
    qint32 ColorIndex() const { return m_colorIndex; }
    void SetColorIndex(qint32 value);
    QString Title() const;
    bool HasChanges() const { return m_hasChanges; }
    // The first problem of the definition as it would be saved, or empty.
    QString ValidationText() const;
    bool HasValidationText() const { return !ValidationText().isEmpty(); }
    // The source definition's relations, which the editor shows and keeps as they are.
    QStringList RelationTexts() const;
    bool HasRelations() const { return !m_source.RelationList().isEmpty(); }

    const QString& LibraryText() const { return m_libraryText; }
    void SetLibraryText(const QString& value);
    qint32 CatalogSection() const { return m_catalogSection; }
    void SetCatalogSection(qint32 value);
    bool IsAllSection() const { return m_catalogSection == AllSection; }
    bool IsTablesSection() const { return m_catalogSection == TablesSection; }
    bool IsOtherSection() const { return m_catalogSection == OtherSection; }
    const QString& CatalogSearchText() const { return m_catalogSearchText; }
    void SetCatalogSearchText(const QString& value);
    const QString& CatalogUser() const { return m_catalogUser; }
    void SetCatalogUser(const QString& value);
    const QString& CatalogPassword() const { return m_catalogPassword; }
    void SetCatalogPassword(const QString& value);
    int FtpPort() const { return m_ftpPort; }
    // One outside 1 to 65535 is refused and the port in force announced again.
    void SetFtpPort(int port);
    const QString& CatalogStatusText() const { return m_catalogStatusText; }
    // The data connection does not reach the session's host and no catalogue service exists.
    bool NeedsSignIn() const;
    bool NeedsCredentials() const;
    bool CanLoadCatalog() const;
    QString CatalogHint() const;
    bool HasCatalogHint() const { return !CatalogHint().isEmpty(); }
    // Kept as messages, so that they follow a language switch.
    QString ProgressText() const { return MessageText(m_progressText); }
    QString StatusMessage() const { return MessageText(m_statusMessage); }
    bool HasStatusMessage() const { return !m_statusMessage.IsEmpty(); }
    bool IsBusy() const { return m_isBusy; }
    bool IsNotBusy() const { return !m_isBusy; }
    // The loaded catalogue, if any.
    const std::optional<pilot::AgentCatalog>& Catalog() const { return m_catalog; }

    // Reads the catalogue of the library (trimmed, upper case). Host-channel failures and
    // cancellation end in StatusMessage; anything else is thrown after IsBusy is cleared.
    QCoro::Task<void> LoadCatalogAsync(platform::CancellationToken token);
    // The same after the service's cache was cleared.
    QCoro::Task<void> RefreshCatalogAsync(platform::CancellationToken token);
    // Ends a catalogue load in progress.
    void CancelCatalogLoad();
    AsyncCommand* LoadCatalogCommand();
    AsyncCommand* RefreshCatalogCommand();

    // Adds the entry's table, or removes it when the agent has it; nothing for a missing or
    // unavailable entry.
    void ToggleCatalogEntry(CatalogTableItem* item);
    // Makes the table the selected one and lists its columns; null selects none.
    void SelectTable(AgentTableItem* item);
    AgentTableItem* SelectedTable() const { return m_selectedTable; }
    QString SelectedTableName() const;
    QString SelectedTableTitle() const;
    bool HasTables() const { return m_tables->Count() > 0; }
    bool HasColumns() const { return m_columns->Count() > 0; }
    QString IncludedColumnsText() const;
    // False for no column or none included, true for all, none for some.
    std::optional<bool> AllColumnsIncluded() const;
    // True includes every column; false or none excludes every column.
    void SetAllColumnsIncluded(std::optional<bool> value);
    QVariant AllColumnsIncludedVariant() const;
    void SetAllColumnsIncludedVariant(const QVariant& value);
    void IncludeAllColumns();
    void IncludeNoColumns();
    void IncludeKeyColumns();
    bool HasColumnDetails() const { return m_columnDetails->Count() > 0; }
    int SuggestedDescriptionCount() const;
    bool HasSuggestedDescriptions() const { return SuggestedDescriptionCount() > 0; }
    QString SuggestedDescriptionsText() const;
    void AcceptSuggestedDescriptions();
    // Over the included columns of all the agent's tables.
    int DescribedColumnCount() const;
    int IncludedColumnCount() const;
    QString DescriptionProgressText() const;
    double DescriptionProgress() const;
    // The colour the next table gets: the palette's next free one.
    qint32 NextColorIndex() const;

    bool HasRules() const { return m_rules->Count() > 0; }
    bool HasNotes() const { return m_notes->Count() > 0; }
    bool HasExamples() const { return m_examples->Count() > 0; }
    void AddRule();
    void RemoveRule(AgentTextItem* item);
    void AddNote();
    void RemoveNote(AgentTextItem* item);
    void AddExample();
    void RemoveExample(AgentExampleItem* item);

    qint32 Provider() const { return m_provider; }
    void SetProvider(qint32 value);
    qint32 ModelTier() const { return m_modelTier; }
    void SetModelTier(qint32 value);
    qint32 AnswerMode() const { return m_answerMode; }
    void SetAnswerMode(qint32 value);
    qint32 InputMode() const { return m_inputMode; }
    void SetInputMode(qint32 value);
    qint32 MaxSteps() const { return m_maxSteps; }
    void SetMaxSteps(qint32 value);
    qint32 RowLimit() const { return m_rowLimit; }
    void SetRowLimit(qint32 value);
    qint32 RowsShown() const { return m_rowsShown; }
    void SetRowsShown(qint32 value);
    qint32 SecondaryLimit() const { return m_secondaryLimit; }
    void SetSecondaryLimit(qint32 value);
    bool UsesGlobalProvider() const { return m_provider == 0; }
    bool UsesApiProvider() const { return m_provider == 1; }
    bool UsesCommandLineProvider() const { return m_provider == 2; }
    bool UsesFirstModel() const { return m_modelTier == 0; }
    bool UsesSettingsModel() const { return m_modelTier == 1; }
    bool UsesLastModel() const { return m_modelTier == 2; }
    bool ChecksAnswerNumbers() const { return m_answerMode == 0; }
    bool SkipsAnswerNumberCheck() const { return m_answerMode == 1; }
    bool UsesPushToTalk() const { return m_inputMode == 0; }
    bool UsesHandsFree() const { return m_inputMode == 1; }

    // The editor was changed: notifies every count and flag that edits move.
    void MarkChanged();

Q_SIGNALS:
    void stepChanged();
    void nameChanged();
    void descriptionChanged();
    void colorIndexChanged();
    void titleChanged();
    void hasChangesChanged();
    void libraryTextChanged();
    void catalogSectionChanged();
    void catalogSearchTextChanged();
    void catalogUserChanged();
    void catalogPasswordChanged();
    void ftpPortChanged();
    void catalogStatusTextChanged();
    void signInChanged();
    void progressTextChanged();
    void statusMessageChanged();
    void isBusyChanged();
    void selectedTableChanged();
    void columnsChanged();
    void columnDetailsChanged();
    void countsChanged();
    void runSettingsChanged();
    // The user asked to store the agent, or to leave the editor; the panel does either.
    void saveRequested();
    void closeRequested();

private:
    template <typename T>
    static T* ItemOf(const QVariant& parameter)
    {
        return qobject_cast<T*>(parameter.value<QObject*>());
    }

    QString SessionHost() const;
    bool IsDataConnectionAvailable() const;
    // A service to load with: the one given, or one made here whose channel still serves.
    bool HasUsableService() const;
    // Forgets a service made here and its channel: the next load opens a channel again.
    void DropOwnService();
    void SetHasChanges(bool value);
    void SetIsBusy(bool value);
    void SetProgressText(const platform::LocalizedMessage& value);
    void SetStatusMessage(const platform::LocalizedMessage& value);
    void SetCatalogStatusText(const QString& value);
    void SetStep(qint32 value);
    void NotifySignIn();
    void NotifyCounts();
    void NotifyTexts();
    void ResetFromSource();
    void UpdateCatalogStatusText();
    // The commands' runs: nothing unexpected leaves them, it goes to the crash log and the status.
    QCoro::Task<void> RunCatalogLoadAsync(bool refresh);

    void RebuildCatalogEntries();
    void RebuildColumns();
    void RebuildColumnDetails();
    // Keeps the detail items of columns still included (with their edits), drops the others
    // and adds items for newly included columns, in the table's column order.
    void SyncColumnDetails();
    void WriteBackInclusion();
    void WriteBackDetails();
    void SetInclusion(const std::function<bool(const AgentColumnItem&)>& included);
    AgentTableItem* FindTable(const QString& schema, const QString& name) const;
    void AddTextItem(TypedListModel<AgentTextItem>* list);
    bool RemoveItem(ObjectListModel* list, QObject* item);
    void SetRunValue(qint32& field, qint32 value, bool marks);

    pilot::AgentDefinition m_source;
    QPointer<TerminalSessionViewModel> m_session;
    std::shared_ptr<ledger::DataConnection> m_connection;
    std::shared_ptr<pilot::IAgentCatalogService> m_catalogService;
    // The channel a service made here reads through; kept as long as the service. Over the
    // data connection it serves only while that connection's source is the one it reads.
    std::shared_ptr<loupe::IHostChannel> m_channel;
    std::weak_ptr<ledger::IDataSource> m_channelSource;
    bool m_channelOverConnection = false;
    int m_ftpPort;
    std::function<QDateTime()> m_clock;
    std::optional<pilot::AgentCatalog> m_catalog;
    std::unique_ptr<platform::CancellationSource> m_loadCancellation;

    TypedListModel<AgentOptionItem>* m_stepItems;
    TypedListModel<AgentTableItem>* m_tables;
    TypedListModel<CatalogTableItem>* m_catalogEntries;
    TypedListModel<AgentColumnItem>* m_columns;
    TypedListModel<AgentColumnEditItem>* m_columnDetails;
    TypedListModel<AgentTextItem>* m_rules;
    TypedListModel<AgentTextItem>* m_notes;
    TypedListModel<AgentExampleItem>* m_examples;
    AsyncCommand* m_loadCatalogCommand = nullptr;
    AsyncCommand* m_refreshCatalogCommand = nullptr;

    qint32 m_step = 1;
    QString m_name;
    QString m_description;
    qint32 m_colorIndex = 0;
    QString m_libraryText;
    qint32 m_catalogSection = AllSection;
    QString m_catalogSearchText;
    QString m_catalogUser;
    QString m_catalogPassword;
    QString m_catalogStatusText;
    platform::LocalizedMessage m_progressText;
    platform::LocalizedMessage m_statusMessage;
    QPointer<AgentTableItem> m_selectedTable;
    qint32 m_provider = 0;
    qint32 m_modelTier = 1;
    qint32 m_maxSteps = 0;
    qint32 m_rowLimit = 0;
    qint32 m_rowsShown = 0;
    qint32 m_secondaryLimit = 0;
    qint32 m_answerMode = 0;
    qint32 m_inputMode = 0;
    bool m_hasChanges = false;
    bool m_isBusy = false;
    // Set first in the destructor: a load that the cancel resumes there touches nothing.
    bool m_destroying = false;
};

} // namespace vitrine
