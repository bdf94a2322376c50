#pragma once
// The RPG dialect of a source member. The numbers are stored and shown by other parts, so they
// never change.

#include <QtGlobal>

namespace loupe {

enum class SourceLanguage : qint32 {
    Unknown = 0,    // not determined; the parser detects it and reads the ILE columns
    RpgII = 1,      // System/36 RPG II: no column layout, never parsed
    RpgIII = 2,     // RPG III (RPG/400), fixed form
    IleRpg = 3,     // ILE RPG (RPG IV), fixed form, possibly with /FREE blocks
    IleRpgFree = 4, // ILE RPG that starts with **FREE
};

} // namespace loupe
