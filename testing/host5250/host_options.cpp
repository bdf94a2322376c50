/*
 * Keeps the command handlers in a map keyed by upper-cased name, fills it with the standard set,
 * and decides which device names are refused. StandardCommands registers into one table in
 * sequence, so a later registration of the same name wins.
 */
#include "testing/host5250/host_options.h"

#include "testing/host5250/host_job.h"
#include "testing/host5250/member_commands.h"
#include "testing/host5250/program_commands.h"

namespace host5250 {
namespace {

QCoro::Task<CommandResult> SignOff(HostJob&, ClCommand command)
{
    if (ClCommand::Unquote(command.Parameter(QStringLiteral("ENDCNN"))) == QLatin1String("*YES"))
        co_return CommandResult::EndConnection();
    co_return CommandResult::SignOff();
}

} // namespace

void CommandRegistry::Register(const QString& name, CommandHandler handler)
{
    m_handlers[name.toUpper()] = std::move(handler);
}

void CommandRegistry::Remove(const QString& name)
{
    m_handlers.erase(name.toUpper());
}

const CommandHandler* CommandRegistry::Find(const QString& name) const
{
    const auto it = m_handlers.find(name.toUpper());
    // The pointer leads into the map: adding other names leaves it valid, removing this name makes
    // it dangle, and registering the name again changes the handler behind it.
    return it == m_handlers.end() ? nullptr : &it->second;
}

QStringList CommandRegistry::Names() const
{
    QStringList names;
    for (const auto& entry : m_handlers)
        names.append(entry.first);
    return names;
}

CommandRegistry StandardCommands()
{
    CommandRegistry registry;
    registry.Register(QStringLiteral("SIGNOFF"), &SignOff);
    RegisterProgramCommands(registry);
    RegisterMemberCommands(registry);
    return registry;
}

bool HostOptions::RejectsDevice(const QString& deviceName) const
{
    const QString name = deviceName.trimmed();
    // A client that names no device is not refused, whatever the list holds.
    if (name.isEmpty())
        return false;
    return rejectedDeviceNames.contains(name, Qt::CaseInsensitive);
}

} // namespace host5250
