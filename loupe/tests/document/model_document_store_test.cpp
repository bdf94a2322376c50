// Saving and loading through the store: every way a load fails, the upgrade of older
// documents, duplicate and unattachable records, and the conversions of single records.

#include "document_fixtures.h"
#include "platform/json.h"

#include <gtest/gtest.h>

using namespace loupe;
using platform::LocalizedMessage;

namespace {

QList<int> Colors(const WorkspaceModel& model)
{
    // In the order of the nodes, which the expected lists depend on.
    QList<int> colors;
    for (const TableNodePtr& node : model.Tables())
        colors.append(node->ColorIndex());
    return colors;
}

ModelLoadResult Load(const char* text)
{
    return ModelDocumentStore::Load(QString::fromUtf8(text));
}

platform::Json Tree(const QString& text)
{
    return platform::ParseJson(text.toUtf8());
}

QString Save(const WorkspaceModel& model)
{
    // Without origin and library these two keys are not written; view and report options are the
    // defaults.
    return ModelDocumentStore::Serialize(model, std::nullopt, std::nullopt, ViewStateDto(), ReportOptionsDto());
}

} // namespace

TEST(ModelDocumentStore, LoadFailuresAreResultsWithTheirMessage)
{
    const QString empty = QString::fromLatin1(ModelDocumentStore::EmptyDocumentKey);
    // Arguments go from the value found to the limit: {4, 3} is version 4 where 3 is the newest
    // known. The oversized text has MaxDocumentLength + 1 spaces and an x, hence the + 2 in its
    // message; the x keeps it from being a blank text.
    const struct {
        QString text;
        QString key;
        QVariantList arguments;
    } cases[] = {
        {QString(), empty, {}},
        {QStringLiteral(""), empty, {}},
        {QStringLiteral("   "), empty, {}},
        {QStringLiteral("null"), empty, {}},
        {QStringLiteral(" \n null \t"), empty, {}},
        {QStringLiteral(R"({"formatVersion": 4, "tables": [{"name": "A"}]})"),
            QString::fromLatin1(ModelDocumentStore::UnsupportedVersionKey), {4, 3}},
        {QString(ModelDocumentStore::MaxDocumentLength + 1, u' ') + u'x',
            QString::fromLatin1(ModelDocumentStore::DocumentTooLargeKey),
            {qint64(ModelDocumentStore::MaxDocumentLength + 2), qint64(ModelDocumentStore::MaxDocumentLength)}},
    };
    // Counts past what a model holds, within the length: refused before a model is made.
    const auto many = [](const char* key, qsizetype count) {
        // Empty records are enough, since they count before they are looked at. A count of 3 gives
        // {"tables": [{},{},{}]}, which keeps the text short even for a large limit.
        QStringList records(count, QStringLiteral("{}"));
        return QStringLiteral("{\"%1\": [%2]}").arg(QString::fromLatin1(key), records.join(u','));
    };
    // One record past the limit in each case, so a limit that is off by one upwards fails here.
    const struct {
        QString text;
        QString key;
        QVariantList arguments;
    } counts[] = {
        {many("tables", ModelDocumentStore::MaxTables + 1), QString::fromLatin1(ModelDocumentStore::TooManyTablesKey),
            {qint64(ModelDocumentStore::MaxTables + 1), qint64(ModelDocumentStore::MaxTables)}},
        {many("relations", ModelDocumentStore::MaxRelations + 1),
            QString::fromLatin1(ModelDocumentStore::TooManyRelationsKey),
            {qint64(ModelDocumentStore::MaxRelations + 1), qint64(ModelDocumentStore::MaxRelations)}},
        {many("entries", ModelDocumentStore::MaxEntries + 1),
            QString::fromLatin1(ModelDocumentStore::TooManyEntriesKey),
            {qint64(ModelDocumentStore::MaxEntries + 1), qint64(ModelDocumentStore::MaxEntries)}},
    };
    for (const auto& c : counts)
        EXPECT_EQ(
            ModelDocumentStore::Load(c.text), ModelLoadResult::Failure(LocalizedMessage::Create(c.key, c.arguments)))
            << c.key.toStdString();
    for (const auto& c : cases) {
        const ModelLoadResult result = ModelDocumentStore::Load(c.text);
        // Only the first 40 characters are printed, as one of the texts is longer than the largest
        // document.
        EXPECT_EQ(result, ModelLoadResult::Failure(LocalizedMessage::Create(c.key, c.arguments)))
            << c.text.left(40).toStdString();
        EXPECT_FALSE(result.Succeeded());
        EXPECT_FALSE(result.WasUpgraded());
    }
}

