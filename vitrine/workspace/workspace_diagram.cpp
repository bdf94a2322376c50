// Diagram editing: selection, adding, removing and colouring tables, the primary table, the
// fields a node shows, the automatic layout, the canvas size, the hit test of connectors, the
// link drag that makes relations, the selected relation's texts and the relation suggestions.

#include "vitrine/workspace/workspace_diagram.h"
#include "loupe/model/diagram_geometry.h"
#include "loupe/model/model_text_report.h"
#include "platform/text.h"
#include "vitrine/toolkit/category_palette.h"

#include "vitrine/toolkit/key_text.h"
#include "vitrine/workspace/data_model_workspace_view_model.h"

#include <QHash>
#include <QQueue>
#include <QSet>

#include <algorithm>
#include <limits>
#include <tuple>

namespace vitrine {

namespace {

// Calls `visit` with the field of each of the table's single-field keys (its key fields, then
// its other key sets); stops when `visit` returns true, and returns whether it did.
template <typename Visit>
bool AnySingleFieldKey(const loupe::TableDefinition& table, Visit visit)
{
    const QStringList& keyFields = table.KeyFieldsOrEmpty();
    // A key of two or more fields is passed over, since no single one of its fields identifies a
    // record. A field that is both the key and a key set of its own is visited twice.
    if (keyFields.size() == 1 && visit(keyFields.first()))
        return true;
    for (const QStringList& key : table.KeySetsOrEmpty()) {
        if (key.size() == 1 && visit(key.first()))
            return true;
    }
    return false;
}

// The name is a key of the table on its own.
bool IsSingleFieldKey(const loupe::TableDefinition& table, const QString& name)
{
    return AnySingleFieldKey(
        table, [&name](const QString& key) { return platform::EqualsOrdinalIgnoreCase(key, name); });
}

} // namespace

// HostTables() is called here, so the workspace must have its host table list ready before it
// makes this object.
WorkspaceDiagramViewModel::WorkspaceDiagramViewModel(DataModelWorkspaceViewModel& workspace)
    : ViewModelBase(&workspace)
    , m_workspace(workspace)
    , m_tables(workspace.m_tables)
    , m_relations(workspace.m_relations)
    , m_tablesModel(workspace.m_tablesModel)
    , m_relationsModel(workspace.m_relationsModel)
    , m_hostTables(workspace.HostTables())
{
}

// This method and the short ones down to UnsubscribeNode hand the call on to the workspace, so a
// diagram edit goes through the same undo, status and modified handling as the workspace's other
// edits.
EditScope WorkspaceDiagramViewModel::BeginEdit()
{
    return m_workspace.BeginEdit();
}

void WorkspaceDiagramViewModel::MarkModified()
{
    m_workspace.MarkModified();
}

void WorkspaceDiagramViewModel::SetStatus(const platform::LocalizedMessage& message)
{
    m_workspace.SetStatus(message);
}

void WorkspaceDiagramViewModel::SyncEntries()
{
    m_workspace.SyncEntries();
}

void WorkspaceDiagramViewModel::ValidateEntryGroups()
{
    m_workspace.ValidateEntryGroups();
}

void WorkspaceDiagramViewModel::NotifyModelShape()
{
    m_workspace.NotifyModelShape();
}

void WorkspaceDiagramViewModel::AppendTable(const loupe::TableNodePtr& node)
{
    m_workspace.AppendTable(node);
}

void WorkspaceDiagramViewModel::MarkHostTables()
{
    m_workspace.MarkHostTables();
}

void WorkspaceDiagramViewModel::UnsubscribeNode(const loupe::TableNodePtr& node)
{
    m_workspace.UnsubscribeNode(node);
}

// Reading the list may start the search, because RelationSuggestions fills a stale list first.
QVariantList WorkspaceDiagramViewModel::RelationSuggestionList() const
{
    QVariantList list;
    for (const RelationSuggestion& suggestion : RelationSuggestions())
        list.append(QVariant::fromValue(suggestion));
    return list;
}

QStringList WorkspaceDiagramViewModel::TableNameOptions() const
{
    QStringList names;
    for (const loupe::TableNodePtr& node : m_tables)
        names.append(node->Name());
    // Sorted without regard to case, so "orders" stands between "Items" and "Parts". Only the
    // names are sorted; the tables keep their order, which the layout and the choice of a new
    // primary table depend on.
    std::sort(names.begin(), names.end(),
        [](const QString& a, const QString& b) { return platform::CompareOrdinalIgnoreCase(a, b) < 0; });
    return names;
}

// Turns the bare pointer a command brings into the shared one the diagram holds. It compares
// addresses only, and a node that is not in the diagram gives null, which the editing methods
// ignore.
loupe::TableNodePtr WorkspaceDiagramViewModel::NodePtr(const loupe::TableNode* node) const
{
    for (const loupe::TableNodePtr& candidate : m_tables) {
        if (candidate.get() == node)
            return candidate;
    }
    return nullptr;
}

loupe::RelationLinkPtr WorkspaceDiagramViewModel::RelationPtr(const loupe::RelationLink* relation) const
{
    for (const loupe::RelationLinkPtr& candidate : m_relations) {
        if (candidate.get() == relation)
            return candidate;
    }
    return nullptr;
}

QVariant WorkspaceDiagramViewModel::LinkPreviewValue() const
{
    // An invalid variant means that no link is being dragged.
    return m_linkPreview ? QVariant::fromValue(*m_linkPreview) : QVariant();
}

// --- Selection --------------------------------------------------------------------------------

void WorkspaceDiagramViewModel::SelectTable(loupe::TableNodePtr node)
{
    // A node outside the diagram changes nothing, while null is a valid argument that clears the
    // table selection.
    if (node && !m_tables.contains(node))
        return;
    // A table and a relation are not selected together. Clearing the table with null leaves a
    // selected relation alone, so a caller that wants nothing selected clears both.
    if (node)
        SelectRelation(nullptr);
    for (const loupe::TableNodePtr& candidate : std::as_const(m_tables))
        candidate->SetIsHighlighted(candidate == node);
    if (SetField(m_selectedTable, node))
        Q_EMIT selectedTableChanged();
}

void WorkspaceDiagramViewModel::SelectRelation(loupe::RelationLinkPtr relation)
{
    for (const loupe::RelationLinkPtr& candidate : std::as_const(m_relations))
        candidate->SetIsHighlighted(candidate == relation);
    if (SetField(m_selectedRelation, relation))
        Q_EMIT selectedRelationChanged();
    // Only a real relation pushes the table out of the selection. SelectTable relies on this: it
    // calls here with null before it sets its own node.
    if (relation && SetField(m_selectedTable, loupe::TableNodePtr()))
        Q_EMIT selectedTableChanged();
}

bool WorkspaceDiagramViewModel::SelectRelationAt(double x, double y)
{
    const loupe::DiagramPoint point{x, y};
    loupe::RelationLinkPtr nearest;
    // Starting from the largest double makes a diagram without connectors end up beyond the hit
    // distance, the same as a miss.
    double smallest = std::numeric_limits<double>::max();
    for (const loupe::RelationLinkPtr& relation : std::as_const(m_relations)) {
        for (const loupe::ConnectorRoute& route : loupe::DiagramGeometry::RelationRoutes(*relation)) {
            const double distance = loupe::DiagramGeometry::DistanceToRoute(route, point);
            // The strict comparison lets the earlier relation win when two routes are equally
            // near.
            if (distance < smallest) {
                smallest = distance;
                nearest = relation;
            }
        }
    }
    if (smallest > loupe::DiagramGeometry::HitDistance)
        nearest.reset();
    // A miss selects null here and then clears the table too, so a click on empty canvas leaves
    // nothing selected. A point exactly at the hit distance still counts as a hit.
    SelectRelation(nearest);
    if (!m_selectedRelation)
        SelectTable(nullptr);
    return m_selectedRelation != nullptr;
}

void WorkspaceDiagramViewModel::DeleteSelected()
{
    // Both removals take the pointer by value: they reset the selection member on the way, and a
    // reference to it would turn null under them.
    if (m_selectedRelation)
        RemoveRelation(m_selectedRelation);
    else if (m_selectedTable)
        RemoveTable(m_selectedTable);
}

// --- Tables -----------------------------------------------------------------------------------

void WorkspaceDiagramViewModel::AddTable(TableListItem* item)
{
    if (item == nullptr)
        return;
    // One node per table: a document holds each table once.
    for (const loupe::TableNodePtr& node : std::as_const(m_tables)) {
        if (platform::EqualsOrdinalIgnoreCase(node->Name(), item->TableName()))
            return;
    }
    // Opened only after the last test that can refuse the table.
    EditScope edit = BeginEdit();
    // New tables fill columns of two, from top to bottom and then to the right, by integer
    // division: table 0 goes to column 0 row 0, table 1 to column 0 row 1, table 2 to column 1 row
    // 0 and table 5 to column 2 row 1. Only the number of tables counts, not where the others have
    // been moved.
    const int n = int(m_tables.size());
    const double x = loupe::TableNode::SnapToGrid((n / 2) * ColumnSpacing + FirstColumnX);
    const double y = loupe::TableNode::SnapToGrid((n % 2) * RowSpacing + FirstRowY);
    auto node = std::make_shared<loupe::TableNode>(item->Table(), x, y);
    // The first table of an empty diagram becomes the primary one, so a diagram built up here has
    // one from the start.
    node->SetIsPrimary(n == 0);
    // Chosen before the node joins the list, so its own initial index does not count as a used
    // colour.
    node->SetColorIndex(NextColorIndex());
    AppendTable(node);
    // The host list's item mirrors the node: it shows that the table is in use, and in which
    // colour. RemoveTable takes both back.
    item->SetIsInModel(true);
    item->SetColorIndex(node->ColorIndex());
    SetStatus(Message(TableAddedKey, {node->Name()}));
    // These come last because they work from the changed table list. RemoveTable ends with the
    // same four calls in the same order.
    SyncEntries();
    ValidateEntryGroups();
    NotifyModelShape();
    MarkModified();
}

int WorkspaceDiagramViewModel::NextColorIndex() const
{
    QList<int> used;
    used.reserve(m_tables.size());
    for (const loupe::TableNodePtr& node : m_tables)
        used.append(node->ColorIndex());
    return CategoryPalette::NextColorIndex(used);
}

void WorkspaceDiagramViewModel::RemoveTable(loupe::TableNodePtr node)
{
    if (!node || !m_tables.contains(node))
        return;
    EditScope edit = BeginEdit();
    // Noted now, because the choice of a successor has to wait until the node has left the list.
    const bool wasPrimary = node->IsPrimary();
    if (m_selectedTable == node)
        SelectTable(nullptr);
    // Once out of the list the node is no longer reached by the loops that set highlights, so its
    // mark is cleared by hand.
    node->SetIsHighlighted(false);
    UnsubscribeNode(node);
    m_tables.removeOne(node);
    m_tablesModel->Remove(node.get());
    // Loops over a copy, because RemoveRelation takes entries out of m_relations while the loop
    // runs. Its edit scope lies inside the one opened above.
    const QList<loupe::RelationLinkPtr> relations = m_relations;
    for (const loupe::RelationLinkPtr& relation : relations) {
        if (relation->Involves(node.get()))
            RemoveRelation(relation);
    }
    for (TableListItem* item : m_hostTables->ToList()) {
        if (platform::EqualsOrdinalIgnoreCase(item->TableName(), node->Name())) {
            item->SetIsInModel(false);
            // Index 0 lies below the range SetTableColor accepts and so stands for no colour.
            item->SetColorIndex(0);
        }
    }
    // The first table left takes over, so a diagram that still has tables does not lose its
    // primary one. When the last table goes there is nothing to choose.
    if (wasPrimary && !m_tables.isEmpty())
        SetPrimaryTable(m_tables.first());
    SyncEntries();
    ValidateEntryGroups();
    NotifyModelShape();
    MarkModified();
}

void WorkspaceDiagramViewModel::RemoveTableFor(TableListItem* item)
{
    if (item == nullptr)
        return;
    for (const loupe::TableNodePtr& node : std::as_const(m_tables)) {
        if (platform::EqualsOrdinalIgnoreCase(node->Name(), item->TableName())) {
            RemoveTable(node);
            // Has to leave at once: RemoveTable has just changed the list this loop runs over.
            return;
        }
    }
}

void WorkspaceDiagramViewModel::SetPrimaryTable(loupe::TableNodePtr node)
{
    if (!node || !m_tables.contains(node))
        return;
    EditScope edit = BeginEdit();
    // Sets the flag on every node, not just the chosen one, which keeps at most one primary table.
    for (const loupe::TableNodePtr& candidate : std::as_const(m_tables))
        candidate->SetIsPrimary(candidate == node);
    SyncEntries();
    NotifyModelShape();
    // The primary table starts the join and holds the keys: the checks no longer hold.
    MarkModified();
}

loupe::TableNodePtr WorkspaceDiagramViewModel::PrimaryTable() const
{
    for (const loupe::TableNodePtr& node : m_tables) {
        if (node->IsPrimary())
            return node;
    }
    // Reached when the diagram is empty or no node carries the flag; AutoLayout has a fallback for
    // that.
    return nullptr;
}

void WorkspaceDiagramViewModel::SetTableColor(loupe::TableNodePtr node, int index)
{
    // Colours count from 1 to MaxColorIndex; anything outside is ignored without an edit.
    if (!node || index < 1 || index > MaxColorIndex)
        return;
    EditScope edit = BeginEdit();
    node->SetColorIndex(index);
    MarkHostTables();
    MarkModified();
}

void WorkspaceDiagramViewModel::MoveTableTo(const loupe::TableNodePtr& node, double x, double y)
{
    // The move marks the document through the node's subscription; the drag records the undo step.
    if (node && m_tables.contains(node))
        node->MoveTo(x, y);
}

void WorkspaceDiagramViewModel::ToggleShowSelectedFields(loupe::TableNodePtr node)
{
    if (!node)
        return;
    EditScope edit = BeginEdit();
    // The relation fields are gathered afresh at each toggle, so relations made since the last one
    // are taken into account.
    node->SetSelectedFields(RelationFieldNames(node), !node->ShowSelectedOnly());
    // The node's height depends on the rows it shows, and the canvas height on the lowest card.
    NotifyCanvasSize();
    // The document keeps what each node shows.
    MarkModified();
}

QStringList WorkspaceDiagramViewModel::RelationFieldNames(const loupe::TableNodePtr& node) const
{
    QStringList names;
    for (const loupe::RelationLinkPtr& relation : m_relations) {
        for (const loupe::FieldPair& pair : relation->Pairs()) {
            // The left name of a pair belongs to the From table and the right one to the To table.
            // A field used by several relations appears several times in the result.
            if (relation->From() == node)
                names.append(pair.Left());
            if (relation->To() == node)
                names.append(pair.Right());
        }
    }
    return names;
}

void WorkspaceDiagramViewModel::AutoLayout()
{
    if (m_tables.isEmpty())
        return;
    EditScope edit = BeginEdit();
    // The layout grows from the primary table, or from the first one if none is marked.
    loupe::TableNodePtr root = PrimaryTable();
    if (!root)
        root = m_tables.first();
    // Holds each reached table's column, which is the least number of relations between it and the
    // root, and serves as the visited set too. With Orders as root, Items and Customers related to
    // it and Products related to Items, the columns are 0, 1, 1 and 2.
    QHash<const loupe::TableNode*, int> columns{{root.get(), 0}};
    QQueue<loupe::TableNodePtr> queue;
    queue.enqueue(root);
    while (!queue.isEmpty()) {
        const loupe::TableNodePtr node = queue.dequeue();
        for (const loupe::RelationLinkPtr& relation : std::as_const(m_relations)) {
            if (!relation->Involves(node.get()))
                continue;
            // Relations are followed from either end; their direction does not matter for the
            // layout.
            const loupe::TableNodePtr& other = relation->From() == node ? relation->To() : relation->From();
            // A table already placed keeps its column. The search goes level by level, so the
            // first column found is the smallest, and this test is also what ends the loop when
            // relations form a circle.
            if (columns.contains(other.get()))
                continue;
            columns.insert(other.get(), columns.value(node.get()) + 1);
            queue.enqueue(other);
        }
    }
    int highest = 0;
    for (const int column : std::as_const(columns))
        highest = std::max(highest, column);
    QHash<int, int> counts;
    for (const loupe::TableNodePtr& node : std::as_const(m_tables)) {
        // Tables with no path to the root share one more column to the right of the rest. With no
        // relations at all the root stands alone in column 0 and the others go to column 1.
        const int column = columns.value(node.get(), highest + 1);
        // The number of tables already placed in this column, hence this one's slot from the top.
        // Within a column the tables keep the order of the list.
        const int k = counts.value(column);
        counts.insert(column, k + 1);
        // Slots have one fixed height, reckoned from LayoutRowsPerNode and not from the card's own
        // rows. As in MoveTableTo, the move itself marks the document, so no MarkModified follows.
        node->MoveTo(column * ColumnSpacing + FirstColumnX,
            FirstRowY + k * (loupe::TableNode::HeightForRows(LayoutRowsPerNode) + LayoutGap));
    }
    SetStatus(Message(LayoutDoneKey, {int(m_tables.size())}));
    NotifyCanvasSize();
}

double WorkspaceDiagramViewModel::CanvasWidth() const
{
    // The canvas never gets smaller than its minimum and otherwise reaches CanvasMargin past the
    // rightmost card. CanvasHeight does the same downwards with each card's own height.
    double width = MinCanvasWidth;
    for (const loupe::TableNodePtr& node : m_tables)
        width = std::max(width, node->X() + loupe::TableNode::NodeWidth + CanvasMargin);
    return width;
}

double WorkspaceDiagramViewModel::CanvasHeight() const
{
    double height = MinCanvasHeight;
    for (const loupe::TableNodePtr& node : m_tables)
        height = std::max(height, node->Y() + node->Height() + CanvasMargin);
    return height;
}

QString WorkspaceDiagramViewModel::TableCountText() const
{
    return FormatText(Latin1(TableCountKey), int(m_tables.size()));
}

QString WorkspaceDiagramViewModel::RelationCountText() const
{
    return FormatText(Latin1(RelationCountKey), int(m_relations.size()));
}

// --- Relations --------------------------------------------------------------------------------

void WorkspaceDiagramViewModel::AppendRelation(const loupe::RelationLinkPtr& relation)
{
    // The list holds the shared pointer and the item model is given the bare one, so the two must
    // be changed together, here and in RemoveRelation.
    m_relations.append(relation);
    m_relationsModel->Append(relation.get());
}

void WorkspaceDiagramViewModel::RemoveRelation(loupe::RelationLinkPtr relation)
{
    if (!relation || !m_relations.contains(relation))
        return;
    EditScope edit = BeginEdit();
    // The by-value parameter keeps the relation alive after it leaves the list, while the item
    // model and the highlight are still being dealt with.
    m_relations.removeOne(relation);
    m_relationsModel->Remove(relation.get());
    relation->SetIsHighlighted(false);
    if (m_selectedRelation == relation)
        SelectRelation(nullptr);
    NotifyModelShape();
    MarkModified();
}

void WorkspaceDiagramViewModel::NotifySelectedRelation()
{
    // Signals without comparing, for the case where the selected relation is the same object but
    // its content has changed.
    Q_EMIT selectedRelationChanged();
}

QString WorkspaceDiagramViewModel::SelectedRelationCaption() const
{
    if (!m_selectedRelation)
        return QString();
    return m_selectedRelation->From()->Name() + Latin1(CaptionSeparator) + m_selectedRelation->To()->Name();
}

QString WorkspaceDiagramViewModel::RelationEndFieldText(const loupe::RelationLink& relation, int end)
{
    // Describes the first field pair only; a relation without pairs gives an empty text.
    if (relation.Pairs().isEmpty())
        return QString();
    const loupe::FieldPair& pair = relation.Pairs().first();
    // End 0 is the To side and any other number the From side; the two callers below pass 0 and 1.
    const loupe::TableNode& node = end == 0 ? *relation.To() : *relation.From();
    const QString& name = end == 0 ? pair.Right() : pair.Left();
    const QString text = node.Name() + u'.' + name;
    const std::optional<loupe::FieldDefinition> field = node.Table().FindField(name);
    // The type is added only if the table's definition knows the field; otherwise the text stops
    // at "Table.Field".
    return field ? text + Latin1(TypeSeparator) + field->TypeText() : text;
}

QString WorkspaceDiagramViewModel::SelectedRelationFromText() const
{
    return m_selectedRelation ? RelationEndFieldText(*m_selectedRelation, 1) : QString();
}

QString WorkspaceDiagramViewModel::SelectedRelationToText() const
{
    return m_selectedRelation ? RelationEndFieldText(*m_selectedRelation, 0) : QString();
}

bool WorkspaceDiagramViewModel::SelectedRelationTypesMatch() const
{
    if (!m_selectedRelation)
        return false;
    for (const loupe::FieldPair& pair : m_selectedRelation->Pairs()) {
        const auto left = m_selectedRelation->From()->Table().FindField(pair.Left());
        const auto right = m_selectedRelation->To()->Table().FindField(pair.Right());
        // One pair that differs, or a field missing from its table, is enough for a mismatch. A
        // relation without pairs passes, as there is nothing to compare.
        if (!left || !right || !left->HasSameType(*right))
            return false;
    }
    return true;
}

QString WorkspaceDiagramViewModel::SelectedRelationTypeText() const
{
    if (!m_selectedRelation)
        return QString();
    return Text(Latin1(SelectedRelationTypesMatch() ? TypesMatchKey : TypesDifferKey));
}

QString WorkspaceDiagramViewModel::SelectedRelationDescription() const
{
    if (!m_selectedRelation)
        return QString();
    const loupe::RelationLink& relation = *m_selectedRelation;
    const QString label = relation.CardinalityLabel();
    // Handled first because such a relation has no one side for the sentence below to name.
    if (relation.IsManyToMany())
        return FormatText(Latin1(ManyToManyKey), label);
    // Each record of the many side joins at most one record of the one side.
    const bool fromFirst = relation.FromCardinality() == loupe::Cardinality::Many;
    const QString& from = relation.From()->Name();
    const QString& to = relation.To()->Name();
    // The many side is named first. If From is Customers with one and To is Orders with many, the
    // order is Orders, Customers. With one on both sides the To table comes first.
    return FormatText(Latin1(RelationDescriptionKey), label, fromFirst ? from : to, fromFirst ? to : from);
}

QStringList WorkspaceDiagramViewModel::RelationKindNames() const
{
    // The order is relied on elsewhere: SelectedRelationKindName, its setter and the two join
    // commands address inner as 0 and left outer as 1.
    return {MessageText(loupe::ModelTextReport::JoinKindText(loupe::RelationKind::Inner)),
        MessageText(loupe::ModelTextReport::JoinKindText(loupe::RelationKind::LeftOuter))};
}

QString WorkspaceDiagramViewModel::SelectedRelationKindName() const
{
    if (!m_selectedRelation)
        return QString();
    return RelationKindNames().at(m_selectedRelation->Kind() == loupe::RelationKind::LeftOuter ? 1 : 0);
}

void WorkspaceDiagramViewModel::SetSelectedRelationKindName(const QString& name)
{
    if (name.isEmpty() || !m_selectedRelation)
        return;
    // The name is compared with the display text of the left outer join, and any other name means
    // an inner one. A caller should pass a text taken from RelationKindNames.
    const loupe::RelationKind kind
        = name == RelationKindNames().at(1) ? loupe::RelationKind::LeftOuter : loupe::RelationKind::Inner;
    // Choosing the kind that is already set is no edit, so it leaves the checks current.
    if (kind == m_selectedRelation->Kind())
        return;
    EditScope edit = BeginEdit();
    m_selectedRelation->SetKind(kind);
    NotifySelectedRelation();
    // An inner join keeps other records than an outer one.
    MarkModified();
}

QStringList WorkspaceDiagramViewModel::RelationDuplicateOrderOptions() const
{
    // The first option stands for no order field. The rest are fields of the To table, the joined
    // one, since it is that table's duplicate rows that get ordered.
    QStringList options{Text(Latin1(NoOrderFieldKey))};
    if (m_selectedRelation) {
        for (const loupe::FieldDefinition& field : m_selectedRelation->To()->Fields())
            options.append(field.Name());
    }
    return options;
}

QString WorkspaceDiagramViewModel::SelectedRelationDuplicateOrder() const
{
    if (!m_selectedRelation || m_selectedRelation->DuplicateOrder().isEmpty())
        return Text(Latin1(NoOrderFieldKey));
    return m_selectedRelation->DuplicateOrder();
}

void WorkspaceDiagramViewModel::SetSelectedRelationDuplicateOrder(const QString& name)
{
    if (name.isEmpty() || !m_selectedRelation)
        return;
    // The display text for no order field turns back into the empty string the relation stores,
    // the reverse of SelectedRelationDuplicateOrder.
    const QString field = name == Text(Latin1(NoOrderFieldKey)) ? QString() : name;
    if (field == m_selectedRelation->DuplicateOrder())
        return;
    EditScope edit = BeginEdit();
    m_selectedRelation->SetDuplicateOrder(field);
    NotifySelectedRelation();
    MarkModified();
}

bool WorkspaceDiagramViewModel::SelectedRelationToIsMany() const
{
    return m_selectedRelation && m_selectedRelation->ToCardinality() == loupe::Cardinality::Many;
}

// --- Link drag --------------------------------------------------------------------------------

void WorkspaceDiagramViewModel::StartLinkDrag(loupe::TableNodePtr node, int row)
{
    // The row counts among the visible rows, which differ from all rows while a node shows only
    // some of its fields.
    if (!node || row < 0 || row >= int(node->VisibleRows().size()))
        return;
    m_linkDragActive = true;
    m_linkDragNode = node;
    m_linkDragRow = row;
    // The line starts at the card's right edge, halfway down the row, and has no length yet
    // because both ends are the same point.
    const loupe::DiagramPoint start{
        node->X() + loupe::TableNode::NodeWidth, loupe::TableNode::RowCenterY(node.get(), row)};
    if (SetField(m_linkPreview, std::optional<ConnectorPreview>(ConnectorPreview(start, start))))
        Q_EMIT linkPreviewChanged();
}

void WorkspaceDiagramViewModel::UpdateLinkDrag(double x, double y)
{
    // Pointer moves without a running drag are ignored.
    if (!m_linkPreview)
        return;
    if (SetField(m_linkPreview, std::optional<ConnectorPreview>(m_linkPreview->WithEnd({x, y}))))
        Q_EMIT linkPreviewChanged();
}

bool WorkspaceDiagramViewModel::CompleteLinkDragAt(double x, double y)
{
    loupe::TableNodePtr target;
    for (const loupe::TableNodePtr& node : std::as_const(m_tables)) {
        // Only the area below the header takes a link, edges included. Where cards overlap, the
        // one earlier in the list wins.
        if (x >= node->X() && x <= node->X() + loupe::TableNode::NodeWidth
            && y >= node->Y() + loupe::TableNode::HeaderHeight && y <= node->Y() + node->Height()) {
            target = node;
            break;
        }
    }
    const int rows = target ? int(target->VisibleRows().size()) : 0;
    if (!target || rows == 0) {
        // A drop on nothing still ends the drag, or the preview line would stay on the canvas.
        CancelLinkDrag();
        return false;
    }
    // Two and a half row heights below the header cut to row 2. The clamp covers the bottom edge
    // and the line with the hidden-row count: on a card with 4 visible rows both give 4 or more
    // and become row 3.
    const int row = std::clamp(
        int((y - target->Y() - loupe::TableNode::HeaderHeight) / loupe::TableNode::RowHeight), 0, rows - 1);
    return CompleteLinkDrag(target, row);
}

bool WorkspaceDiagramViewModel::CompleteLinkDrag(loupe::TableNodePtr target, int row)
{
    // The drag's state is copied first because CancelLinkDrag wipes it. Cancelling before any test
    // ends the drag on each of the ways out below.
    const bool active = m_linkDragActive;
    const loupe::TableNodePtr source = m_linkDragNode;
    const int sourceRow = m_linkDragRow;
    CancelLinkDrag();
    if (!active || !source || !target)
        return false;
    const QList<loupe::NodeRow> targetRows = target->VisibleRows();
    const QList<loupe::NodeRow> sourceRows = source->VisibleRows();
    // The source row is tested again, since the node may show fewer rows than when the drag began.
    // It cannot be negative, as StartLinkDrag refuses that.
    if (row < 0 || row >= int(targetRows.size()) || sourceRow >= int(sourceRows.size()))
        return false;
    // A table cannot be related to itself; this is the one refusal that tells the user why.
    if (target == source) {
        SetStatus(Message(SelfRelationKey));
        return false;
    }
    EditScope edit = BeginEdit();
    const loupe::FieldPair pair(sourceRows[sourceRow].Name(), targetRows[row].Name());
    const bool created = ConnectNodes(source, target, pair);
    // ConnectNodes leaves the relation it made or extended selected, so this is not null. The
    // names are read from it because an extended relation may run the other way round than the
    // drag.
    const loupe::RelationLinkPtr& relation = m_selectedRelation;
    SetStatus(Message(
        created ? RelationCreatedKey : RelationExtendedKey, {relation->From()->Name(), relation->To()->Name()}));
    MarkModified();
    return true;
}

void WorkspaceDiagramViewModel::CancelLinkDrag()
{
    // Also fine without a drag: the fields return to their resting values, and the signal goes out
    // only if there was a preview to remove.
    m_linkDragActive = false;
    m_linkDragNode.reset();
    m_linkDragRow = 0;
    if (SetField(m_linkPreview, std::optional<ConnectorPreview>()))
        Q_EMIT linkPreviewChanged();
}

bool WorkspaceDiagramViewModel::ConnectNodes(
    const loupe::TableNodePtr& from, const loupe::TableNodePtr& to, const loupe::FieldPair& pair)
{
    for (const loupe::RelationLinkPtr& relation : std::as_const(m_relations)) {
        if (!relation->Connects(from.get(), to.get()))
            continue;
        // The left name must stay a field of the relation's From table. If the relation runs from
        // A to B and the drag went from B.x to A.y, the pair (x, y) is stored as (y, x).
        relation->AddFieldPair(relation->From() == from ? pair : pair.Swapped());
        SelectRelation(relation);
        // Selecting a relation that is already selected signals nothing, yet its texts may have
        // changed with the new pair.
        NotifySelectedRelation();
        return false;
    }
    auto relation = std::make_shared<loupe::RelationLink>(from, to, pair);
    AppendRelation(relation);
    SelectRelation(relation);
    // Announced for a new relation only; a further field pair leaves the set of tables and
    // relations as it was.
    NotifyModelShape();
    // True means a new relation and false an existing one that was extended; CompleteLinkDrag
    // picks its status text by this.
    return true;
}

// --- Suggestions ------------------------------------------------------------------------------

void WorkspaceDiagramViewModel::RefreshRelationSuggestions()
{
    // Only marks the list as stale. The search waits for the next read, so several changes in a
    // row cost one search.
    m_suggestionsStale = true;
    Q_EMIT relationSuggestionsChanged();
}

const QList<RelationSuggestion>& WorkspaceDiagramViewModel::RelationSuggestions() const
{
    if (m_suggestionsStale)
        FindRelationSuggestions();
    return m_relationSuggestions;
}

void WorkspaceDiagramViewModel::FindRelationSuggestions() const
{
    // Lowered before the search, because the early returns below are final answers too: an empty
    // list is then kept and not looked for again at each read.
    m_suggestionsStale = false;
    m_relationSuggestions.clear();
    // The tables that hold a field of one name and type, found through a hash of the two: a
    // suggestion pairs two of them where one has the field as its single-field key. Linear in
    // the fields, and in the pairs it offers.
    struct Holder {
        loupe::TableNodePtr node;
        const loupe::NodeRow* row;
        bool isKey;
        qsizetype table;
        qsizetype rowIndex;
    };
    // Only a field named as some table's single-field key can be part of a suggestion: the
    // others are not grouped at all.
    QSet<QString> keyNames;
    for (const loupe::TableNodePtr& node : std::as_const(m_tables)) {
        AnySingleFieldKey(node->Table(), [&keyNames](const QString& key) {
            keyNames.insert(platform::ToUpperInvariant(key));
            // Returning false keeps the visit going, so every single-field key of the table is
            // collected. Upper case makes the later lookups ignore case.
            return false;
        });
    }
    if (keyNames.isEmpty())
        return;
    QHash<QString, QList<Holder>> holders;
    // Holds each table's rows until the suggestions are built, because the holders point into
    // these lists.
    QList<QList<loupe::NodeRow>> rows;
    rows.reserve(m_tables.size());
    bool anyPair = false;
    for (qsizetype t = 0; t < m_tables.size(); ++t) {
        const loupe::TableNodePtr& node = m_tables[t];
        rows.append(node->Rows());
        const QList<loupe::NodeRow>& tableRows = rows.last();
        // Lets a table join with a name only once, by its first row of that name, so no group
        // holds the same table twice for one name.
        QSet<QString> seen;
        for (qsizetype r = 0; r < tableRows.size(); ++r) {
            const loupe::NodeRow& row = tableRows[r];
            const QString name = platform::ToUpperInvariant(row.Name());
            if (!keyNames.contains(name) || seen.contains(name))
                continue;
            seen.insert(name);
            // Fields meet only if both the name without case and the type text agree; a CustomerId
            // of another type lands in a group of its own. The line break keeps name and type
            // apart in the key.
            QList<Holder>& group = holders[name + u'\n' + row.TypeText()];
            group.append(Holder{node, &row, IsSingleFieldKey(node->Table(), row.Name()), t, r});
            anyPair = anyPair || group.size() > 1;
        }
    }
    // With no group of two or more there is nothing to suggest, and the relations need not be gone
    // through.
    if (!anyPair)
        return;
    // The field names each pair of tables is already related on, whichever way.
    const auto pairKey = [](const loupe::TableNode* x, const loupe::TableNode* y, const QString& name) {
        // Putting the lower address first gives both directions the same key: for nodes at 16 and
        // 32, the name "id" yields "16:32:ID" whichever is passed first.
        const quintptr low = std::min(quintptr(x), quintptr(y));
        const quintptr high = std::max(quintptr(x), quintptr(y));
        return QString::number(low) + u':' + QString::number(high) + u':' + platform::ToUpperInvariant(name);
    };
    QSet<QString> related;
    for (const loupe::RelationLinkPtr& relation : std::as_const(m_relations)) {
        for (const loupe::FieldPair& pair : relation->Pairs()) {
            // Both names of the pair are entered, so a relation of A.x with B.y rules out a
            // suggestion between A and B on x as well as on y.
            related.insert(pairKey(relation->From().get(), relation->To().get(), pair.Left()));
            related.insert(pairKey(relation->From().get(), relation->To().get(), pair.Right()));
        }
    }
    // In the order the tables and the first table's fields stand.
    QList<std::pair<std::tuple<qsizetype, qsizetype, qsizetype>, RelationSuggestion>> found;
    for (auto group = holders.cbegin(); group != holders.cend(); ++group) {
        const QList<Holder>& list = group.value();
        if (list.size() < 2)
            continue;
        for (const Holder& key : list) {
            if (!key.isKey)
                continue;
            for (const Holder& other : list) {
                // Skips the key's own table and tables whose names compare as equal. If both sides
                // are keys the pair would come up twice, so only the turn of the lesser name
                // counts: Accounts with Budgets is taken, Budgets with Accounts is passed over.
                if (other.node == key.node || QString::localeAwareCompare(key.node->Name(), other.node->Name()) == 0
                    || (other.isKey && QString::localeAwareCompare(other.node->Name(), key.node->Name()) < 0))
                    continue;
                // Named in order, as the pair of tables reads: the lesser name first.
                const bool keyFirst = QString::localeAwareCompare(key.node->Name(), other.node->Name()) < 0;
                const Holder& a = keyFirst ? key : other;
                const Holder& b = keyFirst ? other : key;
                if (related.contains(pairKey(a.node.get(), b.node.get(), a.row->Name())))
                    continue;
                // The key side as the pair of tables names it: the second table's key first.
                const loupe::TableNode* keySide = b.isKey ? b.node.get() : a.node.get();
                const QString display = a.node->Name() + u'.' + a.row->Name() + Latin1(SuggestionArrow) + b.node->Name()
                    + u'.' + b.row->Name();
                found.append({{a.table, b.table, a.rowIndex},
                    RelationSuggestion(a.node, b.node, a.row->Name(), display,
                        FormatText(Latin1(SuggestedBecauseKey), a.row->TypeText(), keySide->Name()))});
            }
        }
    }
    // The hash hands out its groups in no fixed order, so the list is sorted by first table,
    // second table and the field's place in the first table: (0, 2, 1) comes before (1, 0, 0).
    // This keeps the order steady from one search to the next.
    std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    m_relationSuggestions.reserve(found.size());
    for (auto& [order, suggestion] : found)
        m_relationSuggestions.append(std::move(suggestion));
}

void WorkspaceDiagramViewModel::ApplySuggestion(const RelationSuggestion& suggestion)
{
    // A suggestion may be older than the diagram and name a table removed since; it is then
    // ignored.
    if (!suggestion.From() || !suggestion.To() || !m_tables.contains(suggestion.From())
        || !m_tables.contains(suggestion.To()))
        return;
    EditScope edit = BeginEdit();
    // One field name serves both ends, because the search pairs only fields whose names agree
    // apart from case.
    ConnectNodes(suggestion.From(), suggestion.To(), loupe::FieldPair(suggestion.FieldName(), suggestion.FieldName()));
    SetStatus(Message(RelationCreatedKey, {suggestion.From()->Name(), suggestion.To()->Name()}));
    MarkModified();
}

// --- Commands ---------------------------------------------------------------------------------

Command* WorkspaceDiagramViewModel::DeleteSelectedCommand()
{
    return EnsureCommand(m_deleteSelected, [this](const QVariant&) { DeleteSelected(); });
}

Command* WorkspaceDiagramViewModel::RemoveTableCommand()
{
    return EnsureCommand(m_removeTable, [this](const QVariant& node) {
        // The argument arrives as a plain object. Anything but a node of this diagram becomes null
        // on the way, and RemoveTable then does nothing; the table and relation commands below
        // work the same way.
        RemoveTable(NodePtr(qobject_cast<loupe::TableNode*>(node.value<QObject*>())));
    });
}

Command* WorkspaceDiagramViewModel::RemoveTableForCommand()
{
    return EnsureCommand(m_removeTableFor,
        [this](const QVariant& item) { RemoveTableFor(qobject_cast<TableListItem*>(item.value<QObject*>())); });
}

Command* WorkspaceDiagramViewModel::SetPrimaryTableCommand()
{
    return EnsureCommand(m_setPrimaryTable, [this](const QVariant& node) {
        SetPrimaryTable(NodePtr(qobject_cast<loupe::TableNode*>(node.value<QObject*>())));
    });
}

Command* WorkspaceDiagramViewModel::AutoLayoutCommand()
{
    return EnsureCommand(m_autoLayout, [this](const QVariant&) { AutoLayout(); });
}

Command* WorkspaceDiagramViewModel::RemoveRelationCommand()
{
    return EnsureCommand(m_removeRelation, [this](const QVariant& relation) {
        RemoveRelation(RelationPtr(qobject_cast<loupe::RelationLink*>(relation.value<QObject*>())));
    });
}

Command* WorkspaceDiagramViewModel::SetRelationInnerCommand()
{
    // Goes through the setter by name, so a missing selection or an unchanged kind is dealt with
    // there.
    return EnsureCommand(
        m_setRelationInner, [this](const QVariant&) { SetSelectedRelationKindName(RelationKindNames().at(0)); });
}

Command* WorkspaceDiagramViewModel::SetRelationLeftOuterCommand()
{
    return EnsureCommand(
        m_setRelationLeftOuter, [this](const QVariant&) { SetSelectedRelationKindName(RelationKindNames().at(1)); });
}

Command* WorkspaceDiagramViewModel::ApplySuggestionCommand()
{
    return EnsureCommand(m_applySuggestion, [this](const QVariant& suggestion) {
        // Without this test another kind of argument would turn into a default-made suggestion.
        if (suggestion.canConvert<RelationSuggestion>())
            ApplySuggestion(suggestion.value<RelationSuggestion>());
    });
}

} // namespace vitrine
