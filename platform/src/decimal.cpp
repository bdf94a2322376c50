/*
 * Decimal arithmetic on a 96-bit integer coefficient, a scale from 0 to 28 and a sign; the value
 * is coefficient / 10^scale. Operations align or multiply coefficients in the 384-bit Wide type,
 * and Pack or the division loop brings the result back into range by rounding half to even.
 * Results are built through FromParts, which enforces the limits and keeps zero from being
 * negative. Trailing zeros are kept, so 1.5 and 1.50 are distinct representations that compare and
 * hash as equal.
 */
#include "platform/decimal.h"

#include <QHashFunctions>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace platform {
namespace {

using u128 = unsigned __int128;

// 79228162514264337593543950335, the largest 29-digit coefficient; not every 29-digit number fits.
constexpr u128 MaxCoefficient = (u128(1) << 96) - 1;

// An unsigned integer of 384 bits: room for a 96-bit coefficient times 10^56, the most that
// aligning or dividing two decimals needs.
class Wide {
public:
    static constexpr int Limbs = 6;

    Wide() = default;
    explicit Wide(u128 value)
    {
        m_limb[0] = std::uint64_t(value);
        m_limb[1] = std::uint64_t(value >> 64);
    }

    bool IsZero() const
    {
        for (std::uint64_t l : m_limb) {
            if (l != 0)
                return false;
        }
        return true;
    }

    // True below 2^96: limbs 2 to 5 must be zero and limb 1 may use only its lower 32 bits.
    bool FitsCoefficient() const
    {
        for (int i = 2; i < Limbs; ++i) {
            if (m_limb[i] != 0)
                return false;
        }
        return (m_limb[1] >> 32) == 0;
    }

    // Drops the upper four limbs, so check FitsCoefficient first unless the value is known to be
    // small.
    u128 Low128() const { return (u128(m_limb[1]) << 64) | m_limb[0]; }

    // Returns false when the product does not fit.
    bool MultiplySmall(std::uint64_t factor)
    {
        u128 carry = 0;
        for (std::uint64_t& l : m_limb) {
            // Cannot overflow: (2^64 - 1) * (2^64 - 1) plus a carry of at most 2^64 - 1 stays
            // below 2^128. When the last carry is not zero, the limbs hold the wrapped product, so
            // a caller that needs the old value must work on a copy.
            const u128 p = u128(l) * factor + carry;
            l = std::uint64_t(p);
            carry = p >> 64;
        }
        return carry == 0;
    }

    bool Add(const Wide& other)
    {
        u128 carry = 0;
        for (int i = 0; i < Limbs; ++i) {
            const u128 s = u128(m_limb[i]) + other.m_limb[i] + carry;
            m_limb[i] = std::uint64_t(s);
            carry = s >> 64;
        }
        return carry == 0;
    }

    // this - other, with this >= other.
    void Subtract(const Wide& other)
    {
        std::uint64_t borrow = 0;
        for (int i = 0; i < Limbs; ++i) {
            // A negative difference wraps around in 128 bits and sets the upper half, which is how
            // the borrow is detected.
            const u128 d = u128(m_limb[i]) - other.m_limb[i] - borrow;
            m_limb[i] = std::uint64_t(d);
            borrow = (d >> 64) != 0 ? 1 : 0;
        }
    }

    static int Compare(const Wide& a, const Wide& b)
    {
        for (int i = Limbs - 1; i >= 0; --i) {
            if (a.m_limb[i] != b.m_limb[i])
                return a.m_limb[i] < b.m_limb[i] ? -1 : 1;
        }
        return 0;
    }

    // Divides in place; returns the remainder.
    std::uint64_t DivideSmall(std::uint64_t divisor)
    {
        u128 remainder = 0;
        for (int i = Limbs - 1; i >= 0; --i) {
            // The remainder is below the divisor, so each quotient limb fits 64 bits. Going from
            // the top limb down carries it into the next one, as in long division by hand.
            const u128 current = (remainder << 64) | m_limb[i];
            m_limb[i] = std::uint64_t(current / divisor);
            remainder = current % divisor;
        }
        return std::uint64_t(remainder);
    }

