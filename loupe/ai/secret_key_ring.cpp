#include "loupe/ai/secret_key_ring.h"

#include "platform/errors.h"

namespace loupe {

SecretKeyRing::SecretKeyRing()
    : m_problem(platform::LocalizedMessage::Create(QString::fromLatin1(KeyNotOpenKey)))
{
}

void SecretKeyRing::Add(SecretKeyKind kind, QByteArray key, bool sealing)
{
    if (key.size() != KeySize)
        throw platform::ArgumentError(QStringLiteral("A secret key has %1 bytes.").arg(KeySize));
    m_keys[static_cast<quint8>(kind)] = std::move(key);
    if (sealing)
        m_sealing = kind;
}

const QByteArray* SecretKeyRing::Key(quint8 id) const
{
    const auto it = m_keys.find(id);
    return it == m_keys.end() ? nullptr : &it->second;
}

platform::LocalizedMessage SecretKeyRing::Problem() const
{
    return m_sealing ? platform::LocalizedMessage::Empty() : m_problem;
}

} // namespace loupe
