#pragma once
// One step of a join: a relation seen from the side at which the join reaches it, with its
// pairs oriented from From to To. The DDS source and the view statement are written from the
// workspace model's list of these.

#include "loupe/loupe_export.h"
#include "loupe/model/relation_link.h"
#include "loupe/model/table_node.h"

#include <QList>
#include <QString>

#include <memory>

namespace loupe {

class LOUPE_EXPORT RelationSummary {
public:
    RelationSummary() = default;
    RelationSummary(std::shared_ptr<RelationLink> relation, std::shared_ptr<TableNode> from,
        std::shared_ptr<TableNode> to, QList<FieldPair> pairs);

    // Forward: the relation's ends and pairs as they are; otherwise the ends exchanged and
    // every pair swapped, in pair order. A null relation is an ArgumentNullError.
    static RelationSummary Create(const std::shared_ptr<RelationLink>& relation, bool forward);

    const std::shared_ptr<RelationLink>& Relation() const { return m_relation; }
    // Where the join starts.
    const std::shared_ptr<TableNode>& From() const { return m_from; }
    // The node it reaches.
    const std::shared_ptr<TableNode>& To() const { return m_to; }
    // Left names are fields of From, right names fields of To.
    const QList<FieldPair>& Pairs() const { return m_pairs; }

    // Relation and nodes by identity, pairs element by element.
    bool operator==(const RelationSummary&) const = default;

    QString ToString() const;

private:
    std::shared_ptr<RelationLink> m_relation;
    std::shared_ptr<TableNode> m_from;
    std::shared_ptr<TableNode> m_to;
    QList<FieldPair> m_pairs;
};

} // namespace loupe
