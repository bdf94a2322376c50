/*
 * Runs host commands and queries as SQL statements over a shared data source. A database error
 * takes a different route in each: a command turns it into a refused result, a query into a
 * HostChannelException that also carries the statement. Other exceptions pass through to whoever
 * awaits the task.
 */
#include "loupe/model/sql_host_channel.h"

#include "loupe/model/check_command_text.h"
#include "loupe/model/model_names.h"
#include "loupe/model/model_query_text.h"

#include "keel/ftp/ftp_client.h"
#include "keel/ftp/host_message_ids.h"
#include "ledger/data_access_exception.h"

namespace loupe {
namespace {

platform::LocalizedMessage Message(const char* key, QVariantList arguments)
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

QString Joined(const QString& statement, const QString& message)
{
    return statement + QLatin1String(SqlHostChannel::LineSeparator) + message;
}

} // namespace

SqlHostChannel::SqlHostChannel(std::shared_ptr<ledger::IDataSource> source, QString host, QString user)
    : m_host(std::move(host))
    , m_userProfile(ModelNames::Normalize(user))
{
    platform::ThrowIfNull(source, "source");
    m_source = std::move(source);
}

platform::LocalizedMessage SqlHostChannel::DisplayText() const
{
    // A null host is replaced by an empty text before it becomes a message argument.
    return Message(DisplayKey, {m_host.isNull() ? QString() : m_host, m_userProfile});
}

QCoro::Task<HostCommandResult> SqlHostChannel::RunCommandAsync(QString command, platform::CancellationToken token)
{
    if (command.isNull())
        throw platform::ArgumentNullError(QStringLiteral("command"));
    // The check sees the command as the caller gave it, before WrapCommand builds the statement
    // around it.
    keel::FtpClient::ThrowIfUnsafeCommand(command);
    const QString statement = CheckCommandText::WrapCommand(command);
    // Stays null unless the catch block fills it, which is how success is recognised below.
    QString failure;
    try {
        co_await m_source->ExecuteAsync(statement, token);
    } catch (const ledger::DataAccessException& error) {
        failure = error.Message();
    }
    if (failure.isNull())
        co_return HostCommandResult::Empty();
    // When the message holds no identifier, the result carries an empty one; the text still shows
    // the statement with the database's message on the next line.
    co_return HostCommandResult(
        false, keel::HostMessageIds::FindMessageId(failure).value_or(QString()), Joined(statement, failure));
}

QCoro::Task<HostQueryRows> SqlHostChannel::RunQueryAsync(HostQueryTemplate query, platform::CancellationToken token)
{
    const QString statement = query.SelectText();
    std::shared_ptr<ledger::IQueryResult> result;
    HostQueryRows rows;
    std::exception_ptr failure;
    try {
        // One row beyond the limit tells a full result from a cut one.
        result = co_await m_source->QueryAsync(statement, MaxQueryRows + 1, token);
        for (;;) {
            const QList<ledger::DataRow> page = co_await result->ReadPageAsync(PageSize, token);
            if (page.isEmpty())
                break;
            for (const ledger::DataRow& row : page)
                rows.append(ModelQueryText::RowCellTexts(row));
            // The count is tested once per page, after the whole page has been added.
            if (rows.size() > MaxQueryRows || result->IsComplete())
                break;
        }
    } catch (...) {
        // A catch block cannot contain co_await, so the exception is kept here, the result is
        // disposed below, and only then is the failure raised.
        failure = std::current_exception();
    }
    // The result is still null when QueryAsync itself failed.
    if (result)
        co_await result->DisposeAsync();
    if (failure) {
        // Only a database error is translated; any other exception leaves this block unchanged.
        try {
            std::rethrow_exception(failure);
        } catch (const ledger::DataAccessException& error) {
            throw HostChannelException(Message(QueryFailedKey, {error.Message()}), Joined(statement, error.Message()),
                platform::CaptureError(failure));
        }
    }
    // Exactly MaxQueryRows rows are a valid answer; one more means the list was cut.
    if (rows.size() > MaxQueryRows)
        throw HostChannelException(Message(TooManyRowsKey, {MaxQueryRows}), statement);
    co_return rows;
}

QCoro::Task<void> SqlHostChannel::DisposeAsync()
{
    co_return;
}

} // namespace loupe
