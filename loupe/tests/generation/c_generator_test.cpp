// The C program: its prototypes and definitions for keyed and unkeyed requests, the indicators
// of each mode, the names it writes, the indicator area, and the mends of the make routine and
// the list load.

#include "generation_fixtures.h"
#include "program_members.h"

#include "loupe/generation/c/c_generator.h"
#include "loupe/generation/source_generation_service.h"
#include "loupe/generation/source_generator_registry.h"
#include "loupe/generation/source_line_cut_error.h"

#include <gtest/gtest.h>

using fixtures::CustomerRequest;
using fixtures::OrderRequest;
using loupe::CGenerator;
using loupe::GenerationOption;
using loupe::SourceGenerationService;
using members::Routine;
using members::Trimmed;

namespace {

// Generates C programs from fixture requests and checks the lines that come out, mostly one
// numbered routine at a time. The tests get their source through the generation service by way of
// this helper, which records a failure and hands back an empty list when generation does not
// succeed. The last test asks the registry's generator directly instead, with a context it builds
// itself, so that the exception for a statement that is too long reaches the test.
QStringList Program(const loupe::GenerationRequest& request)
{
    const auto result = SourceGenerationService::Generate(request);
    // An ASSERT cannot stand here, since it returns without a value and this function has one to
    // return. The check on the next line therefore keeps the program member from being read after
    // a failure.
    EXPECT_TRUE(result.Succeeded()) << result.FirstIssue().ToString().toStdString();
    return result.Succeeded() ? result.ProgramMember()->Lines() : QStringList();
}

} // namespace

TEST(CGenerator, PrototypesInNumberOrderDefinitionsInFlowOrder)
{
    const QList<int> keyedPrototypes = {1100, 1200, 2000, 2100, 2200, 2500, 3000, 3100, 3200, 3300, 4000, 4100, 4200,
        4300, 5000, 6000, 7000, 8000, 9000};
    // The one departure from number order is 2200 before 2100. The prototypes let a routine call
    // another that is defined further down.
    const QList<int> keyedDefinitions = {1100, 1200, 2000, 2200, 2100, 2500, 3000, 3100, 3200, 3300, 4000, 4100, 4200,
        4300, 5000, 6000, 7000, 8000, 9000};
    const QStringList keyed = Program(OrderRequest(GenerationOption::CSource, false, true, false));
    EXPECT_EQ(members::RoutineNumbers(keyed, true), keyedPrototypes);
    EXPECT_EQ(members::RoutineNumbers(keyed, false), keyedDefinitions);
    EXPECT_TRUE(keyed.contains(QStringLiteral("      else if (ctrl.COPT[0] != ' ')")));

    // Without key entries: no 1200, 3200 or 3300 anywhere, and no control-line test.
    const QStringList unkeyed = Program(OrderRequest(GenerationOption::CSource, false, false, false));
    // Works on its own copy, so the keyed lists stay whole for both comparisons.
    auto without = [](QList<int> numbers) {
        numbers.removeAll(1200);
        numbers.removeAll(3200);
        numbers.removeAll(3300);
        return numbers;
    };
    EXPECT_EQ(members::RoutineNumbers(unkeyed, true), without(keyedPrototypes));
    // The 19 keyed routines less the three for key entries.
    EXPECT_EQ(members::RoutineNumbers(unkeyed, true).size(), 16);
    EXPECT_EQ(members::RoutineNumbers(unkeyed, false), without(keyedDefinitions));
    // The number with its underscore begins the routine's name, so one search covers prototype,
    // definition and calls alike.
    for (const char* name : {"r1200_", "r3200_", "r3300_", "ctrl.COPT[0] != ' '"})
        EXPECT_TRUE(unkeyed.filter(QString::fromLatin1(name)).isEmpty()) << name;
    // The list's keys still go into the data key.
    EXPECT_EQ(Trimmed(Routine(unkeyed, 3100)).filter(QStringLiteral("key.")).size(), 3);
}

