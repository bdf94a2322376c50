#pragma once
// The CL commands the FTP host runs for RCMD. The session parses the text after RCMD with the
// shared CL parser and calls the handler registered under the command's name; a name without
// a handler gets 550 with CPD0030, as the host answers for a command it does not know.
//
// Registering a command (file transfer, spooled-file export and library backup add theirs):
//
//   state.remoteCommands.Register(QStringLiteral("RMVLNK"),
//       [](RemoteCommandContext& context, const ibmi::ClCommand& command) -> QCoro::Task<RemoteCommandReply> {
//           const QString path = ibmi::ClCommand::Unquote(command.Parameter(QStringLiteral("OBJLNK"), 0));
//           if (!context.library.RemoveStreamFile(path))
//               co_return RemoteCommandReply::Failed(QStringLiteral("CPFA0A9"), QStringLiteral("Object not found."));
//           co_return RemoteCommandReply::Completed(command.name);
//       });
//
// A handler may await (a slow save, a delay a fault asks for); it sees the session's QTEMP
// and user through the context, and the shared library and faults through it too.

#include "testing/ftphost/workspace_host.h"
#include "testing/ibmi/cl_command.h"
#include "testing/ibmi/host_library.h"

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace ftphost {

struct FtpHostState;

// The reply to one RCMD: its code and its lines (sent as a multi-line reply when more than one).
struct RemoteCommandReply {
    int code = 250;
    QStringList lines;

    // 250 Command NAME ended normally.
    static RemoteCommandReply Completed(const QString& commandName);
    // 550 with the message id leading the text, as the host's job log shows it.
    static RemoteCommandReply Failed(const QString& messageId, const QString& text);
};

struct RemoteCommandContext {
    FtpHostState& state;
    ibmi::HostLibrary& library; // the shared library
    ibmi::HostLibrary& qtemp;   // this session's QTEMP: files under library QTEMP
    QString user;               // the signed-on user
    HostJob& job;               // this session's job log, listings and aliases
};

using RemoteCommandHandler
    = std::function<QCoro::Task<RemoteCommandReply>(RemoteCommandContext& context, const ibmi::ClCommand& command)>;

class RemoteCommandRegistry {
public:
    // Replaces a handler registered under the same name (names ignore case).
    void Register(const QString& commandName, RemoteCommandHandler handler);
    const RemoteCommandHandler* Find(const QString& commandName) const;
    QStringList Names() const { return m_handlers.keys(); }

private:
    QMap<QString, RemoteCommandHandler> m_handlers;
};

} // namespace ftphost
