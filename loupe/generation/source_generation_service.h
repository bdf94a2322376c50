#pragma once
// The single entry of source generation: validate the request, lay the screen (and the
// companion's print line) out, write the display-file, program and companion members, then
// check that none was cut and none is wider than the host's 80-column source lines. Stateless:
// it touches no file, network or host.

#include "loupe/generation/generation_context.h"
#include "loupe/generation/generation_records.h"
#include "loupe/generation/generation_request.h"
#include "loupe/generation/generation_result.h"
#include "loupe/loupe_export.h"
#include "platform/localized_message.h"

#include <QStringList>

namespace loupe {

class LOUPE_EXPORT SourceGenerationService {
public:
    static constexpr int LineWidth = 80;

    // The member types of the display file and of the companion (a print file).
    static QString DisplayFileSourceType();
    static QString CompanionSourceType();
    // The member's name in messages: display file, program, companion.
    static const platform::LocalizedMessage& KindLabel(GeneratedMemberKind kind);

    static GenerationResult Generate(const GenerationRequest& request);
    // The program lines of the request's generator; InvalidOperationError without one.
    static QStringList GenerateProgram(const GenerationContext& context);
    // Empty when every line fits in 80 columns; else Generation.MemberTooWide (label, the
    // line check's message).
    static platform::LocalizedMessage CheckMember(
        const GeneratedMember& member, const platform::LocalizedMessage& kindLabel);
};

} // namespace loupe
