/*
 * Holds the editing state of one agent definition: the source record stays as it was given, edits
 * gather in plain fields and item lists, and BuildDefinition lays them over the source to make a
 * new record. Column edits run from the column items through WriteBackInclusion or
 * WriteBackDetails into the selected table's record, from which both column lists are rebuilt when
 * the selection changes. The constructor sets only the plain fields and the steps; Load fills the
 * tables, rules, notes and examples. User edits end in SetHasChanges, directly or through
 * MarkChanged.
 */
#include "vitrine/agents/agent_editor_view_model.h"

#include "platform/errors.h"
#include "vitrine/toolkit/category_palette.h"
#include "vitrine/toolkit/localization_service.h"

#include <QLocale>

#include <algorithm>

namespace vitrine {

namespace {

QString Key(const char* key)
{
    return QString::fromLatin1(key);
}

// The length test settles many mismatches without building upper-case copies. It also keeps a
// single "ß" from matching "SS", which is what it becomes in upper case.
bool SameName(const QString& a, const QString& b)
{
    // Ordinal, ignoring case, as the host compares its names.
    return a.size() == b.size() && a.toUpper() == b.toUpper();
}

// The texts that are not blank, trimmed; none when no text is left.
pilot::OptionalList<QString> KeptTexts(const QList<AgentTextItem*>& items)
{
    // Order is kept: "  a ", "" and "b" give "a" and "b".
    QList<QString> texts;
    for (const AgentTextItem* item : items) {
        if (item->HasText())
            texts.append(item->Text().trimmed());
    }
    return texts.isEmpty() ? std::nullopt : pilot::OptionalList<QString>(texts);
}

// The catalogue's column texts are offered as suggestions, for the user to accept or edit.
pilot::AgentTable SuggestingDescriptions(const pilot::AgentTable& table)
{
    QList<pilot::AgentColumn> columns = table.ColumnList();
    for (pilot::AgentColumn& column : columns) {
        // Only a text without a recorded source becomes a suggestion. Blank texts, and those whose
        // source is already known, stay as they are.
        if (!column.Description().trimmed().isEmpty() && column.DescriptionSource() == pilot::DescriptionSource::None)
            column = column.WithDescriptionSource(pilot::DescriptionSource::Suggested);
    }
    return table.WithColumns(columns);
}

} // namespace

const QList<AgentOptionChoice>& AgentEditorViewModel::StepChoices()
{
    // Holds keys and not translated texts, so the one list serves every language. Steps count from
    // 1 and the list from 0, so step n stands at index n - 1. The step labels bound their index by
    // StepCount, so the list must have that many entries.
    static const QList<AgentOptionChoice> steps{
        {1, TrKey("AgentEditor.Step1"), TrKey("AgentEditor.Step1Short")},
        {2, TrKey("AgentEditor.Step2"), TrKey("AgentEditor.Step2Short")},
        {3, TrKey("AgentEditor.Step3"), TrKey("AgentEditor.Step3Short")},
        {4, TrKey("AgentEditor.Step4"), TrKey("AgentEditor.Step4Short")},
        {5, TrKey("AgentEditor.Step5"), TrKey("AgentEditor.Step5Short")},
        {6, TrKey("AgentEditor.Step6"), TrKey("AgentEditor.Step6Short")},
        {7, TrKey("AgentEditor.Step7"), TrKey("AgentEditor.Step7Short")},
    };
    return steps;
}

// Needs a session; the data connection may be null, and without a clock the current local time is
// used.
AgentEditorViewModel::AgentEditorViewModel(
    pilot::AgentDefinition definition, TerminalSessionViewModel* session, AgentEditorServices services, QObject* parent)
    : ViewModelBase(parent)
    , m_source(std::move(definition))
    , m_session(session)
    , m_connection(std::move(services.connection))
    , m_catalogService(std::move(services.catalog))
    , m_ftpPort(services.ftpPort)
    , m_clock(services.clock ? std::move(services.clock) : [] { return QDateTime::currentDateTime(); })
    , m_stepItems(new TypedListModel<AgentOptionItem>(true, this))
    , m_tables(new TypedListModel<AgentTableItem>(true, this))
    , m_catalogEntries(new TypedListModel<CatalogTableItem>(true, this))
    , m_columns(new TypedListModel<AgentColumnItem>(true, this))
    , m_columnDetails(new TypedListModel<AgentColumnEditItem>(true, this))
    , m_rules(new TypedListModel<AgentTextItem>(true, this))
    , m_notes(new TypedListModel<AgentTextItem>(true, this))
    , m_examples(new TypedListModel<AgentExampleItem>(true, this))
{
    // Checked before the connect further down uses the session.
    platform::ThrowIfNull(session, "session");
    for (const AgentOptionChoice& choice : StepChoices())
        m_stepItems->Append(new AgentOptionItem(choice));
    // Must come before the step items are updated, because it gives m_step its value.
    ResetFromSource();
    for (AgentOptionItem* item : m_stepItems->ToList())
        item->Update(m_step);
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this,
        &AgentEditorViewModel::NotifyTexts);
    // Whether a sign-in is needed follows the data connection and the session's host.
    if (m_connection)
        connect(m_connection.get(), &ledger::DataConnection::changed, this, &AgentEditorViewModel::NotifySignIn);
    // Connected whether or not there is a data connection, since the session's host can change on
    // its own.
    connect(session, &TerminalSessionViewModel::hostChanged, this, &AgentEditorViewModel::NotifySignIn);
}

