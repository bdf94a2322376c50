/*
 * Plays the host's side of one FTP control connection. OnReadyRead cuts the incoming bytes into
 * lines and queues them; Run takes them one at a time through NextLine and gives each to Handle,
 * which answers before the next is read. PASV opens a listener that the following STOR or RETR
 * uses up, and Read and Write translate between transferred bytes and the objects of the shared
 * library or the session's own QTEMP. The faults in the shared state are looked up at the moment
 * each command is handled, so a test can switch them during a session. Everything runs on one
 * thread, and other sessions may change the shared state whenever a coroutine here waits.
 */
#include "testing/ftphost/ftp_host_session.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>

#include <sys/socket.h>

namespace ftphost {
namespace {

using namespace std::chrono_literals;

// How long a transfer waits for the client's data connection and for a stalled peer.
constexpr auto DataWait = 10s;
// A sender also lets at most about four of these, 1 MiB, pile up in a socket before it waits.
constexpr qsizetype SendChunk = 256 * 1024;
constexpr qsizetype SlowChunk = 1024;
// With SlowChunk this holds a slow transfer to at most about 50 KiB a second.
constexpr auto SlowPause = 20ms;

// Wakes a waiting coroutine once, from whichever comes first.
class Wakeup : public QObject {
    Q_OBJECT
public:
    // True when the signal came first, false when the timer did.
    bool signalled = false;
    void Fire(bool bySignal)
    {
        // The signal and the timer may both arrive; the first one decides the result and later
        // calls leave it alone.
        if (m_fired)
            return;
        m_fired = true;
        signalled = bySignal;
        Q_EMIT fired();
    }
Q_SIGNALS:
    void fired();

private:
    bool m_fired = false;
};

// Until the sender emits the signal; false after the wait. The wakeup fires once, however
// often the signal comes.
template <typename Sender, typename Signal>
QCoro::Task<bool> WaitForSignal(Sender* sender, Signal signal, std::chrono::milliseconds wait)
{
    Wakeup wakeup;
    // The wakeup is the context object of the connection and of the timer, so both end with it and
    // a late signal cannot reach a finished coroutine.
    QObject::connect(sender, signal, &wakeup, [&wakeup] { wakeup.Fire(true); });
    // A negative wait sets no timer and waits for as long as it takes; NextLine uses that.
    if (wait.count() >= 0)
        QTimer::singleShot(wait, &wakeup, [&wakeup] { wakeup.Fire(false); });
    co_await qCoro(&wakeup, &Wakeup::fired);
    co_return wakeup.signalled;
}

// Until the socket has news (bytes, bytes written, a close, an error); false after the wait.
QCoro::Task<bool> WaitForSocket(QTcpSocket& socket, std::chrono::milliseconds wait)
{
    // True says that something happened, not what, so callers loop and look at the socket again.
    // The wait starts anew each time: a slow peer that keeps moving is not cut off.
    Wakeup wakeup;
    const auto wake = [&wakeup] { wakeup.Fire(true); };
    QObject::connect(&socket, &QIODevice::readyRead, &wakeup, wake);
    QObject::connect(&socket, &QIODevice::bytesWritten, &wakeup, wake);
    QObject::connect(&socket, &QAbstractSocket::disconnected, &wakeup, wake);
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &wakeup, wake);
    QTimer::singleShot(wait, &wakeup, [&wakeup] { wakeup.Fire(false); });
    co_await qCoro(&wakeup, &Wakeup::fired);
    co_return wakeup.signalled;
}

// What a transfer sends: `size` bytes, any range of them made on request.
struct Outgoing {
    qint64 size = 0;
    // Making ranges on request lets a generated file be far larger than memory.
    std::function<QByteArray(qint64 offset, qsizetype length)> bytes;
};

Outgoing FromBytes(QByteArray bytes)
{
    // The size is taken first, because the bytes are then moved into the lambda.
    const qint64 size = bytes.size();
    return {size, [bytes = std::move(bytes)](qint64 offset, qsizetype length) { return bytes.mid(offset, length); }};
}

// Sends bytes `from` to `to` of the source at the pace asked for; false when the peer went away
// first. Nothing waits in the socket beyond a few chunks, whatever the size. The source is
// the caller's: g++ 12 destroys a coroutine's by-value copy of it twice.
QCoro::Task<bool> SendRange(QTcpSocket& socket, const Outgoing& source, qint64 from, qint64 to, bool slow)
{
    const qsizetype chunk = slow ? SlowChunk : SendChunk;
    for (qint64 at = from; at < to; at += chunk) {
        if (socket.state() != QAbstractSocket::ConnectedState)
            co_return false;
        // The last piece is cut to what is left: 600 KiB go as 256, 256 and 88 KiB.
        socket.write(source.bytes(at, qsizetype(std::min<qint64>(chunk, to - at))));
        if (slow)
            co_await QCoro::sleepFor(SlowPause);
        // The backlog is held near 1 MiB. Without this wait the loop would queue the whole source
        // in memory ahead of a slow client.
        while (socket.bytesToWrite() > 4 * SendChunk) {
            if (socket.state() != QAbstractSocket::ConnectedState)
                co_return false;
            // Awaited into a name: g++ 12 may lose the awaiting frame of a co_await inside a
            // condition.
            const bool news = co_await WaitForSocket(socket, DataWait);
            if (!news)
                co_return false;
        }
    }
    co_return true;
}

// Until everything queued has left and the peer saw the end of the stream.
QCoro::Task<bool> CloseInOrder(QTcpSocket& socket)
{
    // Qt still writes what is queued before it closes, so the socket passes through a closing
    // state and the loop waits for the unconnected one.
    socket.disconnectFromHost();
    while (socket.state() != QAbstractSocket::UnconnectedState) {
        const bool news = co_await WaitForSocket(socket, DataWait);
        if (!news)
            co_return false;
    }
    co_return true;
}

QCoro::Task<bool> SendAll(QTcpSocket& socket, const Outgoing& source, bool slow)
{
    const bool sent = co_await SendRange(socket, source, 0, source.size, slow);
    if (!sent)
        co_return false;
    // A close that does not finish within the wait counts as a failed transfer, even though every
    // byte was handed to the socket.
    const bool closed = co_await CloseInOrder(socket);
    co_return closed;
}

// Ends the connection with a reset: what is still queued is dropped, the peer reads ECONNRESET.
QCoro::Task<void> Reset(QTcpSocket& socket)
{
    // The queue is drained into the system first, so that the client can receive the bytes sent
    // before the reset.
    while (socket.bytesToWrite() > 0 && socket.state() == QAbstractSocket::ConnectedState) {
        const bool news = co_await WaitForSocket(socket, DataWait);
        if (!news)
            break;
    }
    // Lingering switched on with a time of zero makes the close send a reset in place of the
    // normal end. It has to be set before abort, which gives up the descriptor.
    const linger abortive{1, 0};
    ::setsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    socket.abort();
}

// Reads until the client closes; nothing when the peer stalls. With `dropAfter` above 0, the
// connection is reset once that much has arrived.
QCoro::Task<std::optional<QByteArray>> ReceiveAll(QTcpSocket& socket, qsizetype dropAfter)
{
    QByteArray received;
    for (;;) {
        // Reading comes before the state check, so bytes that arrived together with the close are
        // kept.
        received.append(socket.readAll());
        // An upload that ends before this many bytes is received in full and returned as usual.
        if (dropAfter > 0 && received.size() >= dropAfter) {
            socket.abort();
            co_return std::nullopt;
        }
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
            co_return received;
        if (!co_await WaitForSocket(socket, DataWait))
            co_return std::nullopt;
    }
}

QString Pad(const QString& record, int length)
{
    // Records have a fixed length, so longer text is cut and shorter text filled with blanks:
    // "ABC" at length 5 becomes "ABC" and two blanks.
    return record.left(length).leftJustified(length, u' ');
}

QStringList SplitLines(const QString& text)
{
    // The newline ends a line and does not start another: "a\nb\n" gives two lines, "a\n\n" gives
    // "a" and an empty one. Empty text gives no lines, so an empty upload leaves a member empty.
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (QString& line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return lines;
}

QString RightTrimmed(const QString& text)
{
    // Takes off blanks alone, the counterpart of Pad; tabs and other white space are data and
    // stay.
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return text.left(end);
}

// Words an object for the reply texts. An invalid one still gets a phrase, since a fault or a
// failed delete may name it before or without finding it.
QString Describe(const HostObjectPath& object)
{
    switch (object.kind) {
    case HostObjectPath::Kind::Member:
        return QStringLiteral("member %1 in file %2 in library %3").arg(object.member, object.file, object.library);
    case HostObjectPath::Kind::File:
        return QStringLiteral("file %1 in library %2").arg(object.file, object.library);
    case HostObjectPath::Kind::StreamFile:
        return object.path;
    case HostObjectPath::Kind::Invalid:
        break;
    }
    return QStringLiteral("the object");
}

} // namespace

QByteArray ToLatin1(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // A surrogate pair is one character and becomes one "?": the second half is skipped while
        // unit still holds the first, which is above 0xFF.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        bytes.append(unit <= 0xFF ? char(unit) : '?');
    }
    return bytes;
}

