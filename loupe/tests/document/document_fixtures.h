/*
 * Builds a two-table model by hand, writes it as document text with a fixed origin, library, view
 * and report options, and reads the stored text of the same document from the test data. The
 * format tests compare the two byte for byte, so a value changed in the model, the view or the
 * report has to be changed in the stored text as well. GoldenModel makes new nodes and a new
 * relation on a call, so a test may change them through their pointers without affecting a later
 * call.
 */
#pragma once
// The model behind the golden document (data/golden_v3.json), and small helpers of the
// document tests.

#include "loupe/document/model_document_store.h"
#include "loupe/tests/model/model_fixtures.h"
#include "testsupport/golden_file.h"

#include <QString>

namespace fixtures {

// Decodes the bytes as UTF-8, which the dash, the quotation marks and the ñ of the golden
// description need.
inline QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Two tables joined left outer, entries that use every key of an entry (a substring with its
// own length override among them), three kinds of statement, options and texts.
inline loupe::WorkspaceModel GoldenModel()
{
    using namespace loupe;
    // The last argument of a field is its position, counted from 1 as FromTableDocument does when
    // it loads a table.
    const TableDefinition cust(QStringLiteral("CUST"), QStringLiteral("Customers"),
        {FieldDefinition(QStringLiteral("CUSNO"), QStringLiteral("P"), 7, 0, {}, 1),
            FieldDefinition(QStringLiteral("NAME"), QStringLiteral("A"), 30, 0, {}, 2),
            FieldDefinition(QStringLiteral("CITY"), QStringLiteral("A"), 20, 0, {}, 3)},
        QStringList{QStringLiteral("CUSNO")}, QList<QStringList>{{QStringLiteral("CUSNO")}});
    // The second key set has two fields, which a table record holds as one text joined by a comma:
    // CUSNO,ORDDAT.
    const TableDefinition ord(QStringLiteral("ORD"), QStringLiteral("Orders"),
        {FieldDefinition(QStringLiteral("ORDNO"), QStringLiteral("P"), 9, 0, {}, 1),
            FieldDefinition(QStringLiteral("CUSNO"), QStringLiteral("P"), 7, 0, {}, 2),
            FieldDefinition(QStringLiteral("ORDDAT"), QStringLiteral("L"), 10, 0, {}, 3),
            FieldDefinition(QStringLiteral("AMOUNT"), QStringLiteral("P"), 11, 2, {}, 4)},
        QStringList{QStringLiteral("ORDNO")},
        QList<QStringList>{{QStringLiteral("ORDNO")}, {QStringLiteral("CUSNO"), QStringLiteral("ORDDAT")}});

    auto custNode = std::make_shared<TableNode>(cust, 32, 48);
    custNode->SetIsPrimary(true);
    custNode->SetCaption(QStringLiteral("Customers"));
    custNode->SetColorIndex(1);
    // The half in 48.5 puts a coordinate with a fraction into the document beside whole ones.
    auto ordNode = std::make_shared<TableNode>(ord, 320, 48.5);
    ordNode->SetColorIndex(2);
    ordNode->SetShowSelectedOnly(true);

    auto relation = std::make_shared<RelationLink>(
        custNode, ordNode, FieldPair(QStringLiteral("CUSNO"), QStringLiteral("CUSNO")));
    relation->SetKind(RelationKind::LeftOuter);
    relation->SetDuplicateOrder(QStringLiteral("ORDDAT"));

    // One entry per field, node after node: 0 to 2 are CUSNO, NAME and CITY of CUST, 3 to 6 are
    // ORDNO, CUSNO, ORDDAT and AMOUNT of ORD. A field added above shifts the indexes used below.
    QList<ModelEntryPtr> entries = EntriesOf({custNode, ordNode});
    entries[0]->SetKeyPosition(1);
    entries[0]->SetFlags(EntryFlags().WithDescending(true).WithNoAlternateSequence(true));
    entries[0]->SetHeading(QStringLiteral("Customer"));
    entries[0]->SetText(QStringLiteral("Customer number"));
    entries[1]->SetName(QStringLiteral("cusname"));
    entries[1]->SetUsage(FieldUsage::Both);
    entries[1]->SetFormat(
        FormatSpec(FormatKind::Concatenation, QStringList{QStringLiteral("NAME"), QStringLiteral("CITY")}, 0, 0, {}));
    entries[1]->SetText(QStringLiteral("Name and city"));
    entries[2]->SetIsIncluded(false);
    // No field list at all, unlike an empty one: this format names only its object.
    entries[2]->SetFormat(FormatSpec(FormatKind::ObjectReference, std::nullopt, 0, 0, QStringLiteral("SALES/CITYTBL")));
    entries[3]->SetKeyPosition(2);
    entries[3]->SetFlags(EntryFlags().WithSigned(true));
    // Zero is a given value here, since an absent decimals key reads as -1.
    entries[3]->SetDecimals(0);
    entries[4]->SetIsIncluded(false);
    entries[5]->SetName(QStringLiteral("ORDYEAR"));
    // Start 1 and length 4, so the first four characters of ORDDAT.
    entries[5]->SetFormat(FormatSpec(FormatKind::Substring, QStringList{QStringLiteral("ORDDAT")}, 1, 4, {}));
    // Separate from the substring's length of 4; the store test expects both numbers after a load.
    entries[5]->SetLength(5);
    entries[5]->SetDataType(u'A');
    entries[6]->SetName(QStringLiteral("TOTAL"));
    entries[6]->SetUsage(FieldUsage::InputOnly);
    entries[6]->SetJoinReference(2);
    entries[6]->SetLength(9);
    // Lower case here, while the store test expects a capital S after loading.
    entries[6]->SetDataType(u's');
    entries[6]->SetDecimals(2);

    // The statements cover a comparison with a value, a range with its two bounds, a comparison
    // with another field instead of values, and an omit of all without conditions. TOTAL is the
    // name given to entry 6, not a field of ORD.
    const QList<EntryGroupList> rules{
        EntryGroupList(SelectOmitKind::Select,
            {EntryGroup(QStringLiteral("CITY"), ConditionKind::Comparison, QStringLiteral("EQ"),
                 QStringList{QStringLiteral("Madrid")}, false, {}),
                EntryGroup(QStringLiteral("TOTAL"), ConditionKind::Range, QStringLiteral("EQ"),
                    QStringList{QStringLiteral("10"), QStringLiteral("500.50")}, true, {})}),
        EntryGroupList(SelectOmitKind::Omit,
            {EntryGroup(QStringLiteral("ORDNO"), ConditionKind::Comparison, QStringLiteral("GT"), QStringList(), false,
                QStringLiteral("CUSNO"))}),
        EntryGroupList::CreateAll(SelectOmitKind::Omit),
    };
    const DocumentSource source(QStringLiteral("CUSTORD"), QStringLiteral("CUSTORDR"), QStringLiteral("SALES"),
        QStringLiteral("QDDSSRC"), Text("Customers & orders – «año»"), DocumentSourceKind::Join);
    return WorkspaceModel(source, {custNode, ordNode}, {relation}, entries, rules)
        .WithLibrary(QStringLiteral("SALES"))
        .WithOptions(ModelOptions(false, DuplicateKeyOrder::Lifo, true, {}, QStringLiteral("SALES/ALTTBL")))
        .WithRecordText(QStringLiteral("Customer orders"));
}

inline loupe::ViewStateDto GoldenView()
{
    // 1.25 differs from the 1.0 an absent key would give; the other three values equal their
    // defaults.
    return loupe::ViewStateDto(1.25, 0, 0, false);
}

inline loupe::ReportOptionsDto GoldenReport()
{
    // The third, fourth, sixth and seventh arguments are the opposite of what absent keys give, so
    // losing one of them in a load would show.
    return loupe::ReportOptionsDto(QStringLiteral("A4"), true, false, true, true, false, true, false);
}

inline QString SerializeGolden(const loupe::WorkspaceModel& model)
{
    // The origin and library texts are part of the golden text too, and changing either breaks the
    // byte comparison.
    return loupe::ModelDocumentStore::Serialize(
        model, QStringLiteral("PUB400 session 1"), QStringLiteral("SALES"), GoldenView(), GoldenReport());
}

inline QString GoldenText()
{
    return QString::fromUtf8(testsupport::ReadTestData(QStringLiteral("golden_v3.json")));
}

} // namespace fixtures
