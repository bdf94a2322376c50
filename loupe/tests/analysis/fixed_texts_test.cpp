// The fixed texts of the analysis that other parts (stored files, the prompt, the user interface)
// rely on: chosen once, kept at these lengths, and pinned word for word by golden files.

#include "loupe/ai/known_models.h"
#include "loupe/analysis/object_name_list_parser.h"
#include "loupe/analysis/object_name_rules.h"
#include "loupe/analysis/rpg_source_parser.h"
#include "loupe/analysis/source_analysis_preparation.h"
#include "loupe/analysis/source_language_detector.h"
#include "loupe/analysis/source_member_workflow.h"

#include <testsupport/fixed_texts.h>

#include <QMap>

#include <gtest/gtest.h>

using namespace loupe;

namespace {

// Builds an entry in which just the kind carries meaning; the rest is empty, false or None, with
// line number 1. That is enough for KindLabel, and the None device is what makes DeviceLabel empty
// in the test below.
ParsedSpecEntry Entry(ParsedEntryKind kind)
{
    return ParsedSpecEntry(kind, {}, 1, FileDevice::None, FileUsage::None, {}, false, false, {}, {}, {}, {});
}

} // namespace

TEST(AnalysisFixedTexts, KeepTheirWordsAndLengths)
{
    // Each row pairs a text with the length it must have, so a changed wording shows up here as
    // well as in the golden file. The last row combines two usages: two labels of 7 characters
    // with a separator of 2 between them, 16 in all.
    const testsupport::FixedText texts[] = {
        FIXED_TEXT(SourceLanguageDetector::LanguageLabel(SourceLanguage::RpgII), 18),
        FIXED_TEXT(SourceLanguageDetector::LanguageLabel(SourceLanguage::RpgIII), 17),
        FIXED_TEXT(SourceLanguageDetector::LanguageLabel(SourceLanguage::IleRpg), 28),
        FIXED_TEXT(SourceLanguageDetector::LanguageLabel(SourceLanguage::IleRpgFree), 29),
        FIXED_TEXT(SourceLanguageDetector::LanguageLabel(SourceLanguage::Unknown), 14),
        FIXED_TEXT(SourceLanguageDetector::LanguageGuidance(SourceLanguage::RpgII), 368),
        FIXED_TEXT(SourceLanguageDetector::LanguageGuidance(SourceLanguage::RpgIII), 492),
        FIXED_TEXT(SourceLanguageDetector::LanguageGuidance(SourceLanguage::IleRpg), 235),
        FIXED_TEXT(SourceLanguageDetector::LanguageGuidance(SourceLanguage::IleRpgFree), 206),
        FIXED_TEXT(SourceLanguageDetector::LanguageGuidance(SourceLanguage::Unknown), 328),
        FIXED_TEXT(ObjectNameRules::SourceFileNames()[0], 9),
        FIXED_TEXT(ObjectNameRules::SourceFileNames()[1], 7),
        FIXED_TEXT(ObjectNameRules::SourceFileNames()[2], 7),
        FIXED_TEXT(ObjectNameRules::SourceFileNames()[3], 6),
        FIXED_TEXT(ObjectNameRules::SourceFileNames()[4], 7),
        FIXED_TEXT(ObjectNameRules::SourceFileNames()[5], 7),
        FIXED_TEXT(ObjectNameEntry::KindLabel(ObjectReferenceKind::Call), 7),
        FIXED_TEXT(ObjectNameEntry::KindLabel(ObjectReferenceKind::BoundCall), 6),
        FIXED_TEXT(ObjectNameEntry::KindLabel(ObjectReferenceKind::CopyMember), 5),
        FIXED_TEXT(ObjectNameEntry::KindLabel(ObjectReferenceKind::DeclaredFile), 7),
        FIXED_TEXT(Entry(ParsedEntryKind::CopyMember).KindLabel(), 5),
        FIXED_TEXT(Entry(ParsedEntryKind::ExternalStructure).KindLabel(), 18),
        FIXED_TEXT(Entry(ParsedEntryKind::CalledProgram).KindLabel(), 7),
        FIXED_TEXT(Entry(ParsedEntryKind::File).KindLabel(), 7),
        FIXED_TEXT(ParsedSpecEntry::UsageLabel(FileUsage::Input), 7),
        FIXED_TEXT(ParsedSpecEntry::UsageLabel(FileUsage::Output), 9),
        FIXED_TEXT(ParsedSpecEntry::UsageLabel(FileUsage::Update), 13),
        FIXED_TEXT(ParsedSpecEntry::UsageLabel(FileUsage::Delete), 7),
        FIXED_TEXT(ParsedSpecEntry::UsageLabel(FileUsage::Input | FileUsage::Delete), 7 + 2 + 7),
    };
    testsupport::FixedTextTable table;
    table.AddAll(texts);
    // The comparison comes after all rows are added, because it takes the table as a whole. A
    // deliberate change of wording therefore needs both the length above and the golden file
    // updated.
    EXPECT_TRUE(table.MatchesGoldenFile(QStringLiteral("golden/analysis_fixed_texts.txt")));
    // Ties the list to the indexes 0 to 5 used above. A seventh name would otherwise be added
    // without its text being pinned.
    EXPECT_EQ(ObjectNameRules::SourceFileNames().size(), 6);
    EXPECT_EQ(ObjectNameRules::GenerationLabels().size(), 12);
    // A value outside the enumeration is labelled like a declared file, so an unexpected kind
    // still gets a readable label.
    EXPECT_EQ(ObjectNameEntry::KindLabel(ObjectReferenceKind(9)),
        ObjectNameEntry::KindLabel(ObjectReferenceKind::DeclaredFile));
    // The parser's kinds read as the reference list's.
    EXPECT_EQ(
        Entry(ParsedEntryKind::CopyMember).KindLabel(), ObjectNameEntry::KindLabel(ObjectReferenceKind::CopyMember));
    EXPECT_EQ(Entry(ParsedEntryKind::CalledProgram).KindLabel(), ObjectNameEntry::KindLabel(ObjectReferenceKind::Call));
    // The parser's kinds have the same fallback: the value 7 matches none of them and reads as a
    // declared file.
    EXPECT_EQ(Entry(ParsedEntryKind(7)).KindLabel(), ObjectNameEntry::KindLabel(ObjectReferenceKind::DeclaredFile));
    EXPECT_TRUE(ParsedSpecEntry::UsageLabel(FileUsage::None).isEmpty());
    EXPECT_TRUE(Entry(ParsedEntryKind::File).DeviceLabel().isEmpty());
}

