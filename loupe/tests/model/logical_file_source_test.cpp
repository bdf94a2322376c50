// The logical file's DDS source and create command: goldens of a join and a single-file model,
// each read back through the parser and the join-file summary, the column checker over every
// line, long keyword texts, and the refusal of texts that would change the source or command.

#include "loupe/generation/dds_source_lines.h"
#include "loupe/model/dds_model_builder.h"
#include "loupe/model/dds_parser.h"
#include "loupe/model/host_text_rules.h"
#include "loupe/model/logical_file_source.h"
#include "model_fixtures.h"
#include "testing/ddslint/dds_lint.h"
#include "testsupport/golden_file.h"

#include <gtest/gtest.h>

using namespace loupe;

namespace {

// Builds a three-file join model and a single-file model in memory and checks the DDS lines and
// the CRTLF command made from them. The lines are compared with a golden file and run through the
// column checker, then parsed again and compared with the model, so a source that looks right but
// reads back differently still fails. The fixtures create tables and relations first, then the
// model, and last adjust its entries through shared pointers. Each test constructs its own
// fixture, so those adjustments do not reach the other tests.
QString L(const char* text)
{
    return QString::fromUtf8(text);
}

EntryGroup Condition(const char* field, ConditionKind kind, const char* op, QStringList values, bool numeric)
{
    return EntryGroup(L(field), kind, L(op), values, numeric, L(""));
}

// Looks the entry up by the table's field name, so NAME still finds it after the entry is renamed
// to cusname. The node tells apart fields of the same name, such as CUSNO in CUST and in ORD. The
// entry is shared with the model, so a setter called on the result changes even a const model.
ModelEntryPtr Entry(const WorkspaceModel& model, const TableNodePtr& node, const char* field)
{
    return fixtures::EntryOf(model, node.get(), L(field));
}

// Three files joined, the second join left outer on two pairs with a duplicate order; a
// renamed field with a long text, a join reference set by hand and others the ambiguous names
// need; descending keys; a rule of each kind.
struct JoinModel {
    TableNodePtr cust = fixtures::Node(fixtures::Table("CUST",
        {fixtures::Field("CUSNO", "P", 7), fixtures::Field("NAME", "A", 30), fixtures::Field("CITY")}, {L("CUSNO")}));
    TableNodePtr ord = fixtures::Node(fixtures::Table("ORD",
        {fixtures::Field("ORDNO", "P", 9), fixtures::Field("CUSNO", "P", 7), fixtures::Field("ORDDAT", "L", 10)},
        {L("ORDNO")}));
    TableNodePtr line = fixtures::Node(fixtures::Table("LINE",
        {fixtures::Field("ORDNO", "P", 9), fixtures::Field("ORDDAT", "L", 10), fixtures::Field("LINE", "P", 3),
            fixtures::Field("ITEM", "A", 15), fixtures::Field("QTY", "P", 5)},
        {L("ORDNO"), L("LINE")}));
    WorkspaceModel model;

