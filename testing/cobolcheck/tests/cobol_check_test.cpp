// The COBOL check's own parts: what each rewriting rule touches, the stand-in copybooks, and
// that cobc does fail a member with a fault, at its line.

#include "testing/cobolcheck/cobol_check.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using cobolcheck::Field;

namespace {

QStringList Lines(std::initializer_list<const char*> texts)
{
    QStringList lines;
    for (const char* text : texts)
        lines.append(QString::fromLatin1(text));
    return lines;
}

} // namespace

TEST(CobolCheckRules, EachRuleRewritesOnlyItsPhraseInPlace)
{
    const QStringList member = Lines({
        "               ORGANIZATION IS TRANSACTION",
        "               RECORD KEY IS EXTERNALLY-DESCRIBED-KEY",
        "                   TIMES INDICATOR 1.",
        "                   FORMAT IS \"SFL01\"",
        "                   INDICATORS ARE WS-INDICATORS",
        "           READ SUBFILE SCREENFILE NEXT MODIFIED RECORD",
        "               AT END",
        "           END-READ.",
        "               REWRITE SUBFILE SCREEN-IMAGE",
        "               END-REWRITE.",
        "           MOVE 1 TO EXIT-SW.",
        "      * FORMAT IS \"SFL01\" in a comment stays",
    });
    // The key text goes in as it stands, which is why the second line is expected to end in K1 OF
    // REC.
    const auto out = cobolcheck::RewriteForGnuCobol(member, QStringLiteral("K1 OF REC"));
    ASSERT_EQ(out.lines.size(), member.size());
    EXPECT_EQ(out.lines[0], QStringLiteral("               ORGANIZATION IS RELATIVE"));
    EXPECT_EQ(out.lines[1], QStringLiteral("               RECORD KEY IS K1 OF REC"));
    // The period has to outlive the removed phrase, since it ends the COBOL sentence.
    EXPECT_EQ(out.lines[2], QStringLiteral("                   TIMES."));
    // A line that holds nothing but the clause becomes empty instead of being dropped; dropping it
    // would move the later lines up and break the size check above.
    EXPECT_EQ(out.lines[3], QString());
    EXPECT_EQ(out.lines[4], QString());
    EXPECT_EQ(out.lines[5], QStringLiteral("           READ SCREENFILE NEXT RECORD"));
    EXPECT_EQ(out.lines[8], QStringLiteral("               REWRITE SCREEN-IMAGE"));
    // EXIT-SW stands after the period of END-REWRITE, so the sentence touched by the REWRITE rule
    // has already ended here.
    EXPECT_EQ(out.lines[10], member[10]);
    EXPECT_EQ(out.lines[11], member[11]);

    const QMap<int, QString> expected = {
        {1, QStringLiteral("transaction-file")},
        {2, QStringLiteral("externally-described-key")},
        {3, QStringLiteral("indicator-clause")},
        {4, QStringLiteral("format-clause")},
        {5, QStringLiteral("indicators-clause")},
        // A subfile statement touches its sentence.
        {6, QStringLiteral("subfile-read")},
        {7, QStringLiteral("subfile-read")},
        {8, QStringLiteral("subfile-read")},
        {9, QStringLiteral("subfile-write")},
        {10, QStringLiteral("subfile-write")},
    };
    EXPECT_EQ(out.touched, expected);
}

TEST(CobolCheckCopybooks, FormsFollowTheFieldsUsage)
{
    // Length counts all digits, so 9 with 2 decimals leaves 9 - 2 = 7 before the point:
    // S9(7)V9(2).
    EXPECT_EQ(cobolcheck::DatabaseCopybook(
                  QStringLiteral("REC"), {{QStringLiteral("AMT"), 9, 2, true}, {QStringLiteral("NAM"), 5, 0, false}}),
        Lines({"           05  REC.", "               06  AMT PIC S9(7)V9(2).", "               06  NAM PIC X(5)."}));

    // A subfile record's output field comes back on input; a plain record's does not.
    const QStringList dds = Lines({
        "     A          R SFL                       SFL",
        "     A            OPT            1A  B  9  7",
        "     A            NAM            5A  O  9 10",
        "     A          R DET",
        "     A            NAM            5A  O  9 10",
        "     A            NUM            5S 2B 10 10",
    });
    // The resolver is empty, so each field here has to carry its own length. The expected X(10) is
    // the size of the longest group, DET-O with 5 + 5; the SFL groups need only 1 + 5 = 6. Usage B
    // puts a field in both groups.
    const QStringList copybook = cobolcheck::DeviceCopybook(QStringLiteral("DSP"), dds, {}, false);
    EXPECT_EQ(copybook,
        Lines({
            "           05  DSP-RECORD PIC X(10).",
            "           05  SFL-I REDEFINES DSP-RECORD.",
            "               06  OPT PIC X(1).",
            "               06  NAM PIC X(5).",
            "           05  SFL-O REDEFINES DSP-RECORD.",
            "               06  OPT PIC X(1).",
            "               06  NAM PIC X(5).",
            "           05  DET-I REDEFINES DSP-RECORD.",
            "               06  NUM PIC S9(3)V9(2).",
            "           05  DET-O REDEFINES DSP-RECORD.",
            "               06  NAM PIC X(5).",
            "               06  NUM PIC S9(3)V9(2).",
        }));
    // A printer file has output forms only.
    const QStringList print = cobolcheck::DeviceCopybook(QStringLiteral("PRT"), dds.mid(3), {}, true);
    // The list now starts at the DET record, as mid(3) drops the three lines of SFL. The blank in
    // the filter ties the match to the end of a group's name.
    EXPECT_EQ(print.filter(QStringLiteral("-I ")).size(), 0);
    EXPECT_EQ(print.filter(QStringLiteral("DET-O")).size(), 1);
}

