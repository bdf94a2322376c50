/*
 * Plays the Messages API for tests: it takes one HTTPS request per connection, records it and
 * sends back a scripted reply, well formed or broken on purpose. Accept gives each socket a
 * buffer, ReadFrom gathers bytes there until head and body are whole, and Answer picks the reply
 * by path and writes it. Plain answers are queued on the socket at once, while slow or huge ones
 * go through a Pump that makes bytes as the client takes them. Everything runs on socket and timer
 * signals, so the host's thread must keep its event loop turning.
 */
#include "testing/aihost/ai_host.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>

#include <functional>

namespace aihost {
namespace {

// Compact JSON holds no line breaks, so an event's data fits on the single "data:" line that Event
// writes.
QByteArray Compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 529:
        return "Overloaded";
    // A status without a case still gets a well-formed status line, for example "503 Status".
    default:
        return "Status";
    }
}

// The text in `parts` pieces of about the same size; the pieces join to the text.
QStringList Split(const QString& text, int parts)
{
    QStringList pieces;
    // Rounded up, so there are never more than `parts` pieces: 10 characters in 3 parts give 4, 4
    // and 2. Short text may give fewer, as 4 characters in 3 parts give 2 and 2. `parts` must be
    // above zero.
    const qsizetype size = (text.size() + parts - 1) / parts;
    for (qsizetype at = 0; at < text.size(); at += std::max<qsizetype>(size, 1))
        pieces.append(text.mid(at, size));
    // Empty text still yields one empty piece, so a text block made from it carries a delta.
    if (pieces.isEmpty())
        pieces.append(QString());
    return pieces;
}

// The blank line at the end is what closes a server-sent event; without it a reader would join
// this event to the next.
QByteArray Event(const char* name, const QJsonObject& data)
{
    return QByteArray("event: ") + name + "\ndata: " + Compact(data) + "\n\n";
}

QJsonObject TextDelta(int index, const QString& text)
{
    return QJsonObject{{"type", "content_block_delta"}, {"index", index},
        {"delta", QJsonObject{{"type", "text_delta"}, {"text", text}}}};
}

// One HTTP chunk, its size in hexadecimal: 26 bytes are announced as "1a". Empty input would give
// "0\r\n\r\n", which is the end of the whole body, so an event must not be empty here.
QByteArray Chunk(const QByteArray& bytes)
{
    return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
}

// There is no content-length, as the body's size is not known beforehand; the chunks that follow
// carry their own sizes.
const QByteArray StreamHeaders("HTTP/1.1 200 OK\r\ncontent-type: text/event-stream\r\ncache-control: no-cache\r\n"
                               "transfer-encoding: chunked\r\nrequest-id: req_01\r\nconnection: close\r\n\r\n");

// Writes what `next` makes, piece by piece, never more than a few pieces ahead of what the
// client takes (or one piece each `pace`); an empty piece ends it. It lives with its socket.
class Pump : public QObject {
public:
    // The constructor already writes the first piece, so the response headers must be on the
    // socket before a Pump is made. The socket is its parent and deletes it, so callers keep no
    // pointer.
    Pump(QSslSocket* socket, std::chrono::milliseconds pace, std::function<QByteArray()> next)
        : QObject(socket)
        , m_socket(socket)
        , m_next(std::move(next))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { More(); });
        // Without a pace the timer still ticks each millisecond, so writing goes on even when no
        // encryptedBytesWritten signal arrives to prompt it.
        m_timer.start(pace.count() > 0 ? pace : std::chrono::milliseconds(1));
        m_paced = pace.count() > 0;
        // Bytes leaving the socket make room for more, so an unpaced pump refills at once. A paced
        // one must ignore this signal, or it would write faster than its pace.
        connect(socket, &QSslSocket::encryptedBytesWritten, this, [this] {
            if (!m_paced)
                More();
        });
        More();
    }

