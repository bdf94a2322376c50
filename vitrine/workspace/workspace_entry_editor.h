#pragma once
// The entries and the select/omit rules of the data-model workspace, one job of the
// workspace: one entry per field of every table in the diagram (the primary table's first),
// kept in step with the tables and keeping its settings when a table is read again; the
// include switches; the entry panel that edits the selected entry; and the rule lists with
// their editors, checked against the tables' fields after every change.
//
// The entry panel edits these properties of the selected loupe::ModelEntry (other layouts'
// names in brackets): entryHeading (Heading), entryText (Text), entryJoinReference (screen row:
// JoinReference), entryLength (screen column: the length override), entryDataType (fill
// character: the data type override), entryDecimals (sort order: the decimals override), and
// through the format fields its FormatSpec: formatParameters (Fields), formatNumber1 (Start),
// formatNumber2 (Length), formatObjectName (text: ObjectName). The entry's selection flag
// (read-only in other layouts) is IsSelected; its display length is KeyPosition.
//
// Every change is one undo step of the workspace. UI thread only.

#include "loupe/model/model_entry.h"
#include "loupe/model/workspace_model.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/object_list_model.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"
#include "vitrine/workspace/entry_group_editor.h"
#include "vitrine/workspace/workspace_options.h"
#include "vitrine/workspace/workspace_texts.h"

#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vitrine {

class DataModelWorkspaceViewModel;

class VITRINE_EXPORT WorkspaceEntryEditor : public ViewModelBase, public WorkspaceTexts {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the workspace.")
    Q_PROPERTY(vitrine::ObjectListModel* entries READ EntriesModel CONSTANT)
    Q_PROPERTY(vitrine::ObjectListModel* entryGroupLists READ EntryGroupLists CONSTANT)

    // --- Entries
    Q_PROPERTY(bool hasEntries READ HasEntries NOTIFY entriesStateChanged)
    Q_PROPERTY(QString includedEntryCountText READ IncludedEntryCountText NOTIFY entriesStateChanged)
    Q_PROPERTY(QString modelCountsText READ ModelCountsText NOTIFY entriesStateChanged)
    Q_PROPERTY(QVariant allEntriesIncluded READ AllEntriesIncludedValue WRITE SetAllEntriesIncludedValue NOTIFY
            entriesStateChanged)
    Q_PROPERTY(loupe::ModelEntry* selectedEntry READ SelectedEntryObject NOTIFY selectedEntryChanged)
    Q_PROPERTY(QString selectedEntryCaption READ SelectedEntryCaption NOTIFY selectedEntryChanged)
    Q_PROPERTY(QVariantList formatKindOptions READ FormatKindOptionList CONSTANT)
    Q_PROPERTY(QVariant selectedFormatKindOption READ SelectedFormatKindOptionValue WRITE
            SetSelectedFormatKindOptionValue NOTIFY selectedEntryChanged)
    Q_PROPERTY(QVariantList usageOptions READ UsageOptionList CONSTANT)
    Q_PROPERTY(QVariant selectedUsageOption READ SelectedUsageOptionValue WRITE SetSelectedUsageOptionValue NOTIFY
            selectedEntryChanged)
    Q_PROPERTY(bool isFormatKind1 READ IsFormatKind1 NOTIFY selectedEntryChanged)
    Q_PROPERTY(bool isFormatKind2 READ IsFormatKind2 NOTIFY selectedEntryChanged)
    Q_PROPERTY(bool isFormatKind3 READ IsFormatKind3 NOTIFY selectedEntryChanged)
    Q_PROPERTY(QString formatParameters READ FormatParameters WRITE SetFormatParameters NOTIFY selectedEntryChanged)
    Q_PROPERTY(QString formatFirstParameter READ FormatFirstParameter WRITE SetFormatFirstParameter NOTIFY
            selectedEntryChanged)
    Q_PROPERTY(int formatNumber1 READ FormatNumber1 WRITE SetFormatNumber1 NOTIFY selectedEntryChanged)
    Q_PROPERTY(int formatNumber2 READ FormatNumber2 WRITE SetFormatNumber2 NOTIFY selectedEntryChanged)
    Q_PROPERTY(QString formatObjectName READ FormatObjectName WRITE SetFormatObjectName NOTIFY selectedEntryChanged)
    Q_PROPERTY(QString entryHeading READ EntryHeading WRITE SetEntryHeading NOTIFY selectedEntryChanged)
    Q_PROPERTY(QString entryText READ EntryText WRITE SetEntryText NOTIFY selectedEntryChanged)
    Q_PROPERTY(int entryJoinReference READ EntryJoinReference WRITE SetEntryJoinReference NOTIFY selectedEntryChanged)
    Q_PROPERTY(int entryLength READ EntryLength WRITE SetEntryLength NOTIFY selectedEntryChanged)
    Q_PROPERTY(int entryDecimals READ EntryDecimals WRITE SetEntryDecimals NOTIFY selectedEntryChanged)
    Q_PROPERTY(QString entryDataType READ EntryDataType WRITE SetEntryDataType NOTIFY selectedEntryChanged)
    Q_PROPERTY(QString entryName READ EntryName WRITE SetEntryName NOTIFY selectedEntryChanged)
    Q_PROPERTY(int entryKeyPosition READ EntryKeyPosition WRITE SetEntryKeyPosition NOTIFY selectedEntryChanged)
    Q_PROPERTY(bool entryDescending READ EntryDescending WRITE SetEntryDescending NOTIFY selectedEntryChanged)

