/*
 * Builds the two common replies and keeps the handlers under upper-case names, so that a command
 * is found in whatever case it arrives.
 */
#include "testing/ftphost/remote_commands.h"

namespace ftphost {

RemoteCommandReply RemoteCommandReply::Completed(const QString& commandName)
{
    return {250, {QStringLiteral("Command %1 ended normally.").arg(commandName)}};
}

RemoteCommandReply RemoteCommandReply::Failed(const QString& messageId, const QString& text)
{
    return {550, {messageId + QStringLiteral(": ") + text}};
}

void RemoteCommandRegistry::Register(const QString& commandName, RemoteCommandHandler handler)
{
    m_handlers.insert(commandName.toUpper(), std::move(handler));
}

// The pointer leads into the map itself, so it must not be kept across a later Register.
const RemoteCommandHandler* RemoteCommandRegistry::Find(const QString& commandName) const
{
    const auto it = m_handlers.constFind(commandName.toUpper());
    return it == m_handlers.constEnd() ? nullptr : &it.value();
}

} // namespace ftphost
