/*
 * Checks a generation request as a value, before any source member is written from it. Each test
 * starts from the shared customer request and changes it through With calls that hand back a
 * changed request, so one good request can serve many cases. The tests fix the order in which
 * Validate looks for faults, the cleaning and cutting of the member text and titles, the matching
 * of field names, and the values a request takes from its generator, including what it answers
 * when its option has none.
 */
#include "generation_fixtures.h"

#include "loupe/analysis/object_name_rules.h"
#include "loupe/generation/generation_request.h"
#include "platform/errors.h"

#include <gtest/gtest.h>

using fixtures::CustomerRequest;
using loupe::GenerationOption;
using loupe::GenerationRequest;
using platform::LocalizedMessage;

namespace {

// The key is compared together with its arguments, so an expected message must carry the same
// values in the same order as the one Validate builds.
LocalizedMessage Message(const char* key, QVariantList arguments = {})
{
    return LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

// Library and file as the messages about the table show them, joined by a slash. It must agree
// with the table of the customer fixture.
const QString File = QStringLiteral("SALESLIB/CUSTMAST");

} // namespace

TEST(GenerationRequest, ValidateAnswersTheFirstFailingCheckInOrder)
{
    // Stays unchanged through the whole table below. Each case derives its own request from it, so
    // the faults of one case do not reach the next.
    const GenerationRequest good = CustomerRequest(GenerationOption::FixedRpgIv);
    // The labels are picked by position further down, for example 2 for the record format and 10
    // for the companion library. A change in the order of the labels therefore breaks these cases
    // although the checks themselves still work.
    const auto& labels = loupe::ObjectNameRules::GenerationLabels();
    // The older form's own check finds a long field the file has and no list shows.
    const GenerationRequest older = good.WithOption(GenerationOption::FixedRpg)
                                        .WithTable(good.Table().WithFields(
                                            good.Table().Fields() + QList{fixtures::Field("CUSNAM2", 5, 0, false)}));
    // Rows with two faults prove the order: with record format 1REC and no program name, the
    // answer is the record format's message. Expected name faults come from ObjectNameRules
    // itself, so these rows fix which check answers and not its wording. The duplicate rows show
    // that names are compared without regard to case or outer blanks ("cuspgm " equals CUSPGM) and
    // that a different source file does not help, while a different library does.
    const struct {
        const char* why;
        GenerationRequest request;
        LocalizedMessage expected;
    } cases[] = {
        {"a good request", good, LocalizedMessage::Empty()},
        {"a bad record format before a missing program name",
            good.WithTable(good.Table().WithRecordFormat(QStringLiteral("1REC"))).WithProgramName(QString()),
            loupe::ObjectNameRules::Validate(QStringLiteral("1REC"), labels[2])},
        {"a missing display-file source file", good.WithDisplayFileSourceFile(QString()),
            loupe::ObjectNameRules::Validate(QString(), labels[8])},
        {"companion names unchecked when not asked", good.WithCompanionName(QString()).WithCompanionLibrary(QString()),
            LocalizedMessage::Empty()},
        {"companion names checked when asked", good.WithIncludeCompanion(true).WithCompanionLibrary(QString()),
            loupe::ObjectNameRules::Validate(QString(), labels[10])},
        {"program and display file alike, other source files",
            good.WithDisplayFileName(QStringLiteral("cuspgm ")).WithDisplayFileSourceFile(QStringLiteral("QDDS2")),
            Message("Generation.DuplicateMember")},
        {"program and display file alike in other libraries",
            good.WithDisplayFileName(QStringLiteral("CUSPGM")).WithDisplayFileLibrary(QStringLiteral("OTHERLIB")),
            LocalizedMessage::Empty()},
        {"companion like the display file, asked",
            good.WithIncludeCompanion(true).WithCompanionName(QStringLiteral("CUSDSP")),
            Message("Generation.DuplicateMember")},
        {"companion like the display file, not asked", good.WithCompanionName(QStringLiteral("CUSDSP")),
            LocalizedMessage::Empty()},
        {"no fields", good.WithTable(good.Table().WithFields({})), Message("Generation.NoFields", {File})},
        {"no key fields", good.WithTable(good.Table().WithFields({fixtures::Field("CUSNO", 7, 0, true)})),
            Message("Generation.NoKeyFields", {File})},
        {"no generator", good.WithOption(GenerationOption(7)), Message("Generation.UnknownGenerator")},
        {"a companion with the C program",
            good.WithOption(GenerationOption::CSource).WithIncludeCompanion(true).WithCompanionName(QString()),
            loupe::ObjectNameRules::Validate(QString(), labels[9])},
        {"a companion with the C program, names given",
            good.WithOption(GenerationOption::CSource).WithIncludeCompanion(true),
            Message("Generation.CompanionNotSupported")},
        {"no list fields", good.WithListFieldNames({}), Message("Generation.NoListFields")},
        {"no detail fields", good.WithDetailFieldNames({}), Message("Generation.NoDetailFields")},
        {"an unknown detail field", good.WithDetailFieldNames({QStringLiteral("CUSNO"), QStringLiteral("nosuch")}),
            Message("Generation.UnknownField", {File, QStringLiteral("nosuch")})},
        {"the key on neither: the list first",
            good.WithListFieldNames({QStringLiteral("CUSNAM")}).WithDetailFieldNames({QStringLiteral("CUSNAM")}),
            Message("Generation.KeyNotListed", {QStringLiteral("CUSNO")})},
        {"the key not on the detail panel", good.WithDetailFieldNames({QStringLiteral("CUSNAM")}),
            Message("Generation.KeyNotOnDetail", {QStringLiteral("CUSNO")})},
        {"the generator's own check last", older, Message("Rpg.LongFileField", {6, QStringLiteral("CUSNAM2")})},
    };
    // EXPECT lets the remaining cases run after a failure, and the output gives the case and the
    // message that really came back.
    for (const auto& c : cases)
        EXPECT_EQ(c.request.Validate(), c.expected) << c.why << ": " << c.request.Validate().ToString().toStdString();
}

TEST(GenerationRequest, MemberTextIsOneLineOfAtMostFiftyCharacters)
{
    const GenerationRequest request = CustomerRequest(GenerationOption::FreeRpg);
    // The default text is this prefix followed by the file name, so the test follows the list if
    // its last entry changes.
    const QString prefix = GenerationRequest::NamePrefixes().last();
    // A description of blanks and tabs counts as missing, just like the null one below.
    EXPECT_EQ(request.WithDescription(QStringLiteral("  \t ")).MemberText(), prefix + QStringLiteral("CUSTMAST"));
    EXPECT_EQ(request.WithDescription(QString()).MemberText(), prefix + QStringLiteral("CUSTMAST"));
    // The base name falls back to the file name too, but without the prefix that the member text
    // puts before it.
    EXPECT_EQ(request.WithDescription(QStringLiteral("  \t ")).BaseName(), QStringLiteral("CUSTMAST"));
    // A line break would end a DDS constant or a comment in the middle.
    EXPECT_EQ(request.WithDescription(QStringLiteral("Work with\ncustomers\u2028now")).MemberText(),
        QStringLiteral("Work with customers now"));
    // Ten characters over the limit, so the text must come back cut to its first 50.
    const QString long60 = QString(60, u'x');
    EXPECT_EQ(request.WithDescription(long60).MemberText(), QString(50, u'x'));
}

TEST(GenerationRequest, BaseNameTitlesAndFields)
{
    const GenerationRequest request = CustomerRequest(GenerationOption::FreeRpg);
    // The leading "MANTENIMIENTO DE LOS " is taken off, and what remains keeps its small letters.
    EXPECT_EQ(request.WithDescription(QStringLiteral("MANTENIMIENTO DE LOS clientes")).BaseName(),
        QStringLiteral("clientes"));
    // The prefix ends with a single blank. The second blank belongs to the name and is not trimmed
    // away.
    EXPECT_EQ(request.WithDescription(QStringLiteral("Maintenance of file  x")).BaseName(), QStringLiteral(" x"));
    // A title is the given label, a hyphen between blanks, and the description.
    EXPECT_EQ(request.TitleFor(QStringLiteral("Change")), QStringLiteral("Change - Work with customers"));
    const GenerationRequest longer = request.WithDescription(QString(50, u'n'));
    // Uncut, the title would have 40 + 3 + 50 = 93 characters. It is held to 76.
    EXPECT_EQ(longer.TitleFor(QString(40, u'L')).size(), 76);
    // A null label is a caller's mistake and throws, unlike a null description, which has a
    // fallback.
    EXPECT_THROW(request.TitleFor(QString()), platform::ArgumentNullError);

    const GenerationRequest repeated
        = request.WithListFieldNames({QStringLiteral(" cusno "), QStringLiteral("nosuch"), QStringLiteral("CUSNO")});
    // Of the three names, the unknown one is dropped without an error and the repeated one is
    // kept, which leaves two fields. Reporting unknown names is left to Validate.
    ASSERT_EQ(repeated.ListFields().size(), 2);
    // Name gives the table's spelling, and the fields follow the order of the requested names.
    EXPECT_EQ(repeated.ListFields()[1].Name(), QStringLiteral("CUSNO"));
    EXPECT_TRUE(GenerationRequest::NamesEqual(QStringLiteral(" ab "), QStringLiteral("AB")));
    EXPECT_TRUE(
        GenerationRequest::ContainsName({QStringLiteral("x"), QStringLiteral("cusno")}, QStringLiteral("CUSNO")));
}

TEST(GenerationRequest, DerivedValuesFollowTheGenerator)
{
    // The second argument asks for the companion member.
    const GenerationRequest rpg = CustomerRequest(GenerationOption::FixedRpg, true);
    EXPECT_EQ(rpg.SourceType(), QStringLiteral("RPG"));
    EXPECT_TRUE(rpg.WantsCompanion());
    EXPECT_FALSE(rpg.UsesIndicatorArea());
    // An option outside the known kinds still makes a usable request. Callers must be ready for
    // the null generator.
    const GenerationRequest none = rpg.WithOption(GenerationOption(9));
    EXPECT_EQ(none.Generator(), nullptr);
    // RPG is the fallback when there is no generator to ask.
    EXPECT_EQ(none.SourceType(), QStringLiteral("RPG"));
    // The request still asks for the companion, but without a generator to support it the answer
    // is no.
    EXPECT_FALSE(none.WantsCompanion());
    EXPECT_EQ(CustomerRequest(GenerationOption::FreeRpg).SourceType(), QStringLiteral("RPGLE"));
}
