// The model checks, one table of cases per check: each finding as severity, key, arguments,
// target and mark.

#include "loupe/model/model_checker.h"
#include "model_fixtures.h"

#include <gtest/gtest.h>

#include <functional>

using namespace loupe;
using platform::LocalizedMessage;

namespace {

// A key without a dot comes back whole: lastIndexOf() gives -1 and mid(0) takes everything. The
// expected texts and the key filters use only this last part, so they don't depend on the prefix,
// and two keys that differ only in their prefix would look the same here.
QString ShortKey(const QString& key)
{
    return key.mid(key.lastIndexOf(u'.') + 1);
}

// Turns one message argument into test text. A message nested as an argument is shown by its own
// short key, so the expectations don't depend on a translated text.
QString ArgumentText(const QVariant& argument)
{
    // This has to come before toString(), which gives an empty string for a type that QVariant
    // can't convert.
    if (argument.metaType() == QMetaType::fromType<LocalizedMessage>())
        return ShortKey(argument.value<LocalizedMessage>().Key());
    return argument.toString();
}

// "E Key(arg, arg) @target *" with the key's last part; @ and * only when set.
QString FindingText(const CheckFinding& finding)
{
    // The letter is picked by the severity's numeric value, so the enumerators must run 0, 1, 2 in
    // the order error, warning, information. A new or reordered severity needs this array changed
    // too, or the index picks the wrong letter or leaves the array.
    static const char severities[] = {'E', 'W', 'I'};
    QStringList arguments;
    for (const QVariant& argument : finding.Message().Arguments())
        arguments.append(ArgumentText(argument));
    QString text = QChar::fromLatin1(severities[int(finding.Severity())]) + u' ' + ShortKey(finding.Message().Key());
    // The list is tested for being empty, not the texts in it: a message with one empty argument
    // still prints its parentheses, as in "E BadFileName()", while one without arguments prints
    // the bare key.
    if (!arguments.isEmpty())
        text += u'(' + arguments.join(QStringLiteral(", ")) + u')';
    if (!finding.Target().isEmpty())
        text += QStringLiteral(" @") + finding.Target();
    if (finding.IsMarked())
        text += QStringLiteral(" *");
    return text;
}

// The findings whose key's last part is one of the given ones; all of them for an empty list.
QStringList Findings(const WorkspaceModel& model, const QStringList& keys = {})
{
    QStringList texts;
    // Findings stay in the order CheckAll() gives them, and duplicates stay too, so an expected
    // list fixes both the order and the number of findings.
    for (const CheckFinding& finding : ModelChecker::CheckAll(model)) {
        // A filter hides findings with other keys. A case can therefore pass while its model has
        // further findings that its key list doesn't name.
        if (keys.isEmpty() || keys.contains(ShortKey(finding.Message().Key())))
            texts.append(FindingText(finding));
    }
    return texts;
}

// Customers joined to orders on CUSTNO, the primary table's CUSTNO the key, orders' CUSTNO left
// out so no name repeats: a model without findings.
struct Join {
    // The nodes are declared before the relation that is built from them; members are initialised
    // in the order of declaration, so this order has to stay. Many expectations rest on the sizes:
    // CUSTNO is 7 P on both sides, so the joined pair matches, NAME has length 30, and CODE and
    // QTY have length 3.
    TableNodePtr cust = fixtures::Node(fixtures::Table(
        "CUST", {fixtures::Field("CUSTNO", "P", 7), fixtures::Field("NAME", "A", 30)}, {QStringLiteral("CUSTNO")}));
    TableNodePtr ord = fixtures::Node(fixtures::Table("ORD",
        {fixtures::Field("ORDNO", "P", 7), fixtures::Field("CUSTNO", "P", 7), fixtures::Field("CODE", "A", 3),
            fixtures::Field("QTY", "S", 3)},
        {QStringLiteral("ORDNO")}));
    RelationLinkPtr relation = fixtures::Relation(cust, ord, "CUSTNO", "CUSTNO");
    WorkspaceModel model;

