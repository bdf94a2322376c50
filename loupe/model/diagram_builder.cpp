/*
 * Resolves the names and positions in a summary against table definitions and model entries. Build
 * makes the nodes first and files them under their 1-based position, because the joins refer to
 * files by position, and then links them. ApplyFieldSelection is a separate step on entries the
 * caller supplies; it clears them, includes and names the fields, and numbers the keys last, since
 * a key is matched against included entries by effective name. Names are compared ignoring case,
 * and one unresolved name doesn't stop the rest.
 */
#include "loupe/model/diagram_builder.h"

#include "platform/text.h"

#include <map>

namespace loupe {

using platform::LocalizedMessage;

namespace {

constexpr QChar PairSeparator = u'=';
constexpr int ColorCount = 8;

bool HasField(const TableNode& node, const QString& name)
{
    // The empty test answers for a join without a duplicate order before the table is searched.
    return !name.isEmpty() && node.Table().FindField(name).has_value();
}

// A null table pointer matches entries of every table. Null entries are passed over and the first
// match in list order wins.
ModelEntryPtr FindEntry(const QList<ModelEntryPtr>& entries, const QString* table, const QString& field)
{
    for (const ModelEntryPtr& entry : entries) {
        if (entry && (!table || platform::EqualsOrdinalIgnoreCase(entry->TableName(), *table))
            && platform::EqualsOrdinalIgnoreCase(entry->FieldName(), field))
            return entry;
    }
    return nullptr;
}

} // namespace

DiagramBuildResult::DiagramBuildResult(
    QList<TableNodePtr> nodes, QList<RelationLinkPtr> relations, QList<LocalizedMessage> messages)
    : m_nodes(std::move(nodes))
    , m_relations(std::move(relations))
    , m_messages(std::move(messages))
{
}

DiagramBuildResult DiagramBuilder::Build(const DdsFileSummary& summary, const QList<TableDefinition>& tables)
{
    QList<TableNodePtr> nodes;
    QList<RelationLinkPtr> relations;
    QList<LocalizedMessage> messages;
    // Keyed by place in the summary, not in nodes: if the second of three files is missing, the
    // keys are 1 and 3 while nodes holds two elements.
    std::map<int, TableNodePtr> byPosition;

    const QStringList& files = summary.Files();
    for (qsizetype i = 0; i < files.size(); ++i) {
        const TableDefinition* table = nullptr;
        for (const TableDefinition& candidate : tables) {
            if (platform::EqualsOrdinalIgnoreCase(candidate.Name(), files[i])) {
                table = &candidate;
                break;
            }
        }
        if (!table) {
            messages.append(LocalizedMessage::Create(QString::fromLatin1(TableMissingKey), {files[i]}));
            continue;
        }
        auto node = std::make_shared<TableNode>(*table, 0, 0);
        // Only the file at index 0 can be primary; when it is not found, no later file takes its
        // place.
        node->SetIsPrimary(i == 0);
        // Indexes 0 to 7 give colours 1 to 8, and index 8 starts again at 1.
        node->SetColorIndex(int(i % ColorCount) + 1);
        byPosition.emplace(int(i) + 1, node);
        nodes.append(node);
    }

    for (const JoinSpec& join : summary.Joins()) {
        const auto from = byPosition.find(join.Left());
        const auto to = byPosition.find(join.Right());
        if (from == byPosition.end() || to == byPosition.end()) {
            messages.append(
                LocalizedMessage::Create(QString::fromLatin1(JoinFilesMissingKey), {join.Left(), join.Right()}));
            continue;
        }
        QList<FieldPair> pairs;
        for (const JoinFieldPair& pair : join.Fields()) {
            // Both sides must exist. A pair that fails costs only itself, and the relation is
            // still made from the pairs that are left.
            if (HasField(*from->second, pair.Left()) && HasField(*to->second, pair.Right()))
                pairs.append(FieldPair(pair.Left(), pair.Right()));
            else
                messages.append(LocalizedMessage::Create(
                    QString::fromLatin1(JoinFieldMissingKey), {pair.Left() + PairSeparator + pair.Right()}));
        }
        if (pairs.isEmpty())
            continue;
        auto relation = std::make_shared<RelationLink>(from->second, to->second, pairs.front());
        // The join default belongs to the whole summary, so all relations of one build have the
        // same kind.
        relation->SetKind(summary.JoinDefaults() ? RelationKind::LeftOuter : RelationKind::Inner);
        // The duplicate order is looked up in the right-hand table; a name not found there is
        // replaced by an empty one, without a message.
        relation->SetDuplicateOrder(
            HasField(*to->second, join.DuplicateOrder()) ? join.DuplicateOrder() : QStringLiteral(""));
        // Starts at 1 because the constructor already took the first pair.
        for (qsizetype i = 1; i < pairs.size(); ++i)
            relation->AddFieldPair(pairs[i]);
        relations.append(relation);
    }
    return DiagramBuildResult(nodes, relations, messages);
}

QStringList DiagramBuilder::ApplyFieldSelection(const QList<ModelEntryPtr>& entries, const DdsFileSummary& summary)
{
    QStringList notFound;
    for (const ModelEntryPtr& entry : entries) {
        if (!entry)
            continue;
        // Without this reset, entries chosen by an earlier selection would stay included and could
        // be matched as keys below.
        entry->SetIsIncluded(false);
        entry->SetName(QStringLiteral(""));
        entry->SetKeyPosition(0);
    }

    const QStringList& files = summary.Files();
    for (const JoinFieldSource& source : summary.Fields()) {
        const QString& physical = source.PhysicalName();
        ModelEntryPtr entry;
        // File indexes are 1-based, and the range test guards the subscript. An index outside it
        // leaves the entry null and leads to the wider search.
        if (source.FileIndex() >= 1 && source.FileIndex() <= files.size())
            entry = FindEntry(entries, &files[source.FileIndex() - 1], physical);
        // The fallback ignores the table, so if two tables have the field, the entry that comes
        // first in the list is taken.
        if (!entry)
            entry = FindEntry(entries, nullptr, physical);
        if (!entry) {
            notFound.append(source.Name());
            continue;
        }
        entry->SetIsIncluded(true);
        // A name is stored only when it differs from the field's own by more than case; otherwise
        // it stays empty.
        entry->SetName(
            platform::EqualsOrdinalIgnoreCase(source.Name(), entry->FieldName()) ? QStringLiteral("") : source.Name());
    }

    int position = 1;
    for (const QString& key : summary.Keys()) {
        ModelEntryPtr found;
        for (const ModelEntryPtr& entry : entries) {
            if (entry && entry->IsIncluded() && platform::EqualsOrdinalIgnoreCase(entry->EffectiveName(), key)) {
                found = entry;
                break;
            }
        }
        if (!found) {
            notFound.append(key);
            continue;
        }
        // The position advances only for a key that was found: keys A, X, B with X missing number
        // A as 1 and B as 2, without a gap.
        found->SetKeyPosition(position++);
    }
    return notFound;
}

} // namespace loupe