AgentEditorViewModel::~AgentEditorViewModel()
{
    // A load still reading ends; its run sees the editor going and touches nothing.
    m_destroying = true;
    // The flag above goes up before the cancel, so whatever the cancel sets off already finds it
    // set.
    CancelCatalogLoad();
}

// Assigns the fields directly and emits nothing, which lets the constructor use it; Load sends the
// signals itself. The item lists and the change mark are left alone.
void AgentEditorViewModel::ResetFromSource()
{
    const pilot::AgentRunSettings& settings = m_source.EffectiveSettings();
    m_name = m_source.Name().isNull() ? QStringLiteral("") : m_source.Name();
    m_description = m_source.Description().isNull() ? QStringLiteral("") : m_source.Description();
    m_colorIndex = m_source.PaletteIndex();
    m_provider = qint32(settings.Provider());
    m_modelTier = qint32(settings.ModelTier());
    m_maxSteps = settings.MaxSteps();
    m_rowLimit = settings.MaxRows();
    m_rowsShown = settings.RowsShown();
    m_secondaryLimit = settings.SpareLimit();
    m_answerMode = qint32(settings.AnswerMode());
    m_inputMode = qint32(settings.ChatMode());
    const QList<pilot::AgentTable>& tables = m_source.TableList();
    // The first table decides the library text; without tables it is empty.
    m_libraryText = tables.isEmpty() ? QStringLiteral("") : tables.first().Library();
    // A stored step out of range is pulled to the nearest valid one, so 0 opens step 1. The step
    // labels index by this value.
    m_step = std::clamp(m_source.EditorStep(), 1, StepCount);
}

// Rebuilds the editor from the source record and so drops edits that were not built into it.
void AgentEditorViewModel::Load()
{
    // Cleared before the tables go, so the selection never points to a table that has left the
    // list.
    m_selectedTable = nullptr;
    m_columns->Clear();
    m_columnDetails->Clear();
    m_tables->Clear();
    for (const pilot::AgentTable& table : m_source.TableList())
        m_tables->Append(new AgentTableItem(table));

    m_rules->Clear();
    m_notes->Clear();
    m_examples->Clear();
    // One callback serves the rules, notes and examples, as each edit to them has the same effect.
    // It captures this, so the items must not call it after the editor is gone.
    const auto marks = [this] { MarkChanged(); };
    for (const QString& rule : m_source.RuleList())
        m_rules->Append(new AgentTextItem(rule, marks));
    for (const QString& note : m_source.HintList())
        m_notes->Append(new AgentTextItem(note, marks));
    for (const pilot::AgentExample& example : m_source.ExampleList())
        m_examples->Append(new AgentExampleItem(example, marks));

    // The setters are bypassed here, because they would mark the editor changed. That is why the
    // signals follow by hand.
    ResetFromSource();
    Q_EMIT nameChanged();
    Q_EMIT descriptionChanged();
    Q_EMIT colorIndexChanged();
    Q_EMIT libraryTextChanged();
    Q_EMIT runSettingsChanged();
    NotifySignIn();
    SetHasChanges(false);
    for (AgentOptionItem* item : m_stepItems->ToList())
        item->Update(m_step);
    Q_EMIT stepChanged();
    NotifyCounts();
    // Selecting fills both column lists, and a null selection empties them. SelectTable does not
    // mark a change, so the mark cleared above stays cleared.
    SelectTable(m_tables->Count() > 0 ? m_tables->At(0) : nullptr);
    RebuildCatalogEntries();
}

