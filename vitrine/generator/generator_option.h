#pragma once
// One program generator the source generator panel offers: the registered generator's kind,
// source type, usual source file, create command and companion support, with the translation
// key of its name. Its texts are made in the current language when asked for.

#include "loupe/generation/generation_option.h"
#include "loupe/generation/source_generator.h"
#include "vitrine/vitrine_export.h"

#include <QString>

namespace vitrine {

class VITRINE_EXPORT GeneratorOption {
public:
    // Between the name and the source type, between the type's label and the type, before
    // the command.
    static constexpr const char* NameSeparator = "  -  ";
    static constexpr char16_t LabelSeparator = u':';
    static constexpr const char* CommandSeparator = ", ";
    static constexpr const char* SourceTypeLabelKey = "Generator.SourceTypeLabel";

    GeneratorOption() = default;
    GeneratorOption(loupe::GenerationOption kind, QString displayKey, QString sourceType, QString sourceFile,
        QString commandName, bool supportsCompanion);
    // A null generator is an ArgumentNullError.
    static GeneratorOption From(const loupe::ISourceGenerator* generator, const QString& displayKey);

    loupe::GenerationOption Kind() const { return m_kind; }
    const QString& DisplayKey() const { return m_displayKey; }
    const QString& SourceType() const { return m_sourceType; }
    const QString& SourceFile() const { return m_sourceFile; }
    const QString& CommandName() const { return m_commandName; }
    bool SupportsCompanion() const { return m_supportsCompanion; }

    // The translated name.
    QString DisplayText() const;
    // "Free-form RPG  -  Type:RPGLE, CRTBNDRPG", in the current language.
    QString Label() const;

    bool operator==(const GeneratorOption&) const = default;
    QString ToString() const;

private:
    loupe::GenerationOption m_kind = loupe::GenerationOption::FixedRpg;
    QString m_displayKey;
    QString m_sourceType;
    QString m_sourceFile;
    QString m_commandName;
    bool m_supportsCompanion = false;
};

} // namespace vitrine
