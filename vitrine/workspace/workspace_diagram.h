#pragma once
// The table diagram of the data-model workspace, one job of the workspace: the selected table
// and relation, adding, removing and colouring tables, the primary table, the fields a card
// shows, the automatic layout and the canvas it needs, the hit test of connectors, the link
// drag that makes a relation from one field row to another, the selected relation's texts and
// settings, and the relations it suggests. The tables and relations are the workspace's own
// lists, edited here in place; every change is one undo step of the workspace.
//
//   diagram.StartLinkDrag(orders, 2);
//   diagram.CompleteLinkDrag(customers, 1); // a relation ORDERS -> CUSTOMERS
//
// UI thread only.

#include "loupe/model/relation_link.h"
#include "loupe/model/table_node.h"
#include "loupe/model/workspace_model.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/object_list_model.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"
#include "vitrine/workspace/workspace_document.h"
#include "vitrine/workspace/workspace_items.h"
#include "vitrine/workspace/workspace_texts.h"

#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vitrine {

class DataModelWorkspaceViewModel;

class VITRINE_EXPORT WorkspaceDiagramViewModel : public ViewModelBase, public WorkspaceTexts {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the workspace.")
    Q_PROPERTY(vitrine::ObjectListModel* tables READ TablesModel CONSTANT)
    Q_PROPERTY(vitrine::ObjectListModel* relations READ RelationsModel CONSTANT)
    Q_PROPERTY(QVariantList relationSuggestions READ RelationSuggestionList NOTIFY relationSuggestionsChanged)
    Q_PROPERTY(bool hasRelationSuggestions READ HasRelationSuggestions NOTIFY relationSuggestionsChanged)
    Q_PROPERTY(loupe::TableNode* selectedTable READ SelectedTableObject NOTIFY selectedTableChanged)
    Q_PROPERTY(bool hasSelectedTable READ HasSelectedTable NOTIFY selectedTableChanged)
    Q_PROPERTY(QString selectedTableName READ SelectedTableName NOTIFY selectedTableChanged)
    Q_PROPERTY(loupe::RelationLink* selectedRelation READ SelectedRelationObject NOTIFY selectedRelationChanged)
    Q_PROPERTY(QString selectedRelationCaption READ SelectedRelationCaption NOTIFY selectedRelationChanged)
    Q_PROPERTY(QString selectedRelationFromText READ SelectedRelationFromText NOTIFY selectedRelationChanged)
    Q_PROPERTY(QString selectedRelationToText READ SelectedRelationToText NOTIFY selectedRelationChanged)
    Q_PROPERTY(bool selectedRelationTypesMatch READ SelectedRelationTypesMatch NOTIFY selectedRelationChanged)
    Q_PROPERTY(QString selectedRelationTypeText READ SelectedRelationTypeText NOTIFY selectedRelationChanged)
    Q_PROPERTY(QString selectedRelationDescription READ SelectedRelationDescription NOTIFY selectedRelationChanged)
    Q_PROPERTY(QString selectedRelationKindName READ SelectedRelationKindName WRITE SetSelectedRelationKindName NOTIFY
            selectedRelationChanged)
    Q_PROPERTY(QStringList relationKindNames READ RelationKindNames NOTIFY selectedRelationChanged)
    Q_PROPERTY(
        QStringList relationDuplicateOrderOptions READ RelationDuplicateOrderOptions NOTIFY selectedRelationChanged)
    Q_PROPERTY(QString selectedRelationDuplicateOrder READ SelectedRelationDuplicateOrder WRITE
            SetSelectedRelationDuplicateOrder NOTIFY selectedRelationChanged)
    Q_PROPERTY(bool selectedRelationToIsMany READ SelectedRelationToIsMany NOTIFY selectedRelationChanged)
    Q_PROPERTY(QVariant linkPreview READ LinkPreviewValue NOTIFY linkPreviewChanged)
    Q_PROPERTY(double canvasWidth READ CanvasWidth NOTIFY canvasSizeChanged)
    Q_PROPERTY(double canvasHeight READ CanvasHeight NOTIFY canvasSizeChanged)
    Q_PROPERTY(bool hasTables READ HasTables NOTIFY modelShapeChanged)
    Q_PROPERTY(QString tableCountText READ TableCountText NOTIFY modelShapeChanged)
    Q_PROPERTY(bool hasRelations READ HasRelations NOTIFY modelShapeChanged)
    Q_PROPERTY(QString relationCountText READ RelationCountText NOTIFY modelShapeChanged)
    Q_PROPERTY(QStringList tableNameOptions READ TableNameOptions NOTIFY modelShapeChanged)
    Q_PROPERTY(vitrine::Command* deleteSelectedCommand READ DeleteSelectedCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* removeTableCommand READ RemoveTableCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* removeTableForCommand READ RemoveTableForCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* setPrimaryTableCommand READ SetPrimaryTableCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* autoLayoutCommand READ AutoLayoutCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* removeRelationCommand READ RemoveRelationCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* setRelationInnerCommand READ SetRelationInnerCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* setRelationLeftOuterCommand READ SetRelationLeftOuterCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* applySuggestionCommand READ ApplySuggestionCommand CONSTANT)

public:
    static constexpr double ColumnSpacing = 350;
    static constexpr double RowSpacing = 240;
    static constexpr double FirstColumnX = 40;
    static constexpr double FirstRowY = 32;
    static constexpr int LayoutRowsPerNode = 6;
    static constexpr double LayoutGap = 40;
    static constexpr double MinCanvasWidth = 900;
    static constexpr double MinCanvasHeight = 520;
    static constexpr double CanvasMargin = 60;
    static constexpr int MaxColorIndex = 8;
    static constexpr const char* CaptionSeparator = " - ";
    static constexpr const char* TypeSeparator = "  ";
    static constexpr const char* SuggestionArrow = " -> ";

