// The fixed texts other parts rely on by length (columns, centring and cut-offs are computed
// from them) and by identity (one constant where several members write the same text), and
// the host's code pages: every generated member converts to the EBCDIC of the host.

#include "generation_fixtures.h"

#include "loupe/analysis/source_member_workflow.h"
#include "loupe/generation/c/c_generator.h"
#include "loupe/generation/cobol/cobol_generator.h"
#include "loupe/generation/companion_member_builder.h"
#include "loupe/generation/display_file_generator.h"
#include "loupe/generation/generation_context.h"
#include "loupe/generation/generation_texts.h"
#include "loupe/generation/record_layout.h"
#include "loupe/generation/rpg/free_rpg_generator.h"
#include "loupe/generation/rpg/rpg_program.h"
#include "loupe/generation/source_generation_service.h"
#include "loupe/generation/source_generator_registry.h"

#include "platform/errors.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <testsupport/golden_file.h>

#include <gtest/gtest.h>

using loupe::CompanionMemberBuilder;
using loupe::DisplayFileGenerator;
using loupe::GenerationOption;

// Lengths are compared and not the wording, so a text may be reworded as long as it keeps its
// size. A failure here means that columns computed from that text have to be looked at as well.
TEST(GenerationTexts, HaveTheirLengths)
{
    namespace Rpg = loupe::RpgProgram;
    using Free = loupe::FreeRpgWriter;
    // The key line is written as a sum to show its parts: five texts with four gaps of three make
    // 43 + 12 = 55 characters. The longer form adds a text of 11 and one more gap, which makes 69.
    // An option character that is not offered, such as x, has a help text too, of 15 characters.
    const std::pair<QString, int> texts[] = {
        {DisplayFileGenerator::ListRecordName, 5},
        {DisplayFileGenerator::ControlRecordName, 6},
        {DisplayFileGenerator::EmptyListRecordName, 6},
        {DisplayFileGenerator::DetailRecordName, 6},
        {DisplayFileGenerator::KeysRecordName, 4},
        {DisplayFileGenerator::WindowRecordName, 4},
        {DisplayFileGenerator::HelpRecordName, 5},
        {DisplayFileGenerator::ListOptionFieldName, 4},
        {DisplayFileGenerator::ControlOptionFieldName, 4},
        {DisplayFileGenerator::RecordNumberFieldName, 5},
        {DisplayFileGenerator::WindowMessageFieldName, 4},
        {DisplayFileGenerator::Options()[0].Name(), 4},
        {DisplayFileGenerator::Options()[1].Name(), 6},
        {DisplayFileGenerator::Options()[2].Name(), 4},
        {DisplayFileGenerator::Options()[3].Name(), 9},
        {DisplayFileGenerator::Options()[3].Text(), 13},
        {DisplayFileGenerator::OptionHelpText(u'1'), 50},
        {DisplayFileGenerator::OptionHelpText(u'2'), 37},
        {DisplayFileGenerator::OptionHelpText(u'4'), 38},
        {DisplayFileGenerator::OptionHelpText(u'5'), 42},
        {DisplayFileGenerator::OptionHelpText(u'x'), 15},
        {DisplayFileGenerator::KeyText(false), 6 + 10 + 7 + 11 + 9 + 4 * 3},
        {DisplayFileGenerator::KeyText(true), 6 + 10 + 7 + 11 + 9 + 11 + 5 * 3},
        {CompanionMemberBuilder::CompanionHeadingRecordName, 6},
        {CompanionMemberBuilder::CompanionDetailRecordName, 6},
        {CompanionMemberBuilder::CompanionTotalRecordName, 6},
        {CompanionMemberBuilder::CompanionCountName(), 4},
        {loupe::GenerationContext::HeadingLabel(), 3},
        {loupe::GenerationContext::KeyEntryPrefix(), 2},
        {loupe::SourceGenerationService::DisplayFileSourceType(), 4},
        {loupe::SourceGenerationService::CompanionSourceType(), 4},
        {loupe::GenerationTexts::Opening, 39},
        {loupe::GenerationTexts::CompanionKeyName, 3},
        {Rpg::KeyListName, 5},
        {Rpg::ListRecordNumberName, 3},
        {Rpg::LineCountName, 4},
        {Rpg::LoadListRoutine, 6},
        {Rpg::ClearListRoutine, 6},
        {Rpg::ShowListRoutine, 6},
        {Rpg::ProcessListRoutine, 6},
        {Rpg::DirectOptionRoutine, 6},
        {Rpg::AddRoutine, 4},
        {Rpg::ChangeRoutine, 4},
        {Rpg::DeleteRoutine, 4},
        {Rpg::ShowRoutine, 4},
        {Rpg::HelpRoutine, 6},
        {Rpg::MoreHelpRoutine, 6},
        {Rpg::PrintRoutine, 6},
        {Rpg::PrintHeadingRoutine, 6},
        {Rpg::EndRoutine, 5},
        {Free::Directive, 6},
        {Free::ListRecordNumberName, 3},
        {Free::LineCountName, 4},
        {Free::OptionRoutine(u'1'), 4},
        {Free::OptionRoutine(u'4'), 4},
    };
    for (const auto& [text, length] : texts)
        EXPECT_EQ(text.size(), length) << text.toStdString();

    // In the order of the prefix list, so a prefix that is added or moved needs the same change
    // here. The lengths include the blank that ends a prefix, which is taken off together with it.
    const int prefixLengths[] = {20, 20, 21, 21, 17, 18, 16, 17};
    const QStringList& prefixes = loupe::GenerationRequest::NamePrefixes();
    // Guards the index in the loop, which runs to 8 whatever the list holds.
    ASSERT_EQ(prefixes.size(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(prefixes[i].size(), prefixLengths[i]) << i;
    // The name the record layout keeps free and the name the companion uses must stay the same. If
    // they differed, a file field could clash with the companion's count without being refused.
    EXPECT_EQ(loupe::RecordLayout::ReservedName(), CompanionMemberBuilder::CompanionCountName());

    // The COBOL paragraphs: a four-digit number, a hyphen and a name of its length, five of
    // them the RPG routines' names.
    using loupe::CobolGenerator;
    // Paragraph number and length of the name after the hyphen. For 4000 the length is 4, so the
    // whole paragraph name has 5 + 4 = 9 characters.
    const std::pair<int, int> paragraphs[] = {{1000, 9}, {1100, 6}, {1200, 11}, {2000, 10}, {2100, 11}, {2200, 15},
        {2500, 11}, {3000, 8}, {3100, 15}, {3200, 10}, {3300, 15}, {4000, 4}, {4100, 11}, {4200, 15}, {4300, 15},
        {5000, 6}, {6000, 4}, {7000, 9}, {7500, 6}, {7600, 6}, {7700, 15}, {8000, 13}, {9000, 5}};
    for (const auto& [number, length] : paragraphs) {
        const QString name = CobolGenerator::ParagraphName(number);
        // The number is part of the name itself, so a paragraph can be found in the source by the
        // number the generator uses for it.
        EXPECT_TRUE(name.startsWith(QString::number(number) + u'-')) << number;
        EXPECT_EQ(name.size(), 5 + length) << number;
    }
    // Position 5 is the first character after four digits and the hyphen. What follows must be the
    // RPG routine's name exactly, so that the same step is called the same in both languages.
    EXPECT_EQ(CobolGenerator::ParagraphName(4000).mid(5), QString(Rpg::AddRoutine));
    EXPECT_EQ(CobolGenerator::ParagraphName(6000).mid(5), QString(Rpg::DeleteRoutine));
    EXPECT_EQ(CobolGenerator::ParagraphName(7500).mid(5), QString(Rpg::PrintRoutine));
    EXPECT_EQ(CobolGenerator::ParagraphName(7600).mid(5), QString(Rpg::PrintHeadingRoutine));
    EXPECT_EQ(CobolGenerator::ParagraphName(9000).mid(5), QString(Rpg::EndRoutine));
    EXPECT_EQ(QString(CobolGenerator::LineCountName).size(), 5);
    EXPECT_EQ(QString(CobolGenerator::ListedCountName).size(), 5);
    const loupe::CobolDialectClassic classic;
    const loupe::CobolDialectModern modern;
    // The two dialects have descriptions of different length, so text set beside them cannot count
    // on a common width.
    EXPECT_EQ(classic.Description().size(), 21);
    EXPECT_EQ(modern.Description().size(), 9);
    // The C routines are identifiers of C.
    for (const QString& name : loupe::CGenerator::RoutineNames(
             loupe::GenerationContext::Build(fixtures::CustomerRequest(GenerationOption::CSource))))
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^r\\d{4}_[a-z_]+$")).match(name).hasMatch())
            << name.toStdString();
    // A number between two known paragraphs is refused and gives no made-up name, so a wrong
    // number in a generator shows up at once.
    EXPECT_THROW(CobolGenerator::ParagraphName(1300), platform::ArgumentOutOfRangeError);
    // 1000 is a COBOL paragraph in the table above, but the C program has no routine of that
    // number. The two sets of numbers must not be taken for the same.
    EXPECT_THROW(loupe::CGenerator::RoutineName(1000), platform::ArgumentOutOfRangeError);
    // The subfile control keyword names the list record: 13 characters.
    EXPECT_EQ(QStringLiteral("SFLCTL(") + DisplayFileGenerator::ListRecordName + u')', QStringLiteral("SFLCTL(SFL01)"));
}

// The member types and source files of the COBOL generators are the ones the member workflow
// takes for COBOL.
TEST(GenerationTexts, TheWorkflowKnowsTheCobolMembersItGenerates)
{
    // Only the COBOL kinds are tried. The names come from the generators, so a new source file or
    // type there is checked here without a change to the test.
    for (const GenerationOption option : {GenerationOption::CobolClassic, GenerationOption::CobolModern}) {
        const auto* generator = loupe::SourceGeneratorRegistry::Find(option);
        // Find may answer null, and the generator is used right after this.
        ASSERT_NE(generator, nullptr);
        // First the form with the source file after the dot, for the classic dialect PGM.QCBLSRC.
        EXPECT_EQ(loupe::SourceMemberWorkflow::Classify(
                      QStringLiteral("PGM.") + generator->SourceFile(), {QStringLiteral("X")}),
            loupe::SourceMemberKind::Cobol);
        // Then the form with the source type as the ending, for the classic dialect SRC/PGM.CBL.
        // Both have to lead to the same kind of member.
        EXPECT_EQ(loupe::SourceMemberWorkflow::Classify(
                      QStringLiteral("SRC/PGM.") + generator->SourceType(), {QStringLiteral("X")}),
            loupe::SourceMemberKind::Cobol);
    }
}

TEST(GenerationTexts, EveryMemberOpensWithTheSameText)
{
    // The three RPG kinds, each with its companion, so the display file, the program and the
    // companion are all looked at.
    for (const GenerationOption option :
        {GenerationOption::FixedRpg, GenerationOption::FixedRpgIv, GenerationOption::FreeRpg}) {
        const auto result = loupe::SourceGenerationService::Generate(fixtures::CustomerRequest(option, true));
        // Without this a failed generation would have no members, and the loop below would pass
        // without having compared anything.
        ASSERT_TRUE(result.Succeeded());
        for (const auto& member : result.Members()) {
            const QString opening = loupe::GenerationTexts::Opening;
            // The filter keeps each line that contains the text, so the comment marks of the
            // member's language may stand around it. One line is required: none means the text is
            // missing, two that it was written twice.
            EXPECT_EQ(member.Lines().filter(opening).size(), 1) << member.Member().toStdString();
        }
    }
}

// What a member becomes on the host: each generated member converts with iconv to the two
// code pages of the host the tests know (US English and Spanish), which a text with a
// character outside them fails.
TEST(GenerationTexts, EveryMemberConvertsToTheHostsCodePages)
{
    // The folder and the files in it are removed when this object goes out of scope, so it has to
    // live until the last conversion has ended.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QStringList files;
    const QDir golden(testsupport::TestDataPath(QStringLiteral("golden")));
    // The stored golden files are checked as well as the members generated below, and both go into
    // the same list.
    for (const QString& name : golden.entryList(QDir::Files)) {
        // Names ending in .fail are left out, so such a file in the folder neither counts towards
        // the minimum below nor gets converted.
        if (!name.endsWith(QStringLiteral(".fail")))
            files.append(golden.filePath(name));
    }
    // A missing or empty folder gives an empty list and no error. This keeps the test from passing
    // without a single golden file.
    ASSERT_GE(files.size(), 8);
    for (const auto& generator : loupe::SourceGeneratorRegistry::All()) {
        const GenerationOption option = generator->Kind();
        // The cases are made for the generator's own kind, and each of them has to succeed,
        // because a refused one would have no members to convert.
        for (const auto& c : fixtures::Matrix(option)) {
            const auto result = loupe::SourceGenerationService::Generate(c.request);
            ASSERT_TRUE(result.Succeeded()) << c.name.toStdString();
            for (const auto& member : result.Members()) {
                // The number of files so far makes the name unique, as the list grows by one for
                // each member. With 8 golden files the first display file is written as 8.DSPF.
                const QString path
                    = folder.filePath(QStringLiteral("%1.%2").arg(files.size()).arg(member.SourceType()));
                // Closed by its destructor at the end of each round, which also writes out what is
                // still buffered. The conversion starts only after these loops, so it reads whole
                // files.
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                // Written as UTF-8 because iconv is told to read UTF-8.
                file.write(member.Text().toUtf8());
                files.append(path);
            }
        }
    }
    // True only if iconv ends by itself within 30 seconds with exit code 0. If the program cannot
    // be started the answer is false, so the two euro checks would pass, but the conversions at
    // the end would fail.
    auto convert = [](const QString& path, const char* codePage) {
        QProcess iconv;
        // The converted text is not needed. Whether a character has no place in the code page is
        // read from the exit code alone.
        iconv.setStandardOutputFile(QProcess::nullDevice());
        iconv.start(QStringLiteral("iconv"),
            {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"), QString::fromLatin1(codePage), path});
        return iconv.waitForFinished(30000) && iconv.exitStatus() == QProcess::NormalExit && iconv.exitCode() == 0;
    };
    // The check can fail: the euro sign is in neither code page.
    const QString euro = folder.filePath(QStringLiteral("euro.txt"));
    // This file object is still in scope when iconv runs, unlike the ones in the loop above, so it
    // has to be closed by hand before the conversion.
    QFile euroFile(euro);
    ASSERT_TRUE(euroFile.open(QIODevice::WriteOnly));
    // The three escaped bytes are the euro sign in UTF-8. Spelling them out keeps the test
    // independent of the encoding of this source.
    euroFile.write(QString::fromUtf8("Price in \xe2\x82\xac").toUtf8());
    euroFile.close();
    // Both code pages are tried, because a conversion that wrongly passes for one of them would
    // make its half of the loop below worthless.
    EXPECT_FALSE(convert(euro, "IBM037"));
    EXPECT_FALSE(convert(euro, "IBM284"));
    // The euro file was not added to the list, so every path here must convert. Each one runs
    // twice, once for each code page, and a failure names the file and the page.
    for (const QString& path : files) {
        for (const char* codePage : {"IBM037", "IBM284"})
            EXPECT_TRUE(convert(path, codePage)) << path.toStdString() << " to " << codePage;
    }
}