// ---- Steps -------------------------------------------------------------------------------

void AgentEditorViewModel::GoToStep(qint32 step)
{
    // An out-of-range step is ignored, not clamped: from step 3, a request for 9 stays on 3.
    if (step < 1 || step > StepCount)
        return;
    SetStep(step);
}

void AgentEditorViewModel::SetStep(qint32 value)
{
    // Takes the value without a range check, which GoToStep does. Moving between steps does not
    // mark the editor changed, although BuildDefinition stores the step.
    if (!SetField(m_step, value))
        return;
    for (AgentOptionItem* item : m_stepItems->ToList())
        item->Update(m_step);
    Q_EMIT stepChanged();
}

QString AgentEditorViewModel::CurrentStepLabel() const
{
    // Step 3 reads index 2. The clamp keeps the index inside the list for any step value.
    return Text(StepChoices()[std::clamp(m_step, 1, StepCount) - 1].LabelKey());
}

QString AgentEditorViewModel::PreviousStepText() const
{
    if (m_step <= 1)
        return QString();
    // The list is zero-based, so the previous step stands at m_step - 2: step 3 reads index 1,
    // which is step 2.
    return FormatText(Key(PreviousStepKey), Text(StepChoices()[std::min(m_step, StepCount) - 2].LabelKey()));
}

QString AgentEditorViewModel::NextStepText() const
{
    // The last step has no successor, so the button text turns into the one for saving.
    if (m_step >= StepCount)
        return Text(Key(SaveKey));
    // No subtraction is needed, as the current step number is already the index of the next one:
    // step 3 reads index 3, which is step 4.
    return FormatText(Key(NextStepKey), Text(StepChoices()[std::max(m_step, 1)].LabelKey()));
}

// ---- Identity ----------------------------------------------------------------------------

void AgentEditorViewModel::SetName(const QString& value)
{
    if (!SetField(m_name, value))
        return;
    Q_EMIT nameChanged();
    // SetHasChanges signals the title only when the mark flips, so later edits of the name need
    // this signal of their own.
    Q_EMIT titleChanged();
    SetHasChanges(true);
    NotifyCounts();
}

void AgentEditorViewModel::SetDescription(const QString& value)
{
    if (!SetField(m_description, value))
        return;
    Q_EMIT descriptionChanged();
    SetHasChanges(true);
}

void AgentEditorViewModel::SetColorIndex(qint32 value)
{
    if (!SetField(m_colorIndex, value))
        return;
    Q_EMIT colorIndexChanged();
    SetHasChanges(true);
}

QString AgentEditorViewModel::Title() const
{
    // Tests for an empty name without trimming, so a name of blanks shows as typed, while building
    // and validation trim it.
    const QString name = m_name.isEmpty() ? Text(Key(UntitledKey)) : m_name;
    const QString marker = m_hasChanges ? Key(UnsavedMarker) : QString();
    // The source's name, not the typed one, decides between the new and the edit title, so the
    // wording does not switch while a new agent is being named.
    return FormatText(Key(m_source.Name().isEmpty() ? TitleNewKey : TitleEditKey), name, marker);
}

void AgentEditorViewModel::SetHasChanges(bool value)
{
    if (!SetField(m_hasChanges, value))
        return;
    Q_EMIT hasChangesChanged();
    // The title carries the unsaved marker and so changes along with the flag.
    Q_EMIT titleChanged();
}

