/*
 * Works out, from a relation's field pairs and the key sets of its two tables, whether each end
 * matches one row or many. The constructor and AddFieldPair both finish through
 * DeriveCardinalities, which stores both ends, may drop the duplicate order and then announces
 * what it derived. The setters return early on an equal value and otherwise store before they
 * announce, so a listener that reads the relation back finds the new value.
 */
#include "loupe/model/relation_link.h"

#include "platform/errors.h"
#include "platform/text.h"

#include <QSet>

namespace loupe {
namespace {

// Folding case and dropping duplicates lets two name lists be compared whatever their order or
// spelling: ORDER, line and Line become the set ORDER, LINE.
QSet<QString> UpperCaseSet(const QStringList& names)
{
    QSet<QString> set;
    for (const QString& name : names)
        set.insert(platform::ToUpperInvariant(name));
    return set;
}

} // namespace

FieldPair::FieldPair(QString left, QString right)
    : m_left(std::move(left))
    , m_right(std::move(right))
{
}

RelationLink::RelationLink(
    std::shared_ptr<TableNode> from, std::shared_ptr<TableNode> to, FieldPair firstPair, QObject* parent)
    : QObject(parent)
    , m_pairs({std::move(firstPair)})
    , m_from(std::move(from))
    , m_to(std::move(to))
{
    // The members are checked because the initializers have already moved the parameters away.
    // DeriveCardinalities dereferences both nodes, so it must follow the checks.
    platform::ThrowIfNull(m_from, "from");
    platform::ThrowIfNull(m_to, "to");
    DeriveCardinalities();
}

RelationLink::~RelationLink() = default;

void RelationLink::Notify(const char* propertyName, void (RelationLink::*signal)())
{
    (this->*signal)();
    emit propertyChanged(QString::fromLatin1(propertyName));
}

void RelationLink::SetKind(RelationKind kind)
{
    if (m_kind == kind)
        return;
    m_kind = kind;
    Notify("Kind", &RelationLink::kindChanged);
}

// The text is accepted whatever the to end is; the next derivation drops it if that end is one.
void RelationLink::SetDuplicateOrder(const QString& duplicateOrder)
{
    // A null and an empty text compare equal, so a null one never replaces the empty one.
    if (m_duplicateOrder == duplicateOrder)
        return;
    m_duplicateOrder = duplicateOrder;
    Notify("DuplicateOrder", &RelationLink::duplicateOrderChanged);
}

void RelationLink::SetIsHighlighted(bool isHighlighted)
{
    if (m_isHighlighted == isHighlighted)
        return;
    m_isHighlighted = isHighlighted;
    Notify("IsHighlighted", &RelationLink::isHighlightedChanged);
    // The relation's own signals have gone out by now, so their listeners still find the nodes in
    // their earlier state.
    m_from->SetIsHighlighted(isHighlighted);
    m_to->SetIsHighlighted(isHighlighted);
}

QString RelationLink::CardinalityLabel() const
{
    return QString(CardinalityText(m_fromCardinality)) + QChar(LabelSeparator) + CardinalityText(m_toCardinality);
}

bool RelationLink::IsManyToMany() const
{
    return m_fromCardinality == Cardinality::Many && m_toCardinality == Cardinality::Many;
}

void RelationLink::AddFieldPair(const FieldPair& pair)
{
    // Both sides must match for a pair to count as present: with CUST=ID in the list, cust=id is
    // dropped without any signal, while CUST=NO is added.
    for (const FieldPair& existing : m_pairs) {
        if (platform::EqualsOrdinalIgnoreCase(existing.Left(), pair.Left())
            && platform::EqualsOrdinalIgnoreCase(existing.Right(), pair.Right()))
            return;
    }
    // The derivation reads m_pairs, so the pair must be in the list first.
    m_pairs.append(pair);
    DeriveCardinalities();
    Notify("Pairs", &RelationLink::pairsChanged);
}

bool RelationLink::Involves(const TableNode* node) const
{
    return node == m_from.get() || node == m_to.get();
}

bool RelationLink::Connects(const TableNode* a, const TableNode* b) const
{
    return (a == m_from.get() && b == m_to.get()) || (a == m_to.get() && b == m_from.get());
}

Cardinality RelationLink::EndCardinality(const TableDefinition& table, const QStringList& fieldNames)
{
    const QSet<QString> names = UpperCaseSet(fieldNames);
    // Without this return, a key that lists no fields would equal the empty set and make the end
    // one.
    if (names.isEmpty())
        return Cardinality::Many;
    for (const TableDefinition::KeySet& key : table.KeySetsOrEmpty()) {
        // Only an exact match counts. For the key ORDER, LINE, the name ORDER alone gives many,
        // and so does ORDER, LINE, ITEM, so a further pair can turn a one end back into many.
        if (UpperCaseSet(key) == names)
            return Cardinality::One;
    }
    return Cardinality::Many;
}

QChar RelationLink::CardinalityText(Cardinality cardinality)
{
    return QChar(cardinality == Cardinality::One ? OneMark : ManyMark);
}

void RelationLink::DeriveCardinalities()
{
    QStringList left;
    QStringList right;
    for (const FieldPair& pair : m_pairs) {
        left.append(pair.Left());
        right.append(pair.Right());
    }
    m_fromCardinality = EndCardinality(m_from->Table(), left);
    m_toCardinality = EndCardinality(m_to->Table(), right);
    if (m_toCardinality != Cardinality::Many)
        m_duplicateOrder.clear();
    // Both ends and the duplicate order are stored before the first signal, so a listener to any
    // of these never sees a half-updated label.
    Notify("FromCardinality", &RelationLink::fromCardinalityChanged);
    Notify("ToCardinality", &RelationLink::toCardinalityChanged);
    Notify("IsManyToMany", &RelationLink::isManyToManyChanged);
    Notify("IsToMany", &RelationLink::isToManyChanged);
    Notify("CardinalityLabel", &RelationLink::cardinalityLabelChanged);
    Notify("DuplicateOrder", &RelationLink::duplicateOrderChanged);
}

} // namespace loupe