    // The diagram of the workspace (which owns it and its lists).
    explicit WorkspaceDiagramViewModel(DataModelWorkspaceViewModel& workspace);

    ObjectListModel* TablesModel() const { return m_tablesModel; }
    ObjectListModel* RelationsModel() const { return m_relationsModel; }
    // Found when first asked for after a change (a view asks only while it shows them).
    const QList<RelationSuggestion>& RelationSuggestions() const;
    QVariantList RelationSuggestionList() const;
    bool HasRelationSuggestions() const { return !RelationSuggestions().isEmpty(); }

    const loupe::TableNodePtr& SelectedTable() const { return m_selectedTable; }
    loupe::TableNode* SelectedTableObject() const { return m_selectedTable.get(); }
    bool HasSelectedTable() const { return m_selectedTable != nullptr; }
    QString SelectedTableName() const { return m_selectedTable ? m_selectedTable->Name() : QString(); }
    const loupe::RelationLinkPtr& SelectedRelation() const { return m_selectedRelation; }
    loupe::RelationLink* SelectedRelationObject() const { return m_selectedRelation.get(); }
    const std::optional<ConnectorPreview>& LinkPreview() const { return m_linkPreview; }
    QVariant LinkPreviewValue() const;

    // A node that is not in the diagram is ignored; none clears the selection.
    void SelectTable(loupe::TableNodePtr node);
    void SelectRelation(loupe::RelationLinkPtr relation);
    Q_INVOKABLE void selectTable(loupe::TableNode* node) { SelectTable(NodePtr(node)); }
    Q_INVOKABLE void selectRelation(loupe::RelationLink* relation) { SelectRelation(RelationPtr(relation)); }
    // Selects the relation whose connector passes within 5 pixels; true when one is selected.
    Q_INVOKABLE bool selectRelationAt(double x, double y) { return SelectRelationAt(x, y); }
    bool SelectRelationAt(double x, double y);
    void DeleteSelected();

    void AddTable(TableListItem* item);
    void RemoveTable(loupe::TableNodePtr node);
    void RemoveTableFor(TableListItem* item);
    void SetPrimaryTable(loupe::TableNodePtr node);
    loupe::TableNodePtr PrimaryTable() const;
    void SetTableColor(loupe::TableNodePtr node, int index);
    Q_INVOKABLE void setTableColor(loupe::TableNode* node, int index) { SetTableColor(NodePtr(node), index); }
    // A dropped or dragged card: snapped to the grid, never below 0. A node of no diagram is ignored.
    void MoveTableTo(const loupe::TableNodePtr& node, double x, double y);
    Q_INVOKABLE void moveTableTo(loupe::TableNode* node, double x, double y) { MoveTableTo(NodePtr(node), x, y); }
    void ToggleShowSelectedFields(loupe::TableNodePtr node);
    Q_INVOKABLE void toggleShowSelectedFields(loupe::TableNode* node) { ToggleShowSelectedFields(NodePtr(node)); }
    // The node's fields that its relations join on.
    QStringList RelationFieldNames(const loupe::TableNodePtr& node) const;
    int NextColorIndex() const;
    void AutoLayout();
    double CanvasWidth() const;
    double CanvasHeight() const;
    bool HasTables() const { return !m_tables.isEmpty(); }
    QString TableCountText() const;
    bool HasRelations() const { return !m_relations.isEmpty(); }
    QString RelationCountText() const;
    // The tables' names in order, ignoring case.
    QStringList TableNameOptions() const;

