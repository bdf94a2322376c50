// One reviewed member per generator, kept as golden files. A change to any generated line
// shows up as a diff against the reviewed text.

#include "generation_fixtures.h"

#include "loupe/generation/source_generation_service.h"
#include "loupe/generation/source_generator_registry.h"

#include <testsupport/golden_file.h>

#include <gtest/gtest.h>

using loupe::GenerationOption;
using loupe::SourceGenerationService;

namespace {

QByteArray Text(const loupe::GeneratedMember& member)
{
    return (member.Text() + u'\n').toUtf8();
}

} // namespace

TEST(GoldenMembers, EachFormWithItsDisplayAndPrintFiles)
{
    // The COBOL dialects' members differ in two lines only, so the classic one is kept without
    // the print file: together they hold every text of the COBOL program.
    const struct {
        GenerationOption option;
        const char* program;
        bool companion;
    } forms[] = {
        {GenerationOption::FixedRpg, "golden/fixed_rpg.rpg", true},
        {GenerationOption::FixedRpgIv, "golden/fixed_rpg_iv.rpgle", true},
        {GenerationOption::FreeRpg, "golden/free_rpg.rpgle", true},
        {GenerationOption::CobolClassic, "golden/cobol_classic.cbl", false},
        {GenerationOption::CobolModern, "golden/cobol_modern.cblle", true},
    };
    for (const auto& form : forms) {
        auto request = fixtures::OrderRequest(form.option, form.companion, true, form.companion);
        if (form.option == GenerationOption::CobolClassic || form.option == GenerationOption::CobolModern)
            request = request.WithProgramSourceFile(loupe::SourceGeneratorRegistry::Find(form.option)->SourceFile());
        const auto result = SourceGenerationService::Generate(request);
        ASSERT_TRUE(result.Succeeded()) << result.FirstIssue().ToString().toStdString();
        EXPECT_TRUE(testsupport::MatchesGoldenFile(QString::fromLatin1(form.program), Text(*result.ProgramMember())));
        if (form.option == GenerationOption::FixedRpgIv) {
            EXPECT_TRUE(testsupport::MatchesGoldenFile(
                QStringLiteral("golden/orders.dspf"), Text(*result.DisplayFileMember())));
            EXPECT_TRUE(
                testsupport::MatchesGoldenFile(QStringLiteral("golden/orders.prtf"), Text(*result.CompanionMember())));
        }
    }
    // C has no companion member.
    const auto result
        = SourceGenerationService::Generate(fixtures::OrderRequest(GenerationOption::CSource, false, true, true)
                                                .WithProgramSourceFile(QStringLiteral("QCSRC")));
    ASSERT_TRUE(result.Succeeded()) << result.FirstIssue().ToString().toStdString();
    EXPECT_TRUE(testsupport::MatchesGoldenFile(QStringLiteral("golden/c_program.c"), Text(*result.ProgramMember())));
}
