/*
 * Builds the data layer's failures and words them for display. DisplayText joins the message with
 * whatever state and code are present, and UserMessage wraps that text in a lead, which FromDriver
 * alone sets.
 */
#include "ledger/data_access_exception.h"

namespace ledger {

// A null state or detail becomes an empty string, so readers of either never meet a null one.
DataAccessException::DataAccessException(
    QString message, QString sqlState, qint32 errorCode, QString detail, std::shared_ptr<const platform::Error> inner)
    : platform::Error(std::move(message), std::move(inner))
    , m_sqlState(sqlState.isNull() ? QStringLiteral("") : std::move(sqlState))
    , m_errorCode(errorCode)
    , m_detail(detail.isNull() ? QStringLiteral("") : std::move(detail))
{
}

DataAccessException DataAccessException::FromDriver(QString message, QString sqlState, qint32 errorCode)
{
    DataAccessException failure(std::move(message), std::move(sqlState), errorCode, QString());
    failure.m_leadKey = QString::fromLatin1(DriverFailedKey);
    return failure;
}

platform::LocalizedMessage DataAccessException::UserMessage() const
{
    if (m_leadKey.isEmpty())
        return platform::LocalizedMessage::Empty();
    return platform::LocalizedMessage::Create(m_leadKey, {DisplayText()});
}

QString DataAccessException::DisplayText() const
{
    QString text = Message();
    // With message "No table", state 42704 and code -204 the result is "No table (SQLSTATE 42704,
    // SQLCODE -204)"; without the state it is "No table (SQLCODE -204)".
    if (m_sqlState.isEmpty() && m_errorCode == 0)
        return text;
    if (m_sqlState.isEmpty())
        return text + QStringLiteral(" (SQLCODE ") + QString::number(m_errorCode) + u')';
    text += QStringLiteral(" (SQLSTATE ") + m_sqlState;
    if (m_errorCode != 0)
        text += QStringLiteral(", SQLCODE ") + QString::number(m_errorCode);
    return text + u')';
}

} // namespace ledger
