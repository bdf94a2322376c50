// What the display file and the print file hold under each condition of a request. Their
// columns and layout are the DDS checker's business (member_lint_test); their wording is the
// goldens'.

#include "generation_fixtures.h"

#include "loupe/ai/message_exception.h"
#include "loupe/generation/companion_member_builder.h"
#include "loupe/generation/display_file_generator.h"
#include "loupe/generation/generation_context.h"
#include "loupe/generation/record_layout.h"
#include "platform/errors.h"
#include "testing/ddslint/dds_lint.h"

#include <gtest/gtest.h>

using fixtures::CustomerRequest;
using fixtures::Field;
using loupe::CompanionMemberBuilder;
using loupe::DisplayFileGenerator;
using loupe::GenerationContext;
using loupe::GenerationOption;
using loupe::RecordLayout;

namespace {

// Goes from request to display file lines in one step. Generate throws on an invalid context, so a
// test that expects lines must pass a request whose context is valid.
QStringList Display(const loupe::GenerationRequest& request)
{
    return DisplayFileGenerator::Generate(GenerationContext::Build(request));
}

// The statements whose keywords (constants included) hold the text.
QList<ddslint::Statement> Mentioning(const QStringList& lines, const QString& text)
{
    // A statement is taken once however often the text occurs in it. The keywords match on any
    // part, the name only as a whole. The order of parsing is kept, which lets tests index the
    // result.
    QList<ddslint::Statement> found;
    for (const auto& s : ddslint::ParseStatements(lines)) {
        if (s.keywords.contains(text) || s.name == text)
            found.append(s);
    }
    return found;
}

ddslint::ReferenceResolver Resolver(const loupe::GenerationTable& table)
{
    // The lambda holds its own copy of the table, so the resolver stays usable after the argument
    // is gone. An unknown name gives no shape rather than an empty one.
    return [table](const QString& name) -> std::optional<ddslint::FieldShape> {
        const auto field = table.FindField(name);
        if (!field)
            return std::nullopt;
        return ddslint::FieldShape{field->Length(), field->Decimals(), field->IsNumeric()};
    };
}

} // namespace

TEST(DisplayFileGenerator, TheOptionTable)
{
    const auto& options = DisplayFileGenerator::Options();
    ASSERT_EQ(options.size(), 4);
    const QChar characters[] = {u'1', u'2', u'4', u'5'};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(options[i].Option(), characters[i]);
        // The numbers follow the position in the table, not the character: '4' is third, so 65 + 2
        // = 67, the number FindOption gives below. The C golden sets the same numbers, 65 to 68,
        // as indicators for its detail panel.
        EXPECT_EQ(options[i].Number(), 65 + i);
    }
    EXPECT_EQ(DisplayFileGenerator::OptionsExceptCreate(), options.mid(1));
    EXPECT_EQ(DisplayFileGenerator::FindOption(u'4').Number(), 67);
    EXPECT_THROW(DisplayFileGenerator::FindOption(u'3'), platform::ArgumentOutOfRangeError);
    EXPECT_EQ(DisplayFileGenerator::QuotedOptions(DisplayFileGenerator::OptionsExceptCreate()),
        QStringLiteral("' ' '2' '4' '5'"));
    EXPECT_NE(DisplayFileGenerator::OptionHelpText(u'9'), DisplayFileGenerator::OptionHelpText(u'1'));
}

TEST(DisplayFileGenerator, TheCompanionAddsItsKeyAndItsHelpLinesOnly)
{
    const QStringList without = Display(CustomerRequest(GenerationOption::FreeRpg));
    const QStringList with = Display(CustomerRequest(GenerationOption::FreeRpg, true));
    EXPECT_TRUE(Mentioning(without, QStringLiteral("F21")).isEmpty());
    // The CF21 keyword, the footer's key text and one line in each help window.
    const auto mentions = Mentioning(with, QStringLiteral("F21"));
    // Mentions come in the order of the lines: the key's keyword, the footer, then the two help
    // windows at rows 8 and 10. The size is asserted because the indexing below needs all four.
    ASSERT_EQ(mentions.size(), 4);
    EXPECT_TRUE(mentions[0].keywords.startsWith(QStringLiteral("CF21(21 ")));
    EXPECT_EQ(mentions[2].row, 8);
    EXPECT_EQ(mentions[3].row, 10);
    EXPECT_EQ(with.size() - without.size(), 4);
}

