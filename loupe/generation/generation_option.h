#pragma once
// The program generator a source generation asks for. The settings keep the last chosen
// generator by the member name of its option (a text, so Keel's settings need nothing from
// here), which makes the names below part of the settings file: they must not change.

#include "loupe/loupe_export.h"
#include <QString>
#include <QtGlobal>

#include <optional>

namespace loupe {

enum class GenerationOption : qint32 {
    FixedRpg = 0,
    FixedRpgIv = 1,
    FreeRpg = 2,
    CobolClassic = 3,
    CobolModern = 4,
    CSource = 5,
};

// The member name ("FreeRpg"); a null text for a value outside the enumeration, which the
// settings then keep as "none chosen".
LOUPE_EXPORT QString GenerationOptionName(GenerationOption option);
// The value of a member name, compared ignoring case; none for a null, empty or unknown name.
LOUPE_EXPORT std::optional<GenerationOption> GenerationOptionFromName(const QString& name);

} // namespace loupe
