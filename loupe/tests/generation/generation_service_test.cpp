// The road of one generation through the service and the registry: which members come back
// and in what order, and which single issue stops it.

#include "generation_fixtures.h"

#include "loupe/ai/message_exception.h"
#include "loupe/generation/field_size_limits.h"
#include "loupe/generation/source_generation_service.h"
#include "loupe/generation/source_generator_registry.h"
#include "loupe/generation/source_line_cut_error.h"
#include "platform/errors.h"

#include <gtest/gtest.h>

using fixtures::CustomerRequest;
using fixtures::Field;
using loupe::GeneratedMemberKind;
using loupe::GenerationOption;
using loupe::SourceGenerationService;
using loupe::SourceGeneratorRegistry;
using platform::LocalizedMessage;

// The registry's order is tied to the option values here, because the loop compares each position
// with the table row of the same index.
TEST(SourceGeneratorRegistry, HoldsTheSixGeneratorsInKindOrder)
{
    const auto& all = SourceGeneratorRegistry::All();
    // Both calls must give the same list object, not an equal copy, since Find hands out pointers
    // to the generators that this list holds.
    EXPECT_EQ(&all, &SourceGeneratorRegistry::All());
    // The rows must stay in registry order. Several options share a source type and a command, as
    // the two RPGLE rows do, so the kind is what tells them apart.
    const struct {
        GenerationOption kind;
        const char* type;
        const char* file;
        const char* command;
    } identities[] = {
        {GenerationOption::FixedRpg, "RPG", "QRPGSRC", "CRTRPGPGM"},
        {GenerationOption::FixedRpgIv, "RPGLE", "QRPGLESRC", "CRTBNDRPG"},
        {GenerationOption::FreeRpg, "RPGLE", "QRPGLESRC", "CRTBNDRPG"},
        {GenerationOption::CobolClassic, "CBL", "QCBLSRC", "CRTCBLPGM"},
        {GenerationOption::CobolModern, "CBLLE", "QCBLLESRC", "CRTBNDCBL"},
        {GenerationOption::CSource, "C", "QCSRC", "CRTBNDC"},
    };
    // This has to stop the test on failure: the loop runs over the registry and indexes the table
    // of six rows, so a seventh generator would read past its end.
    ASSERT_EQ(all.size(), 6);
    for (qsizetype i = 0; i < all.size(); ++i) {
        const auto& expected = identities[i];
        EXPECT_EQ(all[i]->Kind(), expected.kind);
        // Find gives the very object the registry owns, as a plain pointer. The caller must not
        // delete it.
        EXPECT_EQ(SourceGeneratorRegistry::Find(expected.kind), all[i].get());
        EXPECT_EQ(all[i]->SourceType(), QLatin1String(expected.type));
        EXPECT_EQ(all[i]->SourceFile(), QLatin1String(expected.file));
        EXPECT_EQ(all[i]->CommandName(), QLatin1String(expected.command));
        // The COBOL and C programs read their indicators from an area of their own.
        EXPECT_EQ(all[i]->UsesIndicatorArea(), i >= 3);
        // Index 5 is the C generator, the one kind without a companion member.
        EXPECT_EQ(all[i]->SupportsCompanionMember(), i != 5);
        // Each generator is asked about a request of its own kind, and an empty message means that
        // it has no objection.
        EXPECT_TRUE(all[i]->Validate(CustomerRequest(expected.kind)).IsEmpty());
    }
    // The values just past either end of the six kinds give null and do not throw.
    for (int kind : {6, -1})
        EXPECT_EQ(SourceGeneratorRegistry::Find(GenerationOption(kind)), nullptr) << kind;
}