QString AgentEditorViewModel::ValidationText() const
{
    QList<pilot::AgentTable> tables;
    for (const AgentTableItem* item : m_tables->ToList())
        tables.append(item->Table());
    // Checks a temporary copy with the trimmed name and the current tables. Edits to rules, notes,
    // examples or settings are not part of it.
    return MessageText(m_source.WithName(m_name.trimmed()).WithTables(tables).Validate());
}

QStringList AgentEditorViewModel::RelationTexts() const
{
    QStringList texts;
    // Read from the source record and not from the edited tables, so adding or removing a table
    // does not change these texts.
    for (const pilot::AgentRelation& relation : m_source.RelationList()) {
        texts.append(relation.FromTable() + QChar(pilot::AgentTable::PromptSeparator) + relation.FromColumn()
            + QChar(u' ') + QChar(RelationArrow) + QChar(u' ') + relation.ToTable()
            + QChar(pilot::AgentTable::PromptSeparator) + relation.ToColumn());
    }
    return texts;
}

// ---- Building ----------------------------------------------------------------------------

pilot::AgentDefinition AgentEditorViewModel::BuildDefinition() const
{
    // The result starts from the source record, so values that are not set below carry over from
    // it. The editor's own state stays untouched, and its change mark is not cleared.
    QList<pilot::AgentTable> tables;
    for (const AgentTableItem* item : m_tables->ToList())
        tables.append(item->Table());
    QList<pilot::AgentExample> examples;
    for (const AgentExampleItem* item : m_examples->ToList()) {
        // The question decides: an example with only a statement is dropped, one with only a
        // question is kept.
        if (item->HasQuestion())
            examples.append(item->ToExample());
    }
    const QString name = m_name.trimmed();
    // Uses the same name and tables as ValidationText, so the status is Ready exactly when that
    // check reports nothing.
    const bool valid = m_source.WithName(name).WithTables(tables).Validate().IsEmpty();

    using Settings = pilot::AgentRunSettings;
    // The fields hold whatever the setters were given, and ranges are applied only here. Starting
    // from the effective settings keeps values that have no field in the editor.
    const Settings settings = m_source.EffectiveSettings()
                                  .WithProvider(pilot::AgentModelProvider(m_provider))
                                  .WithModelTier(pilot::AgentModelTier(m_modelTier))
                                  .WithAnswerMode(pilot::AgentAnswerMode(m_answerMode))
                                  .WithChatMode(pilot::AgentChatMode(m_inputMode))
                                  .WithMaxSteps(m_maxSteps)
                                  .WithMaxRows(m_rowLimit)
                                  .WithRowsShown(m_rowsShown)
                                  .WithSpareLimit(Settings::SpareLimitRange.Clamp(m_secondaryLimit))
                                  .Clamped();

    // A session that is not connected names no host: the agent keeps the one it had.
    const QString host = SessionHost().trimmed();
    // Empty lists are stored as no list at all. The current step goes along so that an editor made
    // from this definition opens there again, by way of ResetFromSource.
    return m_source.WithName(name)
        .WithDescription(m_description.trimmed())
        .WithPaletteIndex(m_colorIndex)
        .WithModifiedAt(m_clock())
        .WithEditorStep(m_step)
        .WithStatus(valid ? pilot::AgentStatus::Ready : pilot::AgentStatus::Incomplete)
        .WithHostName(host.isEmpty() ? m_source.HostName() : host)
        .WithTables(tables.isEmpty() ? std::nullopt : pilot::OptionalList<pilot::AgentTable>(tables))
        .WithRules(KeptTexts(m_rules->ToList()))
        .WithHints(KeptTexts(m_notes->ToList()))
        .WithExamples(examples.isEmpty() ? std::nullopt : pilot::OptionalList<pilot::AgentExample>(examples))
        .WithRunSettings(settings);
}

// ---- Counts and texts --------------------------------------------------------------------

void AgentEditorViewModel::MarkChanged()
{
    // The change signal is sent only on the first edit, but the counts can differ after every one,
    // so they are announced each time.
    SetHasChanges(true);
    NotifyCounts();
}

void AgentEditorViewModel::NotifyCounts()
{
    Q_EMIT countsChanged();
}

