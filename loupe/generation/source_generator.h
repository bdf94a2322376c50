#pragma once
// The program generators of source generation: three RPG forms here, the COBOL dialects and C
// beside them. One stateless instance of each serves every generation (SourceGeneratorRegistry).

#include "loupe/generation/generation_option.h"
#include "loupe/loupe_export.h"
#include "platform/localized_message.h"

#include <QString>
#include <QStringList>

namespace loupe {

class GenerationContext;
class GenerationRequest;

class LOUPE_EXPORT ISourceGenerator {
public:
    virtual ~ISourceGenerator();

    // The registry key.
    virtual GenerationOption Kind() const = 0;
    // The host's member type, usual source file and create command of the program it writes.
    virtual QString SourceType() const = 0;
    virtual QString SourceFile() const = 0;
    virtual QString CommandName() const = 0;
    // The display file then gets the separate indicator area.
    virtual bool UsesIndicatorArea() const = 0;
    virtual bool SupportsCompanionMember() const = 0;
    // The generator's own limits, checked last by GenerationRequest::Validate; empty when the
    // request is fine.
    virtual platform::LocalizedMessage Validate(const GenerationRequest& request) const = 0;
    // The program's lines. An invalid context is a MessageException with its first issue; a
    // statement or a name that would not fit its columns is a SourceLineCutError.
    virtual QStringList Generate(const GenerationContext& context) const = 0;
};

} // namespace loupe
