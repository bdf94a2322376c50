#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests of HTTP clients: each request is answered by
// a handler, or held open without an answer to play a server that hangs. One request per
// connection; the connection closes after the answer. An answer may also play a faulty
// server: declare a length its body does not have, or none, deliver its body in timed pieces,
// or stop and hold the connection open.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

class QTcpSocket;

namespace testsupport {

class HttpResponder : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray path;                       // with the query, as sent
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/plain; charset=utf-8";
        // Further header lines, such as a redirect's Location.
        QList<std::pair<QByteArray, QByteArray>> headers{};
        // The Content-Length to declare in place of the body's size; no Content-Length at
        // all when declareLength is false (the closing connection then ends the body).
        std::optional<qint64> declaredLength{};
        bool declareLength = true;
        // The body in chunked transfer coding (one chunk per piece), without Content-Length.
        bool chunked = false;
        // The body in pieces of this many bytes with this pause before each further one;
        // 0 sends it whole.
        qint64 pieceBytes = 0;
        std::chrono::milliseconds pieceInterval{0};
        // After the body the connection stays open, as a server that stopped mid-way.
        bool holdOpenAfterBody = false;
    };
    // None holds the connection open without answering.
    using Handler = std::function<std::optional<Response>(const Request&)>;

    // Listens on a free loopback port at once; IsListening() tells whether that worked.
    explicit HttpResponder(QObject* parent = nullptr);
    ~HttpResponder() override;

    bool IsListening() const { return m_server.isListening(); }
    quint16 Port() const { return m_server.serverPort(); }
    // http://127.0.0.1:PORT/path
    QUrl Url(const QString& path) const;

    void SetHandler(Handler handler) { m_handler = std::move(handler); }
    // Answers every request the same way.
    void SetResponse(Response response);
    // Holds every request open without answering.
    void NeverAnswer();

    int RequestCount() const { return m_requestCount; }
    const Request& LastRequest() const { return m_lastRequest; }

Q_SIGNALS:
    void requestReceived();

private:
    void Accept();
    void ReadFrom(QTcpSocket* socket);
    void SendBody(QTcpSocket* socket, Response response, qint64 offset);

    QTcpServer m_server;
    Handler m_handler;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    int m_requestCount = 0;
    Request m_lastRequest;
};

} // namespace testsupport