void AgentEditorViewModel::NotifyTexts()
{
    // These texts are composed when read, so announcing them is enough. The catalogue status goes
    // through its own update instead.
    Q_EMIT stepChanged();
    Q_EMIT titleChanged();
    Q_EMIT signInChanged();
    Q_EMIT selectedTableChanged();
    Q_EMIT columnsChanged();
    Q_EMIT columnDetailsChanged();
    Q_EMIT countsChanged();
    Q_EMIT progressTextChanged();
    Q_EMIT statusMessageChanged();
    UpdateCatalogStatusText();
}

QString AgentEditorViewModel::SelectedTableName() const
{
    return m_selectedTable ? m_selectedTable->QualifiedName() : QString();
}

QString AgentEditorViewModel::SelectedTableTitle() const
{
    return FormatText(Key(SelectedTableTitleKey), SelectedTableName());
}

QString AgentEditorViewModel::IncludedColumnsText() const
{
    if (!m_selectedTable)
        return QString();
    const QList<AgentColumnItem*> columns = m_columns->ToList();
    // Counts the column items and not the table's record. With three of five included, the text
    // gets 3 and 5.
    const auto included
        = std::count_if(columns.begin(), columns.end(), [](const AgentColumnItem* item) { return item->IsIncluded(); });
    return FormatText(Key(IncludedColumnsKey), int(included), int(columns.size()));
}

std::optional<bool> AgentEditorViewModel::AllColumnsIncluded() const
{
    const QList<AgentColumnItem*> columns = m_columns->ToList();
    const auto included
        = std::count_if(columns.begin(), columns.end(), [](const AgentColumnItem* item) { return item->IsIncluded(); });
    // Tested first so that an empty column list, where both numbers are 0, counts as not included
    // instead of fully included.
    if (included == 0)
        return false;
    if (included == columns.size())
        return true;
    // Some but not all: three of five gives no value, the partial state of a check box.
    return std::nullopt;
}

QVariant AgentEditorViewModel::AllColumnsIncludedVariant() const
{
    const std::optional<bool> all = AllColumnsIncluded();
    // An invalid variant reaches QML as undefined and stands for the partial state.
    return all ? QVariant(*all) : QVariant();
}

void AgentEditorViewModel::SetAllColumnsIncludedVariant(const QVariant& value)
{
    // The way back from QML: undefined or null becomes no value, which SetAllColumnsIncluded
    // treats as false.
    SetAllColumnsIncluded(value.isValid() && !value.isNull() ? std::optional(value.toBool()) : std::nullopt);
}

int AgentEditorViewModel::SuggestedDescriptionCount() const
{
    // The detail items cover only the included columns of the selected table, so suggestions in
    // other tables are not counted.
    const QList<AgentColumnEditItem*> details = m_columnDetails->ToList();
    return int(std::count_if(
        details.begin(), details.end(), [](const AgentColumnEditItem* item) { return item->IsSuggested(); }));
}

QString AgentEditorViewModel::SuggestedDescriptionsText() const
{
    return FormatText(Key(SuggestedDescriptionsKey), SuggestedDescriptionCount());
}

int AgentEditorViewModel::DescribedColumnCount() const
{
    int described = 0;
    for (const AgentTableItem* item : m_tables->ToList()) {
        // Spans every table of the agent, not just the selected one. Only the text is tested, so a
        // suggestion not yet accepted counts as described.
        for (const pilot::AgentColumn& column : item->Table().IncludedColumns()) {
            if (!column.Description().trimmed().isEmpty())
                ++described;
        }
    }
    return described;
}

int AgentEditorViewModel::IncludedColumnCount() const
{
    int included = 0;
    for (const AgentTableItem* item : m_tables->ToList())
        included += item->IncludedColumnCount();
    return included;
}

QString AgentEditorViewModel::DescriptionProgressText() const
{
    return FormatText(Key(DescriptionProgressKey), DescribedColumnCount(), IncludedColumnCount());
}

double AgentEditorViewModel::DescriptionProgress() const
{
    const int included = IncludedColumnCount();
    // Without included columns the progress is 0, which avoids dividing by zero. The cast keeps
    // the fraction: 3 described of 4 gives 0.75, where integer division would give 0.
    return included == 0 ? 0.0 : double(DescribedColumnCount()) / included;
}

