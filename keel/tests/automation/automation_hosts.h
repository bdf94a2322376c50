#pragma once
// The automation's test bench: a TN5250 host on loopback serving one host library, and an
// automation over a session signed on to it. AutomatedTerminal plays the part of the session's
// owner (the terminal view model in the program): it reads the host's records, tells the
// automation of each screen change and takes its local edits in.

#include "keel/automation/host_screen.h"
#include "keel/automation/host_screen_automation.h"
#include "keel/terminal/protocol_trace_buffer.h"
#include "keel/terminal/terminal_session.h"
#include "platform/cancellation.h"
#include "testing/host5250/host_options.h"
#include "testing/host5250/host_server.h"
#include "testing/host5250/program_scenarios.h"
#include "testing/host5250/scenario.h"

#include <gtest/gtest.h>
#include <testsupport/tasks.h>

#include <memory>
#include <optional>

namespace automationhosts {

class AutomatedTerminal : public keel::HostScreenAutomation {
public:
    AutomatedTerminal()
    {
        QObject::connect(this, &HostScreenAutomation::screenEdited, this, &HostScreenAutomation::NoteScreenChanged);
    }
    ~AutomatedTerminal() override { testsupport::Run(DisposeAsync()); }

    // Connects, traces the records both ways and starts reading the host's records.
    QCoro::Task<void> ConnectAsync(keel::ConnectionOptions options)
    {
        std::shared_ptr<keel::TerminalSession> session = co_await keel::TerminalSession::ConnectAsync(options);
        const std::shared_ptr<keel::ProtocolTraceBuffer> trace = m_trace;
        session->SetInboundTrace(
            [trace](const QByteArray& record) { trace->Add(keel::TraceDirection::Inbound, record); });
        session->SetOutboundTrace([trace](const keel::OutboundRecord& record) { trace->Add(record); });
        SetSession(session);
        m_receive.emplace(ReceiveLoopAsync(session, m_stop.Token()));
    }

    QCoro::Task<void> DisposeAsync()
    {
        m_stop.Cancel();
        const std::shared_ptr<keel::TerminalSession> session = Session();
        SetSession(nullptr);
        if (session)
            co_await session->DisposeAsync();
        if (m_receive) {
            std::optional<QCoro::Task<void>> loop = std::move(m_receive);
            m_receive.reset();
            co_await std::move(*loop);
        }
    }

    bool IsConnected() const { return Session() != nullptr && !m_closed; }
    bool IsKeyboardLocked() const { return Emulator() == nullptr || Emulator()->KeyboardLocked(); }
    bool HasCommandLine() const
    {
        return Emulator() != nullptr && keel::HostScreen::FindCommandLineField(Emulator()->Screen()) != nullptr;
    }
    keel::ScreenFieldPtr FindCommandLineField() const
    {
        return Emulator() == nullptr ? nullptr : keel::HostScreen::FindCommandLineField(Emulator()->Screen());
    }
    QString BuildScreenReport() const
    {
        return Emulator() == nullptr ? QString() : keel::HostScreen::Report(Emulator()->Screen());
    }
    bool IsAutomationRunning() const { return IsRunning(); }
    keel::TerminalEmulator* Terminal() const { return Emulator(); }
    const std::shared_ptr<keel::ProtocolTraceBuffer>& TraceBuffer() const { return m_trace; }

private:
    QCoro::Task<void> ReceiveLoopAsync(
        std::shared_ptr<keel::TerminalSession> session, platform::CancellationToken token)
    {
        try {
            while (!token.IsCancellationRequested()) {
                const std::optional<QByteArray> record = co_await session->ReceiveAsync(token);
                if (!record) {
                    m_closed = true;
                    co_return;
                }
                NoteScreenChanged();
            }
        } catch (...) {
            // A disconnect, or the host went away: the steps find no answer.
            m_closed = true;
        }
    }

    std::shared_ptr<keel::ProtocolTraceBuffer> m_trace = std::make_shared<keel::ProtocolTraceBuffer>(500);
    platform::CancellationSource m_stop;
    std::optional<QCoro::Task<void>> m_receive;
    bool m_closed = false;
};

// A TN5250 host on loopback over one host library.
class AutomationHosts {
public:
    // `scenario`: a built-in scenario of the TN5250 host ("main-menu", "seu", ...).
    // `editor`: how the host's source editor differs from the usual one.
    explicit AutomationHosts(const QString& scenario = QStringLiteral("main-menu"),
        ibmi::HostLibrary library = ibmi::HostLibrary::Sample(), host5250::EditorQuirks editor = {})
        : m_library(std::make_shared<ibmi::HostLibrary>(std::move(library)))
        , m_terminal([this, scenario, editor] {
            host5250::HostOptions options;
            options.library = m_library;
            options.commands = m_commands;
            options.commandLog = m_commandLog;
            options.editor = editor;
            return host5250::BuiltInScenario(scenario, options);
        })
    {
        EXPECT_TRUE(m_terminal.Listen());
    }

    host5250::Host5250Server& Terminal() { return m_terminal; }
    ibmi::HostLibrary& Library() { return *m_library; }
    // Commands of the host's command line, for connections made after a change.
    host5250::CommandRegistry& Commands() { return m_commands; }
    // Every command typed on the host's main menu, in order.
    const QStringList& CommandLog() const { return *m_commandLog; }

    keel::ConnectionOptions Options() const
    {
        return keel::ConnectionOptions()
            .WithHost(QStringLiteral("127.0.0.1"))
            .WithPort(m_terminal.Port())
            .WithTerminalType(QStringLiteral("IBM-3477-FC"));
    }

    // Connects and waits for the first screen with its keyboard unlocked.
    void Connect(AutomatedTerminal& terminal)
    {
        testsupport::Run(terminal.ConnectAsync(Options()));
        ASSERT_TRUE(terminal.IsConnected());
        ASSERT_TRUE(
            testsupport::WaitUntil([&] { return terminal.ScreenVersion() > 0 && !terminal.IsKeyboardLocked(); }));
    }

private:
    host5250::CommandRegistry m_commands = host5250::StandardCommands();
    std::shared_ptr<QStringList> m_commandLog = std::make_shared<QStringList>();
    std::shared_ptr<ibmi::HostLibrary> m_library;
    host5250::Host5250Server m_terminal;
};

} // namespace automationhosts
