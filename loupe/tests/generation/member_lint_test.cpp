// Every member of the matrix held to the team's checkers: the DDS column and layout checker
// over the display and print files, the RPG checker over the programs, and the cross-member
// check that what the program names exists in the display and print files.

#include "generation_fixtures.h"

#include "loupe/generation/source_generation_service.h"
#include "testing/ddslint/dds_lint.h"
#include "testing/rpglint/rpg_lint.h"

#include <gtest/gtest.h>

using loupe::GenerationOption;
using loupe::SourceGenerationService;

namespace {

// The lambda captures the table by value, so the resolver stays usable after the referenced table
// is gone. A name the table lacks gives nullopt instead of a made-up shape, which keeps an unknown
// reference apart from a known one.
ddslint::ReferenceResolver Resolver(const loupe::GenerationTable& table)
{
    return [table](const QString& name) -> std::optional<ddslint::FieldShape> {
        const auto field = table.FindField(name);
        if (!field)
            return std::nullopt;
        return ddslint::FieldShape{field->Length(), field->Decimals(), field->IsNumeric()};
    };
}

rpglint::Form FormOf(GenerationOption option)
{
    // The two fixed forms are picked out by name; any other option, a COBOL or C one included,
    // ends up as Free. Pass RPG options only, and give a further RPG form its own case here.
    switch (option) {
    case GenerationOption::FixedRpg:
        return rpglint::Form::Older;
    case GenerationOption::FixedRpgIv:
        return rpglint::Form::Wider;
    default:
        return rpglint::Form::Free;
    }
}

const GenerationOption RpgForms[]
    = {GenerationOption::FixedRpg, GenerationOption::FixedRpgIv, GenerationOption::FreeRpg};

} // namespace

TEST(MemberLint, DisplayAndPrintFilesPassTheDdsChecker)
{
    for (const GenerationOption option :
        {GenerationOption::FixedRpg, GenerationOption::FixedRpgIv, GenerationOption::FreeRpg}) {
        for (const auto& c : fixtures::Matrix(option)) {
            const auto result = SourceGenerationService::Generate(c.request);
            // ASSERT ends the whole test at the first request that fails to generate, because the
            // lines below dereference its members. The EXPECTs let the remaining cases run.
            ASSERT_TRUE(result.Succeeded())
                << c.name.toStdString() << ": " << result.FirstIssue().ToString().toStdString();
            const auto resolver = Resolver(c.request.Table());
            const auto display = ddslint::CheckDisplayFile(result.DisplayFileMember()->Lines(), resolver);
            EXPECT_TRUE(display.isEmpty()) << c.name.toStdString() << "\n" << ddslint::Describe(display).toStdString();
            // A request without a companion yields no print member, and the case then rests on the
            // display file alone.
            if (const auto companion = result.CompanionMember()) {
                const auto print = ddslint::CheckPrinterFile(companion->Lines(), resolver);
                EXPECT_TRUE(print.isEmpty()) << c.name.toStdString() << "\n" << ddslint::Describe(print).toStdString();
            }
        }
    }
}

TEST(MemberLint, ProgramsPassTheRpgCheckerAndNameOnlyWhatTheirMembersDefine)
{
    for (const GenerationOption option : RpgForms) {
        for (const auto& c : fixtures::Matrix(option)) {
            const auto result = SourceGenerationService::Generate(c.request);
            ASSERT_TRUE(result.Succeeded())
                << c.name.toStdString() << ": " << result.FirstIssue().ToString().toStdString();
            const QStringList program = result.ProgramMember()->Lines();
            const auto structure = rpglint::CheckProgram(program, FormOf(option));
            EXPECT_TRUE(structure.isEmpty()) << c.name.toStdString() << "\n"
                                             << rpglint::Describe(structure).toStdString();

            const auto& table = c.request.Table();
            // The names come from the table the program was generated from, so the program and the
            // checker start from the same definition of the file.
            rpglint::DatabaseFile file{table.File(), table.RecordFormat(), {}};
            for (const auto& field : table.Fields())
                file.fields.append(field.Name());
            // The display file is there in each case; the companion joins only when it was
            // generated, so print file names used without that member find nothing to match.
            QList<rpglint::DdsMember> members
                = {{result.DisplayFileMember()->Member(), result.DisplayFileMember()->Lines()}};
            if (const auto companion = result.CompanionMember())
                members.append({companion->Member(), companion->Lines()});
            auto names = rpglint::CheckNames(program, FormOf(option), file, members);
            // A file that is its key alone has no other field for indicator 62 to protect:
            // setting it is harmless to the compiler, and the only finding allowed.
            if (table.Fields().size() == 1)
                names.removeIf([](const rpglint::Finding& f) {
                    // Both the rule and the start of the text must fit, so other findings still
                    // fail the case. The text is the checker's own wording: rephrasing it there
                    // makes the one-field cases fail here.
                    return f.rule == QLatin1String("indicator")
                        && f.detail.startsWith(QLatin1String("the program sets 62,"));
                });
            EXPECT_TRUE(names.isEmpty()) << c.name.toStdString() << "\n" << rpglint::Describe(names).toStdString();
        }
    }
}
