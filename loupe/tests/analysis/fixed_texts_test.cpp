// The fixed texts of the analysis that other parts (stored files, the prompt, the user interface)
// rely on by length: chosen once, and kept at these lengths.

#include "loupe/analysis/object_name_list_parser.h"
#include "loupe/analysis/object_name_rules.h"
#include "loupe/analysis/rpg_source_parser.h"
#include "loupe/analysis/source_language_detector.h"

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
