// The model as SQL: one join model's statements pinned, the aliases tables get, the column and
// condition forms, and the names and values that may not reach the statement.

#include "loupe/model/host_query_templates.h"
#include "loupe/model/host_text_rules.h"
#include "loupe/model/model_query_text.h"

#include "model_fixtures.h"

#include "platform/decimal.h"

#include <testsupport/golden_file.h>

#include <QDateTime>

#include <gtest/gtest.h>

using namespace loupe;
using fixtures::EntryOf;
using fixtures::Field;
using fixtures::Node;
using fixtures::Table;

namespace {

// CUSTOMERS and CUSTNOTES joined on CUSNO; NAME renamed CUSTNAME, CITY left out, keys CUSNO and
// NOTE descending; an omit rule on a blank note and a select rule on the renamed field.
struct JoinModel {
    TableNodePtr customers = Node(
        Table("CUSTOMERS", {Field("CUSNO", "P", 7), Field("NAME", "A", 30), Field("CITY"), Field("STATUS", "A", 1)},
            {QStringLiteral("CUSNO")}));
    TableNodePtr notes
        = Node(Table("CUSTNOTES", {Field("CUSNO", "P", 7), Field("NOTE", "A", 50)}, {QStringLiteral("CUSNO")}));
    // Members are initialised in the order they are declared, so the relation has to stand after
    // the two nodes it is built from.
    RelationLinkPtr relation = fixtures::Relation(customers, notes, "CUSNO", "CUSNO");
    WorkspaceModel model;

    JoinModel()
    {
        // The primary flag and the join kind are set before the model is put together, so the
        // model's constructor already sees a left outer join that starts at CUSTOMERS.
        customers->SetIsPrimary(true);
        relation->SetKind(RelationKind::LeftOuter);
        model = WorkspaceModel(fixtures::Source().WithText(QStringLiteral("Customers' notes")), {customers, notes},
            {relation}, fixtures::EntriesOf({customers, notes}));
        // EntryOf hands out the shared entry itself, so these setters change the model in place.
        // It returns null for a field no entry has, so a misspelt name here would crash rather
        // than fail a check. The rename is stored in lower case, yet the column comes out as
        // CUSTNAME.
        EntryOf(model, customers.get(), QStringLiteral("NAME"))->SetName(QStringLiteral("custname"));
        EntryOf(model, customers.get(), QStringLiteral("CITY"))->SetIsIncluded(false);
        // Both tables carry a CUSNO. Leaving this one out, along with CITY, brings the six entries
        // down to four columns: CUSNO, CUSTNAME, STATUS and NOTE.
        EntryOf(model, notes.get(), QStringLiteral("CUSNO"))->SetIsIncluded(false);
        EntryOf(model, customers.get(), QStringLiteral("CUSNO"))->SetKeyPosition(1);
        EntryOf(model, notes.get(), QStringLiteral("NOTE"))->SetKeyPosition(2);
        EntryOf(model, notes.get(), QStringLiteral("NOTE"))->SetDescending(true);
        // WithGroupLists returns a model and leaves its own object alone, so the result has to be
        // assigned back. The rules name a column by its entry name, which is why the select rule
        // says custname and not NAME.
        model = model.WithGroupLists(QList<EntryGroupList>{
            EntryGroupList::Single(SelectOmitKind::Omit, QStringLiteral("NOTE"), QStringLiteral("EQ"),
                QStringList{QString()}, false, ConditionKind::Comparison),
            EntryGroupList(SelectOmitKind::Select,
                {EntryGroup(QStringLiteral("custname"), ConditionKind::Comparison, QStringLiteral("GE"),
                     QStringList{QStringLiteral("M")}, false, QString()),
                    EntryGroup(QStringLiteral("STATUS"), ConditionKind::ValueList, QString(),
                        QStringList{QStringLiteral("A"), QStringLiteral("B")}, false, QString())}),
        });
    }
};

WorkspaceModel OneTable(const TableNodePtr& node)
{
    // The source places the model in MYLIB, and that is where the MYLIB. before the table names in
    // the expected statements comes from. With one node there is nothing to relate, so the
    // relation list stays empty.
    return WorkspaceModel(
        fixtures::Source(DocumentSourceKind::SqlView), {node}, {}, fixtures::EntriesOf({node}), std::nullopt);
}

} // namespace

