// The entries in step with the tables, the include switches, the entry panel (the selected
// entry's settings) and the select/omit rules with their editors.

#include "loupe/model/entry_group_text.h"
#include "platform/text.h"
#include "vitrine/toolkit/key_text.h"
#include "vitrine/workspace/workspace_entry_editor.h"

#include "vitrine/workspace/data_model_workspace_view_model.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

namespace vitrine {

namespace {

// The key by which a field finds its former entry: table "Orders" and field "Id" give "ORDERS.ID",
// so a change of case alone still matches.
QString EntryKey(const QString& table, const QString& field)
{
    return platform::ToUpperInvariant(table + u'.' + field);
}

// The entry's settings on another node of the same table.
void CopySettings(const loupe::ModelEntry& from, loupe::ModelEntry& to)
{
    // The settings are copied one by one, so a setting added to ModelEntry must be added here too
    // or it is lost when a table is read again. The selection flag is left out on purpose of the
    // match: the copy starts unselected.
    to.SetIsIncluded(from.IsIncluded());
    to.SetName(from.Name());
    to.SetKeyPosition(from.KeyPosition());
    to.SetFlags(from.Flags());
    to.SetUsage(from.Usage());
    to.SetFormat(from.Format());
    to.SetJoinReference(from.JoinReference());
    to.SetLength(from.Length());
    to.SetDataType(from.DataType());
    to.SetDecimals(from.Decimals());
    to.SetHeading(from.Heading());
    to.SetText(from.Text());
}

// Whether the entries are those of the tables' fields already, one each and in that order (a
// document read as it was saved): nothing then needs matching by name.
bool InStep(const QList<loupe::ModelEntryPtr>& entries, const QList<loupe::TableNodePtr>& ordered)
{
    // Counts through the entries across all tables and is not set back between them, so the
    // entries must follow the tables' order as well as the fields'.
    qsizetype next = 0;
    for (const loupe::TableNodePtr& node : ordered) {
        for (const loupe::FieldDefinition& field : node->Fields()) {
            // Fewer entries than fields, as when a table has just been added.
            if (next >= entries.size())
                return false;
            const loupe::ModelEntry& entry = *entries[next++];
            // Nodes are compared by identity, so a table read again into a new node is out of step
            // even when its fields are the same. The names must match in case too, unlike in
            // EntryKey.
            if (entry.Node() != node || entry.FieldName() != field.Name())
                return false;
        }
    }
    // Entries left over also mean out of step: with two fields and three entries, next stops at 2
    // and the result is false.
    return next == entries.size();
}

// An entry for each field of the tables in order: the one it had (by table and field name,
// whatever the case), else a new one.
QList<loupe::ModelEntryPtr> Matched(
    const QList<loupe::ModelEntryPtr>& previous, const QList<loupe::TableNodePtr>& ordered)
{
    QHash<QString, loupe::ModelEntryPtr> byKey;
    for (const loupe::ModelEntryPtr& entry : previous) {
        const QString key = EntryKey(entry->TableName(), entry->FieldName());
        // The first entry of a key wins, since a plain insert would replace it with the later one.
        if (!byKey.contains(key))
            byKey.insert(key, entry);
    }
    QList<loupe::ModelEntryPtr> entries;
    for (const loupe::TableNodePtr& node : ordered) {
        for (const loupe::FieldDefinition& field : node->Fields()) {
            // Taking the entry out of the hash means it is handed out once. If two fields give the
            // same key, the second finds nothing and gets a new entry, so the same object never
            // appears twice in the list. An absent key gives null.
            const loupe::ModelEntryPtr known = byKey.take(EntryKey(node->Name(), field.Name()));
            // Same node: the entry object itself is kept, and with it its settings and the
            // selection that points to it.
            if (known && known->Node() == node) {
                entries.append(known);
                continue;
            }
            // An entry known under another node cannot be kept, as it still refers to the old one.
            // A new entry is made on the present node and only the settings move over.
            auto entry = std::make_shared<loupe::ModelEntry>(node, field);
            // A table read again (its name differing in case only) keeps what its fields had.
            if (known)
                CopySettings(*known, *entry);
            entries.append(entry);
        }
    }
    // Whatever is still in the hash belonged to fields or tables that are gone, and is dropped
    // with it.
    return entries;
}

} // namespace

WorkspaceEntryEditor::WorkspaceEntryEditor(DataModelWorkspaceViewModel& workspace)
    : ViewModelBase(&workspace)
    , m_workspace(workspace)
    , m_entriesModel(new ObjectListModel(false, this))
    , m_entryGroupLists(new TypedListModel<EntryGroupListEditorViewModel>(true, this))
{
}

void WorkspaceEntryEditor::Clear()
{
    // The entries are shared pointers and may live on elsewhere, so they are disconnected before
    // the list lets go of them. A later change to one must not mark this workspace modified.
    for (const loupe::ModelEntryPtr& entry : std::as_const(m_entries))
        disconnect(entry.get(), nullptr, this, nullptr);
    m_entries.clear();
    m_entriesModel->Clear();
}

void WorkspaceEntryEditor::RefreshTexts()
{
    // The texts are put together when they are read, so signalling the change is enough to have
    // them read again in the new language.
    Q_EMIT entriesStateChanged();
    Q_EMIT entryGroupsChanged();
}

// --- Entries ----------------------------------------------------------------------------------

void WorkspaceEntryEditor::SubscribeEntry(const loupe::ModelEntryPtr& entry)
{
    // The handler keeps a plain pointer, used only for the comparison below. A shared pointer held
    // by a connection on the entry itself would keep that entry alive for as long as the
    // connection lasts.
    const loupe::ModelEntry* raw = entry.get();
    connect(entry.get(), &loupe::ModelEntry::propertyChanged, this, [this, raw](const QString& property) {
        // Selecting an entry changes nothing that is saved.
        if (property == u"IsSelected")
            return;
        OnEntryPropertyChanged();
        // The panel shows the selected entry only, so changes to other entries do not refresh it.
        if (raw == m_selectedEntry.get())
            NotifySelectedEntry();
    });
}

// To be called after the tables or their fields change and after SetEntries, which neither
// subscribes the entries nor fills the list model. Calling it again without a change keeps the
// same entry objects.
void WorkspaceEntryEditor::SyncEntries()
{
    // Entries that stay are subscribed again below. Without this step each sync would add one more
    // connection, and a single change would be handled several times.
    for (const loupe::ModelEntryPtr& entry : std::as_const(m_entries))
        disconnect(entry.get(), nullptr, this, nullptr);
    // The primary table first, then the others in their order, each once.
    QList<loupe::TableNodePtr> ordered;
    // Room for one more than the tables, for a primary table that might not be among them.
    ordered.reserve(m_workspace.Tables().size() + 1);
    QSet<const loupe::TableNode*> placed;
    placed.reserve(m_workspace.Tables().size() + 1);
    const auto place = [&ordered, &placed](const loupe::TableNodePtr& node) {
        // The primary table is placed first and may come up again in the loop over the tables,
        // where it is skipped. A missing primary table is null and is skipped as well.
        if (node && !placed.contains(node.get())) {
            placed.insert(node.get());
            ordered.append(node);
        }
    };
    place(m_workspace.PrimaryTable());
    for (const loupe::TableNodePtr& node : m_workspace.Tables())
        place(node);
    // The common case, nothing changed, keeps the list as it is and avoids building the hash.
    const QList<loupe::ModelEntryPtr> entries = InStep(m_entries, ordered) ? m_entries : Matched(m_entries, ordered);
    // The selection is dropped while m_entries still holds the old list, so that SelectEntry
    // clears the flags of the old entries. An entry made anew for a table read again is not the
    // selected object, so the selection goes even though the settings were carried over.
    if (m_selectedEntry && !entries.contains(m_selectedEntry))
        SelectEntry(nullptr);
    m_entries = entries;
    QList<QObject*> objects;
    for (const loupe::ModelEntryPtr& entry : std::as_const(m_entries)) {
        SubscribeEntry(entry);
        // The model is given plain pointers, and m_entries is what keeps the entries alive behind
        // them.
        objects.append(entry.get());
    }
    m_entriesModel->Reset(objects);
    Q_EMIT entriesStateChanged();
    m_workspace.Pages()->NotifyPages();
}

void WorkspaceEntryEditor::OnEntryPropertyChanged()
{
    // Handles every entry property but the selection flag. The include counts are signalled even
    // for other properties, as the handler is not told which one changed.
    m_workspace.MarkModified();
    Q_EMIT entriesStateChanged();
}

// Turns the plain pointer a view holds into the shared one the list owns. A pointer that is not in
// the list gives null, and through selectEntry that clears the selection.
loupe::ModelEntryPtr WorkspaceEntryEditor::EntryPtr(const loupe::ModelEntry* entry) const
{
    for (const loupe::ModelEntryPtr& candidate : m_entries) {
        if (candidate.get() == entry)
            return candidate;
    }
    return nullptr;
}

QString WorkspaceEntryEditor::IncludedEntryCountText() const
{
    const auto included = std::count_if(
        m_entries.cbegin(), m_entries.cend(), [](const loupe::ModelEntryPtr& entry) { return entry->IsIncluded(); });
    // Written in the default locale, with its group separators: 1234 becomes "1,234" in US
    // English.
    return QLocale().toString(qlonglong(included));
}

QString WorkspaceEntryEditor::ModelCountsText() const
{
    return FormatText(Latin1(ModelCountsKey), int(m_workspace.Tables().size()), int(m_workspace.Relations().size()),
        IncludedEntryCountText());
}

// Three states for one check box. Of five entries, none included gives false, five give true and
// three give no value.
std::optional<bool> WorkspaceEntryEditor::AllEntriesIncluded() const
{
    if (m_entries.isEmpty())
        return std::nullopt;
    const auto included = std::count_if(
        m_entries.cbegin(), m_entries.cend(), [](const loupe::ModelEntryPtr& entry) { return entry->IsIncluded(); });
    if (included == 0)
        return false;
    if (included == m_entries.size())
        return true;
    return std::nullopt;
}

void WorkspaceEntryEditor::SetAllEntriesIncluded(bool included)
{
    // One edit scope around the loop makes the whole switch a single undo step instead of one per
    // entry.
    EditScope edit = m_workspace.BeginEdit();
    for (const loupe::ModelEntryPtr& entry : std::as_const(m_entries))
        entry->SetIsIncluded(included);
    // Sent even when no entry changed, so that a check box bound to the state reads it again.
    Q_EMIT entriesStateChanged();
}

QVariant WorkspaceEntryEditor::AllEntriesIncludedValue() const
{
    const std::optional<bool> all = AllEntriesIncluded();
    // Mixed or no entries become an invalid variant, which QML sees as undefined.
    return all ? QVariant(*all) : QVariant();
}

void WorkspaceEntryEditor::SetAllEntriesIncludedValue(const QVariant& value)
{
    // The undefined state of the check box is only ever shown and never applied: an invalid or
    // null value leaves the entries alone.
    if (value.isValid() && !value.isNull())
        SetAllEntriesIncluded(value.toBool());
}

// --- The entry panel --------------------------------------------------------------------------

void WorkspaceEntryEditor::SelectEntry(loupe::ModelEntryPtr entry)
{
    // The flag is set on every entry in the list, which keeps at most one of them selected; null
    // clears them all. The entry passed should be one of m_entries, since no other gets its flag
    // set.
    for (const loupe::ModelEntryPtr& candidate : std::as_const(m_entries))
        candidate->SetIsSelected(candidate == entry);
    // Selecting the same entry again sends no signal, so the panel is not refreshed for nothing.
    if (SetField(m_selectedEntry, entry))
        NotifySelectedEntry();
}

void WorkspaceEntryEditor::NotifySelectedEntry()
{
    Q_EMIT selectedEntryChanged();
}

QString WorkspaceEntryEditor::SelectedEntryCaption() const
{
    return m_selectedEntry ? m_selectedEntry->TableName() + u'.' + m_selectedEntry->FieldName() : QString();
}

QVariantList WorkspaceEntryEditor::FormatKindOptionList() const
{
    QVariantList list;
    for (const FormatKindOption& option : FormatKindOptions())
        list.append(QVariant::fromValue(option));
    return list;
}

QVariantList WorkspaceEntryEditor::UsageOptionList() const
{
    QVariantList list;
    for (const FieldUsageOption& option : UsageOptions())
        list.append(QVariant::fromValue(option));
    return list;
}

// Gives an option in every case: None without an entry, and the first of the list for a kind that
// has no option. The list of options must therefore not be empty.
FormatKindOption WorkspaceEntryEditor::SelectedFormatKindOption() const
{
    const loupe::FormatKind kind = m_selectedEntry ? m_selectedEntry->Format().Kind() : loupe::FormatKind::None;
    for (const FormatKindOption& option : FormatKindOptions()) {
        if (option.Value() == kind)
            return option;
    }
    return FormatKindOptions().first();
}

void WorkspaceEntryEditor::SetSelectedFormatKindOption(const std::optional<FormatKindOption>& option)
{
    // Choosing the kind the entry already has stops here. Going on would replace the format below
    // and lose its fields, start and length.
    if (!m_selectedEntry || !option || option->Value() == m_selectedEntry->Format().Kind())
        return;
    {
        EditScope edit = m_workspace.BeginEdit();
        // A new kind does not take over the old parameters. It starts with the entry's own field
        // as the only one, start 1, length 0 and no object name; None goes back to the default
        // format.
        if (option->Value() == loupe::FormatKind::None)
            m_selectedEntry->SetFormat(loupe::FormatSpec::Default());
        else
            m_selectedEntry->SetFormat(
                loupe::FormatSpec(option->Value(), QStringList{m_selectedEntry->FieldName()}, 1, 0, QString()));
    }
    // The inner block has ended the edit by now, so the panel reads the finished state.
    NotifySelectedEntry();
}

QVariant WorkspaceEntryEditor::SelectedFormatKindOptionValue() const
{
    return QVariant::fromValue(SelectedFormatKindOption());
}

void WorkspaceEntryEditor::SetSelectedFormatKindOptionValue(const QVariant& option)
{
    if (option.canConvert<FormatKindOption>())
        SetSelectedFormatKindOption(option.value<FormatKindOption>());
}

// Unlike the format kind there is no fallback: no entry, or a usage without an option, gives no
// value.
std::optional<FieldUsageOption> WorkspaceEntryEditor::SelectedUsageOption() const
{
    if (!m_selectedEntry)
        return std::nullopt;
    for (const FieldUsageOption& option : UsageOptions()) {
        if (option.Value() == m_selectedEntry->Usage())
            return option;
    }
    return std::nullopt;
}

void WorkspaceEntryEditor::SetSelectedUsageOption(const std::optional<FieldUsageOption>& option)
{
    // Stops before the edit scope is opened, so choosing the present usage again does not start an
    // edit.
    if (!m_selectedEntry || !option || option->Value() == m_selectedEntry->Usage())
        return;
    {
        EditScope edit = m_workspace.BeginEdit();
        m_selectedEntry->SetUsage(option->Value());
    }
    NotifySelectedEntry();
}

QVariant WorkspaceEntryEditor::SelectedUsageOptionValue() const
{
    const auto option = SelectedUsageOption();
    return option ? QVariant::fromValue(*option) : QVariant();
}

void WorkspaceEntryEditor::SetSelectedUsageOptionValue(const QVariant& option)
{
    if (option.canConvert<FieldUsageOption>())
        SetSelectedUsageOption(option.value<FieldUsageOption>());
}

bool WorkspaceEntryEditor::IsFormatKind(loupe::FormatKind kind) const
{
    return m_selectedEntry && m_selectedEntry->Format().Kind() == kind;
}

// The one way in for the panel's setters: without a selected entry they do nothing, else the
// change runs inside an edit scope and the panel is told afterwards. The function is called at
// once and not kept, which is why callers may capture their locals by reference.
void WorkspaceEntryEditor::UpdateSelectedEntry(const std::function<void(loupe::ModelEntry&)>& change)
{
    if (!m_selectedEntry)
        return;
    {
        EditScope edit = m_workspace.BeginEdit();
        change(*m_selectedEntry);
    }
    NotifySelectedEntry();
}

void WorkspaceEntryEditor::UpdateSelectedEntryFormat(
    const std::function<loupe::FormatSpec(const loupe::FormatSpec&)>& change)
{
    // A format is replaced as a whole: the function gets the present one and returns the changed
    // one, so the parts it does not touch carry over.
    UpdateSelectedEntry([&change](loupe::ModelEntry& entry) { entry.SetFormat(change(entry.Format())); });
}

QString WorkspaceEntryEditor::FormatParameters() const
{
    return m_selectedEntry ? m_selectedEntry->Format().FieldsOrEmpty().join(u' ') : QString();
}

void WorkspaceEntryEditor::SetFormatParameters(const QString& text)
{
    // Splits at blanks and commas only, and is built once. "A, B" splits into "A", an empty part
    // and "B"; the loop drops the empty one, leaving A and B.
    static const QRegularExpression separators(QStringLiteral("[ ,]"));
    QStringList fields;
    for (const QString& part : text.split(separators)) {
        if (!part.isEmpty())
            fields.append(part);
    }
    // Replaces the whole field list, so an empty text leaves the format without fields.
    UpdateSelectedEntryFormat([&fields](const loupe::FormatSpec& format) { return format.WithFields(fields); });
}

QString WorkspaceEntryEditor::FormatFirstParameter() const
{
    if (!m_selectedEntry)
        return QString();
    const QStringList& fields = m_selectedEntry->Format().FieldsOrEmpty();
    return fields.isEmpty() ? QString() : fields.first();
}

// The text becomes the only field: setting X on a format with the fields A, B and C leaves just X.
// A blank text gives a list with one empty name, not an empty list.
void WorkspaceEntryEditor::SetFormatFirstParameter(const QString& text)
{
    const QString field = text.trimmed();
    UpdateSelectedEntryFormat(
        [&field](const loupe::FormatSpec& format) { return format.WithFields(QStringList{field}); });
}

int WorkspaceEntryEditor::FormatNumber1() const
{
    // Without an entry this is 1, the start a newly chosen format kind also gets.
    return m_selectedEntry ? m_selectedEntry->Format().Start() : 1;
}

void WorkspaceEntryEditor::SetFormatNumber1(int value)
{
    UpdateSelectedEntryFormat([value](const loupe::FormatSpec& format) { return format.WithStart(value); });
}

int WorkspaceEntryEditor::FormatNumber2() const
{
    return m_selectedEntry ? m_selectedEntry->Format().Length() : 0;
}

void WorkspaceEntryEditor::SetFormatNumber2(int value)
{
    UpdateSelectedEntryFormat([value](const loupe::FormatSpec& format) { return format.WithLength(value); });
}

QString WorkspaceEntryEditor::FormatObjectName() const
{
    return m_selectedEntry ? m_selectedEntry->Format().ObjectName() : QString();
}

void WorkspaceEntryEditor::SetFormatObjectName(const QString& text)
{
    // The object name is trimmed and upper-cased, while heading, text and name go to the entry as
    // typed.
    const QString name = platform::ToUpperInvariant(text.trimmed());
    UpdateSelectedEntryFormat([&name](const loupe::FormatSpec& format) { return format.WithObjectName(name); });
}

QString WorkspaceEntryEditor::EntryHeading() const
{
    return m_selectedEntry ? m_selectedEntry->Heading() : QString();
}

void WorkspaceEntryEditor::SetEntryHeading(const QString& text)
{
    UpdateSelectedEntry([&text](loupe::ModelEntry& entry) { entry.SetHeading(text); });
}

QString WorkspaceEntryEditor::EntryText() const
{
    return m_selectedEntry ? m_selectedEntry->Text() : QString();
}

void WorkspaceEntryEditor::SetEntryText(const QString& text)
{
    UpdateSelectedEntry([&text](loupe::ModelEntry& entry) { entry.SetText(text); });
}

int WorkspaceEntryEditor::EntryJoinReference() const
{
    return m_selectedEntry ? m_selectedEntry->JoinReference() : 0;
}

void WorkspaceEntryEditor::SetEntryJoinReference(int value)
{
    UpdateSelectedEntry([value](loupe::ModelEntry& entry) { entry.SetJoinReference(value); });
}

int WorkspaceEntryEditor::EntryLength() const
{
    return m_selectedEntry ? m_selectedEntry->Length() : 0;
}

void WorkspaceEntryEditor::SetEntryLength(int value)
{
    UpdateSelectedEntry([value](loupe::ModelEntry& entry) { entry.SetLength(value); });
}

int WorkspaceEntryEditor::EntryDecimals() const
{
    return m_selectedEntry ? m_selectedEntry->Decimals() : -1;
}

void WorkspaceEntryEditor::SetEntryDecimals(int value)
{
    UpdateSelectedEntry([value](loupe::ModelEntry& entry) { entry.SetDecimals(value); });
}

QString WorkspaceEntryEditor::EntryDataType() const
{
    if (!m_selectedEntry)
        return QString();
    const QChar type = m_selectedEntry->DataType();
    // Both a blank and a NUL count as no type and are shown as an empty text.
    return type == QChar(u' ') || type == QChar(u'\0') ? QString() : QString(type);
}

void WorkspaceEntryEditor::SetEntryDataType(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Only the first character counts and its case is kept: "  Ab" gives 'A'. An empty text stores
    // a blank, which EntryDataType turns back into an empty one.
    const QChar type = trimmed.isEmpty() ? QChar(u' ') : trimmed.at(0);
    UpdateSelectedEntry([type](loupe::ModelEntry& entry) { entry.SetDataType(type); });
}

QString WorkspaceEntryEditor::EntryName() const
{
    return m_selectedEntry ? m_selectedEntry->Name() : QString();
}

void WorkspaceEntryEditor::SetEntryName(const QString& value)
{
    UpdateSelectedEntry([&value](loupe::ModelEntry& entry) { entry.SetName(value); });
}

int WorkspaceEntryEditor::EntryKeyPosition() const
{
    return m_selectedEntry ? m_selectedEntry->KeyPosition() : 0;
}

void WorkspaceEntryEditor::SetEntryKeyPosition(int value)
{
    // An entry that leaves the key must not stay descending. Both changes are made in one edit, so
    // a single undo brings back the position and the direction together.
    UpdateSelectedEntry([value](loupe::ModelEntry& entry) {
        entry.SetKeyPosition(value);
        if (!entry.IsKey())
            entry.SetDescending(false);
    });
}

bool WorkspaceEntryEditor::EntryDescending() const
{
    return m_selectedEntry && m_selectedEntry->Descending();
}

void WorkspaceEntryEditor::SetEntryDescending(bool value)
{
    // Asking for descending on an entry outside the key stores false, which keeps the same rule as
    // SetEntryKeyPosition.
    UpdateSelectedEntry([value](loupe::ModelEntry& entry) { entry.SetDescending(value && entry.IsKey()); });
}

// --- Select/omit rules ------------------------------------------------------------------------

void WorkspaceEntryEditor::AddEntryGroupList(int kind, const QString& firstFieldName)
{
    {
        EditScope edit = m_workspace.BeginEdit();
        // Only kind 1 gives an omit list; every other value gives a select list. The editor
        // reports its own edits through the callback, which captures this object, so the editor
        // must not call it after this object is gone.
        m_entryGroupLists->Append(new EntryGroupListEditorViewModel([this] { OnEntryGroupsChanged(); },
            kind == 1 ? loupe::SelectOmitKind::Omit : loupe::SelectOmitKind::Select, firstFieldName));
        // The panel is turned to the rules and shown, so the new list is in view when the edit
        // ends.
        m_workspace.SetBottomPanelPage(BottomPanelPage::EntryGroups);
        m_workspace.SetIsBottomPanelVisible(true);
        m_workspace.EnsureBottomHeight();
        RenumberEntryGroupLists();
        OnEntryGroupsChanged();
    }
}

void WorkspaceEntryEditor::RemoveEntryGroupList(EntryGroupListEditorViewModel* editor)
{
    // Covers both a command parameter that was no editor and an editor that has already left the
    // list.
    if (editor == nullptr || !m_entryGroupLists->Contains(editor))
        return;
    EditScope edit = m_workspace.BeginEdit();
    m_entryGroupLists->Remove(editor);
    RenumberEntryGroupLists();
    OnEntryGroupsChanged();
}

void WorkspaceEntryEditor::DuplicateEntryGroupList(EntryGroupListEditorViewModel* editor)
{
    const int index = editor == nullptr ? -1 : m_entryGroupLists->IndexOf(editor);
    if (index < 0)
        return;
    EditScope edit = m_workspace.BeginEdit();
    // The copy is built from the editor's model, so the two share no conditions, and goes right
    // after the original: a list at index 1 has its copy at index 2.
    m_entryGroupLists->Insert(
        index + 1, new EntryGroupListEditorViewModel([this] { OnEntryGroupsChanged(); }, editor->ToModel()));
    RenumberEntryGroupLists();
    OnEntryGroupsChanged();
}

void WorkspaceEntryEditor::MoveEntryGroupList(EntryGroupListEditorViewModel* editor, int delta)
{
    const int index = editor == nullptr ? -1 : m_entryGroupLists->IndexOf(editor);
    const int target = index + delta;
    // Stops at both ends: moving the first list up gives target -1, and moving the last of three
    // down gives 3, which equals the count. An unknown editor has index -1 and is turned away
    // whatever the delta.
    if (index < 0 || target < 0 || target >= m_entryGroupLists->Count())
        return;
    EditScope edit = m_workspace.BeginEdit();
    m_entryGroupLists->Move(index, target);
    RenumberEntryGroupLists();
    OnEntryGroupsChanged();
}

// Numbers run from 1 in list order, so this must follow every insert, removal or move.
void WorkspaceEntryEditor::RenumberEntryGroupLists()
{
    const QList<EntryGroupListEditorViewModel*> editors = m_entryGroupLists->ToList();
    for (int i = 0; i < int(editors.size()); ++i)
        editors[i]->SetNumber(i + 1);
}

void WorkspaceEntryEditor::OnEntryGroupsChanged()
{
    // Validation writes to the items, and their editors may report that as an edit. Without this
    // check the report would start another validation from within the first.
    if (m_validating)
        return;
    // The conditions are checked before the signal goes out, so whoever reads them on it sees
    // their new marks.
    ValidateEntryGroups();
    Q_EMIT entryGroupsChanged();
    // A query result belongs to the rules it was run with, so it is cleared as soon as they
    // change.
    m_workspace.Host()->ClearModelQueryResult();
    m_workspace.MarkModified();
}

void WorkspaceEntryEditor::ValidateEntryGroups()
{
    // Set for the whole pass, and set back on the failure path too. Were it left on,
    // OnEntryGroupsChanged would ignore every later edit.
    m_validating = true;
    try {
        for (EntryGroupListEditorViewModel* editor : m_entryGroupLists->ToList()) {
            for (EntryGroupItemViewModel* item : editor->Items()->ToList()) {
                const QString name = item->FieldName().trimmed();
                std::optional<loupe::FieldDefinition> found;
                for (const loupe::TableNodePtr& node : m_workspace.Tables()) {
                    // The tables are searched in order and the first with the field decides. If
                    // two tables have a field of that name, the value kind comes from the earlier
                    // one.
                    found = node->Table().FindField(name);
                    if (found)
                        break;
                }
                // A condition without a field name never counts as found, whatever the lookup
                // returned.
                item->SetFieldFound(found.has_value() && !name.isEmpty());
                // A name that is not found leaves the item's value kind as it was, for instance
                // while the name is still being typed.
                if (found)
                    item->SetIsNumeric(found->IsNumeric());
            }
        }
    } catch (...) {
        m_validating = false;
        throw;
    }
    m_validating = false;
}

void WorkspaceEntryEditor::LoadEntryGroupLists(const QList<loupe::EntryGroupList>& lists)
{
    // Reading does all the work; the mark after it is what makes this an edit of the document.
    ReadEntryGroupLists(lists);
    m_workspace.MarkModified();
}

void WorkspaceEntryEditor::ReadEntryGroupLists(const QList<loupe::EntryGroupList>& lists)
{
    m_entryGroupLists->Clear();
    // Starts from no default list, and the loop turns this off if it meets one. The fields are set
    // directly, as the setters would mark the document modified.
    m_usesNoDefaultList = true;
    for (const loupe::EntryGroupList& list : lists) {
        // A list that covers everything is the default rule. It gets no editor but is kept as a
        // switch and a kind; if several come in, the last one counts.
        if (list.IsAll()) {
            m_usesNoDefaultList = false;
            m_defaultListKind = int(list.Kind());
            continue;
        }
        m_entryGroupLists->Append(new EntryGroupListEditorViewModel([this] { OnEntryGroupsChanged(); }, list));
    }
    RenumberEntryGroupLists();
    ValidateEntryGroups();
    // Signals by itself instead of through OnEntryGroupsChanged, which would mark a document
    // modified that has only just been opened.
    Q_EMIT entryGroupsChanged();
    m_workspace.Host()->ClearModelQueryResult();
}

QList<loupe::EntryGroupList> WorkspaceEntryEditor::BuildEntryGroupLists() const
{
    QList<loupe::EntryGroupList> lists;
    for (const EntryGroupListEditorViewModel* editor : m_entryGroupLists->ToList())
        lists.append(editor->ToModel());
    // The default list goes last, after the editors' lists, wherever it stood when it was read.
    // The kind can be set to any number from a view, so only 0 and 1 are cast to the enumeration.
    if (!m_usesNoDefaultList && (m_defaultListKind == 0 || m_defaultListKind == 1))
        lists.append(loupe::EntryGroupList::CreateAll(loupe::SelectOmitKind(m_defaultListKind)));
    return lists;
}

QString WorkspaceEntryEditor::EntryGroupSummaryText() const
{
    // One sentence per rule: an "and" line goes on with the rule before it, every other one
    // starts a sentence, and each sentence ends with a full stop.
    QString prose;
    for (const platform::LocalizedMessage& message : loupe::EntryGroupText::Summarize(BuildEntryGroupLists())) {
        const bool goesOn = message.Key() == QLatin1String(loupe::EntryGroupText::AndKey);
        // Messages A, "and" B and C, none with a full stop, become "A B. C." in the end: B joins
        // with a blank only, C first closes the sentence before it, and the last stop is added
        // after the loop.
        if (!prose.isEmpty()) {
            if (!goesOn && !prose.endsWith(u'.'))
                prose += u'.';
            prose += u' ';
        }
        prose += MessageText(message);
    }
    if (!prose.isEmpty() && !prose.endsWith(u'.'))
        prose += u'.';
    return prose;
}

QVariantList WorkspaceEntryEditor::EntryCodeOptionList() const
{
    QVariantList list;
    for (const EntryCodeOption& option : EntryCodeOption::All())
        list.append(QVariant::fromValue(option));
    return list;
}

void WorkspaceEntryEditor::SetUsesNoDefaultList(bool value)
{
    if (!SetField(m_usesNoDefaultList, value))
        return;
    // Sent here as well because OnEntryGroupsChanged returns without a signal while a validation
    // is running.
    Q_EMIT entryGroupsChanged();
    OnEntryGroupsChanged();
}

void WorkspaceEntryEditor::SetDefaultListKind(int value)
{
    if (!SetField(m_defaultListKind, value))
        return;
    Q_EMIT entryGroupsChanged();
    OnEntryGroupsChanged();
}

void WorkspaceEntryEditor::SetIsDefaultKind0(bool on)
{
    // Only switching on counts. Switching off does nothing, since the other choice sets its own
    // value when it is switched on.
    if (on)
        ChooseDefaultList(0);
}

void WorkspaceEntryEditor::SetIsDefaultKind1(bool on)
{
    if (on)
        ChooseDefaultList(1);
}

void WorkspaceEntryEditor::ChooseDefaultList(int kind)
{
    // Each setter stops when its value is unchanged, so choosing the present default again does
    // nothing.
    SetUsesNoDefaultList(false);
    SetDefaultListKind(kind);
}

EntryGroupListEditorViewModel* WorkspaceEntryEditor::EditorOf(const QVariant& parameter) const
{
    // A parameter that holds no object, or one of another class, gives null, and the remove,
    // duplicate and move methods ignore that.
    return qobject_cast<EntryGroupListEditorViewModel*>(parameter.value<QObject*>());
}

// --- Commands ---------------------------------------------------------------------------------

Command* WorkspaceEntryEditor::IncludeAllEntriesCommand()
{
    // The property is declared constant, so each call has to return the same command; the member
    // passed along is where it is kept.
    return EnsureCommand(m_includeAllEntries, [this](const QVariant&) { SetAllEntriesIncluded(true); });
}

Command* WorkspaceEntryEditor::ExcludeAllEntriesCommand()
{
    return EnsureCommand(m_excludeAllEntries, [this](const QVariant&) { SetAllEntriesIncluded(false); });
}

Command* WorkspaceEntryEditor::AddSelectListCommand()
{
    // The list starts without a field name, so its first condition is marked as not found until
    // one is entered.
    return EnsureCommand(m_addSelectList, [this](const QVariant&) { AddEntryGroupList(0, QString()); });
}

Command* WorkspaceEntryEditor::AddOmitListCommand()
{
    return EnsureCommand(m_addOmitList, [this](const QVariant&) { AddEntryGroupList(1, QString()); });
}

Command* WorkspaceEntryEditor::RemoveEntryGroupListCommand()
{
    return EnsureCommand(
        m_removeEntryGroupList, [this](const QVariant& editor) { RemoveEntryGroupList(EditorOf(editor)); });
}

Command* WorkspaceEntryEditor::DuplicateEntryGroupListCommand()
{
    return EnsureCommand(
        m_duplicateEntryGroupList, [this](const QVariant& editor) { DuplicateEntryGroupList(EditorOf(editor)); });
}

Command* WorkspaceEntryEditor::MoveEntryGroupListUpCommand()
{
    // The delta is in places: -1 moves towards the start. At the first list MoveEntryGroupList
    // does nothing, so the command needs no check of its own.
    return EnsureCommand(
        m_moveEntryGroupListUp, [this](const QVariant& editor) { MoveEntryGroupList(EditorOf(editor), -1); });
}

Command* WorkspaceEntryEditor::MoveEntryGroupListDownCommand()
{
    return EnsureCommand(
        m_moveEntryGroupListDown, [this](const QVariant& editor) { MoveEntryGroupList(EditorOf(editor), 1); });
}

} // namespace vitrine
