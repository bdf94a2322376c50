/*
 * Compares trimmed texts ignoring case, once with a three-way answer and once as a plain yes or
 * no.
 */
#include "keel/automation/field_text_comparer.h"

#include "platform/errors.h"
#include "platform/text.h"

namespace keel {

FieldTextMatch FieldTextComparer::Compare(const QString& expected, const QString& actual)
{
    if (expected.isNull())
        throw platform::ArgumentNullError(QStringLiteral("expected"));
    if (actual.isNull())
        return FieldTextMatch::Different;
    // Blank is decided before equality, so two blank texts give Empty and not Equal.
    const QString trimmed = actual.trimmed();
    if (trimmed.isEmpty())
        return FieldTextMatch::Empty;
    return platform::EqualsOrdinalIgnoreCase(trimmed, expected.trimmed()) ? FieldTextMatch::Equal
                                                                          : FieldTextMatch::Different;
}

bool FieldTextComparer::CompareTrimmed(const QString& expected, const QString& actual)
{
    if (expected.isNull())
        throw platform::ArgumentNullError(QStringLiteral("expected"));
    const QString wanted = expected.trimmed();
    // Without this test a blank expected text would match every blank field; here it matches
    // nothing.
    if (wanted.isEmpty() || actual.isNull())
        return false;
    return platform::EqualsOrdinalIgnoreCase(actual.trimmed(), wanted);
}

} // namespace keel