QString FromLatin1(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    // The step through uchar matters where char is signed: byte 0xE9 would otherwise widen to
    // U+FFE9 instead of U+00E9.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        text[i] = QChar(char16_t(uchar(bytes[i])));
    return text;
}

FtpHostSession::FtpHostSession(QTcpSocket* socket, FtpHostState& state, int index, QObject* parent)
    : QObject(parent)
    , m_socket(socket)
    , m_state(state)
    , m_index(index)
{
    // The socket comes from the server's listener; as a child of the session it lives exactly as
    // long as the session needs it.
    m_socket->setParent(this);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(m_socket, &QIODevice::readyRead, this, &FtpHostSession::OnReadyRead);
    // An error can be reported while the connection still stands, so the state decides whether the
    // session counts as closed.
    const auto closed = [this] {
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            m_closed = true;
            Q_EMIT changed();
        }
    };
    connect(m_socket, &QAbstractSocket::disconnected, this, closed);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, closed);
}

FtpHostSession::~FtpHostSession()
{
    m_socket->abort();
}

// Ends the session from outside. Setting m_closed and emitting changed wakes a waiting NextLine,
// so that Run can reach its end. Lines already queued are still handled, but their replies are
// dropped by Send.
void FtpHostSession::Abort()
{
    m_socket->abort();
    ClosePassive();
    m_closed = true;
    Q_EMIT changed();
}

// Lines go into the transcript as they arrive, before they are answered: a test sees what
// the client sent even when the host is still busy or the client has gone.
void FtpHostSession::OnReadyRead()
{
    m_buffer.append(m_socket->readAll());
    qsizetype end;
    // One read may bring several lines or part of one; an unfinished line stays in m_buffer until
    // its newline comes.
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        // The carriage return is optional, so clients that end lines with a bare newline work too.
        if (line.endsWith('\r'))
            line.chop(1);
        const QString text = FromLatin1(line);
        // The transcript gets the mask while m_lines keeps the real text, which Password has to
        // compare.
        const bool password = text.left(5).compare(QLatin1String("PASS "), Qt::CaseInsensitive) == 0;
        m_state.transcripts[m_index].append(password ? QStringLiteral("PASS ****") : text);
        m_lines.append(text);
    }
    // Emitted even when no line was completed; the waiters check their own condition again.
    Q_EMIT changed();
}

QCoro::Task<std::optional<QString>> FtpHostSession::NextLine()
{
    // Queued lines come before the close, so commands sent just before the client left are still
    // carried out.
    for (;;) {
        if (!m_lines.isEmpty())
            co_return m_lines.takeFirst();
        if (m_closed)
            co_return std::nullopt;
        // No signal is lost between the checks and this wait, because socket events come in
        // through the event loop on this same thread.
        co_await WaitForSignal(this, &FtpHostSession::changed, std::chrono::milliseconds(-1));
    }
}