// ---- Guidance ----------------------------------------------------------------------------

void AgentEditorViewModel::AddTextItem(TypedListModel<AgentTextItem>* list)
{
    // Starts blank for the user to fill in. If it stays blank, KeptTexts leaves it out of the
    // built definition.
    list->Append(new AgentTextItem(QString(), [this] { MarkChanged(); }));
    MarkChanged();
}

bool AgentEditorViewModel::RemoveItem(ObjectListModel* list, QObject* item)
{
    // A null item, or one that is not in this list, changes nothing and leaves the change mark
    // alone.
    if (!item || !list->Remove(item))
        return false;
    MarkChanged();
    return true;
}

void AgentEditorViewModel::AddRule()
{
    AddTextItem(m_rules);
}

void AgentEditorViewModel::RemoveRule(AgentTextItem* item)
{
    RemoveItem(m_rules, item);
}

void AgentEditorViewModel::AddNote()
{
    AddTextItem(m_notes);
}

void AgentEditorViewModel::RemoveNote(AgentTextItem* item)
{
    RemoveItem(m_notes, item);
}

void AgentEditorViewModel::AddExample()
{
    // Without a question the new example is left out by BuildDefinition until the user types one.
    m_examples->Append(new AgentExampleItem(pilot::AgentExample(QString()), [this] { MarkChanged(); }));
    MarkChanged();
}

void AgentEditorViewModel::RemoveExample(AgentExampleItem* item)
{
    RemoveItem(m_examples, item);
}

// ---- Run settings ------------------------------------------------------------------------

void AgentEditorViewModel::SetRunValue(qint32& field, qint32 value, bool marks)
{
    // Works on the caller's field by reference. An unchanged value sends no signal and does not
    // mark the editor, whatever the last argument says.
    if (!SetField(field, value))
        return;
    Q_EMIT runSettingsChanged();
    if (marks)
        MarkChanged();
}

void AgentEditorViewModel::SetProvider(qint32 value)
{
    // Passing false leaves the marking to the next line, which runs even if the chosen value is
    // the current one. The other choice settings do the same, while the number settings mark only
    // a real change.
    SetRunValue(m_provider, value, false);
    MarkChanged();
}

void AgentEditorViewModel::SetModelTier(qint32 value)
{
    SetRunValue(m_modelTier, value, false);
    MarkChanged();
}

void AgentEditorViewModel::SetAnswerMode(qint32 value)
{
    SetRunValue(m_answerMode, value, false);
    MarkChanged();
}

void AgentEditorViewModel::SetInputMode(qint32 value)
{
    SetRunValue(m_inputMode, value, false);
    MarkChanged();
}

void AgentEditorViewModel::SetMaxSteps(qint32 value)
{
    // The value is kept as given; BuildDefinition brings it into range.
    SetRunValue(m_maxSteps, value, true);
}

void AgentEditorViewModel::SetRowLimit(qint32 value)
{
    SetRunValue(m_rowLimit, value, true);
}

void AgentEditorViewModel::SetRowsShown(qint32 value)
{
    SetRunValue(m_rowsShown, value, true);
}

void AgentEditorViewModel::SetSecondaryLimit(qint32 value)
{
    SetRunValue(m_secondaryLimit, value, true);
}

// ---- Tables and columns ------------------------------------------------------------------

AgentTableItem* AgentEditorViewModel::FindTable(const QString& schema, const QString& name) const
{
    for (AgentTableItem* item : m_tables->ToList()) {
        // Library and file must both match, since the same file name can occur in several
        // libraries.
        if (SameName(item->Table().Library(), schema) && SameName(item->Table().File(), name))
            return item;
    }
    return nullptr;
}

qint32 AgentEditorViewModel::NextColorIndex() const
{
    // Gathers the colours of the tables now in the list, so one freed by a removed table is no
    // longer counted as used.
    QList<int> used;
    for (const AgentTableItem* item : m_tables->ToList())
        used.append(item->ColorIndex());
    return CategoryPalette::NextColorIndex(used);
}