private:
    // The limit is checked before a piece is made, so the bytes waiting can pass 1 MiB by about
    // one piece.
    static constexpr qint64 Ahead = 1024 * 1024;

    void More()
    {
        do {
            // Plain and encrypted bytes wait in separate buffers, so both count. Returning before
            // m_next is called means that no piece is made and then lost; the next tick or signal
            // tries again.
            if (m_socket->state() != QAbstractSocket::ConnectedState
                || m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite() > Ahead)
                return;
            const QByteArray piece = m_next();
            if (piece.isEmpty()) {
                m_timer.stop();
                // The socket closes after what is already queued has gone out, so the last pieces
                // still reach the client.
                m_socket->disconnectFromHost();
                return;
            }
            m_socket->write(piece);
        } while (!m_paced);
    }

    QSslSocket* m_socket;
    std::function<QByteArray()> m_next;
    QTimer m_timer;
    bool m_paced = false;
};

} // namespace

QByteArray RecordedRequest::Header(const QByteArray& name) const
{
    // ReadFrom stores names in lower case, so lowering the wanted name is enough for a match in
    // any case.
    const QByteArray wanted = name.toLower();
    for (const auto& [key, value] : headers) {
        if (key == wanted)
            return value;
    }
    return {};
}

// Tells a header sent with an empty value from one that is absent; Header returns empty for both.
bool RecordedRequest::HasHeader(const QByteArray& name) const
{
    const QByteArray wanted = name.toLower();
    return std::any_of(headers.begin(), headers.end(), [&wanted](const auto& h) { return h.first == wanted; });
}

// Like the other factories it sets the fields of its own kind and leaves the rest at their
// defaults; a test can still change those, such as dropAfter, before it queues the reply.
Reply Reply::Answer(QString text, QString stopReason)
{
    Reply reply;
    reply.kind = Kind::Answer;
    reply.text = std::move(text);
    reply.stopReason = std::move(stopReason);
    return reply;
}

// An empty retryAfter leaves the header out of the response altogether.
Reply Reply::Status(int status, QByteArray errorType, QByteArray errorMessage, QByteArray retryAfter)
{
    Reply reply;
    reply.kind = Kind::Status;
    reply.status = status;
    reply.errorType = std::move(errorType);
    reply.errorMessage = std::move(errorMessage);
    reply.retryAfter = std::move(retryAfter);
    return reply;
}

Reply Reply::Stall()
{
    Reply reply;
    reply.kind = Kind::Stall;
    return reply;
}

Reply Reply::Drop()
{
    Reply reply;
    reply.kind = Kind::Drop;
    return reply;
}

Reply Reply::Count(qint64 count)
{
    Reply reply;
    reply.kind = Kind::Count;
    reply.count = count;
    return reply;
}

Reply Reply::Trickle(std::chrono::milliseconds pace)
{
    // Built from Answer so that text, stop reason and usage are filled in; changing the kind
    // afterwards changes just the way it is sent.
    Reply reply = Answer(AiHost::DefaultAnswerText());
    reply.kind = Kind::Trickle;
    reply.pace = pace;
    return reply;
}

Reply Reply::Flooding(Flood flood, qint64 bytes, std::chrono::milliseconds pace)
{
    Reply reply;
    reply.kind = Kind::Flood;
    reply.flood = flood;
    reply.floodBytes = bytes;
    reply.pace = pace;
    return reply;
}

QString AiHost::DefaultAnswerText()
{
    // The JSON sits in a fence after a line of prose, and both body builders cut the text in two
    // halves. A client must therefore join the text blocks before it can find and parse the JSON.
    return QStringLiteral(
        "Here is the review.\n```json\n"
        "{\"summary\": \"The order entry program is sound apart from one unchecked division.\",\n"
        " \"issueList\": [\n"
        "  {\"riskLevel\": \"serious\", \"mbrName\": \"ORDENT\", \"lnNbr\": 12, \"header\": \"Division by zero\",\n"
        "   \"analysis\": \"QTY may be zero when the order is empty.\", \"reasons\": \"The job ends abnormally.\",\n"
        "   \"correction\": \"Test QTY before dividing.\"},\n"
        "  {\"riskLevel\": \"info\", \"mbrName\": \"ORDENT\", \"lnNbr\": 3, \"header\": \"Naming\",\n"
        "   \"analysis\": \"W1 says nothing.\", \"reasons\": \"Harder to read.\", \"correction\": \"Rename it.\"}],\n"
        " \"recommendedSteps\": \"Guard the division, then rename the work field.\"}\n"
        "```\n");
}