    // Divides in place by a divisor below 2^127; returns the remainder.
    u128 Divide(u128 divisor)
    {
        Wide quotient;
        u128 remainder = 0;
        // Binary long division: bring down one bit at a time and subtract the divisor where it
        // fits. With a divisor below 2^127 the remainder can be doubled without losing its top
        // bit. The divisor must not be zero; operator/ checks that beforehand.
        for (int bit = Limbs * 64 - 1; bit >= 0; --bit) {
            remainder = (remainder << 1) | ((m_limb[bit / 64] >> (bit % 64)) & 1);
            if (remainder >= divisor) {
                remainder -= divisor;
                quotient.m_limb[bit / 64] |= std::uint64_t(1) << (bit % 64);
            }
        }
        *this = quotient;
        return remainder;
    }

    static Wide Multiply(u128 a, u128 b)
    {
        // With a = a1 * 2^64 + a0 and b split alike, the product is a0*b0 + (a0*b1 + a1*b0) * 2^64
        // + a1*b1 * 2^128. Two 96-bit coefficients need at most 192 bits, so the additions cannot
        // overflow.
        const std::uint64_t a0 = std::uint64_t(a), a1 = std::uint64_t(a >> 64);
        const std::uint64_t b0 = std::uint64_t(b), b1 = std::uint64_t(b >> 64);
        Wide result;
        Wide part;
        part = Wide(u128(a0) * b0);
        result.Add(part);
        part = Wide(u128(a0) * b1);
        part.ShiftLimbs(1);
        result.Add(part);
        part = Wide(u128(a1) * b0);
        part.ShiftLimbs(1);
        result.Add(part);
        part = Wide(u128(a1) * b1);
        part.ShiftLimbs(2);
        result.Add(part);
        return result;
    }

    static Wide PowerOfTen(int exponent)
    {
        Wide w(1);
        for (int i = 0; i < exponent; ++i)
            w.MultiplySmall(10);
        return w;
    }

private:
    void ShiftLimbs(int count)
    {
        // Runs from the top down, so each source limb is read before it is overwritten.
        for (int i = Limbs - 1; i >= 0; --i)
            m_limb[i] = i >= count ? m_limb[i - count] : 0;
    }