TEST(ModelDocumentStore, OlderDocumentsAreUpgraded)
{
    const ModelLoadResult result
        = ModelDocumentStore::Load(QString::fromUtf8(testsupport::ReadTestData(QStringLiteral("version2.json"))));
    ASSERT_TRUE(result.Succeeded()) << result.ToString().toStdString();
    EXPECT_TRUE(result.WasUpgraded());
    // A colour given by position would be 3 for the third node, so its 5 is a stored colour that
    // the upgrade left alone.
    EXPECT_EQ(Colors(*result.Model()), (QList<int>{1, 2, 5, 4}));
    EXPECT_EQ(result.Model()->Source().Kind(), DocumentSourceKind::SqlView);
    const ModelDocumentDto& document = *result.Document();
    // The result holds the document after the upgrade, not as it was read, so the version is
    // already the current one.
    EXPECT_EQ(document.FormatVersion(), 3);
    EXPECT_EQ(document.Tables()->at(3)->Color(), 4);
    EXPECT_EQ(document.Source()->Kind(), DocumentSourceKind::SqlView);
    // An entry saved without its key switches takes its descending flag alone.
    EXPECT_EQ(result.Model()->Entries().front()->Flags(), EntryFlags().WithDescending(true));

    // Nine nodes: the ninth starts the colours again. The current version is taken as it is.
    QList<std::optional<NodeLayoutDto>> nine;
    // Made without colours, so the upgrade has to give them out.
    for (int i = 0; i < 9; ++i)
        nine.append(NodeLayoutDto().WithName(QStringLiteral("T%1").arg(i)));
    const ModelDocumentDto old = ModelDocumentDto().WithFormatVersion(1).WithTables(nine);
    // Eight colours go round by position: index 8 gives 8 mod 8 + 1 = 1.
    EXPECT_EQ(ModelDocumentStore::Upgrade(old).Tables()->at(8)->Color(), 1);
    // A source record that is missing stays missing; the upgrade does not make one up.
    EXPECT_FALSE(ModelDocumentStore::Upgrade(old).Source().has_value());
    const ModelDocumentDto current = old.WithFormatVersion(3);
    // Nothing changes at version 3, although these nodes still have no colour of their own.
    EXPECT_EQ(ModelDocumentStore::Upgrade(current), current);
    const ModelLoadResult asStored = Load(R"({"formatVersion": 3, "tables": [{"name": "A", "color": 0}]})");
    // Colour 0 is kept in a current document, where an older version would have had it replaced by
    // position.
    EXPECT_EQ(Colors(*asStored.Model()), QList<int>{0});
    EXPECT_FALSE(asStored.WasUpgraded());

    // A stored kind wins over the flag, as the third row shows with the flag set. Without a kind
    // the flag decides between SqlView and Join.
    const struct {
        bool isSqlView;
        std::optional<DocumentSourceKind> kind;
        DocumentSourceKind resolved;
    } kinds[] = {
        {true, std::nullopt, DocumentSourceKind::SqlView},
        {false, std::nullopt, DocumentSourceKind::Join},
        {true, DocumentSourceKind::SingleFileAlternate, DocumentSourceKind::SingleFileAlternate},
    };
    for (const auto& k : kinds)
        EXPECT_EQ(
            ModelDocumentStore::ResolveSourceKind(DocumentSourceDto().WithIsSqlView(k.isSqlView).WithKind(k.kind)),
            k.resolved);
}

TEST(ModelDocumentStore, SavedKindAndFlagAndAnEmptyRuleList)
{
    // One kind for which the flag is true and one for which it is false.
    for (const DocumentSourceKind kind : {DocumentSourceKind::SqlView, DocumentSourceKind::SingleFile}) {
        const WorkspaceModel model(fixtures::Source(kind), {}, {}, {});
        const platform::Json tree = Tree(Save(model));
        EXPECT_EQ(tree["source"]["kind"], int(kind));
        // The flag is written beside the kind and follows from it, so the two cannot disagree in a
        // saved document.
        EXPECT_EQ(tree["source"]["isSqlView"], kind == DocumentSourceKind::SqlView);
        // A model without statements writes an empty list, not null and not a missing key.
        EXPECT_EQ(tree["rules"], platform::Json::array());
    }
}

