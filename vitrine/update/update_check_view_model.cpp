/*
 * Runs update checks, keeps the last result and derives from it the version, offer and links that
 * the panel shows. Start-up and manual checks meet in one coroutine, which lets a single check run
 * at a time and stores its outcome before telling the view. Whether an offer is visible depends on
 * both that result and the skipped version in the shared settings. Settings are changed through
 * the service, whose change signal brings the new values back here, so setters emit nothing
 * themselves.
 */
#include "vitrine/update/update_check_view_model.h"

#include "keel/settings/update_check_options.h"
#include "platform/errors.h"
#include "vitrine/toolkit/localization_service.h"
#include "vitrine/toolkit/program_version.h"

#include <QUrl>

namespace vitrine {
namespace {

// Addresses from the manifest go to the system's launcher, so only web pages over TLS pass:
// a file:, custom-scheme or plain-http link could open something else than a page.
bool IsHttpsAddress(const QString& text)
{
    if (text.isEmpty())
        return false;
    // Strict parsing refuses malformed text instead of repairing it, and a host is demanded
    // because "https:" alone could still count as a URL.
    const QUrl address(text, QUrl::StrictMode);
    return address.isValid() && address.scheme() == QLatin1String("https") && !address.host().isEmpty();
}

} // namespace

// Members are initialised in the order of their declaration, and that order matters: m_settings
// must be set before Settings() is called for the two shown values and for the options of a
// default checker.
UpdateCheckViewModel::UpdateCheckViewModel(std::shared_ptr<SettingsService> settings,
    std::shared_ptr<keel::UpdateChecker> checker, std::optional<keel::VersionNumber> programVersion, QObject* parent)
    : ViewModelBase(parent)
    , m_settings(settings ? std::move(settings) : std::make_shared<SettingsService>())
    , m_shownCheckAtStartup(Settings().CheckForUpdatesAtStartup())
    , m_shownSkippedVersion(Settings().SkippedVersion())
    , m_checker(checker ? std::move(checker)
                        : std::make_shared<keel::UpdateChecker>(keel::UpdateCheckOptions::FromSettings(Settings())))
    , m_currentVersion(programVersion ? std::move(*programVersion) : ReadProgramVersion())
{
    // The offer text is formatted in the current language, so a new language has to make bindings
    // read it again.
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this,
        [this] { Q_EMIT offerChanged(); });
    connect(m_settings.get(), &SettingsService::changed, this, &UpdateCheckViewModel::OnSettingsChanged);
}

UpdateCheckViewModel::~UpdateCheckViewModel()
{
    // A check still running resumes without this object and ends there.
    *m_alive = false;
    // The flag falls before the cancel: should cancelling resume the waiting check at once, it
    // already finds false and touches no member.
    m_lifetime.Cancel();
}

QString UpdateCheckViewModel::CurrentVersionText() const
{
    const std::vector<qint32>& c = m_currentVersion.Components();
    return QStringLiteral("%1.%2.%3").arg(c[0]).arg(c[1]).arg(c.size() > 2 ? c[2] : 0);
}

QString UpdateCheckViewModel::LatestVersionText() const
{
    return m_lastResult ? m_lastResult->LatestVersionText() : QStringLiteral("");
}

bool UpdateCheckViewModel::IsRequired() const
{
    return m_lastResult && m_lastResult->Status() == keel::UpdateStatus::UpdateRequired;
}

bool UpdateCheckViewModel::HasUpdate() const
{
    if (!m_lastResult || !m_lastResult->IsUpdateAvailable())
        return false;
    // The texts are compared for equality, not by order: with 1.4.0 skipped, 1.4.1 is offered
    // again.
    return IsRequired() || LatestVersionText() != Settings().SkippedVersion();
}

QString UpdateCheckViewModel::UpdateText() const
{
    return HasUpdate() ? FormatText(QString::fromLatin1(OfferKey), LatestVersionText()) : QStringLiteral("");
}

QString UpdateCheckViewModel::GetResultLink() const
{
    if (!m_lastResult || !m_lastResult->Manifest())
        return QStringLiteral("");
    const QString& link = m_lastResult->Manifest()->Link();
    return IsHttpsAddress(link) ? link : QStringLiteral("");
}

QString UpdateCheckViewModel::GetPlatformDownloadLink() const
{
    if (m_lastResult && m_lastResult->Manifest()) {
        const std::optional<keel::PlatformRelease> release
            = m_lastResult->Manifest()->GetPlatformRelease(keel::UpdateChecker::CurrentPlatformKey());
        // A release with an address that is not https is treated like no release at all and leads
        // to the fallback.
        if (release && IsHttpsAddress(release->DownloadAddress()))
            return release->DownloadAddress();
    }
    return QString::fromLatin1(FallbackDownloadAddress);
}

QCoro::Task<void> UpdateCheckViewModel::CheckAtStartupAsync(platform::CancellationToken token)
{
    // Without an update source there is nothing to ask: a check would only fail at every start.
    if (!CheckAtStartup() || !HasSource())
        co_return;
    co_await RunCheckAsync(false, token);
}

QCoro::Task<void> UpdateCheckViewModel::CheckNowAsync()
{
    SetIsOpen(true);
    co_await RunCheckAsync(true, platform::CancellationToken());
}

