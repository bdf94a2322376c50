/*
 * Checks the conversions between the two save-option enums and their text names in both
 * directions, with one table of pairs per enum driving the round trips, followed by text and enum
 * values that match no entry.
 */
#include "keel/backup/save_active_mode.h"
#include "keel/backup/save_compression.h"

#include <gtest/gtest.h>

using keel::SaveActiveMode;
using keel::SaveCompression;

// The names are what the settings file keeps, so they are pinned here.
TEST(SaveOptionNames, NamesRoundTripAndUnknownNamesGiveTheFirstValue)
{
    const std::pair<SaveActiveMode, const char*> modes[] = {
        {SaveActiveMode::SynchronizedLibraries, "SynchronizedLibraries"},
        {SaveActiveMode::PerLibrary, "PerLibrary"},
        {SaveActiveMode::No, "No"},
    };
    for (const auto& [mode, name] : modes) {
        EXPECT_EQ(keel::SaveActiveModeName(mode), QString::fromLatin1(name));
        EXPECT_EQ(keel::SaveActiveModeFromName(QString::fromLatin1(name)), mode);
        // Lookup of a mode ignores case: "PERLIBRARY" must still give PerLibrary. The first mode
        // would pass here through the fallback alone, so the other two carry this check.
        EXPECT_EQ(keel::SaveActiveModeFromName(QString::fromLatin1(name).toUpper()), mode);
    }
    const std::pair<SaveCompression, const char*> compressions[] = {
        {SaveCompression::High, "High"},
        {SaveCompression::Medium, "Medium"},
        {SaveCompression::Low, "Low"},
        {SaveCompression::None, "None"},
    };
    for (const auto& [compression, name] : compressions) {
        EXPECT_EQ(keel::SaveCompressionName(compression), QString::fromLatin1(name));
        EXPECT_EQ(keel::SaveCompressionFromName(QString::fromLatin1(name)), compression);
    }
    // Null and empty text take the same fallback as a wrong word, and "1" is not read as an
    // enumerator's number.
    for (const QString& unknown : {QString(), QStringLiteral(""), QStringLiteral("*LIB"), QStringLiteral("1")}) {
        EXPECT_EQ(keel::SaveActiveModeFromName(unknown), SaveActiveMode::SynchronizedLibraries);
        EXPECT_EQ(keel::SaveCompressionFromName(unknown), SaveCompression::High);
    }
    // A value outside the enum gives a null QString, which is stricter than an empty one; the loop
    // above shows that a null name reads back as the first value.
    EXPECT_TRUE(keel::SaveActiveModeName(SaveActiveMode(7)).isNull());
    EXPECT_TRUE(keel::SaveCompressionName(SaveCompression(-1)).isNull());
}
