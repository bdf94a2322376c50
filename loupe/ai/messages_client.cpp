/*
 * Sends JSON requests to the message service and turns the replies into values, stream events or
 * typed failures. The public calls build a body and await PostAsync, which owns the retry loop and
 * classifies each outcome. It runs AttemptAsync once per try, and the two communicate through a
 * fresh Exchange that the reply's signal handlers fill. A non-empty handler selects streaming,
 * where events are delivered during the attempt; without one the collected body is returned and
 * parsed after the loop, so an unreadable answer is not retried.
 */
#include "loupe/ai/messages_client.h"

#include "loupe/ai/ai_settings_store.h"
#include "loupe/ai/server_sent_events.h"

#include "keel/net/reply_finished.h"

#include "platform/async.h"
#include "platform/json.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace loupe {

using platform::Json;

namespace {

// A reply can still be inside one of its own signals when its owner lets go, so deletion waits for
// the event loop.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// Asks the system's settings for every request of this one manager; the application's own
// proxy settings stay as they are.
class SystemProxies : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        return QNetworkProxyFactory::systemProxyForQuery(query);
    }
};

Json UserMessages(const QString& prompt)
{
    Json message = Json::object();
    message["role"] = "user";
    message["content"] = prompt;
    return Json::array({message});
}

Json TurnMessages(const QList<MessageTurn>& turns)
{
    Json messages = Json::array();
    for (const MessageTurn& turn : turns) {
        Json message = Json::object();
        message["role"] = turn.TurnRole == MessageTurn::Role::Assistant ? "assistant" : "user";
        message["content"] = turn.Text;
        messages.push_back(std::move(message));
    }
    return messages;
}

QByteArray Compact(const Json& value)
{
    return QByteArray::fromStdString(value.dump());
}

// Treats a non-object, a missing member and a JSON null alike, as nullptr. The pointer refers into
// the given object and is valid only while that object lives unchanged.
const Json* Member(const Json& object, const char* name)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(name);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// Missing or null usage counts as 0 tokens, as does a count that yields no value, so callers
// cannot tell "not reported" from zero.
qint64 UsageTokens(const Json& owner, const char* name)
{
    const Json* usage = Member(owner, "usage");
    return usage == nullptr ? 0 : platform::ReadInt64(platform::RequireObject(*usage, "usage"), name).value_or(0);
}

// PostAsync uses the kind to decide about retries as well as to report it: SecureConnection stops
// them, and ProxyTunnel marks a request as never having reached the service.
HttpRequestErrorKind KindOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::HostNotFoundError:
        return HttpRequestErrorKind::NameResolution;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TimeoutError:
        return HttpRequestErrorKind::Connection;
    case QNetworkReply::SslHandshakeFailedError:
        return HttpRequestErrorKind::SecureConnection;
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return HttpRequestErrorKind::ProxyTunnel;
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure:
        return HttpRequestErrorKind::Protocol;
    default:
        return HttpRequestErrorKind::Unknown;
    }
}

// "Sun, 06 Nov 1994 08:49:37 GMT" (RFC 9110, section 5.6.7); invalid otherwise.
QDateTime HttpDate(const QByteArray& text)
{
    QDateTime at
        = QLocale::c().toDateTime(QString::fromLatin1(text), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    // The quoted 'GMT' is matched as plain text and sets no zone, so the parsed value counts as
    // local time. This keeps the clock reading and declares it UTC; without it the wait would be
    // off by the local offset.
    if (at.isValid())
        at.setTimeSpec(Qt::UTC);
    return at;
}

} // namespace

// The state of one attempt. It is held by shared_ptr because the signal lambdas and the awaiting
// coroutines use it together, and a new one per attempt keeps partial bodies and flags out of the
// next try.
struct MessagesClient::Exchange {
    int status = 0; // 0: no answer arrived
    QByteArray body;
    // The characters of text a stream has delivered, and how many it may.
    qint64 answerLength = 0;
    qint64 answerLimit = 0;
    qint64 maxTokens = 0;
    QByteArray retryAfter;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    bool sent = false;
    bool timedOut = false;
    // Set once an event has been read from the stream; from then on a retry could deliver the same
    // text twice.
    bool sawEvent = false;
    bool streamEnded = false;
    // Thrown by the handler or carried by an error event.
    std::exception_ptr failure;
    ServerSentEventReader reader;
};