void FtpHostSession::Send(const QByteArray& bytes)
{
    // Once the client has gone, replies are dropped here, so the command handlers need not check
    // the connection themselves.
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    m_socket->write(bytes);
    m_socket->flush();
}

void FtpHostSession::Reply(int code, const QString& text)
{
    ReplyLines(code, {text});
}

// Sends a reply in one write, with a hyphen after the code on all lines but the last: 220 with two
// lines gives "220-first" and "220 second". An empty list sends no reply at all, so callers pass
// at least one line.
void FtpHostSession::ReplyLines(int code, const QStringList& lines)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool last = i + 1 == lines.size();
        bytes.append(QByteArray::number(code)).append(last ? ' ' : '-').append(ToLatin1(lines[i])).append("\r\n");
    }
    Send(bytes);
}

// The whole life of the session, from greeting to close. The server starts it once, and it returns
// when the client has gone or Handle says to stop.
QCoro::Task<void> FtpHostSession::Run()
{
    // The greeting faults are tried in this order, so closing wins over refusing when both are
    // set. Under GreetingSilent the session goes on and answers commands as usual.
    if (m_state.Has(FtpHostFault::GreetingClosed)) {
        m_socket->disconnectFromHost();
        co_return;
    }
    if (m_state.Has(FtpHostFault::GreetingRefused)) {
        Reply(421, QStringLiteral("Service not available, closing control connection."));
        m_socket->disconnectFromHost();
        co_return;
    }
    if (!m_state.Has(FtpHostFault::GreetingSilent))
        ReplyLines(220,
            {QStringLiteral("QTCP at IBMI.LOOPBACK."),
                QStringLiteral("Connection will close if idle more than 5 minutes.")});
    for (;;) {
        const std::optional<QString> line = co_await NextLine();
        if (!line)
            break;
        // Cut at the first blank and the rest kept as it is, so a password may hold blanks: "PASS
        // a b" gives the argument "a b".
        const qsizetype blank = line->indexOf(u' ');
        const QString verb = (blank < 0 ? *line : line->left(blank)).toUpper();
        const QString argument = blank < 0 ? QString() : line->mid(blank + 1);
        if (!co_await Handle(verb, argument))
            break;
    }
    ClosePassive();
    m_socket->disconnectFromHost();
}

// Answers one command; false ends the session, which happens for QUIT alone. The order of the
// checks is part of the behaviour: login commands first, then 502 for unknown verbs, then 530 for
// known ones before the login.
QCoro::Task<bool> FtpHostSession::Handle(const QString& verb, const QString& argument)
{
    if (verb == QLatin1String("QUIT")) {
        if (m_state.Has(FtpHostFault::QuitSilent)) {
            // Takes in and ignores further lines until the client closes; they still reach the
            // transcript.
            while (co_await NextLine()) { }
            co_return false;
        }
        Reply(221, QStringLiteral("QUIT subcommand received."));
        co_return false;
    }
    if (verb == QLatin1String("NOOP")) {
        // The coroutine sleeps before it answers, so commands sent meanwhile wait in m_lines and
        // replies keep the order of the commands.
        if (m_state.Has(FtpHostFault::ReplyHeld))
            co_await QCoro::sleepFor(m_state.heldReplyDelay);
        Reply(200, QStringLiteral("NOOP subcommand was successful."));
        co_return true;
    }
    if (verb == QLatin1String("USER")) {
        if (m_state.Has(FtpHostFault::LoginUnavailable)) {
            ReplyLines(421,
                {QStringLiteral("Service not available; the FTP server is ending."),
                    QStringLiteral("Try again later.")});
            // The connection stays open after this 421, and the user and login state are
            // untouched.
            co_return true;
        }
        User(argument);
        co_return true;
    }
    if (verb == QLatin1String("PASS")) {
        Password(argument);
        co_return true;
    }
    if (verb == QLatin1String("SYST")) {
        Reply(215,
            QStringLiteral("OS/400 is the remote operating system. The TCP/IP version is \"%1\".")
                .arg(m_state.release));
        co_return true;
    }
    // A new command needs its verb here as well as a branch below; without the entry it is
    // answered 502.
    static const QStringList known{QStringLiteral("PWD"), QStringLiteral("CWD"), QStringLiteral("SITE"),
        QStringLiteral("TYPE"), QStringLiteral("PASV"), QStringLiteral("STOR"), QStringLiteral("RETR"),
        QStringLiteral("SIZE"), QStringLiteral("DELE"), QStringLiteral("RCMD")};
    if (!known.contains(verb)) {
        Reply(502, QStringLiteral("Command %1 is not implemented.").arg(verb));
        co_return true;
    }
    if (!m_loggedOn) {
        Reply(530, QStringLiteral("Log on with USER and PASS first."));
        co_return true;
    }
    // Transfers and remote commands are awaited, so the next command stays in m_lines until they
    // finish. UntilClientGivesUp reads such a waiting line as a sign.
    if (verb == QLatin1String("PWD"))
        Reply(257, CurrentDirectoryText());
    else if (verb == QLatin1String("CWD"))
        ChangeDirectory(argument);
    else if (verb == QLatin1String("SITE"))
        Site(argument);
    else if (verb == QLatin1String("TYPE"))
        Type(argument);
    else if (verb == QLatin1String("PASV"))
        Passive();
    else if (verb == QLatin1String("STOR"))
        co_await Store(argument);
    else if (verb == QLatin1String("RETR"))
        co_await Retrieve(argument);
    else if (verb == QLatin1String("SIZE"))
        Size(argument);
    else if (verb == QLatin1String("DELE"))
        Delete(argument);
    else if (verb == QLatin1String("RCMD"))
        co_await RemoteCommand(argument);
    co_return true;
}

void FtpHostSession::User(const QString& name)
{
    // The name is looked up in upper case, so the keys of the user table have to be upper case.
    m_user = name.trimmed().toUpper();
    // A new USER drops the earlier login at once, whether or not the new one succeeds.
    m_loggedOn = false;
    const auto it = m_state.users.constFind(m_user);
    // An empty password in the table means that the user needs none and is logged on without PASS.
    if (it != m_state.users.constEnd() && it->isEmpty()) {
        m_loggedOn = true;
        Reply(230, QStringLiteral("%1 logged on.").arg(m_user));
        return;
    }
    // Known or not, the host asks for the password: a refusal comes only after it.
    Reply(331, QStringLiteral("Enter password."));
}

