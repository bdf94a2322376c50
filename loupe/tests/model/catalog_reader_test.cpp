// The catalogue reader over the recording channel: the four queries, the progress, the cache,
// the optional keys, and how rows become tables, fields and keys.

#include "loupe/model/catalog_reader.h"
#include "loupe/model/host_query_templates.h"
#include "loupe/model/host_text_rules.h"
#include "loupe/model/sql_type_codes.h"

#include "host_fixtures.h"
#include "model_fixtures.h"

#include <testsupport/tasks.h>

#include <gtest/gtest.h>

using namespace loupe;

namespace {

// These names tie a test's parts together: each one is the key under which the recording channel
// finds its rows, the entry in its refused list that makes the query fail, and the text after
// "QUERY " in its recorded calls.
const QString Tables = QString::fromLatin1(HostQueryTemplates::LibraryTablesTable);
const QString Fields = QString::fromLatin1(HostQueryTemplates::LibraryFieldsTable);
const QString Keys = QString::fromLatin1(HostQueryTemplates::LibraryKeysTable);
const QString Unique = QString::fromLatin1(HostQueryTemplates::UniqueKeysTable);

// Builds a row in the column order the reader expects, with a fixed description and the precision
// last. Precision is left empty except where a row needs it, as for the INTEGER, whose length is
// given in bytes.
HostQueryRow Field(const char* table, const char* name, const char* type, const char* length, const char* scale,
    const char* position, const char* precision = "")
{
    return {QString::fromLatin1(table), QString::fromLatin1(name), QString::fromLatin1(type),
        QString::fromLatin1(length), QString::fromLatin1(scale), QString::fromLatin1(position), QStringLiteral("text"),
        QString::fromLatin1(precision)};
}

// Answers the four queries with good rows mixed with faulty ones. Other tests count on exactly
// four tables coming out of it, so a usable table row added here changes their numbers too.
void Fill(fixtures::RecordingChannel& channel)
{
    // The row without a name and the row with a single column are dropped, which leaves four
    // tables of the six rows.
    channel.rows[Tables] = {{QStringLiteral("ORDERS"), QStringLiteral("Orders")},
        {QStringLiteral("notes"), QStringLiteral("Lower case")}, {QStringLiteral("CUSTOMERS"), QStringLiteral("Cust")},
        {QStringLiteral("EMPTY"), QString()}, {QString(), QStringLiteral("no name")}, {QStringLiteral("SHORT")}};
    // The rows are out of order and "orders" is in lower case: fields find their table regardless
    // of case and are then sorted by position. BAD has an unreadable length and position, both
    // read as 0, so it comes first in ORDERS. The field of an unlisted table and the two-column
    // row are dropped.
    channel.rows[Fields] = {Field("orders", "AMOUNT", "DECIMAL", "9", "2", "3"),
        Field("ORDERS", "ORDNO", "INTEGER", "4", "0", "1", "10"),
        Field("ORDERS", "CUSNO", "DECIMAL", "7", "0", "2", "7"), Field("ORDERS", "BAD", "CHAR", "x", "", "not"),
        Field("CUSTOMERS", "CUSNO", "DECIMAL", "7", "0", "1"), Field("CUSTOMERS", "STAMP", "TIMESTMP", "26", "", "2"),
        Field("NOWHERE", "X", "CHAR", "1", "", "1"), {QStringLiteral("CUSTOMERS"), QStringLiteral("SHORTROW")}};
    // " ORDNO ,, CUSNO " becomes ORDNO and CUSNO, trimmed and without the empty part. The second
    // row for ORDERS differs only in case and is ignored, as the first one wins. NOTES has an
    // empty column list and so ends up with no key.
    channel.rows[Keys] = {{QStringLiteral("ORDERS"), QStringLiteral(" ORDNO ,, CUSNO "), QStringLiteral("unique")},
        {QStringLiteral("orders"), QStringLiteral("SECOND"), QStringLiteral("UNIQUE")},
        {QStringLiteral("CUSTOMERS"), QStringLiteral("CUSNO"), QStringLiteral("UNIQUE")},
        {QStringLiteral("NOTES"), QString(), QStringLiteral("UNIQUE")}};
    // U1 arrives with its second column first and must be put in order by the number, giving
    // ORDNO, CUSNO. Constraint names are told apart by case, so u1 forms a set of its own with
    // AMOUNT.
    channel.rows[Unique]
        = {{QStringLiteral("CUSTOMERS"), QStringLiteral("PK"), QStringLiteral("cusno"), QStringLiteral("1")},
            {QStringLiteral("ORDERS"), QStringLiteral("U1"), QStringLiteral("CUSNO"), QStringLiteral("2")},
            {QStringLiteral("ORDERS"), QStringLiteral("U1"), QStringLiteral("ORDNO"), QStringLiteral("1")},
            {QStringLiteral("ORDERS"), QStringLiteral("u1"), QStringLiteral("AMOUNT"), QStringLiteral("1")}};
}

} // namespace

