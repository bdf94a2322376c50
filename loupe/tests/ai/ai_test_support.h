#pragma once
// What the AI tests share: secrets in memory, an analysis request that passes its check, an
// environment variable set for one test, and a process run to its end without blocking the
// event loop (so in-process peers keep serving it).

#include "loupe/ai/analysis_request.h"
#include "loupe/ai/secret_store.h"
#include "platform/async.h"

#include <QHash>
#include <QProcess>

#include <optional>

namespace aitest {

class MemorySecrets : public loupe::ISecretStore {
public:
    std::optional<QString> Get(const QString& name) const override
    {
        return m_values.contains(name) ? std::optional(m_values.value(name)) : std::nullopt;
    }
    void Set(const QString& name, const std::optional<QString>& value) override
    {
        if (value && !value->isEmpty())
            m_values.insert(name, *value);
        else
            m_values.remove(name);
    }

private:
    QHash<QString, QString> m_values;
};

inline loupe::SourceAnalysisRequest ValidRequest(
    QStringList lines = {QStringLiteral("     C                   RETURN")})
{
    using loupe::QualifiedObjectName;
    return loupe::SourceAnalysisRequest(QualifiedObjectName(QStringLiteral("ORDLIB"), QStringLiteral("QRPGLESRC"),
                                            QStringLiteral("ORDENT"), QStringLiteral("RPGLE")),
        QualifiedObjectName(QStringLiteral("QTEMP"), QStringLiteral("QRPGLESRC"), QStringLiteral("ORDENT"), {}),
        QStringLiteral("Review the program."), {}, std::move(lines));
}

// Sets (or, with none, removes) a variable of this process for one scope and puts back what
// was there.
class ScopedVariable {
public:
    ScopedVariable(const char* name, std::optional<QByteArray> value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedVariable()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

struct ProcessOutcome {
    int exitCode = -1;
    QByteArray output;
    QByteArray error;
};

// Runs the program to its end (at most 60 s), the event loop turning meanwhile.
inline QCoro::Task<ProcessOutcome> RunProcessAsync(QString program, QStringList arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.closeWriteChannel();
    if (process.state() != QProcess::NotRunning)
        co_await platform::WaitForSignal(&process, &QProcess::finished, std::chrono::seconds(60));
    co_return ProcessOutcome{process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace aitest
