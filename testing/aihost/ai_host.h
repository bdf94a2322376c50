#pragma once
// A loopback stand-in for the Messages API over HTTPS (QSslServer on 127.0.0.1, a port of its
// own): POST /v1/messages answered whole or as server-sent events (as the request's "stream"
// asks), POST /v1/messages/count_tokens, error statuses with the service's JSON error body,
// and the faults a client must live through (an error event or a dropped connection inside a
// stream, a request never answered, a connection closed once the request arrived), and those of
// a host that means harm: an answer sent one byte at a time, pings without end, a gigabyte of
// text deltas, of one stream line or of a body, each written only as fast as the client takes
// it, so the host itself holds little. Every request is recorded as it came. It shares no code
// with the client.

#include "testsupport/test_pki.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QSet>
#include <QSslServer>
#include <QString>

#include <chrono>
#include <utility>

class QSslSocket;

namespace aihost {

struct RecordedRequest {
    QByteArray method;
    QByteArray path;
    // Names in lower case, in the order they came.
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The value of the first header of that name (any case); empty when absent.
    QByteArray Header(const QByteArray& name) const;
    bool HasHeader(const QByteArray& name) const;
};

// One answer of the host.
struct Reply {
    enum class Kind { Answer, Status, Stall, Drop, Count, Trickle, Flood };
    Kind kind = Kind::Answer;
    // Trickle: the answer (whole or streamed, as asked) one byte each `pace`, after its headers.
    // Flood: `flood` without pause (or `pace` apart), `floodBytes` of it, -1 without end.
    enum class Flood { Deltas, Pings, Line, Body };
    Flood flood = Flood::Deltas;
    qint64 floodBytes = qint64(1) << 30;
    std::chrono::milliseconds pace{0};

    // Answer: the model's text (split over two text blocks around a tool block, or over several
    // deltas of two text blocks), its stop reason and usage.
    QString text;
    QString stopReason = QStringLiteral("end_turn");
    bool withoutStopReason = false;
    qint64 inputTokens = 1200;
    qint64 outputTokens = 340;
    // A whole answer without its usage member, as the service may send it.
    bool withoutUsage = false;
    // A stream ends after this many text deltas with an error event, or by closing the
    // connection (-1: neither).
    int errorEventAfter = -1;
    int dropAfter = -1;

    // Status: the status, the error body's type and message, and retry-after when not empty.
    int status = 200;
    QByteArray errorType;
    QByteArray errorMessage;
    QByteArray retryAfter;

    // Count: the input tokens of /count_tokens.
    qint64 count = 0;

    static Reply Answer(QString text, QString stopReason = QStringLiteral("end_turn"));
    static Reply Status(int status, QByteArray errorType, QByteArray errorMessage, QByteArray retryAfter = "0");
    static Reply Stall();
    static Reply Drop();
    static Reply Count(qint64 count);
    static Reply Trickle(std::chrono::milliseconds pace);
    static Reply Flooding(Flood flood, qint64 bytes = qint64(1) << 30, std::chrono::milliseconds pace = {});
};

class AiHost : public QObject {
    Q_OBJECT
public:
    // Serves with the certificate (chain and key in PEM).
    explicit AiHost(const testsupport::PemCertificate& certificate, QObject* parent = nullptr);
    ~AiHost() override;

    bool Listen();
    quint16 Port() const { return m_server.serverPort(); }
    // https://localhost:PORT
    QString BaseAddress() const;

    // Requests to /v1/messages take the queued replies first, then the default (an answer).
    void SetDefault(Reply reply) { m_default = std::move(reply); }
    void Enqueue(Reply reply) { m_queue.enqueue(std::move(reply)); }
    // The reply to /v1/messages/count_tokens (a count of 1234 unless set).
    void SetCountReply(Reply reply) { m_count = std::move(reply); }

    const QList<RecordedRequest>& Requests() const { return m_requests; }
    int CountRequests(const QByteArray& path) const;

    // The stream's events for an answer, as the host writes them (for tests of readers).
    static QList<QByteArray> StreamEvents(const Reply& reply, const QByteArray& model);
    static QByteArray SingleBody(const Reply& reply, const QByteArray& model);
    // A plain answer in the shape the analysis asks for.
    static QString DefaultAnswerText();

Q_SIGNALS:
    void requestReceived();

private:
    void Accept();
    void ReadFrom(QSslSocket* socket);
    void Answer(QSslSocket* socket, const RecordedRequest& request);
    void WriteStream(QSslSocket* socket, const Reply& reply, const QByteArray& model);
    void WriteFlood(QSslSocket* socket, const Reply& reply, bool stream);

    QSslServer m_server;
    QHash<QSslSocket*, QByteArray> m_buffers;
    QSet<QSslSocket*> m_continued;
    QList<RecordedRequest> m_requests;
    QQueue<Reply> m_queue;
    Reply m_default;
    Reply m_count;
};

} // namespace aihost
