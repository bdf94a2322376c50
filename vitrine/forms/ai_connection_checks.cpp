/*
 * Answers both connection checks with the same failed result, without contacting anything.
 */
#include "vitrine/forms/ai_connection_checks.h"

#include "loupe/ai/ai_credential_provider.h"

#include <QDateTime>

namespace vitrine {
namespace {

loupe::ConnectionCheckResult NotAvailable()
{
    return loupe::ConnectionCheckResult(
        false, keel::LocalizedMessage::Create(QString::fromLatin1(NotYetAvailableAiConnectionChecks::NotAvailableKey)));
}

} // namespace

QCoro::Task<AiConnectionCheck> NotYetAvailableAiConnectionChecks::CheckConnectionAsync(
    loupe::AiSettings settings, std::shared_ptr<loupe::ISecretStore> secrets, platform::CancellationToken)
{
    // The fingerprint and the model name below both come from the normalized settings, so the
    // record describes one form of them.
    const loupe::AiSettings normal = settings.Normalized();
    const loupe::ConnectionCheckResult result = NotAvailable();
    // The time is local time pinned to its current UTC offset, so the record keeps the offset as
    // well as the instant.
    co_return AiConnectionCheck{result,
        loupe::ConnectionCheckRecord(false,
            QDateTime::currentDateTime().toOffsetFromUtc(QDateTime::currentDateTime().offsetFromUtc()),
            loupe::AiCredentialProvider(std::move(secrets)).Fingerprint(normal), result.Message().Key(),
            normal.Model())};
}

QCoro::Task<loupe::ConnectionCheckResult> NotYetAvailableAiConnectionChecks::CheckCommandLineAsync(
    loupe::AiSettings, platform::CancellationToken)
{
    co_return NotAvailable();
}

} // namespace vitrine
