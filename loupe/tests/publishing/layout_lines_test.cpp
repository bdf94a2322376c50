// The fixed-column lines of the layout queries: fields at their columns, short and odd lines,
// the numeric type test, the order of the fields, the key attributes, and downloads cut into
// lines.

#include "loupe/publishing/ftp_layout_reader.h"
#include "loupe/publishing/layout_query_text.h"

#include <gtest/gtest.h>

#include <ostream>

namespace loupe {
// GoogleTest finds a printer by argument-dependent lookup, so this overload has to sit in the
// namespace of GenerationField. Without a printer it can find, a failed comparison would show the
// object as raw bytes.
inline void PrintTo(const GenerationField& field, std::ostream* out)
{
    *out << field.ToString().toStdString();
}
} // namespace loupe

// QString belongs to the global namespace, hence this overload stands outside loupe. The quotes
// make an empty text or stray blanks at either end visible in a failure message.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

using namespace loupe;

namespace {

QString Cell(const QString& value, int width)
{
    // The last argument lets leftJustified cut as well as pad: at width 4, "ab" becomes "ab" with
    // two blanks and "abcdef" becomes "abcd". An overlong value therefore can't push the later
    // columns out of place.
    return value.leftJustified(width, u' ', true);
}

// One line of the field select, each value cut or padded to its width.
QString FieldLine(const QString& ordinal, const QString& name, const QString& type, const QString& length,
    const QString& decimals, const QString& text, const QString& heading)
{
    // The order of the cells fixes the offsets the tests read at: 0, 6, 36, 56, 67, 71 and 131,
    // with the line ending at 181.
    return Cell(ordinal, LayoutQueryText::OrdinalWidth) + Cell(name, LayoutQueryText::NameWidth)
        + Cell(type, LayoutQueryText::TypeWidth) + Cell(length, LayoutQueryText::LengthWidth)
        + Cell(decimals, LayoutQueryText::DecimalsWidth) + Cell(text, LayoutQueryText::TextWidth)
        + Cell(heading, LayoutQueryText::HeadingWidth);
}

QString KeyLine(const QString& name, const QString& value)
{
    return Cell(name, LayoutQueryText::KeyNameWidth) + Cell(value, LayoutQueryText::KeyValueWidth);
}

QString Repeat(QChar c, int count)
{
    return QString(count, c);
}

} // namespace

TEST(LayoutLines, TheWidthsAreThoseOfTheFieldSelect)
{
    // The widths are spelled out as numbers because FieldLine pads with the same constants; many
    // of the tests below would simply follow a changed width. The seven columns add up to the
    // line: 6 + 30 + 20 + 11 + 4 + 60 + 50 = 181.
    EXPECT_EQ(LayoutQueryText::OrdinalWidth, 6);
    EXPECT_EQ(LayoutQueryText::NameWidth, 30);
    EXPECT_EQ(LayoutQueryText::TypeWidth, 20);
    EXPECT_EQ(LayoutQueryText::LengthWidth, 11);
    EXPECT_EQ(LayoutQueryText::DecimalsWidth, 4);
    EXPECT_EQ(LayoutQueryText::TextWidth, 60);
    EXPECT_EQ(LayoutQueryText::HeadingWidth, 50);
    EXPECT_EQ(LayoutQueryText::FieldLineWidth, 181);
    EXPECT_EQ(LayoutQueryText::KeyLineWidth, 276);
}