TEST(DisplayFileGenerator, KeyFieldsBringThePositionToFields)
{
    const auto keyed = CustomerRequest(GenerationOption::FreeRpg);
    QStringList lines = Display(keyed);
    EXPECT_EQ(Mentioning(lines, DisplayFileGenerator::ControlOptionFieldName).size(), 2);
    EXPECT_EQ(Mentioning(lines, QStringLiteral("KY1")).size(), 2);
    EXPECT_FALSE(Mentioning(lines, QStringLiteral("Type an option plus a key")).isEmpty());

    // A field named like the first entry leaves the file without key entries.
    const auto unkeyed
        = keyed.WithTable(keyed.Table().WithFields(keyed.Table().Fields() + QList{Field("KY1", 1, 0, false)}));
    // CUSNO is still a key of the table, yet the clash with KY1 turns the key entries off. This is
    // asserted first, because the checks below mean nothing while the context has key fields.
    ASSERT_FALSE(GenerationContext::Build(unkeyed).HasKeyFields());
    lines = Display(unkeyed);
    EXPECT_TRUE(Mentioning(lines, DisplayFileGenerator::ControlOptionFieldName).isEmpty());
    EXPECT_TRUE(Mentioning(lines, QStringLiteral("Type an option plus a key")).isEmpty());
    // The apostrophes belong to the search text, so only the whole constant matches, not a longer
    // sentence that contains it.
    EXPECT_EQ(Mentioning(lines, QStringLiteral("'Type options and then press Enter.'")).size(), 2);
}

TEST(DisplayFileGenerator, TitlesStayOnOneLineInsideTheScreenAndTheWindow)
{
    // Fifty characters, the host's limit, the most a title gets.
    const auto request = CustomerRequest(GenerationOption::FreeRpg)
                             .WithDescription(QStringLiteral("Customers of the northern region\nand their accounts"));
    // The description is 32 characters, a line break and 18 more, 51 in all, and the member text
    // comes out at 50. The assertion makes sure the title has its full length before the layout is
    // checked.
    ASSERT_EQ(request.MemberText().size(), 50);
    const QStringList lines = Display(request);
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(u'\n'));
    const auto findings = ddslint::CheckDisplayFile(lines, Resolver(request.Table()));
    EXPECT_TRUE(findings.isEmpty()) << ddslint::Describe(findings).toStdString();
}

TEST(DisplayFileGenerator, RulesStartInColumnTwoBelowTextsEndingInColumn80)
{
    // A rule from column 1 would put its attribute on column 80 of the row above, where the
    // display file's name ends.
    const QStringList lines = Display(CustomerRequest(GenerationOption::FreeRpg));
    // A rule is a constant of 79 blanks: from column 2 it fills columns 2 to 80 and leaves column
    // 1 for its attribute.
    const auto rules = Mentioning(lines, QStringLiteral("'") + QString(79, u' ') + u'\'');
    ASSERT_EQ(rules.size(), 5);
    for (const auto& rule : rules)
        EXPECT_EQ(rule.column, 2);
    const auto names = Mentioning(lines, QStringLiteral("'CUSDSP'"));
    ASSERT_EQ(names.size(), 3);
    for (const auto& name : names) {
        EXPECT_EQ(name.row, 1);
        // Six characters that end in column 80 start in column 75, since 75 + 6 - 1 = 80.
        EXPECT_EQ(*name.column + 6 - 1, 80);
    }
}

