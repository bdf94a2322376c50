/*
 * Loads the stored voice settings into editable fields, writes them back on request, and downloads
 * or deletes speech models. Construction only fills the model list; Load must follow to set the
 * fields, the selection and the audio inputs. Whether a model is installed is asked of the
 * downloader by RefreshModelState, after loading and again after each download or deletion.
 * Outcomes are kept as a localizable status message, not as finished text. The download is a
 * coroutine that may outlast the form, so after its wait it checks that the form still exists
 * before touching it.
 */
#include "vitrine/voice/voice_settings_view_model.h"

#include "pilot/voice/voice_input_exception.h"
#include "pilot/voice/voice_log.h"
#include "platform/async.h"
#include "platform/errors.h"
#include "vitrine/toolkit/localization_service.h"
#include "vitrine/toolkit/messages.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>

namespace vitrine {

namespace {

QString Key(const char* key)
{
    return QString::fromLatin1(key);
}

// Takes the pointer by value so the coroutine keeps the catalog alive until disposal ends, long
// after LoadInputDevices has returned.
QCoro::Task<void> Dispose(std::shared_ptr<pilot::IAudioInputCatalog> catalog)
{
    co_await catalog->DisposeAsync();
}

} // namespace

VoiceSettingsViewModel::VoiceSettingsViewModel(VoiceSettingsServices services, QObject* parent)
    : ViewModelBase(parent)
    , m_services(std::move(services))
    , m_models(new TypedListModel<SpeechModelItem>(true, this))
{
    // Store and downloader are filled in here, so the other methods use them without a null check.
    // The audio catalog factory may stay empty and is checked where it is called.
    if (!m_services.store)
        m_services.store = std::make_shared<pilot::VoiceSettingsStore>();
    if (!m_services.downloader)
        m_services.downloader = std::make_shared<pilot::SpeechModelDownloader>();
    if (m_services.models.isEmpty())
        m_services.models = pilot::SpeechModelCatalog::All();
    for (const pilot::SpeechModelInfo& info : std::as_const(m_services.models))
        m_models->Append(new SpeechModelItem(info));
    // canDownload and modelHint depend on the selection, the download flag and the language but
    // notify only through modelStateChanged. Without this forwarding, bound buttons and hints
    // would keep their old state.
    connect(this, &VoiceSettingsViewModel::selectedModelChanged, this, &VoiceSettingsViewModel::modelStateChanged);
    connect(this, &VoiceSettingsViewModel::isDownloadingChanged, this, &VoiceSettingsViewModel::modelStateChanged);
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this,
        &VoiceSettingsViewModel::modelStateChanged);
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this,
        &VoiceSettingsViewModel::modelLabelsChanged);
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this,
        &VoiceSettingsViewModel::statusMessageChanged);
}

// Positions here match the list model's, so a drop-down's index can go straight to
// SetSelectedModelIndex.
QStringList VoiceSettingsViewModel::ModelLabels() const
{
    QStringList labels;
    for (const SpeechModelItem* item : m_models->ToList())
        labels.append(item->Label());
    return labels;
}

VoiceSettingsViewModel::~VoiceSettingsViewModel() = default;

void VoiceSettingsViewModel::SetSelectedModel(SpeechModelItem* model)
{
    // Null is accepted and clears the selection; an item from elsewhere throws before anything has
    // changed.
    if (model && !m_models->Contains(model))
        throw platform::ArgumentError(QStringLiteral("The model is not one of the list."));
    if (m_selectedModel == model)
        return;
    m_selectedModel = model;
    Q_EMIT selectedModelChanged();
}

void VoiceSettingsViewModel::SetSelectedModelIndex(int index)
{
    // An index outside the list, such as the -1 of a drop-down with no choice, clears the
    // selection instead of throwing.
    SetSelectedModel(index >= 0 && index < m_models->Count() ? m_models->At(index) : nullptr);
}

void VoiceSettingsViewModel::SetIsDownloading(bool value)
{
    if (SetField(m_isDownloading, value))
        Q_EMIT isDownloadingChanged();
}

void VoiceSettingsViewModel::SetStatusMessage(const platform::LocalizedMessage& value)
{
    if (SetField(m_statusMessage, value))
        Q_EMIT statusMessageChanged();
}

QString VoiceSettingsViewModel::ModelHint() const
{
    if (!m_selectedModel)
        return QString();
    return FormatText(Key(m_selectedModel->IsInstalled() ? InstalledHintKey : MissingHintKey),
        m_selectedModel->Info().SizeMegabytes());
}