TEST(LayoutLines, EveryColumnIsReadWhereItStandsAndNoFurther)
{
    // Every value fills its columns to the last one, so a column read one place off takes a
    // character of its neighbour.
    const QString name = u'N' + Repeat(u'n', 28) + u'M';
    // The first and last letters differ from the filling, so a character lost or gained at either
    // end changes the result. One letter, 58 fillers and one letter make the 60 columns.
    const QString text = u'T' + Repeat(u't', 58) + u'X';
    const QString heading = u'H' + Repeat(u'h', 48) + u'G';
    const QString line = FieldLine(QStringLiteral("123456"), name, QStringLiteral("DECIMAL") + Repeat(u'D', 13),
        QStringLiteral("12345678901"), QStringLiteral("1234"), text, heading);
    ASSERT_EQ(line.size(), 181);
    EXPECT_EQ(FtpLayoutReader::Column(line, 0, 6), QStringLiteral("123456"));
    EXPECT_EQ(FtpLayoutReader::Column(line, 6, 30), name);
    EXPECT_EQ(FtpLayoutReader::Column(line, 36, 20).size(), 20);
    EXPECT_EQ(FtpLayoutReader::Column(line, 56, 11), QStringLiteral("12345678901"));
    EXPECT_EQ(FtpLayoutReader::Column(line, 67, 4), QStringLiteral("1234"));
    EXPECT_EQ(FtpLayoutReader::Column(line, 71, 60), text);
    EXPECT_EQ(FtpLayoutReader::Column(line, 131, 50), heading);

    // The length is now 123, not the eleven digits used above: 12345678901 does not fit a qint32
    // and would be read as 0.
    const QList<GenerationField> fields
        = FtpLayoutReader::BuildFieldList({FieldLine(QStringLiteral("1"), name, QStringLiteral("DECIMAL"),
                                              QStringLiteral("123"), QStringLiteral("12"), text, heading)},
            {});
    ASSERT_EQ(fields.size(), 1);
    // The two flags are numeric, from the DECIMAL type, and key, which stays false because the
    // list of key names is empty.
    EXPECT_EQ(fields[0], GenerationField(name, 123, 12, true, false, text, heading));
}

