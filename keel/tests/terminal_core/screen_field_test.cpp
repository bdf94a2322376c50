/*
 * Checks how the two bytes of a field format word are decoded, and what a screen field derives
 * from its position, length and optional format word. The word is used as a value: changing the
 * modified bit yields a new word, and a field marks itself modified by holding such a changed
 * word. Whether a field takes input, and whether its last position is a sign, follows from the
 * word alone or together with the length. A field with no word is output only, so it has nowhere
 * to record a modification.
 */
#include "keel/terminal/field_format_word.h"
#include "keel/terminal/screen_field.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

using namespace keel;

TEST(FieldFormatWord, DecodesEveryBit)
{
    struct Case {
        const char* name;
        uint8_t first, second;
        bool bypass, dup, mdt;
        FieldShift shift;
        bool autoEnter, exitRequired, monocase, mandatory;
        FieldAdjust adjust;
    };
    using S = FieldShift;
    using A = FieldAdjust;
    // In the first byte the flags stand above a three-bit shift: 0x5B is 0x40 + 0x10 (dup) + 0x08
    // (modified) + 3 (numeric only). In the second, the low three bits choose the adjustment, and
    // values such as 1 and 4 count as none. The last row sets every flag at once, with 0xEF
    // leaving out only the ignored 0x10, to show that no flag disturbs another.
    const Case cases[] = {
        {"plain input", 0x40, 0x00, false, false, false, S::Alphanumeric, false, false, false, false, A::None},
        {"bypass", 0x60, 0x00, true, false, false, S::Alphanumeric, false, false, false, false, A::None},
        {"dup, mdt, numeric only", 0x5B, 0x00, false, true, true, S::NumericOnly, false, false, false, false, A::None},
        {"signed numeric", 0x47, 0x00, false, false, false, S::SignedNumeric, false, false, false, false, A::None},
        {"digits only", 0x45, 0x00, false, false, false, S::DigitsOnly, false, false, false, false, A::None},
        {"auto enter", 0x40, 0x80, false, false, false, S::Alphanumeric, true, false, false, false, A::None},
        {"field exit required", 0x40, 0x40, false, false, false, S::Alphanumeric, false, true, false, false, A::None},
        {"monocase", 0x40, 0x20, false, false, false, S::Alphanumeric, false, false, true, false, A::None},
        {"mandatory enter", 0x40, 0x08, false, false, false, S::Alphanumeric, false, false, false, true, A::None},
        {"bit 0x10 ignored", 0x40, 0x10, false, false, false, S::Alphanumeric, false, false, false, false, A::None},
        {"adjust 1", 0x40, 0x01, false, false, false, S::Alphanumeric, false, false, false, false, A::None},
        {"adjust 4", 0x40, 0x04, false, false, false, S::Alphanumeric, false, false, false, false, A::None},
        {"zero fill", 0x43, 0x05, false, false, false, S::NumericOnly, false, false, false, false,
            A::RightAdjustZeroFill},
        {"blank fill", 0x43, 0x06, false, false, false, S::NumericOnly, false, false, false, false,
            A::RightAdjustBlankFill},
        {"mandatory fill", 0x40, 0x07, false, false, false, S::Alphanumeric, false, false, false, false,
            A::MandatoryFill},
        {"everything", 0x7F, 0xEF, true, true, true, S::SignedNumeric, true, true, true, true, A::MandatoryFill},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FieldFormatWord ffw(c.first, c.second);
        // Both bytes come back unchanged, including bits that have no decoded meaning, so a word
        // can be passed on without loss.
        EXPECT_EQ(ffw.First(), c.first);
        EXPECT_EQ(ffw.Second(), c.second);
        EXPECT_EQ(ffw.Bypass(), c.bypass);
        EXPECT_EQ(ffw.AcceptsInput(), !c.bypass);
        EXPECT_EQ(ffw.DupEnable(), c.dup);
        EXPECT_EQ(ffw.Modified(), c.mdt);
        EXPECT_EQ(ffw.Shift(), c.shift);
        EXPECT_EQ(ffw.SignedNumeric(), c.shift == S::SignedNumeric);
        EXPECT_EQ(ffw.AutoEnter(), c.autoEnter);
        EXPECT_EQ(ffw.FieldExitRequired(), c.exitRequired);
        EXPECT_EQ(ffw.Monocase(), c.monocase);
        EXPECT_EQ(ffw.MandatoryEnter(), c.mandatory);
        EXPECT_EQ(ffw.Adjust(), c.adjust);
        // Mandatory fill shares the adjustment bits but is not a right adjustment; only zero fill
        // and blank fill are.
        EXPECT_EQ(ffw.RightAdjust(), c.adjust == A::RightAdjustZeroFill || c.adjust == A::RightAdjustBlankFill);
    }
}

