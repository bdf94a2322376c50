// The probe as a shell runs it: its own process against the loopback host (in this process,
// or the host5250 executable), judged by its exit code, standard output and standard error.

#include "keel/tests/terminal/telnet_test_support.h"
#include "keel/tests/terminal_core/recorded_flows.h"
#include "platform/json.h"
#include "testing/host5250/record_builder.h"
#include "testing/host5250/replay.h"
#include "testsupport/test_pki.h"

#include <testsupport/bounds.h>
#include <testsupport/refused_port.h>
#include <testsupport/tasks.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace telnettest;
using namespace std::chrono_literals;
using host5250::HostConnection;
using host5250::RecordBuilder;

namespace {

// What one finished probe process left behind, ready for comparison.
struct ProbeResult {
    // Stays -1 for a probe that crashed, which none of the expected exit codes equals.
    int exitCode = -1;
    QStringList lines; // standard output
    QString errors;
};

// Runs the probe while this thread's event loop serves the hosts of the test.
ProbeResult RunProbe(const QStringList& arguments)
{
    QProcess probe;
    // The sanitizer's quarantine keeps freed memory resident on purpose; kept small, the peak
    // resident size says what the probe itself holds.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Options already set are kept and the new one is joined with a colon: "a=1" becomes
    // "a=1:quarantine_size_mb=16". With nothing set, no colon is written.
    const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
        sanitizer + (sanitizer.isEmpty() ? "" : ":") + QStringLiteral("quarantine_size_mb=16"));
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(PROBE5250_EXECUTABLE), arguments);
    EXPECT_TRUE(probe.waitForStarted());
    // WaitUntil is used rather than QProcess::waitForFinished, which would block this thread's
    // event loop and with it the hosts the probe is talking to.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return probe.state() == QProcess::NotRunning; }, 60s))
        << "the probe did not finish";
    ProbeResult result;
    result.exitCode = probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1;
    // Splitting at line ends leaves an empty piece behind the final one, which is dropped. Empty
    // output splits into a single empty piece, so it ends as an empty list.
    result.lines = QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'));
    if (!result.lines.isEmpty() && result.lines.last().isEmpty())
        result.lines.removeLast();
    result.errors = QString::fromUtf8(probe.readAllStandardError());
    return result;
}

// The numeric address avoids name resolution. The TLS tests give "localhost" instead, the name
// their certificates are issued for.
QStringList Endpoint(quint16 port)
{
    return {QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(port)};
}

// Waits for the sign-on display, fills the user field, tabs to the password field, presses Enter
// and waits again for the host's answer. Without the second wait the report could still show the
// sign-on display.
QStringList SignOnSteps(const char* password)
{
    return {QStringLiteral("wait"), QStringLiteral("type:TESTUSR"), QStringLiteral("key:Tab"),
        QStringLiteral("type:") + QLatin1String(password), QStringLiteral("key:Enter"), QStringLiteral("wait")};
}