// Sends the closing reply of a successful transfer, later when CompletionHeld is set. The data
// connection is already finished by then, so a client can be tested on waiting for the reply.
QCoro::Task<void> FtpHostSession::Complete(int code, const QString& text)
{
    if (m_state.Has(FtpHostFault::CompletionHeld))
        co_await QCoro::sleepFor(m_state.heldReplyDelay);
    Reply(code, text);
}

void FtpHostSession::Password(const QString& password)
{
    const auto it = m_state.users.constFind(m_user);
    // A missing USER, an unknown user and a wrong password get the same 530, so the reply does not
    // tell which it was. Passwords are compared with regard to case.
    if (m_user.isEmpty() || it == m_state.users.constEnd() || *it != password
        || m_state.Has(FtpHostFault::LoginRefused)) {
        Reply(530, QStringLiteral("Log on attempt by user %1 rejected.").arg(m_user));
        return;
    }
    m_loggedOn = true;
    if (m_state.Has(FtpHostFault::ContinuationLooksFinal)) {
        // Written by hand, because ReplyLines would put a hyphen after the code of the middle
        // line. A client must go on to the last line, although the second already begins with "230
        // ".
        Send(ToLatin1(QStringLiteral("230-%1 logged on.\r\n230 This continuation line looks final.\r\n"
                                     "230 Current library is QGPL.\r\n")
                          .arg(m_user)));
        return;
    }
    Reply(230, QStringLiteral("%1 logged on.").arg(m_user));
}

void FtpHostSession::ChangeDirectory(const QString& name)
{
    const QString directory = ResolveDirectory(name, m_nameFormat, m_directory);
    // An empty result of ResolveDirectory fails IsDirectory as well, so bad names and missing
    // directories share one reply, and m_directory stays as it was.
    if (m_state.Has(FtpHostFault::DirectoryRefused) || !IsDirectory(directory)) {
        Reply(550, QStringLiteral("Specified directory does not exist or cannot be accessed."));
        return;
    }
    m_directory = directory;
    // Remembers that a CWD has succeeded, which NameFormatNeedsDirectory asks for; being in the
    // right directory from the start does not count.
    m_directoryChosen = true;
    Reply(250, CurrentDirectoryText());
}

// The root, the library file system and its libraries, and the folders that hold a stream file.
bool FtpHostSession::IsDirectory(const QString& directory) const
{
    if (directory.isEmpty())
        return false;
    if (directory == QLatin1String("/") || directory.compare(QLatin1String("/QSYS.LIB"), Qt::CaseInsensitive) == 0)
        return true;
    if (directory.startsWith(QLatin1String("/QSYS.LIB/"), Qt::CaseInsensitive)) {
        // A library shows as the kind Invalid with a library name and no file: /QSYS.LIB/MYLIB.LIB
        // passes, /QSYS.LIB/MYLIB.LIB/X.FILE does not. The name's form is all that is checked, so
        // a library the host does not hold is accepted.
        const HostObjectPath place = ResolveObjectPath(directory, 1, QStringLiteral("/"));
        return place.kind == HostObjectPath::Kind::Invalid && place.file.isEmpty() && !place.library.isEmpty()
            && place.library != QLatin1String("QSYS");
    }
    // The slash at the end keeps /home/ab/x from making /home/a a directory. Folders exist through
    // the files below them, so an empty one cannot be entered.
    const QString prefix = directory + u'/';
    return std::any_of(m_state.library.streamFiles.cbegin(), m_state.library.streamFiles.cend(),
        [&prefix](const ibmi::HostStreamFile& file) { return file.path.startsWith(prefix, Qt::CaseInsensitive); });
}

QString FtpHostSession::CurrentDirectoryText() const
{
    // The same condition as in DisplayDirectory, so that a bare library name is called a library
    // and a path a directory.
    const bool inLibrary
        = m_nameFormat == 0 && m_directory.startsWith(QLatin1String("/QSYS.LIB/"), Qt::CaseInsensitive);
    return QStringLiteral("\"%1\" is current %2.")
        .arg(DisplayDirectory(m_directory, m_nameFormat),
            inLibrary ? QStringLiteral("library") : QStringLiteral("directory"));
}

void FtpHostSession::Site(const QString& argument)
{
    // Extra blanks are squeezed out first, so "NAMEFMT   1" is read as two words.
    const QStringList words = argument.simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty() || words[0].compare(QLatin1String("NAMEFMT"), Qt::CaseInsensitive) != 0) {
        Reply(502, QStringLiteral("SITE subcommand is not implemented."));
        return;
    }
    if (words.size() != 2 || (words[1] != QLatin1String("0") && words[1] != QLatin1String("1"))) {
        Reply(501, QStringLiteral("Naming format must be 0 or 1."));
        return;
    }
    const int format = words[1].toInt();
    const QString root = format == 0 ? QStringLiteral("/QSYS.LIB") : QStringLiteral("/");
    // Format 0 accepts any place under /QSYS.LIB, format 1 just the root itself. The answer
    // matters while NameFormatNeedsDirectory is set.
    const bool inRoot = format == 0 ? m_directory.startsWith(root, Qt::CaseInsensitive) : m_directory == root;
    if (m_state.Has(FtpHostFault::NameFormatRefused)
        || (m_state.Has(FtpHostFault::NameFormatNeedsDirectory) && !(m_directoryChosen && inRoot))) {
        Reply(501, QStringLiteral("Naming format %1 is not allowed for the current directory.").arg(format));
        return;
    }
    // The format changes how later names are read and how the directory is shown; m_directory
    // itself stays an absolute path.
    m_nameFormat = format;
    Reply(250, QStringLiteral("Now using naming format \"%1\".").arg(format));
}

