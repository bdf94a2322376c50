/*
 * Implements a message made of a key and its arguments, comparable by value and usable in hashed
 * containers. Equality goes through ArgumentsEqual, which calls back into it for messages nested
 * as arguments.
 */
#include "platform/localized_message.h"

#include "platform/errors.h"

#include <QHashFunctions>

namespace platform {

const LocalizedMessage& LocalizedMessage::Empty()
{
    // One shared instance, built on the first call.
    static const LocalizedMessage empty;
    return empty;
}

LocalizedMessage LocalizedMessage::Create(const QString& key, QVariantList arguments)
{
    // A null key is refused, while an empty but non-null one passes.
    if (key.isNull())
        throw ArgumentNullError(QStringLiteral("key"));
    return LocalizedMessage(key, std::move(arguments));
}

bool ArgumentsEqual(const QVariant& a, const QVariant& b)
{
    // An invalid variant and a null one count as the same nothing, whatever their types.
    const bool aNull = !a.isValid() || a.isNull();
    const bool bNull = !b.isValid() || b.isNull();
    if (aNull || bNull)
        return aNull && bNull;
    // Without this, QVariant's own comparison could convert, making int 1 equal to a 64-bit 1.
    if (a.metaType() != b.metaType())
        return false;
    if (a.metaType() == QMetaType::fromType<LocalizedMessage>())
        return a.value<LocalizedMessage>() == b.value<LocalizedMessage>();
    return a == b;
}

bool LocalizedMessage::operator==(const LocalizedMessage& other) const
{
    if (m_key != other.m_key || m_arguments.size() != other.m_arguments.size())
        return false;
    for (qsizetype i = 0; i < m_arguments.size(); ++i) {
        if (!ArgumentsEqual(m_arguments[i], other.m_arguments[i]))
            return false;
    }
    return true;
}

QString LocalizedMessage::ToString() const
{
    return QStringLiteral("LocalizedMessage { Key = %1, IsEmpty = %2, ArgumentCount = %3 }")
        .arg(m_key, IsEmpty() ? QStringLiteral("True") : QStringLiteral("False"))
        .arg(ArgumentCount());
}

size_t qHash(const LocalizedMessage& message, size_t seed) noexcept
{
    // Equal messages have equal keys, so hashing the key alone agrees with operator==; messages
    // differing just in arguments collide.
    return ::qHash(message.Key(), seed);
}

} // namespace platform