    // Least significant limb first.
    std::array<std::uint64_t, Limbs> m_limb{};
};

// Rounds value / 10^digits to an integer, half to even or away from zero.
Wide DivideByPowerOfTenRounded(Wide value, int digits, MidpointRounding mode)
{
    if (digits <= 0)
        return value;
    // The remainder is tracked as the first dropped digit plus whether anything below it was not 0.
    bool belowNonZero = false;
    std::uint64_t lastDigit = 0;
    for (int i = 0; i < digits; ++i) {
        // The digit from the previous round now lies below the newest one. For 251 and two digits,
        // 1 sets belowNonZero, then 5 is the last digit and 2 remains, which rounds up to 3.
        if (lastDigit != 0)
            belowNonZero = true;
        lastDigit = value.DivideSmall(10);
    }
    bool up = false;
    if (lastDigit > 5 || (lastDigit == 5 && belowNonZero)) {
        up = true;
    } else if (lastDigit == 5) {
        // An exact half: 250 with two digits dropped gives 3 away from zero but 2 to even.
        if (mode == MidpointRounding::AwayFromZero) {
            up = true;
        } else {
            // DivideSmall changes its object, so the parity test needs a copy.
            Wide copy = value;
            up = (copy.DivideSmall(2) == 1);
        }
    }
    if (up)
        value.Add(Wide(1));
    return value;
}

// Brings a wide coefficient at a scale down to 96 bits and scale 28, rounding half to even.
Decimal Pack(Wide coefficient, int scale, bool negative)
{
    int drop = scale > Decimal::MaxScale ? scale - Decimal::MaxScale : 0;
    Wide reduced = DivideByPowerOfTenRounded(coefficient, drop, MidpointRounding::ToEven);
    scale -= drop;
    // Each pass drops one more digit, starting again from the full coefficient so that nothing is
    // rounded twice. 1349 less two digits is 13, but going through 135 would give 14. At scale 0
    // only integer digits are left, and dropping one would change the magnitude, so that is an
    // overflow.
    while (!reduced.FitsCoefficient()) {
        if (scale == 0)
            throw OverflowError(QStringLiteral("The value is too large or too small for a decimal."));
        ++drop;
        --scale;
        reduced = DivideByPowerOfTenRounded(coefficient, drop, MidpointRounding::ToEven);
    }
    return Decimal::FromParts(reduced.Low128(), scale, negative);
}

Wide Scaled(u128 coefficient, int by)
{
    // A count of zero or less leaves the coefficient unscaled. Callers stay at 56 or below, which
    // keeps the product within 384 bits and lets the result of MultiplySmall go unchecked.
    Wide w(coefficient);
    for (int i = 0; i < by; ++i)
        w.MultiplySmall(10);
    return w;
}

Decimal AddSigned(const Decimal& a, bool aNegative, const Decimal& b, bool bNegative)
{
    // Both coefficients move to the larger scale: 1.5 + 0.25 becomes 150 + 25 = 175 at scale 2.
    // The result keeps that scale, so 1.50 - 0.50 is 1.00.
    const int scale = std::max(a.Scale(), b.Scale());
    Wide x = Scaled(a.Coefficient(), scale - a.Scale());
    Wide y = Scaled(b.Coefficient(), scale - b.Scale());
    if (aNegative == bNegative) {
        x.Add(y);
        return Pack(x, scale, aNegative);
    }
    // With opposite signs the smaller magnitude is subtracted from the larger, as Subtract
    // requires, and the larger one gives the sign. For 1 - 3 that is 3 - 1 = 2 with the sign of
    // the second operand. Equal magnitudes give a zero without sign.
    const int c = Wide::Compare(x, y);
    if (c >= 0) {
        x.Subtract(y);
        return Pack(x, scale, aNegative && c != 0);
    }
    y.Subtract(x);
    return Pack(y, scale, bNegative);
}

QString DigitsOf(u128 value)
{
    if (value == 0)
        return QStringLiteral("0");
    // The remainders come out lowest digit first and are appended in reverse; a 128-bit value has
    // at most 39 digits.
    char buffer[48];
    int n = 0;
    while (value != 0) {
        buffer[n++] = char('0' + int(value % 10));
        value /= 10;
    }
    QString digits;
    digits.reserve(n);
    while (n > 0)
        digits.append(QLatin1Char(buffer[--n]));
    return digits;
}

} // namespace

// Negating the smallest int64 directly would overflow. Adding 1 first gives 2^63 - 1 after
// negation, and the last 1 is added back in 128 bits.
Decimal::Decimal(std::int64_t value)
    : m_coefficient(value < 0 ? u128(-(value + 1)) + 1 : u128(value))
    , m_negative(value < 0)
{
}

Decimal::Decimal(std::uint64_t value)
    : m_coefficient(value)
{
}

Decimal Decimal::FromParts(unsigned __int128 coefficient, int scale, bool negative)
{
    if (coefficient > MaxCoefficient)
        throw OverflowError(QStringLiteral("The coefficient does not fit 96 bits."));
    if (scale < 0 || scale > MaxScale)
        throw ArgumentOutOfRangeError(
            QStringLiteral("scale"), QString::number(scale), QStringLiteral("The scale must lie between 0 and 28."));
    Decimal d;
    d.m_coefficient = coefficient;
    d.m_scale = std::uint8_t(scale);
    // Zero never carries a sign, so callers may pass one without checking the coefficient.
    d.m_negative = negative && coefficient != 0;
    return d;
}

