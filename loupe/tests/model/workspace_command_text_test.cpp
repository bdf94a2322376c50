// The commands and statements of the workspace operations: their texts, the batches of the
// member's lines and the names they refuse.

#include "loupe/model/host_text_rules.h"
#include "loupe/model/workspace_command_text.h"

#include "model_fixtures.h"

#include <gtest/gtest.h>

using namespace loupe;
using T = WorkspaceCommandText;

TEST(WorkspaceCommandText, BuildsEachCommand)
{
    // The cut to 50 characters happens before the apostrophes are doubled. The expected text ends
    // at "more th", and with the extra apostrophe 51 characters stand between the quotes.
    const QString it = QStringLiteral("It's a customer file with a description of more than fifty characters");
    // Lower case and the blanks around the library are deliberate: in the commands below the names
    // must appear trimmed and in upper case.
    const DocumentSource source(QStringLiteral("custlf"), QString(), QStringLiteral(" mylib "),
        QStringLiteral("qddssrc"), QStringLiteral("Customer's file"), DocumentSourceKind::Join);
    struct Case {
        QString actual;
        const char* expected;
    };
    // An empty text leaves out the TEXT parameter altogether. CreateFile takes the target library
    // separately from the source, so a file can be created in QTEMP while SRCFILE still points to
    // MYLIB.
    const Case cases[] = {
        {T::FileCheck(QStringLiteral("mylib"), QStringLiteral("custlf")), "CHKOBJ OBJ(MYLIB/CUSTLF) OBJTYPE(*FILE)"},
        {T::MemberCheck(QStringLiteral("mylib"), QStringLiteral("qddssrc"), QStringLiteral("custlf")),
            "CHKOBJ OBJ(MYLIB/QDDSSRC) OBJTYPE(*FILE) MBR(CUSTLF)"},
        {T::AddMember(QStringLiteral("mylib"), QStringLiteral("qddssrc"), QStringLiteral("custlf"), it),
            "ADDPFM FILE(MYLIB/QDDSSRC) MBR(CUSTLF) SRCTYPE(LF) TEXT('It''s a customer file with a description of more "
            "th')"},
        {T::AddMember(QStringLiteral("mylib"), QStringLiteral("qddssrc"), QStringLiteral("custlf"), QString()),
            "ADDPFM FILE(MYLIB/QDDSSRC) MBR(CUSTLF) SRCTYPE(LF)"},
        {T::RemoveMember(QStringLiteral("mylib"), QStringLiteral("qddssrc"), QStringLiteral("custlf")),
            "RMVM FILE(MYLIB/QDDSSRC) MBR(CUSTLF)"},
        {T::RenameMember(
             QStringLiteral("mylib"), QStringLiteral("qddssrc"), QStringLiteral("custlf"), QStringLiteral("$lpold1")),
            "RNMM FILE(MYLIB/QDDSSRC) MBR(CUSTLF) NEWMBR($LPOLD1)"},
        {T::CreateSourceAlias(QStringLiteral("mylib"), QStringLiteral("qddssrc"), QStringLiteral("custlf")),
            "CREATE ALIAS QTEMP.MBRWRIT FOR MYLIB.QDDSSRC(CUSTLF)"},
        {T::DropAliasStatement(), "DROP ALIAS QTEMP.MBRWRIT"},
        {T::CreateFile(source.Library(), source),
            "CRTLF FILE(MYLIB/CUSTLF) SRCFILE(MYLIB/QDDSSRC) SRCMBR(CUSTLF) TEXT('Customer''s file')"},
        {T::CreateFile(QStringLiteral("QTEMP"), source.WithText(QString())),
            "CRTLF FILE(QTEMP/CUSTLF) SRCFILE(MYLIB/QDDSSRC) SRCMBR(CUSTLF)"},
        {T::DeleteFile(QStringLiteral("mylib"), QStringLiteral("custlf")), "DLTF FILE(MYLIB/CUSTLF)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, QString::fromLatin1(c.expected));
    // These lengths guard the fixed parts of the statements. The drop, for instance, is 11
    // characters plus the 13 of the alias name, which makes 24.
    EXPECT_EQ(QString::fromLatin1(T::InsertHead).size(), 58);
    EXPECT_EQ(QString::fromLatin1(T::WriteAlias).size(), 13);
    EXPECT_EQ(T::DropAliasStatement().size(), 24);
}

TEST(WorkspaceCommandText, BatchesTheLinesIntoInsertsOfAtMostOneThousandCharacters)
{
    QStringList lines;
    // Every line is filled up to exactly 80 characters, so the row length used below can be worked
    // out.
    for (int i = 0; i < 300; ++i)
        lines.append(
            QStringLiteral("     A            FIELD%1").arg(i, 3, 10, QLatin1Char('0')).leftJustified(80, u'x'));
    // This line already contains doubled apostrophes. They are data, so each is doubled once more
    // and It''s is written with four.
    lines[7] = QStringLiteral("     A                                      TEXT('It''s')");
    // The date goes into every row as 240315; the time of day does not appear.
    const QStringList statements = T::InsertSourceLines(lines, QDateTime(QDate(2024, 3, 15), QTime(9, 0)));
    const QString head = QString::fromLatin1(T::InsertHead);
    QStringList rows;
    for (qsizetype i = 0; i < statements.size(); ++i) {
        ASSERT_TRUE(statements[i].startsWith(head));
        // The limit covers the rows only, not the head of the statement.
        const QString part = statements[i].mid(head.size());
        EXPECT_LE(part.size(), T::MaxInsertRows);
        // A row of an 80-character line takes 100 characters.
        if (i + 1 < statements.size()) {
            EXPECT_GT(part.size() + 2 + 100, T::MaxInsertRows) << "a batch is filled before the next starts";
        }
        // Splitting at the separator works because none of the test lines contains it. The total
        // then shows that no line was lost or repeated between batches.
        rows += part.split(QStringLiteral("), ("));
    }
    EXPECT_EQ(rows.size(), 300);
    EXPECT_TRUE(
        statements.front().mid(head.size()).startsWith(QStringLiteral("(1.00, 240315, '     A            FIELD000")));
    EXPECT_TRUE(statements.join(u'\n').contains(
        QStringLiteral("(8.00, 240315, '     A                                      TEXT(''It''''s'')')")));
    EXPECT_TRUE(statements.back().endsWith(QStringLiteral("')")));

    // The first row exceeds the limit by itself. It is neither cut nor dropped but sent alone, and
    // B starts the next statement.
    const QStringList long1
        = T::InsertSourceLines({QString(1200, u'A'), QStringLiteral("B")}, QDateTime::currentDateTime());
    ASSERT_EQ(long1.size(), 2) << "a row longer than a batch stands alone";
    // An insert without rows would be no valid statement, so no lines give no statements.
    EXPECT_TRUE(T::InsertSourceLines({}, QDateTime::currentDateTime()).isEmpty());
}

TEST(WorkspaceCommandText, RefusesNamesThatCarryParameters)
{
    const DocumentSource source = fixtures::Source();
    // The bracket in the name would close OBJ early and add a parameter to the command, so the
    // name is refused, not quoted.
    EXPECT_THROW(T::FileCheck(QStringLiteral("A) AUT(*ALL"), QStringLiteral("CUSTLF")), HostTextError);
    EXPECT_THROW(
        T::MemberCheck(QStringLiteral("MYLIB"), QStringLiteral("QDDSSRC"), QStringLiteral("M\r\nQUIT")), HostTextError);
    // The description is free text and may hold apostrophes, but a line break is refused there as
    // well.
    EXPECT_THROW(
        T::AddMember(QStringLiteral("MYLIB"), QStringLiteral("QDDSSRC"), QStringLiteral("M"), QStringLiteral("a\nb")),
        HostTextError);
    // The source's own names are checked too, not only the library passed beside it.
    EXPECT_THROW(
        T::CreateFile(QStringLiteral("MYLIB"), source.WithSourceFile(QStringLiteral("Q) AUT(*ALL"))), HostTextError);
    // The new name is held to the same rule as the old one.
    EXPECT_THROW(T::RenameMember(QStringLiteral("MYLIB"), QStringLiteral("QDDSSRC"), QStringLiteral("M"),
                     QStringLiteral("X) MBR(Y")),
        HostTextError);
}