AiHost::AiHost(const testsupport::PemCertificate& certificate, QObject* parent)
    : QObject(parent)
    , m_default(Reply::Answer(DefaultAnswerText()))
    , m_count(Reply::Count(1234))
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(QSslCertificate::fromData(certificate.certificate, QSsl::Pem));
    // The key is read as an elliptic curve key; a PEM key of another algorithm would not load.
    configuration.setPrivateKey(QSslKey(certificate.key, QSsl::Ec, QSsl::Pem));
    // The host asks the client for no certificate.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(configuration);
    // QSslServer announces a connection here once its TLS handshake is done, so Accept gets
    // sockets that are ready for HTTP.
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, &AiHost::Accept);
}

AiHost::~AiHost() = default;

bool AiHost::Listen()
{
    // Port 0 lets the system choose a free port, so several hosts can run side by side. Port and
    // BaseAddress mean something only after this call.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString AiHost::BaseAddress() const
{
    return QStringLiteral("https://localhost:%1").arg(Port());
}

// Compares the whole request target, so a path with a query string does not count as the bare
// path.
int AiHost::CountRequests(const QByteArray& path) const
{
    return static_cast<int>(
        std::count_if(m_requests.begin(), m_requests.end(), [&path](const auto& r) { return r.path == path; }));
}

void AiHost::Accept()
{
    // Takes every waiting connection, since more than one may have queued up by the time the slot
    // runs.
    while (m_server.hasPendingConnections()) {
        auto* socket = qobject_cast<QSslSocket*>(m_server.nextPendingConnection());
        if (socket == nullptr)
            continue;
        socket->setParent(this);
        // An entry in m_buffers means that the socket's request is still to come; ReadFrom removes
        // it once the request is whole.
        m_buffers.insert(socket, {});
        connect(socket, &QSslSocket::readyRead, this, [this, socket] { ReadFrom(socket); });
        // The socket is itself sending this signal, so it is deleted later and not here. A Pump on
        // it goes with it as its child.
        connect(socket, &QSslSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            m_continued.remove(socket);
            socket->deleteLater();
        });
        // Bytes that came before readyRead was connected would raise no signal of their own, so
        // they are read now.
        ReadFrom(socket);
    }
}

// Runs on each arrival of bytes and parses the gathered head again from the start, so a request
// may come in pieces of any size. Until it is whole the method returns and waits for the next
// signal.
void AiHost::ReadFrom(QSslSocket* socket)
{
    // The entry is gone after the first request, so anything more on the connection is ignored.
    if (!m_buffers.contains(socket))
        return;
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;

    RecordedRequest request;
    // Splitting at '\n' leaves a '\r' on the lines; the trimming below takes it off.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    request.method = start.value(0);
    request.path = start.value(1);
    qsizetype length = 0;
    bool expectContinue = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        request.headers.append({name, value});
        // The body's size comes from this header alone. When it is absent or not a number the
        // length is 0 and the request is whole at the blank line.
        if (name == "content-length")
            length = value.toLongLong();
        if (name == "expect" && value.toLower() == "100-continue")
            expectContinue = true;
    }
    // The 4 is the blank line's "\r\n\r\n". With headerEnd 200 and a length of 50 the request is
    // whole at 254 bytes.
    if (buffer.size() < headerEnd + 4 + length) {
        // A client that sent this header may hold its body back until told to go on. The go-ahead
        // is sent once, however many times the method runs before the body is whole.
        if (expectContinue && !m_continued.contains(socket)) {
            m_continued.insert(socket);
            socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        }
        return;
    }
    // The body is copied out first: `buffer` refers into m_buffers and is no longer valid after
    // the remove below.
    request.body = buffer.mid(headerEnd + 4, length);
    buffer.clear();
    m_buffers.remove(socket);
    m_continued.remove(socket);
    // Recorded and announced before the answer, so tests see requests that are stalled or dropped
    // too. A directly connected slot can still queue the reply that this request will take.
    m_requests.append(request);
    Q_EMIT requestReceived();
    Answer(socket, request);
}

