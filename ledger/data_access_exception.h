#pragma once
// The failure of the data access layer: a plain-text message (never a translation key) with
// the database's SQL state and numeric code when it reported them. A failure that a driver
// reported in its own words carries a lead as well, which the user interface translates and
// puts before them.

#include "ledger/ledger_export.h"
#include "platform/errors.h"
#include "platform/message_source.h"

namespace ledger {

class LEDGER_EXPORT DataAccessException : public platform::Error, public platform::IMessageSource {
public:
    // The lead of a driver's failure; its "{0}" is the display text.
    static constexpr const char* DriverFailedKey = "DataAccess.DriverFailed";

    DataAccessException(QString message, QString sqlState, qint32 errorCode, QString detail,
        std::shared_ptr<const platform::Error> inner = nullptr);
    // A failure in the driver's own words (its diagnostic record), with the driver's lead.
    static DataAccessException FromDriver(QString message, QString sqlState, qint32 errorCode);
    const char* TypeName() const noexcept override { return "DataAccessException"; }

    // The five-character SQL state, or empty; never null.
    const QString& SqlState() const noexcept { return m_sqlState; }
    // The database's error code, 0 when there is none.
    qint32 ErrorCode() const noexcept { return m_errorCode; }
    const QString& Detail() const noexcept { return m_detail; }

    // What the user interface shows: the message, then the state and the code when present.
    QString DisplayText() const;
    // The lead with the display text in it, for a driver's failure; else the empty message,
    // and the display text stands alone.
    platform::LocalizedMessage UserMessage() const override;

private:
    QString m_leadKey;
    QString m_sqlState;
    qint32 m_errorCode;
    QString m_detail;
};

} // namespace ledger