    JoinModel()
    {
        // The joins start from the primary file: CUST is file 1, ORD file 2 and LINE file 3, the
        // numbers that the join specs and join references use.
        cust->SetIsPrimary(true);
        auto custOrd = fixtures::Relation(cust, ord, "CUSNO", "CUSNO");
        custOrd->SetDuplicateOrder(L("ORDDAT"));
        auto ordLine = fixtures::Relation(ord, line, "ORDNO", "ORDNO");
        // The second pair gives this join two field pairs to write, both of which must come back
        // in one JoinSpec and in this order.
        ordLine->AddFieldPair(FieldPair(L("ORDDAT"), L("ORDDAT")));
        ordLine->SetKind(RelationKind::LeftOuter);
        ordLine->SetDuplicateOrder(L("LINE"));
        // The values are picked to be lost easily on the way back. B'2 holds a quote that must be
        // doubled in the source, and 7 is a digit that must stay text because its condition is not
        // numeric, unlike the range from 1 to 100. The rule for all remaining records stands last.
        const QList<EntryGroupList> rules{
            EntryGroupList(SelectOmitKind::Select,
                {Condition("CITY", ConditionKind::Comparison, "EQ", {L("Madrid")}, false),
                    Condition("QTY", ConditionKind::Range, "EQ", {L("1"), L("100")}, true),
                    Condition("ITEM", ConditionKind::ValueList, "EQ", {L("A1"), L("B'2"), L("7")}, false)}),
            EntryGroupList(SelectOmitKind::Omit, {Condition("CITY", ConditionKind::NullTest, "EQ", {}, false)}),
            EntryGroupList(
                SelectOmitKind::Omit, {Condition("ORDNO", ConditionKind::Comparison, "GT", {L("1000")}, true)}),
            EntryGroupList::CreateAll(SelectOmitKind::Select),
        };
        model = WorkspaceModel(DocumentSource(L("custordl"), L(""), L("SALES"), L("QDDSSRC"), L("Customer's orders"),
                                   DocumentSourceKind::Join),
            {cust, ord, line}, {custOrd, ordLine}, fixtures::EntriesOf({cust, ord, line}), rules)
                    .WithOptions(ModelOptions::Default().WithDynamicSelect(true));
        // All 11 entries are switched off and 8 are put back by name. The three left out, CUSNO of
        // ORD and both ORDNO and ORDDAT of LINE, are join fields whose partner in the other file
        // is included, so no field name occurs twice in the format.
        for (const ModelEntryPtr& entry : model.Entries())
            entry->SetIsIncluded(false);
        const auto include = [this](const TableNodePtr& node, const char* field) {
            ModelEntryPtr entry = Entry(model, node, field);
            entry->SetIsIncluded(true);
            return entry;
        };
        include(cust, "CUSNO")->SetKeyPosition(1);
        const ModelEntryPtr name = include(cust, "NAME");
        name->SetName(L("cusname"));
        // At 68 characters, with an apostrophe that is doubled in the source, the text cannot fit
        // on one line and forces a continuation.
        name->SetText(L("The customer's name as the master file holds it, kept for the orders"));
        include(cust, "CITY")->SetHeading(L("City"));
        const ModelEntryPtr ordno = include(ord, "ORDNO");
        ordno->SetKeyPosition(2);
        ordno->SetDescending(true);
        const ModelEntryPtr date = include(ord, "ORDDAT");
        date->SetKeyPosition(3);
        date->SetFlags(EntryFlags().WithDescending(true).WithNoAlternateSequence(true));
        include(line, "LINE");
        // ITEM exists only in LINE, so its name alone would not call for a reference. One set by
        // hand must be written all the same.
        include(line, "ITEM")->SetJoinReference(3);
        include(line, "QTY")->SetUsage(FieldUsage::InputOnly);
    }
};

// A logical file over one table: fewer fields than the table, one renamed, keys and rules.
struct SingleModel {
    TableNodePtr cust = fixtures::Node(fixtures::Table("CUST",
        {fixtures::Field("CUSNO", "P", 7), fixtures::Field("NAME", "A", 30), fixtures::Field("CITY"),
            fixtures::Field("CREDIT", "P", 11, 2)},
        {L("CUSNO")}));
    WorkspaceModel model;

    SingleModel()
    {
        // The value list holds the digits 1 and 2 as text, while -0.5 is a number with a sign and
        // a decimal. Reading the rules back therefore has to recover the numeric flag as well as
        // the values. The omit rule has two conditions so that one of them lands on a line without
        // its own S or O.
        const QList<EntryGroupList> rules{
            EntryGroupList(
                SelectOmitKind::Select, {Condition("CREDIT", ConditionKind::Comparison, "GE", {L("-0.5")}, true)}),
            EntryGroupList(SelectOmitKind::Omit,
                {Condition("CITY", ConditionKind::ValueList, "EQ", {L("1"), L("2")}, false),
                    Condition("NAME", ConditionKind::Comparison, "EQ", {L("X")}, false)}),
        };
        model = WorkspaceModel(DocumentSource(L("CUSTBYNM"), L("CUSTNMR"), L("SALES"), L("QDDSSRC"),
                                   L("Customers by name"), DocumentSourceKind::SingleFile),
            {cust}, {}, fixtures::EntriesOf({cust}), rules)
                    .WithRecordText(L("Customers, by name"));
        Entry(model, cust, "CUSNO")->SetName(L("CUSTNO"));
        // With CREDIT out, the format no longer matches the table's field list, so the included
        // fields have to be written out. The select rule still tests CREDIT, which shows that a
        // condition may use a field the format leaves out.
        Entry(model, cust, "CREDIT")->SetIsIncluded(false);
        Entry(model, cust, "NAME")->SetKeyPosition(1);
        Entry(model, cust, "CITY")->SetKeyPosition(2);
        Entry(model, cust, "CITY")->SetDescending(true);
    }
};

// Uses EXPECT so that a finding does not hide the checks after it. On failure the whole source is
// printed below the findings.
void ExpectClean(const QStringList& lines)
{
    const auto findings = ddslint::CheckLines(lines);
    EXPECT_TRUE(findings.isEmpty()) << ddslint::Describe(findings).toStdString() << "\n"
                                    << lines.join(u'\n').toStdString();
}

// Adds the newline that ends a text file. BuildText returns the same lines without it, so the two
// results are not interchangeable.
QByteArray Golden(const QStringList& lines)
{
    return (lines.join(u'\n') + u'\n').toUtf8();
}

} // namespace