TEST(ModelQueryText, AJoinModelsStatementsArePinned)
{
    JoinModel join;
    // Four renderings of the same model go into one text under their own headings, so a single
    // golden file pins them together and a difference shows which form moved.
    const QString text = ModelQueryText::BuildText(join.model) + QStringLiteral("\n\n== ForTemplate(100)\n")
        + ModelQueryText::ForTemplate(join.model, 100) + QStringLiteral("\n== StatementText\n")
        + ModelQueryText::StatementText(join.model) + QStringLiteral("\n== LabelStatement\n")
        + ModelQueryText::LabelStatement(join.model) + u'\n';
    EXPECT_TRUE(testsupport::MatchesGoldenFile(QStringLiteral("model_query_join.txt"), text.toUtf8()));
}

TEST(ModelQueryText, TheOneLineFormsLeaveOutHeadLabelAndKeys)
{
    JoinModel join;
    // A limit of 0 means no limit, so no FETCH clause is written. The model does have two key
    // fields and a text, so the missing ORDER BY and LABEL show that this form drops them, not
    // that there was nothing to write.
    const QString bare = ModelQueryText::ForTemplate(join.model, 0);
    EXPECT_TRUE(bare.startsWith(QLatin1String("SELECT "))) << bare.toStdString();
    for (const char* absent : {"CREATE", "LABEL", "ORDER BY", "FETCH", ";"})
        EXPECT_FALSE(bare.contains(QLatin1String(absent))) << absent;
    EXPECT_TRUE(ModelQueryText::ForTemplate(join.model, 100).endsWith(QLatin1String(" FETCH FIRST 100 ROWS ONLY")));
    EXPECT_TRUE(
        ModelQueryText::StatementText(join.model).startsWith(QLatin1String("CREATE OR REPLACE VIEW MYLIB.CUSTLF")));
    // The label carries the source's text, so a source without a text gives an empty statement,
    // and a caller has to expect that.
    EXPECT_TRUE(
        ModelQueryText::LabelStatement(join.model.WithSource(join.model.Source().WithText(QString()))).isEmpty());
}

