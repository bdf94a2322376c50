/*
 * Holds seven independent switches and turns them into DDS keyword text, conflict answers and a
 * diagnostic record. The constructor accepts contradictory combinations unchanged, the two
 * conflict checks report them, and Describe settles them by precedence instead of failing.
 */
#include "loupe/model/entry_flags.h"

#include "loupe/model/record_text.h"

#include <QStringList>

namespace loupe {

EntryFlags::EntryFlags(bool descending, bool absoluteValue, bool isSigned, bool isUnsigned, bool digit, bool zone,
    bool noAlternateSequence)
    : m_descending(descending)
    , m_absoluteValue(absoluteValue)
    , m_signed(isSigned)
    , m_unsigned(isUnsigned)
    , m_digit(digit)
    , m_zone(zone)
    , m_noAltSeq(noAlternateSequence)
{
}

const EntryFlags& EntryFlags::Default()
{
    // Built on the first call and shared by later ones; the reference stays valid until program
    // exit.
    static const EntryFlags none;
    return none;
}

bool EntryFlags::HasSignConflict() const
{
    // Each set switch counts as 1, so ABSVAL with UNSIGNED gives 2 and conflicts, while one alone
    // gives 1.
    return int(m_absoluteValue) + int(m_signed) + int(m_unsigned) > 1;
}

bool EntryFlags::HasDigitZoneConflict() const
{
    return m_digit && m_zone;
}

QString EntryFlags::Describe() const
{
    QStringList keywords;
    if (m_descending)
        keywords.append(QStringLiteral("DESCEND"));
    if (m_absoluteValue)
        keywords.append(QStringLiteral("ABSVAL"));
    else if (m_signed)
        keywords.append(QStringLiteral("SIGNED"));
    else if (m_unsigned)
        keywords.append(QStringLiteral("UNSIGNED"));
    if (m_digit)
        keywords.append(QStringLiteral("DIGIT"));
    else if (m_zone)
        keywords.append(QStringLiteral("ZONE"));
    if (m_noAltSeq)
        keywords.append(QStringLiteral("NOALTSEQ"));
    // With no switch set the list is empty, and so is the result.
    return keywords.join(u' ');
}

QString EntryFlags::ToString() const
{
    using namespace detail;
    return RecordText("EntryFlags",
        {{"Descending", BoolText(m_descending)}, {"AbsoluteValue", BoolText(m_absoluteValue)},
            {"Signed", BoolText(m_signed)}, {"Unsigned", BoolText(m_unsigned)}, {"Digit", BoolText(m_digit)},
            {"Zone", BoolText(m_zone)}, {"NoAlternateSequence", BoolText(m_noAltSeq)},
            {"HasSignConflict", BoolText(HasSignConflict())},
            {"HasDigitZoneConflict", BoolText(HasDigitZoneConflict())}});
}

} // namespace loupe