TEST(CGenerator, ModeIndicatorsAndOptionRoutines)
{
    const QStringList program = Program(CustomerRequest(GenerationOption::CSource));
    // Skips the routine's first two lines and takes the next six. The mode settings must therefore
    // open the routine, in this order; a statement written before them would shift the window.
    auto modes = [&](int number) { return Trimmed(Routine(program, number)).mid(2, 6); };
    EXPECT_EQ(modes(5000),
        QStringList({"ind[61] = '1';", "ind[62] = '0';", "ind[65] = '0';", "ind[66] = '1';", "ind[67] = '0';",
            "ind[68] = '0';"}));
    EXPECT_EQ(modes(7000),
        QStringList({"ind[61] = '1';", "ind[62] = '1';", "ind[65] = '0';", "ind[66] = '0';", "ind[67] = '0';",
            "ind[68] = '1';"}));

    // The options 3 and ? also give 7000 and no error, so the result does not tell whether an
    // option is valid. The generated list makes that test itself, with a last branch for any other
    // entry that is not blank.
    EXPECT_EQ(CGenerator::OptionRoutine(u'1'), 4000);
    EXPECT_EQ(CGenerator::OptionRoutine(u'2'), 5000);
    EXPECT_EQ(CGenerator::OptionRoutine(u'4'), 6000);
    EXPECT_EQ(CGenerator::OptionRoutine(u'3'), 7000);
    EXPECT_EQ(CGenerator::OptionRoutine(u'?'), 7000);

    // The list's chain: 2, 4, 5, then anything else; the control line's: 1, 2, 4, 5.
    const QStringList list = Trimmed(Routine(program, 3000));
    // Anchored at both ends with an optional else, so the first link of the chain and the later
    // ones both count. The branch that compares with a blank does not match and is checked on its
    // own below.
    EXPECT_EQ(
        list.filter(QRegularExpression(QStringLiteral("^(else )?if \\(sfl\\.SOPT\\[0\\] == '[245]'\\)$"))).size(), 3);
    EXPECT_TRUE(list.contains(QStringLiteral("if (sfl.SOPT[0] == '2')")));
    EXPECT_TRUE(list.contains(QStringLiteral("else if (sfl.SOPT[0] != ' ')")));
    const QStringList control = Trimmed(Routine(program, 3200));
    // Open at the start, which lets both "if" and "else if" match.
    EXPECT_EQ(control.filter(QRegularExpression(QStringLiteral("if \\(ctrl\\.COPT\\[0\\] == '[1245]'\\)$"))).size(), 4);
    EXPECT_TRUE(control.contains(QStringLiteral("if (ctrl.COPT[0] == '1')")));
}

TEST(CGenerator, NamesInTheProgram)
{
    const auto request = CustomerRequest(GenerationOption::CSource)
                             .WithDescription(QString::fromUtf8("Gesti\xc3\xb3n de se\xc3\xb1ores"))
                             .WithTable(fixtures::CustomerTable().WithRecordFormat(QStringLiteral(" cusrec ")));
    const QStringList program = Program(request);
    EXPECT_TRUE(program.contains(QStringLiteral("/* Text  . . . : Gestion de senores */")));
    // The record format is upper-cased in the types and format selections, and stands as
    // given on the header's line.
    EXPECT_TRUE(program.contains(QStringLiteral("typedef CUSREC_both_t data_t;")));
    EXPECT_TRUE(program.contains(QStringLiteral("typedef CUSREC_key_t datakey_t;")));
    EXPECT_TRUE(program.contains(QStringLiteral("   _Rformat(db_file, \"CUSREC\");")));
    // The name keeps its own blanks here: one before and one after cusrec join those of the
    // comment line, hence two on each side.
    EXPECT_TRUE(program.contains(QStringLiteral("/* Format  . . :  cusrec  */")));
    EXPECT_TRUE(
        program.contains(QStringLiteral("#pragma mapinc(\"dbf\",\"SALESLIB/CUSTMAST(*ALL)\",\"both\",\"d z\")")));

    // A field named with #, @ or $ is named as the host has it (a point for the host trial).
    for (const char* name : {"CUS#NM", "CUS@NM", "CUS$NM"}) {
        const QString field = QString::fromLatin1(name);
        auto table = fixtures::CustomerTable();
        auto fields = table.Fields();
        fields[1] = fields[1].WithName(field);
        // The new name goes into the table and into both field lists together, since the lists
        // pick the table's fields by name.
        const QStringList lines = Program(CustomerRequest(GenerationOption::CSource)
                                              .WithTable(table.WithFields(fields))
                                              .WithListFieldNames({QStringLiteral("CUSNO"), field})
                                              .WithDetailFieldNames({QStringLiteral("CUSNO"), field}));
        // The search compares whole lines, so the comma must end the line: the rest of the memcpy
        // stands on the next one.
        EXPECT_TRUE(lines.contains(QStringLiteral("   memcpy(sfl.") + field + QStringLiteral(", rec.") + field + u','))
            << name;
    }
    EXPECT_EQ(CGenerator::RoutineName(2200), QStringLiteral("r2200_fill_entry"));
    // Trims and upper-cases but keeps the underscore, unlike the COBOL names, where it becomes a
    // hyphen.
    EXPECT_EQ(CGenerator::UpperName(QStringLiteral(" cus_no ")), QStringLiteral("CUS_NO"));
}