// Removes trailing blanks alone. QString::trimmed would also remove the leading ones and hide a
// row shifted sideways.
QString Trimmed(const QString& row)
{
    QString text = row;
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

// The host executable on an ephemeral port; killed with the object.
class HostProcess {
public:
    explicit HostProcess(const QStringList& arguments)
    {
        m_process.start(QStringLiteral(HOST5250_EXECUTABLE), arguments);
        // The first line the host prints is taken as its port. If the process does not start,
        // stays silent for 10 seconds or prints something else, the port remains 0.
        if (m_process.waitForStarted() && m_process.waitForReadyRead(10000))
            m_port = quint16(m_process.readLine().trimmed().toUInt());
        // A failed expectation does not leave the constructor, so the test goes on with port 0 and
        // its own checks fail as well.
        EXPECT_NE(m_port, 0) << "the host did not start";
    }
    ~HostProcess()
    {
        m_process.kill();
        // Waits for the killed process to be gone before the QProcess member is destroyed.
        m_process.waitForFinished();
    }
    quint16 Port() const { return m_port; }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace

// The plain report after a successful sign-on: the full screen on standard output and nothing on
// standard error.
TEST(Probe5250, SignsOnAndPrintsTheMainMenu)
{
    HostProcess host({QStringLiteral("--scenario"), QStringLiteral("signon")});
    const ProbeResult result = RunProbe(Endpoint(host.Port()) + SignOnSteps("TESTPSW"));
    ASSERT_EQ(result.exitCode, 0) << result.errors.toStdString();
    // An assertion rather than an expectation, because rows 0 and 19 are indexed below.
    ASSERT_EQ(result.lines.size(), 24);
    // Rows keep their trailing blanks, so the width of 80 holds for blank rows too.
    for (const QString& line : result.lines)
        EXPECT_EQ(line.size(), 80) << line.toStdString();
    EXPECT_TRUE(result.lines[0].trimmed().endsWith(QStringLiteral("IBM i Main Menu"))) << result.lines[0].toStdString();
    EXPECT_TRUE(result.lines[19].startsWith(QStringLiteral(" ===>")));
    EXPECT_EQ(result.errors, QString());
}

// Over TLS with the host's authority, a wrong password: the sign-on display again with the
// host's message, as JSON, the password field masked.
TEST(Probe5250, WrongPasswordShowsTheSignOnScreenWithTheHostsMessage)
{
    testsupport::TestPki pki;
    QTemporaryDir folder;
    QFile authority(folder.filePath(QStringLiteral("ca.pem")));
    ASSERT_TRUE(authority.open(QIODevice::WriteOnly));
    authority.write(pki.AuthorityPem());
    // Closing writes out the buffered PEM text, which the probe process then reads by path.
    authority.close();
    LoopbackHost host(QStringLiteral("signon"));
    // Issued by the authority in the file and for the name given to --host, so the handshake
    // passes both the trust and the name check.
    const auto certificate = pki.Issue({QStringLiteral("localhost")});
    ASSERT_TRUE(host.Server().UseTls(certificate.certificate, certificate.key));

    const ProbeResult result
        = RunProbe(QStringList{QStringLiteral("--host"), QStringLiteral("localhost"), QStringLiteral("--port"),
                       QString::number(host.Server().Port()), QStringLiteral("--tls"), QStringLiteral("--ca"),
                       authority.fileName(), QStringLiteral("--json")}
            + SignOnSteps("SECRET1"));
    ASSERT_EQ(result.exitCode, 0) << result.errors.toStdString();
    // The output was split into lines, so it is joined again before parsing.
    const platform::Json screen = platform::ParseJson(result.lines.join(QLatin1Char('\n')).toUtf8());
    ASSERT_EQ(screen["rows"].size(), 24u);
    EXPECT_EQ(screen["rows"][0].get<QString>().trimmed(), QStringLiteral("Sign On"));
    // Index 23 is row 24, the bottom row, where the host places its message.
    EXPECT_EQ(screen["rows"][23].get<QString>().trimmed(), QStringLiteral("Password not correct for user profile."));
    // The cursor is back at the password field, whose position the loop below checks from the
    // field list.
    EXPECT_EQ(screen["cursor"], platform::Json({{"row", 7}, {"col", 53}}));
    EXPECT_EQ(screen["keyboardLocked"], false);
    bool sawPassword = false;
    for (const platform::Json& field : screen["fields"]) {
        if (field["row"] == 6 && field["col"] == 53) {
            EXPECT_EQ(field["text"], "TESTUSR");
        }
        // Non-display input identifies the password field. Its text must be empty although its
        // length of 10 is still reported.
        if (field["nonDisplay"] == true && field["input"] == true) {
            sawPassword = true;
            EXPECT_EQ(field["row"], 7);
            EXPECT_EQ(field["length"], 10);
            EXPECT_EQ(field["text"], "");
        }
    }
    // Without this the loop would also pass on a report that lists no password field at all.
    EXPECT_TRUE(sawPassword);
    // Looks through the entire output, rows included, for the password that was typed.
    EXPECT_FALSE(result.lines.join(QString()).contains(QStringLiteral("SECRET1")));
}

// The recorded sign-on of a real host: the same steps answer it as its own client did, but
// for the known differences of this client, each checked.
TEST(Probe5250, RecordedSignOnGetsTheRecordedAnswers)
{
    REQUIRE_RECORDED_FLOWS();
    // Shared with the replay, which records differences into it while the probe runs. The test
    // reads it afterwards.
    auto report = std::make_shared<host5250::ReplayReport>();
    host5250::ReplayOptions options;
    options.delayScale = 0;
    const auto flow = host5250::Flow::Load(keel::testing::RecordedFile(QStringLiteral("login.yml")));
    // The factory builds a replay of the recording for a connection, and each one writes to the
    // same report.
    LoopbackHost host([&] { return host5250::MakeReplay(flow, report, options); });

    const ProbeResult result = RunProbe(Endpoint(host.Server().Port())
        + QStringList{QStringLiteral("--terminal-type"), QStringLiteral("IBM-3477-FC")} + SignOnSteps("TESTPSW"));
    ASSERT_EQ(result.exitCode, 0) << result.errors.toStdString();
    QStringList rows;
    // Trailing blanks are cut on both sides, so the comparison covers the visible text and its
    // columns but not the padding.
    for (const QString& line : result.lines)
        rows.append(Trimmed(line));
    QStringList expected;
    for (const QString& row : keel::testing::LoadRecordedScreen(QStringLiteral("user-menu-screen.html")).rows)
        expected.append(Trimmed(row));
    EXPECT_EQ(rows, expected);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return host.Server().RunningCount() == 0; }, 20s));

    // Known differences: this client accepts NEW-ENVIRON (line 2), heads its read response with
    // opcode 3 where the recorded one put 0 (line 14), describes its own device in the query
    // reply (line 16), and its steps end before the recorded user's next key (line 22).
    QList<int> lines;
    // Goes through the differences found and fails on any line outside the known four, so a new
    // deviation does not pass unnoticed.
    for (const host5250::ReplayDifference& difference : std::as_const(report->differences)) {
        lines.append(difference.line);
        SCOPED_TRACE(difference.ToString().toStdString());
        switch (difference.line) {
        case 2:
            // The bytes are IAC, WILL and option 0x27, which is NEW-ENVIRON.
            EXPECT_EQ(difference.actual, Hex("FFFB27"));
            break;
        case 14: {
            // Asserted before byte 9 is touched, so the index is valid and the comparison below
            // covers records of the same length.
            ASSERT_EQ(difference.actual.size(), difference.expected.size());
            EXPECT_EQ(difference.offset, 9);
            // Puts the recorded opcode back into a copy and compares the whole record. A second
            // difference anywhere in it would show up, which checking byte 9 alone would miss.
            QByteArray asRecorded = difference.actual;
            EXPECT_EQ(quint8(asRecorded[9]), 0x03);
            asRecorded[9] = 0x00;
            EXPECT_EQ(asRecorded, difference.expected) << "the sign-on read response differs beyond its opcode";
            break;
        }
        case 16:
            // The record's own length field reads 0x0047, which is 71. It does not count the two
            // bytes of IAC EOR, so 73 bytes arrive.
            EXPECT_EQ(difference.actual.size(), 71 + 2) << "a 71-byte reply and IAC EOR";
            EXPECT_TRUE(difference.actual.startsWith(Hex("004712A0 0000 04 0000 00")));
            break;
        case 22:
            // The steps are over by then, so the probe has sent nothing for this line.
            EXPECT_TRUE(difference.actual.isEmpty());
            break;
        default:
            ADD_FAILURE() << "an unexpected difference";
        }
    }
    // Built for the failure message below, which names the lines that did differ.
    QStringList seen;
    for (int line : lines)
        seen.append(QString::number(line));
    EXPECT_TRUE(lines.contains(2) && lines.contains(14) && lines.contains(22))
        << "lines that differed: " << seen.join(QLatin1Char(' ')).toStdString();
}