TEST(LogicalFileSource, JoinModelSourceReadsBackAsItsJoin)
{
    const JoinModel join;
    const QStringList lines = LogicalFileSource::BuildLines(join.model);
    EXPECT_TRUE(testsupport::MatchesGoldenFile(QStringLiteral("join_model.dds"), Golden(lines)));
    ExpectClean(lines);
    EXPECT_EQ(LogicalFileSource::BuildText(join.model), lines.join(u'\n'));

    const std::optional<DdsFileSummary> summary = DdsModelBuilder::BuildFromSources(lines);
    // The lines below dereference the optional, so the test has to stop here when there is no
    // summary.
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ(summary->RecordName(), join.model.Source().DisplayText());
    EXPECT_EQ(summary->Files(), (QStringList{L("CUST"), L("ORD"), L("LINE")}));
    EXPECT_EQ(summary->Libraries(), (QStringList{L("SALES"), L("SALES"), L("SALES")}));
    EXPECT_EQ(summary->Joins(),
        (QList<JoinSpec>{JoinSpec(1, 2, {JoinFieldPair(L("CUSNO"), L("CUSNO"))}, L("ORDDAT")),
            JoinSpec(
                2, 3, {JoinFieldPair(L("ORDNO"), L("ORDNO")), JoinFieldPair(L("ORDDAT"), L("ORDDAT"))}, L("LINE"))}));
    // Only the second relation is left outer, and that is enough to set this flag, which the
    // summary holds for the whole file and not for each join.
    EXPECT_TRUE(summary->JoinDefaults());
    EXPECT_EQ(summary->Keys(), (QStringList{L("CUSNO"), L("ORDNO"), L("ORDDAT")}));
    EXPECT_EQ(summary->SelectOmit(), join.model.GroupListsOrEmpty());

    // Every included field comes back under its name, from its field and, where the join needs
    // to say it, its file.
    QList<JoinFieldSource> expected;
    for (const ModelEntryPtr& entry : join.model.IncludedFields()) {
        const bool renamed = entry->EffectiveName() != entry->FieldName();
        int file = entry->JoinReference();
        // A reference set by hand wins, and otherwise only an ambiguous name gets one. CUSNO is in
        // CUST and ORD and gives 1, ORDNO and ORDDAT give 2, ITEM keeps its 3, and NAME, CITY,
        // LINE and QTY stay at 0, meaning no reference is written.
        if (file == 0 && join.model.IsAmbiguousFieldName(entry->FieldName()))
            file = join.model.FileNumber(entry->Node().get());
        expected.append(JoinFieldSource(entry->EffectiveName(), renamed ? entry->FieldName() : L(""), file));
    }
    EXPECT_EQ(summary->Fields(), expected);
    EXPECT_EQ(summary->Fields()[1].FileIndex(), 0);
    EXPECT_EQ(summary->Fields()[6].FileIndex(), 3);

    // The long text is continued and read back whole.
    const DdsSource parsed = DdsParser().Parse(lines, QStringLiteral("LF"));
    EXPECT_EQ(parsed.Records()[0].FindField(L("CUSNAME"))->FindKeyword(L("TEXT"))->First(),
        Entry(join.model, join.cust, "NAME")->Text());
}