TEST(CobolCheckCompiler, FindsAFaultAtItsLine)
{
    // FAIL returns from the test, so a machine without cobc shows a failure and not a skipped
    // test.
    if (!cobolcheck::Available())
        FAIL() << "cobc is not installed: scripts/setup installs gnucobol3";
    // The folder is deleted when this object goes out of scope, so it has to live through both
    // runs of the compiler.
    QTemporaryDir copybooks;
    ASSERT_TRUE(copybooks.isValid());
    ASSERT_TRUE(cobolcheck::WriteCopybook(copybooks.path(), QStringLiteral("DATAF"),
        cobolcheck::DatabaseCopybook(QStringLiteral("REC"), {{QStringLiteral("FLD"), 3, 0, false}})));
    QStringList member = Lines({
        "       IDENTIFICATION DIVISION.",
        "       PROGRAM-ID. T1.",
        "       DATA DIVISION.",
        "       WORKING-STORAGE SECTION.",
        "       01  AREA1.",
        "           COPY DDS-ALL-FORMATS OF DATAF.",
        "       PROCEDURE DIVISION.",
        "           MOVE SPACES TO FLD OF REC.",
        "           GOBACK.",
    });
    // The passing run is the baseline: FLD OF REC resolves only through the copybook, and the
    // failure further down can then come only from the one line that is exchanged.
    auto result = cobolcheck::Check(member, copybooks.path());
    ASSERT_TRUE(result.ran);
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    EXPECT_TRUE(result.errors.isEmpty());

    // Index 7 is the eighth line, hence the 8 expected below.
    member[7] = QStringLiteral("           MOVE SPACES TO NOSUCH OF REC.");
    result = cobolcheck::Check(member, copybooks.path());
    ASSERT_TRUE(result.ran);
    EXPECT_NE(result.exitCode, 0);
    ASSERT_FALSE(result.errors.isEmpty()) << result.output.toStdString();
    EXPECT_EQ(result.errors.first().line, 8);
}

// A name a host compiler reserves fails where a dialect reserves it, and the list of the host's
// words finds it whatever the dialect says.
TEST(CobolCheckCompiler, AReservedNameIsFoundByTheDialectsAndTheHostsList)
{
    if (!cobolcheck::Available())
        FAIL() << "cobc is not installed: scripts/setup installs gnucobol3";
    // The name appears as a data item, as the start of a paragraph name and as a subscripted
    // operand. One entry is expected for INDIC, so INDIC-END must not count as the reserved word,
    // and the use in MOVE must not add a second entry.
    const auto member = [](const char* name) {
        const QString n = QString::fromLatin1(name);
        return QStringList{
            QStringLiteral("       IDENTIFICATION DIVISION."),
            QStringLiteral("       PROGRAM-ID. T2."),
            QStringLiteral("       DATA DIVISION."),
            QStringLiteral("       WORKING-STORAGE SECTION."),
            QStringLiteral("       01  WS-AREA."),
            QStringLiteral("           05  %1   PIC X OCCURS 9 TIMES.").arg(n),
            QStringLiteral("       PROCEDURE DIVISION."),
            QStringLiteral("       %1-END.").arg(n),
            QStringLiteral("           MOVE SPACE TO %1(3)").arg(n),
            QStringLiteral("           GOBACK."),
        };
    };
    EXPECT_EQ(cobolcheck::ReservedNamesDefined(member("INDIC")), QStringList{QStringLiteral("INDIC")});
    EXPECT_TRUE(cobolcheck::ReservedNamesDefined(member("INDTB")).isEmpty());
    EXPECT_TRUE(cobolcheck::HostReservedWords().contains(QStringLiteral("SUBFILE")));
    // The lower bound catches a word list that was read empty or cut short.
    EXPECT_GT(cobolcheck::HostReservedWords().size(), 300);

    // The member has no COPY, so an empty folder will do as the copy path.
    QTemporaryDir none;
    const auto reserved = cobolcheck::Check(member("INDIC"), none.path(), QStringLiteral("mf"));
    ASSERT_TRUE(reserved.ran);
    EXPECT_NE(reserved.exitCode, 0);
    // The exit code is non-zero for any error, so the message has to show that the reserved word
    // was the cause.
    EXPECT_TRUE(reserved.output.contains(QStringLiteral("reserved word"))) << reserved.output.toStdString();
    // INDTB differs from the failing member in the name alone, which shows that the rest of the
    // text compiles in each dialect.
    for (const QString& dialect : cobolcheck::ReservingDialects()) {
        SCOPED_TRACE(dialect.toStdString());
        const auto fine = cobolcheck::Check(member("INDTB"), none.path(), dialect);
        ASSERT_TRUE(fine.ran);
        EXPECT_EQ(fine.exitCode, 0) << fine.output.toStdString();
    }
}