// Each failure of the connect attempt: exit code 2 and the failure's English texts.
TEST(Probe5250, ConnectionFailuresPrintTheirTitleDetailAndHint)
{
    // The first three lines of standard error, in the order RunProbe prints them.
    struct Expected {
        QString title;
        QString detail;
        QString hint;
    };
    const auto expectFailure = [](const char* what, const QStringList& arguments, const Expected& expected) {
        SCOPED_TRACE(what);
        // The added step gives the probe something to do if the connection were to succeed by
        // mistake.
        const ProbeResult result = RunProbe(arguments + QStringList{QStringLiteral("wait")});
        EXPECT_EQ(result.exitCode, 2);
        // A run without a session prints no report.
        EXPECT_TRUE(result.lines.isEmpty());
        const QStringList errors = result.errors.split(QLatin1Char('\n'));
        // Three lines are compared. The technical details that follow are not. A failed assertion
        // leaves the lambda alone, and the later cases still run.
        ASSERT_GE(errors.size(), 3) << result.errors.toStdString();
        EXPECT_EQ(errors[0], expected.title);
        EXPECT_EQ(errors[1], expected.detail);
        EXPECT_EQ(errors[2], expected.hint);
    };

    // The object stays in scope through the case that uses its port.
    const testsupport::RefusedPort refused;
    const quint16 closed = refused.Port();
    expectFailure("refused port", Endpoint(closed),
        {QStringLiteral("Connection refused"),
            QStringLiteral("“127.0.0.1” refused the connection on port %1.").arg(closed),
            QStringLiteral("Check that the host's Telnet server is running and that the port is right (23 for "
                           "Telnet, 992 for TLS).")});
    // The top-level domain "invalid" is reserved, so the lookup fails on any properly configured
    // network.
    expectFailure("name that does not resolve", {QStringLiteral("--host"), QStringLiteral("no-such-host.invalid")},
        {QStringLiteral("Host not found"), QStringLiteral("The name “no-such-host.invalid” could not be resolved."),
            QStringLiteral("Check the spelling of the host name, or use its IP address.")});
    {
        FullBacklogListener listener;
        // The case needs a listener whose queue is full, so that the connect attempt hangs. If
        // that could not be arranged, the case is left out rather than failed.
        if (listener.Full())
            expectFailure("connect time-out",
                Endpoint(listener.Port()) + QStringList{QStringLiteral("--timeout"), QStringLiteral("0.3")},
                {QStringLiteral("Connection timed out"),
                    QStringLiteral("“127.0.0.1:%1” did not answer in time.").arg(listener.Port()),
                    QStringLiteral("Check the host name and port, and whether a firewall drops the connection.")});
    }
    {
        LoopbackHost host(QStringLiteral("signon"));
        // The name matches the host, so what is refused is the missing trust: the certificate is
        // its own issuer and no --ca is given.
        const auto certificate = testsupport::TestPki::SelfSigned({QStringLiteral("localhost")});
        ASSERT_TRUE(host.Server().UseTls(certificate.certificate, certificate.key));
        expectFailure("refused certificate",
            {QStringLiteral("--host"), QStringLiteral("localhost"), QStringLiteral("--port"),
                QString::number(host.Server().Port()), QStringLiteral("--tls")},
            {QStringLiteral("Secure connection failed"),
                QStringLiteral("The TLS handshake with “localhost:%1” failed.").arg(host.Server().Port()),
                QStringLiteral("The server certificate is not trusted. Install the host's certificate authority, or "
                               "allow untrusted certificates for this profile.")});
    }
    {
        LoopbackHost host(QStringLiteral("signon"));
        const auto certificate = testsupport::TestPki::SelfSigned({QStringLiteral("localhost")});
        ASSERT_TRUE(host.Server().UseTls(certificate.certificate, certificate.key));
        // The server is set up as in the case before. The unreadable file has to be reported under
        // its own title rather than as a failed handshake.
        const QString missing = QStringLiteral("/nonexistent/ca.pem");
        expectFailure("authorities file that cannot be read",
            {QStringLiteral("--host"), QStringLiteral("localhost"), QStringLiteral("--port"),
                QString::number(host.Server().Port()), QStringLiteral("--tls"), QStringLiteral("--ca"), missing},
            {QStringLiteral("Certificate authority file unreadable"),
                QStringLiteral("No certificate authority could be read from %1.").arg(missing),
                QStringLiteral("Check that the file exists, can be read and holds certificates in PEM form.")});
    }
    {
        HostProcess host({QStringLiteral("--scenario"), QStringLiteral("signon"), QStringLiteral("--reject-device"),
            QStringLiteral("DSP01")});
        // The name is given in lower case, while both the rejected name and the expected texts
        // have it in upper case.
        expectFailure("device name the host rejects",
            Endpoint(host.Port()) + QStringList{QStringLiteral("--device"), QStringLiteral("dsp01")},
            {QStringLiteral("Device name rejected"),
                QStringLiteral("“127.0.0.1:%1” closed the session that asked for device “DSP01”.").arg(host.Port()),
                QStringLiteral("Device “DSP01” may be in use by another session, or the host does not allow it. "
                               "Choose another name or leave the field empty.")});
    }
}

