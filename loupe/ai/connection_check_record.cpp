/*
 * Compares, prints and hashes the stored outcome of a check, and decides whether it still holds
 * for a given fingerprint. Null and empty texts are different values in comparison and printing,
 * which the two helpers at the top take care of.
 */
#include "loupe/ai/connection_check_record.h"

#include <QHashFunctions>
#include <QTimeZone>

namespace loupe {
namespace {

// QString's == treats null and empty as equal, so the null state is compared separately.
bool SameText(const QString& a, const QString& b)
{
    return a.isNull() == b.isNull() && a == b;
}

QString TextOf(const QString& text)
{
    return text.isNull() ? QStringLiteral("null") : text;
}

} // namespace

// The texts are set to empty ones because a default QString is null, and operator== would tell the
// two apart.
ConnectionCheckRecord::ConnectionCheckRecord()
    : m_checkedAt(ZeroTime())
    , m_fingerprint(QStringLiteral(""))
    , m_messageKey(QStringLiteral(""))
    , m_model(QStringLiteral(""))
{
}

ConnectionCheckRecord::ConnectionCheckRecord(
    bool succeeded, QDateTime checkedAt, QString fingerprint, QString messageKey, QString model)
    : m_succeeded(succeeded)
    , m_checkedAt(std::move(checkedAt))
    , m_fingerprint(std::move(fingerprint))
    , m_messageKey(std::move(messageKey))
    , m_model(std::move(model))
{
}

QDateTime ConnectionCheckRecord::ZeroTime()
{
    static const QDateTime zero(QDate(1, 1, 1), QTime(0, 0), Qt::OffsetFromUTC, 0);
    return zero;
}

bool ConnectionCheckRecord::IsValidFor(const QString& fingerprint) const
{
    // A record without a fingerprint is not valid for anything, not even for an empty one.
    return m_succeeded && !m_fingerprint.isEmpty() && m_fingerprint == fingerprint;
}

bool ConnectionCheckRecord::operator==(const ConnectionCheckRecord& other) const
{
    // QDateTime compares instants only: 12:00+02:00 equals 10:00 UTC, so the offsets are compared
    // as well.
    return m_succeeded == other.m_succeeded && m_checkedAt == other.m_checkedAt
        && m_checkedAt.offsetFromUtc() == other.m_checkedAt.offsetFromUtc()
        && SameText(m_fingerprint, other.m_fingerprint) && SameText(m_messageKey, other.m_messageKey)
        && SameText(m_model, other.m_model);
}

QString ConnectionCheckRecord::ToString() const
{
    return QStringLiteral("ConnectionCheckRecord { Succeeded = %1, CheckedAt = %2, Fingerprint = %3, MessageKey = %4, "
                          "Model = %5 }")
        .arg(m_succeeded ? QStringLiteral("true") : QStringLiteral("false"), m_checkedAt.toString(Qt::ISODateWithMs),
            TextOf(m_fingerprint), TextOf(m_messageKey), TextOf(m_model));
}

size_t qHash(const ConnectionCheckRecord& record, size_t seed) noexcept
{
    // The :: is needed, as this function hides the global qHash for plain types. The offset is
    // left out; records that differ only there share a hash, which is allowed.
    seed = ::qHash(record.Succeeded(), seed);
    seed = ::qHash(record.CheckedAt().toMSecsSinceEpoch(), seed);
    seed = ::qHash(record.Fingerprint(), seed);
    seed = ::qHash(record.MessageKey(), seed);
    return ::qHash(record.Model(), seed);
}

} // namespace loupe
