// Field and table definitions, the SQL type codes, the entry flags and the derivations: the
// texts they write and the comparisons they make.

#include "loupe/model/entry_flags.h"
#include "loupe/model/field_definition.h"
#include "loupe/model/format_spec.h"
#include "loupe/model/sql_type_codes.h"
#include "loupe/model/table_definition.h"
#include "model_fixtures.h"

#include <gtest/gtest.h>

using namespace loupe;

TEST(SqlTypeCodes, CatalogueTypeNamesBecomeDdsCodes)
{
    // Names are trimmed and matched in any case, and null, empty and blank ones all give a
    // question mark. An unknown name is upper-cased and cut to four characters, so DATALINK
    // becomes DATA while XML is short enough to stay whole.
    const std::pair<QString, const char*> cases[] = {
        {QString(), "?"},
        {QStringLiteral(""), "?"},
        {QStringLiteral("   "), "?"},
        {QStringLiteral("  decimal "), "P"},
        {QStringLiteral("NUMERIC"), "S"},
        {QStringLiteral("Integer"), "B"},
        {QStringLiteral("VARGRAPHIC"), "G"},
        {QStringLiteral("date"), "L"},
        {QStringLiteral("TIMESTAMP"), "Z"},
        {QStringLiteral("binary large object"), "H"},
        // The host catalogue's own short spellings.
        {QStringLiteral("TIMESTMP"), "Z"},
        {QStringLiteral("VARG"), "G"},
        {QStringLiteral("VARBIN"), "H"},
        {QStringLiteral("BLOB"), "H"},
        // Unknown names keep a short form of their own.
        {QStringLiteral("xml"), "XML"},
        {QStringLiteral("DATALINK"), "DATA"},
    };
    for (const auto& [name, code] : cases)
        EXPECT_EQ(SqlTypeCodes::ToDdsType(name), QString::fromLatin1(code)) << name.toStdString();

    // The code is trimmed and compared in any case, but as a whole: PS is not numeric, although P
    // and S each stand for a number type in the table above.
    EXPECT_TRUE(SqlTypeCodes::IsNumericCode(QStringLiteral(" p")));
    EXPECT_TRUE(SqlTypeCodes::IsNumericCode(QStringLiteral("F")));
    EXPECT_FALSE(SqlTypeCodes::IsNumericCode(QString()));
    EXPECT_FALSE(SqlTypeCodes::IsNumericCode(QStringLiteral("A")));
    EXPECT_FALSE(SqlTypeCodes::IsNumericCode(QStringLiteral("PS")));
}

TEST(FieldDefinition, TypeTextShowsTheScaleOfNumbersOnly)
{
    EXPECT_EQ(fixtures::Field("NAME", "A", 10).TypeText(), QStringLiteral("10 A"));
    // For a numeric type the scale is written even when it is 0, as in 5,0 s. The type keeps the
    // case it was given, and a negative length is written unchanged.
    EXPECT_EQ(fixtures::Field("AMOUNT", "P", 7, 2).TypeText(), QStringLiteral("7,2 P"));
    EXPECT_EQ(fixtures::Field("COUNT", "s", 5, 0).TypeText(), QStringLiteral("5,0 s"));
    EXPECT_EQ(fixtures::Field("ODD", "A", -3).TypeText(), QStringLiteral("-3 A"));
}

TEST(FieldDefinition, SameTypeIgnoresCaseNameAndPositionWhileEqualityDoesNot)
{
    // The two differ in name, in the case of the type, in the text and in position, and still have
    // the same type. Changing the scale to 0 or the length to 8 is enough to break that.
    const FieldDefinition packed(QStringLiteral("AMT"), QStringLiteral("P"), 7, 2, QStringLiteral("Amount"), 1);
    const FieldDefinition lower(QStringLiteral("TOTAL"), QStringLiteral("p"), 7, 2, QString(), 4);
    EXPECT_TRUE(packed.HasSameType(lower));
    EXPECT_FALSE(packed.HasSameType(lower.WithScale(0)));
    EXPECT_FALSE(packed.HasSameType(lower.WithLength(8)));
    // Only the case of the type differs here, so equality is stricter than HasSameType.
    EXPECT_NE(packed, packed.WithType(QStringLiteral("p")));
    EXPECT_EQ(packed, FieldDefinition(packed));
}