// The session ending under a step, or a step running out of time: the screen so far on
// standard output, what happened on standard error, and the exit code that says which.
TEST(Probe5250, HostEndingTheSessionOrGoingQuietEndsTheRun)
{
    // The screen sent first in each case: "Hello" from column 2 of row 1 and an input field
    // further down. It must still be in the report after the session has gone wrong.
    const QByteArray screen = RecordBuilder()
                                  .ClearUnit()
                                  .WriteToDisplay()
                                  .SetBufferAddress(1, 2)
                                  .Text(QStringLiteral("Hello"))
                                  .SetBufferAddress(5, 10)
                                  .StartField({0x40, 0x00}, 0x24, 8)
                                  .ReadMdtFields()
                                  .Build();
    struct Case {
        const char* name;
        // Together with close this describes what follows the first screen: a bad record, a closed
        // connection or silence.
        QByteArray then; // the host's second record; empty: none
        bool close;
        int exitCode;
        const char* error;
    };
    // The oversized record has 70000 bytes against a bound of 65536. Both malformed records end in
    // exit code 7, apart from the closed session (4) and the time-out (3).
    const Case cases[] = {
        {"UnknownCommand", RecordBuilder().WriteToDisplay().Bytes(Hex("0499")).Build(), false, 7,
            "Data stream error: "},
        {"RecordBeyondItsBound", QByteArray(70000, char(0x40)), false, 7,
            "Data stream error: The host sent a record longer than 65536 bytes."},
        {"HostCloses", {}, true, 4, "The host closed the session\n"},
        {"HostGoesQuiet", {}, false, 3, "probe5250: wait: the host did not answer within 0.5 s\n"},
    };
    // Takes the record and the case by reference across its suspensions. Both are declared before
    // the host, so they outlive it.
    auto script = [](HostConnection& connection, const QByteArray& first, const Case& c) -> QCoro::Task<void> {
        co_await connection.Negotiate();
        connection.SendRecord(first);
        if (!c.then.isEmpty())
            connection.SendRecord(c.then);
        // A host that does not close holds the connection until the probe leaves. Ending the
        // script early could turn the quiet case into a closed one.
        if (c.close)
            connection.Close();
        else
            co_await connection.WaitClosed();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHost host(
            host5250::ScriptFactory([&](HostConnection& connection) { return script(connection, screen, c); }));
        // Two waits: one for the Hello screen and one for what the case sends after it.
        const ProbeResult result = RunProbe(Endpoint(host.Server().Port())
            + QStringList{
                QStringLiteral("--timeout"), QStringLiteral("0.5"), QStringLiteral("wait"), QStringLiteral("wait")});
        EXPECT_EQ(result.exitCode, c.exitCode);
        // The report is printed although the run failed, and the first screen is still in it.
        ASSERT_EQ(result.lines.size(), 24);
        EXPECT_EQ(result.lines[0].trimmed(), QStringLiteral("Hello"));
        // Compares the beginning alone, since the text after "Data stream error: " is left open
        // for the unknown command.
        EXPECT_TRUE(result.errors.startsWith(QString::fromLatin1(c.error))) << result.errors.toStdString();
    }
}

