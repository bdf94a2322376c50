#pragma once
// What a host does on one connection. A scenario plays the host side from the moment the
// connection is up (after the TLS handshake) and the connection is closed when it returns.
// Scripted IBM i screens and the fault injections are scenarios; tests write their own as
// coroutines with MakeScenario.

#include "testing/host5250/host_connection.h"
#include "testing/host5250/host_options.h"

#include <QCoroTask>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

namespace host5250 {

class Scenario {
public:
    virtual ~Scenario() = default;
    // Plays the host side. May throw: the server notes the error and closes the connection.
    virtual QCoro::Task<void> Run(HostConnection& connection) = 0;
};

using ScenarioScript = std::function<QCoro::Task<void>(HostConnection&)>;
using ScenarioFactory = std::function<std::unique_ptr<Scenario>()>;

// A scenario from a coroutine; a new copy of the script runs for each connection.
std::unique_ptr<Scenario> MakeScenario(ScenarioScript script);
ScenarioFactory ScriptFactory(ScenarioScript script);

// The scenarios the executable offers by name; null for an unknown name:
//   basic                     negotiate, send the welcome screen, resend it for every record
//   joined-records            two records in one segment
//   split-record              one record in four segments, cut inside the header and
//                             between IAC and EOR
//   iac-in-data               a record with 0xFF in its length and data, cut inside a doubled 0xFF
//   screen-with-negotiation   the last option requests and the first screen in one segment
//   close-in-negotiation      close after the client answered DO NEW-ENVIRON and TERMINAL-TYPE
//   close-in-record           close after half a record
//   oversized-record          more than 64 KiB without IAC EOR
//   oversized-subnegotiation  a subnegotiation of more than 4 KiB
//   silent                    accept and say nothing
//   signon                    an IBM i display session: sign-on display, main menu, command line
//                             (HostOptions: user, password, rejected devices, commands)
//   main-menu                 the same session, started at the main menu as signed on
//   splf, splf-many, seu, seu-browse, seu-window
//                             the same session, started in the spooled-file list or the source
//                             editor as signed on (program_scenarios.h)
std::unique_ptr<Scenario> BuiltInScenario(const QString& name);
std::unique_ptr<Scenario> BuiltInScenario(const QString& name, const HostOptions& options);
QStringList BuiltInScenarioNames();

// The records the built-in scenarios send, for tests to compare with what arrived.
namespace samples {
QByteArray WelcomeScreen();
QByteArray SecondScreen();
// A record of 255 bytes: its length field ends in 0xFF, and its data holds single and
// consecutive 0xFF bytes.
QByteArray RecordWithIacBytes();
} // namespace samples

} // namespace host5250