TEST(CatalogReader, BuildsTablesFieldsAndKeysFromTheFourQueries)
{
    fixtures::RecordingChannel channel;
    Fill(channel);
    CatalogReader reader(&channel);
    QList<platform::LocalizedMessage> progress;
    // The name is given padded and in lower case. It is trimmed and upper-cased before the first
    // query is built, and the catalogue reports it in that form.
    const TableCatalog catalog = testsupport::Run(reader.ReadCatalogAsync(
        QStringLiteral(" shoplib "), [&](const platform::LocalizedMessage& m) { progress.append(m); }, {}));

    // The list is compared whole, so both the order of the queries and the absence of any further
    // call are fixed.
    EXPECT_EQ(channel.calls,
        (QStringList{QStringLiteral("QUERY ") + Tables, QStringLiteral("QUERY ") + Fields,
            QStringLiteral("QUERY ") + Keys, QStringLiteral("QUERY ") + Unique}));
    EXPECT_EQ(channel.queries[0], HostQueryTemplates::LibraryTables(QStringLiteral("SHOPLIB")));
    // One report for each query, with the arguments running from 1 of 4 to 4 of 4. The size check
    // is fatal because the loop indexes the list.
    ASSERT_EQ(progress.size(), 4);
    for (int step = 1; step <= 4; ++step)
        EXPECT_EQ(progress[step - 1],
            platform::LocalizedMessage::Create(QString::fromLatin1(CatalogReader::ProgressKey), {step, 4}));

    // An INTEGER of precision 10 is the 9-digit binary DDS holds in four bytes.
    const FieldDefinition ordno
        = FieldDefinition(QStringLiteral("ORDNO"), QStringLiteral("B"), 9, 0, QStringLiteral("text"), 1);
    // The tables are sorted by character code, so "notes" comes after ORDERS; ignoring case would
    // put it before. In both tables with keys, the unique key repeats a constraint and is not
    // added again: CUSTOMERS keeps the constraint's spelling "cusno", and ORDERS has two sets, not
    // three.
    const QList<TableDefinition> expected{
        TableDefinition(QStringLiteral("CUSTOMERS"), QStringLiteral("Cust"),
            {FieldDefinition(QStringLiteral("CUSNO"), QStringLiteral("P"), 7, 0, QStringLiteral("text"), 1),
                FieldDefinition(QStringLiteral("STAMP"), QStringLiteral("Z"), 26, 0, QStringLiteral("text"), 2)},
            QStringList{QStringLiteral("CUSNO")}, QList<QStringList>{{QStringLiteral("cusno")}}),
        TableDefinition(QStringLiteral("EMPTY"), QString(), {}, std::nullopt, std::nullopt),
        TableDefinition(QStringLiteral("ORDERS"), QStringLiteral("Orders"),
            {FieldDefinition(QStringLiteral("BAD"), QStringLiteral("A"), 0, 0, QStringLiteral("text"), 0), ordno,
                FieldDefinition(QStringLiteral("CUSNO"), QStringLiteral("P"), 7, 0, QStringLiteral("text"), 2),
                FieldDefinition(QStringLiteral("AMOUNT"), QStringLiteral("P"), 9, 2, QStringLiteral("text"), 3)},
            QStringList{QStringLiteral("ORDNO"), QStringLiteral("CUSNO")},
            QList<QStringList>{{QStringLiteral("ORDNO"), QStringLiteral("CUSNO")}, {QStringLiteral("AMOUNT")}}),
        TableDefinition(QStringLiteral("notes"), QStringLiteral("Lower case"), {}, std::nullopt, std::nullopt),
    };
    ASSERT_EQ(catalog.Tables().size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(catalog.Tables()[i], expected[i]) << catalog.Tables()[i].ToString().toStdString();
    EXPECT_EQ(catalog.Library(), QStringLiteral("SHOPLIB"));
    // EMPTY and notes have no key fields either, just like tables whose keys could not be read.
    // This flag is what separates "has no key" from "not known".
    EXPECT_TRUE(catalog.KeysKnown());
}

// The constraints come first and keep their spelling. The unique key is appended only if no
// constraint has the same names in the same order, ignoring case: a, b adds nothing to A, B, while
// B, A is a different key and is added.
TEST(CatalogReader, MergesTheUniqueKeyUnlessAConstraintHasTheSameNamesInOrder)
{
    const QList<QStringList> constraints{{QStringLiteral("A"), QStringLiteral("B")}};
    EXPECT_EQ(
        CatalogReader::MergeKeySets(QStringList{QStringLiteral("a"), QStringLiteral("b")}, constraints), constraints);
    EXPECT_EQ(CatalogReader::MergeKeySets(QStringList{QStringLiteral("B"), QStringLiteral("A")}, constraints),
        (QList<QStringList>{{QStringLiteral("A"), QStringLiteral("B")}, {QStringLiteral("B"), QStringLiteral("A")}}));
    // With neither a key nor a constraint the result is no value, not an empty list.
    EXPECT_EQ(CatalogReader::MergeKeySets(std::nullopt, {}), std::nullopt);
    EXPECT_EQ(
        CatalogReader::MergeKeySets(QStringList{QStringLiteral("A")}, {}), (QList<QStringList>{{QStringLiteral("A")}}));
    // Spaces around the number and a leading sign are accepted. Text that is not wholly an integer
    // gives 0 and is never read in part: "1.5" is 0, not 1. This is the rule that gives the field
    // BAD its zeros.
    for (const auto& [text, value] : {std::pair{" 12 ", 12}, {"-3", -3}, {"+4", 4}, {"1.5", 0}, {"", 0}, {"x", 0}})
        EXPECT_EQ(CatalogReader::ParseInt(QString::fromLatin1(text)), value) << text;
}

TEST(CatalogReader, KeepsEachLibrarysCatalogueAndAsksNothingTheSecondTime)
{
    fixtures::RecordingChannel channel;
    CatalogReader reader(&channel);
    // The channel has no rows yet, so this read yields an empty catalogue. That is a valid result
    // and is kept like any other, as the next read shows.
    const TableCatalog empty = testsupport::Run(reader.ReadCatalogAsync(QStringLiteral("SHOPLIB"), {}, {}));
    EXPECT_TRUE(empty.Tables().isEmpty());
    const qsizetype calls = channel.calls.size();
    int reports = 0;
    // Different case and padding must reach the same cache entry, so the cache goes by the
    // normalized name. A cached answer sends no query and reports no progress.
    const TableCatalog again = testsupport::Run(reader.ReadCatalogAsync(
        QStringLiteral("  shopLib "), [&](const platform::LocalizedMessage&) { ++reports; }, {}));
    EXPECT_EQ(again, empty);
    EXPECT_EQ(channel.calls.size(), calls);
    EXPECT_EQ(reports, 0);
    // Without this the empty catalogue would be returned again, and the rows filled in next would
    // never be seen.
    reader.ClearCache();
    Fill(channel);
    const TableCatalog filled = testsupport::Run(reader.ReadCatalogAsync(QStringLiteral("SHOPLIB"), {}, {}));
    // The read after clearing costs as many calls as the first one did, which doubles the total.
    // The repeated reads below must leave that total unchanged.
    EXPECT_EQ(channel.calls.size(), 2 * calls);
    ASSERT_EQ(filled.Tables().size(), 4);
    // Every later caller gets the same catalogue, the cached one intact.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(testsupport::Run(reader.ReadCatalogAsync(QStringLiteral("shoplib"), {}, {})), filled);
    EXPECT_EQ(channel.calls.size(), 2 * calls);
}

TEST(CatalogReader, RefusedKeysStillReadARefusedFieldsQueryFails)
{
    fixtures::RecordingChannel channel;
    Fill(channel);
    // Refusing both key queries does not fail the read: the tables and their fields still arrive,
    // with the keys marked as unknown.
    channel.refused = {Keys, Unique};
    CatalogReader reader(&channel);
    const TableCatalog catalog = testsupport::Run(reader.ReadCatalogAsync(QStringLiteral("SHOPLIB"), {}, {}));
    ASSERT_EQ(catalog.Tables().size(), 4);
    EXPECT_FALSE(catalog.KeysKnown());
    for (const TableDefinition& table : catalog.Tables()) {
        EXPECT_EQ(table.KeyFields(), std::nullopt) << table.Name().toStdString();
        EXPECT_EQ(table.KeySets(), std::nullopt) << table.Name().toStdString();
    }

    // The fields are not optional. Without them the read throws instead of returning tables with
    // no columns.
    fixtures::RecordingChannel refusing;
    Fill(refusing);
    refusing.refused = {Fields};
    CatalogReader failing(&refusing);
    EXPECT_THROW(testsupport::Run(failing.ReadCatalogAsync(QStringLiteral("SHOPLIB"), {}, {})), HostChannelException);
    refusing.refused.clear();
    testsupport::Run(failing.ReadCatalogAsync(QStringLiteral("SHOPLIB"), {}, {}));
    // Two queries for the tables show that the second read began again from the first step,
    // although the tables had already arrived before the fields were refused.
    EXPECT_EQ(refusing.calls.count(QStringLiteral("QUERY ") + Tables), 2) << "a failed read keeps nothing";
}

TEST(CatalogReader, ABadLibraryNameSendsNothing)
{
    fixtures::RecordingChannel channel;
    CatalogReader reader(&channel);
    // The name is checked before anything is sent, so the failure is a HostTextError and not an
    // answer from the host.
    EXPECT_THROW(testsupport::Run(reader.ReadCatalogAsync(QStringLiteral("A) AUT(*ALL"), {}, {})), HostTextError);
    EXPECT_TRUE(channel.calls.isEmpty());
    // A missing channel is refused on construction, not at the first read.
    EXPECT_THROW(CatalogReader(nullptr), platform::ArgumentNullError);
}

// A binary's digits as DDS holds them: from its bytes, never past the catalogue's precision; and
// a document saved with an SQL integer's precision reads as the same field.
TEST(CatalogReader, BinaryFieldsTakeTheDigitsDdsHoldsForTheirSize)
{
    // The size sets a ceiling: 4 digits for two bytes, 9 for four, 18 for eight. A smaller
    // precision wins, so 2 bytes with precision 3 give 3. Precision 0 counts as not given, so 4
    // bytes with 0 give 9. For a size without a ceiling, such as 0 or 3 bytes, the precision is
    // taken as it is.
    const struct {
        int bytes;
        int precision;
        int digits;
    } cases[] = {{4, 10, 9}, {2, 5, 4}, {8, 19, 18}, {4, 9, 9}, {2, 3, 3}, {4, 0, 9}, {0, 7, 7}, {3, 6, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(loupe::SqlTypeCodes::BinaryDigits(c.bytes, c.precision), c.digits) << c.bytes << " " << c.precision;
    // Only the saved length is known here, not the bytes. The SQL precisions 5, 10 and 19 drop to
    // 4, 9 and 18, and 20 also becomes 18, while 9 and 3 already fit and stay.
    for (const auto& [saved, held] : {std::pair{5, 4}, {10, 9}, {19, 18}, {20, 18}, {9, 9}, {3, 3}})
        EXPECT_EQ(loupe::SqlTypeCodes::DdsBinaryLength(saved), held) << saved;
}
