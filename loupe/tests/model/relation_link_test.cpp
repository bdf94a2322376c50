// Relations: cardinalities derived from the tables' keys, the events of a derivation, pair
// identity ignoring case, highlighting, and a relation seen as a join step.

#include "loupe/model/relation_link.h"
#include "loupe/model/relation_summary.h"
#include "model_fixtures.h"

#include <gtest/gtest.h>

using namespace loupe;
using fixtures::PropertyLog;

namespace {

// Two tables whose keys overlap: ORDNO alone is the whole key of ORDERS but only half the key of
// ORDLINES. Joining on ORDNO therefore gives 1:N, and adding LINENO turns both ends round.
struct OrdersAndLines {
    std::shared_ptr<TableNode> orders = fixtures::Node(fixtures::Table(
        "ORDERS", {fixtures::Field("ORDNO", "P", 7), fixtures::Field("CUSTNO")}, {QStringLiteral("ORDNO")}));
    std::shared_ptr<TableNode> lines = fixtures::Node(fixtures::Table("ORDLINES",
        {fixtures::Field("ORDNO", "P", 7), fixtures::Field("LINENO", "P", 3), fixtures::Field("ITEM")},
        {QStringLiteral("ORDNO"), QStringLiteral("LINENO")}));
};

} // namespace

TEST(RelationLink, AnEndIsOneWhenItsNamesAreExactlyAKey)
{
    OrdersAndLines t;
    // The joined names are {ORDNO}. They equal the key of ORDERS, so that end is One; the key of
    // ORDLINES is {ORDNO, LINENO}, so that end is Many.
    RelationLink relation(t.orders, t.lines, FieldPair(QStringLiteral("ORDNO"), QStringLiteral("ORDNO")));
    EXPECT_EQ(relation.FromCardinality(), Cardinality::One);
    EXPECT_EQ(relation.ToCardinality(), Cardinality::Many);
    EXPECT_EQ(relation.CardinalityLabel(), QStringLiteral("1:N"));
    EXPECT_TRUE(relation.IsToMany());
    EXPECT_FALSE(relation.IsManyToMany());

    struct Case {
        const char* what;
        // A table may have several keys, and matching one of them is enough.
        QList<QStringList> keys;
        QStringList names;
        Cardinality expected;
    };
    // Names and key are compared as sets, ignoring case, order and repeats. The match must be
    // exact: {A, B} against the key {A} counts as Many, even though A alone already identifies a
    // row.
    const Case cases[] = {
        {"a key listed with a repeat", {{QStringLiteral("ORDNO"), QStringLiteral("ORDNO")}}, {QStringLiteral("ordno")},
            Cardinality::One},
        {"names in another order", {{QStringLiteral("A"), QStringLiteral("B")}},
            {QStringLiteral("b"), QStringLiteral("a")}, Cardinality::One},
        {"a superset of the key", {{QStringLiteral("A")}}, {QStringLiteral("A"), QStringLiteral("B")},
            Cardinality::Many},
        {"no names", {{QStringLiteral("A")}}, {}, Cardinality::Many},
        {"no keys", {}, {QStringLiteral("A")}, Cardinality::Many},
        {"the second key", {{QStringLiteral("X")}, {QStringLiteral("A")}}, {QStringLiteral("A")}, Cardinality::One},
    };
    for (const Case& c : cases) {
        // The table has no fields at all, which shows that the cardinality rests on its keys and
        // the given names only.
        const TableDefinition table(QStringLiteral("T"), QString(), {}, std::nullopt, c.keys);
        EXPECT_EQ(RelationLink::EndCardinality(table, c.names), c.expected) << c.what;
    }
}