TEST(TableDefinition, LookupsIgnoreCaseAndTakeTheFirstMatch)
{
    // Both fields match OrdNo once case is ignored, and neither matches it exactly, so position 1
    // proves that the first in the list is taken and not the closest spelling.
    const TableDefinition table(QStringLiteral("ORDERS"), QString(),
        {fixtures::Field("ordno", "P", 7).WithPosition(1), fixtures::Field("ORDNO", "A", 3).WithPosition(2)},
        QStringList{QStringLiteral("OrdNo")});
    // The next line dereferences the result, so a failed lookup has to end the test here.
    ASSERT_TRUE(table.FindField(QStringLiteral("OrdNo")));
    EXPECT_EQ(table.FindField(QStringLiteral("OrdNo"))->Position(), 1);
    EXPECT_FALSE(table.FindField(QStringLiteral("CUSTNO")));
    EXPECT_TRUE(table.IsKeyField(QStringLiteral("ORDNO")));
    // Names match as a whole; a prefix such as ORD is not a key.
    EXPECT_FALSE(table.IsKeyField(QStringLiteral("ORD")));

    // The second table differs only in its text, so an empty text below shows that the first was
    // returned.
    const TableCatalog catalog(QStringLiteral("LIB"), {table, table.WithText(QStringLiteral("second"))});
    ASSERT_TRUE(catalog.FindTable(QStringLiteral("orders")));
    EXPECT_TRUE(catalog.FindTable(QStringLiteral("orders"))->Text().isEmpty());
    EXPECT_FALSE(catalog.FindTable(QStringLiteral("ORDER")));
}

TEST(TableDefinition, AbsentKeyListsReadAsEmptyAndEqualListsCompareEqual)
{
    // Key fields and key sets are left out altogether, and the accessors give empty lists for
    // them, so callers need no check for absence.
    const TableDefinition bare(QStringLiteral("T"), QString(), {fixtures::Field("A")});
    EXPECT_TRUE(bare.KeyFieldsOrEmpty().isEmpty());
    EXPECT_TRUE(bare.KeySetsOrEmpty().isEmpty());
    EXPECT_FALSE(bare.IsKeyField(QStringLiteral("A")));

    // Two reads of one catalogue build equal lists in different objects: equal values.
    const auto read = [] {
        // Each call builds its lists anew, so the equality below can only hold if contents are
        // compared.
        return TableDefinition(QStringLiteral("T"), QStringLiteral("text"),
            {fixtures::Field("A"), fixtures::Field("B")}, QStringList{QStringLiteral("A")},
            QList<QStringList>{{QStringLiteral("A")}});
    };
    EXPECT_EQ(read(), read());
    EXPECT_EQ(TableCatalog(QStringLiteral("L"), {read()}), TableCatalog(QStringLiteral("L"), {read()}));
    // Key sets take part in equality: leaving them out, or replacing them with an empty list,
    // makes the table differ from one that has a set.
    EXPECT_NE(read(), read().WithKeySets(std::nullopt));
    EXPECT_NE(read(), read().WithKeySets(QList<QStringList>{}));
}