    Join()
    {
        cust->SetIsPrimary(true);
        model = WorkspaceModel(fixtures::Source(), {cust, ord}, {relation}, fixtures::EntriesOf({cust, ord}));
        // Entry() looks into the model, so entries can be changed only after the model has been
        // assigned.
        Entry(ord, "CUSTNO")->SetIsIncluded(false);
        // The key goes on CUST because a key on the secondary table is a finding, and the rule
        // cases need a key to exist.
        Entry(cust, "CUSTNO")->SetKeyPosition(1);
    }
    // Finds the entry in the model as it stands, by table node and field name. It is the model's
    // own entry and not a copy, so a setter called on it changes what the checks see, and the
    // change carries over into a model made from this one afterwards.
    ModelEntryPtr Entry(const TableNodePtr& node, const char* field) const
    {
        return fixtures::EntryOf(model, node.get(), QString::fromLatin1(field));
    }
    // Gives a new model with these statements and leaves the member as it is. Options or other
    // changes put into the member beforehand carry over.
    WorkspaceModel WithRules(QList<EntryGroupList> rules) const { return model.WithGroupLists(std::move(rules)); }
};

// One row of a check table. build gets a fresh Join, may change its nodes and entries in place,
// and returns the model to check; findings is the complete list expected after filtering by the
// test's keys.
struct Case {
    const char* what;
    std::function<WorkspaceModel(Join&)> build;
    QStringList findings;
};

void RunCases(const std::vector<Case>& cases, const QStringList& keys)
{
    for (const Case& c : cases) {
        // Each case needs a new Join, because cases change nodes and entries through pointers.
        // With a shared one, the case that clears the primary mark would spoil those after it.
        Join join;
        // EXPECT_EQ goes on after a mismatch, so one run reports each failing case, and the text
        // says which one it was.
        EXPECT_EQ(Findings(c.build(join), keys), c.findings) << c.what;
    }
}

// The defaults make an EQ condition on text values. numeric says how the values are meant,
// independently of the field's type, which lets a case set the two against each other. A non-empty
// compare names a second field to compare with instead of the values.
EntryGroup Condition(const char* field, ConditionKind kind, QStringList values, bool numeric = false,
    const char* op = "EQ", const char* compare = "")
{
    return EntryGroup(QString::fromLatin1(field), kind, QString::fromLatin1(op), std::move(values), numeric,
        QString::fromLatin1(compare));
}

// An empty list is allowed and makes the statement without conditions that one case needs.
EntryGroupList Select(QList<EntryGroup> conditions)
{
    return EntryGroupList(SelectOmitKind::Select, std::move(conditions));
}

// Gives count values of one digit each, running from 0 to 9 and starting again, so Numbers(12)
// ends in 0, 1. The remainder keeps each value within QTY's three digits: a long list then trips
// only the check on the number of values, not the one on their length.
QStringList Numbers(int count)
{
    QStringList values;
    for (int i = 0; i < count; ++i)
        values.append(QString::number(i % 10));
    return values;
}

// n nodes of one key field each, all joined to the first.
WorkspaceModel Star(int n)
{
    // n must be at least 1, since the first node is taken as the primary below.
    QList<TableNodePtr> nodes;
    QList<RelationLinkPtr> relations;
    for (int i = 0; i < n; ++i) {
        // The number is padded to two digits, which gives T00 to T32 for n = 33.
        const QByteArray name = QStringLiteral("T%1").arg(i, 2, 10, QChar(u'0')).toLatin1();
        nodes.append(
            fixtures::Node(fixtures::Table(name.constData(), {fixtures::Field("ID")}, {QStringLiteral("ID")})));
        // Node 0 is the centre and gets no relation to itself. n nodes thus have n - 1 relations,
        // which reach each table exactly once.
        if (i > 0)
            relations.append(fixtures::Relation(nodes.front(), nodes.back()));
    }
    nodes.front()->SetIsPrimary(true);
    // Only the centre's entries go in; those of the other nodes would repeat the name ID.
    WorkspaceModel model(fixtures::Source(), nodes, relations, fixtures::EntriesOf({nodes.front()}));
    return model;
}

} // namespace

// Runs without a key filter, so a finding of any check fails it. Most other cases start from this
// same model, which is why what they report can be put down to their own change.
TEST(ModelChecker, ASoundJoinModelHasNoFindings)
{
    Join join;
    EXPECT_EQ(Findings(join.model), QStringList{});
}

