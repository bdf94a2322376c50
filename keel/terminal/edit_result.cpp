/*
 * Turns a typing outcome into its enumerator's name; a number outside the enumeration comes back
 * as decimal text, so EditResult(9) gives "9".
 */
#include "keel/terminal/edit_result.h"

namespace keel {

QString ToString(EditResult result)
{
    // clang-format off
    switch (result) {
    // The switch has no default label, which lets a compiler warn when a new enumerator lacks a
    // case.
    case EditResult::Ok:                return QStringLiteral("Ok");
    case EditResult::KeyboardLocked:    return QStringLiteral("KeyboardLocked");
    case EditResult::NotInputField:     return QStringLiteral("NotInputField");
    case EditResult::CharacterRejected: return QStringLiteral("CharacterRejected");
    case EditResult::FieldFull:         return QStringLiteral("FieldFull");
    case EditResult::InsertFull:        return QStringLiteral("InsertFull");
    case EditResult::NotInCodePage:     return QStringLiteral("NotInCodePage");
    }
    // clang-format on
    return QString::number(int(result));
}

} // namespace keel