void VoiceSettingsViewModel::Load()
{
    const pilot::VoiceSettings settings = m_services.store->Load();
    SetEnabled(settings.Enabled());
    SetAutoSend(settings.AutoSend());
    SetMaxSeconds(settings.MaxSeconds());
    // Done before a model is selected, so the selection's own signal already finds the right
    // installed flags.
    RefreshModelState();
    const QList<SpeechModelItem*> models = m_models->ToList();
    const auto stored = std::find_if(models.cbegin(), models.cend(), [&settings](const SpeechModelItem* item) {
        return item->Name().compare(settings.ModelName(), Qt::CaseInsensitive) == 0;
    });
    // A stored name that matches no entry falls back to the first model, and an empty list leaves
    // nothing selected.
    SetSelectedModel(stored != models.cend() ? *stored : (models.isEmpty() ? nullptr : models.first()));
    // The list must be filled first, because the stored device is resolved against it. A device
    // that is not in it becomes the empty string, meaning none chosen.
    SetInputDevices(LoadInputDevices());
    const std::optional<QString> device = settings.ResolveInputDevice(&m_inputDevices);
    SetSelectedInputDevice(device && !device->isEmpty() && m_inputDevices.contains(*device) ? *device : QString());
}

QStringList VoiceSettingsViewModel::LoadInputDevices()
{
    const std::shared_ptr<pilot::IAudioInputCatalog> catalog
        = m_services.audioCatalogFactory ? m_services.audioCatalogFactory() : nullptr;
    if (!catalog)
        return {};
    QStringList devices;
    try {
        devices = catalog->GetInputDevices();
    } catch (const pilot::VoiceInputException&) {
    } catch (const platform::IoError&) {
        // A device list the platform cannot give is an empty one.
    }
    // Disposal runs on its own, so the caller gets the names without waiting for it.
    platform::FireAndForget(Dispose(catalog), Key(CrashSource));
    return devices;
}

void VoiceSettingsViewModel::RefreshModelState()
{
    // All items are updated before the single signal, so no listener sees a half-refreshed list.
    for (SpeechModelItem* item : m_models->ToList())
        item->SetIsInstalled(m_services.downloader->IsModelInstalled(item->Info()));
    Q_EMIT modelStateChanged();
}

QString VoiceSettingsViewModel::ProgressText(const pilot::DownloadProgress& progress, int sizeMegabytes)
{
    const QLocale locale;
    // Megabytes count 1024 * 1024 bytes: 52428800 bytes received show as 50. The traditional
    // format below uses the same base, so 1572864 bytes per second read as 1.5 MB.
    const QString received = locale.toString(progress.Received() / (1024 * 1024));
    if (progress.Elapsed() < RateShownAfter)
        return FormatText(Key(ProgressKey), received, sizeMegabytes);
    return FormatText(Key(ProgressRateKey), received, sizeMegabytes,
        locale.formattedDataSize(progress.BytesPerSecond(), 1, QLocale::DataSizeTraditionalFormat));
}

