/*
 * Gives QML a property surface over table records: the getters forward to the held record, and the
 * selection flag is the only property QML may write. A catalogue item's record stays the same for
 * the item's life, so its plain values are constant and only translated or locale-formatted texts
 * notify. An agent table's record can be swapped, so its record-derived properties share one
 * change signal. The editor's view model sets the selection flags and calls ReplaceTable.
 */
#pragma once
// The tables of the agent editor: an entry of the host catalogue the user may add
// (CatalogTableItem), and a table the agent already has (AgentTableItem). Both are views over
// immutable records; the editor replaces an agent table's record when its columns change.
//
//   CheckBox { checked: entry.isSelected; enabled: entry.isAvailable
//              onClicked: editor.toggleCatalogEntryCommand.execute(entry) }
//   Button { onClicked: editor.selectTableCommand.execute(table); Rectangle { color: table.brush } }

#include "pilot/agents/agent_definition.h"
#include "pilot/runtime/agent_catalog_service.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QColor>
#include <QtQml/qqmlregistration.h>

namespace vitrine {

// Selected here means that the agent has the table: the editor sets the flag when it adds the
// entry and clears it when it removes it. Several entries can be selected at once.
class VITRINE_EXPORT CatalogTableItem : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the agent editor.")
    Q_PROPERTY(bool isSelected READ IsSelected WRITE SetIsSelected NOTIFY isSelectedChanged)
    Q_PROPERTY(QString name READ Name CONSTANT)
    Q_PROPERTY(QString qualifiedName READ QualifiedName CONSTANT)
    Q_PROPERTY(QString kindText READ KindText NOTIFY textsChanged)
    Q_PROPERTY(bool isKind0 READ IsKind0 CONSTANT)
    Q_PROPERTY(bool isKind1 READ IsKind1 CONSTANT)
    Q_PROPERTY(bool isKind2 READ IsKind2 CONSTANT)
    Q_PROPERTY(QString description READ Description CONSTANT)
    Q_PROPERTY(QString rowCountText READ RowCountText NOTIFY textsChanged)
    Q_PROPERTY(QString keyColumnsText READ KeyColumnsText NOTIFY textsChanged)
    Q_PROPERTY(bool hasKeyColumns READ HasKeyColumns CONSTANT)
    Q_PROPERTY(bool isAvailable READ IsAvailable CONSTANT)
    Q_PROPERTY(QString unavailableText READ UnavailableText NOTIFY textsChanged)
    Q_PROPERTY(int columnCount READ ColumnCount CONSTANT)
    Q_PROPERTY(QString columnCountText READ ColumnCountText NOTIFY textsChanged)

public:
    static constexpr const char* KindTableKey = "AgentEditor.KindTable";
    static constexpr const char* KindLogicalKey = "AgentEditor.KindLogical";
    static constexpr const char* KindViewKey = "AgentEditor.KindView";
    // {0}: the key column names.
    static constexpr const char* KeyColumnsKey = "AgentEditor.KeyColumns";
    // {0}: how many columns.
    static constexpr const char* ColumnCountKey = "AgentEditor.ColumnCount";
    // Joined without a space, so keys ID and LINE read "ID,LINE".
    static constexpr char16_t KeySeparator = u',';
    // Shown for a table whose rows were not counted.
    static constexpr char16_t NoRowCount = u'\u2013';

    // The entry is taken by value and moved in, so the item does not depend on the caller's copy.
    explicit CatalogTableItem(pilot::AgentCatalogEntry entry, bool isSelected = false, QObject* parent = nullptr);

    // Refers into the item, so the reference must not outlive it.
    const pilot::AgentCatalogEntry& Entry() const { return m_entry; }
    bool IsSelected() const { return m_isSelected; }
    void SetIsSelected(bool value);
    const QString& Name() const { return m_entry.Name(); }
    QString QualifiedName() const { return m_entry.QualifiedName(); }
    QString KindText() const;
    // For kinds 0 to 2 exactly one of these three is true. Another kind makes all three false,
    // though KindText then still gives the table text.
    bool IsKind0() const { return m_entry.Kind() == 0; }
    bool IsKind1() const { return m_entry.Kind() == 1; }
    bool IsKind2() const { return m_entry.Kind() == 2; }
    const QString& Description() const { return m_entry.Description(); }
    QString RowCountText() const;
    QString KeyColumnsText() const;
    // The entry's key list, else the names of its key columns.
    QStringList KeyNames() const;
    // Builds the name list on each read. The result can still be declared constant because the
    // entry is not replaced after construction.
    bool HasKeyColumns() const { return !KeyNames().isEmpty(); }
    bool IsAvailable() const { return m_entry.IsAvailable(); }
    QString UnavailableText() const;
    // Counts all columns of the entry, keys included.
    int ColumnCount() const { return int(m_entry.Columns().size()); }
    QString ColumnCountText() const;

Q_SIGNALS:
    // Sent only when the flag really changes, so setting the same value again is silent.
    void isSelectedChanged();
    void textsChanged();

private:
    pilot::AgentCatalogEntry m_entry;
    bool m_isSelected;
};

// Selected here means the one table whose columns the editor shows, unlike the catalogue item's
// flag. The editor keeps at most one item selected.
class VITRINE_EXPORT AgentTableItem : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the agent editor.")
    Q_PROPERTY(bool isSelected READ IsSelected WRITE SetIsSelected NOTIFY isSelectedChanged)
    Q_PROPERTY(QString qualifiedName READ QualifiedName NOTIFY tableChanged)
    Q_PROPERTY(QString name READ Name NOTIFY tableChanged)
    Q_PROPERTY(QString description READ Description NOTIFY tableChanged)
    Q_PROPERTY(QString columnCountText READ ColumnCountText NOTIFY tableChanged)
    Q_PROPERTY(int includedColumnCount READ IncludedColumnCount NOTIFY tableChanged)
    Q_PROPERTY(int colorIndex READ ColorIndex NOTIFY tableChanged)
    Q_PROPERTY(QColor brush READ Brush NOTIFY tableChanged)

public:
    // Between the included and all columns: "3/5".
    static constexpr char16_t CountSeparator = u'/';

    explicit AgentTableItem(pilot::AgentTable table, QObject* parent = nullptr);

    // Refers to the held record, which ReplaceTable overwrites. Copy what must last across an
    // edit.
    const pilot::AgentTable& Table() const { return m_table; }
    void ReplaceTable(pilot::AgentTable table);
    bool IsSelected() const { return m_isSelected; }
    void SetIsSelected(bool value);
    QString QualifiedName() const { return m_table.QualifiedName(); }
    const QString& Name() const { return m_table.File(); }
    const QString& Description() const { return m_table.Description(); }
    QString ColumnCountText() const;
    // Counts only the columns marked as included; ColumnCountText sets this against the full
    // column list.
    int IncludedColumnCount() const { return int(m_table.IncludedColumns().size()); }
    int ColorIndex() const { return m_table.PaletteIndex(); }
    QColor Brush() const;

Q_SIGNALS:
    void isSelectedChanged();
    // Covers every property read from the record, since a swap can change several of them
    // together.
    void tableChanged();

private:
    pilot::AgentTable m_table;
    bool m_isSelected = false;
};

} // namespace vitrine
