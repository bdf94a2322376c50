/*
 * Fetches the manifest token with one GET, has its signature checked and turns a version
 * comparison into a status. CheckAsync tests configuration and address before any traffic, then
 * cancellation, size and HTTP status, then the signature, and the versions last. The first test
 * that fails ends the check, by an exception for a cancellation and otherwise by a result without
 * a manifest. Overlapping checks share just the options and the network manager.
 */
#include "keel/settings/update_checker.h"

#include "keel/settings/signed_manifest_verifier.h"
#include "keel/settings/stored_file.h"

#include "keel/net/reply_finished.h"

#include "platform/async.h"
#include "platform/errors.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace keel {
namespace {

constexpr const char* NotConfiguredKey = "UpdateNotConfigured";
constexpr const char* NotFoundKey = "UpdateManifestNotFound";
constexpr const char* UnreachableKey = "UpdateServerUnreachable";
constexpr const char* InvalidKey = "UpdateManifestInvalid";
constexpr const char* UpToDateKey = "UpdateUpToDate";
constexpr const char* AvailableKey = "UpdateAvailable";
constexpr const char* RequiredKey = "UpdateRequired";

// The coroutine may resume inside one of the reply's own signals, where deleting the reply at once
// is not allowed; deleteLater leaves it to the event loop.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

UpdateCheckResult Unavailable(const VersionNumber& current, const char* key)
{
    return UpdateCheckResult(UpdateStatus::NotAvailable, current, std::nullopt,
        platform::LocalizedMessage::Create(QString::fromLatin1(key)));
}

UpdateCheckResult Invalid(const VersionNumber& current)
{
    return UpdateCheckResult(UpdateStatus::InvalidManifest, current, std::nullopt,
        platform::LocalizedMessage::Create(QString::fromLatin1(InvalidKey)));
}

// Only the web is asked: a file: or other address must not make the check read local files.
bool IsWebAddress(const QUrl& address)
{
    const QString scheme = address.scheme();
    return address.isValid() && !address.isRelative() && !address.host().isEmpty()
        && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

QString BodyText(const QByteArray& body)
{
    static const QByteArray bom("\xEF\xBB\xBF");
    return QString::fromUtf8(body.startsWith(bom) ? body.mid(bom.size()) : body);
}

} // namespace

// Members are initialised in declaration order, so m_ownNetwork must stay declared before
// m_network, which takes its pointer.
UpdateChecker::UpdateChecker(UpdateCheckOptions options, QNetworkAccessManager* network)
    : m_options(std::move(options))
    , m_ownNetwork(network ? nullptr : std::make_unique<QNetworkAccessManager>())
    , m_network(network ? network : m_ownNetwork.get())
{
}

UpdateChecker::~UpdateChecker() = default;

// Android must be tested before Linux: Qt defines Q_OS_LINUX there too, so an x86-64 Android build
// would otherwise become "linux-x64".
QString UpdateChecker::CurrentPlatformKey()
{
#if defined(Q_OS_ANDROID)
    return QStringLiteral("android");
#elif defined(Q_OS_WIN) && defined(Q_PROCESSOR_X86_64)
    return QStringLiteral("windows-x64");
#elif defined(Q_OS_LINUX) && defined(Q_PROCESSOR_X86_64)
    return QStringLiteral("linux-x64");
#else
    return QStringLiteral("");
#endif
}

QCoro::Task<UpdateCheckResult> UpdateChecker::CheckAsync(VersionNumber current, platform::CancellationToken token)
{
    if (!m_options.IsConfigured())
        co_return Unavailable(current, NotConfiguredKey);
    token.ThrowIfCancellationRequested();
    const QUrl address = m_options.ManifestAddress();
    if (!IsWebAddress(address)) {
        qCInfo(lcSettings).noquote() << "Update manifest address is not an http(s) address:"
                                     << address.toDisplayString();
        co_return Unavailable(current, UnreachableKey);
    }

    // The limit is a source linked to the caller's token; which of the two fired tells a
    // time-out (a status) from a cancellation (an exception).
    const auto limit = platform::CancellationSource::CreateLinked(token);
    if (m_ownNetwork)
        limit->CancelAfter(m_options.Timeout());

    std::unique_ptr<QNetworkReply, DeleteLater> reply(m_network->get(QNetworkRequest(address)));
    // Shared with the lambda because the reply, deleted later, can outlive this coroutine's frame.
    const auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
        [tooLarge, r = reply.get()](qint64 received, qint64) {
            // A body of exactly 1048576 bytes passes; one more byte aborts. The flag is set before
            // abort(), which emits signals at once, so a nested call does not abort again.
            if (received > MaximumTokenSize && !*tooLarge) {
                *tooLarge = true;
                r->abort();
            }
        });
    {
        platform::AbortOnCancel abortOnCancel(limit->Token(), reply.get());
        co_await keel::WaitForFinishedAsync(reply.get());
    }

    // The caller's cancellation goes first. A time-out leaves this token unfired and ends below as
    // an unreachable server.
    token.ThrowIfCancellationRequested();
    // Must precede the error test: abort() leaves an error on the reply, which would turn an
    // oversized body into an unreachable server.
    if (*tooLarge)
        co_return Invalid(current);
    // Without an HTTP answer the attribute is invalid. 404 is singled out before the error test
    // because Qt reports it as an error too.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() == 404)
        co_return Unavailable(current, NotFoundKey);
    if (reply->error() != QNetworkReply::NoError || !status.isValid() || status.toInt() < 200 || status.toInt() > 299) {
        qCInfo(lcSettings).noquote() << "Update check failed:" << reply->errorString();
        co_return Unavailable(current, UnreachableKey);
    }
    const QString signedToken = BodyText(reply->readAll());
    reply.reset();

    const std::optional<UpdateManifest> manifest
        = SignedManifestVerifier::Verify(signedToken, m_options.PublicKeyPem());
    if (!manifest)
        co_return Invalid(current);
    // Relies on Verify giving out only manifests whose version text parses.
    const VersionNumber latest = *manifest->LatestVersionValue();
    // An equal version is up to date, and the minimum is then not consulted.
    if (latest <= current) {
        co_return UpdateCheckResult(UpdateStatus::UpToDate, current, manifest,
            platform::LocalizedMessage::Create(QString::fromLatin1(UpToDateKey), {current.ToString()}));
    }
    const std::optional<VersionNumber> minimum = manifest->MinimumVersionValue();
    // With latest 2.0 and minimum 1.5, a running 1.4 must update while 1.5 merely may. A minimum
    // that is missing or does not parse requires nothing.
    const bool required = minimum && current < *minimum;
    co_return UpdateCheckResult(required ? UpdateStatus::UpdateRequired : UpdateStatus::UpdateAvailable, current,
        manifest,
        platform::LocalizedMessage::Create(
            QString::fromLatin1(required ? RequiredKey : AvailableKey), {manifest->LatestVersion()}));
}

} // namespace keel