    // --- Select/omit rules
    Q_PROPERTY(bool usesNoDefaultList READ UsesNoDefaultList WRITE SetUsesNoDefaultList NOTIFY entryGroupsChanged)
    Q_PROPERTY(int defaultListKind READ DefaultListKind WRITE SetDefaultListKind NOTIFY entryGroupsChanged)
    Q_PROPERTY(bool isDefaultKind0 READ IsDefaultKind0 WRITE SetIsDefaultKind0 NOTIFY entryGroupsChanged)
    Q_PROPERTY(bool isDefaultKind1 READ IsDefaultKind1 WRITE SetIsDefaultKind1 NOTIFY entryGroupsChanged)
    Q_PROPERTY(QString entryGroupSummaryText READ EntryGroupSummaryText NOTIFY entryGroupsChanged)
    Q_PROPERTY(bool hasEntryGroupLists READ HasEntryGroupLists NOTIFY entryGroupsChanged)
    Q_PROPERTY(QVariantList entryCodeOptions READ EntryCodeOptionList CONSTANT)

    Q_PROPERTY(vitrine::Command* includeAllEntriesCommand READ IncludeAllEntriesCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* excludeAllEntriesCommand READ ExcludeAllEntriesCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* addSelectListCommand READ AddSelectListCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* addOmitListCommand READ AddOmitListCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* removeEntryGroupListCommand READ RemoveEntryGroupListCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* duplicateEntryGroupListCommand READ DuplicateEntryGroupListCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* moveEntryGroupListUpCommand READ MoveEntryGroupListUpCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* moveEntryGroupListDownCommand READ MoveEntryGroupListDownCommand CONSTANT)

public:
    // The entries of the workspace (which owns them).
    explicit WorkspaceEntryEditor(DataModelWorkspaceViewModel& workspace);

    const QList<loupe::ModelEntryPtr>& Entries() const { return m_entries; }
    ObjectListModel* EntriesModel() const { return m_entriesModel; }
    // Takes a loaded model's entries in as they are (SyncEntries puts them in step after).
    void SetEntries(const QList<loupe::ModelEntryPtr>& entries) { m_entries = entries; }
    // No entries and none selected (the diagram is cleared).
    void Clear();
    void NotifyState() { Q_EMIT entriesStateChanged(); }
    // The texts changed language.
    void RefreshTexts();

    void SyncEntries();
    bool HasEntries() const { return !m_entries.isEmpty(); }
    QString IncludedEntryCountText() const;
    QString ModelCountsText() const;
    // Unset without entries or when mixed.
    std::optional<bool> AllEntriesIncluded() const;
    void SetAllEntriesIncluded(bool included);
    QVariant AllEntriesIncludedValue() const;
    void SetAllEntriesIncludedValue(const QVariant& value);

    const loupe::ModelEntryPtr& SelectedEntry() const { return m_selectedEntry; }
    loupe::ModelEntry* SelectedEntryObject() const { return m_selectedEntry.get(); }
    void SelectEntry(loupe::ModelEntryPtr entry);
    Q_INVOKABLE void selectEntry(loupe::ModelEntry* entry) { SelectEntry(EntryPtr(entry)); }
    loupe::ModelEntryPtr EntryPtr(const loupe::ModelEntry* entry) const;
    QString SelectedEntryCaption() const;
    static const QList<FormatKindOption>& FormatKindOptions() { return FormatKindOption::All(); }
    static const QList<FieldUsageOption>& UsageOptions() { return FieldUsageOption::All(); }
    QVariantList FormatKindOptionList() const;
    QVariantList UsageOptionList() const;
    FormatKindOption SelectedFormatKindOption() const;
    void SetSelectedFormatKindOption(const std::optional<FormatKindOption>& option);
    QVariant SelectedFormatKindOptionValue() const;
    void SetSelectedFormatKindOptionValue(const QVariant& option);
    std::optional<FieldUsageOption> SelectedUsageOption() const;
    void SetSelectedUsageOption(const std::optional<FieldUsageOption>& option);
    QVariant SelectedUsageOptionValue() const;
    void SetSelectedUsageOptionValue(const QVariant& option);
    bool IsFormatKind1() const { return IsFormatKind(loupe::FormatKind::Concatenation); }
    bool IsFormatKind2() const { return IsFormatKind(loupe::FormatKind::Substring); }
    bool IsFormatKind3() const { return IsFormatKind(loupe::FormatKind::ObjectReference); }
    QString FormatParameters() const;
    void SetFormatParameters(const QString& text);
    QString FormatFirstParameter() const;
    void SetFormatFirstParameter(const QString& text);
    int FormatNumber1() const;
    void SetFormatNumber1(int value);
    int FormatNumber2() const;
    void SetFormatNumber2(int value);
    QString FormatObjectName() const;
    void SetFormatObjectName(const QString& text);
    QString EntryHeading() const;
    void SetEntryHeading(const QString& text);
    QString EntryText() const;
    void SetEntryText(const QString& text);
    int EntryJoinReference() const;
    void SetEntryJoinReference(int value);
    int EntryLength() const;
    void SetEntryLength(int value);
    // -1 without an entry.
    int EntryDecimals() const;
    void SetEntryDecimals(int value);
    // The entry's name in the file (empty: the field's own), its place in the key (0: none)
    // and its descending switch, which only a key field keeps.
    QString EntryName() const;
    void SetEntryName(const QString& value);
    int EntryKeyPosition() const;
    void SetEntryKeyPosition(int value);
    bool EntryDescending() const;
    void SetEntryDescending(bool value);
    // Empty for none (a blank or NUL); the setter keeps the first character of the trimmed
    // text, a blank for an empty one.
    QString EntryDataType() const;
    void SetEntryDataType(const QString& text);
    void UpdateSelectedEntry(const std::function<void(loupe::ModelEntry&)>& change);
    void UpdateSelectedEntryFormat(const std::function<loupe::FormatSpec(const loupe::FormatSpec&)>& change);

