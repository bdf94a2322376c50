/*
 * Runs SQL statements as host commands and, on top of that, reads a member in a fixed sequence:
 * drop, create, query, drop. The drop statement and the member template take no names, so each
 * read goes through the same alias, and reads on one channel must follow one another.
 */
#include "loupe/model/query_executor.h"

#include "loupe/model/host_query_templates.h"
#include "loupe/model/model_log.h"

#include "keel/ftp/remote_command_text.h"
#include "platform/async.h"

namespace loupe {

// A null detail becomes an empty one, matching the member's default value.
MemberLinesResult::MemberLinesResult(QStringList lines, std::optional<platform::LocalizedMessage> error, QString detail)
    : m_lines(std::move(lines))
    , m_error(std::move(error))
    , m_detail(detail.isNull() ? QStringLiteral("") : std::move(detail))
{
}

QueryExecutor::QueryExecutor(IHostChannel* channel)
    : m_channel(channel)
{
    // Throwing here means no executor exists without a channel, so the methods use m_channel
    // unchecked.
    platform::ThrowIfNull(channel, "channel");
}

QCoro::Task<HostCommandResult> QueryExecutor::RunStatementAsync(QString statement, platform::CancellationToken token)
{
    co_return co_await m_channel->RunCommandAsync(keel::RemoteCommandText::WrapQuoted(statement), token);
}

QCoro::Task<void> QueryExecutor::DropAliasAsync()
{
    // Nothing may escape: RunAsync awaits this while it holds a result or a stored exception,
    // which a new one would replace.
    try {
        const HostCommandResult dropped
            = co_await RunStatementAsync(HostQueryTemplates::DropAliasStatement(), platform::CancellationToken());
        if (!dropped.Succeeded())
            qCInfo(lcModel).noquote() << "the work alias was not dropped:" << dropped.Response();
    } catch (...) {
        qCWarning(lcModel).noquote() << "the work alias could not be dropped:"
                                     << platform::DescribeException(std::current_exception());
    }
}

QCoro::Task<MemberLinesResult> QueryExecutor::RunAsync(
    QString library, QString file, QString member, platform::CancellationToken token)
{
    // Built first, so that a bad name sends nothing at all.
    const QString create = HostQueryTemplates::CreateAliasStatement(library, file, member);
    // The response is ignored, because usually there is no alias to drop.
    co_await RunStatementAsync(HostQueryTemplates::DropAliasStatement(), token);
    const HostCommandResult created = co_await RunStatementAsync(create, token);
    // No alias was created, so this path returns without a drop.
    if (!created.Succeeded()) {
        const QString qualified = library + u'/' + file + u'(' + member + u')';
        co_return MemberLinesResult({},
            platform::LocalizedMessage::Create(QString::fromLatin1(MemberUnreachableKey), {qualified}),
            created.Response());
    }

    MemberLinesResult result;
    // C++ does not allow co_await inside a catch handler, so the exception is stored, the alias
    // dropped, and the exception rethrown afterwards.
    std::exception_ptr failure;
    try {
        const HostQueryRows rows = co_await m_channel->RunQueryAsync(HostQueryTemplates::MemberTemplate(), token);
        const QStringList lines = HostQueryTemplates::MemberLines(rows);
        if (lines.isEmpty())
            result = MemberLinesResult(
                {}, platform::LocalizedMessage::Create(QString::fromLatin1(MemberEmptyKey), {member}), QString());
        else
            result = MemberLinesResult(lines, std::nullopt, QString());
    } catch (const HostChannelException& error) {
        // Channel failures become a result; anything else, cancellation by exception included,
        // reaches the caller as thrown.
        result = MemberLinesResult({}, error.Reason(), error.Detail());
    } catch (...) {
        failure = std::current_exception();
    }
    co_await DropAliasAsync();
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

} // namespace loupe
