#pragma once
// How the host answered one command: accepted or not, the first host message identifier of the
// reply, and a transcript for display. A refusal is classified by its identifier alone, against
// the fixed lists of CheckCommandText: the object exists but the user lacks the authority, or
// the object or its library does not exist.

#include "loupe/loupe_export.h"
#include <QString>

namespace loupe {

class LOUPE_EXPORT HostCommandResult {
public:
    HostCommandResult() = default;
    // A null identifier or response is stored as the empty text.
    HostCommandResult(bool succeeded, QString messageId, QString response);

    // Success without identifier or response: what the SQL channel returns for every accepted
    // command.
    static const HostCommandResult& Empty();

    bool Succeeded() const { return m_succeeded; }
    // The empty text when the reply holds none; never null.
    const QString& MessageId() const { return m_messageId; }
    // The command and the host's reply, shown or logged unchanged, never parsed.
    const QString& Response() const { return m_response; }

    // Exact, case-sensitive comparisons with CheckCommandText's lists.
    bool IsDenied() const;
    bool IsMissing() const;

    bool operator==(const HostCommandResult&) const = default;

    // Succeeded, MessageId, Response, IsDenied and IsMissing, for logs.
    QString ToString() const;

private:
    bool m_succeeded = true;
    QString m_messageId = QStringLiteral("");
    QString m_response = QStringLiteral("");
};

} // namespace loupe