// The common case of plain digits with at most one point and no more than 18 digits, read
// without the wide arithmetic; none for anything else.
template <typename Text>
static std::optional<Decimal> TryParsePlain(Text t)
{
    qsizetype i = 0;
    const qsizetype n = t.size();
    bool negative = false;
    if (i < n && (t[i].unicode() == u'+' || t[i].unicode() == u'-')) {
        negative = t[i].unicode() == u'-';
        ++i;
    }
    std::uint64_t coefficient = 0;
    int digits = 0;
    int scale = 0;
    bool seenPoint = false;
    for (; i < n; ++i) {
        const char16_t c = char16_t(t[i].unicode());
        if (c == u'.' && !seenPoint) {
            // Eighteen digits stay below 10^18, so the coefficient fits 64 bits and the scale
            // stays within 28. Leading zeros count towards the limit too.
            seenPoint = true;
        } else if (c >= u'0' && c <= u'9' && digits < 18) {
            coefficient = coefficient * 10 + std::uint64_t(c - u'0');
            ++digits;
            scale += seenPoint ? 1 : 0;
        } else {
            // Not a verdict on the text: an exponent or a 19th digit ends up here as well, and the
            // full parser then decides.
            return std::nullopt;
        }
    }
    if (digits == 0)
        return std::nullopt;
    return Decimal::FromParts(coefficient, scale, negative);
}

std::optional<Decimal> Decimal::TryParse(QLatin1StringView text)
{
    if (const std::optional<Decimal> plain = TryParsePlain(text.trimmed()))
        return plain;
    return TryParse(QString(text));
}

std::optional<Decimal> Decimal::TryParse(const QString& text)
{
    if (const std::optional<Decimal> plain = TryParsePlain(QStringView(text).trimmed()))
        return plain;
    const QString t = text.trimmed();
    int i = 0;
    const int n = int(t.size());
    bool negative = false;
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    Wide coefficient;
    int scale = 0;
    int digits = 0;
    bool seenPoint = false;
    int droppedExponent = 0; // integer digits that did not fit, kept as a power of ten
    for (; i < n; ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('.')) {
            if (seenPoint)
                return std::nullopt;
            seenPoint = true;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        ++digits;
        // Fraction digits past the 60th cannot change a value rounded to 28 decimals.
        Wide next = coefficient;
        // Works on a copy because a failed multiplication or addition leaves wrapped limbs. An
        // integer digit that no longer fits counts as a factor of ten, while a fraction digit that
        // is not taken is dropped.
        if (next.MultiplySmall(10) && next.Add(Wide(u128(c.unicode() - '0'))) && scale < 60) {
            coefficient = next;
            if (seenPoint)
                ++scale;
        } else if (!seenPoint) {
            ++droppedExponent;
        }
    }
    if (digits == 0)
        return std::nullopt;
    int exponent = 0;
    if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        ++i;
        bool expNegative = false;
        if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
            expNegative = t[i] == QLatin1Char('-');
            ++i;
        }
        int expDigits = 0;
        for (; i < n && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'); ++i) {
            // Stops growing at 9999 at most, so a long exponent cannot overflow the int; its
            // remaining digits are still consumed and checked.
            if (exponent < 1000)
                exponent = exponent * 10 + (t[i].unicode() - '0');
            ++expDigits;
        }
        if (expDigits == 0)
            return std::nullopt;
        if (expNegative)
            exponent = -exponent;
    }
    if (i != n)
        return std::nullopt;
    exponent += droppedExponent;
    // The exponent moves the point: 1.5e3 has coefficient 15 and scale 1 - 3 = -2, and the loop
    // below turns that into 1500 at scale 0.
    scale -= exponent;
    try {
        // Zero is valid with whatever exponent is given, so only its scale has to be brought into
        // range: 0e-50 becomes zero at scale 28.
        if (coefficient.IsZero())
            return FromParts(0, std::clamp(scale, 0, MaxScale), negative);
        while (scale < 0) {
            // A nonzero coefficient soon outgrows 96 bits here, so a huge exponent ends the loop
            // early: 1e28 still fits, 1e29 does not.
            if (!coefficient.MultiplySmall(10) || !coefficient.FitsCoefficient())
                return std::nullopt;
            ++scale;
        }
        // The coefficient is below 2^384, which is less than 10^116, so the value is under 10^-84
        // and rounds to zero at 28 decimals. Returning now spares Pack the divisions.
        if (scale > 200)
            return FromParts(0, MaxScale, negative);
        return Pack(coefficient, scale, negative);
    } catch (const OverflowError&) {
        return std::nullopt;
    }
}

