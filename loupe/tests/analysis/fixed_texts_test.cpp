// The fixed texts of the analysis that other parts (stored files, the prompt, the user interface)
// rely on by length: chosen once, and kept at these lengths.

#include "loupe/ai/known_models.h"
#include "loupe/analysis/object_name_list_parser.h"
#include "loupe/analysis/object_name_rules.h"
#include "loupe/analysis/rpg_source_parser.h"
#include "loupe/analysis/source_analysis_preparation.h"
#include "loupe/analysis/source_language_detector.h"
#include "loupe/analysis/source_member_workflow.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace loupe;

namespace {

ParsedSpecEntry Entry(ParsedEntryKind kind)
{
    return ParsedSpecEntry(kind, {}, 1, FileDevice::None, FileUsage::None, {}, false, false, {}, {}, {}, {});
}

} // namespace

TEST(AnalysisFixedTexts, HaveTheirLengths)
{
    const std::pair<QString, int> texts[] = {
        {SourceLanguageDetector::LanguageLabel(SourceLanguage::RpgII), 18},
        {SourceLanguageDetector::LanguageLabel(SourceLanguage::RpgIII), 17},
        {SourceLanguageDetector::LanguageLabel(SourceLanguage::IleRpg), 28},
        {SourceLanguageDetector::LanguageLabel(SourceLanguage::IleRpgFree), 29},
        {SourceLanguageDetector::LanguageLabel(SourceLanguage::Unknown), 14},
        {SourceLanguageDetector::LanguageGuidance(SourceLanguage::RpgII), 368},
        {SourceLanguageDetector::LanguageGuidance(SourceLanguage::RpgIII), 492},
        {SourceLanguageDetector::LanguageGuidance(SourceLanguage::IleRpg), 235},
        {SourceLanguageDetector::LanguageGuidance(SourceLanguage::IleRpgFree), 206},
        {SourceLanguageDetector::LanguageGuidance(SourceLanguage::Unknown), 328},
        {ObjectNameRules::SourceFileNames()[0], 9},
        {ObjectNameRules::SourceFileNames()[1], 7},
        {ObjectNameRules::SourceFileNames()[2], 7},
        {ObjectNameRules::SourceFileNames()[3], 6},
        {ObjectNameRules::SourceFileNames()[4], 7},
        {ObjectNameRules::SourceFileNames()[5], 7},
        {ObjectNameEntry::KindLabel(ObjectReferenceKind::Call), 7},
        {ObjectNameEntry::KindLabel(ObjectReferenceKind::BoundCall), 6},
        {ObjectNameEntry::KindLabel(ObjectReferenceKind::CopyMember), 5},
        {ObjectNameEntry::KindLabel(ObjectReferenceKind::DeclaredFile), 7},
        {Entry(ParsedEntryKind::CopyMember).KindLabel(), 5},
        {Entry(ParsedEntryKind::ExternalStructure).KindLabel(), 18},
        {Entry(ParsedEntryKind::CalledProgram).KindLabel(), 7},
        {Entry(ParsedEntryKind::File).KindLabel(), 7},
        {ParsedSpecEntry::UsageLabel(FileUsage::Input), 7},
        {ParsedSpecEntry::UsageLabel(FileUsage::Output), 9},
        {ParsedSpecEntry::UsageLabel(FileUsage::Update), 13},
        {ParsedSpecEntry::UsageLabel(FileUsage::Delete), 7},
        {ParsedSpecEntry::UsageLabel(FileUsage::Input | FileUsage::Delete), 7 + 2 + 7},
    };
    for (const auto& [text, length] : texts)
        EXPECT_EQ(text.size(), length) << text.toStdString();
    EXPECT_EQ(ObjectNameRules::SourceFileNames().size(), 6);
    EXPECT_EQ(ObjectNameRules::GenerationLabels().size(), 12);
    EXPECT_EQ(ObjectNameEntry::KindLabel(ObjectReferenceKind(9)),
        ObjectNameEntry::KindLabel(ObjectReferenceKind::DeclaredFile));
    // The parser's kinds read as the reference list's.
    EXPECT_EQ(
        Entry(ParsedEntryKind::CopyMember).KindLabel(), ObjectNameEntry::KindLabel(ObjectReferenceKind::CopyMember));
    EXPECT_EQ(Entry(ParsedEntryKind::CalledProgram).KindLabel(), ObjectNameEntry::KindLabel(ObjectReferenceKind::Call));
    EXPECT_EQ(Entry(ParsedEntryKind(7)).KindLabel(), ObjectNameEntry::KindLabel(ObjectReferenceKind::DeclaredFile));
    EXPECT_TRUE(ParsedSpecEntry::UsageLabel(FileUsage::None).isEmpty());
    EXPECT_TRUE(Entry(ParsedEntryKind::File).DeviceLabel().isEmpty());
}