TEST(ModelQueryText, TablesGetAliasesFromCaptionsOrFreeLetters)
{
    // The three lists run in parallel, one element per table, and the loop below indexes the
    // captions by table, so a row needs as many captions and aliases as tables. In the third row
    // CUST takes C and UC takes U, then CU finds both its letters gone and gets A, the first free
    // letter of the alphabet.
    struct Case {
        const char* what;
        QStringList tables;
        QStringList captions;
        QStringList aliases;
    };
    // clang-format off
    const Case cases[] = {
        {"first letter",            {"CUSTOMERS"},                   {""},                {"C"}},
        {"first free letter",       {"CUSTOMERS", "CUSTNOTES"},      {"", ""},            {"C", "U"}},
        {"every letter taken",      {"CUST", "UC", "CU"},            {"", "", ""},        {"C", "U", "A"}},
        {"a caption comes first",   {"XREF", "ITEMS"},               {"", "x"},           {"R", "X"}},
        {"a caption with blanks",   {"ITEMS"},                       {" cu_1 "},          {"CU_1"}},
        {"a caption that is a word", {"ITEMS"},                      {"where"},           {"I"}},
        {"a caption with a comma",  {"ITEMS"},                       {"X, (SELECT"},      {"I"}},
        {"a caption too long",      {"ITEMS"},                       {"ABCDEFGHIJK"},     {"I"}},
        {"a caption from a digit",  {"ITEMS"},                       {"1A"},              {"I"}},
        {"a caption taken twice",   {"ITEMS", "ORDERS"},             {"T", "t"},          {"T", "O"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Captions are served before any table name. In the row with XREF and ITEMS the caption x
        // claims X for the second table, so XREF has to move on to its next letter, R. A caption
        // is trimmed and upper-cased before it is compared, so T and t collide and ORDERS falls
        // back to O.
        QList<TableNodePtr> nodes;
        for (qsizetype i = 0; i < c.tables.size(); ++i) {
            // The byte array behind constData() lives until the end of this statement, which is
            // long enough because the fixture copies the name into a QString.
            nodes.append(Node(c.tables[i].toLatin1().constData(), {QStringLiteral("ID")}));
            nodes.back()->SetCaption(c.captions[i]);
        }
        const WorkspaceModel model(
            fixtures::Source(DocumentSourceKind::SqlView), nodes, {}, fixtures::EntriesOf(nodes));
        const ModelQueryText::AliasMap aliases = ModelQueryText::AssignAliases(model);
        QStringList got;
        // The aliases are looked up by node address and gathered in the order of the tables, so
        // the comparison does not depend on the order in which the map keeps them.
        for (const TableNodePtr& node : nodes)
            got.append(aliases.value(node.get()));
        EXPECT_EQ(got, c.aliases) << c.what;
    }
}

TEST(ModelQueryText, TwentySevenTablesGetTwentySevenAliases)
{
    QList<TableNodePtr> nodes;
    // The numbers are padded to two digits, so the names run from TAB01 to TAB27 and share the
    // letters T, A and B. The first three tables use those up, the next 23 take the rest of the
    // alphabet, and the last one is the first to need a digit: A1.
    for (int i = 1; i <= 27; ++i)
        nodes.append(Node(
            QStringLiteral("TAB%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1().constData(), {QStringLiteral("ID")}));
    const WorkspaceModel model(fixtures::Source(DocumentSourceKind::SqlView), nodes, {}, fixtures::EntriesOf(nodes));
    const ModelQueryText::AliasMap aliases = ModelQueryText::AssignAliases(model);
    QSet<QString> distinct;
    for (const TableNodePtr& node : nodes)
        distinct.insert(aliases.value(node.get()));
    EXPECT_EQ(distinct.size(), 27);
    EXPECT_TRUE(distinct.contains(QStringLiteral("A1")));
    // The set built here holds the 26 letters and each of them with the digits 1 to 9, 260 aliases
    // in all. With those gone the result is T10 even for a table called X, so the T is fixed and
    // not taken from the name.
    EXPECT_EQ(ModelQueryText::MakeAlias(QStringLiteral("X"),
                  [] {
                      QSet<QString> all;
                      for (char16_t c = u'A'; c <= u'Z'; ++c) {
                          all.insert(QString(QChar{c}));
                          for (int d = 1; d <= 9; ++d)
                              all.insert(QChar{c} + QString::number(d));
                      }
                      return all;
                  }()),
        QStringLiteral("T10"));
}

// Past the 26 letters and the 234 lettered digits the aliases go on as T10, T11, ... in the
// join's order, none given twice, whatever the captions took first.
TEST(ModelQueryText, PastTheLettersTheAliasesGoOnAsNumbers)
{
    QList<TableNodePtr> nodes;
    for (int i = 1; i <= 272; ++i)
        nodes.append(Node(
            QStringLiteral("TAB%1").arg(i, 3, 10, QLatin1Char('0')).toLatin1().constData(), {QStringLiteral("ID")}));
    // This caption claims T11 ahead of the numbering, so the run of numbers has to step over it.
    nodes[5]->SetCaption(QStringLiteral("T11"));
    const WorkspaceModel model(fixtures::Source(DocumentSourceKind::SqlView), nodes, {}, fixtures::EntriesOf(nodes));
    const ModelQueryText::AliasMap aliases = ModelQueryText::AssignAliases(model);
    QStringList got;
    // The aliases are read in the model's own node order, because that is the order in which the
    // numbers are handed out.
    for (const TableNodePtr& node : model.OrderedNodes())
        got.append(aliases.value(node.get()));
    // A set as large as the list proves that no alias occurs twice.
    EXPECT_EQ(QSet<QString>(got.cbegin(), got.cend()).size(), 272);
    EXPECT_EQ(got.mid(0, 3), (QStringList{QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("B")}));
    // Positions 0 to 260 hold 261 tables: the captioned one and 260 others that use up the letters
    // and lettered digits. Position 261 is therefore the first to get a number, T10. T11 is taken,
    // so the remaining ten tables run from T12 to T21.
    EXPECT_EQ(got.mid(261),
        (QStringList{QStringLiteral("T10"), QStringLiteral("T12"), QStringLiteral("T13"), QStringLiteral("T14"),
            QStringLiteral("T15"), QStringLiteral("T16"), QStringLiteral("T17"), QStringLiteral("T18"),
            QStringLiteral("T19"), QStringLiteral("T20"), QStringLiteral("T21")}));
}

TEST(ModelQueryText, ColumnsGoThreeToALineWithNamesWhereTheyDiffer)
{
    TableNodePtr node = Node(Table(
        "ITEMS", {Field("A"), Field("B"), Field("C"), Field("D"), Field("E"), Field("F"), Field("CODE", "A", 8)}));
    WorkspaceModel model = OneTable(node);
    // Trimmed and upper-cased this is the field's own name, so the column needs no AS. BEE below
    // does differ and gets one.
    EntryOf(model, node.get(), QStringLiteral("A"))->SetName(QStringLiteral(" a "));
    EntryOf(model, node.get(), QStringLiteral("B"))->SetName(QStringLiteral("BEE"));
    // The substring start counts from 0 here and from 1 in SQL, so start 0 and length 3 become
    // SUBSTR(I.CODE, 1, 3). A computed column has no name of its own, so AS CODE is written
    // although the entry was not renamed.
    EntryOf(model, node.get(), QStringLiteral("CODE"))
        ->SetFormat(FormatSpec(FormatKind::Substring, QStringList{QStringLiteral("code")}, 0, 3, QString()));
    const QStringList lines = ModelQueryText::BuildLines(model);
    // Three lines of statement head come before the column list. Seven columns then make rows of
    // three, three and one, and the later rows are indented by seven blanks, the width of SELECT
    // and its blank.
    EXPECT_EQ(lines.mid(3, 3),
        (QStringList{QStringLiteral("SELECT I.A, I.B AS BEE, I.C,"), QStringLiteral("       I.D, I.E, I.F,"),
            QStringLiteral("       SUBSTR(I.CODE, 1, 3) AS CODE")}));
    // With each entry left out there is no column to list, and the statement falls back to a star
    // instead of an empty, invalid select list.
    for (const ModelEntryPtr& entry : model.Entries())
        entry->SetIsIncluded(false);
    EXPECT_EQ(ModelQueryText::BuildLines(model)[3], QStringLiteral("SELECT *"));

    TableNodePtr names = Node(Table("NAMES", {Field("FIRST"), Field("LAST")}));
    WorkspaceModel concatenated = OneTable(names);
    EntryOf(concatenated, names.get(), QStringLiteral("FIRST"))
        ->SetFormat(FormatSpec(
            FormatKind::Concatenation, QStringList{QStringLiteral("first"), QStringLiteral("last")}, 0, 0, QString()));
    // Leaving LAST out removes it only as a column of its own. The concatenation in FIRST still
    // reads it, and the result keeps the name of the entry that holds the format.
    EntryOf(concatenated, names.get(), QStringLiteral("LAST"))->SetIsIncluded(false);
    EXPECT_EQ(ModelQueryText::ForTemplate(concatenated, 0),
        QStringLiteral("SELECT N.FIRST CONCAT N.LAST AS FIRST FROM MYLIB.NAMES N"));
}

TEST(ModelQueryText, SelectRulesAloneGiveOneWhereWithOr)
{
    TableNodePtr node = Node(Table("ITEMS", {Field("CODE"), Field("QTY", "P", 5)}));
    // The flag before the condition kind says whether the value is a number. Text is quoted with
    // its apostrophes doubled, so O'K becomes 'O''K', while -12.5 stands in the statement as it
    // is. Two separate select lists are joined by OR.
    WorkspaceModel model = OneTable(node).WithGroupLists(QList<EntryGroupList>{
        EntryGroupList::Single(SelectOmitKind::Select, QStringLiteral("code"), QStringLiteral("EQ"),
            QStringList{QStringLiteral("O'K")}, false, ConditionKind::Comparison),
        EntryGroupList::Single(SelectOmitKind::Select, QStringLiteral("QTY"), QStringLiteral("GT"),
            QStringList{QStringLiteral("-12.5")}, true, ConditionKind::Comparison),
    });
    EXPECT_EQ(ModelQueryText::ForTemplate(model, 0),
        QStringLiteral("SELECT I.CODE, I.QTY FROM MYLIB.ITEMS I WHERE I.CODE = 'O''K' OR I.QTY > -12.5"));
    // The new list replaces the two select rules instead of joining them. An omit rule is written
    // as a CASE because a comparison with NULL is unknown in SQL: a row with no QTY reaches ELSE 1
    // and is kept, where a plain NOT (I.QTY = 0) would lose it.
    const WorkspaceModel omit
        = model.WithGroupLists(QList<EntryGroupList>{EntryGroupList::Single(SelectOmitKind::Omit, QStringLiteral("QTY"),
            QStringLiteral("EQ"), QStringList{QStringLiteral("0")}, true, ConditionKind::Comparison)});
    EXPECT_EQ(ModelQueryText::ForTemplate(omit, 0),
        QStringLiteral("SELECT I.CODE, I.QTY FROM MYLIB.ITEMS I WHERE CASE WHEN I.QTY = 0 THEN 0 ELSE 1 END = 1"));
}

TEST(ModelQueryText, NamesAndValuesThatWouldChangeTheStatementAreRefused)
{
    struct Case {
        const char* what;
        // The change receives the whole fixture and not just the model, because the rename needs
        // the CUSTOMERS node to find its entry.
        std::function<WorkspaceModel(JoinModel&)> change;
    };
    const Case cases[] = {
        {"library",
            [](JoinModel& j) {
                return j.model.WithSource(j.model.Source().WithLibrary(QStringLiteral("A) AUT(*ALL")));
            }},
        {"based-on library", [](JoinModel& j) { return j.model.WithLibrary(QStringLiteral("X Y")); }},
        {"rename",
            [](JoinModel& j) {
                EntryOf(j.model, j.customers.get(), QStringLiteral("STATUS"))
                    ->SetName(QStringLiteral("A, QSYS2.QCMDEXC('DLTLIB X')"));
                return j.model;
            }},
        {"numeric value",
            [](JoinModel& j) {
                // A value flagged as a number is written without quotes, so it has to be checked
                // as one: here OR 1=1 would otherwise become part of the condition.
                return j.model.WithGroupLists(QList<EntryGroupList>{
                    EntryGroupList::Single(SelectOmitKind::Select, QStringLiteral("CUSNO"), QStringLiteral("EQ"),
                        QStringList{QStringLiteral("1 OR 1=1")}, true, ConditionKind::Comparison)});
            }},
        {"compare field",
            [](JoinModel& j) {
                return j.model.WithGroupLists(QList<EntryGroupList>{EntryGroupList(SelectOmitKind::Select,
                    {EntryGroup(QStringLiteral("CUSNO"), ConditionKind::Comparison, QStringLiteral("EQ"), std::nullopt,
                        false, QStringLiteral("B) OR (1=1"))})});
            }},
        {"text value with a line break",
            [](JoinModel& j) {
                // Quotes alone are not enough for a text value, as a line break inside them is
                // refused too.
                return j.model.WithGroupLists(QList<EntryGroupList>{
                    EntryGroupList::Single(SelectOmitKind::Select, QStringLiteral("STATUS"), QStringLiteral("EQ"),
                        QStringList{QStringLiteral("A\r\nB")}, false, ConditionKind::Comparison)});
            }},
    };
    for (const Case& c : cases) {
        // Each case needs a fixture of its own, since the rename writes through shared entries and
        // would still be there for the cases after it.
        JoinModel join;
        const WorkspaceModel changed = c.change(join);
        EXPECT_THROW(ModelQueryText::BuildLines(changed), HostTextError) << c.what;
        EXPECT_THROW(HostQueryTemplates::FromModel(changed, 0), HostTextError) << c.what;
    }

    // A caption is only a wish for an alias. One that is no valid name is passed over and the
    // table gets a letter, so the build goes through here where the cases above throw.
    JoinModel captioned;
    captioned.notes->SetCaption(QStringLiteral("X, (SELECT"));
    const QString statement = ModelQueryText::BuildText(captioned.model);
    EXPECT_FALSE(statement.contains(QLatin1String("X, (SELECT"))) << statement.toStdString();
    EXPECT_FALSE(
        HostQueryTemplates::FromModel(captioned.model, 0).BuildCommandText().contains(QLatin1String("(SELECT X")));
}

TEST(HostQueryTemplates, AModelWhoseJoinLeavesARelationOutIsRefused)
{
    JoinModel join;
    TableNodePtr third = Node(Table("CUSTNOTES2", {Field("CUSNO", "P", 7)}));
    // Customers and notes are already joined by the first relation, so this one, leading back from
    // notes to customers, brings in no new table and has no place in the join.
    const RelationLinkPtr cycle = fixtures::Relation(join.notes, join.customers, "CUSNO", "CUSNO");
    const WorkspaceModel redundant = join.model.WithRelations({join.relation, cycle});
    EXPECT_THROW(HostQueryTemplates::FromModel(redundant, 0), HostTextError);
    EXPECT_THROW(HostQueryTemplates::RowCounts(redundant), HostTextError);
    // The two throws above say only that the model is refused. This list tells a caller which
    // relation is to blame, and it holds the very link that was passed in.
    EXPECT_EQ(HostQueryTemplates::LeftOutRelations(redundant), (QList<RelationLinkPtr>{cycle}));
    EXPECT_TRUE(HostQueryTemplates::LeftOutRelations(join.model).isEmpty());
}

TEST(HostQueryTemplates, ModelTemplatesReadTheModelsQuery)
{
    JoinModel join;
    const HostQueryTemplate rows = HostQueryTemplates::FromModel(join.model, 100);
    EXPECT_EQ(rows.Table(), QStringLiteral("QTEMP/LPMODEL"));
    EXPECT_EQ(rows.From(), u'(' + ModelQueryText::ForTemplate(join.model, 100) + QStringLiteral(") AS MODELQ"));
    QStringList columns;
    QList<int> widths;
    for (const TemplateColumn& column : rows.Columns()) {
        columns.append(column.ColumnName());
        widths.append(column.Width());
    }
    EXPECT_EQ(columns,
        (QStringList{
            QStringLiteral("CUSNO"), QStringLiteral("CUSTNAME"), QStringLiteral("STATUS"), QStringLiteral("NOTE")}));
    // Each number equals the longer of field length and column name, plus six: 7 + 6 for CUSNO, 30
    // + 6 for CUSTNAME, 50 + 6 for NOTE. STATUS is one character long but its name has six, hence
    // 12.
    EXPECT_EQ(widths, (QList<int>{13, 36, 12, 56}));

    const HostQueryTemplate counts = HostQueryTemplates::RowCounts(join.model);
    const QString selected = ModelQueryText::ForTemplate(join.model, 0);
    const QString all = ModelQueryText::ForTemplate(join.model.WithGroupLists(QList<EntryGroupList>{}), 0);
    // The count query holds the model's query twice, once with its rules and once without. Taking
    // both lengths away must leave just the fixed text around them, 123 characters. The two
    // contains checks below could not show this alone, as the query without rules may also be
    // found inside the one with them.
    EXPECT_EQ(counts.From().size() - selected.size() - all.size(), 31 + 19 + 23 + 50);
    EXPECT_TRUE(counts.From().contains(selected));
    EXPECT_TRUE(counts.From().contains(all));
    EXPECT_EQ(counts.Columns().size(), 2);
}

TEST(ModelQueryText, RowCellTextsInInvariantForm)
{
    const ledger::DataRow row{QVariant(), QVariant(QStringLiteral("  A ")), QVariant(qint64(42)),
        QVariant::fromValue(platform::Decimal::Parse(QStringLiteral("1.50"))), QVariant(2.5), QVariant(true),
        QVariant(QDateTime(QDate(2024, 3, 15), QTime(10, 20, 30)))};
    // A null gives an empty text, surrounding blanks are cut, the decimal keeps its trailing zero,
    // the boolean is written with a capital, and the time stamp is ISO with milliseconds. None of
    // this may follow the user's locale.
    EXPECT_EQ(ModelQueryText::RowCellTexts(row),
        (QStringList{QString(), QStringLiteral("A"), QStringLiteral("42"), QStringLiteral("1.50"),
            QStringLiteral("2.5"), QStringLiteral("True"), QStringLiteral("2024-03-15T10:20:30.000")}));
}

// The lengths count the blanks and line breaks at the edges of each piece, which are easy to lose
// in an edit. FETCH FIRST is 11 characters and 13 with a blank on either side. Without those
// blanks the pieces would run into the names next to them.
TEST(ModelQueryText, FixedPiecesHaveTheirLengths)
{
    using T = ModelQueryText;
    // clang-format off
    const std::pair<const char*, int> pieces[] = {
        {T::ViewHead, 23}, {T::SystemNameHead, 18}, {T::AsLine, 2}, {T::SelectHead, 7}, {T::ColumnIndent, 7},
        {T::SelectAll, 8}, {T::FromHead, 7}, {T::JoinWord, 6}, {T::OnHead, 7}, {T::AndWord, 5}, {T::WhereWord, 7},
        {T::OrWord, 4}, {T::CaseHead, 11}, {T::WhenHead, 14}, {T::ThenHead, 19}, {T::ElseHead, 14},
        {T::CaseTail, 14}, {T::LabelHead, 15}, {T::LabelOpen, 6}, {T::LabelClose, 2}, {T::KeyOrderHead, 12},
        {T::DescendingWord, 5}, {T::FetchFirst, 13}, {T::RowsOnly, 10}, {T::AsWord, 4}, {T::ConcatWord, 8},
        {T::SubstringHead, 7}, {T::ReferenceOpen, 4}, {T::ReferenceClose, 38}, {T::QueryEndLine, 5},
    };
    // clang-format on
    for (const auto& [text, length] : pieces)
        EXPECT_EQ(QString::fromLatin1(text).size(), length) << text;
}

#include "loupe/model/logical_file_source.h"
#include "loupe/model/model_text_report.h"

namespace {

// A table the catalogue keeps in lower case has one spelling: delimited in the statement, as it
// stands in the report and the DDS.
TEST(ModelQueryText, ALowerCaseTableKeepsItsStoredName)
{
    const TableNodePtr customers
        = Node(Table("CUSTOMERS", {Field("CUSNO", "P", 7), Field("NAME")}, {QStringLiteral("CUSNO")}));
    const TableNodePtr notes = Node(Table("notes", {Field("CUSNO", "P", 7), Field("NOTE")}, {}));
    customers->SetIsPrimary(true);
    const WorkspaceModel model(fixtures::Source(), {customers, notes},
        {fixtures::Relation(customers, notes, "CUSNO", "CUSNO")}, fixtures::EntriesOf({customers, notes}));
    const QString library = model.EffectiveLibrary().toUpper();
    const QString sql = ModelQueryText::BuildText(model);
    // SQL folds an undelimited name to upper case, so notes without quotes would mean a table
    // called NOTES. Only the delimited form reaches the stored one.
    EXPECT_TRUE(sql.contains(library + QStringLiteral(".\"notes\""))) << sql.toStdString();
    EXPECT_FALSE(sql.contains(library + QStringLiteral(".NOTES"))) << sql.toStdString();
    // The callback stands in for the translation and returns just the second argument of a
    // message, or nothing when there is none. The names put into the report can then be checked
    // without depending on the wording around them.
    const QString report = ModelTextReport::BuildReportText(model, [](const platform::LocalizedMessage& message) {
        return message.Arguments().isEmpty() ? QString() : message.Arguments().value(1).toString();
    });
    EXPECT_TRUE(report.contains(library + QStringLiteral("/notes"))) << report.toStdString();
    const QString dds = LogicalFileSource::BuildText(model);
    EXPECT_TRUE(dds.contains(library + QStringLiteral("/notes"))) << dds.toStdString();
    EXPECT_FALSE(dds.contains(library + QStringLiteral("/NOTES"))) << dds.toStdString();
}

} // namespace
