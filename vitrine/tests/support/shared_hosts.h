#pragma once
// The two loopback hosts of one IBM i in this process: the TN5250 host and the FTP host,
// serving one host library, so that the spooled files a session lists are the ones the FTP
// host copies. A terminal view model connected to the TN5250 host, signed on at its main menu
// (or started in another of its programs).

#include "testing/ftphost/ftp_host_server.h"
#include "testing/host5250/host_options.h"
#include "testing/host5250/host_server.h"
#include "testing/host5250/program_scenarios.h"
#include "testing/host5250/scenario.h"
#include "vitrine/terminal/terminal_session_view_model.h"

#include <gtest/gtest.h>
#include <testsupport/tasks.h>

#include <memory>

namespace sharedhosts {

class SharedHosts {
public:
    // `scenario`: a built-in scenario of the TN5250 host ("main-menu", "seu", ...).
    // `editor`: how the TN5250 host's source editor differs from the usual one.
    explicit SharedHosts(const QString& scenario = QStringLiteral("main-menu"),
        ibmi::HostLibrary library = ibmi::HostLibrary::Sample(), host5250::EditorQuirks editor = {})
        : SharedHosts(
            [&library] {
                ftphost::FtpHostState state = ftphost::FtpHostState::Sample();
                state.library = std::move(library);
                return state;
            }(),
            scenario, editor)
    {
    }
    // The FTP host's whole state given (its catalogue, users, faults), the library in it shared.
    explicit SharedHosts(ftphost::FtpHostState state, const QString& scenario = QStringLiteral("main-menu"),
        host5250::EditorQuirks editor = {})
        : m_ftp(std::move(state))
        , m_terminal([this, scenario, editor] {
            host5250::HostOptions options;
            // The FTP host's library, not a copy: it outlives the TN5250 host.
            options.library = std::shared_ptr<ibmi::HostLibrary>(std::shared_ptr<void>(), &m_ftp.State().library);
            options.commands = m_commands;
            options.commandLog = m_commandLog;
            options.editor = editor;
            return host5250::BuiltInScenario(scenario, options);
        })
    {
        EXPECT_TRUE(m_ftp.Listen());
        EXPECT_TRUE(m_terminal.Listen());
    }

    ftphost::FtpHostServer& Ftp() { return m_ftp; }
    host5250::Host5250Server& Terminal() { return m_terminal; }
    ibmi::HostLibrary& Library() { return m_ftp.State().library; }
    // Commands of the TN5250 host's command line, for connections made after a change.
    host5250::CommandRegistry& Commands() { return m_commands; }
    // Every command typed on the TN5250 host's main menu, in order.
    const QStringList& CommandLog() const { return *m_commandLog; }

    keel::ConnectionOptions Options() const
    {
        return keel::ConnectionOptions()
            .WithHost(QStringLiteral("127.0.0.1"))
            .WithPort(m_terminal.Port())
            .WithTerminalType(QStringLiteral("IBM-3477-FC"));
    }

    // Connects and waits for the first screen with its keyboard unlocked.
    void Connect(vitrine::TerminalSessionViewModel& vm)
    {
        testsupport::Run(vm.ConnectAsync(Options()));
        ASSERT_TRUE(vm.IsConnected()) << vm.Status().toStdString();
        ASSERT_TRUE(testsupport::WaitUntil([&] { return vm.ScreenVersion() > 1 && !vm.IsKeyboardLocked(); }));
    }

private:
    host5250::CommandRegistry m_commands = host5250::StandardCommands();
    std::shared_ptr<QStringList> m_commandLog = std::make_shared<QStringList>();
    ftphost::FtpHostServer m_ftp;
    host5250::Host5250Server m_terminal;
};

} // namespace sharedhosts