// Two nodes over one table (a file listed twice in JFILE) save two node and two table records.
// The first of each name is used; the rest is counted and named in the warning.
TEST(ModelDocumentStore, TwoNodesOverOneTableLoadAsOneWithAWarning)
{
    const TableDefinition table = fixtures::Table("CUST", {fixtures::Field("CUSNO"), fixtures::Field("NAME")});
    // The two nodes differ in x, 16 and 320, which tells below which of them was kept.
    const auto first = fixtures::Node(table, 16, 16);
    const auto second = fixtures::Node(table, 320, 16);
    const auto other = fixtures::Node("ORD", {QStringLiteral("CUSNO")});
    // The relation starts at the second node, the one that will be dropped. It survives because a
    // saved relation names its tables and not its nodes.
    const WorkspaceModel model(fixtures::Source(), {first, second, other},
        {fixtures::Relation(second, other, "CUSNO", "CUSNO")}, fixtures::EntriesOf({first, second, other}));
    const QString saved = Save(model);

    const ModelLoadResult loaded = ModelDocumentStore::Load(saved);
    ASSERT_TRUE(loaded.Succeeded()) << loaded.ToString().toStdString();
    const WorkspaceModel& back = *loaded.Model();
    ASSERT_EQ(back.Tables().size(), 2);
    // 16 belongs to the first node, so the earlier record won.
    EXPECT_EQ(back.Tables()[0]->X(), 16);
    EXPECT_EQ(back.Tables()[1]->Name(), QStringLiteral("ORD"));
    // Five entries were saved, two for each CUST node and one for ORD. The second pair repeats
    // CUST.CUSNO and CUST.NAME and is left out.
    EXPECT_EQ(back.Entries().size(), 3);
    ASSERT_EQ(back.Relations().size(), 1);
    // Compares pointers: the relation must hang on the very node the model holds, not on a copy of
    // it.
    EXPECT_EQ(back.Relations()[0]->From(), back.Tables()[0]);
    // The counts are tables, relations and entries, in this order, and the warning takes them in
    // the same order.
    EXPECT_EQ(loaded.LeftOut(), (LeftOutRecords{1, 0, 2}));
    EXPECT_EQ(
        loaded.Warning(), LocalizedMessage::Create(QString::fromLatin1(ModelLoadResult::RecordsLeftOutKey), {1, 0, 2}));

    // Saved again, it loads without a warning.
    const ModelLoadResult again = ModelDocumentStore::Load(Save(back));
    // The loaded model has one node per name, so saving it writes no duplicates to leave out.
    EXPECT_EQ(again.LeftOut(), LeftOutRecords());
    EXPECT_EQ(again.Warning(), LocalizedMessage::Empty());
}

TEST(ModelDocumentStore, RecordsWithoutAPlaceAreCountedAndTheRestLoads)
{
    // Names are matched without regard to case: cust repeats CUST, and the relation from cust to
    // ord finds both nodes.
    const ModelLoadResult result = Load(R"({
        "formatVersion": 3,
        "tables": [{"name": "CUST"}, {"name": "cust"}, {"label": "no name"}, null, {"name": "ORD"}],
        "snapshot": [{"name": "CUST", "fields": ["CUSNO|P|7|0"]}, {"name": "ORD", "fields": ["CUSNO|P|7|0"]}],
        "relations": [{"left": "CUST", "right": "NOWHERE", "fields": ["CUSNO=CUSNO"]},
                      {"left": "CUST", "right": "ORD", "fields": []},
                      {"left": "cust", "right": "ord", "fields": ["CUSNO=CUSNO"]}, null],
        "entries": [{"table": "CUST", "field": "CUSNO", "included": true}, {"table": "CUST", "field": "GONE"},
                    {"table": "NOWHERE", "field": "CUSNO"}, {"table": "cust", "field": "cusno"}, null]
    })");
    ASSERT_TRUE(result.Succeeded()) << result.ToString().toStdString();
    EXPECT_EQ(result.Model()->Tables().size(), 2);
    // The one kept is written in lower case; the others name an unknown table, have no pairs, or
    // are null.
    EXPECT_EQ(result.Model()->Relations().size(), 1);
    EXPECT_EQ(result.Model()->Entries().size(), 1);
    // Null records are skipped without being counted. Tables lose cust and the one without a name,
    // relations the one to NOWHERE and the one without pairs, entries GONE, NOWHERE and the
    // repeated cusno.
    EXPECT_EQ(result.LeftOut(), (LeftOutRecords{2, 2, 3}));
}