TEST(AnalysisFixedTexts, WorkflowTextsAndMarkersHaveTheirLengths)
{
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
    for (const auto& [kind, label, hint] : kinds) {
        EXPECT_EQ(AnalysisTextTables::KindLabel(kind).size(), label) << qint32(kind);
        EXPECT_EQ(AnalysisTextTables::KindHint(kind).size(), hint) << qint32(kind);
    }
    EXPECT_EQ(AnalysisTextTables::MemberKinds().size(), 9);

    const SourceMarkers& m = SourceMemberWorkflow::Markers();
    const auto lengths = [](const QStringList& texts) {
        QList<int> result;
        for (const QString& t : texts)
            result << int(t.size());
        return result;
    };
    EXPECT_EQ(lengths(m.LogicalFile), (QList<int>{6, 6}));
    EXPECT_EQ(lengths(m.PrinterFile), (QList<int>{7, 7, 6, 6, 6, 7}));
    EXPECT_EQ(lengths(m.DisplayFile), (QList<int>{7, 7, 6, 7, 7, 7, 6, 7}));
    EXPECT_EQ(lengths(m.Cobol), (QList<int>{23, 10, 18, 23, 13}));
    EXPECT_EQ(lengths(m.ClProgramWords), (QList<int>{3, 6}));
    EXPECT_EQ(lengths(m.ClCommands), (QList<int>{9, 5, 7, 7, 9, 9, 7, 6}));
    EXPECT_EQ(lengths(m.Rpg), (QList<int>{7, 6, 6, 7, 7, 9}));
    EXPECT_EQ(lengths(m.RpgLines), (QList<int>{9, 6, 5, 7}));
    EXPECT_EQ(lengths(m.SqlNames), (QList<int>{3, 4, 7, 5}));
    EXPECT_EQ(lengths(m.ClParameters), (QList<int>{9, 5, 10, 12, 7}));
    EXPECT_EQ(lengths({m.CobolCall, m.CobolAssign, m.CobolFormatCopy, m.CobolCopyOf, m.ClCall, m.ClProgramParameter,
                  m.ClCommentOpener}),
        (QList<int>{5, 10, 8, 4, 5, 3, 2}));
    QMap<SourceMemberKind, QList<int>> names;
    for (const auto& [name, kind] : m.FileNames)
        names[kind] << int(name.size());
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
        if (kind == SourceMemberKind::Sql) {
            EXPECT_TRUE(m.SqlNames.contains(name)) << name.toStdString();
        }
    }
}

TEST(AnalysisFixedTexts, PreparationTextsHaveTheirLengths)
{
    // Single-digit numbers and a one-letter model, so each text's length is its fixed parts plus
    // one per value.
    const QLocale c = QLocale::c();
    const QString priced = KnownModels::Default().Id();
    const PreparedAnalysisRequest counted(2, true, 1, 2, 3, QStringLiteral("M"), 1, false);
    const PreparedAnalysisRequest estimated(2, false, 1, 9, 1, QStringLiteral("M"), 1, false);
    const PreparedAnalysisRequest tool(2, false, 1, 0, 0, QStringLiteral("M"), 1, true);
    const PreparedAnalysisRequest free(0, true, 0, 1, 1, priced, 1, false);
    const std::pair<QString, int> texts[] = {
        {counted.SizeText(c), 1 + 10 + 1 + 18 + 22},
        {estimated.SizeText(c), 1 + 10 + 1 + 18 + 12},
        {counted.DetailsText(c), 16 + 1 + 32 + 1 + 1 + 28 + 1 + 5 + 1 + 1},
        {tool.DetailsText(c), 16 + 1 + 22 + 1 + 14 + 57},
        {tool.MaxTokensText(c), 72},
        {free.MaxTokensText(c), 48},
        {estimated.MaxTokensText(c), 45 + 1 + 16 + 30},
        {tool.CostText(c), 72},
        {counted.CostText(c), 29 + 1 + 39},
        {free.CostText(c), 15 + QStringLiteral("0.000").size() + 19 + 13 + 1},
    };
    for (const auto& [text, length] : texts)
        EXPECT_EQ(text.size(), length) << text.toStdString();
}