// The whole answer as one JSON message. The text is cut in two around a tool block, so a client
// that reads just the first block gets half of it.
QByteArray AiHost::SingleBody(const Reply& reply, const QByteArray& model)
{
    const QStringList halves = Split(reply.text, 2);
    QJsonArray content{QJsonObject{{"type", "text"}, {"text", halves.value(0)}},
        QJsonObject{{"type", "tool_use"}, {"id", "toolu_01"}, {"name", "noop"}, {"input", QJsonObject{}}},
        QJsonObject{{"type", "text"}, {"text", halves.value(1)}}};
    QJsonObject message{{"id", "msg_01"}, {"type", "message"}, {"role", "assistant"},
        {"model", QString::fromUtf8(model)}, {"content", content},
        {"stop_reason", reply.withoutStopReason ? QJsonValue(QJsonValue::Null) : QJsonValue(reply.stopReason)},
        {"stop_sequence", QJsonValue::Null}};
    if (!reply.withoutUsage)
        message.insert(
            "usage", QJsonObject{{"input_tokens", reply.inputTokens}, {"output_tokens", reply.outputTokens}});
    return Compact(message);
}

// Builds the complete event list before anything is sent. errorEventAfter and dropAfter cut the
// list short, and an empty entry at its end tells WriteStream to break the connection.
QList<QByteArray> AiHost::StreamEvents(const Reply& reply, const QByteArray& model)
{
    QList<QByteArray> events;
    // The stop reason is null and the output count 1 at this point; the final values follow in
    // message_delta, so a client must take the later ones.
    events.append(Event("message_start",
        QJsonObject{{"type", "message_start"},
            {"message",
                QJsonObject{{"id", "msg_01"}, {"type", "message"}, {"role", "assistant"},
                    {"model", QString::fromUtf8(model)}, {"content", QJsonArray{}}, {"stop_reason", QJsonValue::Null},
                    {"usage", QJsonObject{{"input_tokens", reply.inputTokens}, {"output_tokens", 1}}}}}}));
    const QStringList halves = Split(reply.text, 2);
    // Counts text deltas over both blocks, not per block. With three deltas in each,
    // errorEventAfter = 4 lets all of block 0 and one delta of block 2 through, then sends the
    // error. At -1 it never matches.
    int deltas = 0;
    const auto textBlock = [&](int index, const QString& text) -> bool {
        events.append(Event("content_block_start",
            QJsonObject{{"type", "content_block_start"}, {"index", index},
                {"content_block", QJsonObject{{"type", "text"}, {"text", ""}}}}));
        for (const QString& piece : Split(text, 3)) {
            // Tested before the delta is written, so 0 fails right after the block's start. When
            // both limits are equal the error event wins.
            if (deltas == reply.errorEventAfter) {
                events.append(Event("error",
                    QJsonObject{{"type", "error"},
                        {"error", QJsonObject{{"type", "overloaded_error"}, {"message", "Overloaded"}}}}));
                // False ends the list at once: no block stop, message_delta or message_stop
                // follows.
                return false;
            }
            if (deltas == reply.dropAfter) {
                events.append(QByteArray()); // the host closes here
                return false;
            }
            events.append(Event("content_block_delta", TextDelta(index, piece)));
            ++deltas;
        }
        events.append(Event("content_block_stop", QJsonObject{{"type", "content_block_stop"}, {"index", index}}));
        return true;
    };
    if (!textBlock(0, halves.value(0)))
        return events;
    // A ping and a tool block stand between the two halves; a client has to pass over both without
    // losing its text. The tool's delta does not count towards `deltas`.
    events.append(Event("ping", QJsonObject{{"type", "ping"}}));
    events.append(Event("content_block_start",
        QJsonObject{{"type", "content_block_start"}, {"index", 1},
            {"content_block",
                QJsonObject{{"type", "tool_use"}, {"id", "toolu_01"}, {"name", "noop"}, {"input", QJsonObject{}}}}}));
    events.append(Event("content_block_delta",
        QJsonObject{{"type", "content_block_delta"}, {"index", 1},
            {"delta", QJsonObject{{"type", "input_json_delta"}, {"partial_json", "{}"}}}}));
    events.append(Event("content_block_stop", QJsonObject{{"type", "content_block_stop"}, {"index", 1}}));
    if (!textBlock(2, halves.value(1)))
        return events;
    events.append(Event("message_delta",
        QJsonObject{{"type", "message_delta"},
            {"delta",
                QJsonObject{{"stop_reason",
                                reply.withoutStopReason ? QJsonValue(QJsonValue::Null) : QJsonValue(reply.stopReason)},
                    {"stop_sequence", QJsonValue::Null}}},
            {"usage", QJsonObject{{"output_tokens", reply.outputTokens}}}}));
    events.append(Event("message_stop", QJsonObject{{"type", "message_stop"}}));
    return events;
}