TEST(LayoutLines, ColumnsOfShortAndOddLines)
{
    struct Case {
        const char* line;
        qsizetype start;
        qsizetype width;
        const char* expected;
    };
    // The width counts raw characters and trimming comes afterwards: four characters of the third
    // line are two blanks and "ab", which leaves "ab". In the last line the slice starts with the
    // tab, which is trimmed like a blank.
    const Case cases[] = {
        {"", 0, 6, ""},
        {"abc", 3, 2, ""},        // at the end
        {"abc", 7, 2, ""},        // past it
        {"  ab  cd", 0, 4, "ab"}, // trimmed
        {"abcdef", 4, 10, "ef"},  // the end of the line comes first
        {"ab\tcd ", 2, 4, "cd"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            FtpLayoutReader::Column(QString::fromLatin1(c.line), c.start, c.width), QString::fromLatin1(c.expected))
            << c.line << " at " << c.start;

    // NextColumn moves the cursor by the full column width, not by the characters found: 0 + 6 =
    // 6, then 6 + 30 = 36. This keeps the later columns of a short line at their fixed offsets.
    qsizetype cursor = 0;
    EXPECT_EQ(FtpLayoutReader::NextColumn(QStringLiteral("ab"), cursor, 6), QStringLiteral("ab"));
    EXPECT_EQ(cursor, 6);
    EXPECT_EQ(FtpLayoutReader::NextColumn(QStringLiteral("ab"), cursor, 30), QString());
    EXPECT_EQ(cursor, 36) << "the cursor moves on past the end too";
}

TEST(LayoutLines, NumbersThatDoNotParseAreNought)
{
    struct Case {
        const char* text;
        qint32 expected;
    };
    // The whole text has to be a number, so "1.5" gives 0 and not 1. A value beyond the qint32
    // range also gives 0 instead of wrapping, so a caller can't tell a bad number from a real
    // zero.
    const Case cases[] = {{"12", 12}, {"  7 ", 7}, {"+5", 5}, {"-3", -3}, {"", 0}, {"1.5", 0}, {"1,000", 0}, {"x", 0},
        {"99999999999", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(FtpLayoutReader::ParseNumber(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST(LayoutLines, ANumericTypeIsOneThatStartsWithANumericName)
{
    const char* numeric[] = {"DECIMAL", "decimal", "NUMERIC", "Integer", "SMALLINT", "BIGINT", "FLOAT", "DOUBLE",
        "REAL", "DECFLOAT", "ZONED", "PACKED"};
    for (const char* type : numeric)
        EXPECT_TRUE(FtpLayoutReader::IsNumericType(QString::fromLatin1(type))) << type;
    // "CHAR DECIMAL" holds a numeric name, but not at the start, so it must not match.
    const char* other[] = {"CHAR", "VARCHAR", "TIMESTMP", "DATE", "GRAPHIC", "CHAR DECIMAL", "BINARY", ""};
    for (const char* type : other)
        EXPECT_FALSE(FtpLayoutReader::IsNumericType(QString::fromLatin1(type))) << type;
    // The list above has eleven different names, ignoring case, against ten prefixes, so at least
    // one prefix covers two of them. Adding or removing a prefix means changing this count.
    EXPECT_EQ(FtpLayoutReader::NumericTypePrefixes().size(), 10);
    for (const QString& prefix : FtpLayoutReader::NumericTypePrefixes())
        EXPECT_TRUE(prefix.size() >= 3 && prefix.size() <= 6) << prefix.toStdString();
}

TEST(LayoutLines, DatesTimesAndTimestampsTakeTheWidthTheyAreShownIn)
{
    // The catalogue reports their internal lengths.
    const QStringList lines = {
        FieldLine(
            QStringLiteral("1"), QStringLiteral("SHIPPED"), QStringLiteral("DATE"), QStringLiteral("4"), {}, {}, {}),
        FieldLine(QStringLiteral("2"), QStringLiteral("AT"), QStringLiteral("TIME"), QStringLiteral("3"), {}, {}, {}),
        FieldLine(
            QStringLiteral("3"), QStringLiteral("STAMP"), QStringLiteral("TIMESTMP"), QStringLiteral("10"), {}, {}, {}),
        FieldLine(QStringLiteral("4"), QStringLiteral("CODE"), QStringLiteral("CHAR"), QStringLiteral("4"), {}, {}, {}),
    };
    QList<qint32> widths;
    for (const GenerationField& field : FtpLayoutReader::BuildFieldList(lines, {})) {
        EXPECT_FALSE(field.IsNumeric()) << field.Name().toStdString();
        widths.append(field.DisplayWidth());
    }
    // DATE goes from 4 to 10, TIME from 3 to 8 and TIMESTMP from 10 to 26. The CHAR field also
    // reports 4 but keeps it, which shows that the type decides and not the length.
    EXPECT_EQ(widths, (QList<qint32>{10, 8, 26, 4}));
}

TEST(LayoutLines, ShortLinesGiveNoFieldOrANameAlone)
{
    // The first line ends at column 5, before the name starts at 6. The third is cut at 36, just
    // after the name, so its type and texts are empty and its numbers read as 0.
    const QList<GenerationField> fields = FtpLayoutReader::BuildFieldList(
        {QStringLiteral("12345"), QString(),
            FieldLine(QStringLiteral("3"), QStringLiteral("NAMED"), {}, {}, {}, {}, {}).left(36)},
        {});
    ASSERT_EQ(fields.size(), 1) << "a line shorter than 6 has no name";
    EXPECT_EQ(fields[0], GenerationField(QStringLiteral("NAMED"), 0, 0, false, false, QString(), QString()));
}

TEST(LayoutLines, FieldsComeInOrdinalOrderAndEqualOrdinalsInLineOrder)
{
    // The three fields with ordinal 2 arrive as B2, B1, B3, which is not alphabetical. Sorting by
    // name as a tie-break would fail here, as would a sort that doesn't keep equal elements in
    // their order.
    const QStringList lines = {
        FieldLine(QStringLiteral("3"), QStringLiteral("C"), QStringLiteral("CHAR"), QStringLiteral("1"), {}, {}, {}),
        FieldLine(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("CHAR"), QStringLiteral("1"), {}, {}, {}),
        FieldLine(QStringLiteral("2"), QStringLiteral("B2"), QStringLiteral("CHAR"), QStringLiteral("1"), {}, {}, {}),
        FieldLine(QStringLiteral("2"), QStringLiteral("B1"), QStringLiteral("CHAR"), QStringLiteral("1"), {}, {}, {}),
        FieldLine(QStringLiteral("2"), QStringLiteral("B3"), QStringLiteral("CHAR"), QStringLiteral("1"), {}, {}, {}),
    };
    QStringList names;
    for (const GenerationField& field : FtpLayoutReader::BuildFieldList(lines, {}))
        names.append(field.Name());
    EXPECT_EQ(names,
        (QStringList{QStringLiteral("A"), QStringLiteral("B2"), QStringLiteral("B1"), QStringLiteral("B3"),
            QStringLiteral("C")}));
}

TEST(LayoutLines, ThePreferredKeyAttributeWinsWhereverItStands)
{
    const QString preferred = QString::fromLatin1(LayoutQueryText::PreferredKeyAttribute);
    const QString fallback = QString::fromLatin1(LayoutQueryText::FallbackKeyAttribute);
    // The fallback stands first, so taking the first known attribute would return X.
    EXPECT_EQ(FtpLayoutReader::ParseKeyValues(
                  {KeyLine(fallback, QStringLiteral("X")), KeyLine(preferred.toLower(), QStringLiteral("Y, Z"))}),
        (QStringList{QStringLiteral("Y"), QStringLiteral("Z")}))
        << "the preferred one comes later and in another case";
    EXPECT_EQ(FtpLayoutReader::ParseKeyValues({KeyLine(preferred, QString()), KeyLine(fallback, QStringLiteral("X"))}),
        QStringList{QStringLiteral("X")})
        << "a preferred attribute without a value counts as missing";
    EXPECT_EQ(FtpLayoutReader::ParseKeyValues(
                  {KeyLine(preferred, QStringLiteral("FIRST")), KeyLine(preferred, QStringLiteral("SECOND"))}),
        QStringList{QStringLiteral("FIRST")})
        << "a name keeps its first value";
    // With neither attribute present the list is empty, and BuildFieldList then marks no field as
    // a key.
    EXPECT_TRUE(FtpLayoutReader::ParseKeyValues({KeyLine(QStringLiteral("INDEX"), QStringLiteral("A"))}).isEmpty());
    EXPECT_TRUE(FtpLayoutReader::ParseKeyValues({}).isEmpty());
}

TEST(LayoutLines, KeyNamesAreTrimmedAndTheFieldsMatchThemIgnoringCase)
{
    const QString preferred = QString::fromLatin1(LayoutQueryText::PreferredKeyAttribute);
    // Splitting at the commas gives " A", " ", "B ", "" and "c". The two blank pieces are dropped,
    // and the case of the names is kept.
    const QStringList keys = FtpLayoutReader::ParseKeyValues({KeyLine(preferred, QStringLiteral(" A, ,B ,,c"))});
    EXPECT_EQ(keys, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("c")}));

    const QList<GenerationField> fields = FtpLayoutReader::BuildFieldList(
        {FieldLine(QStringLiteral("1"), QStringLiteral("b"), QStringLiteral("CHAR"), QStringLiteral("2"), {}, {}, {}),
            FieldLine(
                QStringLiteral("2"), QStringLiteral("D"), QStringLiteral("CHAR"), QStringLiteral("2"), {}, {}, {})},
        keys);
    ASSERT_EQ(fields.size(), 2);
    EXPECT_TRUE(fields[0].IsKey());
    EXPECT_FALSE(fields[1].IsKey());
}

TEST(LayoutLines, TheDescriptionIsTheFirstLineWithText)
{
    // The name takes the first ten columns and the text follows: "CUSREC" and four blanks, then
    // "Customer master".
    const LayoutDescription described = FtpLayoutReader::ParseDescription({QString(), QStringLiteral("   "),
        QStringLiteral("CUSREC    Customer master"), QStringLiteral("OTHER     Second")});
    EXPECT_EQ(described, (LayoutDescription{QStringLiteral("CUSREC"), QStringLiteral("Customer master")}));
    // Ten leading blanks mean an empty name. Trimming the line before cutting it would move the
    // text into the name column.
    EXPECT_EQ(FtpLayoutReader::ParseDescription({QStringLiteral("          Text only")}),
        (LayoutDescription{QString(), QStringLiteral("Text only")}));
    EXPECT_EQ(FtpLayoutReader::ParseDescription({}), LayoutDescription{});
}

TEST(LayoutLines, DownloadsAreCutAtEveryLineEnd)
{
    struct Case {
        const char* bytes;
        QStringList lines;
    };
    // A carriage return with line feed counts as one line end, and a lone one of either kind
    // counts too. A final line end adds no empty line, but blank lines in between stay. Trailing
    // blanks go, while leading ones must stay because the columns are counted from the start of
    // the line.
    const Case cases[] = {
        {"a\r\nb\r\n", {QStringLiteral("a"), QStringLiteral("b")}},
        {"a\n\nb", {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {"a\rb  \r\n", {QStringLiteral("a"), QStringLiteral("b")}},
        {"  a  \r\n\r\n", {QStringLiteral("  a"), QString()}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FtpLayoutReader::DecodeLines(QByteArray(c.bytes)), c.lines) << c.bytes;
    // The byte E9 alone is not valid UTF-8, so this passes only with a single-byte decoding such
    // as Latin-1.
    EXPECT_EQ(FtpLayoutReader::DecodeLines(QByteArray("caf\xe9")), QStringList{QStringLiteral("caf\u00e9")})
        << "as the host text transfers decode";
}
