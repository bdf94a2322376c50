#pragma once
// The two variants of the language the COBOL generator writes: OPM COBOL (kind 3) and ILE
// COBOL (kind 4). They differ only in what identifies them (member type, source file, create
// command) and in two lines of the header; every statement of the program holds for both.

#include "loupe/generation/generation_option.h"
#include "loupe/loupe_export.h"

#include <QString>
#include <QStringList>

namespace loupe {

class LOUPE_EXPORT ICobolDialect {
public:
    virtual ~ICobolDialect();

    virtual GenerationOption Kind() const = 0;
    virtual QString SourceType() const = 0;
    virtual QString SourceFile() const = 0;
    virtual QString CommandName() const = 0;
    // The variant's name on its labelled line of the header.
    virtual QString Description() const = 0;
    // Lines written as they are after PROGRAM-ID; neither variant has any.
    virtual QStringList IdentificationLines() const = 0;
    // The command that makes the program from its member, for the header; both values are
    // inserted as they are.
    virtual QString CommandLine(const QString& programName, const QString& sourceFile) const = 0;
};

// OPM COBOL: CBL members in QCBLSRC, made by CRTCBLPGM.
class LOUPE_EXPORT CobolDialectClassic final : public ICobolDialect {
public:
    GenerationOption Kind() const override { return GenerationOption::CobolClassic; }
    QString SourceType() const override;
    QString SourceFile() const override;
    QString CommandName() const override;
    QString Description() const override;
    QStringList IdentificationLines() const override { return {}; }
    QString CommandLine(const QString& programName, const QString& sourceFile) const override;
};

// ILE COBOL: CBLLE members in QCBLLESRC, made by CRTBNDCBL into the caller's activation group.
class LOUPE_EXPORT CobolDialectModern final : public ICobolDialect {
public:
    GenerationOption Kind() const override { return GenerationOption::CobolModern; }
    QString SourceType() const override;
    QString SourceFile() const override;
    QString CommandName() const override;
    QString Description() const override;
    QStringList IdentificationLines() const override { return {}; }
    QString CommandLine(const QString& programName, const QString& sourceFile) const override;
};

} // namespace loupe