TEST(CGenerator, IndicatorAreaMakesElementNIndicatorN)
{
    const QStringList program = Program(CustomerRequest(GenerationOption::CSource));
    // With 100 elements the indices run from 0 to 99. Element 0 is left out, and the area handed
    // to the display starts at element 1, so ind[55] is indicator 55. Passing ind itself would
    // move every indicator by one.
    EXPECT_TRUE(program.contains(QStringLiteral("static char ind[100];")));
    EXPECT_TRUE(Routine(program, 1100).contains(QStringLiteral("   _Rindara(display, &ind[1]);")));
    EXPECT_TRUE(Routine(program, 2100).contains(QStringLiteral("   ind[55] = '1';")));
}

TEST(CGenerator, MakeStartsWithoutMessages)
{
    const QStringList make = Trimmed(Routine(Program(CustomerRequest(GenerationOption::CSource)), 4000));
    const qsizetype firstShow = make.indexOf(QStringLiteral("_Rformat(display, \"DETAIL\");"));
    // A search that finds nothing gives -1, and mid with that length returns the whole list.
    // Stopping here keeps the two checks below from passing on lines that come after the first
    // display.
    ASSERT_GT(firstShow, 0);
    const QStringList beforeShow = make.mid(0, firstShow);
    // The array is static, so an indicator set by an earlier routine would still be on when the
    // empty panel is first shown.
    EXPECT_TRUE(beforeShow.contains(QStringLiteral("ind[63] = '0';")));
    EXPECT_TRUE(beforeShow.contains(QStringLiteral("ind[64] = '0';")));
}

TEST(CGenerator, ListLoadStopsAtTheSubfilesLimit)
{
    const QStringList program = Program(CustomerRequest(GenerationOption::CSource));
    EXPECT_TRUE(program.contains(QStringLiteral("static const unsigned long list_limit = 9999;")));
    // Two conditions end the load: a read that returns no bytes, or the limit. At rrn 9998 the
    // loop still goes round, at 9999 it stops.
    EXPECT_TRUE(Routine(program, 2000).contains(QStringLiteral("   while (fb->num_bytes > 0 && rrn < list_limit)")));
}

TEST(CGenerator, AStatementThatDoesNotFitIsRefused)
{
    // The name has 44 characters. The first line of a memcpy from rec to sfl, as in the names
    // test, would take 14 + 44 + 6 + 44 + 1 = 109.
    const QString longName = QStringLiteral("CUSTOMER_NAME_AS_SQL_KNOWS_IT_IN_FULL_LENGTH");
    auto table = fixtures::CustomerTable();
    auto fields = table.Fields();
    fields[1] = fields[1].WithName(longName);
    const auto context
        = loupe::GenerationContext::Build(CustomerRequest(GenerationOption::CSource)
                                              .WithTable(table.WithFields(fields))
                                              .WithListFieldNames({QStringLiteral("CUSNO"), longName})
                                              .WithDetailFieldNames({QStringLiteral("CUSNO"), longName}));
    // The context accepts the long name, so the refusal below comes from writing the source and
    // not from building the context.
    ASSERT_TRUE(context.IsValid());
    EXPECT_THROW(
        loupe::SourceGeneratorRegistry::Find(GenerationOption::CSource)->Generate(context), loupe::SourceLineCutError);
}