// The single-table kinds used here follow other rules than a join. The key list also holds the
// join's keys, so their absence is tested: two tables with nothing included give SeveralTables and
// the mild NoFields instead of NoJoinFields, no tables give NoTables and not TooFewTables as well,
// and a view of one table passes although a join of one table fails.
TEST(ModelChecker, SingleTableRunsInPlaceOfTheJoinChecks)
{
    const QStringList keys{QStringLiteral("NoTables"), QStringLiteral("SeveralTables"), QStringLiteral("NoFields"),
        QStringLiteral("TooFewTables"), QStringLiteral("NoPrimary"), QStringLiteral("NoJoinFields")};
    const auto kind = [](DocumentSourceKind k) { return fixtures::Source(k); };
    RunCases(
        {
            {"two tables, nothing included",
                [&](Join& j) {
                    // Clears the entries in place. WithSource() then changes only the source, so
                    // the model still has two tables but no included field.
                    for (const ModelEntryPtr& entry : j.model.Entries())
                        entry->SetIsIncluded(false);
                    return j.model.WithSource(kind(DocumentSourceKind::SingleFileAlternate));
                },
                {QStringLiteral("E SeveralTables(2)"), QStringLiteral("I NoFields")}},
            {"no tables",
                [&](Join& j) { return j.model.WithSource(kind(DocumentSourceKind::SingleFile)).WithTables({}); },
                {QStringLiteral("E NoTables")}},
            {"one table of a view",
                [&](Join& j) { return j.model.WithSource(kind(DocumentSourceKind::SqlView)).WithTables({j.cust}); },
                {}},
        },
        keys);
}

// The primary is the starting point from which relations must lead to the other tables. Star()
// tests the limit from both sides: 32 tables pass, and 33 give TooManyTables(33, 32), with the
// count first and the limit second.
TEST(ModelChecker, JoinStructureReachesEveryTableOnceFromThePrimary)
{
    const QStringList keys{QStringLiteral("TooFewTables"), QStringLiteral("NoPrimary"), QStringLiteral("TooManyTables"),
        QStringLiteral("UnreachableTable"), QStringLiteral("RedundantRelation")};
    RunCases(
        {
            {"one table", [](Join& j) { return j.model.WithTables({j.cust}); }, {QStringLiteral("E TooFewTables")}},
            {"no primary",
                [](Join& j) {
                    // Without a primary there is nothing to start from, so NoPrimary comes alone
                    // and neither table is called unreachable.
                    j.cust->SetIsPrimary(false);
                    return j.model;
                },
                {QStringLiteral("E NoPrimary")}},
            {"a third table joined to nothing",
                [](Join& j) {
                    // THIRD has no relation, so no path leads to it. The finding names the lost
                    // table first and the primary second.
                    return j.model.WithTables({j.cust, j.ord, fixtures::Node("THIRD")});
                },
                {QStringLiteral("E UnreachableTable(THIRD, CUST)")}},
            {"a third table joined towards the primary",
                [](Join& j) {
                    // The relation runs from THIRD to ORD, against the way from the primary. It
                    // still connects THIRD, by CUST to ORD to THIRD, so the direction of a
                    // relation doesn't count for reaching a table.
                    const auto third = fixtures::Node("THIRD");
                    return j.model.WithTables({j.cust, j.ord, third})
                        .WithRelations({j.relation, fixtures::Relation(third, j.ord)});
                },
                {}},
            {"33 tables", [](Join&) { return Star(33); }, {QStringLiteral("E TooManyTables(33, 32)")}},
            {"32 tables", [](Join&) { return Star(32); }, {}},
            {"a triangle",
                [](Join& j) {
                    // CUST to ORD and ORD to THIRD already connect all three tables. The last
                    // relation in the list, THIRD to CUST, closes the ring and is the one
                    // reported.
                    const auto third = fixtures::Node("THIRD");
                    return j.model.WithTables({j.cust, j.ord, third})
                        .WithRelations(
                            {j.relation, fixtures::Relation(j.ord, third), fixtures::Relation(third, j.cust)});
                },
                {QStringLiteral("E RedundantRelation(THIRD, CUST) *")}},
        },
        keys);
}

