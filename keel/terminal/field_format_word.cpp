/*
 * Gives the text forms of a field format word and of its two decoded enumerations. The word's text
 * shows both raw bytes in decimal and then each property decoded from them, using the two
 * enumeration functions for shift and adjustment.
 */
#include "keel/terminal/field_format_word.h"

#include "keel/terminal/record_text.h"

namespace keel {

// FieldFormatWord::Shift() masks three bits and all eight values are named here, so the number at
// the end serves only values cast from elsewhere.
QString ToString(FieldShift shift)
{
    // clang-format off
    switch (shift) {
    case FieldShift::Alphanumeric:   return QStringLiteral("Alphanumeric");
    case FieldShift::AlphabeticOnly: return QStringLiteral("AlphabeticOnly");
    case FieldShift::NumericShift:   return QStringLiteral("NumericShift");
    case FieldShift::NumericOnly:    return QStringLiteral("NumericOnly");
    case FieldShift::Katakana:       return QStringLiteral("Katakana");
    case FieldShift::DigitsOnly:     return QStringLiteral("DigitsOnly");
    case FieldShift::FeatureInput:   return QStringLiteral("FeatureInput");
    case FieldShift::SignedNumeric:  return QStringLiteral("SignedNumeric");
    }
    // clang-format on
    return QString::number(int32_t(shift));
}

QString ToString(FieldAdjust adjust)
{
    // clang-format off
    switch (adjust) {
    case FieldAdjust::None:                 return QStringLiteral("None");
    case FieldAdjust::RightAdjustZeroFill:  return QStringLiteral("RightAdjustZeroFill");
    case FieldAdjust::RightAdjustBlankFill: return QStringLiteral("RightAdjustBlankFill");
    case FieldAdjust::MandatoryFill:        return QStringLiteral("MandatoryFill");
    }
    // clang-format on
    return QString::number(int32_t(adjust));
}

QString FieldFormatWord::ToString() const
{
    using record_text::Bool;
    // Each single-number arg fills the lowest marker left, so the bytes take %1 and %2. The nine
    // strings of the next call fill %3 to %11 and the last three fill %12 to %14, so the argument
    // order must follow the markers. A second byte of 0x46 prints as 70, with RightAdjustBlankFill
    // from its low bits, 6.
    return QStringLiteral("FieldFormatWord { First = %1, Second = %2, Bypass = %3, DupEnable = %4, Modified = %5, "
                          "Shift = %6, AutoEnter = %7, FieldExitRequired = %8, Monocase = %9, MandatoryEnter = %10, "
                          "Adjust = %11, RightAdjust = %12, SignedNumeric = %13, AcceptsInput = %14 }")
        .arg(int(m_first))
        .arg(int(m_second))
        .arg(Bool(Bypass()), Bool(DupEnable()), Bool(Modified()), keel::ToString(Shift()), Bool(AutoEnter()),
            Bool(FieldExitRequired()), Bool(Monocase()), Bool(MandatoryEnter()), keel::ToString(Adjust()))
        .arg(Bool(RightAdjust()), Bool(SignedNumeric()), Bool(AcceptsInput()));
}

} // namespace keel
