// From the DDS source of a join logical file to diagram content: the summary of the join
// file, the nodes and relations built from it, and the entries it selects and keys.

#include "loupe/model/dds_model_builder.h"
#include "loupe/model/diagram_builder.h"
#include "model_fixtures.h"
#include "testsupport/golden_file.h"

#include <gtest/gtest.h>

using namespace loupe;
using platform::LocalizedMessage;

namespace {

// Splitting keeps empty parts, so a file that ends in a newline gives one last empty line, and the
// builder is run on that line too.
QStringList JoinLfLines()
{
    return QString::fromUtf8(testsupport::ReadTestData(QStringLiteral("CUSTORDJ.lf"))).split(u'\n');
}

// An LF over the given JFILE text with the given statements after the R line.
QStringList Lf(const char* jfile, std::initializer_list<const char*> statements = {})
{
    // The literal keeps the fixed columns of the source: A in column 6, R in column 17, the format
    // name from column 19 and the keyword from column 45. Blanks added or removed here would move
    // JFILE out of the keyword area.
    QStringList lines{
        QStringLiteral("     A          R JOINR                     JFILE(%1)").arg(QString::fromLatin1(jfile))};
    // Statements are appended exactly as given, so a caller has to write each one with its own
    // column padding.
    for (const char* statement : statements)
        lines.append(QString::fromLatin1(statement));
    return lines;
}

// The library list gets one null string per file, which keeps it as long as the file list. Field
// sources, keys and select/omit groups stay empty, so a test using this helper sees the effect of
// files and joins alone.
DdsFileSummary Summary(QStringList files, QList<JoinSpec> joins, bool joinDefaults = false)
{
    return DdsFileSummary(
        QStringLiteral("R"), files, QStringList(files.size(), QString()), std::move(joins), {}, {}, {}, joinDefaults);
}

// Expected messages are made through the same factory type as the real ones, so comparing lists
// checks the key and the arguments, not a translated text.
LocalizedMessage Message(const char* key, QVariantList arguments)
{
    return LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

// Writes each pair as LEFT=RIGHT in the relation's own order, so a comparison catches swapped
// sides and reordered pairs as well as missing ones.
QStringList PairTexts(const RelationLink& relation)
{
    QStringList pairs;
    for (const FieldPair& pair : relation.Pairs())
        pairs.append(pair.Left() + u'=' + pair.Right());
    return pairs;
}

} // namespace

TEST(DdsModelBuilder, JoinFileSummary)
{
    const std::optional<DdsFileSummary> summary = DdsModelBuilder::BuildFromSources(JoinLfLines());
    // The assertion ends the test when there is no summary; the next line dereferences the
    // optional.
    ASSERT_TRUE(summary.has_value());
    EXPECT_TRUE(testsupport::MatchesGoldenFile(QStringLiteral("CUSTORDJ.summary"), summary->ToString().toUtf8()));
}

TEST(DdsModelBuilder, FilesJoinsFieldSourcesAndRules)
{
    // A format based on PFILE is not a join file and gives no summary, and neither does an empty
    // source.
    EXPECT_FALSE(DdsModelBuilder::BuildFromSources(
        QStringList{QStringLiteral("     A          R CUSTREC                   PFILE(CUSTMAST)")}));
    EXPECT_FALSE(DdsModelBuilder::BuildFromSources({}));

    // Each row gives a JFILE text, the library expected per file and the common one. A file
    // without a qualifier takes an empty library, which is enough to leave no common library:
    // LIBA/CUST ORD gives LIBA and an empty text. Names are upper-cased first, so liba and LIBA
    // count as the same.
    const struct {
        const char* jfile;
        QStringList libraries;
        const char* common;
    } libraries[] = {
        {"LIBA/CUST LIBA/ORD", {QStringLiteral("LIBA"), QStringLiteral("LIBA")}, "LIBA"},
        {"LIBA/CUST ORD", {QStringLiteral("LIBA"), QStringLiteral("")}, ""},
        {"liba/cust LIBA/ORD", {QStringLiteral("LIBA"), QStringLiteral("LIBA")}, "LIBA"},
        {"LIBA/CUST LIBB/ORD", {QStringLiteral("LIBA"), QStringLiteral("LIBB")}, ""},
    };
    for (const auto& l : libraries) {
        // Dereferenced unchecked, so every row needs a JFILE that yields a summary.
        const DdsFileSummary summary = *DdsModelBuilder::BuildFromSources(Lf(l.jfile));
        EXPECT_EQ(summary.Files(), (QStringList{QStringLiteral("CUST"), QStringLiteral("ORD")})) << l.jfile;
        EXPECT_EQ(summary.Libraries(), l.libraries) << l.jfile;
        EXPECT_EQ(summary.CommonLibrary(), QString::fromLatin1(l.common)) << l.jfile;
        EXPECT_TRUE(summary.HasSeveral());
    }

    // JFLD before the first JOIN and a join of an unknown file are dropped with their pairs.
    const DdsFileSummary joins = *DdsModelBuilder::BuildFromSources(Lf("A/CUST A/ORD",
        {"     A                                      JFLD(X Y)",
            "     A          J                           JOIN(1 3)",
            "     A                                      JFLD(A B)",
            "     A          J                           JOIN(CUST a/ord)",
            "     A                                      JFLD(cusno cusno)",
            "     A                                      JDUPSEQ(orddat)"}));
    // JOIN(1 3) names a third file where JFILE lists two, so that join goes and its JFLD(A B) with
    // it. JOIN(CUST a/ord) resolves by name to files 1 and 2, and the JFLD and JDUPSEQ after it
    // belong to that join, with their field names upper-cased.
    EXPECT_EQ(joins.Joins(),
        QList<JoinSpec>{JoinSpec(
            1, 2, {JoinFieldPair(QStringLiteral("CUSNO"), QStringLiteral("CUSNO"))}, QStringLiteral("ORDDAT"))});

    // File numbers count from 1, which leaves 0 free to mean that nothing matched: 3 is out of
    // range for two files, and C is not in the list.
    EXPECT_EQ(DdsModelBuilder::ResolveFileIndex(QStringLiteral("2"), {QStringLiteral("A"), QStringLiteral("B")}), 2);
    EXPECT_EQ(DdsModelBuilder::ResolveFileIndex(QStringLiteral("3"), {QStringLiteral("A"), QStringLiteral("B")}), 0);
    // The library qualifier and the case are ignored when a file is looked up by name, so lib/b
    // finds B.
    EXPECT_EQ(
        DdsModelBuilder::ResolveFileIndex(QStringLiteral("lib/b"), {QStringLiteral("A"), QStringLiteral("B")}), 2);
    EXPECT_EQ(DdsModelBuilder::ResolveFileIndex(QStringLiteral("C"), {QStringLiteral("A"), QStringLiteral("B")}), 0);

    // An ALL statement takes no condition, and the comparison lines after it add nothing.
    const DdsFileSummary all = *DdsModelBuilder::BuildFromSources(Lf("A B",
        {"     A            F1", "     A          S                           ALL",
            "     A            F1                        COMP(EQ 1)",
            "     A          O F2                        RANGE(10 20)"}));
    // Only the first F1 line is a field. The second has the same blank type but follows the ALL
    // statement, so it is read as part of the selection and must not be counted.
    EXPECT_EQ(all.Fields().size(), 1);
    // The groups keep source order, and RANGE carries the operator EQ although the statement
    // writes none.
    EXPECT_EQ(all.SelectOmit(),
        (QList<EntryGroupList>{EntryGroupList::CreateAll(SelectOmitKind::Select),
            EntryGroupList(SelectOmitKind::Omit,
                {EntryGroup(QStringLiteral("F2"), ConditionKind::Range, QStringLiteral("EQ"),
                    QStringList{QStringLiteral("10"), QStringLiteral("20")}, true, QStringLiteral(""))})}));
}

// What a model does not keep (a key's keywords, a field's heading and text) is named as the
// source writes it; the format's text, else the file's, is the description.
TEST(DdsModelBuilder, WhatTheModelDoesNotKeepIsNamedAsWritten)
{
    // Puts the type in column 17, the name from column 19 and the keywords from column 45. Padding
    // never truncates, so a name of more than 26 characters would push the keywords to the right.
    const auto line = [](char type, const char* name, const char* keywords) {
        const QString start = QStringLiteral("     A").leftJustified(16, u' ') + QChar::fromLatin1(type) + u' '
            + QString::fromLatin1(name);
        return start.leftJustified(44, u' ') + QString::fromLatin1(keywords);
    };
    // Position decides who owns a TEXT: the one before the R line is the file's, the one right
    // after it the format's, and the one below CITY belongs to that field.
    const QStringList lines{
        line(' ', "", "TEXT('File text')"),
        line('R', "JOINR", "JFILE(CUST ORD)"),
        line(' ', "", "TEXT('Customer''s orders')"),
        line('J', "", "JOIN(CUST ORD)"),
        line(' ', "", "JFLD(CUSNO CUSNO)"),
        line(' ', "CUSNO", "JREF(CUST)"),
        line(' ', "CITY", "COLHDG('Customer' 'city')"),
        line(' ', "", "TEXT('Where')"),
        line(' ', "ORDNO", ""),
        line('K', "ORDNO", "DESCEND"),
        line('K', "CUSNO", ""),
    };
    const DdsFileSummary summary = *DdsModelBuilder::BuildFromSources(lines);
    // Keys follow the order of the K lines, not of the fields, and come without DESCEND.
    EXPECT_EQ(summary.Keys(), (QStringList{QStringLiteral("ORDNO"), QStringLiteral("CUSNO")}));
    EXPECT_EQ(summary.Text(), QStringLiteral("Customer's orders"));
    // The quotes stay as the source has them. JREF and the join keywords are not listed, nor is
    // the plain key CUSNO, which has no keyword to lose.
    EXPECT_EQ(summary.NotCarried(),
        (QStringList{QStringLiteral("CITY COLHDG('Customer' 'city')"), QStringLiteral("CITY TEXT('Where')"),
            QStringLiteral("K ORDNO DESCEND")}));
    // Without a format text the file's holds; without either, none.
    QStringList withoutFormatText = lines;
    // Index 2 is the format's TEXT. Taking mid(1) of the result then drops the file's TEXT at
    // index 0 as well.
    withoutFormatText.removeAt(2);
    EXPECT_EQ(DdsModelBuilder::BuildFromSources(withoutFormatText)->Text(), QStringLiteral("File text"));
    EXPECT_EQ(DdsModelBuilder::BuildFromSources(withoutFormatText.mid(1))->Text(), QString());
}

TEST(DiagramBuilder, NodesAndRelationsFromTheSummary)
{
    // There is no table for B, and C is defined in upper case while the summary says c, so the
    // lookup has to ignore case.
    const QList<TableDefinition> tables{fixtures::Table("A", {fixtures::Field("ID"), fixtures::Field("X")}),
        fixtures::Table("C", {fixtures::Field("ID"), fixtures::Field("SEQ")})};
    const QString a = QStringLiteral("A");
    const QString b = QStringLiteral("B");
    const QString c = QStringLiteral("c");
    const auto pair = [](const char* left, const char* right) {
        return JoinFieldPair(QString::fromLatin1(left), QString::fromLatin1(right));
    };

    // A file without its table; a join to it; a join with a bad first pair.
    const DiagramBuildResult result = DiagramBuilder::Build(
        Summary({a, b, c},
            {JoinSpec(1, 2, {pair("ID", "ID")}, {}),
                JoinSpec(1, 3, {pair("NOPE", "ID"), pair("ID", "ID"), pair("X", "SEQ")}, QStringLiteral("GONE")),
                JoinSpec(3, 1, {pair("A", "B")}, {})}),
        tables);
    // The lines below index both nodes, so a wrong count has to stop the test here.
    ASSERT_EQ(result.Nodes().size(), 2);
    EXPECT_TRUE(result.Nodes()[0]->IsPrimary());
    EXPECT_FALSE(result.Nodes()[1]->IsPrimary());
    EXPECT_EQ(result.Nodes()[0]->ColorIndex(), 1);
    // The colour follows the file's place in JFILE, not the node's place in the result: c is the
    // second node but the third file.
    EXPECT_EQ(result.Nodes()[1]->ColorIndex(), 3);
    EXPECT_EQ(result.Nodes()[1]->X(), 0);
    // Join 1-2 has no node for B, and join 3-1 loses its only pair, so neither becomes a relation.
    // Join 1-3 drops NOPE=ID and lives on with the other two pairs.
    ASSERT_EQ(result.Relations().size(), 1);
    EXPECT_EQ(PairTexts(*result.Relations()[0]), (QStringList{QStringLiteral("ID=ID"), QStringLiteral("X=SEQ")}));
    EXPECT_EQ(result.Relations()[0]->Kind(), RelationKind::Inner);
    // GONE is not a field of C, so the order is left empty, and the list below holds no message
    // about it.
    EXPECT_EQ(result.Relations()[0]->DuplicateOrder(), QStringLiteral(""));
    // Missing tables are reported first, then the joins in their own order.
    EXPECT_EQ(result.Messages(),
        (QList<LocalizedMessage>{Message(DiagramBuilder::TableMissingKey, {b}),
            Message(DiagramBuilder::JoinFilesMissingKey, {1, 2}),
            Message(DiagramBuilder::JoinFieldMissingKey, {QStringLiteral("NOPE=ID")}),
            Message(DiagramBuilder::JoinFieldMissingKey, {QStringLiteral("A=B")})}));

    // Nine known files: the ninth's colour is 1 again; join defaults make every join outer.
    QStringList nine;
    for (int i = 0; i < 9; ++i)
        nine.append(a);
    const DiagramBuildResult many
        = DiagramBuilder::Build(Summary(nine, {JoinSpec(1, 9, {pair("ID", "ID")}, QStringLiteral("X"))}, true), tables);
    // One table listed nine times gives nine nodes; repeated files are not merged.
    EXPECT_EQ(many.Nodes().size(), 9);
    EXPECT_EQ(many.Nodes()[8]->ColorIndex(), 1);
    EXPECT_EQ(many.Relations()[0]->Kind(), RelationKind::LeftOuter);
    EXPECT_EQ(many.Relations()[0]->DuplicateOrder(), QStringLiteral("X"));
    EXPECT_FALSE(DiagramBuilder::Build(Summary({b}, {}), tables).HasNodes());
}

TEST(DiagramBuilder, FieldSelectionNamesAndKeys)
{
    // The entries come out as A.ID, A.NAME, B.ID and B.CODE at indexes 0 to 3, which the checks
    // below rely on.
    const auto a = fixtures::Node("A", {QStringLiteral("ID"), QStringLiteral("NAME")});
    const auto b = fixtures::Node("B", {QStringLiteral("ID"), QStringLiteral("CODE")});
    const QList<ModelEntryPtr> entries = fixtures::EntriesOf({a, b});
    // A key position set beforehand shows that applying the selection clears old keys: CODE is no
    // key in the summary and ends at 0.
    entries[3]->SetKeyPosition(4);
    // The last argument of a field source is the file number. ID names file 2, so only B's ID is
    // included; NAME with 0 is looked for without a file; CODE with 7, beyond the two files, is
    // still found.
    const DdsFileSummary summary(QStringLiteral("R"), {QStringLiteral("A"), QStringLiteral("B")}, {}, {},
        {JoinFieldSource(QStringLiteral("ID"), {}, 2),
            JoinFieldSource(QStringLiteral("CUSNAME"), QStringLiteral("NAME"), 0),
            JoinFieldSource(QStringLiteral("CODE"), {}, 7), JoinFieldSource(QStringLiteral("LOST"), {}, 1)},
        {QStringLiteral("MISSING"), QStringLiteral("cusname"), QStringLiteral("ID")}, {}, false);
    const QStringList notFound = DiagramBuilder::ApplyFieldSelection(entries, summary);
    // Unfound fields come before unfound keys, whatever their names.
    EXPECT_EQ(notFound, (QStringList{QStringLiteral("LOST"), QStringLiteral("MISSING")}));
    EXPECT_FALSE(entries[0]->IsIncluded());
    EXPECT_TRUE(entries[2]->IsIncluded());
    // A name is stored only when it differs from the table's field, so CODE keeps an empty one.
    EXPECT_EQ(entries[1]->Name(), QStringLiteral("CUSNAME"));
    EXPECT_EQ(entries[3]->Name(), QStringLiteral(""));
    // The counter moves on only on a match: the first key found gets 1.
    EXPECT_EQ(entries[1]->KeyPosition(), 1);
    // The key ID goes to B's entry, the included one, and not to A's ID, which comes earlier in
    // the list.
    EXPECT_EQ(entries[2]->KeyPosition(), 2);
    EXPECT_EQ(entries[3]->KeyPosition(), 0);
}
