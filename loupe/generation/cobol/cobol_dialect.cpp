/*
 * Supplies the texts that tell the two COBOL variants apart and joins each one's create command
 * from them. Member type and source file come from CobolMemberTypes, command names and
 * descriptions from the constants below, and the pieces between the values from the shared program
 * header texts. Both commands are built alike, except that the modern one adds an activation
 * group.
 */
#include "loupe/generation/cobol/cobol_dialect.h"

#include "loupe/analysis/cobol_member_types.h"
#include "loupe/generation/fixed_text.h"
#include "loupe/generation/generation_texts.h"

namespace loupe {
namespace {

using namespace GenerationTexts::ProgramHeader;

// The number after each text is its length, nine for CRTCBLPGM, and has to change with the text.
constexpr FixedText ClassicCommand{"CRTCBLPGM", 9};
constexpr FixedText ModernCommand{"CRTBNDCBL", 9};
constexpr FixedText ClassicDescription{"OPM COBOL (COBOL/400)", 21};
constexpr FixedText ModernDescription{"ILE COBOL", 9};
// The bound program runs in the activation group of its caller.
constexpr FixedText GroupParameter{") ACTGRP(", 9};
constexpr FixedText CallersGroup{"*CALLER", 7};

} // namespace

ICobolDialect::~ICobolDialect() = default;

QString CobolDialectClassic::SourceType() const
{
    return CobolMemberTypes::ClassicSourceType;
}

QString CobolDialectClassic::SourceFile() const
{
    return CobolMemberTypes::ClassicSourceFile;
}

QString CobolDialectClassic::CommandName() const
{
    return ClassicCommand;
}

QString CobolDialectClassic::Description() const
{
    return ClassicDescription;
}

QString CobolDialectClassic::CommandLine(const QString& programName, const QString& sourceFile) const
{
    return ClassicCommand + ProgramParameter + programName + SourceFileParameter + sourceFile + CommandEnd;
}

QString CobolDialectModern::SourceType() const
{
    return CobolMemberTypes::ModernSourceType;
}

QString CobolDialectModern::SourceFile() const
{
    return CobolMemberTypes::ModernSourceFile;
}

QString CobolDialectModern::CommandName() const
{
    return ModernCommand;
}

QString CobolDialectModern::Description() const
{
    return ModernDescription;
}

QString CobolDialectModern::CommandLine(const QString& programName, const QString& sourceFile) const
{
    // GroupParameter starts with the parenthesis that closes the source file value and leaves its
    // own open, so CommandEnd closes the group here just as it closes the source file in the
    // classic command.
    return ModernCommand + ProgramParameter + programName + SourceFileParameter + sourceFile + GroupParameter
        + CallersGroup + CommandEnd;
}

} // namespace loupe
