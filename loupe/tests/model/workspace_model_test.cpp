// The workspace model's computed members: join order and file numbers, key entries, source
// texts, file keywords, ambiguous names and the fields select/omit rules name.

#include "loupe/model/workspace_model.h"
#include "model_fixtures.h"

#include <gtest/gtest.h>

using namespace loupe;

namespace {

QStringList Names(const QList<TableNodePtr>& nodes)
{
    QStringList names;
    for (const TableNodePtr& node : nodes)
        names.append(node->Name());
    return names;
}

// "FROM>TO" per step.
QStringList Steps(const WorkspaceModel& model)
{
    // Takes the ends from the step, not from its relation, so a relation walked backward shows in
    // the order of the join.
    QStringList steps;
    for (const RelationSummary& step : model.JoinSteps())
        steps.append(step.From()->Name() + u'>' + step.To()->Name());
    return steps;
}

WorkspaceModel Model(QList<TableNodePtr> tables, QList<RelationLinkPtr> relations)
{
    // The entries must be made before the tables are moved into the model; after the move the list
    // could no longer be relied on.
    const QList<ModelEntryPtr> entries = fixtures::EntriesOf(tables);
    return WorkspaceModel(fixtures::Source(), std::move(tables), std::move(relations), entries);
}

} // namespace

