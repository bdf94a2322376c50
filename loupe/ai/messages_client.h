#pragma once
// Our client of the Anthropic Messages API over QNetworkAccessManager: one message created
// whole or streamed as server-sent events, and the input tokens of a message counted.
//
//   POST {base}/v1/messages               {"model", "max_tokens", "messages": [one user], "stream"}
//   POST {base}/v1/messages/count_tokens  {"model", "messages": [one user]}
//
// with x-api-key (or Authorization: Bearer for an auth token), anthropic-version and the extra
// headers of the options. Each client has a network manager of its own, so its proxy (the
// system's, none, or an explicit one with Basic credentials) never touches the rest of the
// application. TLS peers are always verified; the options may name the authorities to trust.
//
// A request is tried again, up to MaxRetries more times, after 408, 409, 429 and 5xx answers and
// connection failures, waiting as retry-after says or backing off; never once a stream has
// delivered an event. Timeout limits each attempt from its start to its end, a streamed answer
// included, however its pieces come (one byte at a time, pings without end), and ends it with a
// platform::OperationCanceled the caller's token did not cause. What the service sends is
// bounded (MaxBodySize, ServerSentEventReader::MaxEventSize, and a streamed answer by the
// output limit asked for): past a bound the attempt ends with ApiReplyTooLargeError. Failures
// are those of messages_api_errors.h. Nothing here logs a credential, a header value or a body.
//
// Lives on the thread that made it, like its network manager.

#include "loupe/ai/messages_api_errors.h"
#include "loupe/loupe_export.h"
#include "platform/cancellation.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QSslConfiguration>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;
class QNetworkRequest;

namespace loupe {

enum class ApiProxyMode {
    System,   // the system's proxy settings, asked for every request
    None,     // a direct connection
    Explicit, // ProxyHost:ProxyPort, with Basic credentials when ProxyUser is given
};

struct LOUPE_EXPORT MessagesClientOptions {
    QString BaseAddress;
    qint32 MaxRetries = 2;
    std::chrono::milliseconds Timeout = std::chrono::minutes(10);
    // Kept with the options for whoever reads them; the client does not depend on it.
    bool ClientOption = true;
    // Exactly one of the two is sent.
    std::optional<QString> ApiKey;
    std::optional<QString> AuthToken;
    QList<std::pair<QByteArray, QByteArray>> ExtraHeaders;
    ApiProxyMode ProxyMode = ApiProxyMode::System;
    QString ProxyHost;
    quint16 ProxyPort = 0;
    std::optional<QString> ProxyUser;
    QString ProxyPassword;
    // The TLS configuration of every request; none means the system's authorities.
    std::optional<QSslConfiguration> Tls;
};

// One turn of a conversation sent whole.
struct LOUPE_EXPORT MessageTurn {
    enum class Role { User, Assistant };
    Role TurnRole = Role::User;
    QString Text;
    bool operator==(const MessageTurn&) const = default;
};

// One user message (Prompt), or, when Turns is not empty, those turns in order instead; the
// system text goes before them when there is one. A request without either is sent as it
// always was.
struct LOUPE_EXPORT MessageRequest {
    QString Model;
    qint64 MaxTokens = 0;
    QString Prompt;
    std::optional<QString> System;
    QList<MessageTurn> Turns;
};

struct LOUPE_EXPORT MessageContentBlock {
    QString Type;
    QString Text; // text blocks only
    bool operator==(const MessageContentBlock&) const = default;
};

struct LOUPE_EXPORT MessageResponse {
    QList<MessageContentBlock> Content;
    std::optional<QString> StopReason;
    qint64 InputTokens = 0;
    qint64 OutputTokens = 0;
};

// One event of a streamed message. An error event is not an event: the stream fails with an
// ApiServiceError carrying the service's text.
struct LOUPE_EXPORT MessageStreamEvent {
    enum class Kind {
        MessageStart,
        ContentBlockStart,
        ContentBlockDelta,
        ContentBlockStop,
        MessageDelta,
        MessageStop,
        Ping,
        Other
    };
    Kind EventKind = Kind::Other;
    // message_start: the started message's usage.
    qint64 InputTokens = 0;
    // content_block_delta: the text of a text delta; none for other deltas.
    std::optional<QString> Text;
    // message_delta: the stop reason (none when null or missing) and the usage.
    std::optional<QString> StopReason;
    qint64 OutputTokens = 0;
    bool operator==(const MessageStreamEvent&) const = default;
};

using MessageStreamHandler = std::function<void(const MessageStreamEvent&)>;

class LOUPE_EXPORT MessagesClient {
public:
    static constexpr const char* ApiVersion = "2023-06-01";
    static constexpr const char* MessagesPath = "/v1/messages";
    static constexpr const char* CountTokensPath = "/v1/messages/count_tokens";
    static constexpr std::chrono::seconds LongestRetryAfter{60};
    // A whole answer (or error) body: the longest output limit (64,000 tokens of a few
    // characters each), JSON-escaped, stays under a few megabytes.
    static constexpr qint64 MaxBodySize = 16 * 1024 * 1024;
    // A streamed answer's text: the output limit asked for times this, plus AnswerSlack. A
    // token is a few characters; this many is a margin no honest answer reaches.
    static constexpr qint64 AnswerCharactersPerToken = 16;
    static constexpr qint64 AnswerSlack = 64 * 1024;
    // What the network layer buffers of an answer before we take it.
    static constexpr qint64 ReplyReadBufferSize = 1024 * 1024;

    explicit MessagesClient(MessagesClientOptions options);
    ~MessagesClient();
    MessagesClient(const MessagesClient&) = delete;
    MessagesClient& operator=(const MessagesClient&) = delete;

    const MessagesClientOptions& Options() const { return m_options; }

    QCoro::Task<MessageResponse> CreateAsync(MessageRequest request, platform::CancellationToken token);
    // Calls the handler for each event as it arrives, until message_stop; a stream that ends
    // before it is an ApiConnectionError. An exception of the handler ends the stream and
    // leaves this call.
    QCoro::Task<void> StreamAsync(
        MessageRequest request, MessageStreamHandler handler, platform::CancellationToken token);
    QCoro::Task<qint64> CountTokensAsync(QString model, QString prompt, platform::CancellationToken token);

    // The request bodies, members in this order.
    static QByteArray MessagesBody(const MessageRequest& request, bool stream);
    static QByteArray CountTokensBody(const QString& model, const QString& prompt);
    // One event's data as the stream handler sees it; an error event throws ApiServiceError.
    static MessageStreamEvent ReadStreamEvent(const QByteArray& name, const QByteArray& data);
    static MessageResponse ReadResponse(const QByteArray& body);
    // The wait before retry number `retry` (0 for the first): retry-after in seconds or as an
    // HTTP date when it is given and at most LongestRetryAfter, else 0.5 s doubled per retry up
    // to 8 s, less up to a quarter by `jitter` (0 to 1).
    static std::chrono::milliseconds RetryDelay(
        int retry, const QByteArray& retryAfter, const QDateTime& now, double jitter);

private:
    struct Exchange;
    // `maxTokens`: the output limit the request asks for, which bounds a streamed answer.
    QCoro::Task<QByteArray> PostAsync(QByteArray path, QByteArray body, qint64 maxTokens, MessageStreamHandler handler,
        platform::CancellationToken token);
    QCoro::Task<std::shared_ptr<Exchange>> AttemptAsync(QByteArray path, QByteArray body, qint64 maxTokens,
        MessageStreamHandler handler, platform::CancellationToken token);
    QNetworkRequest BuildRequest(const QByteArray& path) const;

    MessagesClientOptions m_options;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace loupe
