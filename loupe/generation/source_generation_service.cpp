/*
 * Turns one request into the lines of two or three source members, or into a result with issues
 * and no members. Generate goes through validation, context, optional companion layout, writing
 * and width check in that order, and the first stage with a problem ends the run. The writers
 * report a line they had to cut by throwing, and Generate turns that into an issue, while the
 * other stages hand their issues back as values.
 */
#include "loupe/generation/source_generation_service.h"

#include "loupe/analysis/source_selection_checks.h"
#include "loupe/generation/companion_member_builder.h"
#include "loupe/generation/display_file_generator.h"
#include "loupe/generation/fixed_text.h"
#include "loupe/generation/record_layout.h"
#include "loupe/generation/source_generator.h"
#include "loupe/generation/source_line_cut_error.h"
#include "platform/errors.h"

#include <functional>

namespace loupe {
namespace {

using platform::LocalizedMessage;

constexpr FixedText DisplayType{"DSPF", 4};
constexpr FixedText CompanionType{"PRTF", 4};
constexpr FixedText NoGenerator{"No program generator is registered for option ", 46};

// Drops members that were already written, so a caller gets the whole set or none. The context is
// null only when the request itself failed validation.
GenerationResult Refused(const LocalizedMessage& issue, std::shared_ptr<const GenerationContext> context)
{
    return GenerationResult({issue}, {}, std::move(context));
}

} // namespace

QString SourceGenerationService::DisplayFileSourceType()
{
    return DisplayType;
}

QString SourceGenerationService::CompanionSourceType()
{
    return CompanionType;
}

const LocalizedMessage& SourceGenerationService::KindLabel(GeneratedMemberKind kind)
{
    // The labels are built once, on first use, so the returned references stay valid after the
    // call.
    static const LocalizedMessage display = LocalizedMessage::Create(QStringLiteral("Generation.DisplayFileLabel"));
    static const LocalizedMessage program = LocalizedMessage::Create(QStringLiteral("Generation.ProgramLabel"));
    static const LocalizedMessage companion = LocalizedMessage::Create(QStringLiteral("Generation.CompanionLabel"));
    switch (kind) {
    case GeneratedMemberKind::DisplayFile:
        return display;
    case GeneratedMemberKind::Companion:
        return companion;
    // Covers Program and also a value outside the enumeration, so the function always has a label
    // to return.
    default:
        return program;
    }
}

GenerationResult SourceGenerationService::Generate(const GenerationRequest& request)
{
    const LocalizedMessage problem = request.Validate();
    if (!problem.IsEmpty())
        return Refused(problem, nullptr);

    // Held by shared pointer because the result takes it along and may outlive this call.
    auto context = std::make_shared<const GenerationContext>(GenerationContext::Build(request));
    if (!context->IsValid())
        return GenerationResult(context->Issues(), {}, context);

    // Stays empty when no companion is wanted, and that emptiness later skips the third member.
    // Building it before any writing means a layout problem is reported first.
    std::optional<RecordLayout> layout;
    if (request.WantsCompanion()) {
        layout = RecordLayout::Build(request);
        if (!layout->IsValid())
            return GenerationResult(layout->Issues(), {}, context);
    }

    // Each member's lines, or the issue of a line its builder had to cut.
    QList<GeneratedMember> members;
    // The lines are produced inside the try, so a cut is caught where the member's kind is known.
    // The append comes after write returns, so a cut member never enters the list. Other
    // exceptions pass through to Generate's caller.
    auto add
        = [&](GeneratedMemberKind kind, const QString& library, const QString& sourceFile, const QString& member,
              const QString& sourceType, const std::function<QStringList()>& write) -> std::optional<LocalizedMessage> {
        try {
            members.append(
                GeneratedMember(library, sourceFile, member, sourceType, write(), kind, request.MemberText()));
        } catch (const SourceLineCutError& cut) {
            return LocalizedMessage::Create(QStringLiteral("Generation.MemberLineCut"),
                {QVariant::fromValue(KindLabel(kind)), cut.Line(), cut.Text()});
        }
        return std::nullopt;
    };
    // The condition asks whether the optional holds a message: nullopt means the member was added,
    // a value means a cut line.
    if (auto cut = add(GeneratedMemberKind::DisplayFile, request.DisplayFileLibrary(), request.DisplayFileSourceFile(),
            request.DisplayFileName(), DisplayFileSourceType(),
            [&] { return DisplayFileGenerator::Generate(*context); }))
        return Refused(*cut, context);
    if (auto cut = add(GeneratedMemberKind::Program, request.ProgramLibrary(), request.ProgramSourceFile(),
            request.ProgramName(), request.SourceType(), [&] { return GenerateProgram(*context); }))
        return Refused(*cut, context);
    if (layout) {
        if (auto cut = add(GeneratedMemberKind::Companion, request.CompanionLibrary(), request.CompanionSourceFile(),
                request.CompanionName(), CompanionSourceType(), [&] { return CompanionMemberBuilder::Build(*layout); }))
            return Refused(*cut, context);
    }

    // Runs after all members are written, so a cut in the companion is reported before a too wide
    // line in the display file. The first member that is too wide refuses the whole set.
    for (const GeneratedMember& member : members) {
        const LocalizedMessage tooWide = CheckMember(member, KindLabel(member.Kind()));
        if (!tooWide.IsEmpty())
            return Refused(tooWide, context);
    }
    return GenerationResult({}, std::move(members), context);
}

QStringList SourceGenerationService::GenerateProgram(const GenerationContext& context)
{
    const ISourceGenerator* generator = context.Request().Generator();
    // Thrown rather than returned as an issue, and it leaves Generate as an exception, because add
    // catches only SourceLineCutError.
    if (!generator)
        throw platform::InvalidOperationError(NoGenerator + QString::number(qint32(context.Request().Option())) + u'.');
    return generator->Generate(context);
}

LocalizedMessage SourceGenerationService::CheckMember(const GeneratedMember& member, const LocalizedMessage& kindLabel)
{
    const LocalizedMessage lines = SourceSelectionChecks::CheckLineLengths(member.Lines(), LineWidth);
    if (lines.IsEmpty())
        return LocalizedMessage::Empty();
    return LocalizedMessage::Create(
        QStringLiteral("Generation.MemberTooWide"), {QVariant::fromValue(kindLabel), QVariant::fromValue(lines)});
}

} // namespace loupe