TEST(WorkspaceModel, JoinOrderFromThePrimaryNodeOrTheFirstRelation)
{
    const auto a = fixtures::Node("A");
    const auto b = fixtures::Node("B");
    const auto c = fixtures::Node("C");
    const auto d = fixtures::Node("D");
    // The steps are the joins in order, ordered is the resulting order of all tables, and
    // redundant counts the relations whose two tables were already joined.
    struct Case {
        const char* what;
        TableNodePtr primary;
        QList<TableNodePtr> tables;
        QList<RelationLinkPtr> relations;
        QStringList steps;
        QStringList ordered;
        int redundant;
    };
    const RelationLinkPtr ab = fixtures::Relation(a, b);
    const RelationLinkPtr cd = fixtures::Relation(c, d);
    const RelationLinkPtr ba = fixtures::Relation(b, a);
    const RelationLinkPtr bc = fixtures::Relation(b, c);
    const RelationLinkPtr ca = fixtures::Relation(c, a);
    const RelationLinkPtr dc = fixtures::Relation(d, c);
    // The order grows from the start node through relations that touch a joined table, whichever
    // way they point: from D, the relation B to C is walked as C>B. Tables that are not reached
    // follow in their own order, and a relation among them, like C to D in the first case, is
    // neither a step nor redundant.
    const Case cases[] = {
        {"a chain apart from the primary", a, {c, d, a, b}, {ab, cd}, {QStringLiteral("A>B")},
            {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}, 0},
        {"a step reached from its to-node", a, {a, b}, {ba}, {QStringLiteral("A>B")},
            {QStringLiteral("A"), QStringLiteral("B")}, 0},
        {"no primary: the first relation's from-node", nullptr, {a, b, c, d}, {dc, bc, ab},
            {QStringLiteral("D>C"), QStringLiteral("C>B"), QStringLiteral("B>A")},
            {QStringLiteral("D"), QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A")}, 0},
        {"a triangle joins each table once", a, {a, b, c}, {ab, bc, ca}, {QStringLiteral("A>B"), QStringLiteral("B>C")},
            {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, 1},
        {"two relations between the same tables", a, {a, b}, {ab, ba}, {QStringLiteral("A>B")},
            {QStringLiteral("A"), QStringLiteral("B")}, 1},
        {"no nodes", nullptr, {}, {}, {}, {}, 0},
    };
    for (const Case& k : cases) {
        // The nodes are shared by all cases, so the flag is set anew on each of them; a null
        // primary clears them all.
        for (const TableNodePtr& node : {a, b, c, d})
            node->SetIsPrimary(node == k.primary);
        const WorkspaceModel model = Model(k.tables, k.relations);
        EXPECT_EQ(model.PrimaryNode(), k.primary) << k.what;
        EXPECT_EQ(Steps(model), k.steps) << k.what;
        EXPECT_EQ(Names(model.OrderedNodes()), k.ordered) << k.what;
        EXPECT_EQ(model.RedundantRelations().size(), k.redundant) << k.what;
    }

    // The last case left no node primary.
    a->SetIsPrimary(true);
    const WorkspaceModel triangle = Model({a, b, c}, {ab, bc, ca});
    // A>B and B>C have joined all three tables, so C to A closes the circle and adds no table.
    EXPECT_EQ(triangle.RedundantRelations(), QList<RelationLinkPtr>{ca});
    const RelationSummary reversed = Model({a, b}, {ba}).JoinSteps().front();
    EXPECT_EQ(reversed.Relation(), ba);
    // File numbers count from 1 in join order, so C is third. Zero stands for a table that is not
    // in the model, and an empty model gives it for every node.
    EXPECT_EQ(triangle.FileNumber(c.get()), 3);
    EXPECT_EQ(triangle.FileNumber(d.get()), 0);
    EXPECT_EQ(WorkspaceModel().FileNumber(a.get()), 0);
}

TEST(WorkspaceModel, KeyEntriesAreIncludedEntriesByPosition)
{
    const auto node = fixtures::Node(
        "T", {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E")});
    const WorkspaceModel model = Model({node}, {});
    // The positions go to A to E in turn. Zero means no key field, which drops D; E shares
    // position 1 with B but is excluded below. Sorting the rest gives B, C, A.
    const int positions[] = {3, 1, 2, 0, 1};
    for (qsizetype i = 0; i < model.Entries().size(); ++i)
        model.Entries()[i]->SetKeyPosition(positions[i]);
    model.Entries()[4]->SetIsIncluded(false);
    QStringList keys;
    for (const ModelEntryPtr& entry : model.KeyEntries())
        keys.append(entry->FieldName());
    EXPECT_EQ(keys, (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}));
    // D is no key but still a field of the file, so only E is missing from the count.
    EXPECT_EQ(model.IncludedFields().size(), 4);
}

TEST(WorkspaceModel, SourceTextsAndFileKeywords)
{
    // No format is given, so its name comes from the file: the last character is replaced by R,
    // and custp becomes CUSTR. A name of one character leaves just R, an empty one stays empty,
    // and a format that is set takes precedence.
    const DocumentSource source(QStringLiteral("custp"), QString(), QStringLiteral("mylib"), QString(), QString(),
        DocumentSourceKind::SingleFile);
    EXPECT_EQ(source.DisplayText(), QStringLiteral("CUSTR"));
    EXPECT_EQ(source.WithFormat(QStringLiteral("custfmt")).DisplayText(), QStringLiteral("CUSTFMT"));
    EXPECT_EQ(source.WithName(QStringLiteral("x")).DisplayText(), QStringLiteral("R"));
    EXPECT_EQ(source.WithName(QString()).DisplayText(), QString());
    EXPECT_EQ(source.ShortText(), QStringLiteral("MYLIB/CUSTP"));

    const ModelOptions lifo(true, DuplicateKeyOrder::Lifo, false, QString(), QString());
    // A unique key allows no duplicates, so their order is not written while UNIQUE is set; the
    // option itself is kept and reappears as LIFO once UNIQUE is off.
    EXPECT_EQ(lifo.FileKeywords(), QStringList{QStringLiteral("UNIQUE")});
    EXPECT_EQ(lifo.WithUnique(false).FileKeywords(), QStringList{QStringLiteral("LIFO")});
    // Both spellings of a qualified name, with a dot or a slash, are trimmed, put in upper case
    // and written with a slash. The keywords come in a fixed order.
    const ModelOptions all(false, DuplicateKeyOrder::Fcfo, true, QStringLiteral(" lib.file "), QStringLiteral("l/t"));
    EXPECT_EQ(all.FileKeywords(),
        (QStringList{QStringLiteral("FCFO"), QStringLiteral("DYNSLT"), QStringLiteral("REFACCPTH(LIB/FILE)"),
            QStringLiteral("ALTSEQ(L/T)")}));
    EXPECT_TRUE(ModelOptions::Default().FileKeywords().isEmpty());

    const WorkspaceModel model = WorkspaceModel(source, {}, {}, {});
    // Without a library of its own the model uses that of its source; a library set on the model
    // wins over it.
    EXPECT_EQ(model.EffectiveLibrary(), QStringLiteral("MYLIB"));
    EXPECT_EQ(model.WithLibrary(QStringLiteral("other")).EffectiveLibrary(), QStringLiteral("OTHER"));
    EXPECT_TRUE(model.GroupListsOrEmpty().isEmpty());
    // A name made of blanks counts as no shared format.
    EXPECT_FALSE(model.WithSharedFormat(QStringLiteral("  ")).HasSharedFormat());
    EXPECT_THROW(model.WithTables({nullptr}), platform::ArgumentNullError);
}

TEST(WorkspaceModel, AmbiguousNamesAndTheFieldsRulesName)
{
    const auto customers = fixtures::Node("CUST", {QStringLiteral("CUSTNO"), QStringLiteral("NAME")});
    // CUSTNO is written in lower case here, so finding it ambiguous shows that names are compared
    // without case. The result lists the names in the order in which the tables first bring them
    // up.
    const auto orders
        = fixtures::Node("ORD", {QStringLiteral("custno"), QStringLiteral("ORDNO"), QStringLiteral("CODE")});
    const auto items = fixtures::Node("ITEM", {QStringLiteral("CODE")});
    const WorkspaceModel model = Model({customers, orders, items}, {});
    EXPECT_EQ(model.AmbiguousFieldNames(), (QStringList{QStringLiteral("CUSTNO"), QStringLiteral("CODE")}));
    EXPECT_TRUE(model.IsAmbiguousFieldName(QStringLiteral("code")));
    EXPECT_FALSE(model.IsAmbiguousFieldName(QStringLiteral("NAME")));

    // The logical file's own names come first; a physical name only when one table alone has it.
    fixtures::EntryOf(model, items.get(), QStringLiteral("CODE"))->SetName(QStringLiteral("ITEMCODE"));
    // Takes NAME out of the file while the table keeps the field, so it can be found by its
    // physical name alone.
    fixtures::EntryOf(model, customers.get(), QStringLiteral("NAME"))->SetIsIncluded(false);
    struct Case {
        const char* name;
        const TableNode* node;
        // True when the name belongs to an included entry, false when only the physical field was
        // found and there is no entry to return.
        bool byEntry;
    };
    // Blanks and case are ignored in the search. CUSTNO is still the name of two entries, and the
    // first table's is taken; CODE goes to ORD, as the other entry was renamed.
    const Case cases[] = {
        {" itemcode ", items.get(), true},
        {"CUSTNO", customers.get(), true},
        {"ordno", orders.get(), true},
        {"CODE", orders.get(), true},
        {"NAME", customers.get(), false},
        {"MISSING", nullptr, false},
        {"", nullptr, false},
    };
    for (const Case& c : cases) {
        const std::optional<ConditionField> found = model.FindConditionField(QString::fromLatin1(c.name));
        // A null node in the case means that nothing may be found. The assertion stops the test
        // before an unexpected result is used.
        ASSERT_EQ(found.has_value(), c.node != nullptr) << c.name;
        if (!found)
            continue;
        EXPECT_EQ(found->Node.get(), c.node) << c.name;
        EXPECT_EQ(found->Entry != nullptr, c.byEntry) << c.name;
    }
    // With the entries renamed away, a physical name two tables have is no field of the file.
    fixtures::EntryOf(model, orders.get(), QStringLiteral("CODE"))->SetName(QStringLiteral("ORDCODE"));
    // Both tables still have a physical CODE and no entry bears that name any more, so the search
    // gives nothing instead of choosing a table.
    EXPECT_FALSE(model.FindConditionField(QStringLiteral("CODE")));
}
