#pragma once
// The older fixed form of RPG: the work-with program of a generation in the narrow columns,
// with names of at most 8 (files) and 6 (fields) characters, which Validate checks before
// anything is written.

#include "loupe/generation/generation_context.h"
#include "loupe/generation/generation_request.h"
#include "loupe/generation/source_generator.h"
#include "loupe/loupe_export.h"

#include <QStringList>

namespace loupe {

class LOUPE_EXPORT FixedRpgGenerator final : public ISourceGenerator {
public:
    static constexpr int FileNameLimit = 8;
    static constexpr int FieldNameLimit = 6;

    GenerationOption Kind() const override { return GenerationOption::FixedRpg; }
    QString SourceType() const override;
    QString SourceFile() const override;
    QString CommandName() const override;
    bool UsesIndicatorArea() const override { return false; }
    bool SupportsCompanionMember() const override { return true; }
    // The first of: the file, display file or companion (when asked for) longer than 8; a
    // listed field, then any field of the file, longer than 6; a record format named like
    // its file.
    platform::LocalizedMessage Validate(const GenerationRequest& request) const override;
    QStringList Generate(const GenerationContext& context) const override;
};

class LOUPE_EXPORT FixedRpgWriter {
public:
    static QStringList Write(const GenerationContext& context);
};

} // namespace loupe
