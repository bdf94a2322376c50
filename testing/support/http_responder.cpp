/*
 * Answers HTTP requests on the loopback address with responses chosen in advance, including slow,
 * chunked, wrongly measured or absent ones. Each connection has a buffer that collects bytes until
 * a whole request is there; the handler then yields a response or none, and the body goes out at
 * once or in timed pieces. It all runs on signals and timers, so the event loop must turn for
 * anything to be accepted or sent.
 */
#include "testsupport/http_responder.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace testsupport {
namespace {

QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    // Any other code still gets a phrase, so the status line keeps its three parts.
    default:
        return "Status";
    }
}

} // namespace

HttpResponder::HttpResponder(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpResponder::Accept);
    // Port 0 lets the system pick a free port, so several responders can run side by side.
    m_server.listen(QHostAddress::LocalHost, 0);
    SetResponse({});
}

HttpResponder::~HttpResponder()
{
    m_server.close();
    // The sockets are children and go with this object; they must not call back into it.
    for (auto it = m_buffers.cbegin(); it != m_buffers.cend(); ++it) {
        // abort() emits disconnected, whose handler would remove the entry from m_buffers in the
        // middle of this loop.
        it.key()->disconnect(this);
        it.key()->abort();
    }
}

QUrl HttpResponder::Url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(Port()).arg(path));
}

void HttpResponder::SetResponse(Response response)
{
    // The handler holds its own copy, and the new response applies from the next complete request;
    // a body already being sent in pieces keeps the old one.
    m_handler = [response](const Request&) { return std::optional<Response>(response); };
}

void HttpResponder::NeverAnswer()
{
    // The empty optional makes ReadFrom stop after counting and announcing the request, with the
    // connection left open.
    m_handler = [](const Request&) { return std::optional<Response>(); };
}

void HttpResponder::Accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        m_buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { ReadFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
        // Bytes may have arrived before readyRead was connected. The buffer must be inserted by
        // now, since ReadFrom gives up without one.
        ReadFrom(socket);
    }
}

void HttpResponder::ReadFrom(QTcpSocket* socket)
{
    auto it = m_buffers.find(socket);
    if (it == m_buffers.end())
        return;
    QByteArray& buffer = it.value();
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;

    Request request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    // With a header end at 35 and a content-length of 5, 35 + 4 + 5 = 44 bytes are needed. Until
    // then the buffer is kept and the head is parsed again on the next read.
    if (buffer.size() < headerEnd + 4 + length)
        return;
    request.body = buffer.mid(headerEnd + 4, length);
    buffer.clear();

    ++m_requestCount;
    m_lastRequest = request;
    // The response is fixed before the signal, so a slot that changes it affects the next request
    // only.
    const std::optional<Response> response = m_handler(request);
    Q_EMIT requestReceived();
    if (!response)
        return;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response->status) + ' ' + ReasonPhrase(response->status) + "\r\n";
    out += "Content-Type: " + response->contentType + "\r\n";
    // Chunked wins over a declared length. A declaredLength may differ from the body's size; with
    // neither, only the close marks the end.
    if (response->chunked)
        out += "Transfer-Encoding: chunked\r\n";
    else if (response->declareLength)
        out += "Content-Length: " + QByteArray::number(response->declaredLength.value_or(response->body.size()))
            + "\r\n";
    for (const auto& [name, value] : response->headers)
        out += name + ": " + value + "\r\n";
    out += "Connection: close\r\n\r\n";
    socket->write(out);
    SendBody(socket, *response, 0);
}

void HttpResponder::SendBody(QTcpSocket* socket, Response response, qint64 offset)
{
    const qint64 piece = response.pieceBytes > 0 ? response.pieceBytes : response.body.size();
    const QByteArray bytes = response.body.mid(offset, piece);
    // An empty chunk would end the body early, so it is skipped. Sizes are hexadecimal: 26 bytes
    // are announced as 1a.
    if (response.chunked && !bytes.isEmpty())
        socket->write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
    else if (!response.chunked)
        socket->write(bytes);
    // A body of 10 with pieces of 4 goes out as 4, 4 and 2; next is then 12 and the sending ends.
    const qint64 next = offset + piece;
    if (next < response.body.size()) {
        // The socket may be gone by then: the client hung up.
        QPointer<QTcpSocket> alive(socket);
        QTimer::singleShot(response.pieceInterval, this, [this, alive, response, next] {
            if (alive)
                SendBody(alive.data(), response, next);
        });
        return;
    }
    if (response.chunked)
        socket->write("0\r\n\r\n");
    // disconnectFromHost lets pending bytes go out before it closes.
    if (!response.holdOpenAfterBody)
        socket->disconnectFromHost();
}

} // namespace testsupport