// Sets m_text, which decides whether Read adds line ends and how Write cuts records. An
// unsupported type leaves the earlier choice in force.
void FtpHostSession::Type(const QString& argument)
{
    const QString type = argument.trimmed().toUpper();
    if (type == QLatin1String("A") || type == QLatin1String("A N")) {
        m_text = true;
        Reply(200, QStringLiteral("Representation type is ASCII nonprint."));
    } else if (type == QLatin1String("I") || type == QLatin1String("L 8")) {
        m_text = false;
        Reply(200, QStringLiteral("Representation type is binary IMAGE."));
    } else {
        Reply(504, QStringLiteral("Representation type %1 is not supported.").arg(type));
    }
}

void FtpHostSession::Passive()
{
    // A second PASV replaces the first: the old port closes, along with a connection nobody took
    // from it.
    ClosePassive();
    m_passive = std::make_unique<QTcpServer>();
    if (!m_passive->listen(QHostAddress::LocalHost, 0)) {
        Reply(425, QStringLiteral("Cannot open a data connection."));
        return;
    }
    // The port travels as two numbers: 50000 goes out as 195,80, since 195 * 256 + 80 = 50000.
    const int p1 = m_passive->serverPort() / 256;
    const int p2 = m_passive->serverPort() % 256;
    QString numbers = QStringLiteral("127,0,0,1,%1,%2").arg(p1).arg(p2);
    // Of these faults the first one set wins, while the missing parentheses below combine with any
    // of them. The text alone changes; the listener stays on 127.0.0.1.
    if (m_state.Has(FtpHostFault::PassiveFiveNumbers))
        numbers = QStringLiteral("127,0,0,1,%1").arg(p1);
    else if (m_state.Has(FtpHostFault::PassiveSevenNumbers))
        numbers += QStringLiteral(",0");
    else if (m_state.Has(FtpHostFault::PassiveNumberTooLarge))
        numbers = QStringLiteral("127,0,0,256,%1,%2").arg(p1).arg(p2);
    else if (m_state.Has(FtpHostFault::PassiveSignedNumber))
        numbers = QStringLiteral("127,0,0,1,+%1,%2").arg(p1).arg(p2);
    else if (m_state.Has(FtpHostFault::PassiveOtherAddress))
        numbers = QStringLiteral("127,0,0,2,%1,%2").arg(p1).arg(p2);
    if (m_state.Has(FtpHostFault::PassiveNoParentheses))
        Reply(227, QStringLiteral("Entering Passive Mode %1.").arg(numbers));
    else
        Reply(227, QStringLiteral("Entering Passive Mode (%1).").arg(numbers));
}

// Gives up the listener, and does nothing without one. Abort may call it while
// AcceptDataConnection is waiting.
void FtpHostSession::ClosePassive()
{
    if (m_passive)
        m_passive->close();
    m_passive.reset();
}

QCoro::Task<QTcpSocket*> FtpHostSession::AcceptDataConnection()
{
    // Without a PASV before it the transfer fails at once instead of waiting for a client that has
    // no port to go to.
    if (!m_passive)
        co_return nullptr;
    // The client often connects before it sends STOR or RETR; the signal has then passed, and
    // waiting for it would use up the whole DataWait.
    if (!m_passive->hasPendingConnections())
        co_await WaitForSignal(m_passive.get(), &QTcpServer::newConnection, DataWait);
    // m_passive is checked again, because Abort may have closed the listener during the wait.
    QTcpSocket* data = m_passive ? m_passive->nextPendingConnection() : nullptr;
    if (data != nullptr) {
        // The socket begins as a child of the listener, so it must change parent before
        // ClosePassive below destroys that listener.
        data->setParent(this);
        data->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    }
    // One PASV serves one transfer, whether or not a connection came.
    ClosePassive();
    co_return data;
}

// QTEMP belongs to the session, so two sessions can hold objects of the same name there; all other
// libraries are shared.
ibmi::HostLibrary& FtpHostSession::LibraryFor(const QString& library)
{
    return library == QLatin1String("QTEMP") ? m_qtemp : m_state.library;
}

// Builds what a RETR of the object would send, or a refusal with its reply code. Retrieve and Size
// both use it, so a size agrees with the transfer under the current TYPE unless a fault changes
// it.
FtpHostSession::Content FtpHostSession::Read(const HostObjectPath& object)
{
    ibmi::HostLibrary& library = LibraryFor(object.library);
    // Binary transfers run the records together: three lines at a record length of 80 make 240
    // bytes, and 246 in text.
    const QByteArray lineEnd = m_text ? QByteArray("\r\n") : QByteArray();
    switch (object.kind) {
    case HostObjectPath::Kind::Member: {
        QByteArray bytes;
        // A source file hides a database file of the same name: when its member is missing, the
        // answer is 550 and the database file is not tried.
        if (ibmi::HostSourceFile* file = library.FindSourceFile(object.library, object.file)) {
            if (ibmi::HostMember* member = file->FindMember(object.member)) {
                for (const ibmi::HostSourceLine& line : std::as_const(member->lines))
                    bytes.append(ToLatin1(Pad(line.text, file->recordLength))).append(lineEnd);
                return Found(bytes);
            }
        } else if (ibmi::HostDatabaseFile* data = library.FindDatabaseFile(object.library, object.file)) {
            if (ibmi::HostDataMember* member = data->FindMember(object.member)) {
                for (const QString& record : std::as_const(member->records))
                    bytes.append(ToLatin1(Pad(record, data->recordLength))).append(lineEnd);
                return Found(bytes);
            }
        }
        return Refused(550,
            QStringLiteral("Member %1 not found in file %2 in library %3.")
                .arg(object.member, object.file, object.library));
    }
    case HostObjectPath::Kind::File:
        if (ibmi::HostSaveFile* save = library.FindSaveFile(object.library, object.file)) {
            if (m_text)
                return Refused(550,
                    QStringLiteral("Save file %1 in library %2 can only be transferred in binary.")
                        .arg(object.file, object.library));
            return Found(save->content);
        }
        // A database file reads as its first member (a work table of RUNSQL among them).
        if (ibmi::HostDatabaseFile* data = library.FindDatabaseFile(object.library, object.file)) {
            QByteArray bytes;
            // A file without members reads as zero bytes, not as a refusal.
            if (!data->members.isEmpty()) {
                for (const QString& record : std::as_const(data->members.front().records))
                    bytes.append(ToLatin1(Pad(record, data->recordLength))).append(lineEnd);
            }
            return Found(bytes);
        }
        return Refused(550,
            QStringLiteral("File %1 in library %2 not found or not a save file.").arg(object.file, object.library));
    case HostObjectPath::Kind::StreamFile:
        // Generated files come first and hide a stored file of the same path; they carry a way to
        // make their bytes instead of the bytes.
        if (const auto generated = m_state.generatedFiles.constFind(object.path);
            generated != m_state.generatedFiles.constEnd()) {
            Content content = Found({});
            content.generated = *generated;
            return content;
        }
        if (ibmi::HostStreamFile* stream = library.FindStreamFile(object.path))
            return Found(stream->content);
        return Refused(550, QStringLiteral("Specified file %1 does not exist.").arg(object.path));
    case HostObjectPath::Kind::Invalid:
        break;
    }
    return Refused(501, QStringLiteral("The name is not valid in naming format %1.").arg(m_nameFormat));
}

