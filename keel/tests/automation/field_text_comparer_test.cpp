// Comparing a screen field's text with an expected text: trimmed, ordinal ignoring case, with
// a missing actual text unlike an empty one.

#include "keel/automation/field_text_comparer.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

using keel::FieldTextComparer;
using keel::FieldTextMatch;

namespace {

// Runs pairs of texts through both entry points of the comparer, so that one row fixes the
// three-way result of Compare and the yes or no of CompareTrimmed together. Blanks at the ends and
// letter case make no difference, and a blank actual text gets a result of its own. The second
// test covers the refused input, a null expected text.
TEST(FieldTextComparerTest, CompareTellsEqualEmptyAndDifferentFields)
{
    const struct {
        QString expected;
        QString actual;
        FieldTextMatch match;
        bool trimmedEqual;
    } cases[] = {
        {QStringLiteral("QGPL"), QStringLiteral("QGPL"), FieldTextMatch::Equal, true},
        {QStringLiteral(" qgpl "), QStringLiteral("QGPL      "), FieldTextMatch::Equal, true},
        {QStringLiteral("MYLIB_1"), QStringLiteral("mylib_1"), FieldTextMatch::Equal, true},
        {QStringLiteral("QGPL"), QStringLiteral("QGPL2"), FieldTextMatch::Different, false},
        {QStringLiteral("QGPL"), QString(), FieldTextMatch::Different, false},
        {QStringLiteral("QGPL"), QStringLiteral(""), FieldTextMatch::Empty, false},
        {QStringLiteral("QGPL"), QStringLiteral("   \t"), FieldTextMatch::Empty, false},
        // An empty field is Empty even when nothing is expected, but never "equal" to it.
        {QStringLiteral(""), QStringLiteral("  "), FieldTextMatch::Empty, false},
        {QStringLiteral("  "), QStringLiteral("X"), FieldTextMatch::Different, false},
        {QStringLiteral(""), QString(), FieldTextMatch::Different, false},
        // Ordinal: no culture folds these together.
        {QStringLiteral("STRASSE"), QStringLiteral("straße"), FieldTextMatch::Different, false},
        {QStringLiteral("A"), QStringLiteral("\u00C1"), FieldTextMatch::Different, false},
    };
    for (const auto& c : cases) {
        // A null and an empty text would print alike, so the null is spelled out; otherwise a
        // failure could not tell the QGPL row expecting Different from the one expecting Empty.
        const std::string what
            = ("'" + c.expected + "' vs '" + (c.actual.isNull() ? QStringLiteral("<null>") : c.actual) + "'")
                  .toStdString();
        EXPECT_EQ(FieldTextComparer::Compare(c.expected, c.actual), c.match) << what;
        EXPECT_EQ(FieldTextComparer::CompareTrimmed(c.expected, c.actual), c.trimmedEqual) << what;
    }
    // Reordering the enumerators would change these numbers without a compile error.
    EXPECT_EQ(static_cast<qint32>(FieldTextMatch::Different), 0);
    EXPECT_EQ(static_cast<qint32>(FieldTextMatch::Empty), 1);
    EXPECT_EQ(static_cast<qint32>(FieldTextMatch::Equal), 2);
}

TEST(FieldTextComparerTest, AMissingExpectedTextIsAnArgumentError)
{
    // QString() is null, whereas the table above passes empty expected texts and gets results: the
    // check goes by null, not by emptiness.
    EXPECT_THROW(FieldTextComparer::Compare(QString(), QStringLiteral("X")), platform::ArgumentNullError);
    EXPECT_THROW(FieldTextComparer::CompareTrimmed(QString(), QStringLiteral("X")), platform::ArgumentNullError);
}

} // namespace