TEST(LogicalFileSource, SingleFileModelSourceReadsBack)
{
    const SingleModel single;
    const QStringList lines = LogicalFileSource::BuildLines(single.model);
    EXPECT_TRUE(testsupport::MatchesGoldenFile(QStringLiteral("single_model.dds"), Golden(lines)));
    ExpectClean(lines);
    // The summary exists for join files only, so a valid source over one file yields none and is
    // checked through the parser instead.
    EXPECT_FALSE(DdsModelBuilder::BuildFromSources(lines).has_value());

    const DdsSource parsed = DdsParser().Parse(lines);
    EXPECT_EQ(parsed.Kind(), DdsFileKind::Logical);
    ASSERT_EQ(parsed.Records().size(), 1);
    const DdsRecordFormat& format = parsed.Records()[0];
    EXPECT_EQ(format.Name(), L("CUSTNMR"));
    EXPECT_EQ(format.FindKeyword(L("PFILE"))->Arguments(), QStringList{L("SALES/CUST")});
    EXPECT_EQ(format.FindKeyword(L("TEXT"))->First(), L("Customers, by name"));
    // Keys carry the names used in the format, in key position order, and not the table's own key
    // CUSNO.
    EXPECT_EQ(format.Keys(), (QStringList{L("NAME"), L("CITY")}));
    EXPECT_EQ(format.Fields().size(), 4); // three fields, then the omit rule's second condition
    EXPECT_EQ(format.FindField(L("CUSTNO"))->FindKeyword(L("RENAME"))->First(), L("CUSNO"));
    // The parser files the second omit condition among the fields, since its line has no type
    // letter. BuildSelectOmit has to join it to its rule again, and this comparison fails if it
    // does not.
    EXPECT_EQ(DdsModelBuilder::BuildSelectOmit(format), single.model.GroupListsOrEmpty());
}

TEST(LogicalFileSource, CreateCommand)
{
    const SingleModel single;
    // The padded, lower-case library and the lower-case name must come out trimmed and in upper
    // case, and each quote in the text must be doubled, or the quoted TEXT value would end early.
    const WorkspaceModel model = single.model.WithSource(
        single.model.Source().WithLibrary(L(" sales ")).WithName(L("custbynm")).WithText(L("It's the 'best' file")));
    EXPECT_EQ(LogicalFileSource::BuildCreateCommand(model),
        L("CRTLF FILE(SALES/CUSTBYNM) SRCFILE(SALES/QDDSSRC) SRCMBR(CUSTBYNM) TEXT('It''s the ''best'' file')"));
    EXPECT_EQ(LogicalFileSource::BuildCreateCommand(model.WithSource(model.Source().WithText(L("")))),
        L("CRTLF FILE(SALES/CUSTBYNM) SRCFILE(SALES/QDDSSRC) SRCMBR(CUSTBYNM)"));
}

TEST(LogicalFileSource, WhatTheSourceSaysForEachModel)
{
    SingleModel single;
    const auto lineCount = [](const WorkspaceModel& model, QChar type) {
        int count = 0;
        // Index 16 is column 17, where DDS has its type letter: K for a key, S or O for a rule.
        // Shorter lines are passed over, as indexing them would run past their end.
        for (const QString& line : LogicalFileSource::BuildLines(model))
            count += line.size() > 16 && line[16] == type ? 1 : 0;
        return count;
    };
    // The table's own fields in its order, unchanged: no field lines.
    WorkspaceModel plain(single.model.Source(), {single.cust}, {}, fixtures::EntriesOf({single.cust}));
    EXPECT_EQ(LogicalFileSource::BuildLines(plain).size(), 2);
    plain.Entries()[1]->SetHeading(L("Name"));
    // One changed entry is enough to list all four fields of CUST, because a format that lists
    // fields holds only those listed. The two lines become six.
    EXPECT_EQ(LogicalFileSource::BuildLines(plain).size(), 6);
    // A derivation says where the field comes from; RENAME would say it twice.
    single.model.Entries()[0]->SetFormat(
        FormatSpec(FormatKind::Concatenation, QStringList{L("NAME"), L("CITY")}, 0, 0, {}));
    EXPECT_FALSE(LogicalFileSource::BuildText(single.model).contains(L("RENAME")));
    EXPECT_TRUE(LogicalFileSource::BuildText(single.model).contains(L("CONCAT(NAME CITY)")));
    // A shared access path lists no keys.
    EXPECT_EQ(lineCount(single.model, u'K'), 2);
    const WorkspaceModel shared
        = single.model.WithOptions(ModelOptions::Default().WithAccessPathReference(L("SALES/CUSTL1")));
    EXPECT_EQ(lineCount(shared, u'K'), 0);
    EXPECT_TRUE(LogicalFileSource::BuildText(shared).contains(L("REFACCPTH(SALES/CUSTL1)")));
    // One condition per line: the first carries S or O.
    const JoinModel join;
    const QStringList joined = LogicalFileSource::BuildLines(join.model);
    // The select rule with three conditions counts once, and the rule for all records is the
    // second S. The two omit rules give the two O lines.
    EXPECT_EQ(lineCount(join.model, u'S'), 2);
    EXPECT_EQ(lineCount(join.model, u'O'), 2);
    EXPECT_TRUE(joined.last().endsWith(L("ALL")));
}

