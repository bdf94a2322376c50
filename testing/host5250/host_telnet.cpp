/*
 * Builds the Telnet bytes the host sends and takes apart those the client sends.
 * ClientStreamParser works byte by byte and keeps its state between calls, so a read may end
 * anywhere, even between an IAC and the byte after it. Finished units queue up in the order they
 * were completed, for the owner to take from Events(). ParseEnvironment expects a body that starts
 * at IS or INFO, which is what a Subnegotiation event's data holds once the option byte is split
 * off.
 */
#include "testing/host5250/host_telnet.h"

namespace host5250 {

QByteArray FrameRecord(QByteArrayView record)
{
    QByteArray framed;
    framed.reserve(record.size() + 8);
    // The bytes 01 FF 02 become 01 FF FF 02, and the closing IAC EOR adds FF EF. Without the
    // doubling, a data byte FF would read as the start of a command.
    for (char c : record) {
        framed.append(c);
        if (quint8(c) == tn::IAC)
            framed.append(c);
    }
    framed.append(char(tn::IAC)).append(char(tn::EOR));
    return framed;
}

QByteArray OptionCommand(quint8 verb, quint8 option)
{
    QByteArray bytes;
    bytes.append(char(tn::IAC)).append(char(verb)).append(char(option));
    return bytes;
}

QByteArray Subnegotiation(QByteArrayView body)
{
    QByteArray bytes;
    bytes.append(char(tn::IAC)).append(char(tn::SB));
    for (char c : body) {
        bytes.append(c);
        if (quint8(c) == tn::IAC)
            bytes.append(c);
    }
    bytes.append(char(tn::IAC)).append(char(tn::SE));
    return bytes;
}

QString ClientEvent::ToString() const
{
    switch (kind) {
    case Kind::Option: {
        const char* name = verb == tn::WILL ? "WILL" : verb == tn::WONT ? "WONT" : verb == tn::DO ? "DO" : "DONT";
        return QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(option);
    }
    case Kind::Subnegotiation:
        return QStringLiteral("SB %1 %2").arg(option).arg(QString::fromLatin1(data.toHex(' ')));
    case Kind::Record:
        return QStringLiteral("record of %1 bytes").arg(data.size());
    case Kind::Command:
        return QStringLiteral("IAC %1").arg(verb);
    }
    return {};
}

void ClientStreamParser::Feed(QByteArrayView bytes)
{
    for (char c : bytes) {
        const quint8 b = quint8(c);
        switch (m_state) {
        case State::Data:
            if (b == tn::IAC)
                m_state = State::Iac;
            else
                m_record.append(c);
            break;
        case State::Iac:
            // Data is the usual state after an IAC pair; only the verbs 251 to 254 and SB choose
            // another one below.
            m_state = State::Data;
            if (b == tn::IAC) {
                m_record.append(c);
            } else if (b == tn::EOR) {
                // The exchange leaves m_record empty for the next record. IAC EOR with no data
                // before it still yields an event, with an empty record.
                m_events.push_back({ClientEvent::Kind::Record, 0, 0, std::exchange(m_record, QByteArray())});
            } else if (b >= tn::WILL && b <= tn::DONT) {
                m_verb = b;
                m_state = State::Option;
            } else if (b == tn::SB) {
                m_sub.clear();
                m_state = State::Sub;
            } else {
                // m_record is left alone, so a command in the middle of a record is queued ahead
                // of that record and does not split it.
                m_events.push_back({ClientEvent::Kind::Command, b, 0, {}});
            }
            break;
        case State::Option:
            m_events.push_back({ClientEvent::Kind::Option, m_verb, b, {}});
            m_state = State::Data;
            break;
        case State::Sub:
            if (b == tn::IAC)
                m_state = State::SubIac;
            else
                m_sub.append(c);
            break;
        case State::SubIac:
            if (b == tn::SE) {
                ClientEvent event{ClientEvent::Kind::Subnegotiation, 0, 0, {}};
                // IAC SB directly followed by IAC SE has no option byte; the event then keeps
                // option 0 and empty data.
                if (!m_sub.isEmpty()) {
                    event.option = quint8(m_sub[0]);
                    event.data = m_sub.mid(1);
                }
                m_events.push_back(std::move(event));
                m_state = State::Data;
            } else {
                // A doubled IAC stands for one data byte. Any other byte after IAC is dropped
                // along with it, and the subnegotiation goes on.
                if (b == tn::IAC)
                    m_sub.append(c);
                m_state = State::Sub;
            }
            break;
        }
    }
}

EnvironmentVariables ParseEnvironment(QByteArrayView body)
{
    EnvironmentVariables result;
    // INFO has the same value as tn::ESC; its place as the first byte tells them apart.
    if (body.isEmpty() || (quint8(body[0]) != tn::IS && quint8(body[0]) != 2 /* INFO */)) {
        result.valid = false;
        return result;
    }
    // Reads one name or value: up to the next unescaped type byte.
    qsizetype i = 1;
    auto readText = [&]() {
        QString text;
        while (i < body.size()) {
            quint8 b = quint8(body[i]);
            if (b == tn::VAR || b == tn::VALUE || b == tn::USERVAR)
                break;
            // The byte after ESC is taken literally, even a type byte: 41 02 01 42 reads as 41 01
            // 42. An ESC with nothing after it marks the body invalid.
            if (b == tn::ESC) {
                if (++i >= body.size()) {
                    result.valid = false;
                    break;
                }
                b = quint8(body[i]);
            }
            text.append(QChar(b));
            ++i;
        }
        return text;
    };
    while (i < body.size()) {
        const quint8 type = quint8(body[i++]);
        // Fails, for example, on a second VALUE after one name. Entries read before that point
        // stay in the result, so callers must check valid.
        if (type != tn::VAR && type != tn::USERVAR) {
            result.valid = false;
            break;
        }
        const QString name = readText();
        QString value;
        // 03 "DEVNAME" 01 "DSP1" stores DSP1 under DEVNAME in userVariables. A name without VALUE
        // is stored with an empty string, and a repeated name keeps its last value.
        if (i < body.size() && quint8(body[i]) == tn::VALUE) {
            ++i;
            value = readText();
        }
        (type == tn::VAR ? result.variables : result.userVariables).insert(name, value);
    }
    return result;
}

} // namespace host5250