// Returns the reason why a STOR cannot go ahead, or an empty string when it can. Store asks before
// it takes the data connection, so a refusal comes before any data.
QString FtpHostSession::CheckWritable(const HostObjectPath& object)
{
    ibmi::HostLibrary& library = LibraryFor(object.library);
    switch (object.kind) {
    case HostObjectPath::Kind::Member:
        // The file has to exist, the member need not: Write adds a missing one.
        if (library.FindSourceFile(object.library, object.file)
            || library.FindDatabaseFile(object.library, object.file))
            return {};
        return QStringLiteral("File %1 in library %2 not found.").arg(object.file, object.library);
    case HostObjectPath::Kind::File:
        if (m_text)
            return QStringLiteral("A save file can only be transferred in binary.");
        // QTEMP is accepted by name, even when the session's library does not list it yet.
        if (library.FindSaveFile(object.library, object.file) || library.HasLibrary(object.library)
            || object.library == QLatin1String("QTEMP"))
            return {};
        return QStringLiteral("Library %1 not found.").arg(object.library);
    case HostObjectPath::Kind::StreamFile:
        return {};
    case HostObjectPath::Kind::Invalid:
        break;
    }
    return QStringLiteral("The name is not valid in naming format %1.").arg(m_nameFormat);
}

QString FtpHostSession::Write(const HostObjectPath& object, const QByteArray& bytes)
{
    ibmi::HostLibrary& library = LibraryFor(object.library);
    switch (object.kind) {
    case HostObjectPath::Kind::Member: {
        ibmi::HostSourceFile* source = library.FindSourceFile(object.library, object.file);
        ibmi::HostDatabaseFile* data = source ? nullptr : library.FindDatabaseFile(object.library, object.file);
        const int length = source ? source->recordLength : data ? data->recordLength : 0;
        // Store has checked this already, but other sessions run while the data arrives and may
        // have removed the file. The check also keeps the step of the binary loop below above
        // zero.
        if (length <= 0)
            return QStringLiteral("File %1 in library %2 not found.").arg(object.file, object.library);
        QStringList records;
        if (m_text) {
            // Text beyond the record length is dropped, and blanks at the end are not stored; Read
            // puts them back through Pad.
            for (const QString& line : SplitLines(FromLatin1(bytes)))
                records.append(RightTrimmed(line.left(length)));
        } else {
            // The last record may be short: 200 bytes at length 80 give records of 80, 80 and 40.
            for (qsizetype at = 0; at < bytes.size(); at += length)
                records.append(RightTrimmed(FromLatin1(bytes.mid(at, length))));
        }
        if (source) {
            ibmi::HostMember* member = source->FindMember(object.member);
            if (!member) {
                source->members.append({.name = object.member, .type = QString(), .text = QString(), .lines = {}});
                // The pointer is taken after the append, which may move the list's elements.
                member = &source->members.back();
            }
            member->lines.clear();
            // Lines are numbered 100, 200, 300 and all get the library's current date; the old
            // lines and their numbers are gone.
            for (qsizetype i = 0; i < records.size(); ++i)
                member->lines.append({int(i + 1) * 100, library.today, records[i]});
        } else {
            ibmi::HostDataMember* member = data->FindMember(object.member);
            if (!member) {
                data->members.append({object.member, {}});
                member = &data->members.back();
            }
            member->records = records;
        }
        return {};
    }
    case HostObjectPath::Kind::File:
        // A save file is replaced as a whole, with the bytes kept exactly as they came.
        library.AddSaveFile(object.library, object.file).content = bytes;
        return {};
    case HostObjectPath::Kind::StreamFile:
        library.PutStreamFile(object.path, bytes);
        return {};
    case HostObjectPath::Kind::Invalid:
        break;
    }
    return QStringLiteral("The name is not valid in naming format %1.").arg(m_nameFormat);
}