// A pair's text carries length and type, so the comma in "7,0 P" lies inside one argument: the
// first mismatch has four arguments, not six. Length matters as well as type, as NAME with 30 A
// against CODE with 3 A shows. Those two fields are also no key of their tables, so a value may
// repeat on both sides and ManyToMany follows.
TEST(ModelChecker, KeysPairTypesNamesAndJoinKinds)
{
    const QStringList keys{QStringLiteral("KeyNotOnPrimary"), QStringLiteral("PairTypeMismatch"),
        QStringLiteral("DuplicateName"), QStringLiteral("NoJoinFields"), QStringLiteral("MixedJoinKinds"),
        QStringLiteral("ManyToMany")};
    RunCases(
        {
            {"a key on the secondary table",
                [](Join& j) {
                    // Position 2 leaves Join's own key in place, so the table is the only thing
                    // wrong with this one.
                    j.Entry(j.ord, "ORDNO")->SetKeyPosition(2);
                    // The new name makes the arguments distinguishable: the message and its target
                    // use ORDER, while ORDNO is the field's own name.
                    j.Entry(j.ord, "ORDNO")->SetName(QStringLiteral("ORDER"));
                    return j.model;
                },
                {QStringLiteral("E KeyNotOnPrimary(ORDER, CUST, ORDNO) @ORDER *")}},
            {"join fields of different types",
                [](Join& j) {
                    // Both CUSTNO fields have length 7 and differ only in P against S. The lookup
                    // ignores case, and the finding repeats the relation's spelling, custno. The
                    // second relation names a field that ORD2 doesn't have; such a pair gives no
                    // type finding.
                    const auto other = fixtures::Node(fixtures::Table("ORD2", {fixtures::Field("CUSTNO", "S", 7)}));
                    return j.model.WithTables({j.cust, other})
                        .WithRelations({fixtures::Relation(j.cust, other, "custno", "CUSTNO"),
                            fixtures::Relation(j.cust, other, "NAME", "MISSING")})
                        .WithEntries(fixtures::EntriesOf({j.cust}));
                },
                {QStringLiteral("W PairTypeMismatch(CUST.custno, 7,0 P, ORD2.CUSTNO, 7,0 S)"),
                    QStringLiteral("W ManyToMany(CUST, ORD2)")}},
            {"a name taken twice, in other case",
                [](Join& j) {
                    // SetName() stores the name in upper case, so CODE becomes NAME and meets the
                    // NAME of CUST.
                    j.Entry(j.ord, "CODE")->SetName(QStringLiteral("name"));
                    return j.model;
                },
                {QStringLiteral("E DuplicateName(NAME, CUST, ORD) @NAME *")}},
            {"nothing included",
                [](Join& j) {
                    // The same change that gives a single table only an information is an error in
                    // a join.
                    for (const ModelEntryPtr& entry : j.model.Entries())
                        entry->SetIsIncluded(false);
                    return j.model;
                },
                {QStringLiteral("E NoJoinFields")}},
            {"inner and outer joins",
                [](Join& j) {
                    // ID has the type and length of ORDNO, and both are keys of their tables, so
                    // neither PairTypeMismatch nor ManyToMany joins the expected finding.
                    const auto third = fixtures::Node(
                        fixtures::Table("THIRD", {fixtures::Field("ID", "P", 7)}, {QStringLiteral("ID")}));
                    const auto outer = fixtures::Relation(j.ord, third, "ORDNO", "ID");
                    // Only this relation becomes LeftOuter while j.relation keeps its kind. The
                    // mix is what gets reported: the next case has an outer join alone and gives
                    // nothing.
                    outer->SetKind(RelationKind::LeftOuter);
                    return j.model.WithTables({j.cust, j.ord, third}).WithRelations({j.relation, outer});
                },
                {QStringLiteral("I MixedJoinKinds")}},
            {"only outer joins",
                [](Join& j) {
                    j.relation->SetKind(RelationKind::LeftOuter);
                    return j.model;
                },
                {}},
            {"many to many",
                [](Join& j) { return j.model.WithRelations({fixtures::Relation(j.cust, j.ord, "NAME", "CODE")}); },
                {QStringLiteral("W PairTypeMismatch(CUST.NAME, 30 A, ORD.CODE, 3 A)"),
                    QStringLiteral("W ManyToMany(CUST, ORD)")}},
        },
        keys);
}