// Hosts that flood or stop reading: each run ends within its time-out and a second, with the
// exit code of its failure, and the probe's resident size stays under 100 MB (both bounds allow
// more under the sanitizers).
TEST(Probe5250, FloodingAndNonReadingHostsEndTheRunWithinTheTimeout)
{
    // The steps decide where a run gets stuck: waiting for a text that does not come, sending a
    // key nobody reads, or waiting for an unlocked keyboard. With repeat-options the connect
    // attempt itself fails.
    const struct {
        const char* scenario;
        QStringList steps;
        QList<int> exitCodes; // the step's time-out (3) and the host that stopped reading (4) race
        const char* error;
    } cases[] = {
        {"flood-read-screen", {QStringLiteral("expect:NEVER SHOWN")}, {3, 4}, "expect:NEVER SHOWN"},
        {"stop-reading", {QStringLiteral("wait"), QStringLiteral("key:Enter")}, {3, 4}, "key:Enter"},
        {"flood-records", {QStringLiteral("wait")}, {3}, "probe5250: wait: the host did not answer within 2 s"},
        {"repeat-options", {QStringLiteral("wait")}, {2}, "Connection error"},
    };
    // A run the connection ended says so rather than naming the step it ended in.
    constexpr const char* stoppedReading = "Connection error: The host stopped reading";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        LoopbackHost host(QString::fromLatin1(c.scenario));
        // A small buffer fills soon when the host stops reading, so the probe's own writes back up
        // within the time-out.
        host.Server().SetReceiveBufferSize(4096);
        QElapsedTimer clock;
        // Started after the host is set up, so the measured time is that of the probe.
        clock.start();
        const ProbeResult result = RunProbe(
            Endpoint(host.Server().Port()) + QStringList{QStringLiteral("--timeout"), QStringLiteral("2")} + c.steps);
        // The run includes the probe's own start and end.
        EXPECT_LE(clock.elapsed(), std::chrono::milliseconds(2s + testsupport::TimeSlack).count());
        EXPECT_TRUE(c.exitCodes.contains(result.exitCode)) << result.exitCode;
        // Exit code 4 in a case that also allows 3 means the connection ended before the step's
        // time-out, and then the text of the stopped host is expected. With exit code 3 or 2 the
        // case's own text applies.
        const char* error = result.exitCode == 4 && c.exitCodes.contains(3) ? stoppedReading : c.error;
        EXPECT_TRUE(result.errors.contains(QString::fromLatin1(error))) << result.errors.toStdString();
        // The small quarantine set in RunProbe serves this check, as freed memory would otherwise
        // count toward the peak.
        EXPECT_LT(testsupport::ChildrenPeakResidentBytes(), 100 * 1024 * 1024 + testsupport::ResidentSlack);
    }
}

// Steps are checked before anything connects: a closed port would say exit code 2.
TEST(Probe5250, BadArgumentsStopBeforeConnecting)
{
    const testsupport::RefusedPort refused;
    const quint16 closed = refused.Port();
    // Pairs of a bad argument and the beginning of its message, from the key, cursor, verb and
    // option checks of the parser.
    const char* const cases[][2] = {
        {"key:NoSuchKey", "unknown key NoSuchKey"},
        {"cursor:0,5", "cursor:ROW,COL wants two numbers from 1"},
        {"jump", "not a step: jump"},
        {"--timeout", "--timeout wants a value"},
    };
    for (const auto& [argument, error] : cases) {
        SCOPED_TRACE(argument);
        // The bad argument stands last, behind a valid host and port. That is also what leaves
        // "--timeout" without a value.
        const ProbeResult result = RunProbe(Endpoint(closed) + QStringList{QString::fromLatin1(argument)});
        // Exit code 1 shows that parsing ended the run. An attempt to connect to the closed port
        // would have given 2.
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.errors.contains(QString::fromLatin1(error))) << result.errors.toStdString();
    }
}
