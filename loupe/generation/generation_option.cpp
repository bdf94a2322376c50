/*
 * Translates between generator options and their names by searching one table in both directions.
 */
#include "loupe/generation/generation_option.h"

#include "platform/text.h"

#include <array>
#include <utility>

namespace loupe {
namespace {

// Both functions read this table, so a name given out by one is found again by the other. A new
// option needs a row here and a larger count; without it the option has a null name.
constexpr std::array<std::pair<GenerationOption, const char*>, 6> Names{{
    {GenerationOption::FixedRpg, "FixedRpg"},
    {GenerationOption::FixedRpgIv, "FixedRpgIv"},
    {GenerationOption::FreeRpg, "FreeRpg"},
    {GenerationOption::CobolClassic, "CobolClassic"},
    {GenerationOption::CobolModern, "CobolModern"},
    {GenerationOption::CSource, "CSource"},
}};

} // namespace

QString GenerationOptionName(GenerationOption option)
{
    for (const auto& [member, name] : Names) {
        if (member == option)
            return QString::fromLatin1(name);
    }
    return {};
}

std::optional<GenerationOption> GenerationOptionFromName(const QString& name)
{
    for (const auto& [member, text] : Names) {
        if (platform::EqualsOrdinalIgnoreCase(name, QString::fromLatin1(text)))
            return member;
    }
    return std::nullopt;
}

} // namespace loupe
