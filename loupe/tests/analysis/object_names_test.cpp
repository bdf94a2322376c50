// The analysis' object-name rules, qualified names, the references a member lists and the
// checks on plain source text.

#include "loupe/analysis/object_name_list_parser.h"
#include "loupe/analysis/object_name_rules.h"
#include "loupe/analysis/source_selection_checks.h"

#include <gtest/gtest.h>

using namespace loupe;
using platform::LocalizedMessage;

namespace {

// Wraps a label as a message argument. The label stays a message of its own inside the outer one,
// so it can be put into words in the reader's language along with the rest.
QVariant Label(const LocalizedMessage& label)
{
    return QVariant::fromValue(label);
}

} // namespace

TEST(ObjectNameRules, ValidateNormalisesThenChecksLengthFirstCharacterAndCharacters)
{
    const LocalizedMessage& label = ObjectNameRules::MemberLabel();
    const LocalizedMessage required = LocalizedMessage::Create(QStringLiteral("ObjectName.Required"), {Label(label)});
    const LocalizedMessage tooLong
        = LocalizedMessage::Create(QStringLiteral("ObjectName.TooLong"), {Label(label), QVariant(qint32(10))});
    const LocalizedMessage badFirst
        = LocalizedMessage::Create(QStringLiteral("ObjectName.BadFirstCharacter"), {Label(label)});
    const LocalizedMessage badCharacters
        = LocalizedMessage::Create(QStringLiteral("ObjectName.BadCharacters"), {Label(label)});
    // The whole message is compared, so the label and the limit count as well as the key.
    struct Case {
        QString name;
        LocalizedMessage expected;
    };
    // Blanks around a name are dropped and letters raised before the checks, so blanks alone count
    // as a missing name. Ten characters pass and eleven are too long. A digit or an underscore may
    // follow but not lead, while #, $ and @ may do both. Accented letters are not accepted as
    // letters: É is a bad first character in one name and a bad character in the other.
    const Case cases[] = {
        {QString(), required},
        {QStringLiteral("   "), required},
        {QStringLiteral(" qgpl "), LocalizedMessage::Empty()},
        {QStringLiteral("ABCDEFGHIJ"), LocalizedMessage::Empty()},
        {QStringLiteral("ABCDEFGHIJK"), tooLong},
        {QStringLiteral("1ABC"), badFirst},
        {QStringLiteral("_ABC"), badFirst},
        {QStringLiteral("AB-C"), badCharacters},
        {QStringLiteral("A.B"), badCharacters},
        {QStringLiteral("#A_1"), LocalizedMessage::Empty()},
        {QStringLiteral("$@#9"), LocalizedMessage::Empty()},
        {QStringLiteral("ÉTAT"), badFirst},
        {QStringLiteral("CAFÉ"), badCharacters},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ObjectNameRules::Validate(c.name, label), c.expected) << c.name.toStdString();
    EXPECT_EQ(ObjectNameRules::Normalize(QString()), QString());
    EXPECT_EQ(ObjectNameRules::Normalize(QStringLiteral("  qgpl ")), QStringLiteral("QGPL"));
    // The placeholders and the known source file names are offered as names, so they have to pass
    // the same rules.
    EXPECT_TRUE(ObjectNameRules::IsValid(ObjectNameRules::PlaceholderLibrary()));
    EXPECT_TRUE(ObjectNameRules::IsValid(ObjectNameRules::PlaceholderMember()));
    for (const QString& file : ObjectNameRules::SourceFileNames())
        EXPECT_TRUE(ObjectNameRules::IsValid(file)) << file.toStdString();
}