// Answers RETR: find the content, take the data connection, send 150, send the data as the faults
// demand, then give the final reply. Each refusal before the transfer also closes the passive
// listener, so the client needs a new PASV.
QCoro::Task<void> FtpHostSession::Retrieve(const QString& name)
{
    const HostObjectPath object = ResolveObjectPath(name, m_nameFormat, m_directory);
    if (m_state.Has(FtpHostFault::RetrieveUnsupported)) {
        ClosePassive();
        Reply(502, QStringLiteral("Command RETR is not implemented."));
        co_return;
    }
    const Content content = Read(object);
    if (content.refusalCode != 0 || m_state.Has(FtpHostFault::RetrieveRefused)) {
        ClosePassive();
        // A refusal from Read wins over the fault, so a missing file keeps its own message.
        Reply(content.refusalCode != 0 ? content.refusalCode : 550,
            content.refusalCode != 0 ? content.refusal
                                     : QStringLiteral("Retrieve of %1 refused.").arg(Describe(object)));
        co_return;
    }
    QTcpSocket* data = co_await AcceptDataConnection();
    if (data == nullptr) {
        Reply(425, QStringLiteral("Use PASV first; no data connection was made."));
        co_return;
    }
    // This lives in the coroutine's own frame until the reply, because SendRange and SendAll hold
    // only a reference to it.
    Outgoing outgoing;
    if (content.generated)
        outgoing = Outgoing{content.generated->size, content.generated->bytes};
    else
        outgoing = FromBytes(content.bytes);
    Reply(150,
        m_state.announceSizes ? QStringLiteral("Retrieving %1 (%2 bytes).").arg(Describe(object)).arg(outgoing.size)
                              : QStringLiteral("Retrieving %1.").arg(Describe(object)));
    // Rounded down, so a file of one byte sends nothing under the faults that stop halfway.
    const qint64 half = outgoing.size / 2;
    // Shared with the flood's handler, which stays connected after FloodControl returns and needs
    // to learn when the transfer is over.
    const auto sending = std::make_shared<bool>(true);
    if (m_state.Has(FtpHostFault::ControlFlood))
        FloodControl(sending);
    bool sent = false;
    // Half the data goes out and the stream ends in order; the 426 below tells the client that it
    // is incomplete.
    if (m_state.Has(FtpHostFault::DataDropped)) {
        co_await SendRange(*data, outgoing, 0, half, false);
        co_await CloseInOrder(*data);
    } else if (m_state.Has(FtpHostFault::DataResetThenComplete)) {
        // A first half that went out counts as sent, which leads to the 226 below in spite of the
        // reset.
        sent = co_await SendRange(*data, outgoing, 0, half, false);
        co_await Reset(*data);
    } else if (m_state.Has(FtpHostFault::DataShortThenComplete)) {
        sent = co_await SendRange(*data, outgoing, 0, half, false);
        if (sent)
            sent = co_await CloseInOrder(*data);
    } else if (m_state.Has(FtpHostFault::DataNeverCloses)) {
        // sent stays false here, so the client gets 426 once it has given up waiting for the end
        // of the data.
        co_await SendRange(*data, outgoing, 0, outgoing.size, false);
        co_await UntilClientGivesUp(*data);
    } else {
        sent = co_await SendAll(*data, outgoing, m_state.Has(FtpHostFault::SlowData));
    }
    *sending = false;
    data->abort();
    // Deleted from the event loop, because one of the socket's own signals may have resumed this
    // coroutine.
    data->deleteLater();
    if (m_state.Has(FtpHostFault::DataDropped) || !sent)
        Reply(426, QStringLiteral("Data connection closed; transfer aborted."));
    else if (m_state.Has(FtpHostFault::RetrieveFailed))
        Reply(451, QStringLiteral("Local error in processing; transfer aborted."));
    else
        co_await Complete(226, QStringLiteral("File transfer completed successfully."));
}

// Waits until the client shows that it has stopped waiting for this data connection. The data
// socket's close does not emit changed, so the wait ends every 100 ms to look at its state again.
QCoro::Task<void> FtpHostSession::UntilClientGivesUp(QTcpSocket& data)
{
    // A socket that reads nothing never sees the client's close: a command or the end of the
    // control connection says it too.
    while (data.state() == QAbstractSocket::ConnectedState && m_lines.isEmpty() && !m_closed)
        co_await WaitForSignal(this, &FtpHostSession::changed, std::chrono::milliseconds(100));
}

void FtpHostSession::FloodControl(std::shared_ptr<const bool> sending)
{
    // 1022 letters and the line end make 1024 bytes, so the 64 lines below form a chunk of 64 KiB.
    const QByteArray line = QByteArray(1022, 'F') + "\r\n";
    // The handler has to disconnect itself, but its connection exists only after connect returns;
    // the shared holder is filled in then.
    auto pump = std::make_shared<QMetaObject::Connection>();
    const auto more = [this, sending, line, pump] {
        // The limit is checked before each chunk, so the total may pass it: 100000 asked for sends
        // 131072. m_flooded counts over the whole session, so a later RETR gets only what remains.
        while (*sending && m_flooded < m_state.floodBytes && m_socket->state() == QAbstractSocket::ConnectedState
            && m_socket->bytesToWrite() < 4 * SendChunk) {
            QByteArray chunk;
            for (int i = 0; i < 64; ++i)
                chunk.append(line);
            m_socket->write(chunk);
            m_flooded += chunk.size();
        }
        // The connection goes at the first bytesWritten after the transfer ended, so later replies
        // do not start the flood again.
        if (!*sending)
            QObject::disconnect(*pump);
    };
    *pump = connect(m_socket, &QIODevice::bytesWritten, this, more);
    // The first round has to be started by hand; after that each bytesWritten calls for more.
    more();
}

// Answers STOR: check the target, take the data connection, receive everything, then write. The
// library changes only after the whole upload has arrived, so a broken transfer leaves the old
// content in place.
QCoro::Task<void> FtpHostSession::Store(const QString& name)
{
    const HostObjectPath object = ResolveObjectPath(name, m_nameFormat, m_directory);
    QString refusal = CheckWritable(object);
    // The fault is used only when the target is otherwise fine, so a real refusal keeps its own
    // text.
    if (refusal.isEmpty() && m_state.Has(FtpHostFault::StoreRefused))
        refusal = QStringLiteral("Store to %1 refused.").arg(Describe(object));
    if (!refusal.isEmpty()) {
        ClosePassive();
        Reply(550, refusal);
        co_return;
    }
    QTcpSocket* data = co_await AcceptDataConnection();
    if (data == nullptr) {
        Reply(425, QStringLiteral("Use PASV first; no data connection was made."));
        co_return;
    }
    Reply(150, QStringLiteral("Sending to %1.").arg(Describe(object)));
    if (m_state.Has(FtpHostFault::StoreStopsReading)) {
        // Takes what fits in a small buffer, then nothing more, until the client gives up.
        data->setReadBufferSize(4096);
        co_await UntilClientGivesUp(*data);
        data->abort();
        data->deleteLater();
        Reply(426, QStringLiteral("Data connection closed; transfer aborted."));
        co_return;
    }
    // Under DataDropped the connection is cut once 16 KiB have arrived; a shorter upload goes
    // through and is stored.
    const auto received = co_await ReceiveAll(*data, m_state.Has(FtpHostFault::DataDropped) ? 16 * 1024 : 0);
    data->abort();
    data->deleteLater();
    if (!received) {
        Reply(426, QStringLiteral("Data connection closed; transfer aborted."));
        co_return;
    }
    // Checked after all the data was read and before Write, so the client sees its upload finish
    // and the library stays unchanged.
    if (m_state.Has(FtpHostFault::StoreFailed)) {
        Reply(451, QStringLiteral("Local error in processing; transfer aborted."));
        co_return;
    }
    // The target may have gone during the transfer, so Write can still refuse after the 150.
    refusal = Write(object, *received);
    if (!refusal.isEmpty())
        Reply(550, refusal);
    else
        co_await Complete(226, QStringLiteral("File transfer completed successfully."));
}

