#pragma once
// The COBOL program of a generation (kinds 3 and 4): an interactive work-with program over one
// data file that drives the generated display file through record-level I/O and, with the
// companion member, prints a listing on its print file. The registry holds one instance per
// dialect; the members of the two differ only in the dialect's header lines.
//
// The program declares no field of its files: each file's record formats come in through one
// copy of all formats, and the program names fields qualified by their format (the display and
// print formats in their input and output forms). Paragraphs are numbered 1000 to 9000.

#include "loupe/generation/cobol/cobol_dialect.h"
#include "loupe/generation/fixed_text.h"
#include "loupe/generation/generation_context.h"
#include "loupe/generation/generation_request.h"
#include "loupe/generation/source_generator.h"
#include "loupe/loupe_export.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <memory>

namespace loupe {

class LOUPE_EXPORT CobolGenerator final : public ISourceGenerator {
public:
    // The listing's counters: lines used on the page, and records printed (seven digits).
    static constexpr FixedText LineCountName{"LNCNT", 5};
    static constexpr FixedText ListedCountName{"PRCNT", 5};

    // A null dialect is an ArgumentNullError.
    explicit CobolGenerator(std::shared_ptr<const ICobolDialect> dialect);

    const ICobolDialect& Dialect() const { return *m_dialect; }

    GenerationOption Kind() const override { return m_dialect->Kind(); }
    QString SourceType() const override { return m_dialect->SourceType(); }
    QString SourceFile() const override { return m_dialect->SourceFile(); }
    QString CommandName() const override { return m_dialect->CommandName(); }
    bool UsesIndicatorArea() const override { return true; }
    bool SupportsCompanionMember() const override { return true; }
    platform::LocalizedMessage Validate(const GenerationRequest& request) const override;
    // MessageException with the first issue of an invalid context; SourceLineCutError for a
    // statement that would run past column 72.
    QStringList Generate(const GenerationContext& context) const override;

    // Normalised, with each low line a hyphen.
    static QString CobolName(const QString& text);
    // "ITEM OF GROUP", both as COBOL names.
    static QString Qualified(const QString& item, const QString& group);
    static QString InputForm(const QString& format);
    static QString OutputForm(const QString& format);
    static QString QualifiedOutput(const QString& item, const QString& format);
    // "1100-OPENIO": the paragraph's number and its one fixed name; ArgumentOutOfRangeError for
    // a number the program has no paragraph of.
    static QString ParagraphName(int number);
    // The first key field's name, or the file's name for a table without key fields.
    static QString FirstKeyName(const GenerationRequest& request);
    static QString StripDiacritics(const QString& text);
    // 1 gives 4000, 2 gives 5000, 4 gives 6000, anything else 7000.
    static int OptionParagraph(QChar option);

private:
    std::shared_ptr<const ICobolDialect> m_dialect;
};

} // namespace loupe
