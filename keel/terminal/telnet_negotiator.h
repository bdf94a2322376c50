#pragma once
// The protocol half of a TN5250 Telnet connection: fed every byte from the host, it answers
// option requests and the terminal-type and environment subnegotiations, and cuts the data
// into 5250 records at IAC EOR. It does no I/O: replies and records wait in two queues that
// TelnetConnection drains. It also frames outgoing records.

#include "keel/terminal/connection_options.h"
#include "keel/terminal/terminal_core_export.h"

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <deque>
#include <set>

namespace keel {

// Telnet command and option bytes: RFC 854 (commands), RFC 856 (BINARY), RFC 1091
// (TERMINAL-TYPE), RFC 885 (END-OF-RECORD), RFC 1572 (NEW-ENVIRON), RFC 4777 (TN5250 use).
namespace telnet {
inline constexpr quint8 Iac = 255;
inline constexpr quint8 Dont = 254;
inline constexpr quint8 Do = 253;
inline constexpr quint8 Wont = 252;
inline constexpr quint8 Will = 251;
inline constexpr quint8 Sb = 250;
inline constexpr quint8 Ip = 244;
inline constexpr quint8 Nop = 241;
inline constexpr quint8 Se = 240;
inline constexpr quint8 Eor = 239;

inline constexpr quint8 OptionBinary = 0;
inline constexpr quint8 OptionTerminalType = 24;
inline constexpr quint8 OptionEndOfRecord = 25;
inline constexpr quint8 OptionNewEnviron = 39;

inline constexpr quint8 Is = 0;
inline constexpr quint8 Send = 1;
// Inside NEW-ENVIRON.
inline constexpr quint8 Var = 0;
inline constexpr quint8 Value = 1;
inline constexpr quint8 Esc = 2;
inline constexpr quint8 UserVar = 3;
} // namespace telnet

enum class TelnetParseState : qint32 {
    Normal = 0,
    Command = 1,
    Will = 2,
    Wont = 3,
    Do = 4,
    Dont = 5,
    Subnegotiation = 6,
    SubnegotiationCommand = 7,
};

class KEEL_TERMINAL_CORE_EXPORT TelnetNegotiator {
public:
    // Options the client performs when the host sends DO.
    static constexpr std::array<quint8, 4> LocalOptions{
        telnet::OptionBinary, telnet::OptionTerminalType, telnet::OptionEndOfRecord, telnet::OptionNewEnviron};
    // Options the client accepts when the host offers WILL.
    static constexpr std::array<quint8, 2> RemoteOptions{telnet::OptionBinary, telnet::OptionEndOfRecord};

    // Bounds on what the host can make us hold. A 5250 record's length field has 16 bits.
    static constexpr qsizetype MaxRecordLength = 64 * 1024;
    static constexpr qsizetype MaxSubnegotiationLength = 4 * 1024;
    // Records waiting to be read. They pile up only while the negotiation runs (the
    // connection reads no more while any are queued), so a host that sends screens before it
    // completes the negotiation gets this far and no further.
    static constexpr qsizetype MaxQueuedRecordBytes = 4 * MaxRecordLength;
    // The same option request (DO, DONT, WILL or WONT of one option, or a SEND of one
    // subnegotiation) is answered the first time and once more when repeated; later repeats
    // go unanswered, and beyond this many the host is at fault.
    static constexpr int AnsweredRequests = 2;
    static constexpr int MaxRepeatedRequests = 16;

    explicit TelnetNegotiator(ConnectionOptions options);

    // Processes the bytes in order. Throws TelnetProtocolException when a bound is broken (a
    // record, a subnegotiation, the queued records, an option request repeated without end) and
    // ArgumentNullError when the host asks for a terminal type and the options hold none;
    // replies and records finished before the error stay queued.
    void Feed(QByteArrayView bytes);

    // BINARY and END-OF-RECORD agreed in both directions.
    bool IsComplete() const;

    bool TryDequeueReply(QByteArray& reply);
    bool TryDequeueRecord(QByteArray& record);

    // The bytes to send for one outgoing record: 0xFF doubled, IAC EOR appended.
    static QByteArray FrameRecord(QByteArrayView record);

    TelnetParseState State() const { return m_state; }

private:
    void ProcessByte(quint8 b);
    void HandleCommand(quint8 b);
    void CompleteRecord();
    void HandleDo(quint8 option);
    void HandleDont(quint8 option);
    void HandleWill(quint8 option);
    void HandleWont(quint8 option);
    void HandleSubnegotiation();
    void SendTerminalType();
    void SendEnvironment();
    static void AppendVariable(QByteArray& list, quint8 type, QByteArrayView name, QByteArrayView value);
    static void AppendIacDoubled(QByteArray& list, QByteArrayView bytes);
    static void AppendEnvironmentEscaped(QByteArray& list, QByteArrayView bytes);
    void QueueReply(QByteArray reply);
    void QueueOptionReply(quint8 command, quint8 option);
    // Counts one request; false when it goes unanswered. Throws past MaxRepeatedRequests.
    bool CountRequest(quint8 command, quint8 option);

    ConnectionOptions m_options;
    std::set<quint8> m_localEnabled;
    std::set<quint8> m_remoteEnabled;
    QByteArray m_record;
    QByteArray m_subnegotiation;
    std::deque<QByteArray> m_replies;
    std::deque<QByteArray> m_records;
    qsizetype m_queuedRecordBytes = 0;
    // Requests seen, by command (DO, DONT, WILL, WONT, SB) and option.
    std::array<std::array<quint8, 256>, 5> m_requestCounts{};
    TelnetParseState m_state = TelnetParseState::Normal;
};

} // namespace keel