void AgentEditorViewModel::ToggleCatalogEntry(CatalogTableItem* item)
{
    // An unavailable entry can be neither added nor, if the agent already has its table, removed
    // from here.
    if (!item || !item->IsAvailable())
        return;
    const pilot::AgentCatalogEntry& entry = item->Entry();
    if (AgentTableItem* found = FindTable(entry.Schema(), entry.Name())) {
        // Noted before the selection is cleared, because it decides below whether another table
        // must be selected.
        const bool wasSelected = found == m_selectedTable;
        // The selection is dropped while the table is still in the list, so neither
        // m_selectedTable nor the column lists refer to a removed table.
        if (wasSelected)
            SelectTable(nullptr);
        m_tables->Remove(found);
        item->SetIsSelected(false);
        // The first remaining table takes over, or none. Removing a table that was not selected
        // leaves the selection as it is.
        if (wasSelected)
            SelectTable(m_tables->Count() > 0 ? m_tables->At(0) : nullptr);
    } else {
        auto* added = new AgentTableItem(SuggestingDescriptions(entry.ToAgentTable(NextColorIndex())));
        // Must come before SelectTable, which ignores a table that is not in the list.
        m_tables->Append(added);
        item->SetIsSelected(true);
        SelectTable(added);
    }
    MarkChanged();
}

void AgentEditorViewModel::SelectTable(AgentTableItem* item)
{
    // Null is allowed and clears the selection; a table from outside the list changes nothing.
    if (item && !m_tables->Contains(item))
        return;
    // Sets the flag on every table, so the one selected before loses it.
    for (AgentTableItem* table : m_tables->ToList())
        table->SetIsSelected(table == item);
    // Must be set before the two rebuilds, which read their columns from it. Selecting the same
    // table again still rebuilds both lists.
    m_selectedTable = item;
    Q_EMIT selectedTableChanged();
    RebuildColumns();
    RebuildColumnDetails();
}

void AgentEditorViewModel::RebuildColumns()
{
    QList<QObject*> items;
    if (m_selectedTable) {
        // Makes one item for every column in the table's order; the write-backs pair items and
        // columns by index and depend on this. The callback works on whichever table is selected
        // when it runs, not on the one selected here.
        for (const pilot::AgentColumn& column : m_selectedTable->Table().ColumnList())
            items.append(new AgentColumnItem(column, [this] { WriteBackInclusion(); }));
    }
    m_columns->Reset(items);
    Q_EMIT columnsChanged();
}

void AgentEditorViewModel::RebuildColumnDetails()
{
    QList<QObject*> items;
    if (m_selectedTable) {
        // Only included columns get a detail item, so positions here differ from those in the
        // column list and matching goes by name.
        for (const pilot::AgentColumn& column : m_selectedTable->Table().IncludedColumns())
            items.append(new AgentColumnEditItem(column, [this] { WriteBackDetails(); }));
    }
    m_columnDetails->Reset(items);
    Q_EMIT columnDetailsChanged();
}

void AgentEditorViewModel::SyncColumnDetails()
{
    if (!m_selectedTable)
        return;
    // Reuses the items of columns that stay instead of rebuilding the list, so views keep their
    // rows. With details A and C and column B newly included, A and C remain and a new B is
    // inserted at 1.
    QList<AgentColumnEditItem*> kept = m_columnDetails->ToList();
    QList<AgentColumnEditItem*> wanted;
    for (const pilot::AgentColumn& column : m_selectedTable->Table().IncludedColumns()) {
        const auto existing = std::find_if(kept.begin(), kept.end(),
            [&column](const AgentColumnEditItem* item) { return SameName(item->Name(), column.Name()); });
        if (existing != kept.end()) {
            wanted.append(*existing);
            // A reused item leaves the list, so it is not matched twice and what remains at the
            // end are the columns no longer included.
            kept.erase(existing);
        } else {
            wanted.append(new AgentColumnEditItem(column, [this] { WriteBackDetails(); }));
        }
    }
    // Dropped items go first, so the positions compared below count only items that stay.
    for (AgentColumnEditItem* dropped : kept)
        m_columnDetails->Remove(dropped);
    // After each pass, positions 0 to i hold the wanted items. An item found elsewhere therefore
    // stands further down and moves up.
    for (int i = 0; i < wanted.size(); ++i) {
        const int at = m_columnDetails->IndexOf(wanted[i]);
        if (at < 0)
            m_columnDetails->Insert(i, wanted[i]);
        else if (at != i)
            m_columnDetails->Move(at, i);
    }
    Q_EMIT columnDetailsChanged();
}