TEST(ObjectNameRules, ValidateQualifiedNameChecksTheTargetThenSameness)
{
    const QualifiedObjectName source(
        QStringLiteral("MYLIB"), QStringLiteral("QRPGLESRC"), QStringLiteral("ORD"), QStringLiteral("RPGLE"));
    struct Case {
        QualifiedObjectName target;
        const char* key;
        LocalizedMessage label;
    };
    // The parts are checked in the order library, source file, member, and the first failure is
    // the one reported: the third target has a bad file and a bad member, but the message names
    // the file. The first target equals the source once blanks and case are evened out; its
    // differing type does not make it another object. The last one differs by its library alone,
    // which is enough.
    const Case cases[] = {
        {QualifiedObjectName(
             QStringLiteral(" mylib "), QStringLiteral("qrpglesrc"), QStringLiteral("Ord"), QStringLiteral("SQLRPGLE")),
            "ObjectName.SameAsSource", {}},
        {QualifiedObjectName(QString(), QStringLiteral("QRPGLESRC"), QStringLiteral("NEW"), QString()),
            "ObjectName.Required", ObjectNameRules::TargetLibraryLabel()},
        {QualifiedObjectName(QStringLiteral("MYLIB"), QStringLiteral("Q.SRC"), QStringLiteral("1X"), QString()),
            "ObjectName.BadCharacters", ObjectNameRules::TargetSourceFileLabel()},
        {QualifiedObjectName(QStringLiteral("MYLIB"), QStringLiteral("QRPGLESRC"), QStringLiteral("1X"), QString()),
            "ObjectName.BadFirstCharacter", ObjectNameRules::TargetMemberLabel()},
        {QualifiedObjectName(QStringLiteral("OTHER"), QStringLiteral("QRPGLESRC"), QStringLiteral("ORD"), QString()),
            "", {}},
    };
    for (const Case& c : cases) {
        const LocalizedMessage result = ObjectNameRules::ValidateQualifiedName(source, c.target);
        EXPECT_EQ(result.Key(), QString::fromLatin1(c.key)) << c.target.Describe().toStdString();
        if (!c.label.IsEmpty()) {
            // value(0) gives an empty variant if the message has no arguments, so a missing label
            // fails the comparison instead of reading past the end of the list.
            EXPECT_EQ(result.Arguments().value(0).value<LocalizedMessage>(), c.label);
        }
    }
    // The source's own parts are never checked.
    const QualifiedObjectName badSource(QString(), QString(), QStringLiteral("not a name"), QString());
    // Takes the valid target from the last row of the table, so a row added before it shifts this
    // index. The source has two empty parts and a member with blanks, yet the result is empty.
    EXPECT_TRUE(ObjectNameRules::ValidateQualifiedName(badSource, cases[4].target).IsEmpty());
}

TEST(QualifiedObjectName, FormatShowsTheMemberAloneOrTheFullNotation)
{
    // A name made with ForMember has no library or file and shows as the member alone. With a
    // library the full notation is used even if the file is missing, which leaves "LIB/(MBR)".
    // Format does not change case, so raising the letters has to happen before it.
    EXPECT_EQ(
        QualifiedObjectName::ForMember(QStringLiteral("MBR"), QStringLiteral("RPGLE")).Format(), QStringLiteral("MBR"));
    EXPECT_EQ(
        QualifiedObjectName(QStringLiteral("LIB"), QString(), QStringLiteral("MBR"), QStringLiteral("X")).Format(),
        QStringLiteral("LIB/(MBR)"));
    EXPECT_EQ(
        QualifiedObjectName(QStringLiteral("lib"), QStringLiteral("src"), QStringLiteral("m"), QString()).Format(),
        QStringLiteral("lib/src(m)"));
}

TEST(ObjectNameListParser, CopyDirectivesResolveAgainstTheSource)
{
    const QualifiedObjectName source(
        QStringLiteral("SRCLIB"), QStringLiteral("QRPGLESRC"), QStringLiteral("ORDENT"), QStringLiteral("RPGLE"));
    struct Case {
        const char* line;
        const char* target; // empty: no entry
    };
    // Parts left out come from the source: "file,mbr" takes its library, a lone "MBR" its library
    // and file. The name ends at the first blank, so the comment after it is ignored. Directives
    // are read in either case and with a tab after them, but /COPYX is another word. An invalid
    // name gives no entry rather than a broken one.
    const Case cases[] = {
        {"      /COPY LIB/FILE,MBR", "LIB/FILE(MBR)"},
        {"      /copy file,mbr", "SRCLIB/FILE(MBR)"},
        {"      /INCLUDE MBR   some comment", "SRCLIB/QRPGLESRC(MBR)"},
        {" /Copy\tqcpysrc,datedef", "SRCLIB/QCPYSRC(DATEDEF)"},
        {"      /COPY LIB/FILE,1BAD", ""},
        {"      /COPY", ""},
        {"      /COPY ORDENT", ""}, // the member itself
        {"      /COPYX MBR", ""},
    };
    for (const Case& c : cases) {
        // Each line is parsed as a member of its own, so one case cannot hide another as a
        // duplicate.
        const QList<ObjectNameEntry> entries = ObjectNameListParser::Parse({QString::fromLatin1(c.line)}, source);
        if (*c.target == 0) {
            EXPECT_TRUE(entries.isEmpty()) << c.line;
            continue;
        }
        // Stops the test on a wrong count, because the lines below read entry 0.
        ASSERT_EQ(entries.size(), 1) << c.line;
        EXPECT_EQ(entries[0].Kind(), ObjectReferenceKind::CopyMember);
        EXPECT_EQ(entries[0].Target().Format(), QString::fromLatin1(c.target)) << c.line;
        EXPECT_EQ(entries[0].Name(), entries[0].Target().Member());
    }
}

