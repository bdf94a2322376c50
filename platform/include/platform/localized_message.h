#pragma once
// A user-facing outcome as a translation key and its arguments; the user interface turns it
// into text. Arguments are values (null, text, numbers, booleans) or nested messages, which
// the translator translates first.

#include "platform/platform_export.h"
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace platform {

class PLATFORM_EXPORT LocalizedMessage {
public:
    // The empty message (no key, no arguments): success, or an absent title, detail or hint.
    LocalizedMessage() = default;
    static const LocalizedMessage& Empty();

    // A null key is an ArgumentNullError; an empty key is allowed and gives an empty message.
    static LocalizedMessage Create(const QString& key, QVariantList arguments = {});

    const QString& Key() const noexcept { return m_key; }
    bool IsEmpty() const noexcept { return m_key.isEmpty(); }
    int ArgumentCount() const noexcept { return int(m_arguments.size()); }
    // A copy the translating side may change freely.
    QVariantList Arguments() const { return m_arguments; }

    // Keys ordinal; arguments element by element, by type and value, so a 32-bit 10 differs
    // from a 64-bit 10; nested messages by these same rules.
    bool operator==(const LocalizedMessage& other) const;
    bool operator!=(const LocalizedMessage& other) const { return !(*this == other); }

    // For diagnostics only.
    QString ToString() const;

private:
    LocalizedMessage(QString key, QVariantList arguments)
        : m_key(std::move(key))
        , m_arguments(std::move(arguments))
    {
    }

    QString m_key = QStringLiteral("");
    QVariantList m_arguments;
};

// Hash of the key alone: messages differing only in arguments hash alike.
PLATFORM_EXPORT size_t qHash(const LocalizedMessage& message, size_t seed = 0) noexcept;

// Compares two argument values as LocalizedMessage does.
bool ArgumentsEqual(const QVariant& a, const QVariant& b);

} // namespace platform

Q_DECLARE_METATYPE(platform::LocalizedMessage)

template <>
struct std::hash<platform::LocalizedMessage> {
    size_t operator()(const platform::LocalizedMessage& m) const noexcept { return platform::qHash(m); }
};