TEST(SourceGeneratorRegistry, EveryGeneratorRefusesAnInvalidContext)
{
    // The list field does not fit: the context's first issue.
    const auto request = CustomerRequest(GenerationOption::FreeRpg)
                             .WithTable(loupe::GenerationTable(QStringLiteral("LIB"), QStringLiteral("FILE"),
                                 QStringLiteral("REC"), {Field("K", 75, 0, false, true)}))
                             .WithListFieldNames({QStringLiteral("K")})
                             .WithDetailFieldNames({QStringLiteral("K")});
    // Building does not throw for a field that is too wide. It records the issue in the context,
    // and the generators have to look at it.
    const auto context = loupe::GenerationContext::Build(request);
    ASSERT_FALSE(context.IsValid());
    // The same context goes to all the generators although its request names the free RPG, so the
    // refusal has to come from the state of the context and not from a mismatch of kinds.
    for (const auto& generator : SourceGeneratorRegistry::All()) {
        try {
            generator->Generate(context);
            // Reached only when Generate returned normally. ADD_FAILURE records that and lets the
            // loop go on to the other generators.
            ADD_FAILURE() << "no failure from kind " << qint32(generator->Kind());
        } catch (const loupe::MessageException& failure) {
            // The exception carries the context's own first message unchanged, so a caller can
            // show it like an issue that was returned.
            EXPECT_EQ(failure.Message(), context.Issues().first());
        }
    }
}

TEST(SourceGenerationService, MembersInDisplayProgramCompanionOrder)
{
    // Kept as a variable that can be assigned, because the second half of the test puts the result
    // with the companion into it.
    auto result = SourceGenerationService::Generate(CustomerRequest(GenerationOption::FixedRpgIv));
    ASSERT_TRUE(result.Succeeded()) << result.FirstIssue().ToString().toStdString();
    // The size is asserted before the members are indexed, since a shorter list would make the
    // next lines read out of range.
    ASSERT_EQ(result.Members().size(), 2);
    EXPECT_EQ(result.Members()[0].Kind(), GeneratedMemberKind::DisplayFile);
    EXPECT_EQ(result.Members()[1].Kind(), GeneratedMemberKind::Program);
    EXPECT_TRUE(result.Context());

    // The same request with the companion asked for. The first two members keep their places and
    // the companion is added at the end.
    result = SourceGenerationService::Generate(CustomerRequest(GenerationOption::FixedRpgIv, true));
    ASSERT_TRUE(result.Succeeded());
    ASSERT_EQ(result.Members().size(), 3);
    const auto& display = result.Members()[0];
    const auto& program = result.Members()[1];
    const auto& companion = result.Members()[2];
    // The qualified name is library, source file, member and type. The display file goes to its
    // own source file, QDDSSRC, while the program goes to the one for its language.
    EXPECT_EQ(display.QualifiedName(),
        loupe::QualifiedObjectName(
            QStringLiteral("SALESLIB"), QStringLiteral("QDDSSRC"), QStringLiteral("CUSDSP"), QStringLiteral("DSPF")));
    EXPECT_EQ(program.QualifiedName(),
        loupe::QualifiedObjectName(QStringLiteral("SALESLIB"), QStringLiteral("QRPGLESRC"), QStringLiteral("CUSPGM"),
            QStringLiteral("RPGLE")));
    EXPECT_EQ(companion.Kind(), GeneratedMemberKind::Companion);
    // PRTF is the source type of a printer file, so the companion is described in DDS like the
    // display file and not in the language of the program.
    EXPECT_EQ(companion.SourceType(), QStringLiteral("PRTF"));
    EXPECT_EQ(companion.Member(), QStringLiteral("CUSPRT"));
    // One description serves all the members, so they can be recognised as belonging together on
    // the host.
    for (const auto& member : result.Members())
        EXPECT_EQ(member.Description(), QStringLiteral("Work with customers"));
}