TEST(ObjectNameListParser, ListsFilesAndCallsOncePerTargetInLineOrder)
{
    const QualifiedObjectName source(
        QStringLiteral("SRCLIB"), QStringLiteral("QRPGLESRC"), QStringLiteral("ORDENT"), QStringLiteral("RPGLE"));
    const QStringList lines = {
        QStringLiteral("     FCUSTMAST  IF   E           K DISK"),
        QStringLiteral("     F*ORDHDR   UF   E           K DISK"),
        QStringLiteral("     C                   CALL      'PGMA'"),
        QStringLiteral("     C                   CALLB     'PROCB'"),
        QStringLiteral("       callp pgma(x:y);"),
        QStringLiteral("       dcl-f ordlin keyed;"),
        QStringLiteral("     C                   CALLP     %SUBST(X:1) CALL PGMC"),
        QStringLiteral("       // CALL PGMD"),
        QStringLiteral("     C                   CALL"),
        QStringLiteral("     C                   CALL      ORDENT"),
    };
    const QList<ObjectNameEntry> entries = ObjectNameListParser::Parse(lines, source);
    // A declared file is looked for in QDDSSRC, a called program in the source's own file, both in
    // the source's library. The type stays empty, since the line does not tell it. The last value
    // is the line number, counted from 1, and for a target named twice it is that of the first
    // line.
    const QList<ObjectNameEntry> expected = {
        ObjectNameEntry(ObjectReferenceKind::DeclaredFile, QStringLiteral("CUSTMAST"),
            QualifiedObjectName(QStringLiteral("SRCLIB"), QStringLiteral("QDDSSRC"), QStringLiteral("CUSTMAST"), {}),
            1),
        ObjectNameEntry(ObjectReferenceKind::Call, QStringLiteral("PGMA"),
            QualifiedObjectName(QStringLiteral("SRCLIB"), QStringLiteral("QRPGLESRC"), QStringLiteral("PGMA"), {}), 3),
        ObjectNameEntry(ObjectReferenceKind::BoundCall, QStringLiteral("PROCB"),
            QualifiedObjectName(QStringLiteral("SRCLIB"), QStringLiteral("QRPGLESRC"), QStringLiteral("PROCB"), {}), 4),
        ObjectNameEntry(ObjectReferenceKind::DeclaredFile, QStringLiteral("ORDLIN"),
            QualifiedObjectName(QStringLiteral("SRCLIB"), QStringLiteral("QDDSSRC"), QStringLiteral("ORDLIN"), {}), 6),
        ObjectNameEntry(ObjectReferenceKind::Call, QStringLiteral("PGMC"),
            QualifiedObjectName(QStringLiteral("SRCLIB"), QStringLiteral("QRPGLESRC"), QStringLiteral("PGMC"), {}), 7),
    };
    EXPECT_EQ(entries, expected);
}

// The extender in parentheses after a call's operation code is part of the operation: the
// program called is the name after it, never the extender's letter.
TEST(ObjectNameListParser, ACallsExtenderBelongsToItsOperation)
{
    struct Case {
        const char* line;
        ObjectReferenceKind kind;
        const char* name;
    };
    // The extender may hold one letter or several and may be followed by one blank or two, in free
    // and in fixed form. Parentheses after the name are its arguments: in the last case neither
    // cmd nor %len adds an entry.
    const Case cases[] = {
        {"       callp(e) sendmail(addr:text);", ObjectReferenceKind::Call, "SENDMAIL"},
        {"       CALLP(E) PGM(parm1:parm2);", ObjectReferenceKind::Call, "PGM"},
        {"     C                   CALLP(E)  SENDMAIL(A:B)", ObjectReferenceKind::Call, "SENDMAIL"},
        {"     C                   CALL(E)   'PGMA'", ObjectReferenceKind::Call, "PGMA"},
        {"     C                   CALLB(D)  'PROCB'", ObjectReferenceKind::BoundCall, "PROCB"},
        {"       callp(em) qcmdexc(cmd:%len(cmd));", ObjectReferenceKind::Call, "QCMDEXC"},
    };
    const QualifiedObjectName source(
        QStringLiteral("SRCLIB"), QStringLiteral("QRPGLESRC"), QStringLiteral("ORDENT"), QStringLiteral("RPGLE"));
    for (const Case& c : cases) {
        const QList<ObjectNameEntry> entries = ObjectNameListParser::Parse({QString::fromLatin1(c.line)}, source);
        ASSERT_EQ(entries.size(), 1) << c.line;
        EXPECT_EQ(entries[0].Kind(), c.kind) << c.line;
        EXPECT_EQ(entries[0].Name(), QString::fromLatin1(c.name)) << c.line;
    }
}