TEST(FieldFormatWord, WithModifiedTouchesOnlyTheMdtBit)
{
    const FieldFormatWord ffw(0x47, 0xE5);
    // 0x47 with 0x08 added is 0x4F. The shift in the low bits and the whole second byte must stay
    // as they are.
    EXPECT_EQ(ffw.WithModified(true), FieldFormatWord(0x4F, 0xE5));
    EXPECT_EQ(ffw.WithModified(true).WithModified(false), ffw);
    // Clearing a bit that is already clear gives an equal word.
    EXPECT_EQ(ffw.WithModified(false), ffw);
    // The two bytes print in decimal, so 0x48 appears as 72, and the flags derived from them
    // follow in a fixed order.
    EXPECT_EQ(FieldFormatWord(0x48, 0x00).ToString(),
        QStringLiteral("FieldFormatWord { First = 72, Second = 0, Bypass = False, DupEnable = False, "
                       "Modified = True, Shift = Alphanumeric, AutoEnter = False, FieldExitRequired = False, "
                       "Monocase = False, MandatoryEnter = False, Adjust = None, RightAdjust = False, "
                       "SignedNumeric = False, AcceptsInput = True }"));
}

TEST(ScreenField, DerivedMembers)
{
    struct Case {
        const char* name;
        int position, length;
        std::optional<FieldFormatWord> format;
        int dataLength;
        std::optional<int> sign;
        bool input, modified;
    };
    // The sign takes the last position of the field: at 10 with length 6 it lies on 10 + 6 = 16
    // and leaves 5 data positions. With length 0 there is no position to give up, so the data
    // length stays at 0 and does not become -1.
    const Case cases[] = {
        {"output only", 10, 5, std::nullopt, 5, std::nullopt, false, false},
        {"bypass", 10, 5, FieldFormatWord(0x60, 0x00), 5, std::nullopt, false, false},
        {"input", 10, 5, FieldFormatWord(0x40, 0x00), 5, std::nullopt, true, false},
        {"modified input", 10, 5, FieldFormatWord(0x48, 0x00), 5, std::nullopt, true, true},
        {"signed numeric", 10, 6, FieldFormatWord(0x47, 0x00), 5, 16, true, false},
        {"signed numeric, no length", 10, 0, FieldFormatWord(0x47, 0x00), 0, std::nullopt, true, false},
        {"at offset 0", 0, 3, FieldFormatWord(0x40, 0x00), 3, std::nullopt, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenField field(c.position, c.length, DisplayAttribute(0x24), c.format);
        EXPECT_EQ(field.DataStart(), c.position + 1);
        EXPECT_EQ(field.DataLength(), c.dataLength);
        EXPECT_EQ(field.SignPosition(), c.sign);
        EXPECT_EQ(field.IsInput(), c.input);
        // Protected is the exact opposite of input, so both a bypass field and one without a
        // format word count as protected.
        EXPECT_EQ(field.IsProtected(), !c.input);
        EXPECT_EQ(field.IsModified(), c.modified);
        // The positions are DataStart to AttributePosition + Length: the full length, sign included.
        EXPECT_FALSE(field.Contains(c.position));
        EXPECT_EQ(field.Contains(c.position + 1), c.length > 0);
        // With length 0 this asks about the attribute position itself, which must be outside the
        // field just as it is for longer ones.
        EXPECT_EQ(field.Contains(c.position + c.length), c.length > 0);
        EXPECT_FALSE(field.Contains(c.position + c.length + 1));
    }
}

TEST(ScreenField, RejectsNegativeNumbersAndKeepsUnformattedFieldsUnmodifiable)
{
    // Gives an empty string when the constructor accepts the numbers.
    const auto parameterOf = [](int position, int length) {
        try {
            ScreenField field(position, length, DisplayAttribute::Default());
        } catch (const platform::ArgumentOutOfRangeError& e) {
            return e.ParameterName();
        }
        return QString();
    };
    EXPECT_EQ(parameterOf(-1, 5), QStringLiteral("attributePosition"));
    EXPECT_EQ(parameterOf(0, -1), QStringLiteral("length"));
    // Each number is valid alone, but 10 plus the largest int does not fit in an int. Refusing it
    // keeps position + length, the last position of the field, computable without overflow.
    EXPECT_EQ(parameterOf(10, std::numeric_limits<int>::max()), QStringLiteral("length"));
    // Zero is the lowest value allowed for both numbers.
    EXPECT_EQ(parameterOf(0, 0), QString());

    ScreenField input(0, 5, DisplayAttribute::Default(), FieldFormatWord(0x40, 0x00));
    input.SetModified(true);
    EXPECT_TRUE(input.IsModified());
    // The change shows in the field's own format word: 0x40 becomes 0x48, and the rest of the word
    // is as before.
    EXPECT_EQ(input.Format(), FieldFormatWord(0x48, 0x00));
    input.SetModified(false);
    EXPECT_FALSE(input.IsModified());

    ScreenField output(0, 5, DisplayAttribute::Default());
    // Setting the flag without a format word is silently ignored. It must not create a word
    // either, since having one could turn an output field into an input field.
    output.SetModified(true);
    EXPECT_FALSE(output.IsModified());
    EXPECT_FALSE(output.Format().has_value());
}
