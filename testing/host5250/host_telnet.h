#pragma once
// The host side of the Telnet wire: its own byte values, its own framing and a parser that
// cuts what the client sends into option replies, subnegotiations, records and commands.
// References: RFC 854, 855, 856, 885, 1091, 1572, 4777.

#include <QByteArray>
#include <QByteArrayView>
#include <QMap>
#include <QString>

#include <deque>

namespace host5250 {

namespace tn {
inline constexpr quint8 IAC = 255;
inline constexpr quint8 DONT = 254;
inline constexpr quint8 DO = 253;
inline constexpr quint8 WONT = 252;
inline constexpr quint8 WILL = 251;
inline constexpr quint8 SB = 250;
inline constexpr quint8 IP = 244;
inline constexpr quint8 NOP = 241;
inline constexpr quint8 SE = 240;
inline constexpr quint8 EOR = 239;

inline constexpr quint8 BINARY = 0;
inline constexpr quint8 TERMINAL_TYPE = 24;
inline constexpr quint8 END_OF_RECORD = 25;
inline constexpr quint8 NEW_ENVIRON = 39;

inline constexpr quint8 IS = 0;
inline constexpr quint8 SEND = 1;
inline constexpr quint8 VAR = 0;
inline constexpr quint8 VALUE = 1;
inline constexpr quint8 ESC = 2;
inline constexpr quint8 USERVAR = 3;
} // namespace tn

// 0xFF doubled, IAC EOR appended.
QByteArray FrameRecord(QByteArrayView record);
// IAC, verb, option.
QByteArray OptionCommand(quint8 verb, quint8 option);
// IAC SB, the body with 0xFF doubled, IAC SE.
QByteArray Subnegotiation(QByteArrayView body);

// One unit of what the client sent.
struct ClientEvent {
    enum class Kind { Option, Subnegotiation, Record, Command };
    Kind kind = Kind::Record;
    quint8 verb = 0;   // Option: WILL, WONT, DO or DONT; Command: the byte after IAC
    quint8 option = 0; // Option: the option; Subnegotiation: its first byte
    QByteArray data;   // Subnegotiation: the bytes after the option byte; Record: the record

    QString ToString() const;
};

class ClientStreamParser {
public:
    void Feed(QByteArrayView bytes);
    std::deque<ClientEvent>& Events() { return m_events; }
    // Data bytes received since the last IAC EOR.
    const QByteArray& PendingRecord() const { return m_record; }

private:
    enum class State { Data, Iac, Option, Sub, SubIac };
    State m_state = State::Data;
    quint8 m_verb = 0;
    QByteArray m_record;
    QByteArray m_sub;
    std::deque<ClientEvent> m_events;
};

// The variables of a NEW-ENVIRON IS (or INFO) body, ESC and doubled IAC undone.
struct EnvironmentVariables {
    QMap<QString, QString> variables;     // VAR
    QMap<QString, QString> userVariables; // USERVAR
    bool valid = true;                    // false when the body is not IS/INFO or is malformed

    // The display device the client asked for (USERVAR DEVNAME), trimmed and in upper case;
    // empty when it asked for none.
    QString DeviceName() const { return userVariables.value(QStringLiteral("DEVNAME")).trimmed().toUpper(); }
};
EnvironmentVariables ParseEnvironment(QByteArrayView body);

} // namespace host5250
