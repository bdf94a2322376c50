#pragma once
// The two connection checks the AI settings form runs: the Messages API check of the AI
// connection service (one short request, its outcome and the check record to keep) and the
// command-line tool's check of the command-line backend factory (can the tool be found, tell
// its version and answer). The form is given one at construction; AiConnectionChecks is the
// real one, and tests may give their own.

#include "loupe/ai/ai_settings.h"
#include "loupe/ai/command_line_backend_factory.h"
#include "loupe/ai/connection_check_record.h"
#include "loupe/ai/connection_check_result.h"
#include "loupe/ai/secret_store.h"
#include "platform/cancellation.h"
#include "vitrine/vitrine_export.h"

#include <QCoroTask>
#include <QSslConfiguration>

#include <memory>
#include <optional>

namespace vitrine {

struct VITRINE_EXPORT AiConnectionCheck {
    loupe::ConnectionCheckResult result;
    loupe::ConnectionCheckRecord record;
};

class VITRINE_EXPORT IAiConnectionChecks {
public:
    virtual ~IAiConnectionChecks() = default;
    // The API check over the settings, reading the credential from the given secrets (the
    // form's typed secrets over the stored ones). Service, network and credential problems
    // are an unsuccessful result; only the caller's cancellation fails the task.
    virtual QCoro::Task<AiConnectionCheck> CheckConnectionAsync(
        loupe::AiSettings settings, std::shared_ptr<loupe::ISecretStore> secrets, platform::CancellationToken token)
        = 0;
    // The command-line tool's check; tool problems are an unsuccessful result.
    virtual QCoro::Task<loupe::ConnectionCheckResult> CheckCommandLineAsync(
        loupe::AiSettings settings, platform::CancellationToken token)
        = 0;
};

// The checks over the AI connection service and the command-line backend factory.
class VITRINE_EXPORT AiConnectionChecks : public IAiConnectionChecks {
public:
    // `tls`, when given, is the TLS configuration of the API check (tests trust their own
    // authority with it); null tool collaborators get the factory's defaults.
    explicit AiConnectionChecks(std::optional<QSslConfiguration> tls = std::nullopt,
        std::shared_ptr<loupe::ICommandLineToolLocator> locator = nullptr,
        std::shared_ptr<loupe::IProcessRunner> runner = nullptr);

    QCoro::Task<AiConnectionCheck> CheckConnectionAsync(loupe::AiSettings settings,
        std::shared_ptr<loupe::ISecretStore> secrets, platform::CancellationToken token) override;
    QCoro::Task<loupe::ConnectionCheckResult> CheckCommandLineAsync(
        loupe::AiSettings settings, platform::CancellationToken token) override;

private:
    std::optional<QSslConfiguration> m_tls;
    std::shared_ptr<loupe::CommandLineBackendFactory> m_tool;
};

} // namespace vitrine