MessagesClient::MessagesClient(MessagesClientOptions options)
    : m_options(std::move(options))
    , m_network(std::make_unique<QNetworkAccessManager>())
{
    // The proxy is set on this manager only. In the System case the manager takes ownership of the
    // factory, so the bare new needs no matching delete.
    switch (m_options.ProxyMode) {
    case ApiProxyMode::System:
        m_network->setProxyFactory(new SystemProxies);
        break;
    case ApiProxyMode::None:
        m_network->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        break;
    case ApiProxyMode::Explicit: {
        QNetworkProxy proxy(QNetworkProxy::HttpProxy, m_options.ProxyHost, m_options.ProxyPort);
        if (m_options.ProxyUser) {
            proxy.setUser(*m_options.ProxyUser);
            proxy.setPassword(m_options.ProxyPassword);
        }
        m_network->setProxy(proxy);
        break;
    }
    }
}

// Defined here because the header only forward-declares QNetworkAccessManager, and unique_ptr
// needs the complete type to delete it.
MessagesClient::~MessagesClient() = default;

QByteArray MessagesClient::MessagesBody(const MessageRequest& request, bool stream)
{
    Json body = Json::object();
    body["model"] = request.Model;
    body["max_tokens"] = request.MaxTokens;
    if (request.System)
        body["system"] = *request.System;
    body["messages"] = request.Turns.isEmpty() ? UserMessages(request.Prompt) : TurnMessages(request.Turns);
    body["stream"] = stream;
    return Compact(body);
}

QByteArray MessagesClient::CountTokensBody(const QString& model, const QString& prompt)
{
    Json body = Json::object();
    body["model"] = model;
    body["messages"] = UserMessages(prompt);
    return Compact(body);
}

// Blocks of other types stay in Content with their type and an empty text, so positions match the
// service's list. Format errors leave as ApiServiceError, the type callers handle for a failed
// service.
MessageResponse MessagesClient::ReadResponse(const QByteArray& body)
{
    try {
        const Json root = platform::ParseJson(body);
        platform::RequireObject(root, "message");
        MessageResponse response;
        if (const Json* content = Member(root, "content")) {
            for (const Json& block : platform::RequireArray(*content, "content")) {
                platform::RequireObject(block, "content block");
                MessageContentBlock item{platform::ReadString(block, "type").value_or(QString()), {}};
                if (item.Type == QLatin1String("text"))
                    item.Text = platform::ReadString(block, "text").value_or(QString());
                response.Content.append(item);
            }
        }
        response.StopReason = platform::ReadString(root, "stop_reason");
        response.InputTokens = UsageTokens(root, "input_tokens");
        response.OutputTokens = UsageTokens(root, "output_tokens");
        return response;
    } catch (const platform::FormatError& e) {
        throw ApiServiceError(QStringLiteral("The service's answer could not be read: %1").arg(e.Message()));
    }
}

// Converts one raw event without keeping state. Unknown types come back as Kind::Other instead of
// failing, so the stream survives event types this code does not know. The ApiServiceError for an
// error event passes the FormatError handler below untouched.
MessageStreamEvent MessagesClient::ReadStreamEvent(const QByteArray& name, const QByteArray& data)
{
    using Kind = MessageStreamEvent::Kind;
    Json root;
    try {
        root = platform::ParseJson(data);
    } catch (const platform::FormatError& e) {
        throw ApiServiceError(QStringLiteral("The stream held an event that could not be read: %1").arg(e.Message()));
    }
    try {
        // The type inside the data wins; the event name is only the fallback when the data has
        // none.
        const QString type = root.is_object() ? platform::ReadString(root, "type").value_or(QString::fromUtf8(name))
                                              : QString::fromUtf8(name);
        MessageStreamEvent event;
        if (type == QLatin1String("error")) {
            const Json* error = Member(root, "error");
            const QString text = error != nullptr && error->is_object()
                ? platform::ReadString(*error, "message").value_or(QString())
                : QString();
            throw ApiServiceError(text.trimmed().isEmpty() ? QStringLiteral("The stream reported an error.") : text);
        }
        if (type == QLatin1String("message_start")) {
            event.EventKind = Kind::MessageStart;
            if (const Json* message = Member(root, "message"))
                event.InputTokens = UsageTokens(*message, "input_tokens");
        } else if (type == QLatin1String("content_block_start")) {
            event.EventKind = Kind::ContentBlockStart;
        } else if (type == QLatin1String("content_block_delta")) {
            event.EventKind = Kind::ContentBlockDelta;
            // Other delta kinds leave Text unset, so they reach the handler but do not count
            // towards the answer's length.
            const Json* delta = Member(root, "delta");
            if (delta != nullptr && platform::ReadString(*delta, "type") == QStringLiteral("text_delta"))
                event.Text = platform::ReadString(*delta, "text").value_or(QString());
        } else if (type == QLatin1String("content_block_stop")) {
            event.EventKind = Kind::ContentBlockStop;
        } else if (type == QLatin1String("message_delta")) {
            event.EventKind = Kind::MessageDelta;
            if (const Json* delta = Member(root, "delta"))
                event.StopReason = platform::ReadString(platform::RequireObject(*delta, "delta"), "stop_reason");
            event.OutputTokens = UsageTokens(root, "output_tokens");
        } else if (type == QLatin1String("message_stop")) {
            event.EventKind = Kind::MessageStop;
        } else if (type == QLatin1String("ping")) {
            event.EventKind = Kind::Ping;
        }
        return event;
    } catch (const platform::FormatError& e) {
        throw ApiServiceError(QStringLiteral("The stream held an event that could not be read: %1").arg(e.Message()));
    }
}

