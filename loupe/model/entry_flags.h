#pragma once
// The key-field switches of one model entry, each the switch of one DDS key-field keyword.
// ABSVAL, SIGNED and UNSIGNED exclude each other, as DIGIT and ZONE do.

#include "loupe/loupe_export.h"
#include <QMetaType>
#include <QObject>
#include <QString>

namespace loupe {

class LOUPE_EXPORT EntryFlags {
    Q_GADGET
    Q_PROPERTY(bool descending READ Descending CONSTANT)
    Q_PROPERTY(bool absoluteValue READ AbsoluteValue CONSTANT)
    Q_PROPERTY(bool isSigned READ Signed CONSTANT)
    Q_PROPERTY(bool isUnsigned READ Unsigned CONSTANT)
    Q_PROPERTY(bool digit READ Digit CONSTANT)
    Q_PROPERTY(bool zone READ Zone CONSTANT)
    Q_PROPERTY(bool noAlternateSequence READ NoAlternateSequence CONSTANT)
    Q_PROPERTY(bool hasSignConflict READ HasSignConflict CONSTANT)
    Q_PROPERTY(bool hasDigitZoneConflict READ HasDigitZoneConflict CONSTANT)

public:
    EntryFlags() = default;
    EntryFlags(bool descending, bool absoluteValue, bool isSigned, bool isUnsigned, bool digit, bool zone,
        bool noAlternateSequence);

    // All seven switches off.
    static const EntryFlags& Default();

    bool Descending() const { return m_descending; }        // DESCEND
    bool AbsoluteValue() const { return m_absoluteValue; }  // ABSVAL
    bool Signed() const { return m_signed; }                // SIGNED
    bool Unsigned() const { return m_unsigned; }            // UNSIGNED
    bool Digit() const { return m_digit; }                  // DIGIT
    bool Zone() const { return m_zone; }                    // ZONE
    bool NoAlternateSequence() const { return m_noAltSeq; } // NOALTSEQ

    // More than one of ABSVAL, SIGNED and UNSIGNED.
    bool HasSignConflict() const;
    // DIGIT and ZONE together.
    bool HasDigitZoneConflict() const;

    // The keywords joined by blanks: DESCEND, then at most one of ABSVAL / SIGNED / UNSIGNED
    // (in that precedence, even in conflict), then DIGIT or else ZONE, then NOALTSEQ.
    QString Describe() const;

    // clang-format off
    EntryFlags WithDescending(bool v) const { auto c = *this; c.m_descending = v; return c; }
    EntryFlags WithAbsoluteValue(bool v) const { auto c = *this; c.m_absoluteValue = v; return c; }
    EntryFlags WithSigned(bool v) const { auto c = *this; c.m_signed = v; return c; }
    EntryFlags WithUnsigned(bool v) const { auto c = *this; c.m_unsigned = v; return c; }
    EntryFlags WithDigit(bool v) const { auto c = *this; c.m_digit = v; return c; }
    EntryFlags WithZone(bool v) const { auto c = *this; c.m_zone = v; return c; }
    EntryFlags WithNoAlternateSequence(bool v) const { auto c = *this; c.m_noAltSeq = v; return c; }
    // clang-format on

    bool operator==(const EntryFlags&) const = default;

    QString ToString() const;

private:
    bool m_descending = false;
    bool m_absoluteValue = false;
    bool m_signed = false;
    bool m_unsigned = false;
    bool m_digit = false;
    bool m_zone = false;
    bool m_noAltSeq = false;
};

} // namespace loupe

Q_DECLARE_METATYPE(loupe::EntryFlags)
