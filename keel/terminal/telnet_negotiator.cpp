/*
 * Turns the host's raw Telnet bytes into whole records and negotiation replies, without touching a
 * socket itself. Feed drives a state machine; its state, the open record and the open
 * subnegotiation are members, so they last from one call to the next. Finished records and replies
 * wait in two queues, which the caller empties with the TryDequeue methods. Options are switched
 * on in answer to the host, and the two enabled sets decide IsComplete. Passing a bound on size,
 * queued bytes or repeated requests throws out of Feed; what was queued before stays there to be
 * taken.
 */
#include "keel/terminal/telnet_negotiator.h"

#include "keel/terminal/telnet_errors.h"
#include "keel/terminal/telnet_log.h"

#include <algorithm>
#include <cstring>

namespace keel {
namespace {

using namespace telnet;

[[noreturn]] void ThrowRecordTooLong()
{
    throw TelnetProtocolException(
        QStringLiteral("The host sent a record longer than %1 bytes.").arg(TelnetNegotiator::MaxRecordLength));
}

template <size_t N>
bool Contains(const std::array<quint8, N>& list, quint8 option)
{
    return std::find(list.begin(), list.end(), option) != list.end();
}

// One byte per UTF-16 unit; anything outside ASCII goes out as '?'.
QByteArray Ascii(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    // A character outside the basic plane is two UTF-16 units and so becomes two question marks.
    for (QChar c : text)
        bytes.append(c.unicode() < 0x80 ? char(c.unicode()) : '?');
    return bytes;
}

const char* CommandName(quint8 command)
{
    // clang-format off
    switch (command) {
    case Do:   return "DO";
    case Dont: return "DONT";
    case Will: return "WILL";
    case Wont: return "WONT";
    case Sb:   return "SB";
    default:   return "?";
    }
    // clang-format on
}

// The row of a command in the request counts.
size_t RequestRow(quint8 command)
{
    // clang-format off
    switch (command) {
    // The rows must stay distinct: with a shared row, one command's requests would use up the
    // other's count.
    case Do:   return 0;
    case Dont: return 1;
    case Will: return 2;
    case Wont: return 3;
    default:   return 4; // SB
    }
    // clang-format on
}

} // namespace

TelnetNegotiator::TelnetNegotiator(ConnectionOptions options)
    : m_options(std::move(options))
{
}

// Record data up to the next IAC is taken in whole; commands, options and subnegotiations go
// byte by byte.
void TelnetNegotiator::Feed(QByteArrayView bytes)
{
    // Input may be cut anywhere. An FF at the end of one chunk and an EF at the start of the next
    // still complete the record.
    qsizetype i = 0;
    while (i < bytes.size()) {
        if (m_state == TelnetParseState::Normal) {
            const char* from = bytes.data() + i;
            // For 41 42 FF EF the run is 2: both bytes are appended at once, then FF and EF go
            // through ProcessByte. A run of 0 means an IAC is next.
            const auto* iac = static_cast<const char*>(std::memchr(from, Iac, size_t(bytes.size() - i)));
            const qsizetype run = iac != nullptr ? iac - from : bytes.size() - i;
            if (run > 0) {
                const qsizetype room = MaxRecordLength - m_record.size();
                // Never appends past the bound. With room for 3 and a run of 5, three bytes are
                // taken and the throw follows; a run that fills the room exactly is accepted.
                m_record.append(from, std::min(run, room));
                if (run > room)
                    ThrowRecordTooLong();
                i += run;
                continue;
            }
        }
        ProcessByte(quint8(bytes[i++]));
    }
}

bool TelnetNegotiator::IsComplete() const
{
    // HandleDont and HandleWont remove options again, so a complete negotiation can become
    // incomplete later.
    return m_localEnabled.count(OptionBinary) && m_localEnabled.count(OptionEndOfRecord)
        && m_remoteEnabled.count(OptionBinary) && m_remoteEnabled.count(OptionEndOfRecord);
}

bool TelnetNegotiator::TryDequeueReply(QByteArray& reply)
{
    if (m_replies.empty())
        return false;
    reply = std::move(m_replies.front());
    m_replies.pop_front();
    return true;
}

bool TelnetNegotiator::TryDequeueRecord(QByteArray& record)
{
    if (m_records.empty())
        return false;
    record = std::move(m_records.front());
    m_records.pop_front();
    // The size is read from the moved-out record, since the queue's entry is gone. The counter
    // must match the bytes in m_records, or CompleteRecord would judge its bound wrongly.
    m_queuedRecordBytes -= record.size();
    return true;
}

QByteArray TelnetNegotiator::FrameRecord(QByteArrayView record)
{
    QByteArray framed;
    framed.reserve(record.size() + 2);
    // The reverse of what Feed does: 01 FF 02 becomes 01 FF FF 02 FF EF. Without the doubling, the
    // host would read a data byte FF as the start of a command.
    AppendIacDoubled(framed, record);
    framed.append(char(Iac));
    framed.append(char(Eor));
    return framed;
}

void TelnetNegotiator::ProcessByte(quint8 b)
{
    switch (m_state) {
    case TelnetParseState::Normal:
        if (b == Iac) {
            m_state = TelnetParseState::Command;
        } else {
            if (m_record.size() >= MaxRecordLength)
                ThrowRecordTooLong();
            m_record.append(char(b));
        }
        break;
    case TelnetParseState::Command:
        HandleCommand(b);
        break;
    case TelnetParseState::Will:
        // Here and in the next three cases the state is reset before the handler runs, so a
        // handler that throws does not leave the parser waiting for an option byte.
        m_state = TelnetParseState::Normal;
        HandleWill(b);
        break;
    case TelnetParseState::Wont:
        m_state = TelnetParseState::Normal;
        HandleWont(b);
        break;
    case TelnetParseState::Do:
        m_state = TelnetParseState::Normal;
        HandleDo(b);
        break;
    case TelnetParseState::Dont:
        m_state = TelnetParseState::Normal;
        HandleDont(b);
        break;
    case TelnetParseState::Subnegotiation:
        if (b == Iac) {
            m_state = TelnetParseState::SubnegotiationCommand;
        } else {
            // The bound counts payload after undoubling: FF FF on the wire is one byte here.
            if (m_subnegotiation.size() >= MaxSubnegotiationLength)
                throw TelnetProtocolException(QStringLiteral("The host sent a subnegotiation longer than %1 bytes.")
                                                  .arg(MaxSubnegotiationLength));
            m_subnegotiation.append(char(b));
        }
        break;
    case TelnetParseState::SubnegotiationCommand:
        if (b == Se) {
            m_state = TelnetParseState::Normal;
            HandleSubnegotiation();
        } else {
            // IAC IAC is one data byte FF. After any other byte than SE, both it and the IAC are
            // dropped and the subnegotiation goes on.
            if (b == Iac) {
                if (m_subnegotiation.size() >= MaxSubnegotiationLength)
                    throw TelnetProtocolException(QStringLiteral("The host sent a subnegotiation longer than %1 bytes.")
                                                      .arg(MaxSubnegotiationLength));
                m_subnegotiation.append(char(Iac));
            }
            m_state = TelnetParseState::Subnegotiation;
        }
        break;
    }
}

void TelnetNegotiator::HandleCommand(quint8 b)
{
    // clang-format off
    switch (b) {
    case Eor:
        m_state = TelnetParseState::Normal;
        CompleteRecord();
        break;
    case Sb:
        m_subnegotiation.clear();
        m_state = TelnetParseState::Subnegotiation;
        break;
    // The option byte comes next. m_record is not touched, so a negotiation in the middle of a
    // record does not split it.
    case Will: m_state = TelnetParseState::Will; break;
    case Wont: m_state = TelnetParseState::Wont; break;
    case Do:   m_state = TelnetParseState::Do; break;
    case Dont: m_state = TelnetParseState::Dont; break;
    case Iac:
        m_state = TelnetParseState::Normal;
        if (m_record.size() >= MaxRecordLength)
            ThrowRecordTooLong();
        m_record.append(char(Iac));
        break;
    default: // NOP, GA, IP, a stray SE and the rest carry nothing for us
        m_state = TelnetParseState::Normal;
        break;
    }
    // clang-format on
}

void TelnetNegotiator::CompleteRecord()
{
    // An IAC EOR with no data before it is skipped, so no empty record enters the queue.
    if (m_record.isEmpty())
        return;
    qCDebug(lcTelnet) << "record of" << m_record.size() << "bytes received";
    // Checked before queuing: a record that reaches the bound exactly still fits, and one that
    // passes it throws with the earlier records still readable.
    if (m_queuedRecordBytes + m_record.size() > MaxQueuedRecordBytes)
        throw TelnetProtocolException(QStringLiteral("The host sent more than %1 bytes of records that were not read.")
                                          .arg(MaxQueuedRecordBytes));
    m_queuedRecordBytes += m_record.size();
    // QByteArray shares its data, so the queue's copy keeps the bytes and clear() only lets go of
    // them here.
    m_records.push_back(m_record);
    m_record.clear();
}

void TelnetNegotiator::HandleDo(quint8 option)
{
    qCDebug(lcTelnet) << "host: DO" << option;
    if (!CountRequest(Do, option))
        return;
    // An option outside LocalOptions is refused each time the count allows. A supported one is
    // answered only when newly enabled: DO BINARY twice draws a single WILL. Answering a repeat
    // could make both sides confirm each other endlessly.
    if (!Contains(LocalOptions, option))
        QueueOptionReply(Wont, option);
    else if (m_localEnabled.insert(option).second)
        QueueOptionReply(Will, option);
}

void TelnetNegotiator::HandleDont(quint8 option)
{
    qCDebug(lcTelnet) << "host: DONT" << option;
    if (!CountRequest(Dont, option))
        return;
    // Only an option that was on gets a WONT; a DONT for one already off changes nothing and needs
    // no answer.
    if (m_localEnabled.erase(option) > 0)
        QueueOptionReply(Wont, option);
}

void TelnetNegotiator::HandleWill(quint8 option)
{
    qCDebug(lcTelnet) << "host: WILL" << option;
    if (!CountRequest(Will, option))
        return;
    // Mirrors HandleDo for the host's own side: the enabled set is the remote one, and the answers
    // are DO and DONT.
    if (!Contains(RemoteOptions, option))
        QueueOptionReply(Dont, option);
    else if (m_remoteEnabled.insert(option).second)
        QueueOptionReply(Do, option);
}

void TelnetNegotiator::HandleWont(quint8 option)
{
    qCDebug(lcTelnet) << "host: WONT" << option;
    if (!CountRequest(Wont, option))
        return;
    if (m_remoteEnabled.erase(option) > 0)
        QueueOptionReply(Dont, option);
}

void TelnetNegotiator::HandleSubnegotiation()
{
    // Emptied before anything can throw, so the next subnegotiation starts clean.
    const QByteArray buffer = std::exchange(m_subnegotiation, QByteArray());
    // Only a SEND request is served, such as 18 01 for the terminal type. Shorter or other content
    // is ignored and not counted.
    if (buffer.size() < 2 || quint8(buffer[1]) != Send)
        return;
    if (!CountRequest(Sb, quint8(buffer[0])))
        return;
    // What follows SEND (the variables the host asks for) is not looked at: the answer is
    // always the same.
    // clang-format off
    switch (quint8(buffer[0])) {
    case OptionTerminalType: SendTerminalType(); break;
    case OptionNewEnviron:   SendEnvironment(); break;
    default:                 break;
    }
    // clang-format on
}

void TelnetNegotiator::SendTerminalType()
{
    // Only a null type is refused; an empty one would go out as an empty name.
    if (m_options.TerminalType().isNull())
        throw platform::ArgumentNullError(QStringLiteral("TerminalType"));
    qCDebug(lcTelnet) << "client: TERMINAL-TYPE IS" << m_options.TerminalType();
    QByteArray reply;
    reply.reserve(24);
    reply.append(char(Iac)).append(char(Sb)).append(char(OptionTerminalType)).append(char(Is));
    AppendIacDoubled(reply, Ascii(m_options.TerminalType()));
    reply.append(char(Iac)).append(char(Se));
    QueueReply(std::move(reply));
}

void TelnetNegotiator::SendEnvironment()
{
    QByteArray reply;
    reply.reserve(48);
    // With neither name set, the list stays empty, but the IS is still sent, so the host gets an
    // answer to its request.
    reply.append(char(Iac)).append(char(Sb)).append(char(OptionNewEnviron)).append(char(Is));
    // RFC 4777: the requested display device travels as the user variable DEVNAME; RFC 1572:
    // the user profile as the well-known variable USER. No password is ever sent.
    if (!m_options.DeviceName().isEmpty())
        AppendVariable(reply, UserVar, "DEVNAME", Ascii(m_options.DeviceName()));
    if (!m_options.UserName().isEmpty())
        AppendVariable(reply, Var, "USER", Ascii(m_options.UserName()));
    reply.append(char(Iac)).append(char(Se));
    // Tells only whether the names were sent, not what they are.
    qCDebug(lcTelnet) << "client: NEW-ENVIRON IS with" << (m_options.DeviceName().isEmpty() ? "no" : "a")
                      << "device name and" << (m_options.UserName().isEmpty() ? "no" : "a") << "user";
    QueueReply(std::move(reply));
}

void TelnetNegotiator::AppendVariable(QByteArray& list, quint8 type, QByteArrayView name, QByteArrayView value)
{
    // The type and VALUE bytes go out bare because they are the markers; name and value are
    // escaped so that none of their bytes can pass for one.
    list.append(char(type));
    AppendEnvironmentEscaped(list, name);
    list.append(char(Value));
    AppendEnvironmentEscaped(list, value);
}

void TelnetNegotiator::AppendIacDoubled(QByteArray& list, QByteArrayView bytes)
{
    for (char c : bytes) {
        list.append(c);
        if (quint8(c) == Iac)
            list.append(c);
    }
}

void TelnetNegotiator::AppendEnvironmentEscaped(QByteArray& list, QByteArrayView bytes)
{
    for (char c : bytes) {
        const quint8 b = quint8(c);
        if (b == Iac)
            list.append(c);
        else if (b <= UserVar)
            list.append(char(Esc));
        list.append(c);
    }
}

void TelnetNegotiator::QueueReply(QByteArray reply)
{
    m_replies.push_back(std::move(reply));
}

bool TelnetNegotiator::CountRequest(quint8 command, quint8 option)
{
    // Counts each pair of command and option on its own. If 2 were answered and 4 allowed,
    // requests 1 and 2 would return true, 3 and 4 false, and the fifth would throw. On false the
    // handlers return before changing an option set or queuing a reply. This also ends a DO and
    // DONT sent in turns, which would otherwise draw a reply every time.
    quint8& count = m_requestCounts[RequestRow(command)][option];
    if (count >= MaxRepeatedRequests)
        throw TelnetProtocolException(QStringLiteral("The host sent %1 %2 more than %3 times.")
                                          .arg(QLatin1String(CommandName(command)))
                                          .arg(option)
                                          .arg(MaxRepeatedRequests));
    ++count;
    if (count > AnsweredRequests)
        qCDebug(lcTelnet) << "host: repeated" << CommandName(command) << option << "left unanswered";
    return count <= AnsweredRequests;
}

void TelnetNegotiator::QueueOptionReply(quint8 command, quint8 option)
{
    qCDebug(lcTelnet) << "client:" << CommandName(command) << option;
    QByteArray reply;
    // Three bytes in all: WILL BINARY is FF FB 00.
    reply.append(char(Iac)).append(char(command)).append(char(option));
    QueueReply(std::move(reply));
}

} // namespace keel
