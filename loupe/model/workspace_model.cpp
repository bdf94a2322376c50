/*
 * Works out what a workspace's lists mean together: the order in which relations join the nodes,
 * the number each file gets, the key fields, and the field a name stands for. WalkJoin is the base
 * of the join part: JoinSteps and RedundantRelations each return one half of its result,
 * OrderedNodes adds the nodes the steps did not bring in, and FileNumbers counts along that order.
 * Nothing is cached, so each of these calls walks the relations again. The With methods return a
 * changed copy and leave the model they are called on as it was.
 */
#include "loupe/model/workspace_model.h"

#include "platform/errors.h"
#include "platform/text.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace loupe {
namespace {

// Hands the list back unchanged once every element is known to be non-null. The queries below
// dereference elements without a test of their own and rely on this.
template <typename T>
QList<std::shared_ptr<T>> RequireElements(QList<std::shared_ptr<T>> list, const char* parameterName)
{
    for (const std::shared_ptr<T>& element : list)
        platform::ThrowIfNull(element, parameterName);
    return list;
}

} // namespace

WorkspaceModel::WorkspaceModel(DocumentSource source, QList<TableNodePtr> tables, QList<RelationLinkPtr> relations,
    QList<ModelEntryPtr> entries, std::optional<QList<EntryGroupList>> groupLists)
    : m_source(std::move(source))
    , m_tables(RequireElements(std::move(tables), "tables"))
    , m_relations(RequireElements(std::move(relations), "relations"))
    , m_entries(RequireElements(std::move(entries), "entries"))
    , m_groupLists(std::move(groupLists))
{
}

WorkspaceModel WorkspaceModel::WithTables(QList<TableNodePtr> tables) const
{
    WorkspaceModel copy = *this;
    // Only the tables are replaced. Relations and entries that point at nodes missing from the new
    // list stay, so a caller that drops a node has to replace those lists as well.
    copy.m_tables = RequireElements(std::move(tables), "tables");
    return copy;
}

WorkspaceModel WorkspaceModel::WithRelations(QList<RelationLinkPtr> relations) const
{
    WorkspaceModel copy = *this;
    copy.m_relations = RequireElements(std::move(relations), "relations");
    return copy;
}

WorkspaceModel WorkspaceModel::WithEntries(QList<ModelEntryPtr> entries) const
{
    WorkspaceModel copy = *this;
    copy.m_entries = RequireElements(std::move(entries), "entries");
    return copy;
}

const QList<EntryGroupList>& WorkspaceModel::GroupListsOrEmpty() const
{
    // Static, so that the reference returned for an absent list outlives the call.
    static const QList<EntryGroupList> empty;
    return m_groupLists ? *m_groupLists : empty;
}

QString WorkspaceModel::EffectiveLibrary() const
{
    return platform::ToUpperInvariant(m_library.isEmpty() ? m_source.Library() : m_library);
}

TableNodePtr WorkspaceModel::PrimaryNode() const
{
    for (const TableNodePtr& node : m_tables) {
        if (node->IsPrimary())
            return node;
    }
    return nullptr;
}

QList<ModelEntryPtr> WorkspaceModel::IncludedFields() const
{
    QList<ModelEntryPtr> included;
    for (const ModelEntryPtr& entry : m_entries) {
        if (entry->IsIncluded())
            included.append(entry);
    }
    return included;
}

QList<ModelEntryPtr> WorkspaceModel::KeyEntries() const
{
    QList<ModelEntryPtr> keys;
    for (const ModelEntryPtr& entry : m_entries) {
        if (entry->IsIncluded() && entry->KeyPosition() > 0)
            keys.append(entry);
    }
    // Stability is what keeps equal positions in entry order: entries A, B, C with positions 2, 1,
    // 2 come out as B, A, C.
    std::stable_sort(keys.begin(), keys.end(),
        [](const ModelEntryPtr& a, const ModelEntryPtr& b) { return a->KeyPosition() < b->KeyPosition(); });
    return keys;
}

bool WorkspaceModel::HasOuterJoin() const
{
    return std::any_of(m_relations.cbegin(), m_relations.cend(),
        [](const RelationLinkPtr& relation) { return relation->Kind() == RelationKind::LeftOuter; });
}