TEST(EntryFlags, DescribeWritesOneSignAndOneOfDigitAndZone)
{
    struct Case {
        EntryFlags flags;
        const char* text;
        bool signConflict;
        bool digitZoneConflict;
    };
    // Only one sign word is written, ABSVAL before SIGNED before UNSIGNED, and DIGIT is written
    // before ZONE. Flags that lose out vanish from the text but still count as a conflict: with
    // all seven set, the text is DESCEND ABSVAL DIGIT NOALTSEQ and both conflicts are reported.
    const Case cases[] = {
        {EntryFlags::Default(), "", false, false},
        {EntryFlags(true, true, true, true, true, true, true), "DESCEND ABSVAL DIGIT NOALTSEQ", true, true},
        {EntryFlags().WithSigned(true).WithUnsigned(true), "SIGNED", true, false},
        {EntryFlags().WithUnsigned(true), "UNSIGNED", false, false},
        {EntryFlags().WithZone(true), "ZONE", false, false},
        {EntryFlags().WithDescending(true).WithNoAlternateSequence(true), "DESCEND NOALTSEQ", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.flags.Describe(), QString::fromLatin1(c.text)) << c.text;
        EXPECT_EQ(c.flags.HasSignConflict(), c.signConflict) << c.text;
        EXPECT_EQ(c.flags.HasDigitZoneConflict(), c.digitZoneConflict) << c.text;
    }
}

TEST(FormatSpec, DescribeWritesTheDerivationKeywordOrNothing)
{
    // The stray blanks and lower case show that field names are trimmed and upper-cased when
    // written.
    const QStringList custName{QStringLiteral(" cust"), QStringLiteral("name ")};
    struct Case {
        FormatSpec format;
        const char* text;
    };
    // A substring start below 1 is written as 1, so 0 and -4 give the same text, and the second
    // number is written as it stands: 2 and 5 give SST(CODE 2 5). A second number of 0, a field
    // list that is empty or absent, or a blank reference gives no text at all. The dot in
    // lib.table becomes a slash. Kind 7 writes nothing, although its fields, numbers and reference
    // are all filled in.
    const Case cases[] = {
        {FormatSpec::Default(), ""},
        {FormatSpec(FormatKind::Concatenation, custName, 0, 0, {}), "CONCAT(CUST NAME)"},
        {FormatSpec(FormatKind::Concatenation, QStringList{}, 0, 0, {}), ""},
        {FormatSpec(FormatKind::Concatenation, std::nullopt, 0, 0, {}), ""},
        {FormatSpec(FormatKind::Substring, QStringList{QStringLiteral("code")}, 0, 3, {}), "SST(CODE 1 3)"},
        {FormatSpec(FormatKind::Substring, QStringList{QStringLiteral("code")}, -4, 3, {}), "SST(CODE 1 3)"},
        {FormatSpec(FormatKind::Substring, QStringList{QStringLiteral("code")}, 2, 5, {}), "SST(CODE 2 5)"},
        {FormatSpec(FormatKind::Substring, QStringList{QStringLiteral("code")}, 2, 0, {}), ""},
        {FormatSpec(FormatKind::ObjectReference, std::nullopt, 0, 0, QStringLiteral(" lib.table ")),
            "TRNTBL(LIB/TABLE)"},
        {FormatSpec(FormatKind::ObjectReference, std::nullopt, 0, 0, QStringLiteral("   ")), ""},
        {FormatSpec(FormatKind(7), custName, 1, 1, QStringLiteral("X")), ""},
    };
    // A failing row is reported by the format's full text, since several rows expect the same
    // empty result.
    for (const Case& c : cases)
        EXPECT_EQ(c.format.Describe(), QString::fromLatin1(c.text)) << c.format.ToString().toStdString();

    EXPECT_FALSE(FormatSpec::Default().IsSet());
    EXPECT_TRUE(FormatSpec::Default().FieldsOrEmpty().isEmpty());
    // Equal derivations built from different lists are one value.
    EXPECT_EQ(FormatSpec(FormatKind::Concatenation, QStringList(custName), 0, 0, {}),
        FormatSpec(FormatKind::Concatenation, QStringList{QStringLiteral(" cust"), QStringLiteral("name ")}, 0, 0, {}));
}
