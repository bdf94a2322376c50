// The file analysis workflow: decoding local files, the kind of each fixture member, the names
// each kind refers to, and requests that pass their own check.

#include "fixture_files.h"

#include "loupe/analysis/object_name_rules.h"
#include "loupe/analysis/source_member_workflow.h"

#include <gtest/gtest.h>

using namespace loupe;

namespace {

// Takes the same way as a local file: the raw bytes are decoded into lines, and the name and kind
// are then derived from the path and those lines.
SourceMemberRef Fixture(const char* name)
{
    const QString path = fixtures::Path(QString::fromLatin1(name));
    return SourceMemberWorkflow::FromFile(
        path, SourceMemberWorkflow::DecodeLines(fixtures::Bytes(QString::fromLatin1(name))));
}

// The order matters: the request test below expects the physical file CUSTMAST.pf at index 4.
const char* const AllFixtures[] = {"ordent_fixed.rpgle", "cusinq.rpg", "ordpost_blocks.rpgle", "custupd_free.sqlrpgle",
    "CUSTMAST.pf", "CUSTL1.lf", "ORDDSPF.dspf", "ORDPRTF.prtf", "ORDRPT.cbl", "ORDCLOSE.clle", "customer.sql"};

// A DDS-like line: the given character in column 6, then text from column 7.
QString At6(char c, const char* rest = "")
{
    // The character for column 6 is passed apart from the rest, so the rest can be laid out from
    // column 7.
    return QStringLiteral("     ") + QChar::fromLatin1(c) + QString::fromLatin1(rest);
}

} // namespace

TEST(SourceMemberWorkflow, DecodesUtf8WithoutItsMarkAndFallsBackToLatin1)
{
    // The mark is a literal of its own because a hex escape takes in all hex digits that follow,
    // and the letters of "caf" are such digits. Trailing blanks and tabs go, leading blanks stay
    // since columns carry meaning, and the empty lines at the end are dropped, which leaves two
    // lines.
    EXPECT_EQ(SourceMemberWorkflow::DecodeLines(QByteArray("\xEF\xBB\xBF"
                                                           "caf\xC3\xA9  \r\n  x\t\r\n\r\n \n")),
        (QStringList{QString::fromUtf8("caf\xC3\xA9"), QStringLiteral("  x")}));
    EXPECT_TRUE(SourceMemberWorkflow::DecodeLines(QByteArray("\xEF\xBB\xBF")).isEmpty());
    // The byte E9 followed by a line break is not valid UTF-8, so the whole text is read again as
    // Latin-1, where E9 is the same letter as C3 A9 in UTF-8.
    EXPECT_EQ(SourceMemberWorkflow::DecodeLines(QByteArray("caf\xE9\nB")),
        (QStringList{QString::fromUtf8("caf\xC3\xA9"), QStringLiteral("B")}));
    // Invalid after a mark: the mark is read as Latin-1 too, as the bytes came.
    EXPECT_EQ(SourceMemberWorkflow::DecodeLines(QByteArray("\xEF\xBB\xBF\xE9")).value(0).size(), 4);
    EXPECT_TRUE(SourceMemberWorkflow::DecodeLines(QByteArray()).isEmpty());
}

TEST(SourceMemberWorkflow, MemberNameIsTheFileNameUpToItsFirstStop)
{
    // Only the file name is searched for a stop, so the one in the directory /a.b/ has no effect.
    // Outer blanks are trimmed, while the inner one stays and makes a name that is no valid member
    // name; building a request deals with that.
    EXPECT_EQ(SourceMemberWorkflow::MemberNameFromPath(QStringLiteral("/src/ord.sav.rpgle")), QStringLiteral("ORD"));
    EXPECT_EQ(SourceMemberWorkflow::MemberNameFromPath(QStringLiteral("custmast")), QStringLiteral("CUSTMAST"));
    EXPECT_EQ(SourceMemberWorkflow::MemberNameFromPath(QStringLiteral("/a.b/ order entry .txt")),
        QStringLiteral("ORDER ENTRY"));
}