TEST(ModelDocumentStore, MissingRecordsAndListsLoadAsDefaults)
{
    const ModelLoadResult bare = Load(R"({"formatVersion": 3})");
    ASSERT_TRUE(bare.Succeeded());
    // A missing source gives a default one, so callers can read the model's source without a
    // check.
    EXPECT_EQ(bare.Model()->Source(), DocumentSource());
    EXPECT_TRUE(bare.Model()->Tables().isEmpty());
    EXPECT_EQ(bare.Model()->Options(), ModelOptions::Default());
    EXPECT_EQ(bare.Model()->GroupListsOrEmpty().size(), 0);

    const ModelLoadResult nulls = Load(R"({"formatVersion": 3, "source": null, "tables": [null, {"name": "A"}],
        "relations": null, "entries": [null], "rules": [null, {"isAll": true, "mode": 1}], "snapshot": [null],
        "options": null, "recordText": null})");
    ASSERT_TRUE(nulls.Succeeded()) << nulls.ToString().toStdString();
    EXPECT_EQ(nulls.Model()->Tables().size(), 1);
    // The null statement is dropped and the one after it still read; mode 1 is Omit.
    EXPECT_EQ(
        nulls.Model()->GroupListsOrEmpty(), QList<EntryGroupList>{EntryGroupList::CreateAll(SelectOmitKind::Omit)});
    // A null text reads as empty here, and the comparison does not tell a null QString from an
    // empty one.
    EXPECT_EQ(nulls.Model()->RecordText(), QStringLiteral(""));
}

TEST(ModelDocumentStore, EntriesKeepWhatTheirRecordSays)
{
    // Copies the model, since the load result it comes from is gone at the end of this statement.
    const WorkspaceModel golden = *ModelDocumentStore::Load(fixtures::GoldenText()).Model();
    // The substring entry keeps both its substring's length and its own length override.
    const ModelEntryPtr year = golden.Entries()[5];
    EXPECT_EQ(year->Format().Length(), 4);
    EXPECT_EQ(year->Length(), 5);
    EXPECT_EQ(year->DataType(), u'A');
    EXPECT_EQ(golden.Entries()[6]->DataType(), u'S');
    // Entry 4 was never given a data type; a blank stands for none.
    EXPECT_EQ(golden.Entries()[4]->DataType(), u' ');

    // A document without the override key: the substring's length only, as older readers saw it.
    const ModelLoadResult old = Load(R"({"formatVersion": 3, "tables": [{"name": "T"}],
        "snapshot": [{"name": "T", "fields": ["A|A|10|0", "B|A|10|0"]}],
        "entries": [{"table": "T", "field": "A", "format": 2, "formatFields": ["B"], "start": 2, "length": 7},
                    {"table": "T", "field": "B", "format": 1, "formatFields": ["A", "B"], "length": 3,
                     "dataType": "", "key": {"zone": true}, "descending": true}]})");
    ASSERT_TRUE(old.Succeeded());
    const ModelEntryPtr a = old.Model()->Entries()[0];
    // Start 2 and length 7 come from the entry's own keys, as the document has no separate record
    // for a format.
    EXPECT_EQ(
        a->Format(), FormatSpec(FormatKind::Substring, QStringList{QStringLiteral("B")}, 2, 7, QStringLiteral("")));
    // For a substring the length key belongs to the format alone, so the 7 must not turn up as a
    // length override; 0 means there is none.
    EXPECT_EQ(a->Length(), 0);
    const ModelEntryPtr b = old.Model()->Entries()[1];
    // With a format other than a substring the same key fills both lengths, here 3 and 3.
    EXPECT_EQ(b->Length(), 3);
    EXPECT_EQ(b->Format().Length(), 3);
    // An empty data type text gives the same blank as a missing one, so its first character must
    // not be read unchecked.
    EXPECT_EQ(b->DataType(), u' ');
    // The key switches, when present, win over the separate descending flag.
    EXPECT_EQ(b->Flags(), EntryFlags().WithZone(true));
    // The record says descending: true, but its key object has only zone, and that object decides.
    EXPECT_FALSE(b->Descending());
}

TEST(ModelDocumentStore, StatementsWithoutConditionRecords)
{
    // The condition sits in the statement's own keys, with no list of condition records.
    const EntryGroupListDto one = EntryGroupListDto()
                                      .WithMode(SelectOmitKind::Omit)
                                      .WithField(QStringLiteral("CODE"))
                                      .WithComparison(QStringLiteral("GT"))
                                      .WithValues(QStringList{QStringLiteral("5")})
                                      .WithNumeric(true)
                                      .WithCompareField(QStringLiteral(""));
    // The single condition becomes a list of one group of the comparison kind.
    EXPECT_EQ(ModelDocumentStore::ToGroupList(one),
        EntryGroupList(SelectOmitKind::Omit,
            {EntryGroup(QStringLiteral("CODE"), ConditionKind::Comparison, QStringLiteral("GT"),
                QStringList{QStringLiteral("5")}, true, QStringLiteral(""))}));
    // The field and values are still set in this record, but isAll wins and they are ignored.
    EXPECT_EQ(ModelDocumentStore::ToGroupList(one.WithIsAll(true)), EntryGroupList::CreateAll(SelectOmitKind::Omit));
}

