#pragma once
// The free form of RPG: the same program from the fully-free directive on, statements ended by
// a semicolon, blocks shown by two blanks a level, the file's status read with %EOF and %FOUND
// in place of indicators 73 and 60.

#include "loupe/generation/fixed_text.h"
#include "loupe/generation/generation_context.h"
#include "loupe/generation/generation_request.h"
#include "loupe/generation/source_generator.h"
#include "loupe/loupe_export.h"

#include <QStringList>

namespace loupe {

class LOUPE_EXPORT FreeRpgGenerator final : public ISourceGenerator {
public:
    GenerationOption Kind() const override { return GenerationOption::FreeRpg; }
    QString SourceType() const override;
    QString SourceFile() const override;
    QString CommandName() const override;
    bool UsesIndicatorArea() const override { return false; }
    bool SupportsCompanionMember() const override { return true; }
    // Only a record format named like its file is refused.
    platform::LocalizedMessage Validate(const GenerationRequest& request) const override;
    QStringList Generate(const GenerationContext& context) const override;
};

class LOUPE_EXPORT FreeRpgWriter {
public:
    static constexpr FixedText Directive{"**FREE", 6};
    // The free form's own names of the list's record number, the line counter and the
    // option routines.
    static constexpr FixedText ListRecordNumberName{"rrn", 3};
    static constexpr FixedText LineCountName{"lcnt", 4};

    static QStringList Write(const GenerationContext& context);
    // "(KEY1: KEY2: KEY3)" of the file's key fields.
    static QString KeyExpression(const GenerationRequest& request);
    static QString OptionRoutine(QChar option);
    static QString OnOffText(bool on);
};

} // namespace loupe
