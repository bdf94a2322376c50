#pragma once
// The voice settings form: voice input on or off, the local speech model with its download,
// the audio input, whether a spoken question is sent at once, and how long a recording may
// last. Saving stores them over the stored settings, keeping what the form does not show.
//
//   ComboBox { model: voice.models; textRole: "label" }   ProgressBar { value: voice.downloadProgress }
//   Button { onClicked: voice.downloadCommand.execute(); enabled: voice.canDownload }
//
// A running download outlives the window that showed it: a form without a parent (the
// window's) is held by the application until the download ends and deleted then; a form its
// owner deletes meanwhile gets no report, while the download keeps the downloader and
// finishes the model's file. UI thread only.

#include "pilot/history/speech_model_downloader.h"
#include "pilot/history/voice_settings_store.h"
#include "pilot/voice/audio_input_catalog.h"
#include "platform/cancellation.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/object_list_model.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"
#include "vitrine/voice/speech_model_item.h"

#include <QPointer>

#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <chrono>

#include <functional>
#include <memory>

namespace vitrine {

// Every member may be left empty: the default settings file, a downloader on the default
// models folder, no audio inputs, the catalogue's models.
struct VoiceSettingsServices {
    std::shared_ptr<pilot::VoiceSettingsStore> store;
    std::shared_ptr<pilot::SpeechModelDownloader> downloader;
    std::function<std::shared_ptr<pilot::IAudioInputCatalog>()> audioCatalogFactory;
    QList<pilot::SpeechModelInfo> models;
};

class VITRINE_EXPORT VoiceSettingsViewModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the main view.")
    Q_PROPERTY(vitrine::ObjectListModel* models READ Models CONSTANT)
    // The models' labels in list order, for a drop-down's entries.
    Q_PROPERTY(QStringList modelLabels READ ModelLabels NOTIFY modelLabelsChanged)
    BRIDGE_READONLY_PROPERTY(QStringList, inputDevices, InputDevices)
    BRIDGE_PROPERTY(bool, enabled, Enabled, true)
    Q_PROPERTY(
        vitrine::SpeechModelItem* selectedModel READ SelectedModel WRITE SetSelectedModel NOTIFY selectedModelChanged)
    Q_PROPERTY(int selectedModelIndex READ SelectedModelIndex WRITE SetSelectedModelIndex NOTIFY selectedModelChanged)
    // Empty when no device is chosen.
    BRIDGE_PROPERTY(QString, selectedInputDevice, SelectedInputDevice)
    BRIDGE_PROPERTY(bool, autoSend, AutoSend, false)
    BRIDGE_PROPERTY(int, maxSeconds, MaxSeconds, pilot::VoiceSettings::Default().MaxSeconds())
    Q_PROPERTY(bool isDownloading READ IsDownloading NOTIFY isDownloadingChanged)
    BRIDGE_READONLY_PROPERTY(double, downloadProgress, DownloadProgress, 0.0)
    BRIDGE_READONLY_PROPERTY(QString, progressText, ProgressText)
    Q_PROPERTY(QString statusMessage READ StatusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(bool hasStatusMessage READ HasStatusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(bool isSelectedModelInstalled READ IsSelectedModelInstalled NOTIFY modelStateChanged)
    Q_PROPERTY(bool canDownload READ CanDownload NOTIFY modelStateChanged)
    Q_PROPERTY(QString modelHint READ ModelHint NOTIFY modelStateChanged)
    Q_PROPERTY(QString modelsFolder READ ModelsFolder CONSTANT)
    BRIDGE_ASYNC_COMMAND(downloadCommand, DownloadCommand, DownloadAsync())
    BRIDGE_COMMAND(cancelDownloadCommand, CancelDownloadCommand, CancelDownload())
    BRIDGE_COMMAND(deleteModelCommand, DeleteModelCommand, DeleteModel())
    BRIDGE_COMMAND(saveCommand, SaveCommand, Save())

public:
    static constexpr int MinSeconds = 10;
    static constexpr int MaxSecondsLimit = 300;
    // {0}: the size in megabytes.
    static constexpr const char* InstalledHintKey = "VoiceSettings.InstalledHint";
    static constexpr const char* MissingHintKey = "VoiceSettings.MissingHint";
    // {0}: megabytes received, {1}: the model's size in megabytes.
    static constexpr const char* ProgressKey = "VoiceSettings.Progress";
    // {0}, {1} as ProgressKey, {2}: the size received per second so far.
    static constexpr const char* ProgressRateKey = "VoiceSettings.ProgressRate";
    // From this long on, the progress gives the rate too: a server that sends slowly but never
    // stops for the idle limit shows why the download takes so long.
    static constexpr std::chrono::seconds RateShownAfter{1};
    // {0}: the model's name.
    static constexpr const char* DownloadedKey = "VoiceSettings.Downloaded";
    static constexpr const char* DownloadCancelledKey = "VoiceSettings.DownloadCancelled";
    static constexpr const char* DownloadFailedKey = "VoiceSettings.DownloadFailed";
    static constexpr const char* DeletedKey = "VoiceSettings.Deleted";
    static constexpr const char* NotInstalledKey = "VoiceSettings.NotInstalled";
    static constexpr const char* SavedKey = "VoiceSettings.Saved";
    // {0}: why the file could not be written.
    static constexpr const char* SaveFailedKey = "VoiceSettings.SaveFailed";
    static constexpr const char* CrashSource = "voice settings";

    explicit VoiceSettingsViewModel(VoiceSettingsServices services = {}, QObject* parent = nullptr);

    // The progress line of a download of a model of sizeMegabytes.
    static QString ProgressText(const pilot::DownloadProgress& progress, int sizeMegabytes);
    ~VoiceSettingsViewModel() override;

    ObjectListModel* Models() const { return m_models; }
    QStringList ModelLabels() const;
    SpeechModelItem* SelectedModel() const { return m_selectedModel; }
    void SetSelectedModel(SpeechModelItem* model);
    int SelectedModelIndex() const { return m_models->IndexOf(m_selectedModel); }
    void SetSelectedModelIndex(int index);
    bool IsDownloading() const { return m_isDownloading; }
    // In the current language: a switch shows the same status in the new one.
    QString StatusMessage() const { return MessageText(m_statusMessage); }
    bool HasStatusMessage() const { return !m_statusMessage.IsEmpty(); }
    bool IsSelectedModelInstalled() const { return m_selectedModel && m_selectedModel->IsInstalled(); }
    bool CanDownload() const { return !m_isDownloading && m_selectedModel && !m_selectedModel->IsInstalled(); }
    QString ModelHint() const;
    QString ModelsFolder() const { return m_services.downloader->ModelsFolder(); }

    // Reads the stored settings into the form and fills the lists.
    Q_INVOKABLE void Load();
    // The audio inputs' names; empty without a catalogue or when listing fails.
    QStringList LoadInputDevices();
    void RefreshModelState();
    // Downloads the selected model; a cancellation or a download failure ends in the status.
    QCoro::Task<void> DownloadAsync(platform::CancellationToken cancellation = {});
    void CancelDownload();
    void DeleteModel();
    // The stored settings with the form's fields over them; the time limit held to 10..300.
    pilot::VoiceSettings BuildSettings() const;
    // False when the settings could not be stored: the status says why, the file is as it was.
    Q_INVOKABLE bool Save();

Q_SIGNALS:
    void selectedModelChanged();
    void isDownloadingChanged();
    void statusMessageChanged();
    void modelStateChanged();
    void modelLabelsChanged();

private:
    void SetIsDownloading(bool value);
    void SetStatusMessage(const platform::LocalizedMessage& value);

    VoiceSettingsServices m_services;
    TypedListModel<SpeechModelItem>* m_models;
    QPointer<SpeechModelItem> m_selectedModel;
    bool m_isDownloading = false;
    platform::LocalizedMessage m_statusMessage;
    std::unique_ptr<platform::CancellationSource> m_downloadCancellation;
};

} // namespace vitrine
