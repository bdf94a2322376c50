#pragma once
// The fixed form of the newer language level: the same program as the older form, with a
// control line, definitions of the work fields, 14-character factors, and every condition and
// assignment written as an expression in the extended factor 2.

#include "loupe/generation/generation_context.h"
#include "loupe/generation/generation_request.h"
#include "loupe/generation/source_generator.h"
#include "loupe/loupe_export.h"

#include <QStringList>

namespace loupe {

class LOUPE_EXPORT FixedRpgIvGenerator final : public ISourceGenerator {
public:
    GenerationOption Kind() const override { return GenerationOption::FixedRpgIv; }
    QString SourceType() const override;
    QString SourceFile() const override;
    QString CommandName() const override;
    bool UsesIndicatorArea() const override { return false; }
    bool SupportsCompanionMember() const override { return true; }
    // Only a record format named like its file is refused.
    platform::LocalizedMessage Validate(const GenerationRequest& request) const override;
    QStringList Generate(const GenerationContext& context) const override;
};

class LOUPE_EXPORT FixedRpgIvWriter {
public:
    static QStringList Write(const GenerationContext& context);
};

} // namespace loupe
