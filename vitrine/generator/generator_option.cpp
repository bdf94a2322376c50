/*
 * Copies what the panel needs out of a registered generator and builds display texts from it. From
 * takes the values once, so an option keeps no pointer to the generator. The name is held as a
 * translation key and looked up at each call, which lets the texts follow a language change.
 */
#include "vitrine/generator/generator_option.h"

#include "platform/errors.h"
#include "vitrine/toolkit/view_model_base.h"

namespace vitrine {

GeneratorOption::GeneratorOption(loupe::GenerationOption kind, QString displayKey, QString sourceType,
    QString sourceFile, QString commandName, bool supportsCompanion)
    : m_kind(kind)
    , m_displayKey(std::move(displayKey))
    , m_sourceType(std::move(sourceType))
    , m_sourceFile(std::move(sourceFile))
    , m_commandName(std::move(commandName))
    , m_supportsCompanion(supportsCompanion)
{
}

GeneratorOption GeneratorOption::From(const loupe::ISourceGenerator* generator, const QString& displayKey)
{
    // Must come before the first use of the pointer in the next statement.
    platform::ThrowIfNull(generator, "generator");
    return GeneratorOption(generator->Kind(), displayKey, generator->SourceType(), generator->SourceFile(),
        generator->CommandName(), generator->SupportsCompanionMember());
}

QString GeneratorOption::DisplayText() const
{
    return ViewModelBase::Text(m_displayKey);
}

QString GeneratorOption::Label() const
{
    return DisplayText() + QLatin1String(NameSeparator) + ViewModelBase::Text(QLatin1String(SourceTypeLabelKey))
        + QChar(LabelSeparator) + m_sourceType + QLatin1String(CommandSeparator) + m_commandName;
}

QString GeneratorOption::ToString() const
{
    // Shows the translation key, so the text does not vary with the language. The values go in
    // through one arg call, so a "%1" inside a value is not replaced in turn.
    return QStringLiteral("GeneratorOption { Kind = %1, DisplayKey = %2, SourceType = %3, SourceFile = %4, "
                          "CommandName = %5, SupportsCompanion = %6 }")
        .arg(loupe::GenerationOptionName(m_kind), m_displayKey, m_sourceType, m_sourceFile, m_commandName,
            m_supportsCompanion ? QStringLiteral("True") : QStringLiteral("False"));
}

} // namespace vitrine