std::chrono::milliseconds MessagesClient::RetryDelay(
    int retry, const QByteArray& retryAfter, const QDateTime& now, double jitter)
{
    using std::chrono::milliseconds;
    const QByteArray given = retryAfter.trimmed();
    if (!given.isEmpty()) {
        bool isNumber = false;
        const double seconds = given.toDouble(&isNumber);
        std::optional<qint64> wait;
        // Fractions are accepted: "1.5" gives 1500 ms. Text that is not a finite number is tried
        // as a date, whose wait is its distance from now.
        if (isNumber && std::isfinite(seconds))
            wait = static_cast<qint64>(std::llround(seconds * 1000.0));
        else if (const QDateTime at = HttpDate(given); at.isValid())
            wait = now.msecsTo(at);
        // "0" means an immediate retry. A date already past gives a negative wait, and "120"
        // exceeds the 60 s bound; both fall through to the backoff instead of being clamped.
        if (wait && *wait >= 0 && milliseconds(*wait) <= LongestRetryAfter)
            return milliseconds(*wait);
    }
    // Retries 0 to 4 give 500, 1000, 2000, 4000 and 8000 ms, and later ones stay at 8000. Clamping
    // the exponent keeps the shift in range for any retry number. Jitter only shortens the wait:
    // retry 2 with jitter 0.5 gives 2000 * 0.875 = 1750 ms.
    const qint64 backoff = std::min<qint64>(500LL << std::clamp(retry, 0, 8), 8000);
    return milliseconds(static_cast<qint64>(backoff * (1.0 - 0.25 * std::clamp(jitter, 0.0, 1.0))));
}

QNetworkRequest MessagesClient::BuildRequest(const QByteArray& path) const
{
    QString base = m_options.BaseAddress.trimmed();
    // The path constants start with a slash, so trailing ones are dropped to avoid a doubled
    // separator.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QNetworkRequest request(QUrl(base + QString::fromLatin1(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("accept", "application/json");
    request.setRawHeader("anthropic-version", ApiVersion);
    if (m_options.ApiKey)
        request.setRawHeader("x-api-key", m_options.ApiKey->toUtf8());
    else if (m_options.AuthToken)
        request.setRawHeader("authorization", "Bearer " + m_options.AuthToken->toUtf8());
    // Applied last, so an extra header replaces a header of the same name set above.
    for (const auto& [name, value] : m_options.ExtraHeaders)
        request.setRawHeader(name, value);
    // A redirect is an answer of its own, never followed with the credential.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (m_options.Tls)
        request.setSslConfiguration(*m_options.Tls);
    return request;
}