    void RemoveRelation(loupe::RelationLinkPtr relation);
    QString SelectedRelationCaption() const;
    QString SelectedRelationFromText() const;
    QString SelectedRelationToText() const;
    bool SelectedRelationTypesMatch() const;
    QString SelectedRelationTypeText() const;
    QString SelectedRelationDescription() const;
    QString SelectedRelationKindName() const;
    void SetSelectedRelationKindName(const QString& name);
    QStringList RelationKindNames() const;
    // The none text, then the to-table's fields.
    QStringList RelationDuplicateOrderOptions() const;
    QString SelectedRelationDuplicateOrder() const;
    void SetSelectedRelationDuplicateOrder(const QString& name);
    bool SelectedRelationToIsMany() const;
    // The end's field as TABLE.FIELD and its type: end 0 the to-side, 1 the from-side.
    static QString RelationEndFieldText(const loupe::RelationLink& relation, int end);

    void StartLinkDrag(loupe::TableNodePtr node, int row);
    void UpdateLinkDrag(double x, double y);
    bool CompleteLinkDrag(loupe::TableNodePtr target, int row);
    bool CompleteLinkDragAt(double x, double y);
    void CancelLinkDrag();
    Q_INVOKABLE void startLinkDrag(loupe::TableNode* node, int row) { StartLinkDrag(NodePtr(node), row); }
    Q_INVOKABLE void updateLinkDrag(double x, double y) { UpdateLinkDrag(x, y); }
    Q_INVOKABLE bool completeLinkDrag(loupe::TableNode* node, int row) { return CompleteLinkDrag(NodePtr(node), row); }
    Q_INVOKABLE bool completeLinkDragAt(double x, double y) { return CompleteLinkDragAt(x, y); }
    Q_INVOKABLE void cancelLinkDrag() { CancelLinkDrag(); }

    void RefreshRelationSuggestions();
    void FindRelationSuggestions() const;
    void ApplySuggestion(const RelationSuggestion& suggestion);

    loupe::TableNodePtr NodePtr(const loupe::TableNode* node) const;
    loupe::RelationLinkPtr RelationPtr(const loupe::RelationLink* relation) const;

    // The tables or relations changed in number (or language).
    void NotifyShape() { Q_EMIT modelShapeChanged(); }
    void NotifyCanvasSize() { Q_EMIT canvasSizeChanged(); }
    void NotifySelectedRelation();
    // A relation the model gained (an import's), in the list and its model.
    void AppendRelation(const loupe::RelationLinkPtr& relation);

    Command* DeleteSelectedCommand();
    Command* RemoveTableCommand();
    Command* RemoveTableForCommand();
    Command* SetPrimaryTableCommand();
    Command* AutoLayoutCommand();
    Command* RemoveRelationCommand();
    Command* SetRelationInnerCommand();
    Command* SetRelationLeftOuterCommand();
    Command* ApplySuggestionCommand();

Q_SIGNALS:
    void relationSuggestionsChanged();
    void selectedTableChanged();
    void selectedRelationChanged();
    void linkPreviewChanged();
    void canvasSizeChanged();
    void modelShapeChanged();

private:
    bool ConnectNodes(const loupe::TableNodePtr& from, const loupe::TableNodePtr& to, const loupe::FieldPair& pair);
    // The workspace's steps the diagram's edits take.
    EditScope BeginEdit();
    void MarkModified();
    void SetStatus(const platform::LocalizedMessage& message);
    void SyncEntries();
    void ValidateEntryGroups();
    void NotifyModelShape();
    void AppendTable(const loupe::TableNodePtr& node);
    void MarkHostTables();
    void UnsubscribeNode(const loupe::TableNodePtr& node);

    DataModelWorkspaceViewModel& m_workspace;
    QList<loupe::TableNodePtr>& m_tables;
    QList<loupe::RelationLinkPtr>& m_relations;
    ObjectListModel* m_tablesModel;
    ObjectListModel* m_relationsModel;
    TypedListModel<TableListItem>* m_hostTables;
    mutable QList<RelationSuggestion> m_relationSuggestions;
    mutable bool m_suggestionsStale = true;

    loupe::TableNodePtr m_selectedTable;
    loupe::RelationLinkPtr m_selectedRelation;
    std::optional<ConnectorPreview> m_linkPreview;
    bool m_linkDragActive = false;
    loupe::TableNodePtr m_linkDragNode;
    int m_linkDragRow = 0;

    Command* m_deleteSelected = nullptr;
    Command* m_removeTable = nullptr;
    Command* m_removeTableFor = nullptr;
    Command* m_setPrimaryTable = nullptr;
    Command* m_autoLayout = nullptr;
    Command* m_removeRelation = nullptr;
    Command* m_setRelationInner = nullptr;
    Command* m_setRelationLeftOuter = nullptr;
    Command* m_applySuggestion = nullptr;
};

} // namespace vitrine