TEST(ModelChecker, OptionsDerivationsAndKeySwitches)
{
    const QStringList keys{QStringLiteral("UniqueWithDuplicateOrder"), QStringLiteral("AccessPathWithKeys"),
        QStringLiteral("AccessPathWithRules"), QStringLiteral("DerivedFieldBoth"),
        QStringLiteral("ObjectReferenceInView"), QStringLiteral("ConcatenationTooShort"),
        QStringLiteral("DerivationFieldMissing"), QStringLiteral("SubstringOutOfRange"), QStringLiteral("SignConflict"),
        QStringLiteral("DigitZoneConflict")};
    // The format goes on ORD's QTY, which is why these findings have QTY as target even where the
    // trouble lies in the field it reads.
    const auto derive = [](Join& j, const FormatSpec& format) {
        j.Entry(j.ord, "QTY")->SetFormat(format);
        return j.model;
    };
    // Reads from CODE, whose length is 3, and names it in lower case because the lookup ignores
    // case. Start 1 with length 2 fits, start 2 with length 3 would end at position 4 and is out
    // of range, length 0 is refused, and start 0 with length 3 passes. With 2147483647 for both,
    // start plus length is more than an int can hold, so the check can't rest on a plain int sum,
    // which could wrap to a negative value and seem to fit.
    const auto substring = [](int start, int length) {
        return FormatSpec(FormatKind::Substring, QStringList{QStringLiteral("code")}, start, length, {});
    };
    RunCases(
        {
            {"unique with a duplicate order",
                [](Join& j) { return j.model.WithOptions(ModelOptions(true, DuplicateKeyOrder::Fifo, false, {}, {})); },
                {QStringLiteral("E UniqueWithDuplicateOrder")}},
            {"a shared access path with keys and rules",
                [](Join& j) {
                    // Join already has a key, so one ALL statement is enough for both findings:
                    // keys beside a shared path are a warning, rules beside it an error.
                    return j.WithRules({EntryGroupList::CreateAll(SelectOmitKind::Select)})
                        .WithOptions(ModelOptions::Default().WithAccessPathReference(QStringLiteral("LIB/X")));
                },
                {QStringLiteral("W AccessPathWithKeys"), QStringLiteral("E AccessPathWithRules")}},
            {"a derived field for input and output",
                [&](Join& j) {
                    // The substring itself is in range, so only the usage is left to report.
                    j.Entry(j.ord, "QTY")->SetUsage(FieldUsage::Both);
                    return derive(j, substring(1, 2));
                },
                {QStringLiteral("E DerivedFieldBoth(QTY) @QTY")}},
            {"a translation table in a view",
                [&](Join& j) {
                    // The view is what makes the table reference an error. Join's two tables are
                    // also too many for a view, but the key list leaves that finding out.
                    return derive(j, FormatSpec(FormatKind::ObjectReference, std::nullopt, 0, 0, QStringLiteral("L/T")))
                        .WithSource(fixtures::Source(DocumentSourceKind::SqlView));
                },
                {QStringLiteral("E ObjectReferenceInView(QTY) @QTY")}},
            {"a concatenation of one unknown field",
                [&](Join& j) {
                    // One part is too few, and NOPE exists in neither table. Both checks run, so
                    // the first finding doesn't stop the second.
                    return derive(
                        j, FormatSpec(FormatKind::Concatenation, QStringList{QStringLiteral("NOPE")}, 0, 0, {}));
                },
                {QStringLiteral("E ConcatenationTooShort(QTY) @QTY"),
                    QStringLiteral("E DerivationFieldMissing(QTY, NOPE) @QTY")}},
            {"a substring past its field", [&](Join& j) { return derive(j, substring(2, 3)); },
                {QStringLiteral("E SubstringOutOfRange(QTY) @QTY")}},
            {"a substring without length", [&](Join& j) { return derive(j, substring(1, 0)); },
                {QStringLiteral("E SubstringOutOfRange(QTY) @QTY")}},
            {"a substring from 0 over the whole field", [&](Join& j) { return derive(j, substring(0, 3)); }, {}},
            {"a huge substring start", [&](Join& j) { return derive(j, substring(2147483647, 2147483647)); },
                {QStringLiteral("E SubstringOutOfRange(QTY) @QTY")}},
            {"switches in conflict on a key only",
                [](Join& j) {
                    j.Entry(j.cust, "CUSTNO")->SetFlags(EntryFlags().WithSigned(true).WithAbsoluteValue(true));
                    j.Entry(j.cust, "NAME")->SetFlags(EntryFlags().WithDigit(true).WithZone(true));
                    // ORDNO gets the same switches as NAME but no key position, so it must stay
                    // out of the findings.
                    j.Entry(j.ord, "ORDNO")->SetFlags(EntryFlags().WithDigit(true).WithZone(true));
                    j.Entry(j.cust, "NAME")->SetKeyPosition(2);
                    return j.model;
                },
                {QStringLiteral("E SignConflict(CUSTNO) @CUSTNO"), QStringLiteral("E DigitZoneConflict(NAME) @NAME")}},
        },
        keys);
}