TEST(ModelDocumentStore, TextFormsOfPairsFieldsNumbersAndKeys)
{
    // The split is at the first equals sign, so A=B=C gives A and B=C. Without one, the text is
    // used for both sides; a sign at the start leaves the left side empty.
    const struct {
        const char* text;
        const char* left;
        const char* right;
    } pairs[]
        = {{"CUSNO=CUSTNO", "CUSNO", "CUSTNO"}, {"A=B=C", "A", "B=C"}, {"CUSNO", "CUSNO", "CUSNO"}, {"=X", "", "X"}};
    for (const auto& p : pairs)
        EXPECT_EQ(ModelDocumentStore::ParsePair(QString::fromLatin1(p.text)),
            FieldPair(QString::fromLatin1(p.left), QString::fromLatin1(p.right)))
            << p.text;

    // The parts are name, type, length and scale, divided by bars. A missing type becomes A, but
    // one that is there and empty stays empty, as in G||5. A length that is no number gives 0, and
    // parts after the fourth are ignored.
    const struct {
        const char* text;
        const char* name;
        const char* type;
        int length;
        int scale;
    } fields[]
        = {{"NAME|X|30|0", "NAME", "X", 30, 0}, {"AMOUNT|Y|x|2", "AMOUNT", "Y", 0, 2}, {"CODE", "CODE", "A", 0, 0},
            {"", "", "A", 0, 0}, {"F|P| 7 |+2|extra", "F", "P", 7, 2}, {"G||5", "G", "", 5, 0}};
    // The position is 0 because a single text does not know its place; FromTableDocument numbers
    // the fields.
    for (const auto& f : fields)
        EXPECT_EQ(ModelDocumentStore::ParseField(QString::fromLatin1(f.text)),
            FieldDefinition(QString::fromLatin1(f.name), QString::fromLatin1(f.type), f.length, f.scale, QString(), 0))
            << f.text;

    // Blanks around the number and a leading sign are accepted; separators, a decimal point or a
    // second number give 0. So does a value out of range: 2147483648 is neither clamped nor
    // wrapped. The smallest value is written as a subtraction because the literal 2147483648 does
    // not fit an int.
    const struct {
        const char* text;
        qint32 value;
    } numbers[] = {{"42", 42}, {" -7\t", -7}, {"+3", 3}, {"1,000", 0}, {"1.0", 0}, {"", 0}, {"-", 0},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}, {"2147483648", 0}, {"99999999999999999999", 0},
        {"1 2", 0}};
    for (const auto& n : numbers)
        EXPECT_EQ(ModelDocumentStore::ParseNumber(QString::fromLatin1(n.text)), n.value) << n.text;
    // A null string is accepted like an empty one.
    EXPECT_EQ(ModelDocumentStore::ParseNumber(QString()), 0);

    // Keys: split at commas, trimmed, empty parts dropped; fields numbered from 1.
    const TableDefinition table = ModelDocumentStore::FromTableDocument(TableDefinitionDto(QStringLiteral("T"),
        std::nullopt, QStringList{QStringLiteral("A|A|1|0"), QStringLiteral("B|A|1|0"), QStringLiteral("C|A|1|0")},
        std::nullopt, QStringList{QStringLiteral(" A , ,B")}));
    // The text " A , ,B" has three parts, of which the blank middle one is dropped.
    EXPECT_EQ(table.KeySetsOrEmpty(), (QList<QStringList>{{QStringLiteral("A"), QStringLiteral("B")}}));
    EXPECT_EQ(table.Fields()[2].Position(), 3);
    // No key list in the record stays none, which is different from an empty list of keys.
    EXPECT_FALSE(table.KeyFields().has_value());
    // Written back in the tidy form, without the blanks and the empty part that were read.
    EXPECT_EQ(ModelDocumentStore::ToTableDocument(table).Unique(), QStringList{QStringLiteral("A,B")});
    // Saving turns missing key fields into an empty list, so the difference does not survive a
    // round trip.
    EXPECT_EQ(ModelDocumentStore::ToTableDocument(table).Keys(), QStringList());
}