QCoro::Task<void> VoiceSettingsViewModel::DownloadAsync(platform::CancellationToken cancellation)
{
    // A second call during a download returns at once, which keeps one cancellation source and one
    // progress display per form.
    if (!m_selectedModel || m_isDownloading)
        co_return;
    // A copy, so changing the selection during the download does not alter the name and size being
    // reported.
    const pilot::SpeechModelInfo model = m_selectedModel->Info();
    // Both outlive this object when its window closes under the download.
    const QPointer<VoiceSettingsViewModel> self(this);
    const std::shared_ptr<pilot::SpeechModelDownloader> downloader = m_services.downloader;

    // The window deletes a form without a parent once it has closed; a holder of the
    // application keeps this one until its download ends, so the end still reaches it, and
    // lets it go then (its window, when gone, deletes it at that).
    const QPointer<QObject> holder(parent() == nullptr && QCoreApplication::instance() != nullptr
            ? new QObject(QCoreApplication::instance())
            : nullptr);
    // If the application goes first, it deletes the holder and the form with it; both QPointers
    // then read null, and the code after the wait copes with that.
    if (holder)
        setParent(holder);

    // Set before the first suspension, so a repeated click already meets the guard above.
    SetIsDownloading(true);
    SetDownloadProgress(0.0);
    SetStatusMessage(platform::LocalizedMessage());
    // Linked, so either the caller's token or CancelDownload stops the transfer. The token is kept
    // in a local because the source belongs to the form.
    m_downloadCancellation = platform::CancellationSource::CreateLinked(cancellation);
    const platform::CancellationToken token = m_downloadCancellation->Token();
    const auto report = [self, model](const pilot::DownloadProgress& progress) {
        if (!self)
            return;
        // A negative fraction is shown as 0, so the progress bar never gets a value below its
        // range.
        const double fraction = progress.Fraction();
        self->SetDownloadProgress(fraction < 0 ? 0.0 : fraction);
        self->SetProgressText(ProgressText(progress, model.SizeMegabytes()));
    };

    platform::LocalizedMessage status;
    std::exception_ptr unexpected;
    // Failures become a status or a stored exception instead of leaving the coroutine, so the
    // cleanup below is reached however the download ends.
    try {
        co_await downloader->DownloadAsync(model, report, token);
        status = PanelMessage(Key(DownloadedKey), model.Name());
    } catch (const platform::OperationCanceled&) {
        status = PanelMessage(Key(DownloadCancelledKey));
    } catch (const pilot::VoiceInputException& error) {
        status = error.Error();
    } catch (...) {
        unexpected = std::current_exception();
    }
    // With the form gone only locals may be used. The holder is deleted here, as it would
    // otherwise stay with the application until exit.
    if (!self) {
        delete holder.data();
        co_return;
    }
    if (unexpected) {
        platform::ReportUnhandledException(Key(CrashSource), unexpected);
        status = PanelMessage(Key(DownloadFailedKey), FailureDescription(unexpected));
    }
    SetStatusMessage(status);
    SetIsDownloading(false);
    SetProgressText(QString());
    // Asks the downloader instead of trusting the outcome, so the flag is right after success,
    // cancellation and failure alike.
    RefreshModelState();
    if (holder) {
        // The form must leave the holder first, since deleting a QObject deletes its children. A
        // form that was given another parent meanwhile keeps it.
        if (parent() == holder)
            setParent(nullptr);
        delete holder.data();
    }
}

void VoiceSettingsViewModel::CancelDownload()
{
    // Only asks for the stop: the status changes once DownloadAsync catches the cancellation. The
    // source stays after a download ends, and the next one replaces it.
    if (m_downloadCancellation)
        m_downloadCancellation->Cancel();
}

void VoiceSettingsViewModel::DeleteModel()
{
    if (!m_selectedModel)
        return;
    // The model stays selected after deletion, so it can be downloaded again at once.
    const pilot::SpeechModelInfo model = m_selectedModel->Info();
    SetStatusMessage(m_services.downloader->DeleteModel(model) ? PanelMessage(Key(DeletedKey), model.Name())
                                                               : PanelMessage(Key(NotInstalledKey)));
    RefreshModelState();
}

pilot::VoiceSettings VoiceSettingsViewModel::BuildSettings() const
{
    // The index is the device's place in the current list, so the second entry gives 1; no choice
    // gives -1.
    const int deviceIndex = m_selectedInputDevice.isEmpty() ? -1 : int(m_inputDevices.indexOf(m_selectedInputDevice));
    // With no model selected the catalogue's default name is stored. The limit is clamped only in
    // the result: 900 typed is stored as 300 and 5 as 10, while the form's field keeps what was
    // typed.
    return m_services.store->Load()
        .WithEnabled(m_enabled)
        .WithEngine(pilot::SpeechEngineKind(0))
        .WithModelName(m_selectedModel ? m_selectedModel->Name() : pilot::SpeechModelCatalog::Default().Name())
        .WithInputDeviceName(m_selectedInputDevice)
        .WithInputDeviceIndex(deviceIndex)
        .WithAutoSend(m_autoSend)
        .WithMaxSeconds(std::clamp(m_maxSeconds, MinSeconds, MaxSecondsLimit));
}

bool VoiceSettingsViewModel::Save()
{
    // Building the settings reads the store too, so it belongs inside the try. A file error is
    // logged as expected, anything else is reported as unhandled, and both end in a status and
    // false, not in an exception reaching QML.
    try {
        m_services.store->Write(BuildSettings());
    } catch (const platform::IoError& e) {
        qCWarning(pilot::lcVoice).noquote() << "Voice settings could not be saved:" << e.TechnicalText();
        SetStatusMessage(PanelMessage(Key(SaveFailedKey), FailureDescription(e)));
        return false;
    } catch (...) {
        const std::exception_ptr unexpected = std::current_exception();
        platform::ReportUnhandledException(Key(CrashSource), unexpected);
        SetStatusMessage(PanelMessage(Key(SaveFailedKey), FailureDescription(unexpected)));
        return false;
    }
    SetStatusMessage(PanelMessage(Key(SavedKey)));
    return true;
}

} // namespace vitrine