void AgentEditorViewModel::WriteBackInclusion()
{
    if (!m_selectedTable)
        return;
    // The table's own columns keep the details written back since the table was selected;
    // only their inclusion comes from the column items, which stand in the same order.
    QList<pilot::AgentColumn> columns = m_selectedTable->Table().ColumnList();
    const QList<AgentColumnItem*> items = m_columns->ToList();
    // Bounded by both sizes, so lists of unequal length cannot be read past the end.
    for (int i = 0; i < columns.size() && i < items.size(); ++i) {
        items[i]->ApplyIncluded();
        columns[i] = columns[i].WithIncluded(items[i]->IsIncluded());
    }
    // Must come before SyncColumnDetails, which reads the included columns from the new record.
    m_selectedTable->ReplaceTable(m_selectedTable->Table().WithColumns(columns));
    Q_EMIT columnsChanged();
    SyncColumnDetails();
    MarkChanged();
}

void AgentEditorViewModel::WriteBackDetails()
{
    if (!m_selectedTable)
        return;
    QList<pilot::AgentColumn> columns = m_selectedTable->Table().ColumnList();
    for (AgentColumnEditItem* item : m_columnDetails->ToList()) {
        const pilot::AgentColumn edited = item->ToColumn();
        for (pilot::AgentColumn& column : columns) {
            // Matched by name because excluded columns have no detail item: with B excluded from
            // A, B and C, detail 1 is C and not B. The inclusion is taken from the table's column,
            // so editing details cannot change it.
            if (SameName(column.Name(), edited.Name()))
                column = edited.WithIncluded(column.Included());
        }
    }
    m_selectedTable->ReplaceTable(m_selectedTable->Table().WithColumns(columns));
    // The column list shows the descriptions too.
    const QList<AgentColumnItem*> items = m_columns->ToList();
    // Columns and items share one order here, so the index is enough to pair them.
    for (int i = 0; i < columns.size() && i < items.size(); ++i)
        items[i]->ReplaceColumn(columns[i]);
    Q_EMIT columnDetailsChanged();
    MarkChanged();
}

void AgentEditorViewModel::SetInclusion(const std::function<bool(const AgentColumnItem&)>& included)
{
    // A write-back may run from inside this loop. It replaces the table's record but does not
    // reset the column list, so the items being walked stay in place.
    for (AgentColumnItem* item : m_columns->ToList())
        item->SetIsIncluded(included(*item));
    // Marks the editor even when no column changed its state.
    MarkChanged();
}

void AgentEditorViewModel::SetAllColumnsIncluded(std::optional<bool> value)
{
    // No value counts as false, so the partial state leads to no column being included.
    const bool include = value.value_or(false);
    SetInclusion([include](const AgentColumnItem&) { return include; });
}

void AgentEditorViewModel::IncludeAllColumns()
{
    SetInclusion([](const AgentColumnItem&) { return true; });
}

void AgentEditorViewModel::IncludeNoColumns()
{
    SetInclusion([](const AgentColumnItem&) { return false; });
}

void AgentEditorViewModel::IncludeKeyColumns()
{
    // Also takes out the other columns: a key ID and a plain NAME leave only ID. A table without
    // key columns ends up with none included.
    SetInclusion([](const AgentColumnItem& item) { return item.IsKey(); });
}

void AgentEditorViewModel::AcceptSuggestedDescriptions()
{
    // Reaches only the included columns of the selected table; suggestions in other tables wait
    // until those are selected.
    for (AgentColumnEditItem* item : m_columnDetails->ToList())
        item->AcceptSuggestion();
    // The sources are the table's too.
    WriteBackDetails();
}

} // namespace vitrine