    TypedListModel<EntryGroupListEditorViewModel>* EntryGroupLists() const { return m_entryGroupLists; }
    // kind 0 select, 1 omit; the field of its first condition.
    void AddEntryGroupList(int kind, const QString& firstFieldName);
    Q_INVOKABLE void addEntryGroupList(int kind, const QString& fieldName) { AddEntryGroupList(kind, fieldName); }
    void RemoveEntryGroupList(EntryGroupListEditorViewModel* editor);
    void DuplicateEntryGroupList(EntryGroupListEditorViewModel* editor);
    void MoveEntryGroupList(EntryGroupListEditorViewModel* editor, int delta);
    // An edit: the lists replace the editors and the document is marked changed (an import).
    void LoadEntryGroupLists(const QList<loupe::EntryGroupList>& lists);
    // A document's own lists, as it opens or starts empty: no edit, nothing marked changed.
    void ReadEntryGroupLists(const QList<loupe::EntryGroupList>& lists);
    QList<loupe::EntryGroupList> BuildEntryGroupLists() const;
    QString EntryGroupSummaryText() const;
    bool HasEntryGroupLists() const { return m_entryGroupLists->Count() > 0; }
    // Marks each condition whose field no table has, and takes the value kind of those found.
    void ValidateEntryGroups();
    QVariantList EntryCodeOptionList() const;
    bool UsesNoDefaultList() const { return m_usesNoDefaultList; }
    void SetUsesNoDefaultList(bool value);
    int DefaultListKind() const { return m_defaultListKind; }
    void SetDefaultListKind(int value);
    bool IsDefaultKind0() const { return !m_usesNoDefaultList && m_defaultListKind == 0; }
    bool IsDefaultKind1() const { return !m_usesNoDefaultList && m_defaultListKind == 1; }
    void SetIsDefaultKind0(bool on);
    void SetIsDefaultKind1(bool on);
    void ChooseDefaultList(int kind);

    Command* IncludeAllEntriesCommand();
    Command* ExcludeAllEntriesCommand();
    Command* AddSelectListCommand();
    Command* AddOmitListCommand();
    Command* RemoveEntryGroupListCommand();
    Command* DuplicateEntryGroupListCommand();
    Command* MoveEntryGroupListUpCommand();
    Command* MoveEntryGroupListDownCommand();

Q_SIGNALS:
    void entriesStateChanged();
    void selectedEntryChanged();
    void entryGroupsChanged();

private:
    void OnEntryPropertyChanged();
    void SubscribeEntry(const loupe::ModelEntryPtr& entry);
    void OnEntryGroupsChanged();
    void RenumberEntryGroupLists();
    void NotifySelectedEntry();
    bool IsFormatKind(loupe::FormatKind kind) const;
    EntryGroupListEditorViewModel* EditorOf(const QVariant& parameter) const;

    DataModelWorkspaceViewModel& m_workspace;
    QList<loupe::ModelEntryPtr> m_entries;
    ObjectListModel* m_entriesModel;
    TypedListModel<EntryGroupListEditorViewModel>* m_entryGroupLists;
    loupe::ModelEntryPtr m_selectedEntry;
    bool m_usesNoDefaultList = true;
    int m_defaultListKind = 0;
    bool m_validating = false;

    Command* m_includeAllEntries = nullptr;
    Command* m_excludeAllEntries = nullptr;
    Command* m_addSelectList = nullptr;
    Command* m_addOmitList = nullptr;
    Command* m_removeEntryGroupList = nullptr;
    Command* m_duplicateEntryGroupList = nullptr;
    Command* m_moveEntryGroupListUp = nullptr;
    Command* m_moveEntryGroupListDown = nullptr;
};

} // namespace vitrine
