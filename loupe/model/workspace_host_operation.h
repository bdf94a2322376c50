#pragma once
// One host operation of the data-model workspace, below its view model: the channels it opens
// through the session's host access (one for the need it names, and a second for queries when
// the data connection serves them beside an FTP channel for host commands), the host steps the
// workspace takes over them (the library check, the catalogue, a table's check, a source
// member, a query), their closing, and what a failure says. The view model keeps the sign-in
// gate, the busy flag, the cancellation and every text it shows.
//
//   WorkspaceHostOperation operation(access, user, password);
//   std::exception_ptr failure;
//   try {
//       co_await operation.OpenAsync(HostAccessNeed::Commands, token);
//       const ObjectCheckResult checked = co_await operation.CheckLibraryAsync(library, token);
//       ...
//   } catch (...) {
//       failure = std::current_exception();
//   }
//   co_await operation.CloseAsync(crashSource);
//
// Names reach the host unchecked here: the caller passes them through HostTextRules first.

#include "loupe/loupe_export.h"
#include "loupe/model/catalog_reader.h"
#include "loupe/model/host_channel.h"
#include "loupe/model/host_channel_choice.h"
#include "loupe/model/host_object_checker.h"
#include "loupe/model/query_executor.h"
#include "platform/cancellation.h"
#include "platform/localized_message.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <memory>

namespace loupe {

// What a failed host operation tells the user.
class LOUPE_EXPORT HostOperationFailure {
public:
    enum class Kind {
        Canceled,   // the caller's token fired
        Reported,   // a failure of the host, the channel, the data connection or a refused name
        Unexpected, // anything else; already in the crash log
    };

    HostOperationFailure(Kind kind, platform::LocalizedMessage message, QString text, QString detail)
        : m_kind(kind)
        , m_message(std::move(message))
        , m_text(std::move(text))
        , m_detail(std::move(detail))
    {
    }

    Kind FailureKind() const { return m_kind; }
    // What failed, for the user; empty when Text says it in the failure's own words.
    const platform::LocalizedMessage& Message() const { return m_message; }
    // The plain text of a data connection's failure, or the description of an unexpected one.
    const QString& Text() const { return m_text; }
    // The host's reply or the transport's description; may be empty.
    const QString& Detail() const { return m_detail; }

private:
    Kind m_kind;
    platform::LocalizedMessage m_message;
    QString m_text;
    QString m_detail;
};

class LOUPE_EXPORT WorkspaceHostOperation {
public:
    // A null access is an ArgumentNullError. User and password serve an FTP channel only.
    WorkspaceHostOperation(std::shared_ptr<IHostAccess> access, QString user, QString password);
    WorkspaceHostOperation(const WorkspaceHostOperation&) = delete;
    WorkspaceHostOperation& operator=(const WorkspaceHostOperation&) = delete;
    ~WorkspaceHostOperation();

    // Opens the operation's channel for the need; a second call is an InvalidOperationError.
    QCoro::Task<void> OpenAsync(HostAccessNeed need, platform::CancellationToken token);
    // The channel for host commands (or the only one); null before OpenAsync.
    IHostChannel* ForCommands() const;
    // The channel queries run on now; null before OpenAsync.
    IHostChannel* ForQueries() const;
    // The query channel of an operation opened for commands: a second channel when the data
    // connection serves queries and the first is an FTP one, else the operation's own.
    QCoro::Task<IHostChannel*> QueryChannelAsync(platform::CancellationToken token);

    // The library's existence and authority, on the commands channel.
    QCoro::Task<ObjectCheckResult> CheckLibraryAsync(QString library, platform::CancellationToken token);
    // One table of the library, on the commands channel.
    QCoro::Task<ObjectCheckResult> CheckTableAsync(QString library, QString table, platform::CancellationToken token);
    // The library's tables and fields, on the query channel (QueryChannelAsync).
    QCoro::Task<TableCatalog> ReadCatalogAsync(
        QString library, ProgressSink progress, platform::CancellationToken token);
    // A source member's lines, on the commands channel.
    QCoro::Task<MemberLinesResult> ReadMemberAsync(
        QString library, QString sourceFile, QString member, platform::CancellationToken token);
    // A query on the channel queries run on now.
    QCoro::Task<HostQueryRows> RunQueryAsync(HostQueryTemplate query, platform::CancellationToken token);

    // Disposes every channel the operation opened, and forgets them. A channel that fails to
    // close stops nothing: its failure goes into the crash log under crashSource.
    QCoro::Task<void> CloseAsync(QString crashSource);

    // What the failure of an operation on this host says. An unexpected failure is written to
    // the crash log under crashSource.
    static HostOperationFailure DescribeFailure(
        const std::exception_ptr& failure, const QString& host, int ftpPort, const QString& crashSource);

private:
    IHostChannel* RequireCommands() const;

    std::shared_ptr<IHostAccess> m_access;
    QString m_user;
    QString m_password;
    std::unique_ptr<IHostChannel> m_commands;
    std::unique_ptr<IHostChannel> m_queries;
};

} // namespace loupe