TEST(AnalysisFixedTexts, WorkflowTextsAndMarkersKeepTheirWordsAndLengths)
{
    // The first number is the length of the label, the second that of the hint. The last row casts
    // a value that is no enumerator and expects the lengths of Unknown.
    const std::tuple<SourceMemberKind, int, int> kinds[] = {
        {SourceMemberKind::Rpg, 12, 10},
        {SourceMemberKind::Cobol, 14, 12},
        {SourceMemberKind::Cl, 11, 9},
        {SourceMemberKind::DisplayFile, 27, 14},
        {SourceMemberKind::PhysicalFile, 31, 11},
        {SourceMemberKind::LogicalFile, 22, 14},
        {SourceMemberKind::PrinterFile, 28, 14},
        {SourceMemberKind::Sql, 16, 11},
        {SourceMemberKind::Unknown, 22, 14},
        {SourceMemberKind(42), 22, 14},
    };
    testsupport::FixedTextTable table;
    for (const auto& [kind, label, hint] : kinds) {
        // The row is named after the number of the kind, so giving an enumerator another value
        // renames its row.
        table.Add(QStringLiteral("KindLabel(%1)").arg(qint32(kind)), AnalysisTextTables::KindLabel(kind), label);
        table.Add(QStringLiteral("KindHint(%1)").arg(qint32(kind)), AnalysisTextTables::KindHint(kind), hint);
    }
    // One less than the rows above, because the cast value 42 is not a kind that can be listed. A
    // new kind needs a row here too.
    EXPECT_EQ(AnalysisTextTables::MemberKinds().size(), 9);

    const SourceMarkers& m = SourceMemberWorkflow::Markers();
    // Adds a list of markers to the table, one row per text, named by list and index. A list of
    // another size is reported but does not stop the loop: value(i) gives 0 for a length that is
    // missing, where an index operator would run past the end.
    const auto markers = [&](const char* name, const QStringList& texts, const QList<int>& lengths) {
        EXPECT_EQ(texts.size(), lengths.size()) << name;
        for (qsizetype i = 0; i < texts.size(); ++i)
            table.Add(QStringLiteral("%1[%2]").arg(QLatin1String(name)).arg(i), texts[i], lengths.value(i));
    };
    markers("LogicalFile", m.LogicalFile, {6, 6});
    markers("PrinterFile", m.PrinterFile, {7, 7, 6, 6, 6, 7});
    markers("DisplayFile", m.DisplayFile, {7, 7, 6, 7, 7, 7, 6, 7});
    markers("Cobol", m.Cobol, {23, 10, 18, 23, 13});
    markers("ClProgramWords", m.ClProgramWords, {3, 6});
    markers("ClCommands", m.ClCommands, {9, 5, 7, 7, 9, 9, 7, 6});
    markers("Rpg", m.Rpg, {7, 6, 6, 7, 7, 9});
    markers("RpgLines", m.RpgLines, {9, 6, 5, 7});
    markers("SqlNames", m.SqlNames, {3, 4, 7, 5});
    markers("ClParameters", m.ClParameters, {9, 5, 10, 12, 7});
    // These markers are single texts, so they are gathered into one list to go through the same
    // check. The order of the names, the texts and the lengths must agree: row 4, for example, is
    // ClCall with length 5.
    markers("CobolCall CobolAssign CobolFormatCopy CobolCopyOf ClCall ClProgramParameter ClCommentOpener",
        {m.CobolCall, m.CobolAssign, m.CobolFormatCopy, m.CobolCopyOf, m.ClCall, m.ClProgramParameter,
            m.ClCommentOpener},
        {5, 10, 8, 4, 5, 3, 2});
    // Collects the name lengths by kind, in the order in which FileNames lists them. The lists
    // compared below thus pin the order within a kind as well as the lengths. The rows added here
    // carry no length of their own.
    QMap<SourceMemberKind, QList<int>> names;
    for (const auto& [name, kind] : m.FileNames) {
        names[kind] << int(name.size());
        table.Add(QStringLiteral("FileNames(%1)").arg(qint32(kind)), name);
    }
    EXPECT_TRUE(table.MatchesGoldenFile(QStringLiteral("golden/analysis_workflow_texts.txt")));
    // The lists below hold 7, 6, 4, 1, 3, 1, 1 and 3 lengths, which adds up to 26. No name can
    // therefore belong to a kind that is not checked here.
    EXPECT_EQ(m.FileNames.size(), 26);
    EXPECT_EQ(names[SourceMemberKind::Rpg], (QList<int>{5, 5, 5, 8, 3, 7, 9}));
    EXPECT_EQ(names[SourceMemberKind::Cobol], (QList<int>{5, 5, 8, 3, 7, 9}));
    EXPECT_EQ(names[SourceMemberKind::Cl], (QList<int>{3, 2, 4, 6}));
    EXPECT_EQ(names[SourceMemberKind::DisplayFile], (QList<int>{4}));
    EXPECT_EQ(names[SourceMemberKind::PhysicalFile], (QList<int>{3, 2, 7}));
    EXPECT_EQ(names[SourceMemberKind::LogicalFile], (QList<int>{2}));
    EXPECT_EQ(names[SourceMemberKind::PrinterFile], (QList<int>{4}));
    EXPECT_EQ(names[SourceMemberKind::Sql], (QList<int>{3, 7, 4}));
    // The three SQL file names are SQL names of the RPG-like rule too.
    for (const auto& [name, kind] : m.FileNames) {
        // Both lists name these texts separately, so a file name added for SQL must be added to
        // SqlNames as well.
        if (kind == SourceMemberKind::Sql) {
            EXPECT_TRUE(m.SqlNames.contains(name)) << name.toStdString();
        }
    }
}