Decimal Decimal::Parse(const QString& text)
{
    if (auto value = TryParse(text))
        return *value;
    // Tell a well-formed but too large number from no number at all.
    static const QRegularExpression shape(QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$)"));
    if (shape.match(text).hasMatch())
        throw OverflowError(QStringLiteral("The number \"%1\" is outside the range of a decimal.").arg(text));
    throw FormatError(QStringLiteral("\"%1\" is not a decimal number.").arg(text));
}

Decimal Decimal::FromDouble(double value)
{
    if (!std::isfinite(value))
        throw ArgumentError(QStringLiteral("A decimal cannot hold NaN or an infinity."));
    // The 15 significant digits, as "%.14e" gives them: -d.dddddddddddddde+XX.
    char buffer[64];
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 is written as 3.00000000000000e-01
    // and becomes 0.3.
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14).ptr;
    const char* p = buffer;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    std::uint64_t mantissa = 0;
    int digits = 0;
    for (; p < end && *p != 'e'; ++p) {
        if (*p != '.') {
            mantissa = mantissa * 10 + std::uint64_t(*p - '0');
            ++digits;
        }
    }
    int exponent = 0;
    // Steps over the e and a plus sign, because from_chars accepts a minus sign but no plus.
    if (p < end && *(++p) == '+')
        ++p;
    std::from_chars(p, end, exponent);
    // value = mantissa x 10^power, at the smallest scale that holds it.
    int power = exponent - (digits - 1);
    // Stripping stops at power 0, so integer zeros survive. For 0.3 the mantissa 300000000000000
    // with power -15 shrinks to 3 with power -1.
    while (mantissa != 0 && power < 0 && mantissa % 10 == 0) {
        mantissa /= 10;
        ++power;
    }
    if (mantissa == 0)
        return Decimal();
    if (power < 0 && power >= -MaxScale)
        return FromParts(mantissa, -power, negative);
    // The result has at most 28 digits, and 10^28 is below MaxCoefficient, so neither the loop nor
    // FromParts can overflow.
    if (power >= 0 && power + digits <= MaxScale) {
        u128 coefficient = mantissa;
        for (int i = 0; i < power; ++i)
            coefficient *= 10;
        return FromParts(coefficient, 0, negative);
    }
    // Beyond 28 decimals (rounded there) or near the top of the range: the parser decides.
    auto parsed = TryParse(QString::fromLatin1(buffer, end - buffer));
    if (!parsed)
        throw OverflowError(QStringLiteral("The value is too large or too small for a decimal."));
    // The parser keeps trailing zeros, which the direct paths above have already removed or never
    // had in the fraction.
    return parsed->Normalized();
}

Decimal Decimal::MaxValue()
{
    return FromParts(MaxCoefficient, 0, false);
}

Decimal Decimal::MinValue()
{
    return FromParts(MaxCoefficient, 0, true);
}

bool Decimal::IsInteger() const
{
    u128 c = m_coefficient;
    // The value is whole when its last m_scale digits are zeros, as in 5.00 with coefficient 500
    // and scale 2.
    for (int i = 0; i < m_scale; ++i) {
        if (c % 10 != 0)
            return false;
        c /= 10;
    }
    return true;
}

char* Decimal::WriteInvariant(char* out) const
{
    // The digits, most significant first: at most 29 (2^96 < 10^29), in two 64-bit halves.
    char digits[32];
    char* end = digits;
    constexpr std::uint64_t Tens19 = 10000000000000000000ULL;
    if (m_coefficient <= std::numeric_limits<std::uint64_t>::max()) {
        end = std::to_chars(digits, digits + sizeof digits, std::uint64_t(m_coefficient)).ptr;
    } else {
        // Above 64 bits the coefficient is split at 10^19. The upper part is at least 1 and below
        // 10^10, and the lower part is written with its leading zeros to exactly 19 digits.
        end = std::to_chars(digits, digits + sizeof digits, std::uint64_t(m_coefficient / Tens19)).ptr;
        std::uint64_t low = std::uint64_t(m_coefficient % Tens19);
        for (int i = 18; i >= 0; --i, low /= 10)
            end[i] = char('0' + int(low % 10));
        end += 19;
    }
    const int count = int(end - digits);
    if (IsNegative())
        *out++ = '-';
    // No integer digits: coefficient 5 at scale 3 needs two zeros after the point to give 0.005.
    if (count <= m_scale) {
        *out++ = '0';
        *out++ = '.';
        for (int i = count; i < m_scale; ++i)
            *out++ = '0';
        return std::copy(digits, end, out);
    }
    out = std::copy(digits, end - m_scale, out);
    if (m_scale > 0) {
        *out++ = '.';
        out = std::copy(end - m_scale, end, out);
    }
    return out;
}

