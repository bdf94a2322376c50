// The comparison of the table definitions a document saved with the host's catalogue.

#include "document_fixtures.h"

#include <gtest/gtest.h>

using namespace loupe;

namespace {

// Runs ModelDocumentStore::FindDifferences on hand-built pairs, a document's saved tables on one
// side and a TableCatalog on the other, and checks the differences that come back. The small
// builders here make the document side and the expected results, and the fixtures make the
// catalogue. Results are compared as whole lists, so the order of the differences counts as much
// as their content. Two further tests cover a catalogue whose keys are not known and the messages
// that differences turn into.
ModelDocumentDto Saved(QList<std::optional<TableDefinitionDto>> tables)
{
    return ModelDocumentDto().WithFormatVersion(3).WithSnapshot(std::move(tables));
}

// Fields are texts of the form name|type|length|decimals, such as CUSNO|P|7|0. An empty key list
// is saved as no value at all, so a table built here never carries an empty list of keys.
TableDefinitionDto SavedTable(const char* name, QStringList fields, QStringList keys = {})
{
    return TableDefinitionDto(QString::fromLatin1(name), QStringLiteral("text"), fields, std::nullopt,
        keys.isEmpty() ? std::nullopt : std::optional<QStringList>(keys));
}

// The saved type comes before the current one. Kinds that concern a whole table leave the last
// three texts empty.
SchemaDifference Difference(SchemaDifferenceKind kind, const char* table, const char* field = "",
    const char* saved = "", const char* current = "")
{
    return SchemaDifference(kind, QString::fromLatin1(table), QString::fromLatin1(field), QString::fromLatin1(saved),
        QString::fromLatin1(current));
}

} // namespace

TEST(SchemaDifferences, EachKindInDocumentOrder)
{
    using K = SchemaDifferenceKind;
    // The type code of CUSNO is a small p on purpose: the row that differs only in case needs it.
    // CUST has no keys and ORD has a field EXTRA that no saved table names.
    const TableCatalog catalog(QStringLiteral("SALES"),
        {fixtures::Table("CUST", {fixtures::Field("CUSNO", "p", 7, 0), fixtures::Field("NAME", "A", 30)}),
            fixtures::Table(
                "ORD", {fixtures::Field("ORDNO", "P", 9, 0), fixtures::Field("EXTRA")}, {QStringLiteral("ORDNO")}),
            fixtures::Table("BIN", {fixtures::Field("ID", "B", 9, 0)})});
    const QStringList cusno7{QStringLiteral("CUSNO|P|7|0")};
    const struct {
        const char* what;
        // An entry may be empty, as after GONE below; it adds no difference of its own.
        QList<std::optional<TableDefinitionDto>> saved;
        // Types read as length, decimals and code: CUSNO|P|9|0 against p 7,0 gives "9,0 P" and
        // "7,0 p", each side in its own case. Character fields drop the decimals, so NAME|A|31|0
        // gives "31 A".
        QList<SchemaDifference> expected;
    } cases[] = {
        {"no saved tables", {}, {}},
        {"case differs only, type code too", {SavedTable("cust", {QStringLiteral("cusno|P|7|0")})}, {}},
        {"a changed length", {SavedTable("CUST", {QStringLiteral("CUSNO|P|9|0")})},
            {Difference(K::TypeDiffers, "CUST", "CUSNO", "9,0 P", "7,0 p")}},
        {"a table gone, whatever it held",
            {SavedTable("GONE", {QStringLiteral("A|A|1|0")}, {QStringLiteral("A")}), std::nullopt},
            {Difference(K::TableMissing, "GONE")}},
        {"keys gone after the field differences",
            {SavedTable(
                "CUST", {QStringLiteral("OLD|A|1|0"), QStringLiteral("NAME|A|31|0")}, {QStringLiteral("CUSNO")})},
            {Difference(K::FieldMissing, "CUST", "OLD"), Difference(K::TypeDiffers, "CUST", "NAME", "31 A", "30 A"),
                Difference(K::KeysMissing, "CUST")}},
        {"no saved keys, no key difference", {SavedTable("CUST", cusno7, {})}, {}},
        {"an integer saved with its SQL precision is the binary DDS holds",
            {SavedTable("BIN", {QStringLiteral("ID|B|10|0")})}, {}},
        {"a binary of another size differs", {SavedTable("BIN", {QStringLiteral("ID|B|4|0")})},
            {Difference(K::TypeDiffers, "BIN", "ID", "4,0 B", "9,0 B")}},
        {"a catalogue field the saved table lacks",
            {SavedTable("ORD", {QStringLiteral("ORDNO|P|9|0")}, {QStringLiteral("ORDNO")})}, {}},
        {"an unreadable field text", {SavedTable("ORD", {QStringLiteral("|P|x")})},
            {Difference(K::FieldMissing, "ORD", "")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ModelDocumentStore::FindDifferences(Saved(c.saved), catalog), c.expected) << c.what;
}

// A catalogue read that could not learn the keys (the host refused the keys query) reports no
// keys gone.
TEST(SchemaDifferences, NoKeysMissingWhenTheCatalogueDoesNotKnowKeys)
{
    const TableCatalog catalog(
        QStringLiteral("SALES"), {fixtures::Table("CUST", {fixtures::Field("CUSNO", "P", 7, 0)})});
    const ModelDocumentDto saved
        = Saved({SavedTable("CUST", {QStringLiteral("CUSNO|P|7|0")}, {QStringLiteral("CUSNO")})});
    // The same pair does report the keys while the catalogue counts as knowing them, so the empty
    // result below comes from the flag alone.
    EXPECT_EQ(ModelDocumentStore::FindDifferences(saved, catalog),
        QList<SchemaDifference>{Difference(SchemaDifferenceKind::KeysMissing, "CUST")});
    EXPECT_TRUE(ModelDocumentStore::FindDifferences(saved, catalog.WithKeysKnown(false)).isEmpty());
}

TEST(SchemaDifferences, DescriptionsCarryTheirArguments)
{
    using K = SchemaDifferenceKind;
    const auto arguments = [](const SchemaDifference& d) { return d.Description().Arguments().size(); };
    EXPECT_EQ(
        Difference(K::TableMissing, "T").Description().Key(), QString::fromLatin1(SchemaDifference::TableMissingKey));
    EXPECT_EQ(arguments(Difference(K::TableMissing, "T")), 1);
    EXPECT_EQ(arguments(Difference(K::FieldMissing, "T", "F")), 2);
    EXPECT_EQ(arguments(Difference(K::KeysMissing, "T")), 1);
    // A kind given as the bare number 7 takes the text for differing types, with all four
    // arguments: table, field, saved type, current type.
    EXPECT_EQ(Difference(K(7), "T", "F", "1 A", "2 A").Description(),
        platform::LocalizedMessage::Create(QString::fromLatin1(SchemaDifference::TypeDiffersKey),
            {QStringLiteral("T"), QStringLiteral("F"), QStringLiteral("1 A"), QStringLiteral("2 A")}));
}