TEST(SourceGenerationService, EachKindOfProblemIsReturnedNotThrown)
{
    // A refused request: one issue, no context.
    auto result = SourceGenerationService::Generate(CustomerRequest(GenerationOption::FreeRpg).WithListFieldNames({}));
    // The whole list is compared, which also proves that nothing else was reported beside the
    // first failing check.
    EXPECT_EQ(
        result.Issues(), QList<LocalizedMessage>{LocalizedMessage::Create(QStringLiteral("Generation.NoListFields"))});
    EXPECT_TRUE(result.Members().isEmpty());
    // Callers must test the context before using it. A request refused by its own validation has
    // none, while the later failures in this test do.
    EXPECT_FALSE(result.Context());

    // Two list fields that do not fit: both reported, and the context kept.
    const auto wide
        = CustomerRequest(GenerationOption::FreeRpg)
              .WithTable(loupe::GenerationTable(QStringLiteral("LIB"), QStringLiteral("FILE"), QStringLiteral("REC"),
                  {Field("K", 5, 0, false, true), Field("W1", 65, 0, false), Field("W2", 5, 0, false)}))
              .WithListFieldNames({QStringLiteral("K"), QStringLiteral("W1"), QStringLiteral("W2")})
              .WithDetailFieldNames({QStringLiteral("K")});
    result = SourceGenerationService::Generate(wide);
    // W2 is only 5 characters long, as K is, and is still refused once the 65 characters of W1
    // before it found no room.
    EXPECT_EQ(result.Issues().size(), 2);
    // Asserted because the next line reads through the context, which would be invalid if it were
    // empty.
    ASSERT_TRUE(result.Context());
    // Only one of the three requested fields got a column. The context holds what could be placed,
    // even when the result has issues.
    EXPECT_EQ(result.Context()->ListColumns().size(), 1);
    EXPECT_TRUE(result.Members().isEmpty());

    // The companion's reserved name. (A list that fits the screen always fits the print line.)
    const auto reserved = CustomerRequest(GenerationOption::FreeRpg, true)
                              .WithTable(CustomerRequest(GenerationOption::FreeRpg)
                                             .Table()
                                             .WithFields(CustomerRequest(GenerationOption::FreeRpg).Table().Fields()
                                                 + QList{Field("TCNT", 3, 0, true)}));
    // TCNT is added to the table only and is named in neither the list nor the detail fields.
    // Being in the file is enough for the clash.
    result = SourceGenerationService::Generate(reserved);
    ASSERT_EQ(result.Issues().size(), 1);
    // The key is compared and the arguments are left open, so this test does not depend on how the
    // message names the field.
    EXPECT_EQ(result.FirstIssue().Key(), QStringLiteral("Generation.ReservedName"));
    EXPECT_TRUE(result.Members().isEmpty());
    // Without the companion the reserved name is no one's.
    EXPECT_TRUE(SourceGenerationService::Generate(reserved.WithIncludeCompanion(false)).Succeeded());
}

