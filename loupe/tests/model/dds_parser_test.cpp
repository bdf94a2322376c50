// The DDS source parser: the keyword grammar, continuations, indicators, statement dispatch
// and the kind of file, and the members of the analysis fixtures.

#include "loupe/model/dds_keyword_text.h"
#include "loupe/model/dds_parser.h"
#include "loupe/tests/analysis/fixture_files.h"
#include "model_fixtures.h"

#include <gtest/gtest.h>

using namespace loupe;

namespace {

// A specification line: the text of cols 7-16 (indicators), 17 (type), 19 (name) and the
// keyword area from 45.
QString Spec(const char* keywords, char type = ' ', const char* name = "", const char* indicators = "")
{
    // Starts from 80 blanks so that each part can be written over its own columns; an index is the
    // column number less one.
    QString line(80, u' ');
    line[5] = u'A';
    // Removes as many characters as it puts in, so the columns to the right keep their places. The
    // name and keywords below work the same way.
    line.replace(6, qsizetype(strlen(indicators)), QString::fromLatin1(indicators));
    line[16] = QChar::fromLatin1(type);
    line.replace(18, qsizetype(strlen(name)), QString::fromLatin1(name));
    line.replace(44, qsizetype(strlen(keywords)), QString::fromLatin1(keywords));
    // Trailing blanks go, so a + or - at the end of the keywords is the last character of the
    // line. The A in column 6 is the furthest this can cut back.
    while (line.endsWith(u' '))
        line.chop(1);
    return line;
}

// The keywords of one field statement of a format, as NAME(ARG ARG) texts.
QStringList KeywordTexts(const QList<DdsKeyword>& keywords)
{
    // The texts show arguments without their quotes, so quoted and unquoted arguments look alike
    // here and have to be checked separately.
    QStringList texts;
    for (const DdsKeyword& keyword : keywords)
        texts.append(keyword.ToString());
    return texts;
}

// Parses the statements after an R line and gives the keywords of its one field.
QList<DdsKeyword> FieldKeywords(const QStringList& area)
{
    QStringList lines{Spec("", 'R', "REC")};
    // Only the first area carries the name FLD; the others have no name and so attach to the same
    // field. The temporary byte array lives until the end of the full expression, which keeps the
    // pointer valid during the call.
    for (qsizetype i = 0; i < area.size(); ++i)
        lines.append(i == 0 ? Spec(area[i].toLatin1().constData(), ' ', "FLD") : Spec(area[i].toLatin1().constData()));
    const DdsSource source = DdsParser().Parse(lines);
    // An unexpected shape gives an empty list instead of an index out of range, and the caller's
    // comparison of keywords then fails.
    if (source.Records().size() != 1 || source.Records()[0].Fields().size() != 1)
        return {};
    return source.Records()[0].Fields()[0].Keywords();
}

QStringList S(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

} // namespace

TEST(DdsParser, KeywordGrammar)
{
    // Unquoted names and arguments become upper case, while quoted text keeps its case and blanks.
    // A blank before the parenthesis cuts the arguments off: TEXT ('x') is a bare TEXT. A + joins
    // the next line without its leading blanks, giving ABCDEF, while a - keeps them, giving ABC,
    // three blanks and DEF. A blank before the + stays. Loose literals, numbers and signs are
    // skipped, and nested parentheses stay together as one argument.
    const struct {
        QStringList area;      // the keyword areas of the field's statement and its continuations
        QStringList keywords;  // NAME(ARG ...) per keyword
        QStringList firstArgs; // the first keyword's arguments
    } cases[] = {
        {S({"TEXT('It''s')"}), S({"TEXT(It's)"}), S({"It's"})},
        {S({"TEXT ('x')"}), S({"TEXT"}), {}},
        {S({"COLHDG('Customer' 'name')"}), S({"COLHDG(Customer name)"}), S({"Customer", "name"})},
        {S({"VALUES(a b)"}), S({"VALUES(A B)"}), S({"A", "B"})},
        {S({"CA03(03 'Exit') *ds3 dspatr(hi)"}), S({"CA03(03 Exit)", "*DS3", "DSPATR(HI)"}), S({"03", "Exit"})},
        {S({"RANGE((1 2) 3) EDTWRD('  0')"}), S({"RANGE((1 2) 3)", "EDTWRD(  0)"}), S({"(1 2)", "3"})},
        {S({"TEXT('unterminated"}), S({"TEXT(unterminated)"}), S({"unterminated"})},
        {S({"TEXT('ABC+", "   DEF')"}), S({"TEXT(ABCDEF)"}), S({"ABCDEF"})},
        {S({"TEXT('ABC-", "   DEF')"}), S({"TEXT(ABC   DEF)"}), S({"ABC   DEF"})},
        {S({"TEXT('A') +", "COLHDG('B')"}), S({"TEXT(A)", "COLHDG(B)"}), S({"A"})},
        {S({"TEXT('A word +", "   and more')"}), S({"TEXT(A word and more)"}), S({"A word and more"})},
        {S({"COLHDG('A' +", "          'B')"}), S({"COLHDG(A B)"}), S({"A", "B"})},
        {S({"'not a keyword' DESCEND 12 %"}), S({"DESCEND"}), {}},
    };
    for (const auto& c : cases) {
        const QList<DdsKeyword> keywords = FieldKeywords(c.area);
        EXPECT_EQ(KeywordTexts(keywords), c.keywords) << c.area.join(u'|').toStdString();
        // An empty list has no front to read, and the comparison above has already failed for it.
        if (!keywords.isEmpty()) {
            EXPECT_EQ(keywords.front().Arguments(), c.firstArgs) << c.area.join(u'|').toStdString();
        }
    }
    const QList<DdsKeyword> response = FieldKeywords(S({"CA03(03 'Exit') CF12(x)"}));
    // The indicator comes from the first argument, 03, and not from the digits in the keyword's
    // name: CF12(x) has none, because x is no number.
    EXPECT_EQ(response[0].ResponseIndicator(), 3);
    EXPECT_EQ(response[1].ResponseIndicator(), std::nullopt);
    EXPECT_EQ(response[0].QuotedArguments(), (QList<bool>{false, true}));
    // Leading blanks are skipped, reading stops at the closing quote so the keyword behind it
    // plays no part, and the doubled apostrophe becomes one.
    EXPECT_EQ(DdsKeywordText::ConstantText(QStringLiteral("   'It''s' DSPATR(HI)")), QStringLiteral("It's"));
}

TEST(DdsParser, ContinuationOnTheLastLineOrBeforeACommentStays)
{
    // The lone - has no following line to join. It must neither become a keyword nor disturb the
    // TEXT already read.
    const DdsSource last = DdsParser().Parse({Spec("", 'R', "REC"), Spec("TEXT('A')", ' ', "F"), Spec("-")});
    EXPECT_EQ(KeywordTexts(last.Records()[0].Fields()[0].Keywords()), S({"TEXT(A)"}));
    // The comment line stands between the - and the next statement, so nothing is joined: the sign
    // stays in the unterminated text, and COLHDG becomes a keyword of its own on the same field.
    const DdsSource comment = DdsParser().Parse(
        {Spec("", 'R', "REC"), Spec("TEXT('A -", ' ', "F"), QStringLiteral("     A* note"), Spec("COLHDG('B')")});
    const DdsField field = comment.Records()[0].Fields()[0];
    EXPECT_EQ(field.Keywords()[0].Arguments(), S({"A -"}));
    EXPECT_EQ(KeywordTexts(field.Keywords()).last(), QStringLiteral("COLHDG(B)"));
}

TEST(DdsParser, ConditioningIndicators)
{
    // After column 7 come three groups of three columns, each an optional N and two digits. In "
    // 00 ABn07" the groups are 00, AB and n07: the first two give nothing, and the lower-case n
    // still negates. Any other letter before the digits is ignored, as in X12, and 01 may stand
    // both negated and plain.
    const struct {
        const char* columns; // 7-16
        QList<DdsIndicator> conditions;
    } cases[] = {
        {" N03 25   ", {DdsIndicator(3, true), DdsIndicator(25, false)}},
        {"  00 ABn07", {DdsIndicator(7, true)}},
        {" X12      ", {DdsIndicator(12, false)}},
        {"          ", {}},
        {" N99N01 01", {DdsIndicator(99, true), DdsIndicator(1, true), DdsIndicator(1, false)}},
    };
    for (const auto& c : cases) {
        // With no R line before it, INDARA belongs to the file, so its conditions are read from
        // the source's own keywords.
        const DdsSource source = DdsParser().Parse({Spec("INDARA", ' ', "", c.columns)});
        ASSERT_EQ(source.Keywords().size(), 1) << c.columns;
        EXPECT_EQ(source.Keywords()[0].Conditions(), c.conditions) << c.columns;
    }
    // The number is written with two digits, so 3 becomes N03 when negated.
    EXPECT_EQ(DdsIndicator(3, true).ToString(), QStringLiteral("N03"));
    EXPECT_EQ(DdsIndicator(25, false).ToString(), QStringLiteral("25"));
}

TEST(DdsParser, StatementsGoWhereTheirNameTypeSays)
{
    const QStringList lines{
        QStringLiteral("     A* a comment"),
        QStringLiteral("     B          R NOTDDS"),
        QStringLiteral("   A"),
        Spec("REF(FIELDS) TEXT('file')", ' ', "BEFORE"),
        QStringLiteral("     A          R rec1"),
        Spec("TEXT('format')"),
        Spec("", 'J'),
        Spec("JFLD(A B)", 'J', "name"),
        Spec("DESCEND", 'K', "KEY1"),
        Spec("", 'K'),
        Spec("", 'H', "", "  12"),
        QStringLiteral("     A            FLD1           5A"),
        Spec("COLHDG('one')"),
        Spec("", 'S', "FLD1"),
        Spec("", 'O'),
        QStringLiteral("     A                                 10"),
    };
    const DdsSource source = DdsParser().Parse(lines);
    // Keywords before the first R line go to the file even when their line has a name, as BEFORE
    // has.
    EXPECT_EQ(KeywordTexts(source.Keywords()), S({"REF(FIELDS)", "TEXT(file)"}));
    ASSERT_EQ(source.Records().size(), 1);
    const DdsRecordFormat& format = source.Records()[0];
    EXPECT_EQ(format.Name(), QStringLiteral("REC1"));
    EXPECT_EQ(format.Line(), 5);
    // J, H, S and O lines each leave a keyword on the format, with the name in the line as its
    // argument, and any keywords written on the line come after it. The K line's DESCEND is not
    // among them.
    EXPECT_EQ(KeywordTexts(format.Keywords()),
        S({"TEXT(format)", "JOIN", "JOIN(NAME)", "JFLD(A B)", "HELP", "SELECT(FLD1)", "OMIT"}));
    // A K line without a name still adds a key, an empty one, so the list is as long as the number
    // of K lines.
    EXPECT_EQ(format.Keys(), S({"KEY1", ""}));
    // The S line also names FLD1 but adds no field, and the COLHDG line without a name goes to the
    // field above it.
    ASSERT_EQ(format.Fields().size(), 2);
    const DdsField& field = format.Fields()[0];
    EXPECT_EQ(field.Name(), QStringLiteral("FLD1"));
    EXPECT_EQ(field.Length(), 5);
    EXPECT_EQ(field.DataType(), u'A');
    EXPECT_EQ(field.Line(), 12);
    EXPECT_EQ(KeywordTexts(field.Keywords()), S({"COLHDG(one)"}));
    // A field line of no name, constant or position is only keywords; one with a position is a field.
    EXPECT_TRUE(format.Fields()[1].IsConstant());
    EXPECT_EQ(format.Fields()[1].Row(), 10);
    // Lookup by keyword name ignores case. The indicator on the H line ends up on the HELP keyword
    // made from it.
    EXPECT_EQ(format.FindKeyword(QStringLiteral("help"))->Conditions(), QList<DdsIndicator>{DdsIndicator(12, false)});
    EXPECT_EQ(source.ConditioningIndicators(), QList<int>{12});
}

TEST(DdsParser, KindFromTheHintOrTheContent)
{
    const QStringList jfile{Spec("", 'R', "J"), Spec("", ' ', "F", "")};
    // A known hint wins over the content, as the last row shows with DSPSIZ under PF, and it is
    // trimmed and matched in any case. An unknown hint such as SQLRPGLE leaves the choice to the
    // keywords. A format with no telling keyword is physical, and a source without statements
    // stays undetermined.
    const struct {
        QStringList lines;
        const char* hint;
        DdsFileKind kind;
    } cases[] = {
        {{}, "", DdsFileKind::Undetermined},
        {{}, " pf38 ", DdsFileKind::Physical},
        {{}, "LF38", DdsFileKind::Logical},
        {{}, "dspf", DdsFileKind::Display},
        {{}, "PRTF", DdsFileKind::Printer},
        {{Spec("JFILE(A B)", 'R', "J")}, "", DdsFileKind::Logical},
        {{Spec("PFILE(A)", 'R', "P")}, "SQLRPGLE", DdsFileKind::Logical},
        {{Spec("DSPSIZ(24 80)"), Spec("", 'R', "R")}, "", DdsFileKind::Display},
        {{Spec("INDARA")}, "", DdsFileKind::Display},
        {{Spec("SFL", 'R', "S")}, "", DdsFileKind::Display},
        {{Spec("OVERLAY", 'R', "S")}, "", DdsFileKind::Display},
        {{Spec("", 'R', "R")}, "", DdsFileKind::Physical},
        {{Spec("DSPSIZ(24 80)"), Spec("", 'R', "R")}, "PF", DdsFileKind::Physical},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DdsParser().Parse(c.lines, QString::fromLatin1(c.hint)).Kind(), c.kind) << c.hint;

    EXPECT_EQ(DdsParser().Parse(fixtures::Lines(QStringLiteral("CUSTMAST.pf"))).Kind(), DdsFileKind::Physical);
    EXPECT_EQ(DdsParser().Parse(fixtures::Lines(QStringLiteral("CUSTL1.lf"))).Kind(), DdsFileKind::Logical);
    const DdsSource display = DdsParser().Parse(fixtures::Lines(QStringLiteral("ORDDSPF.dspf")));
    EXPECT_EQ(display.Kind(), DdsFileKind::Display);
    // The record is found in any case and dereferenced unchecked, so the fixture has to keep these
    // record names.
    EXPECT_TRUE(display.FindRecord(QStringLiteral("ordsfl"))->IsSubfile());
    EXPECT_EQ(display.FindRecord(QStringLiteral("ORDCTL"))->SubfileName(), QStringLiteral("ORDSFL"));
    EXPECT_EQ(display.FindKeyword(QStringLiteral("CA03"))->ResponseIndicator(), 3);
    // The hint is passed here, unlike for the other fixtures; in this test a printer file is
    // recognised only with it.
    const DdsSource printer
        = DdsParser().Parse(fixtures::Lines(QStringLiteral("ORDPRTF.prtf")), QStringLiteral("PRTF"));
    EXPECT_EQ(printer.Kind(), DdsFileKind::Printer);
    EXPECT_EQ(printer.Records()[0].Fields()[0].Text(), QStringLiteral("Order list"));
}
