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
//   flood-read-screen         the welcome screen, then Read Screen requests as fast as the
//                             client takes them, never reading its answers
//   stop-reading              stop reading after the negotiation, send Read Screen requests for
//                             StallingAnswerBytes of answers and then the welcome screen: the
//                             answers fill what a small receive buffer (SetReceiveBufferSize) and
//                             the client's send buffer hold, so a key pressed on the screen
//                             cannot go out
//   flood-records             FloodRecordCount small records that never unlock the keyboard, as
//                             fast as the client takes them
//   repeat-options            never read; DO BINARY and DONT BINARY again and again from the start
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
// A Read Screen command: the client answers with the whole screen.
QByteArray ReadScreenRequest();
// A Write to Display of one character; the keyboard stays as it was.
QByteArray SmallRecord();
// More than the kernel holds for a client with a 256 KiB send buffer, and less than that and
// what the client queues before it stops reading.
inline constexpr qint64 StallingAnswerBytes = 300 * 1024;
inline constexpr qint64 FloodRecordCount = 1000000;
} // namespace samples

} // namespace host5250