TEST(SourceGenerationService, AProgramLineOverEightyColumnsIsOneIssueWithTheProgramLabel)
{
    // Five keys and a file of ten characters make the free form's keyed read of the add
    // routine 84 characters long.
    QList<loupe::GenerationField> fields;
    // The same five names serve as keys, list fields and detail fields, so the request passes its
    // own checks and the fault shows up only in the written source.
    QStringList names;
    for (const char* name : {"KEYFIELD01", "KEYFIELD02", "KEYFIELD03", "KEYFIELD04", "KEYFIELD05"}) {
        // Two characters each keep the fields narrow enough for the screen. It is the length of
        // the names, not of the data, that makes the line too long.
        fields.append(Field(name, 2, 0, false, true));
        names.append(QString::fromLatin1(name));
    }
    // The free form puts the keys and the file into one statement. Five names of 10 characters and
    // a file name of 10 already take 60 of the 84 characters.
    const auto request = CustomerRequest(GenerationOption::FreeRpg)
                             .WithTable(loupe::GenerationTable(
                                 QStringLiteral("LIB"), QStringLiteral("ORDERLINES"), QStringLiteral("REC"), fields))
                             .WithListFieldNames(names)
                             .WithDetailFieldNames(names);
    const auto result = SourceGenerationService::Generate(request);
    // The long line is reported as one issue for the member, so the caller gets a result to show
    // and no exception.
    ASSERT_EQ(result.Issues().size(), 1);
    const LocalizedMessage issue = result.FirstIssue();
    EXPECT_EQ(issue.Key(), QStringLiteral("Generation.MemberTooWide"));
    // The arguments are messages themselves, not finished strings. The first names the member and
    // the second tells what is wrong with it, so both can still be put into the reader's language.
    EXPECT_EQ(issue.Arguments()[0].value<LocalizedMessage>(),
        SourceGenerationService::KindLabel(GeneratedMemberKind::Program));
    EXPECT_EQ(issue.Arguments()[1].value<LocalizedMessage>().Key(), QStringLiteral("Source.LinesTooLong"));
    // Nothing is handed out in part: the display file comes before the program in a good result,
    // yet it is missing here too.
    EXPECT_TRUE(result.Members().isEmpty());
    // The context was built without trouble and stays with the result, because the failure came
    // from the finished text.
    EXPECT_TRUE(result.Context());

    // Eighty characters and blanks after them pass.
    const loupe::GeneratedMember fits(QStringLiteral("L"), QStringLiteral("S"), QStringLiteral("M"),
        QStringLiteral("T"), {QString(80, u'x') + QStringLiteral("   ")}, GeneratedMemberKind::Program, {});
    // The line is 83 characters long in all. Only its length up to the last character that is not
    // blank counts, and an empty message means that the member passed.
    EXPECT_TRUE(
        SourceGenerationService::CheckMember(fits, SourceGenerationService::KindLabel(GeneratedMemberKind::Program))
            .IsEmpty());
    // A kind outside the enumeration gets the program's label and does not fail.
    EXPECT_EQ(SourceGenerationService::KindLabel(GeneratedMemberKind(7)),
        SourceGenerationService::KindLabel(GeneratedMemberKind::Program));
}

TEST(SourceGenerationService, ANameLongerThanItsColumnsIsAnIssueNamingMemberAndLine)
{
    // An eleven-character field name would run past columns 19-28 of the display file.
    const auto base = CustomerRequest(GenerationOption::FreeRpg);
    // The field must also be on the list, since only then does its name have to be written into
    // the columns of the display file. In the table alone it would not lead to this issue.
    const auto request = base.WithTable(base.Table().WithFields(base.Table().Fields()
                                            + QList{Field("CUSTOMERNAM", 30, 0, false, false, "Name")}))
                             .WithListFieldNames({QStringLiteral("CUSNO"), QStringLiteral("CUSTOMERNAM")});
    // Columns 19 to 28 hold 10 characters and the name has 11. A name shortened to fit would be a
    // different field, so the generation stops.
    const auto result = SourceGenerationService::Generate(request);
    ASSERT_EQ(result.Issues().size(), 1);
    const LocalizedMessage issue = result.FirstIssue();
    EXPECT_EQ(issue.Key(), QStringLiteral("Generation.MemberLineCut"));
    EXPECT_EQ(issue.Arguments()[0].value<LocalizedMessage>(),
        SourceGenerationService::KindLabel(GeneratedMemberKind::DisplayFile));
    // The second argument is a line number counted from 1. Its exact value is left open, so that a
    // change in the lines above the field does not break the test.
    EXPECT_GT(issue.Arguments()[1].toInt(), 0);
    // The last argument is the whole name, not the part that would have fitted, so the reader can
    // find the field.
    EXPECT_EQ(issue.Arguments()[2].toString(), QStringLiteral("CUSTOMERNAM"));
    EXPECT_TRUE(result.Members().isEmpty());
}

TEST(SourceGenerationService, GenerateProgramWithoutAGeneratorIsAnInvalidOperation)
{
    // A context can be built for an option without a generator, because the generator is looked
    // for only when the program is written.
    const auto context = loupe::GenerationContext::Build(CustomerRequest(GenerationOption(8)));
    // Generate does not get this far, since the request's validation answers first with an unknown
    // generator. Calling this step directly skips that check, so it throws.
    EXPECT_THROW(SourceGenerationService::GenerateProgram(context), platform::InvalidOperationError);
}