// Grows the set of reached nodes until a pass takes no relation. With primary A and the relations
// A-B, C-D, B-C, the first pass takes A-B, skips C-D and takes B-C; the second takes C-D, now that
// C is reached.
WorkspaceModel::JoinWalk WorkspaceModel::WalkJoin() const
{
    JoinWalk walk;
    // Nodes are told apart by address, so two nodes for the same table count as two files.
    QSet<const TableNode*> reached;
    QList<RelationLinkPtr> remaining = m_relations;
    if (const TableNodePtr primary = PrimaryNode())
        reached.insert(primary.get());
    else if (!remaining.isEmpty())
        reached.insert(remaining.front()->From().get());

    bool changed = true;
    while (changed) {
        changed = false;
        // The loop runs over a copy because its body removes relations from the remaining list.
        const QList<RelationLinkPtr> snapshot = remaining;
        for (const RelationLinkPtr& relation : snapshot) {
            const bool fromReached = reached.contains(relation->From().get());
            const bool toReached = reached.contains(relation->To().get());
            if (!fromReached && !toReached)
                continue;
            remaining.removeOne(relation);
            changed = true;
            if (fromReached && toReached) {
                walk.redundant.append(relation);
                continue;
            }
            // Exactly one end is reached here, and the flag says whether it is the from-end. The
            // step is turned to start there, so its To is the node to add.
            RelationSummary step = RelationSummary::Create(relation, fromReached);
            reached.insert(step.To().get());
            walk.steps.append(std::move(step));
        }
    }
    return walk;
}

QList<RelationSummary> WorkspaceModel::JoinSteps() const
{
    return WalkJoin().steps;
}

QList<RelationLinkPtr> WorkspaceModel::RedundantRelations() const
{
    return WalkJoin().redundant;
}

QList<TableNodePtr> WorkspaceModel::OrderedNodes() const
{
    QList<TableNodePtr> ordered;
    QSet<const TableNode*> placed;
    // Skips null, which PrimaryNode returns when no node is marked, and keeps a node at its first
    // place however often the steps name it.
    const auto add = [&ordered, &placed](const TableNodePtr& node) {
        if (node && !placed.contains(node.get())) {
            placed.insert(node.get());
            ordered.append(node);
        }
    };
    add(PrimaryNode());
    for (const RelationSummary& step : JoinSteps()) {
        add(step.From());
        add(step.To());
    }
    for (const TableNodePtr& node : m_tables)
        add(node);
    return ordered;
}

int WorkspaceModel::FileNumber(const TableNode* node) const
{
    return FileNumbers().value(node, 0);
}

QHash<const TableNode*, int> WorkspaceModel::FileNumbers() const
{
    const QList<TableNodePtr> ordered = OrderedNodes();
    QHash<const TableNode*, int> numbers;
    numbers.reserve(ordered.size());
    for (qsizetype i = 0; i < ordered.size(); ++i)
        numbers.insert(ordered[i].get(), int(i + 1));
    return numbers;
}

QStringList WorkspaceModel::AmbiguousFieldNames() const
{
    QHash<QString, int> counts;
    QStringList ambiguous;
    for (const TableNodePtr& node : m_tables) {
        for (const FieldDefinition& field : node->Fields()) {
            const QString name = platform::ToUpperInvariant(field.Name());
            // Testing for exactly 2 lists a name once: a third field of that name raises the count
            // to 3 and adds nothing.
            if (++counts[name] == 2)
                ambiguous.append(name);
        }
    }
    return ambiguous;
}

bool WorkspaceModel::IsAmbiguousFieldName(const QString& name) const
{
    return AmbiguousFieldNames().contains(platform::ToUpperInvariant(name));
}

std::optional<ConditionField> WorkspaceModel::FindConditionField(const QString& name) const
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    for (const ModelEntryPtr& entry : m_entries) {
        if (entry->IsIncluded() && platform::EqualsOrdinalIgnoreCase(entry->EffectiveName(), wanted))
            return ConditionField{entry->Node(), entry->Field(), entry};
    }
    // Reached only when no included entry matched. A second node with such a field makes the name
    // ambiguous, even if both nodes show the same table.
    std::optional<ConditionField> found;
    for (const TableNodePtr& node : m_tables) {
        if (std::optional<FieldDefinition> field = node->Table().FindField(wanted)) {
            if (found)
                return std::nullopt;
            found = ConditionField{node, *field, nullptr};
        }
    }
    return found;
}

} // namespace loupe