// Keyword texts of every length up to 200, cut at 36 columns with '-', read back unchanged.
TEST(LogicalFileSource, KeywordTextsOfAnyLengthReadBack)
{
    const QString sentence = L("It''s a text, (with) blanks  and ''quotes'' ");
    for (int length = 1; length <= 200; ++length) {
        QString keyword;
        QString expected;
        // TEXT('') alone takes 8 characters, so shorter lengths use the first letters of a keyword
        // without a value.
        if (length < 8) {
            keyword = L("DESCEND").left(length);
            expected = keyword;
        } else {
            QString inner;
            while (inner.size() < length - 8)
                inner += sentence;
            inner = inner.left(length - 8);
            // Quotes come only in doubled pairs, so an odd count means the cut split a pair and
            // the last character is a lone quote. At length 11 the inner text is It' and becomes
            // Itx; at length 12 it is It'' and reads back as It'.
            if (inner.count(u'\'') % 2 != 0)
                inner[inner.size() - 1] = u'x';
            keyword = L("TEXT('") + inner + L("')");
            // This replaces the pairs inside inner itself, so the keyword must already have been
            // put together from the doubled form.
            expected = inner.replace(L("''"), L("'"));
        }
        ASSERT_EQ(keyword.size(), length);
        QStringList lines = DdsSourceLines::RecordLine(L("REC"));
        lines += DdsSourceLines::NameLine(u' ', L("FLD"), keyword, DdsKeywordSplit::FixedWidth);
        ExpectClean(lines);
        const DdsSource source = DdsParser().Parse(lines);
        ASSERT_EQ(source.Records().size(), 1) << length;
        const QList<DdsKeyword> keywords = source.Records()[0].Fields()[0].Keywords();
        ASSERT_EQ(keywords.size(), 1) << length << " " << keyword.toStdString();
        if (length < 8)
            EXPECT_EQ(keywords[0].Name(), expected) << length;
        else
            EXPECT_EQ(keywords[0].First(), expected) << length;
    }
}

TEST(LogicalFileSource, TextsThatWouldChangeTheSourceAreRefused)
{
    const JoinModel join;
    // Written as it stands, this library would close the FILE parenthesis and add a parameter of
    // its own to the command.
    const WorkspaceModel badLibrary = join.model.WithSource(join.model.Source().WithLibrary(L("A) AUT(*ALL")));
    const auto refusal = [](const std::function<void()>& build) -> QString {
        try {
            build();
        } catch (const HostTextError& e) {
            // Argument 1 of the message is the refused text, so the checks show which text was
            // turned down and not just that something was.
            return e.UserMessage().Arguments().value(1).toString();
        }
        return L("(no refusal)");
    };
    EXPECT_EQ(refusal([&] { LogicalFileSource::BuildLines(badLibrary); }), L("A) AUT(*ALL"));
    EXPECT_EQ(refusal([&] { LogicalFileSource::BuildCreateCommand(badLibrary); }), L("A) AUT(*ALL"));

    // Renamed only after the library checks, so that each refusal above has a single cause. The
    // command is refused as well, although it prints no field names, because it would create the
    // file from a source that cannot be built.
    Entry(join.model, join.ord, "ORDDAT")->SetName(L("X) TEXT("));
    EXPECT_EQ(refusal([&] { LogicalFileSource::BuildText(join.model); }), L("X) TEXT("));
    EXPECT_EQ(refusal([&] { LogicalFileSource::BuildCreateCommand(join.model); }), L("X) TEXT("));
}
