#pragma once
// The failure of the data access layer: a plain-text message (never a translation key) with
// the database's SQL state and numeric code when it reported them.

#include "ledger/ledger_export.h"
#include "platform/errors.h"

namespace ledger {

class LEDGER_EXPORT DataAccessException : public platform::Error {
public:
    DataAccessException(QString message, QString sqlState, qint32 errorCode, QString detail,
        std::shared_ptr<const platform::Error> inner = nullptr);
    const char* TypeName() const noexcept override { return "DataAccessException"; }

    // The five-character SQL state, or empty; never null.
    const QString& SqlState() const noexcept { return m_sqlState; }
    // The database's error code, 0 when there is none.
    qint32 ErrorCode() const noexcept { return m_errorCode; }
    const QString& Detail() const noexcept { return m_detail; }

    // What the user interface shows: the message, then the state and the code when present.
    QString DisplayText() const;

private:
    QString m_sqlState;
    qint32 m_errorCode;
    QString m_detail;
};

} // namespace ledger