TEST(DisplayFileGenerator, RefusesAnInvalidContext)
{
    const auto request
        = CustomerRequest(GenerationOption::FreeRpg)
              .WithListFieldNames({QStringLiteral("CUSNAM"), QStringLiteral("CUSNAM"), QStringLiteral("CUSNAM")});
    const auto context = GenerationContext::Build(request);
    // The same field three times on the list makes the context invalid, but building it does not
    // throw: the issues are collected, and it is Generate that refuses.
    ASSERT_FALSE(context.IsValid());
    try {
        DisplayFileGenerator::Generate(context);
        // Reached only when nothing was thrown. The try block is needed because the message itself
        // is compared, not just the exception's type.
        ADD_FAILURE();
    } catch (const loupe::MessageException& failure) {
        EXPECT_EQ(failure.Message(), context.Issues().first());
    }
}

TEST(CompanionMemberBuilder, RecordsOfTheListing)
{
    const auto request = CustomerRequest(GenerationOption::FreeRpg, true);
    const auto layout = RecordLayout::Build(request);
    const QStringList lines = CompanionMemberBuilder::Build(layout);

    const auto count = Mentioning(lines, CompanionMemberBuilder::CompanionCountName());
    ASSERT_EQ(count.size(), 1);
    EXPECT_EQ(count[0].column, 21);
    EXPECT_EQ(count[0].length, 7);
    EXPECT_EQ(Mentioning(lines, QStringLiteral("PAGESIZE(66 132) OVRFLW(60)")).size(), 0); // a comment, not a statement
    EXPECT_TRUE(lines.join(u'\n').contains(QStringLiteral("PAGESIZE(66 132) OVRFLW(60)")));

    // The search finds any run of dashes at least as wide as the layout. The check for one dash
    // more then rules out a longer one, so the rule is exactly as wide.
    const auto rule = Mentioning(lines, QString(layout.Width(), u'-'));
    ASSERT_EQ(rule.size(), 1);
    EXPECT_FALSE(rule[0].keywords.contains(QString(layout.Width() + 1, u'-')));

    // The balance carries its edit code; the key and the name do not.
    const auto& table = request.Table();
    EXPECT_TRUE(CompanionMemberBuilder::FieldKeywords(request, *table.FindField(QStringLiteral("CUSBAL")))
                    .endsWith(QStringLiteral(" EDTCDE(J)")));
    // Compared whole, so an edit code after the reference would fail here, although CUSNO is
    // numeric too.
    EXPECT_EQ(CompanionMemberBuilder::FieldKeywords(request, *table.FindField(QStringLiteral("CUSNO"))),
        QStringLiteral("REFFLD(CUSREC/CUSNO SALESLIB/CUSTMAST)"));
    EXPECT_EQ(CompanionMemberBuilder::LineSpacingKeyword(2), QStringLiteral("SPACEB(002)"));
    EXPECT_EQ(CompanionMemberBuilder::PageSkipKeyword(1), QStringLiteral("SKIPB(001)"));

    // One slot: one field in the detail record, at its position.
    const auto single = RecordLayout::Build(request.WithListFieldNames({QStringLiteral("CUSNO")}));
    const auto fields = Mentioning(CompanionMemberBuilder::Build(single), QStringLiteral("REFFLD(CUSREC/CUSNO"));
    ASSERT_EQ(fields.size(), 1);
    EXPECT_EQ(fields[0].column, 1);
}

TEST(CompanionMemberBuilder, RefusesAnInvalidLayout)
{
    const auto base = CustomerRequest(GenerationOption::FreeRpg, true);
    const auto layout = RecordLayout::Build(
        base.WithTable(base.Table().WithFields(base.Table().Fields() + QList{Field("TCNT", 2, 0, false)})));
    // The added TCNT field is the only difference from the request whose listing is built in the
    // test above, so it alone makes the layout invalid.
    ASSERT_FALSE(layout.IsValid());
    try {
        CompanionMemberBuilder::Build(layout);
        ADD_FAILURE();
    } catch (const loupe::MessageException& failure) {
        EXPECT_EQ(failure.Message(), layout.Issues().first());
    }
}