QString Decimal::ToString() const
{
    return ToString(QLocale::c(), false);
}

QString Decimal::ToString(const QLocale& locale, bool groupDigits) const
{
    QString digits = DigitsOf(m_coefficient);
    // Pads so that one integer digit remains: 5 at scale 3 becomes 0005, which splits into 0 and
    // 005.
    if (digits.size() <= m_scale)
        digits.prepend(QString(m_scale - digits.size() + 1, QLatin1Char('0')));
    QString integerPart = digits.left(digits.size() - m_scale);
    const QString fraction = digits.right(m_scale);
    if (groupDigits) {
        const QString separator = locale.groupSeparator();
        // Inserts from the right, so positions still to come do not shift: 1234567 is split at 4,
        // then at 1. Groups are three digits wide in every locale; only the separator varies.
        for (qsizetype at = integerPart.size() - 3; at > 0; at -= 3)
            integerPart.insert(at, separator);
    }
    QString text = IsNegative() ? locale.negativeSign() + integerPart : integerPart;
    if (m_scale > 0)
        text += locale.decimalPoint() + fraction;
    return text;
}

double Decimal::ToDouble() const
{
    return std::strtod(ToString().toLatin1().constData(), nullptr);
}

std::optional<std::int64_t> Decimal::TryToInt64() const
{
    if (!IsInteger())
        return std::nullopt;
    u128 c = m_coefficient;
    for (int i = 0; i < m_scale; ++i)
        c /= 10;
    constexpr u128 limit = u128(std::numeric_limits<std::int64_t>::max());
    if (IsNegative()) {
        // The negative side reaches one further, to 2^63. That value is returned as a constant
        // because it cannot be cast to int64 and then negated.
        if (c > limit + 1)
            return std::nullopt;
        return c == limit + 1 ? std::numeric_limits<std::int64_t>::min() : -std::int64_t(c);
    }
    if (c > limit)
        return std::nullopt;
    return std::int64_t(c);
}

Decimal Decimal::Round(int decimals, MidpointRounding mode) const
{
    if (decimals < 0 || decimals > MaxScale)
        throw ArgumentOutOfRangeError(QStringLiteral("decimals"), QString::number(decimals),
            QStringLiteral("The decimals must lie between 0 and 28."));
    // Rounding never adds places: 1.5 rounded to four decimals stays 1.5.
    if (decimals >= m_scale)
        return *this;
    const Wide rounded = DivideByPowerOfTenRounded(Wide(m_coefficient), m_scale - decimals, mode);
    return FromParts(rounded.Low128(), decimals, m_negative);
}

Decimal Decimal::Truncate() const
{
    // Cuts towards zero: -1.9 gives -1, and -0.5 gives a zero without sign.
    u128 c = m_coefficient;
    for (int i = 0; i < m_scale; ++i)
        c /= 10;
    return FromParts(c, 0, m_negative);
}

Decimal Decimal::Normalized() const
{
    u128 c = m_coefficient;
    int scale = m_scale;
    // Only fraction zeros go: 1.500 becomes 1.5, while 100 at scale 0 stays as it is. Zero ends at
    // scale 0, so equal values share one form.
    while (scale > 0 && c % 10 == 0) {
        c /= 10;
        --scale;
    }
    return FromParts(c, scale, m_negative);
}

Decimal Decimal::Negated() const
{
    return FromParts(m_coefficient, m_scale, !m_negative);
}

