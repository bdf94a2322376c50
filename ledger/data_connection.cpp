/*
 * Opens, replaces and closes the single data connection. Each ConnectAsync owns a cancellation
 * source that m_connecting also points to; comparing the two after an await tells an attempt
 * whether it is still the current one. Listeners get changed only after the fields agree with the
 * new state.
 */
#include "ledger/data_connection.h"

#include "platform/errors.h"
#include "platform/text.h"

#include <QPointer>

namespace ledger {

DataConnection::DataConnection(std::shared_ptr<DataAccessGuard> guard, QObject* parent)
    : QObject(parent)
    , m_guard(std::move(guard))
{
    platform::ThrowIfNull(m_guard, "guard");
}

DataConnection::~DataConnection()
{
    Cancel();
}

bool DataConnection::ReachesHost(const QString& host) const
{
    const QString wanted = host.trimmed();
    return m_source && !wanted.isEmpty() && platform::EqualsOrdinalIgnoreCase(m_host.trimmed(), wanted);
}

void DataConnection::Cancel()
{
    // The marker stays set; the cancelled attempt clears it itself when it resumes, unless a later
    // one has replaced it.
    if (m_connecting)
        m_connecting->Cancel();
}

std::shared_ptr<IDataSource> DataConnection::TakeSource()
{
    if (!m_source)
        return nullptr;
    std::shared_ptr<IDataSource> source = m_source->Source();
    m_source.reset();
    m_profile.clear();
    m_host.clear();
    m_user.clear();
    Q_EMIT changed();
    return source;
}

QCoro::Task<void> DataConnection::ConnectAsync(
    DataAccessRequest request, QString profile, platform::CancellationToken token)
{
    Cancel();
    const std::shared_ptr<platform::CancellationSource> attempt = platform::CancellationSource::CreateLinked(token);
    m_connecting = attempt;
    QPointer<DataConnection> self(this);
    if (std::shared_ptr<IDataSource> old = TakeSource())
        co_await old->DisposeAsync();
    std::shared_ptr<IDataSource> source;
    std::exception_ptr failure;
    try {
        // Destruction or a newer connect during the release above has cancelled this attempt, so
        // this throws before m_guard is touched on an object that may be gone.
        attempt->Token().ThrowIfCancellationRequested();
        source = co_await m_guard->Authorize(request, attempt->Token());
    } catch (...) {
        failure = std::current_exception();
    }
    // The object may have died during the await, so self is tested before any member is read.
    const bool current = self && m_connecting == attempt;
    if (current)
        m_connecting.reset();
    // Rethrown only now, so that IsConnecting is already false when the caller sees the failure.
    if (failure)
        std::rethrow_exception(failure);
    if (!current || attempt->IsCancellationRequested()) {
        // Superseded, cancelled or gone while the guard opened it: nobody is to use it.
        co_await source->DisposeAsync();
        throw platform::OperationCanceled(QString::fromLatin1(CancelledText));
    }
    m_source.emplace(std::move(source));
    m_profile = std::move(profile);
    m_host = request.Host().trimmed();
    m_user = request.User().trimmed();
    Q_EMIT changed();
}

QCoro::Task<void> DataConnection::DisconnectAsync()
{
    Cancel();
    if (std::shared_ptr<IDataSource> source = TakeSource())
        co_await source->DisposeAsync();
}

} // namespace ledger