TEST(AnalysisFixedTexts, PreparationTextsKeepTheirWordsAndLengths)
{
    // Single-digit numbers and a one-letter model, so each text's length is its fixed parts plus
    // one per value.
    const QLocale c = QLocale::c();
    // The cost text of this request contains an amount, so it needs a model id that KnownModels
    // has; the other requests use the made-up id "M".
    const QString priced = KnownModels::Default().Id();
    const PreparedAnalysisRequest counted(2, true, 1, 2, 3, QStringLiteral("M"), 1, false);
    const PreparedAnalysisRequest estimated(2, false, 1, 9, 1, QStringLiteral("M"), 1, false);
    const PreparedAnalysisRequest tool(2, false, 1, 0, 0, QStringLiteral("M"), 1, true);
    const PreparedAnalysisRequest free(0, true, 0, 1, 1, priced, 1, false);
    // The sums follow the pieces of each text, with a 1 for each one-character value. The size of
    // the counted request is 1 + 10 + 1 + 18 + 22 = 52 characters, that of the estimated one 42,
    // as its last piece is shorter. The C locale keeps the number format the same on each machine;
    // "0.000" would read differently where a comma marks decimals.
    const testsupport::FixedText texts[] = {
        FIXED_TEXT(counted.SizeText(c), 1 + 10 + 1 + 18 + 22),
        FIXED_TEXT(estimated.SizeText(c), 1 + 10 + 1 + 18 + 12),
        FIXED_TEXT(counted.DetailsText(c), 16 + 1 + 32 + 1 + 1 + 28 + 1 + 5 + 1 + 1),
        FIXED_TEXT(tool.DetailsText(c), 16 + 1 + 22 + 1 + 14 + 57),
        FIXED_TEXT(tool.MaxTokensText(c), 72),
        FIXED_TEXT(free.MaxTokensText(c), 48),
        FIXED_TEXT(estimated.MaxTokensText(c), 45 + 1 + 16 + 30),
        FIXED_TEXT(tool.CostText(c), 72),
        FIXED_TEXT(counted.CostText(c), 29 + 1 + 39),
        FIXED_TEXT(free.CostText(c), 15 + QStringLiteral("0.000").size() + 19 + 13 + 1),
    };
    testsupport::FixedTextTable table;
    table.AddAll(texts);
    EXPECT_TRUE(table.MatchesGoldenFile(QStringLiteral("golden/analysis_preparation_texts.txt")));
}
