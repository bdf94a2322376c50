#pragma once
// The C program of a generation (kind 5, no companion member): an interactive work-with
// program over one data file that drives the generated display file through record-level I/O.
// The record layouts come from the two files' descriptions through mapping lines; the program
// names their members (the field names in upper case) and declares no field itself.
//
// Its routines are numbered 1100 to 9000 like the COBOL paragraphs; the prototypes stand in
// numeric order, the definitions in the program's order (2200 before 2100).

#include "loupe/generation/generation_context.h"
#include "loupe/generation/generation_request.h"
#include "loupe/generation/source_generator.h"
#include "loupe/loupe_export.h"

#include <QChar>
#include <QString>
#include <QStringList>

namespace loupe {

class LOUPE_EXPORT CGenerator final : public ISourceGenerator {
public:
    GenerationOption Kind() const override { return GenerationOption::CSource; }
    QString SourceType() const override;
    QString SourceFile() const override;
    QString CommandName() const override;
    bool UsesIndicatorArea() const override { return true; }
    bool SupportsCompanionMember() const override { return false; }
    platform::LocalizedMessage Validate(const GenerationRequest& request) const override;
    // MessageException with the first issue of an invalid context; SourceLineCutError for a
    // statement that would run past column 80.
    QStringList Generate(const GenerationContext& context) const override;

    // "r1100_open": the routine's number and its one fixed name; ArgumentOutOfRangeError for a
    // number the program has no routine of.
    static QString RoutineName(int number);
    // The routines of the context's program in numeric order: 19 with key entries, else 16.
    static QStringList RoutineNames(const GenerationContext& context);
    // Normalised and upper-cased: the member name the mapping gives a field or format.
    static QString UpperName(const QString& text);
    static QString StripDiacritics(const QString& text);
    // 1 gives 4000, 2 gives 5000, 4 gives 6000, anything else 7000.
    static int OptionRoutine(QChar option);
};

} // namespace loupe