TEST(RelationLink, AnAddedPairDerivesBothEndsAndAnnouncesSixEventsThenPairs)
{
    OrdersAndLines t;
    RelationLink relation(t.orders, t.lines, FieldPair(QStringLiteral("ORDNO"), QStringLiteral("ORDNO")));
    // Set before the log is attached, so it leaves no entry there; it gives the derivation below a
    // value to clear.
    relation.SetDuplicateOrder(QStringLiteral("ITEM"));
    PropertyLog log(&relation);

    // The names are now {ORDNO, LINENO}: more than the key of ORDERS, so Many, and exactly the key
    // of ORDLINES, so One. ORDERS has no field LINENO, and the pair is accepted all the same.
    relation.AddFieldPair(FieldPair(QStringLiteral("LINENO"), QStringLiteral("LINENO")));
    EXPECT_EQ(relation.FromCardinality(), Cardinality::Many);
    EXPECT_EQ(relation.ToCardinality(), Cardinality::One);
    EXPECT_TRUE(relation.DuplicateOrder().isEmpty());
    EXPECT_EQ(relation.Pairs().size(), 2);
    // The order counts here: a listener told about Pairs can already rely on the derived values
    // having been announced. Take also empties the log, so each later check sees only new events.
    EXPECT_EQ(log.Take(),
        (QStringList{QStringLiteral("FromCardinality"), QStringLiteral("ToCardinality"), QStringLiteral("IsManyToMany"),
            QStringLiteral("IsToMany"), QStringLiteral("CardinalityLabel"), QStringLiteral("DuplicateOrder"),
            QStringLiteral("Pairs")}));

    // This is the pair just added in another case, so it is ignored: no third pair, no derivation
    // and no event.
    relation.AddFieldPair(FieldPair(QStringLiteral("lineno"), QStringLiteral("LineNo")));
    EXPECT_EQ(relation.Pairs().size(), 2);
    EXPECT_TRUE(log.Take().isEmpty());

    // Only a derivation clears the field: set after it, it stays.
    relation.SetDuplicateOrder(QStringLiteral("ITEM"));
    // Setting the same value twice is silent, so these four calls leave two entries.
    relation.SetDuplicateOrder(QStringLiteral("ITEM"));
    relation.SetKind(RelationKind::LeftOuter);
    relation.SetKind(RelationKind::LeftOuter);
    EXPECT_EQ(log.Take(), (QStringList{QStringLiteral("DuplicateOrder"), QStringLiteral("Kind")}));
    EXPECT_EQ(relation.DuplicateOrder(), QStringLiteral("ITEM"));
}

TEST(RelationLink, HighlightingPassesToBothEndsOnlyWhenItChanges)
{
    OrdersAndLines t;
    RelationLink relation(t.orders, t.lines, FieldPair(QStringLiteral("ORDNO"), QStringLiteral("ORDNO")));
    relation.SetIsHighlighted(true);
    EXPECT_TRUE(t.orders->IsHighlighted());
    EXPECT_TRUE(t.lines->IsHighlighted());
    // Changes the node behind the relation's back. The relation still holds true, so setting true
    // again returns without passing anything on, and ORDERS stays unhighlighted.
    t.orders->SetIsHighlighted(false);
    relation.SetIsHighlighted(true);
    EXPECT_FALSE(t.orders->IsHighlighted());

    const auto other = fixtures::Node("OTHER");
    // The direction of the relation plays no part here. Connects needs both nodes to be its ends,
    // while Involves is content with one.
    EXPECT_TRUE(relation.Connects(t.lines.get(), t.orders.get()));
    EXPECT_TRUE(relation.Connects(t.orders.get(), t.lines.get()));
    EXPECT_FALSE(relation.Connects(t.orders.get(), other.get()));
    EXPECT_TRUE(relation.Involves(t.lines.get()));
    EXPECT_FALSE(relation.Involves(other.get()));
    // A relation needs both of its nodes; a null end is refused at construction.
    EXPECT_THROW(RelationLink(nullptr, t.lines, FieldPair()), platform::ArgumentNullError);
}

TEST(RelationSummary, ABackwardStepSwapsTheEndsAndEveryPair)
{
    const auto a = fixtures::Node("A");
    const auto b = fixtures::Node("B");
    // The relation runs from A to B, with X on A's side and Y on B's. The second pair is there to
    // show that swapping covers the whole list and not just the first pair.
    const auto relation = fixtures::Relation(a, b, "X", "Y");
    relation->AddFieldPair(FieldPair(QStringLiteral("X2"), QStringLiteral("Y2")));

    // False means that the join walks the relation from its to-end. From and To change places and
    // X=Y becomes Y=X, while the pairs keep their order.
    const RelationSummary backward = RelationSummary::Create(relation, false);
    // The step points to the relation itself, which is not turned round.
    EXPECT_EQ(backward.Relation(), relation);
    EXPECT_EQ(backward.From(), b);
    EXPECT_EQ(backward.To(), a);
    EXPECT_EQ(backward.Pairs(),
        (QList<FieldPair>{FieldPair(QStringLiteral("Y"), QStringLiteral("X")),
            FieldPair(QStringLiteral("Y2"), QStringLiteral("X2"))}));
    const RelationSummary forward = RelationSummary::Create(relation, true);
    // Going forward, the ends and pairs are taken as they are. Summaries compare by value, so one
    // built by hand is equal.
    EXPECT_EQ(forward, RelationSummary(relation, a, b, relation->Pairs()));
    EXPECT_THROW(RelationSummary::Create(nullptr, true), platform::ArgumentNullError);
}