void AiHost::Answer(QSslSocket* socket, const RecordedRequest& request)
{
    // A body that is not a JSON object gives an empty one, so the model is empty and the answer is
    // sent whole.
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QByteArray model = body.value("model").toString().toUtf8();
    Reply reply;
    // Queued replies are used up by /v1/messages alone; token counts and unknown paths leave the
    // queue as it is.
    if (request.path == "/v1/messages/count_tokens")
        reply = m_count;
    else if (request.path == "/v1/messages")
        reply = m_queue.isEmpty() ? m_default : m_queue.dequeue();
    else
        reply = Reply::Status(404, "not_found_error", "Not found", {});

    // Sends a complete response with its exact length and then closes, as each connection serves
    // one request.
    const auto respond
        = [socket](int status, const QByteArray& type, const QByteArray& payload, const QByteArray& extraHeaders = {}) {
              socket->write("HTTP/1.1 " + QByteArray::number(status) + " " + ReasonPhrase(status)
                  + "\r\ncontent-type: " + type + "\r\ncontent-length: " + QByteArray::number(payload.size())
                  + "\r\nrequest-id: req_01\r\n" + extraHeaders + "connection: close\r\n\r\n" + payload);
              socket->disconnectFromHost();
          };

    switch (reply.kind) {
    // Nothing is written and the socket stays open, so the client waits until its own timeout or
    // until either side closes.
    case Reply::Kind::Stall:
        return;
    // Closes without a single response byte, though the request has been recorded.
    case Reply::Kind::Drop:
        socket->disconnectFromHost();
        return;
    case Reply::Kind::Count:
        respond(200, "application/json", Compact(QJsonObject{{"input_tokens", reply.count}}));
        return;
    case Reply::Kind::Status: {
        const QByteArray payload = Compact(QJsonObject{{"type", "error"},
            {"error",
                QJsonObject{{"type", QString::fromUtf8(reply.errorType)},
                    {"message", QString::fromUtf8(reply.errorMessage)}}}});
        respond(reply.status, "application/json", payload,
            reply.retryAfter.isEmpty() ? QByteArray() : "retry-after: " + reply.retryAfter + "\r\n");
        return;
    }
    case Reply::Kind::Answer:
        // Only a JSON true asks for a stream; a missing member or the string "true" gets the whole
        // answer.
        if (body.value("stream").toBool())
            WriteStream(socket, reply, model);
        else
            respond(200, "application/json", SingleBody(reply, model));
        return;
    // The headers go out at once, then the body one byte per piece. In a stream the chunk sizes
    // are split too, so a reader meets half-finished framing as well as half-finished events.
    case Reply::Kind::Trickle: {
        QByteArray bytes;
        if (body.value("stream").toBool()) {
            socket->write(StreamHeaders);
            for (const QByteArray& event : StreamEvents(reply, model))
                bytes += Chunk(event);
            bytes += "0\r\n\r\n";
        } else {
            bytes = SingleBody(reply, model);
            socket->write("HTTP/1.1 200 OK\r\ncontent-type: application/json\r\ncontent-length: "
                + QByteArray::number(bytes.size()) + "\r\nconnection: close\r\n\r\n");
        }
        // The lambda keeps its own copy of the bytes and its position, because it runs long after
        // this method has returned. An empty piece at the end makes the Pump close the connection.
        new Pump(socket, reply.pace,
            [bytes, at = qsizetype(0)]() mutable { return at < bytes.size() ? bytes.mid(at++, 1) : QByteArray(); });
        return;
    }
    case Reply::Kind::Flood:
        WriteFlood(socket, reply, body.value("stream").toBool());
        return;
    }
}

