#pragma once
// Decimal numbers for money and host data: a 96-bit unsigned coefficient, a sign and a scale of
// 0 to 28 (value = coefficient / 10^scale). The scale is kept as given, so "1.50" stays 1.50 in
// text, while comparison is by value (1.50 == 1.5). Arithmetic is exact where the result fits;
// otherwise it rounds half to even to the largest scale that fits, and a result too large for
// 96 bits at scale 0 is an OverflowError. Nothing here goes through double.

#include "platform/errors.h"
#include "platform/platform_export.h"

#include <QLocale>
#include <QString>

#include <compare>
#include <cstdint>
#include <optional>

namespace platform {

PLATFORM_DECLARE_ERROR(OverflowError, Error);
PLATFORM_DECLARE_ERROR(DivideByZeroError, Error);

enum class MidpointRounding {
    ToEven = 0,
    AwayFromZero = 1,
};

class PLATFORM_EXPORT Decimal {
public:
    static constexpr int MaxScale = 28;

    constexpr Decimal() = default;
    Decimal(int value)
        : Decimal(static_cast<std::int64_t>(value))
    {
    }
    Decimal(std::int64_t value);
    Decimal(std::uint64_t value);

    // coefficient / 10^scale; the coefficient must fit 96 bits and the scale 0..28.
    static Decimal FromParts(unsigned __int128 coefficient, int scale, bool negative);

    // Invariant text: optional blanks, an optional sign, digits with at most one period, an
    // optional exponent (e or E, an optional sign, digits), optional blanks. Digits beyond scale
    // 28 are rounded half to even. Nullopt when the text is no number or is out of range.
    static std::optional<Decimal> TryParse(const QString& text);
    // The same from ASCII (or Latin-1) text, as drivers and files hand numbers out.
    static std::optional<Decimal> TryParse(QLatin1StringView text);
    // The same, throwing FormatError (not a number) or OverflowError (out of range).
    static Decimal Parse(const QString& text);
    // The nearest decimal of the double's 15 significant digits (the customary conversion);
    // NaN and infinities are an ArgumentError, magnitudes beyond the range an OverflowError.
    static Decimal FromDouble(double value);

    static Decimal MaxValue();
    static Decimal MinValue();

    int Scale() const { return m_scale; }
    bool IsNegative() const { return m_negative && m_coefficient != 0; }
    bool IsZero() const { return m_coefficient == 0; }
    bool IsInteger() const;
    unsigned __int128 Coefficient() const { return m_coefficient; }

    // Invariant text with exactly Scale() decimals: "-12.50", "0.084", "7".
    QString ToString() const;
    // The longest invariant text: a sign, 29 digits and a point.
    static constexpr int MaxTextLength = 31;
    // The invariant text written as ASCII at out, which has room for MaxTextLength characters;
    // returns the end of what was written (for writers that write bytes).
    char* WriteInvariant(char* out) const;
    // The same with the culture's decimal separator and minus sign; with groupDigits, also its
    // group separator in the integer part.
    QString ToString(const QLocale& locale, bool groupDigits = false) const;
    double ToDouble() const;
    // Nullopt when the value is not an integer or does not fit.
    std::optional<std::int64_t> TryToInt64() const;

    Decimal Round(int decimals, MidpointRounding mode = MidpointRounding::ToEven) const;
    Decimal Truncate() const;
    // The same value at the smallest scale that holds it exactly ("1.500" gives "1.5").
    Decimal Normalized() const;
    Decimal Negated() const;
    Decimal Abs() const;

    friend PLATFORM_EXPORT Decimal operator+(const Decimal& a, const Decimal& b);
    friend PLATFORM_EXPORT Decimal operator-(const Decimal& a, const Decimal& b);
    friend PLATFORM_EXPORT Decimal operator*(const Decimal& a, const Decimal& b);
    friend PLATFORM_EXPORT Decimal operator/(const Decimal& a, const Decimal& b);
    Decimal operator-() const { return Negated(); }
    Decimal& operator+=(const Decimal& other) { return *this = *this + other; }
    Decimal& operator-=(const Decimal& other) { return *this = *this - other; }
    Decimal& operator*=(const Decimal& other) { return *this = *this * other; }
    Decimal& operator/=(const Decimal& other) { return *this = *this / other; }

    friend bool operator==(const Decimal& a, const Decimal& b) { return Compare(a, b) == 0; }
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b)
    {
        const int c = Compare(a, b);
        return c < 0 ? std::strong_ordering::less
                     : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
    }
    // Value and scale equal: 1.50 is identical to 1.50, not to 1.5.
    bool IsIdenticalTo(const Decimal& other) const { return *this == other && m_scale == other.m_scale; }

    static int Compare(const Decimal& a, const Decimal& b);

private:
    // The coefficient in two words rather than one __int128: aligned to 8 bytes, a Decimal
    // fits inside a QVariant instead of in a heap copy of its own (one per value read).
    struct Words {
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        Words() = default;
        Words(unsigned __int128 value)
            : low(std::uint64_t(value))
            , high(std::uint64_t(value >> 64))
        {
        }
        operator unsigned __int128() const { return (static_cast<unsigned __int128>(high) << 64) | low; }
    };
    Words m_coefficient;
    std::uint8_t m_scale = 0;
    bool m_negative = false;
};

// Hash by value, so that equal values at different scales hash alike.
PLATFORM_EXPORT std::size_t qHash(const Decimal& value, std::size_t seed = 0) noexcept;

} // namespace platform