Decimal Decimal::Abs() const
{
    return FromParts(m_coefficient, m_scale, false);
}

Decimal operator+(const Decimal& a, const Decimal& b)
{
    return AddSigned(a, a.IsNegative(), b, b.IsNegative());
}

Decimal operator-(const Decimal& a, const Decimal& b)
{
    // Subtraction is addition with the sign of b flipped; a zero b stays positive.
    return AddSigned(a, a.IsNegative(), b, !b.IsNegative() && !b.IsZero());
}

Decimal operator*(const Decimal& a, const Decimal& b)
{
    const Wide product = Wide::Multiply(a.Coefficient(), b.Coefficient());
    // Scales add up, so 1.20 * 3.0 is 3600 at scale 3, or 3.600. The sum can reach 56, and Pack
    // rounds it back to 28.
    return Pack(product, a.Scale() + b.Scale(), a.IsNegative() != b.IsNegative());
}

Decimal operator/(const Decimal& a, const Decimal& b)
{
    if (b.IsZero())
        throw DivideByZeroError(QStringLiteral("Division of a decimal by zero."));
    const bool negative = a.IsNegative() != b.IsNegative();
    if (a.IsZero())
        return Decimal::FromParts(0, std::max(0, a.Scale() - b.Scale()), false);
    // a / b = (A / B) * 10^(sb - sa). Take the smallest scale s >= max(sa - sb, 0) at which the
    // quotient is exact; when none up to 28 is, the largest scale whose rounded quotient fits.
    const int first = std::max(a.Scale() - b.Scale(), 0);
    std::optional<Decimal> best;
    // 1 / 8 tries scales 0 to 2 with a remainder and is exact at 3, giving 0.125. 1 / 3 is never
    // exact and ends with 28 decimals. 100 / 3 no longer fits at scale 28, so the candidate from
    // scale 27 is returned.
    for (int s = first; s <= Decimal::MaxScale; ++s) {
        Wide numerator = Scaled(a.Coefficient(), s - a.Scale() + b.Scale());
        const u128 remainder = numerator.Divide(b.Coefficient());
        // Half of the divisor decides the rounding of an inexact quotient.
        Wide quotient = numerator;
        if (remainder != 0) {
            // The remainder is below a 96-bit divisor, so doubling it cannot overflow. An exact
            // half rounds up only when the quotient is odd.
            const u128 twice = remainder * 2;
            if (twice > b.Coefficient() || (twice == b.Coefficient() && (quotient.Low128() & 1) != 0))
                quotient.Add(Wide(1));
        }
        if (!quotient.FitsCoefficient()) {
            // At the first scale the quotient can only be too large when that scale is 0.
            if (best)
                return *best;
            throw OverflowError(QStringLiteral("The quotient is too large for a decimal."));
        }
        const Decimal candidate = Decimal::FromParts(quotient.Low128(), s, negative);
        if (remainder == 0)
            return candidate;
        best = candidate;
    }
    return *best;
}

int Decimal::Compare(const Decimal& a, const Decimal& b)
{
    const bool an = a.IsNegative(), bn = b.IsNegative();
    // Zeros are equal whatever their scales.
    if (a.IsZero() && b.IsZero())
        return 0;
    if (an != bn)
        return an ? -1 : 1;
    const int scale = std::max(a.Scale(), b.Scale());
    const int magnitude
        = Wide::Compare(Scaled(a.Coefficient(), scale - a.Scale()), Scaled(b.Coefficient(), scale - b.Scale()));
    // Among negative numbers the larger magnitude is the smaller value, so the result is reversed:
    // for -2 and -1 it is -1.
    return an ? -magnitude : magnitude;
}

std::size_t qHash(const Decimal& value, std::size_t seed) noexcept
{
    // Equal values must hash alike, so 1.5 and 1.50 are both reduced to 15 at scale 1 first.
    // Compare ignores the scale in the same way.
    const Decimal n = value.Normalized();
    const u128 c = n.Coefficient();
    return ::qHashMulti(seed, std::uint64_t(c), std::uint64_t(c >> 64), n.Scale(), n.IsNegative());
}

} // namespace platform
