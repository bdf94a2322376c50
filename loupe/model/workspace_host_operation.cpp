/*
 * Runs the host steps of one operation over at most two channels that it owns. OpenAsync has to
 * finish before any step; each step then picks a channel, hands it to a helper as a raw pointer
 * and awaits the result. Either channel stands in for the other when only one is open. CloseAsync
 * releases both, so it must not run while a step is still awaiting, and DescribeFailure turns a
 * caught exception into what the user is told.
 */
#include "loupe/model/workspace_host_operation.h"

#include "keel/ftp/transfer_error_text.h"
#include "ledger/data_access_exception.h"
#include "loupe/model/host_text_rules.h"
#include "platform/async.h"
#include "platform/errors.h"

namespace loupe {

WorkspaceHostOperation::WorkspaceHostOperation(std::shared_ptr<IHostAccess> access, QString user, QString password)
    : m_access(std::move(access))
    , m_user(std::move(user))
    , m_password(std::move(password))
{
    // Tests the member because the parameter has already been moved from and is empty by now.
    platform::ThrowIfNull(m_access.get(), "access");
}

// Channels left open by a caller that never closed them go without their goodbye.
WorkspaceHostOperation::~WorkspaceHostOperation() = default;

QCoro::Task<void> WorkspaceHostOperation::OpenAsync(HostAccessNeed need, platform::CancellationToken token)
{
    // One channel of either sort counts as open. CloseAsync empties both members, and a failed
    // open sets neither, so OpenAsync can be called again after either.
    if (m_commands || m_queries)
        throw platform::InvalidOperationError(QStringLiteral("The host operation is open already."));
    std::unique_ptr<IHostChannel> channel
        = co_await m_access->GetHostChannelAsync(m_user, m_password, need, std::move(token));
    if (need == HostAccessNeed::Queries)
        m_queries = std::move(channel);
    else
        m_commands = std::move(channel);
}

IHostChannel* WorkspaceHostOperation::ForCommands() const
{
    // An operation opened for queries has no commands channel, so its host steps run over the
    // query channel.
    return m_commands ? m_commands.get() : m_queries.get();
}

IHostChannel* WorkspaceHostOperation::ForQueries() const
{
    return m_queries ? m_queries.get() : m_commands.get();
}

IHostChannel* WorkspaceHostOperation::RequireCommands() const
{
    IHostChannel* channel = ForCommands();
    if (channel == nullptr)
        throw platform::InvalidOperationError(QStringLiteral("The host operation is not open."));
    return channel;
}

QCoro::Task<IHostChannel*> WorkspaceHostOperation::QueryChannelAsync(platform::CancellationToken token)
{
    // A second channel is opened at most once while the operation is open, since it is kept in
    // m_queries. An operation opened for queries skips this, as does one whose commands need no
    // login; both go on with the channel they have.
    if (!m_queries && m_commands && m_access->IsDataConnectionAvailable()
        && !m_access->ServesWithoutLogin(HostAccessNeed::Commands)) {
        m_queries
            = co_await m_access->GetHostChannelAsync(m_user, m_password, HostAccessNeed::Queries, std::move(token));
    }
    IHostChannel* channel = ForQueries();
    if (channel == nullptr)
        throw platform::InvalidOperationError(QStringLiteral("The host operation is not open."));
    co_return channel;
}

QCoro::Task<ObjectCheckResult> WorkspaceHostOperation::CheckLibraryAsync(
    QString library, platform::CancellationToken token)
{
    // The checker lives in the coroutine's frame, so it outlasts the await. The arguments are
    // taken by value for the same reason: a reference could dangle once the caller's expression
    // has ended.
    HostObjectChecker checker(RequireCommands());
    ObjectCheckResult result = co_await checker.RunAsync(std::move(library), std::move(token));
    co_return result;
}

QCoro::Task<ObjectCheckResult> WorkspaceHostOperation::CheckTableAsync(
    QString library, QString table, platform::CancellationToken token)
{
    HostObjectChecker checker(RequireCommands());
    // The single table goes through the batch check as a list of one name.
    ObjectCheckRequest request(std::move(library), QStringList{std::move(table)}, QString(), false, QString());
    ObjectCheckResult result = co_await checker.RunBatchAsync(std::move(request), std::move(token));
    co_return result;
}

QCoro::Task<TableCatalog> WorkspaceHostOperation::ReadCatalogAsync(
    QString library, ProgressSink progress, platform::CancellationToken token)
{
    // The token is copied here because the catalogue read below needs it too; only that last use
    // moves it.
    IHostChannel* channel = co_await QueryChannelAsync(token);
    CatalogReader reader(channel);
    TableCatalog catalog = co_await reader.ReadCatalogAsync(std::move(library), std::move(progress), std::move(token));
    co_return catalog;
}

QCoro::Task<MemberLinesResult> WorkspaceHostOperation::ReadMemberAsync(
    QString library, QString sourceFile, QString member, platform::CancellationToken token)
{
    QueryExecutor executor(RequireCommands());
    MemberLinesResult read
        = co_await executor.RunAsync(std::move(library), std::move(sourceFile), std::move(member), std::move(token));
    co_return read;
}

QCoro::Task<HostQueryRows> WorkspaceHostOperation::RunQueryAsync(
    HostQueryTemplate query, platform::CancellationToken token)
{
    // Unlike ReadCatalogAsync, this never opens a second channel. In an operation opened for
    // commands the query runs on the commands channel until QueryChannelAsync has added one.
    IHostChannel* channel = ForQueries();
    if (channel == nullptr)
        throw platform::InvalidOperationError(QStringLiteral("The host operation is not open."));
    HostQueryRows rows = co_await channel->RunQueryAsync(std::move(query), std::move(token));
    co_return rows;
}

QCoro::Task<void> WorkspaceHostOperation::CloseAsync(QString crashSource)
{
    // Both members are emptied before the first await, so a second CloseAsync finds nothing to
    // dispose. Pointers handed out earlier by ForCommands or ForQueries are dangling once this has
    // finished.
    std::unique_ptr<IHostChannel> commands = std::move(m_commands);
    std::unique_ptr<IHostChannel> queries = std::move(m_queries);
    for (std::unique_ptr<IHostChannel>* channel : {&commands, &queries}) {
        if (!*channel)
            continue;
        // The try sits inside the loop so that a failure on the commands channel still lets the
        // query channel be disposed.
        try {
            co_await (*channel)->DisposeAsync();
        } catch (...) {
            platform::ReportUnhandledException(crashSource, std::current_exception());
        }
    }
}

HostOperationFailure WorkspaceHostOperation::DescribeFailure(
    const std::exception_ptr& failure, const QString& host, int ftpPort, const QString& crashSource)
{
    using Kind = HostOperationFailure::Kind;
    const platform::LocalizedMessage none = platform::LocalizedMessage::Empty();
    try {
        // Rethrowing lets the handlers sort the failure by type. The pointer must hold an
        // exception, as rethrowing a null one is undefined, so call this only after something was
        // caught. The first matching handler wins: one for a derived type has to stand above the
        // one for its base.
        std::rethrow_exception(failure);
    } catch (const platform::OperationCanceled&) {
        return HostOperationFailure(Kind::Canceled, none, QString(), QString());
    } catch (const HostChannelException& error) {
        return HostOperationFailure(Kind::Reported, error.Reason(), QString(), error.Detail());
    } catch (const ledger::DataAccessException& error) {
        // The data connection's own words go into the text, and the localized message stays empty.
        return HostOperationFailure(Kind::Reported, none, error.Message(), QString());
    } catch (const HostTextError& error) {
        return HostOperationFailure(Kind::Reported, error.UserMessage(), QString(), QString());
    } catch (const platform::SocketError& error) {
        return HostOperationFailure(Kind::Reported, keel::TransferErrorText::ToMessage(error, host, ftpPort), QString(),
            keel::TransferErrorText::Describe(error));
    } catch (const platform::IoError& error) {
        return HostOperationFailure(Kind::Reported, keel::TransferErrorText::ToMessage(error, host, ftpPort), QString(),
            keel::TransferErrorText::Describe(error));
    } catch (...) {
        // Nothing unexpected leaves an operation unrecorded: it is kept in the crash log.
        platform::ReportUnhandledException(crashSource, failure);
        // The same description fills both text and detail, as there is no localized message for
        // this case.
        const QString described = platform::DescribeException(failure);
        return HostOperationFailure(Kind::Unexpected, none, described, described);
    }
}

} // namespace loupe
