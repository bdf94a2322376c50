/*
 * Pins the number and name of the generation options and the lookup from a name back to its
 * option.
 */
#include "loupe/generation/generation_option.h"

#include <gtest/gtest.h>

using loupe::GenerationOption;

// The names are what the settings file keeps, so they are pinned here.
TEST(GenerationOption, NamesRoundTripAndUnknownNamesGiveNone)
{
    const struct {
        GenerationOption option;
        qint32 value;
        const char* name;
    } options[] = {
        {GenerationOption::FixedRpg, 0, "FixedRpg"},
        {GenerationOption::FixedRpgIv, 1, "FixedRpgIv"},
        {GenerationOption::FreeRpg, 2, "FreeRpg"},
        {GenerationOption::CobolClassic, 3, "CobolClassic"},
        {GenerationOption::CobolModern, 4, "CobolModern"},
        {GenerationOption::CSource, 5, "CSource"},
    };
    for (const auto& o : options) {
        EXPECT_EQ(qint32(o.option), o.value);
        EXPECT_EQ(loupe::GenerationOptionName(o.option), QString::fromLatin1(o.name));
        // The lookup ignores case, so "freerpg" still finds FreeRpg.
        EXPECT_EQ(loupe::GenerationOptionFromName(QString::fromLatin1(o.name).toLower()), o.option);
    }
    // "2" is the value of FreeRpg, but a number is not accepted as a name.
    for (const QString& unknown : {QString(), QStringLiteral(""), QStringLiteral("Rpg"), QStringLiteral("2")})
        EXPECT_FALSE(loupe::GenerationOptionFromName(unknown)) << unknown.toStdString();
    // 6 is one past CSource; a value outside the list gives a null name.
    EXPECT_TRUE(loupe::GenerationOptionName(GenerationOption(6)).isNull());
}