TEST(SourceMemberWorkflow, ClassifiesEveryKindOfSource)
{
    const std::pair<const char*, SourceMemberKind> fixtures[] = {
        {"ordent_fixed.rpgle", SourceMemberKind::Rpg},
        {"cusinq.rpg", SourceMemberKind::Rpg},
        {"ordpost_blocks.rpgle", SourceMemberKind::Rpg},
        {"custupd_free.sqlrpgle", SourceMemberKind::Rpg},
        {"CUSTMAST.pf", SourceMemberKind::PhysicalFile},
        {"CUSTL1.lf", SourceMemberKind::LogicalFile},
        {"ORDDSPF.dspf", SourceMemberKind::DisplayFile},
        {"ORDPRTF.prtf", SourceMemberKind::PrinterFile},
        {"ORDRPT.cbl", SourceMemberKind::Cobol},
        {"ORDCLOSE.clle", SourceMemberKind::Cl},
        {"customer.sql", SourceMemberKind::Sql},
    };
    // Each fixture is classified twice, under its own name and as member.txt, where the extension
    // gives no help.
    for (const auto& [name, kind] : fixtures) {
        const SourceMemberRef member = Fixture(name);
        EXPECT_EQ(member.Kind(), kind) << name;
        // The content decides, not the extension.
        EXPECT_EQ(SourceMemberWorkflow::Classify(QStringLiteral("member.txt"), member.Lines()),
            QString::fromLatin1(name) == QLatin1String("customer.sql") ? SourceMemberKind::Sql : kind)
            << name;
    }

    // The name only labels a failure; the path and the lines are what is classified.
    struct Case {
        const char* name;
        const char* path;
        QStringList lines;
        SourceMemberKind expected;
    };
    // DDS needs more than half of the lines, so 1 of 1 passes and 2 of 4 does not. Within DDS a
    // printer marker outranks both a screen position and the .dspf extension, and without either
    // marker the result is a physical file. The file name is mostly a last resort, as for
    // notes_CLLE.txt, but an .sql part in it wins even over a fixed-form RPG line. Blank content
    // stays Unknown whatever the extension says.
    const Case cases[] = {
        {"blank lines only", "x.rpgle", {QStringLiteral("  "), QString()}, SourceMemberKind::Unknown},
        {"one DDS line of one (1 x 2 > 1)", "x.txt", {At6('A', "          R REC")}, SourceMemberKind::PhysicalFile},
        {"half DDS is not DDS (2 x 2 = 4)", "x.txt",
            {At6('A', "          R REC"), At6('A', "            FLD"), QStringLiteral("x"), QStringLiteral("y")},
            SourceMemberKind::Unknown},
        {"a screen position beside a printer marker", "x.dspf",
            {At6('A', "                                 1 30'T'"),
                At6('A', "                                    SKIPB(1)")},
            SourceMemberKind::PrinterFile},
        {"a commented screen position", "x.txt",
            {At6('A', "*                                1 30"), At6('A', "          R REC")},
            SourceMemberKind::PhysicalFile},
        {"RPG under an SQL name", "custtbl.sql.rpgle", {At6('C', "                   CALL      'X'")},
            SourceMemberKind::Sql},
        // Free-form RPG without the fixed-form lines is no SQL, whatever declares it.
        {"free-form declarations only", "custlook.rpgle",
            {QStringLiteral("dcl-pr CustLookup extpgm('CUSTLOOKUP');"), QStringLiteral("  id char(10);"),
                QStringLiteral("end-pr;"), QStringLiteral("dcl-s total packed(9:2);"),
                QStringLiteral("callp CustLookup(id);")},
            SourceMemberKind::Rpg},
        {"**FREE with a prototype", "x.txt", {QStringLiteral("**FREE"), QStringLiteral("dcl-pr X extproc('X');")},
            SourceMemberKind::Rpg},
        {"an SQL RPG extension over free-form code", "orders.sqlrpgle",
            {QStringLiteral("exec sql select count(*) into :n from orders;"), QStringLiteral("EXTPGM('X')")},
            SourceMemberKind::Rpg},
        {"an SQL script stays SQL", "tables.sql",
            {QStringLiteral("CREATE PROCEDURE P() EXTERNAL NAME LIB/PGM EXTPROC"), QStringLiteral("  LANGUAGE RPGLE;")},
            SourceMemberKind::Sql},
        {"a marker in a comment line does not count", "x.txt", {QStringLiteral("      * DCL-DS in a comment")},
            SourceMemberKind::Unknown},
        {"CL needs a command beside PGM", "x.txt", {QStringLiteral("PGM"), QStringLiteral("ENDPGM")},
            SourceMemberKind::Unknown},
        {"CL first word after a label is not the program", "x.txt",
            {QStringLiteral("/* PGM */"), QStringLiteral("  MONMSG CPF0000")}, SourceMemberKind::Unknown},
        {"file name decides the rest", "notes_CLLE.txt", {QStringLiteral("hello")}, SourceMemberKind::Cl},
        {"an unknown name", "notes.txt", {QStringLiteral("hello")}, SourceMemberKind::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SourceMemberWorkflow::Classify(QString::fromLatin1(c.path), c.lines), c.expected) << c.name;
}

TEST(SourceMemberWorkflow, ReferencedNamesOfEachKindOnceWithoutTheMemberItself)
{
    // The lists are compared in order, so a changed sequence of names fails as well as a missing
    // one.
    const std::pair<const char*, QStringList> expected[] = {
        {"ORDRPT.cbl", {QStringLiteral("ORDHDR"), QStringLiteral("QSYSPRT"), QStringLiteral("ORDTOTAL")}},
        {"ORDCLOSE.clle",
            {QStringLiteral("ORDCTL"), QStringLiteral("ORDHDR"), QStringLiteral("ORDPOST"), QStringLiteral("ORDPURGE"),
                QStringLiteral("LASTRUN")}},
        {"cusinq.rpg",
            {QStringLiteral("CUSTMAST"), QStringLiteral("CUSDSP"), QStringLiteral("QPRINT"), QStringLiteral("CUSUPD"),
                QStringLiteral("CUSHST")}},
    };
    for (const auto& [name, names] : expected)
        EXPECT_EQ(SourceMemberWorkflow::ReferencedNames(Fixture(name)), names) << name;

    // Five calls leave two names. PGMA is the member itself, and so is LIB/PGMA once its library
    // is taken off; call pgmb repeats PGMB in another case.
    const SourceMemberRef selfCalling(QStringLiteral("pgma.clle"), QStringLiteral("PGMA"), SourceMemberKind::Cl,
        {QStringLiteral("CALL PGMA"), QStringLiteral("CALL PGMB"), QStringLiteral("call pgmb"),
            QStringLiteral("CALL PGM(LIB/PGMA)"), QStringLiteral("CALL PGMC")});
    EXPECT_EQ(SourceMemberWorkflow::ReferencedNames(selfCalling),
        (QStringList{QStringLiteral("PGMB"), QStringLiteral("PGMC")}));
    // Only the closed, non-empty literal in double quotes counts. The unclosed and the empty
    // literal, the call through a data name, the WORKSTN assignment and the COPY each add nothing.
    const SourceMemberRef cobol(QStringLiteral("x.cbl"), QStringLiteral("X"), SourceMemberKind::Cobol,
        {QStringLiteral("           CALL \"DQ\" USING A."), QStringLiteral("           CALL 'UNCLOSED"),
            QStringLiteral("           CALL ''."), QStringLiteral("           CALL WS-PGM."),
            QStringLiteral("           SELECT F ASSIGN TO WORKSTN."),
            QStringLiteral("           COPY DDSR-REC OF LIB-FILE.")});
    EXPECT_EQ(SourceMemberWorkflow::ReferencedNames(cobol), (QStringList{QStringLiteral("DQ")}));
}

TEST(SourceMemberWorkflow, MissingReferencesIgnoreCase)
{
    const SourceMemberRef program = Fixture("ORDRPT.cbl");
    // Named in lower case on purpose: it must still satisfy the reference to ORDHDR, so only the
    // other two names of ORDRPT.cbl remain, in their order of reference.
    const SourceMemberRef ordhdr(
        QStringLiteral("ordhdr.pf"), QStringLiteral("ordhdr"), SourceMemberKind::PhysicalFile, {});
    EXPECT_EQ(SourceMemberWorkflow::MissingReferences(program, {ordhdr, program}),
        (QStringList{QStringLiteral("QSYSPRT"), QStringLiteral("ORDTOTAL")}));
}

TEST(SourceMemberWorkflow, BuiltRequestsPassTheirOwnCheck)
{
    // All members are loaded before the first request is built, because each request receives the
    // complete list.
    QList<SourceMemberRef> members;
    for (const char* name : AllFixtures)
        members.append(Fixture(name));
    for (const SourceMemberRef& member : members) {
        const SourceAnalysisRequest request = SourceMemberWorkflow::BuildRequest(
            member, members, QStringLiteral("Review"), QString(), QString(), QString(), {});
        // The check returns a message and an empty one means success, so the key in the failure
        // text tells which rule was broken.
        EXPECT_TRUE(request.Validate().IsEmpty())
            << member.Path().toStdString() << ": " << request.Validate().Key().toStdString();
        EXPECT_EQ(request.Kind(), AnalysisTextTables::ToAnalysisKind(member.Kind()));
        // The list is taken over whole: the analysed member stays in it too, or the count would be
        // one lower.
        EXPECT_EQ(request.RelatedMembers().size(), members.size());
        // The note of a related member is the label of its kind, looked up here for CUSTMAST.pf.
        EXPECT_EQ(request.RelatedMembers()[4].Note(), AnalysisTextTables::KindLabel(SourceMemberKind::PhysicalFile));
    }
    // None of these gives a usable member name: a blank inside, a digit in front, letters outside
    // the allowed set, nothing before the first stop, and a name longer than the ten characters
    // the platform permits. The placeholder takes their place, so the request still passes its
    // check.
    for (const char* path : {"order entry.rpgle", "1st-try.cbl", "ÄÖÜ.clle", ".hidden", "averyveryverylongname.sql"}) {
        // The paths are decoded as UTF-8, unlike the plain ASCII names elsewhere, because one of
        // them holds umlauts.
        const SourceMemberRef member = SourceMemberWorkflow::FromFile(
            QString::fromUtf8(path), {QStringLiteral("     C                   RETURN")});
        const SourceAnalysisRequest request
            = SourceMemberWorkflow::BuildRequest(member, {}, QStringLiteral("Review"), {}, {}, {}, {});
        EXPECT_TRUE(request.Validate().IsEmpty()) << path << ": " << request.Validate().Key().toStdString();
        EXPECT_EQ(request.RelatedObject().Member(), ObjectNameRules::PlaceholderMember()) << path;
        EXPECT_TRUE(request.RelatedMembers().isEmpty());
    }
    const SourceAnalysisRequest cl
        = SourceMemberWorkflow::BuildRequest(Fixture("ORDCLOSE.clle"), {}, QStringLiteral("Review"), {}, {}, {}, {});
    // The source file follows from the kind, QCLSRC for CL, and the library is QTEMP, though the
    // call names neither.
    EXPECT_EQ(cl.RelatedObject(),
        QualifiedObjectName(QStringLiteral("QTEMP"), QStringLiteral("QCLSRC"), QStringLiteral("ORDCLOSE"), {}));
    EXPECT_EQ(cl.Kind(), AnalysisKind::Cl);
    // Member() carries the member name alone, while RelatedObject() above also has the library and
    // the source file.
    EXPECT_EQ(cl.Member(), QualifiedObjectName::ForMember(QStringLiteral("ORDCLOSE"), {}));
}
