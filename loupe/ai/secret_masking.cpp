#include "loupe/ai/secret_masking.h"

#include <QRegularExpression>

namespace loupe {

QString SecretMasking::Apply(const QString& text)
{
    // Anthropic keys: "sk-ant-" and the key's characters.
    static const QRegularExpression anthropicKey(QStringLiteral("\\bsk-ant-[A-Za-z0-9_\\-]{4,}"));
    // "Bearer" and a token of eight characters or more.
    static const QRegularExpression bearer(
        QStringLiteral("\\b(bearer\\s+)[A-Za-z0-9._~+/=\\-]{8,}"), QRegularExpression::CaseInsensitiveOption);
    // A named secret, ':' or '=', and its value (quoted or not).
    static const QRegularExpression named(
        QStringLiteral("\\b((?:x-)?api[-_ ]?key|(?:auth|access|refresh|session)[-_ ]?token|token|password|passwd|"
                       "secret|client[-_ ]secret)(\\s*[\"']?\\s*[:=]\\s*[\"']?)([^\\s\"',;})\\]>]{4,})"),
        QRegularExpression::CaseInsensitiveOption);
    const QString mask = QString::fromLatin1(Mask);
    QString masked = text;
    masked.replace(anthropicKey, QStringLiteral("sk-ant-") + mask);
    masked.replace(bearer, QStringLiteral("\\1") + mask);
    masked.replace(named, QStringLiteral("\\1\\2") + mask);
    return masked;
}

} // namespace loupe
