// One reviewed member per generator, kept as golden files. A change to any generated line
// shows up as a diff against the reviewed text.

#include "generation_fixtures.h"

#include "loupe/generation/source_generation_service.h"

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
    const struct {
        GenerationOption option;
        const char* program;
    } forms[] = {
        {GenerationOption::FixedRpg, "golden/fixed_rpg.rpg"},
        {GenerationOption::FixedRpgIv, "golden/fixed_rpg_iv.rpgle"},
        {GenerationOption::FreeRpg, "golden/free_rpg.rpgle"},
    };
    for (const auto& form : forms) {
        const auto result = SourceGenerationService::Generate(fixtures::OrderRequest(form.option, true, true, true));
        ASSERT_TRUE(result.Succeeded()) << result.FirstIssue().ToString().toStdString();
        EXPECT_TRUE(testsupport::MatchesGoldenFile(QString::fromLatin1(form.program), Text(*result.ProgramMember())));
        if (form.option == GenerationOption::FixedRpgIv) {
            EXPECT_TRUE(testsupport::MatchesGoldenFile(
                QStringLiteral("golden/orders.dspf"), Text(*result.DisplayFileMember())));
            EXPECT_TRUE(
                testsupport::MatchesGoldenFile(QStringLiteral("golden/orders.prtf"), Text(*result.CompanionMember())));
        }
    }
}