TEST(ModelChecker, SelectOmitStatements)
{
    const QStringList keys{QStringLiteral("RulesNeedKeys"), QStringLiteral("StatementWithoutConditions"),
        QStringLiteral("AllNotLast"), QStringLiteral("SeveralAll"), QStringLiteral("RuleOnSecondaryFile"),
        QStringLiteral("DynamicSelect")};
    // NAME lies on the primary table and CODE on the secondary one, which is the only difference
    // between these two statements.
    const EntryGroupList onName = Select({Condition("NAME", ConditionKind::Comparison, {QStringLiteral("X")})});
    const EntryGroupList onCode = Select({Condition("CODE", ConditionKind::Comparison, {QStringLiteral("X")})});
    const EntryGroupList all = EntryGroupList::CreateAll(SelectOmitKind::Omit);
    RunCases(
        {
            {"rules without keys",
                [&](Join& j) {
                    // Position 0 means no key, and Join had set the only one.
                    j.Entry(j.cust, "CUSTNO")->SetKeyPosition(0);
                    return j.WithRules({onName});
                },
                {QStringLiteral("E RulesNeedKeys *")}},
            {"a statement without conditions",
                [&](Join& j) {
                    // Statements are counted from 1, so the empty one is number 2.
                    return j.WithRules({onName, Select({})});
                },
                {QStringLiteral("E StatementWithoutConditions(2)")}},
            {"an ALL statement that is not last",
                [&](Join& j) {
                    return j.WithRules({all, onName});
                },
                {QStringLiteral("E AllNotLast")}},
            {"two ALL statements",
                [&](Join& j) {
                    // The first ALL has another statement behind it and gives AllNotLast;
                    // SeveralAll then comes once for each of the two ALL statements.
                    return j.WithRules({onName, all, all});
                },
                {QStringLiteral("E AllNotLast"), QStringLiteral("E SeveralAll"), QStringLiteral("E SeveralAll")}},
            {"a rule on the secondary file",
                [&](Join& j) {
                    // Two statements break the rule and still give one finding, so it is reported
                    // once for the model and not per statement.
                    return j.WithRules({onCode, onCode});
                },
                {QStringLiteral("E RuleOnSecondaryFile *")}},
            {"the same with dynamic select",
                [&](Join& j) {
                    // Dynamic select lifts the restriction, and the error gives way to an
                    // information.
                    return j.WithRules({onCode}).WithOptions(ModelOptions::Default().WithDynamicSelect(true));
                },
                {QStringLiteral("I DynamicSelect")}},
        },
        keys);
}

