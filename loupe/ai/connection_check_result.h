#pragma once
// The outcome of a connection check of either backend: whether the service (or the tool)
// answered, the message to show, the tokens of the check's request and reply (0 on a
// failure), and on a failure of the tool its own words (clipped, secrets masked), else empty.

#include "loupe/loupe_export.h"
#include "platform/localized_message.h"

#include <QString>
#include <QtGlobal>

namespace loupe {

class LOUPE_EXPORT ConnectionCheckResult {
public:
    ConnectionCheckResult(bool succeeded, platform::LocalizedMessage message, qint64 inputTokens = 0,
        qint64 outputTokens = 0, QString detail = QString())
        : m_succeeded(succeeded)
        , m_message(std::move(message))
        , m_inputTokens(inputTokens)
        , m_outputTokens(outputTokens)
        , m_detail(std::move(detail))
    {
    }

    bool Succeeded() const { return m_succeeded; }
    const platform::LocalizedMessage& Message() const { return m_message; }
    qint64 InputTokens() const { return m_inputTokens; }
    qint64 OutputTokens() const { return m_outputTokens; }
    const QString& Detail() const { return m_detail; }

    bool operator==(const ConnectionCheckResult& other) const = default;

private:
    bool m_succeeded;
    platform::LocalizedMessage m_message;
    qint64 m_inputTokens;
    qint64 m_outputTokens;
    QString m_detail;
};

} // namespace loupe