// Makes one try and reports how it went through the Exchange instead of throwing, which leaves the
// choice between retrying and failing to PostAsync. The parameters are taken by value because the
// coroutine outlives the call that starts it.
QCoro::Task<std::shared_ptr<MessagesClient::Exchange>> MessagesClient::AttemptAsync(
    QByteArray path, QByteArray body, qint64 maxTokens, MessageStreamHandler handler, platform::CancellationToken token)
{
    auto exchange = std::make_shared<Exchange>();
    exchange->maxTokens = maxTokens;
    // For 1000 tokens the bound is 1000 * 16 + 65536 = 81536 characters. A negative limit counts
    // as 0 and still leaves the slack.
    exchange->answerLimit = std::max<qint64>(maxTokens, 0) * AnswerCharactersPerToken + AnswerSlack;
    std::unique_ptr<QNetworkReply, DeleteLater> owner(m_network->post(BuildRequest(path), body));
    QNetworkReply* reply = owner.get();
    // Read as it comes: the network layer holds no more than this meanwhile.
    reply->setReadBufferSize(ReplyReadBufferSize);
    // A zero or negative option becomes 1 ms, so the timer always gets a positive interval.
    const std::chrono::milliseconds timeout = std::max(m_options.Timeout, std::chrono::milliseconds(1));

    // One limit for the whole attempt: a trickle of bytes or pings does not extend it.
    auto* limit = new QTimer(reply);
    limit->setSingleShot(true);
    // The flag is set before the abort, because aborting finishes the reply and the waiting code
    // must be able to tell a time-out from a lost connection.
    QObject::connect(limit, &QTimer::timeout, reply, [exchange, reply] {
        exchange->timedOut = true;
        reply->abort();
    });
    // Separates a connection lost after sending (ApiConnectionError) from a request that never
    // went out (HttpRequestError).
    QObject::connect(reply, &QNetworkReply::requestSent, reply, [exchange] { exchange->sent = true; });

    // The events of a successful stream go to the handler as their bytes arrive; any other
    // answer is collected up to MaxBodySize.
    const auto take = [exchange, reply, handler] {
        // After a failure the remaining bytes are ignored, so the first exception is the one kept
        // and the handler is not called again.
        if (exchange->failure)
            return;
        try {
            // Only a 200 is parsed as events. An error status on a streaming request is collected
            // like any body, so that ApiStatusError::Throw can read the service's message from it.
            const bool streaming = handler && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
            const QByteArray bytes = reply->readAll();
            if (!streaming) {
                // Checked before appending, so the stored body never grows past the bound.
                if (exchange->body.size() + bytes.size() > MaxBodySize)
                    throw ApiReplyTooLargeError(ApiReplyTooLargeError::Part::Body, MaxBodySize);
                exchange->body += bytes;
                return;
            }
            for (const ServerSentEvent& raw : exchange->reader.Feed(bytes)) {
                // Events behind message_stop are dropped, even when they arrived in the same
                // chunk.
                if (exchange->streamEnded)
                    break;
                const MessageStreamEvent event = ReadStreamEvent(raw.Name, raw.Data);
                exchange->sawEvent = true;
                exchange->streamEnded = event.EventKind == MessageStreamEvent::Kind::MessageStop;
                if (event.Text) {
                    // Counts UTF-16 units, as QString does. The check precedes the handler call,
                    // so the delta that crosses the bound is not delivered.
                    exchange->answerLength += event.Text->size();
                    if (exchange->answerLength > exchange->answerLimit)
                        throw ApiReplyTooLargeError(
                            ApiReplyTooLargeError::Part::Answer, exchange->answerLimit, exchange->maxTokens);
                }
                handler(event);
            }
        } catch (...) {
            // An exception must not escape a slot into Qt's event loop. It is stored for PostAsync
            // to rethrow, and the abort ends the wait below.
            exchange->failure = std::current_exception();
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);

    limit->start(timeout);
    {
        platform::AbortOnCancel abortOnCancel(token, reply);
        co_await keel::WaitForFinishedAsync(reply);
    }
    limit->stop();
    // The reply finishes inside its own signal (an abort, say); the callers may end and take
    // the network manager and its replies with them, so they go on from the event loop.
    co_await platform::Delay(std::chrono::milliseconds(0));
    // Takes the bytes still buffered when the reply finished, which may include the final event. A
    // failure raised here is stored in the same way.
    if (reply->isOpen())
        take();

    // Copied out now, because the reply is released when this coroutine ends. An absent status
    // becomes 0, which PostAsync reads as no answer.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    exchange->status = status.isValid() ? status.toInt() : 0;
    exchange->retryAfter = reply->rawHeader("retry-after");
    exchange->error = reply->error();
    exchange->errorText = reply->errorString();
    co_return exchange;
}

// Loops until a try succeeds or its failure is final. The checks run from the most specific cause
// to the least: cancellation, a stored exception and a time-out each abort the reply and so also
// leave a network error behind, which would be misread as a lost connection if the status were
// examined first.
QCoro::Task<QByteArray> MessagesClient::PostAsync(
    QByteArray path, QByteArray body, qint64 maxTokens, MessageStreamHandler handler, platform::CancellationToken token)
{
    const int retries = std::max(m_options.MaxRetries, 0);
    for (int attempt = 0;; ++attempt) {
        token.ThrowIfCancellationRequested();
        const std::shared_ptr<Exchange> exchange = co_await AttemptAsync(path, body, maxTokens, handler, token);
        token.ThrowIfCancellationRequested();
        // A handler's exception, an error event and an exceeded bound end the call at once,
        // without a retry. The time-out below is final too.
        if (exchange->failure)
            std::rethrow_exception(exchange->failure);
        if (exchange->timedOut)
            throw platform::OperationCanceled(QStringLiteral("The request to the AI service timed out after %1 s.")
                                                  .arg(static_cast<double>(m_options.Timeout.count()) / 1000.0));

        std::exception_ptr failure;
        bool retryable = false;
        const int status = exchange->status;
        if (status >= 200 && status <= 299) {
            // A 2xx status alone is not success: the transfer must have ended without error, and a
            // stream must have reached message_stop.
            if (exchange->error == QNetworkReply::NoError && (!handler || exchange->streamEnded)) {
                qCDebug(lcAi).noquote() << "AI service answered" << path << "with" << status;
                co_return exchange->body;
            }
            failure = std::make_exception_ptr(ApiConnectionError(exchange->error == QNetworkReply::NoError
                    ? QStringLiteral("The stream ended before the message was complete.")
                    : exchange->errorText));
            retryable = !exchange->sawEvent;
        } else if (status != 0) {
            // Throw serves here as a factory: its exception is captured, not propagated, so that
            // logging and the retry decision below still apply.
            try {
                ApiStatusError::Throw(status, exchange->body);
            } catch (...) {
                failure = std::current_exception();
            }
            // Other 4xx answers are final, since the same request would be refused again.
            retryable = status == 408 || status == 409 || status == 429 || status >= 500;
        } else if (exchange->sent && KindOf(exchange->error) != HttpRequestErrorKind::ProxyTunnel) {
            failure = std::make_exception_ptr(ApiConnectionError(exchange->errorText));
            retryable = true;
        } else {
            const HttpRequestErrorKind kind = KindOf(exchange->error);
            failure = std::make_exception_ptr(HttpRequestError(kind, exchange->errorText));
            // A peer that fails verification will fail it again.
            retryable = kind != HttpRequestErrorKind::SecureConnection;
        }
        qCInfo(lcAi).noquote() << "AI service request" << path << "failed on attempt" << attempt + 1 << "of"
                               << retries + 1 << "(status" << status << "," << exchange->errorText << ")";
        // attempt counts from 0, so MaxRetries 2 allows attempts 0, 1 and 2: the third failure is
        // rethrown.
        if (!retryable || attempt >= retries)
            std::rethrow_exception(failure);
        co_await platform::Delay(RetryDelay(attempt, exchange->retryAfter, QDateTime::currentDateTimeUtc(),
                                     QRandomGenerator::global()->generateDouble()),
            token);
    }
}

QCoro::Task<MessageResponse> MessagesClient::CreateAsync(MessageRequest request, platform::CancellationToken token)
{
    // Named arguments: g++ 12 may destroy a temporary argument of an awaited coroutine twice
    // when it throws.
    QByteArray path(MessagesPath);
    QByteArray body = MessagesBody(request, false);
    // An empty handler makes the attempt collect the whole body instead of parsing events.
    MessageStreamHandler none;
    const QByteArray answer
        = co_await PostAsync(std::move(path), std::move(body), request.MaxTokens, std::move(none), token);
    co_return ReadResponse(answer);
}

QCoro::Task<void> MessagesClient::StreamAsync(
    MessageRequest request, MessageStreamHandler handler, platform::CancellationToken token)
{
    // An empty handler would select the collecting path, and the call would end without delivering
    // anything, so it is refused first.
    platform::ThrowIfNull(handler, "handler");
    QByteArray path(MessagesPath);
    QByteArray body = MessagesBody(request, true);
    // The returned body is dropped: a stream's content has already gone to the handler.
    co_await PostAsync(std::move(path), std::move(body), request.MaxTokens, std::move(handler), token);
}

QCoro::Task<qint64> MessagesClient::CountTokensAsync(QString model, QString prompt, platform::CancellationToken token)
{
    QByteArray path(CountTokensPath);
    QByteArray body = CountTokensBody(model, prompt);
    MessageStreamHandler none;
    // The 0 stands for no output limit; that bound is checked only for streamed text, and this
    // answer is collected under MaxBodySize.
    const QByteArray answer = co_await PostAsync(std::move(path), std::move(body), 0, std::move(none), token);
    try {
        const Json root = platform::ParseJson(answer);
        const std::optional<qint64> count = platform::ReadInt64(platform::RequireObject(root, "count"), "input_tokens");
        // Thrown only to reach the handler below, so a missing count surfaces as the same
        // ApiServiceError as malformed JSON.
        if (!count)
            throw platform::FormatError(QStringLiteral("The count has no input_tokens."));
        co_return *count;
    } catch (const platform::FormatError& e) {
        throw ApiServiceError(QStringLiteral("The service's count could not be read: %1").arg(e.Message()));
    }
}

} // namespace loupe