// With a compare field the values aren't looked at: 200 numeric values on the text field NAME pass
// when it is compared with code. Compare fields must agree in type but not in length, since NAME
// with 30 and CODE with 3 are accepted, unlike in a join pair. A null test with GT reports the
// operator alone, although its value doesn't suit the field either.
TEST(ModelChecker, EachConditionIsCheckedAgainstTheFieldItNames)
{
    const QStringList keys{QStringLiteral("ConditionFieldBlank"), QStringLiteral("ConditionFieldMissing"),
        QStringLiteral("NullTestOperator"), QStringLiteral("CompareFieldMissing"),
        QStringLiteral("CompareTypeMismatch"), QStringLiteral("NumericFieldTextValues"),
        QStringLiteral("TextFieldNumericValues"), QStringLiteral("ValueListEmpty"), QStringLiteral("ValueListTooLong"),
        QStringLiteral("RangeIncomplete"), QStringLiteral("RangeReversed"), QStringLiteral("ValueTooLong")};
    // Wraps one condition as a case's build function. The condition is captured by value, because
    // that function runs only later, in RunCases(), when the parameter is gone.
    const auto rule = [](EntryGroup condition) {
        return [condition](Join& j) {
            // The option goes into j.model first, since WithRules() starts from that member. It
            // allows conditions on CODE and QTY, which belong to the secondary table.
            j.model = j.model.WithOptions(ModelOptions::Default().WithDynamicSelect(true));
            return j.WithRules({Select({condition})});
        };
    };
    // Takes an initializer_list so that the cases can write plain braces. Despite the name it also
    // carries texts such as B and A.
    const auto numbers = [](std::initializer_list<const char*> values) {
        QStringList list;
        for (const char* v : values)
            list.append(QString::fromLatin1(v));
        return list;
    };
    using K = ConditionKind;
    // Numeric ranges compare by value: 10 to 9 is reversed and 9 to 10 is not, though as texts it
    // would be the other way round. 5- counts as minus 5 and so lies below the range's start. For
    // the length, sign, point and leading zeros don't count: -0012.5 has three digits and 0.0099
    // two, which fit QTY, while 1234 has four. What isn't a number, like 1e2 or --1, gets
    // ValueTooLong as well, and each such value has its own finding, in list order. A list may
    // hold 100 values but not 101.
    RunCases(
        {
            {"no field", rule(Condition(" ", K::Comparison, {QStringLiteral("A")})),
                {QStringLiteral("E ConditionFieldBlank")}},
            {"an unknown field", rule(Condition("NOPE", K::Comparison, {QStringLiteral("A")})),
                {QStringLiteral("E ConditionFieldMissing(NOPE) @NOPE")}},
            {"a field renamed in the file",
                [&](Join& j) {
                    // A condition names the field as the file shows it, so custname has to find
                    // the renamed NAME, whatever the case. ABCD fits the field's 30 characters.
                    j.Entry(j.cust, "NAME")->SetName(QStringLiteral("CUSTNAME"));
                    return rule(Condition("custname", K::Comparison, {QStringLiteral("ABCD")}))(j);
                },
                {}},
            {"null test NE", rule(Condition("NAME", K::NullTest, {}, false, "ne")), {}},
            {"null test GT", rule(Condition("NAME", K::NullTest, {QStringLiteral("A")}, true, "GT")),
                {QStringLiteral("E NullTestOperator(NAME) @NAME")}},
            {"an unknown compare field", rule(Condition("NAME", K::Comparison, {}, false, "EQ", "NOPE")),
                {QStringLiteral("E CompareFieldMissing(NOPE) @NAME")}},
            {"compare fields of two types", rule(Condition("NAME", K::Comparison, {}, false, "EQ", "QTY")),
                {QStringLiteral("E CompareTypeMismatch(NAME, QTY) @NAME")}},
            {"compare fields of one type, no value checks",
                rule(Condition("NAME", K::Comparison, Numbers(200), true, "EQ", "code")), {}},
            {"text values on a numeric field", rule(Condition("QTY", K::ValueList, {QStringLiteral("A")})),
                {QStringLiteral("E NumericFieldTextValues(QTY) @QTY *")}},
            {"numeric values on a text field", rule(Condition("CODE", K::Range, numbers({"1", "2"}), true)),
                {QStringLiteral("E TextFieldNumericValues(CODE) @CODE *")}},
            {"an empty value list", rule(Condition("QTY", K::ValueList, {}, true)),
                {QStringLiteral("E ValueListEmpty(QTY) @QTY")}},
            {"101 values", rule(Condition("QTY", K::ValueList, Numbers(101), true)),
                {QStringLiteral("E ValueListTooLong(QTY, 101, 100) @QTY")}},
            {"100 values", rule(Condition("QTY", K::ValueList, Numbers(100), true)), {}},
            {"a range of one value", rule(Condition("QTY", K::Range, numbers({"1"}), true)),
                {QStringLiteral("E RangeIncomplete(QTY) @QTY")}},
            {"a numeric range 10 to 9", rule(Condition("QTY", K::Range, numbers({"10", "9"}), true)),
                {QStringLiteral("E RangeReversed(QTY) @QTY")}},
            {"a numeric range 9 to 10", rule(Condition("QTY", K::Range, numbers({"9", "10"}), true)), {}},
            {"numbers with blanks, separators and trailing signs",
                rule(Condition("QTY", K::Range, numbers({" 1,0 ", "5-"}), true)),
                {QStringLiteral("E RangeReversed(QTY) @QTY")}},
            {"a character range B to A", rule(Condition("CODE", K::Range, numbers({"B", "A"}))),
                {QStringLiteral("E RangeReversed(CODE) @CODE")}},
            {"-0012.5 fits three digits", rule(Condition("QTY", K::Comparison, numbers({"-0012.5"}), true)), {}},
            {"1234 does not", rule(Condition("QTY", K::Comparison, numbers({"1234"}), true)),
                {QStringLiteral("E ValueTooLong(1234, QTY) @QTY")}},
            {"values that are no numbers, or too long",
                rule(Condition("QTY", K::ValueList, numbers({"1e2", "1,000", "12.", "--1", "0.0099"}), true)),
                {QStringLiteral("E ValueTooLong(1e2, QTY) @QTY"), QStringLiteral("E ValueTooLong(1,000, QTY) @QTY"),
                    QStringLiteral("E ValueTooLong(--1, QTY) @QTY")}},
            {"a text longer than its field", rule(Condition("CODE", K::ValueList, numbers({"ABC", "ABCD"}))),
                {QStringLiteral("E ValueTooLong(ABCD, CODE) @CODE")}},
        },
        keys);
}