// Sends far more than a client should accept while holding about one piece at a time, as the
// lambdas make bytes on demand. Without a stream each kind of flood becomes one huge JSON body.
void AiHost::WriteFlood(QSslSocket* socket, const Reply& reply, bool stream)
{
    constexpr qsizetype Piece = 64 * 1024;
    const qint64 total = reply.floodBytes;
    if (reply.flood == Reply::Flood::Body || !stream) {
        socket->write("HTTP/1.1 200 OK\r\ncontent-type: application/json\r\ncontent-length: "
            + QByteArray::number(std::max<qint64>(total, 0)) + "\r\nconnection: close\r\n\r\n");
        // Opens a JSON string that is never closed, so the body cannot be parsed however much of
        // it is read.
        const QByteArray opening("{\"content\":[{\"type\":\"text\",\"text\":\"");
        new Pump(socket, reply.pace, [opening, total, sent = qint64(0)]() mutable {
            if (sent >= total)
                return QByteArray();
            QByteArray piece = sent == 0 ? opening : QByteArray();
            piece += QByteArray(Piece, 'a');
            // Cuts the last piece so that the bytes sent match content-length. For a total of
            // 100000 the first piece is 35 + 65536 = 65571 bytes and the second is cut to 34429.
            piece.truncate(qsizetype(std::min<qint64>(piece.size(), total - sent)));
            sent += piece.size();
            return piece;
        });
        return;
    }
    socket->write(StreamHeaders);
    QByteArray start;
    // Deltas need a message and a text block opened before them; pings need nothing. The Line
    // flood starts "data: " and then sends no line break, so its one line never ends.
    if (reply.flood == Reply::Flood::Deltas)
        start = Chunk(Event("message_start",
                    QJsonObject{{"type", "message_start"},
                        {"message", QJsonObject{{"usage", QJsonObject{{"input_tokens", 10}}}}}}))
            + Chunk(Event("content_block_start",
                QJsonObject{{"type", "content_block_start"}, {"index", 0},
                    {"content_block", QJsonObject{{"type", "text"}, {"text", ""}}}}));
    else if (reply.flood == Reply::Flood::Line)
        start = Chunk("data: ");
    QByteArray repeated;
    switch (reply.flood) {
    case Reply::Flood::Deltas:
        repeated = Chunk(Event("content_block_delta", TextDelta(0, QString(1000, u'x'))));
        break;
    case Reply::Flood::Pings:
        repeated = Chunk(Event("ping", QJsonObject{{"type", "ping"}}));
        break;
    case Reply::Flood::Line:
        repeated = Chunk(QByteArray(Piece, 'y'));
        break;
    case Reply::Flood::Body:
        break;
    }
    // `sent` counts chunk framing too, and pieces go out whole, so the flood can pass the total by
    // less than one piece. Line with a total of 100000 sends 65556 and then 65545 bytes. A
    // negative total goes on until the connection closes. No last chunk is written, so the body
    // breaks off.
    new Pump(socket, reply.pace, [start, repeated, total, sent = qint64(0)]() mutable {
        if (total >= 0 && sent >= total)
            return QByteArray();
        QByteArray piece = sent == 0 ? start : QByteArray();
        piece += repeated;
        sent += piece.size();
        return piece;
    });
}

void AiHost::WriteStream(QSslSocket* socket, const Reply& reply, const QByteArray& model)
{
    socket->write("HTTP/1.1 200 OK\r\ncontent-type: text/event-stream\r\ncache-control: no-cache\r\n"
                  "transfer-encoding: chunked\r\nrequest-id: req_01\r\nconnection: close\r\n\r\n");
    for (const QByteArray& event : StreamEvents(reply, model)) {
        // Must be tested before Chunk, which would turn an empty event into a proper end of the
        // body instead of a break.
        if (event.isEmpty()) {
            // Dropped inside the stream: no last chunk.
            socket->flush();
            socket->disconnectFromHost();
            return;
        }
        socket->write(Chunk(event));
    }
    // The zero-size chunk marks the body as complete, which is how a client tells this close from
    // a drop.
    socket->write("0\r\n\r\n");
    socket->disconnectFromHost();
}

} // namespace aihost
