/*
 * Compares the fields of a file with the limits of one language and turns the first excess into a
 * message, stopping there.
 */
#include "loupe/generation/field_size_limits.h"

namespace loupe {

platform::LocalizedMessage FieldSizeCheck::Check(const GenerationTable& table, const FieldSizeLimits& limits)
{
    const QString language = QString::fromLatin1(limits.language);
    // Every field of the record format is declared, listed or not.
    for (const GenerationField& field : table.Fields()) {
        // Limits are inclusive: against RPG III's 30, a 30-digit number passes and a 31-digit one
        // is refused.
        if (field.IsNumeric() && field.Length() > limits.digits)
            return platform::LocalizedMessage::Create(
                QString::fromLatin1(DigitsKey), {field.Name(), field.Length(), language, limits.digits});
        // Matters where the decimals limit is the lower one: 15 digits with 10 decimals pass RPG
        // III's first test and fail here.
        if (field.IsNumeric() && field.Decimals() > limits.decimals)
            return platform::LocalizedMessage::Create(
                QString::fromLatin1(DecimalsKey), {field.Name(), field.Decimals(), language, limits.decimals});
        if (!field.IsNumeric() && field.Length() > limits.characters)
            return platform::LocalizedMessage::Create(
                QString::fromLatin1(CharactersKey), {field.Name(), field.Length(), language, limits.characters});
    }
    return platform::LocalizedMessage::Empty();
}

} // namespace loupe