// The empty key list keeps the findings of all checks, so the order across checks is tested:
// BadName and BadNumber, on the texts meant for the host, come after the others. A bad library is
// thus reported twice, first as BadLibrary and then as BadName.
TEST(ModelChecker, SourceNamesAndThenTheHostTextsLast)
{
    RunCases(
        {
            {"a library that would change the command",
                [](Join& j) { return j.model.WithSource(j.model.Source().WithLibrary(QStringLiteral("A) AUT(*ALL"))); },
                {QStringLiteral("E BadLibrary(A) AUT(*ALL)"), QStringLiteral("E BadName(Library, A) AUT(*ALL)")}},
            {"no name and a long description",
                [](Join& j) {
                    // Only the name and the text change, so BadRecordFormat follows from the empty
                    // name too. A text of 51 characters is one over the limit.
                    return j.model.WithSource(j.model.Source().WithName(QString()).WithText(QString(51, QChar(u'x'))));
                },
                {QStringLiteral("E BadFileName()"), QStringLiteral("E BadRecordFormat()"),
                    QStringLiteral("E DescriptionTooLong(51, 50)"), QStringLiteral("E BadName(FileName, )")}},
            {"a record format that is no name",
                [](Join& j) { return j.model.WithSource(j.model.Source().WithFormat(QStringLiteral("9FMT"))); },
                {QStringLiteral("E BadRecordFormat(9FMT)"), QStringLiteral("E BadName(RecordFormat, 9FMT)")}},
            {"the same in a view",
                [](Join& j) {
                    // For a view BadRecordFormat drops out, while BadName still looks at the
                    // format. SeveralTables(2) comes from Join's two tables, since a view is
                    // checked as a single table.
                    return j.model.WithSource(
                        j.model.Source().WithFormat(QStringLiteral("9FMT")).WithKind(DocumentSourceKind::SqlView));
                },
                {QStringLiteral("E SeveralTables(2)"), QStringLiteral("E BadName(RecordFormat, 9FMT)")}},
            {"a description of 50 characters",
                [](Join& j) { return j.model.WithSource(j.model.Source().WithText(QString(50, QChar(u'x')))); }, {}},
            {"a rule value that would change the statement",
                [](Join& j) {
                    // CUSTNO is on the primary and is the key, so the rule itself is in order and
                    // only its value is reported. As it isn't a number, the value check gives
                    // ValueTooLong, and the check of the host texts gives BadNumber for the same
                    // value.
                    return j.WithRules(
                        {Select({Condition("CUSTNO", ConditionKind::Comparison, {QStringLiteral("1 OR 1=1")}, true)})});
                },
                {QStringLiteral("E ValueTooLong(1 OR 1=1, CUSTNO) @CUSTNO"),
                    QStringLiteral("E BadNumber(ConditionValue, 1 OR 1=1) @CUSTNO")}},
        },
        {});
}
