/*
 * Turns a relation into a directed join step, reversing its ends and pairs when the join runs
 * against it, and prints the step as a record.
 */
#include "loupe/model/relation_summary.h"

#include "loupe/model/record_text.h"
#include "platform/errors.h"

#include <QStringList>

namespace loupe {

RelationSummary::RelationSummary(std::shared_ptr<RelationLink> relation, std::shared_ptr<TableNode> from,
    std::shared_ptr<TableNode> to, QList<FieldPair> pairs)
    : m_relation(std::move(relation))
    , m_from(std::move(from))
    , m_to(std::move(to))
    , m_pairs(std::move(pairs))
{
}

RelationSummary RelationSummary::Create(const std::shared_ptr<RelationLink>& relation, bool forward)
{
    platform::ThrowIfNull(relation, "relation");
    if (forward)
        return RelationSummary(relation, relation->From(), relation->To(), relation->Pairs());
    // Swapping keeps left names on the From side: CUST=ID seen backwards becomes ID=CUST. The
    // summary holds its own list, so pairs added to the relation later do not show up in it.
    QList<FieldPair> swapped;
    swapped.reserve(relation->Pairs().size());
    for (const FieldPair& pair : relation->Pairs())
        swapped.append(pair.Swapped());
    return RelationSummary(relation, relation->To(), relation->From(), swapped);
}

QString RelationSummary::ToString() const
{
    using namespace detail;
    QStringList pairs;
    for (const FieldPair& pair : m_pairs)
        pairs.append(pair.Left() + u'=' + pair.Right());
    // A default-constructed summary has null nodes, which print as empty names.
    return RecordText("RelationSummary",
        {{"From", m_from ? m_from->Name() : QString()}, {"To", m_to ? m_to->Name() : QString()},
            {"Pairs", ListText(pairs)}});
}

} // namespace loupe