void FtpHostSession::Size(const QString& name)
{
    if (m_state.Has(FtpHostFault::SizeUnsupported)) {
        Reply(502, QStringLiteral("Command SIZE is not implemented."));
        return;
    }
    if (m_state.Has(FtpHostFault::SizeRefused)) {
        Reply(550, QStringLiteral("Size of %1 not available.").arg(name));
        return;
    }
    // The content is built in full just to be measured, so the number follows the TYPE: text
    // counts the line ends, binary does not.
    const Content content = Read(ResolveObjectPath(name, m_nameFormat, m_directory));
    if (content.refusalCode != 0) {
        Reply(content.refusalCode, content.refusal);
        return;
    }
    const qint64 size = content.Size() + (m_state.Has(FtpHostFault::SizeWrong) ? m_state.sizeSurplus : 0);
    Reply(213, QString::number(size));
}

// Removes a member, a save file or a stream file. The reply depends on whether something was
// really removed, so a second DELE of the same name gets 550.
void FtpHostSession::Delete(const QString& name)
{
    const HostObjectPath object = ResolveObjectPath(name, m_nameFormat, m_directory);
    if (m_state.Has(FtpHostFault::DeleteRefused)) {
        Reply(550, QStringLiteral("Delete of %1 refused.").arg(Describe(object)));
        return;
    }
    ibmi::HostLibrary& library = LibraryFor(object.library);
    bool removed = false;
    switch (object.kind) {
    case HostObjectPath::Kind::Member:
        if (ibmi::HostSourceFile* source = library.FindSourceFile(object.library, object.file)) {
            removed = source->members.removeIf([&](const ibmi::HostMember& m) {
                return m.name.compare(object.member, Qt::CaseInsensitive) == 0;
            }) > 0;
        } else if (ibmi::HostDatabaseFile* data = library.FindDatabaseFile(object.library, object.file)) {
            removed = data->members.removeIf([&](const ibmi::HostDataMember& m) {
                return m.name.compare(object.member, Qt::CaseInsensitive) == 0;
            }) > 0;
        }
        break;
    case HostObjectPath::Kind::File:
        // Only save files are removed here; a LIB/FILE name that means a source or database file
        // is answered as not found.
        removed = library.saveFiles.removeIf([&](const ibmi::HostSaveFile& f) {
            return f.library == object.library && f.name.compare(object.file, Qt::CaseInsensitive) == 0;
        }) > 0;
        break;
    case HostObjectPath::Kind::StreamFile:
        removed = library.RemoveStreamFile(object.path);
        break;
    case HostObjectPath::Kind::Invalid:
        break;
    }
    if (removed)
        Reply(250, QStringLiteral("Deleted %1.").arg(Describe(object)));
    else
        Reply(550, QStringLiteral("%1 not found.").arg(Describe(object)));
}

// Answers RCMD: parse the command, find its handler by name, run it and pass on its reply.
// Handlers may wait, and the session reads no further command until they are done.
QCoro::Task<void> FtpHostSession::RemoteCommand(const QString& text)
{
    if (m_state.Has(FtpHostFault::RemoteCommandsUnsupported)) {
        Reply(502, QStringLiteral("Command RCMD is not implemented."));
        co_return;
    }
    const std::optional<ibmi::ClCommand> command = ibmi::ParseClCommand(text);
    if (!command) {
        Reply(501, QStringLiteral("A command is required."));
        co_return;
    }
    const RemoteCommandHandler* handler = m_state.remoteCommands.Find(command->name);
    if (handler == nullptr) {
        // An unknown command is answered straight away and leaves nothing in the job log.
        const RemoteCommandReply reply = RemoteCommandReply::Failed(QStringLiteral("CPD0030"),
            QStringLiteral("Command %1 in library %2 not found.").arg(command->name, command->LibraryForMessage()));
        ReplyLines(reply.code, reply.lines);
        co_return;
    }
    RemoteCommandContext context{m_state, m_state.library, m_qtemp, m_user, m_job};
    // The handler is copied, because the table entry behind the pointer could change while the
    // call waits.
    const RemoteCommandHandler call = *handler;
    const RemoteCommandReply reply = co_await call(context, *command);
    // The host's job log keeps what a refused command sent: the last message is its escape.
    if (reply.code >= 400) {
        // Matches lines such as "CPD0030: Command X not found." and splits them into the message
        // identifier and its text; other lines are not logged.
        static const QRegularExpression message(QStringLiteral("^([A-Z]{2,4}[0-9]{4}): (.*)$"));
        for (qsizetype i = 0; i < reply.lines.size(); ++i) {
            if (const auto match = message.match(reply.lines[i]); match.hasMatch())
                m_job.log.append({match.captured(1),
                    i + 1 == reply.lines.size() ? QStringLiteral("ESCAPE") : QStringLiteral("DIAGNOSTIC"),
                    match.captured(2)});
        }
    }
    // A handler may return no lines, yet the client waits for a reply, so one empty line carries
    // the code.
    ReplyLines(reply.code, reply.lines.isEmpty() ? QStringList{QString()} : reply.lines);
}

} // namespace ftphost

#include "ftp_host_session.moc"