QCoro::Task<void> UpdateCheckViewModel::RunCheckAsync(bool manual, platform::CancellationToken token)
{
    // A call during a running check ends here. The running check keeps its own manual flag, so a
    // start-up check does not turn into a manual one.
    if (IsChecking())
        co_return;
    SetIsChecking(true);
    if (manual)
        ShowStatus(platform::LocalizedMessage::Create(QString::fromLatin1(CheckingKey)));

    // The frame keeps what it needs, so the check can end safely after the panel is gone.
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<keel::UpdateChecker> checker = m_checker;
    // Either source ends the check: the caller's token or the destruction of this object.
    const auto cancel = platform::CancellationSource::CreateLinked(token, m_lifetime.Token());
    std::optional<keel::UpdateCheckResult> result;
    std::exception_ptr failure;
    try {
        auto checked = co_await checker->CheckAsync(m_currentVersion, cancel->Token());
        result = std::move(checked);
    } catch (const platform::OperationCanceled&) {
        // Cancelled: no result, and nothing to tell.
    } catch (...) {
        // Held back instead of thrown on, so that the state below is reset first.
        failure = std::current_exception();
    }
    // Up to here only locals are used after the await, since the object may be gone. Everything
    // below touches members and must stay behind this test. A failure is dropped together with the
    // object.
    if (!*alive)
        co_return;

    if (result) {
        SetLastResult(*result);
        // A start-up check without an update clears the status; a manual one also tells that there
        // is nothing new.
        const bool tell = manual || result->IsUpdateAvailable();
        ShowStatus(tell ? result->Message() : platform::LocalizedMessage::Empty());
    } else if (manual) {
        // No result came, so the "checking" message must go. A start-up check never set it and
        // leaves the status as it is.
        ShowStatus(platform::LocalizedMessage::Empty());
    }
    SetIsChecking(false);
    // SetLastResult emits nothing for an equal result, so the offer is announced here in every
    // case.
    Q_EMIT offerChanged();
    // Rethrown last: were IsChecking still true, the guard at the top would turn away every later
    // check.
    if (failure)
        std::rethrow_exception(failure);
}

void UpdateCheckViewModel::SetLastResult(const keel::UpdateCheckResult& result)
{
    if (m_lastResult == result)
        return;
    m_lastResult = result;
    Q_EMIT lastResultChanged();
    Q_EMIT offerChanged();
}

void UpdateCheckViewModel::ChangeSettings(const SettingsService::ChangeFunction& change)
{
    try {
        // Only a failed save is caught; other exceptions reach the caller.
        m_settings->Change(change);
    } catch (const platform::IoError& e) {
        ShowStatus(platform::LocalizedMessage::Create(QString::fromLatin1(SettingsSaveFailedKey), {e.Message()}));
    }
}

// The two shown members remember what was last announced. A change to some other setting therefore
// emits neither signal, while a change made elsewhere in the application is noticed just like one
// made here.
void UpdateCheckViewModel::OnSettingsChanged()
{
    if (SetField(m_shownCheckAtStartup, Settings().CheckForUpdatesAtStartup()))
        Q_EMIT checkAtStartupChanged();
    if (SetField(m_shownSkippedVersion, Settings().SkippedVersion()))
        Q_EMIT offerChanged();
}

void UpdateCheckViewModel::SetCheckAtStartup(bool flag)
{
    ChangeSettings([flag](const keel::AppSettings& s) { return s.WithCheckForUpdatesAtStartup(flag); });
}

void UpdateCheckViewModel::SkipVersion()
{
    if (!m_lastResult || !m_lastResult->IsUpdateAvailable() || IsRequired())
        return;
    // Taken as a copy before the change, because the lambda refers to it while the settings are
    // being written.
    const QString skipped = LatestVersionText();
    // The offer goes with the change of the record (OnSettingsChanged).
    ChangeSettings([&skipped](const keel::AppSettings& s) { return s.WithSkippedVersion(skipped); });
    SetIsOpen(false);
}

keel::VersionNumber UpdateCheckViewModel::ParseProgramVersion(const QString& informational, const QString& numeric)
{
    QString text = !informational.isEmpty() ? informational
        : !numeric.isEmpty()                ? numeric
                                            : QString::fromLatin1(FallbackVersionText);
    // "1.4.2+abc" is cut to "1.4.2". A plus at index 0 is left alone, since cutting there would
    // leave no text to parse.
    const qsizetype plus = text.indexOf(u'+');
    if (plus > 0)
        text.truncate(plus); // build metadata
    const std::optional<keel::VersionNumber> parsed = keel::VersionNumber::Parse(text);
    return parsed ? *parsed : keel::VersionNumber({0, 0, 0});
}

keel::VersionNumber UpdateCheckViewModel::ReadProgramVersion()
{
    return ParseProgramVersion(ProgramInformationalVersion(), ProgramNumericVersion());
}

AsyncCommand* UpdateCheckViewModel::CheckCommand()
{
    // Goes through CheckNowAsync, so the command opens the panel as well as starting the check.
    return EnsureAsyncCommand(m_checkCommand, [this](QVariant) { return CheckNowAsync(); });
}

Command* UpdateCheckViewModel::OpenCommand()
{
    return EnsureCommand(m_openCommand, [this](const QVariant&) { SetIsOpen(true); });
}

Command* UpdateCheckViewModel::CloseCommand()
{
    return EnsureCommand(m_closeCommand, [this](const QVariant&) { SetIsOpen(false); });
}

Command* UpdateCheckViewModel::SkipCommand()
{
    return EnsureCommand(m_skipCommand, [this](const QVariant&) { SkipVersion(); });
}

} // namespace vitrine