TEST(ObjectNameListParser, FullyFreeMembersHaveNoFileColumns)
{
    const QStringList lines = {
        QStringLiteral("**FREE"),
        QStringLiteral("     FCUSTMAST  IF   E           K DISK"),
        QStringLiteral("dcl-f ORDHDR usage(*update);"),
    };
    const QList<ObjectNameEntry> entries = ObjectNameListParser::Parse(lines, QualifiedObjectName());
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].Name(), QStringLiteral("ORDHDR"));
    EXPECT_EQ(entries[0].LineNumber(), 3);
    // An RPG III member names its files in columns 7 to 14.
    const QList<ObjectNameEntry> rpgIII
        = ObjectNameListParser::Parse({QStringLiteral("     FCUSTMASTXIF  E           K        DISK")},
            QualifiedObjectName(QString(), QString(), QStringLiteral("X"), QStringLiteral("RPG")));
    ASSERT_EQ(rpgIII.size(), 1);
    // The type RPG of the source selects the narrower columns. The X in column 15 is thus not part
    // of the name; ten columns, as in ILE RPG, would have read CUSTMASTXI.
    EXPECT_EQ(rpgIII[0].Name(), QStringLiteral("CUSTMAST"));
}

TEST(SourceSelectionChecks, LineLengthsCountTrimmedLinesAndSampleFive)
{
    const QString longLine = QString(81, u'X');
    // This line is 84 characters long but 80 without its trailing blanks, exactly the limit, so it
    // passes.
    const QString padded = QString(80, u'X') + QStringLiteral("    ");
    EXPECT_TRUE(SourceSelectionChecks::CheckLineLengths({padded, QString()}, 80).IsEmpty());
    const QStringList five = {longLine, padded, longLine, longLine, longLine, longLine};
    EXPECT_EQ(SourceSelectionChecks::CheckLineLengths(five, 80),
        LocalizedMessage::Create(
            QStringLiteral("Source.LinesTooLong"), {qint32(5), qint32(80), QStringLiteral("1, 3, 4, 5, 6")}));
    // With a sixth long line the sample still ends at five numbers. The message changes to the key
    // with a fourth argument, the number of long lines not listed: 6 - 5 = 1.
    QStringList six = five;
    six.append(longLine);
    EXPECT_EQ(SourceSelectionChecks::CheckLineLengths(six, 80),
        LocalizedMessage::Create(QStringLiteral("Source.LinesTooLongMore"),
            {qint32(6), qint32(80), QStringLiteral("1, 3, 4, 5, 6"), qint32(1)}));
}

TEST(SourceSelectionChecks, SplitLinesKnowsEveryLineEndingAndDropsTrailingBlankLines)
{
    // A carriage return with a line feed is one line ending, not two. The blank line between A and
    // B stays, because dropping it would shift the numbers of the lines after it.
    EXPECT_EQ(SourceSelectionChecks::SplitLines(QStringLiteral("A\r\n\r\nB")),
        (QStringList{QStringLiteral("A"), QString(), QStringLiteral("B")}));
    // A lone carriage return, the next-line character, the line and paragraph separators and the
    // form feed each end a line too. Lines of blanks or tabs at the end are dropped like empty
    // ones, so F is the last line.
    EXPECT_EQ(SourceSelectionChecks::SplitLines(QString::fromUtf16(u"A\rB\u0085C\u2028D\u2029E\fF\n  \n\r\n \t")),
        (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
            QStringLiteral("E"), QStringLiteral("F")}));
    EXPECT_TRUE(SourceSelectionChecks::SplitLines(QStringLiteral("\n\n")).isEmpty());
}

TEST(SourceSelectionChecks, CompareLinesFindsTheFirstDifference)
{
    // Trailing blanks do not count as a difference.
    EXPECT_TRUE(SourceSelectionChecks::CompareLines({QStringLiteral("A  ")}, {QStringLiteral("A")}).IsEmpty());
    // A differing number of lines is reported with both counts, 1 and 0 here, in place of a
    // difference within a line.
    EXPECT_EQ(SourceSelectionChecks::CompareLines({QStringLiteral("A")}, {}),
        LocalizedMessage::Create(QStringLiteral("Source.LineCountDiffers"), {qint32(1), qint32(0)}));
    // The first lines agree and the second differ in column 4, C against D, so the message starts
    // with 2 and 4. The blank inside each text is shown as a middle dot to make it visible, while
    // the trailing blank of the second text is gone.
    EXPECT_EQ(SourceSelectionChecks::CompareLines(
                  {QStringLiteral("same"), QStringLiteral("A BC")}, {QStringLiteral("same"), QStringLiteral("A BD ")}),
        LocalizedMessage::Create(QStringLiteral("Source.LineDiffers"),
            {qint32(2), qint32(4), qint32(4), QString::fromUtf16(u"A\u00B7BC"), qint32(4),
                QString::fromUtf16(u"A\u00B7BD")}));
    // One line a prefix of the other: the column just after the shorter one.
    EXPECT_EQ(SourceSelectionChecks::CompareLines({QStringLiteral("AB")}, {QStringLiteral("ABC")}).Arguments()[1],
        QVariant(qint32(3)));
}