// A field the program's language cannot declare is refused by its generator, naming it; the
// largest size each language takes generates.
TEST(SourceGenerationService, EachGeneratorRefusesAFieldItsLanguageCannotDeclare)
{
    // Both numbers are the largest size still accepted, and one more must be refused. The classic
    // COBOL, for example, takes 18 digits and refuses 19.
    const struct {
        GenerationOption option;
        int digits;
        int characters;
    } limits[] = {
        {GenerationOption::FixedRpg, 30, 256},
        {GenerationOption::FixedRpgIv, 63, 65535},
        {GenerationOption::FreeRpg, 63, 65535},
        {GenerationOption::CobolClassic, 18, 32767},
        {GenerationOption::CobolModern, 31, 32767},
        {GenerationOption::CSource, 63, 32767},
    };
    for (const auto& limit : limits) {
        // Adds the option's number to each failure below, as the expectations are the same for all
        // the languages.
        SCOPED_TRACE(int(limit.option));
        // Puts one more field at the end of the customer file. The list and detail names stay as
        // they were, so the field is in the record format but on no panel.
        const auto request = [&](const loupe::GenerationField& extra) {
            const auto base = CustomerRequest(limit.option);
            QList<loupe::GenerationField> fields = base.Table().Fields();
            fields.append(extra);
            return base.WithTable(loupe::GenerationTable(
                base.Table().Library(), base.Table().File(), base.Table().RecordFormat(), fields));
        };
        // Answers the key of the first issue, or an empty string when the members were generated,
        // so that success and refusal can be compared in the same way.
        const auto refused = [&](const loupe::GenerationField& extra) {
            const auto result = SourceGenerationService::Generate(request(extra));
            return result.Succeeded() ? QString() : result.FirstIssue().Key();
        };
        // Fields off the screens still are declared: the record format brings them all in.
        EXPECT_EQ(
            refused(loupe::GenerationField(QStringLiteral("BIGNUM"), limit.digits, 2, true, false, {}, {})), QString());
        // The two decimals stay the same as in the accepted case, so the one additional digit is
        // the only cause of the refusal.
        EXPECT_EQ(refused(loupe::GenerationField(QStringLiteral("BIGNUM"), limit.digits + 1, 2, true, false, {}, {})),
            QStringLiteral("Generation.TooManyDigits"));
        // For the oldest RPG this is a field of 257 characters, and for the C program one of
        // 32768.
        EXPECT_EQ(
            refused(loupe::GenerationField(QStringLiteral("LONGTX"), limit.characters + 1, 0, false, false, {}, {})),
            QStringLiteral("Generation.TooManyCharacters"));
        // Generated for each language, though some of them accept 31 digits and then have no size
        // issue to report. The condition below picks the languages whose message counts.
        const auto message = SourceGenerationService::Generate(
            request(loupe::GenerationField(QStringLiteral("BIGNUM"), 31, 9, true, false, {}, {})))
                                 .FirstIssue();
        // True for the oldest RPG with 30 digits and the classic COBOL with 18. The 9 decimals
        // stay within what the older RPG holds, so it is the digits that are refused. Reading the
        // argument with value gives an empty variant if there is none, where an index would be out
        // of range.
        if (limit.digits < 31) {
            EXPECT_EQ(message.Arguments().value(0).toString(), QStringLiteral("BIGNUM"));
        }
    }
    // The older RPG holds 9 decimals at most.
    EXPECT_EQ(loupe::FieldSizeCheck::Check(
                  loupe::GenerationTable(QStringLiteral("L"), QStringLiteral("F"), QStringLiteral("R"),
                      {loupe::GenerationField(QStringLiteral("RATE"), 15, 10, true, false, {}, {})}),
                  loupe::FieldSizeCheck::OlderRpg)
                  .Key(),
        QStringLiteral("Generation.TooManyDecimals"));
}
