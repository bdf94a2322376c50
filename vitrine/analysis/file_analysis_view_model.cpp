#include "vitrine/analysis/file_analysis_view_model.h"

#include "loupe/ai/ai_error_classifier.h"
#include "loupe/ai/analysis_prompt_builder.h"
#include "loupe/ai/command_line_backend_exception.h"
#include "loupe/analysis/docx_exporter.h"
#include "loupe/analysis/source_language_detector.h"
#include "platform/errors.h"
#include "vitrine/ai_settings/ai_settings_view_model.h"
#include "vitrine/analysis/analysis_core.h"
#include "vitrine/analysis/analysis_estimate_texts.h"
#include "vitrine/analysis/analysis_result_files.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/localization_service.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QLocale>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <optional>

namespace vitrine {

namespace {

const QString kHintSeparator = QStringLiteral(", ");

// What the worker found; the texts are made on the UI thread, which owns the translations.
struct ScannedFile {
    enum class Outcome { Read, NotAFile, TooLarge, NotRead };
    Outcome outcome = Outcome::Read;
    std::optional<loupe::SourceMemberRef> file;
    qint64 size = 0;
    QString error;
};

ScannedFile ReadScannedFile(const QString& path)
{
    const QFileInfo info(path);
    ScannedFile scanned;
    if (!info.isFile()) {
        scanned.outcome = ScannedFile::Outcome::NotAFile;
        return scanned;
    }
    scanned.size = info.size();
    if (scanned.size > FileAnalysisViewModel::MaxScannedFileSize) {
        scanned.outcome = ScannedFile::Outcome::TooLarge;
        return scanned;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        scanned.outcome = ScannedFile::Outcome::NotRead;
        scanned.error = file.errorString();
        return scanned;
    }
    // One byte more than the bound tells a file that grew since it was measured.
    const QByteArray content = file.read(FileAnalysisViewModel::MaxScannedFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        scanned.outcome = ScannedFile::Outcome::NotRead;
        scanned.error = file.errorString();
        return scanned;
    }
    if (content.size() > FileAnalysisViewModel::MaxScannedFileSize) {
        scanned.outcome = ScannedFile::Outcome::TooLarge;
        scanned.size = content.size();
        return scanned;
    }
    scanned.file
        = loupe::SourceMemberWorkflow::FromFile(info.fileName(), loupe::SourceMemberWorkflow::DecodeLines(content));
    return scanned;
}

// Reading, decoding and classifying a file of some megabytes takes a while; it runs on a
// worker so that the window keeps turning.
QCoro::Task<ScannedFile> ReadScannedFileAsync(const QString& path)
{
    auto promise = std::make_shared<QPromise<ScannedFile>>();
    QFuture<ScannedFile> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, path] {
        promise->addResult(ReadScannedFile(path));
        promise->finish();
    });
    co_return co_await future;
}

QString ScanFailureText(const QString& fileName, const ScannedFile& scanned)
{
    switch (scanned.outcome) {
    case ScannedFile::Outcome::Read:
        return QString();
    case ScannedFile::Outcome::NotAFile:
        return ViewModelBase::FormatText(QStringLiteral("FileAnalysis.FileNotRead"), fileName,
            ViewModelBase::FormatText(QStringLiteral("FileAnalysis.NotAFile"), QVariantList()));
    case ScannedFile::Outcome::TooLarge:
        return ViewModelBase::FormatText(QStringLiteral("FileAnalysis.FileTooLarge"), fileName, scanned.size,
            FileAnalysisViewModel::MaxScannedFileSize / (1024 * 1024));
    case ScannedFile::Outcome::NotRead:
        return ViewModelBase::FormatText(QStringLiteral("FileAnalysis.FileNotRead"), fileName, scanned.error);
    }
    return QString();
}

QString KindText(loupe::SourceMemberKind kind)
{
    switch (kind) {
    case loupe::SourceMemberKind::Rpg:
        return ViewModelBase::Text(QStringLiteral("FileAnalysis.Kind1"));
    case loupe::SourceMemberKind::Cobol:
        return ViewModelBase::Text(QStringLiteral("FileAnalysis.Kind2"));
    case loupe::SourceMemberKind::Cl:
        return ViewModelBase::Text(QStringLiteral("FileAnalysis.Kind3"));
    case loupe::SourceMemberKind::DisplayFile:
        return ViewModelBase::Text(QStringLiteral("FileAnalysis.Kind4"));
    case loupe::SourceMemberKind::PhysicalFile:
        return ViewModelBase::Text(QStringLiteral("FileAnalysis.Kind5"));
    case loupe::SourceMemberKind::LogicalFile:
        return ViewModelBase::Text(QStringLiteral("FileAnalysis.Kind6"));
    case loupe::SourceMemberKind::PrinterFile:
        return ViewModelBase::Text(QStringLiteral("FileAnalysis.Kind7"));
    case loupe::SourceMemberKind::Sql:
        return ViewModelBase::Text(QStringLiteral("FileAnalysis.Kind8"));
    case loupe::SourceMemberKind::Unknown:
        break;
    }
    return ViewModelBase::Text(QStringLiteral("FileAnalysis.Kind0"));
}

} // namespace

SourceFileItemViewModel::SourceFileItemViewModel(const loupe::SourceMemberRef& file, QObject* parent)
    : ViewModelBase(parent)
    , m_file(file)
    , m_fileName(QFileInfo(file.Path()).fileName())
{
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this,
        &SourceFileItemViewModel::textsChanged);
}

void SourceFileItemViewModel::SetKind(loupe::SourceMemberKind kind)
{
    if (kind == m_file.Kind())
        return;
    m_file = m_file.WithKind(kind);
    Q_EMIT kindChanged();
    Q_EMIT textsChanged();
}

void SourceFileItemViewModel::SetKindValue(int kind)
{
    for (loupe::SourceMemberKind known : loupe::AnalysisTextTables::MemberKinds())
        if (static_cast<int>(known) == kind)
            SetKind(known);
}

QString SourceFileItemViewModel::KindHintText() const
{
    const QString hint = loupe::AnalysisTextTables::KindHint(Kind());
    return hint.isEmpty() ? KindText(Kind())
                          : FormatText(QStringLiteral("FileAnalysis.KindWithTypes"), KindText(Kind()), hint);
}

QString SourceFileItemViewModel::DisplayText() const
{
    return m_fileName + QStringLiteral(" · ") + KindHintText();
}

QString SourceFileItemViewModel::LineCountText() const
{
    return FormatText(QStringLiteral("FileAnalysis.LineCount"), Lines().size());
}

QVariantList SourceFileItemViewModel::KindOptions()
{
    QVariantList options;
    for (loupe::SourceMemberKind kind : loupe::AnalysisTextTables::MemberKinds())
        options.append(
            QVariantMap{{QStringLiteral("value"), static_cast<int>(kind)}, {QStringLiteral("label"), KindText(kind)}});
    return options;
}

bool SourceFileItemViewModel::IsMainKind() const
{
    return Kind() == loupe::SourceMemberKind::Rpg || Kind() == loupe::SourceMemberKind::Cobol
        || Kind() == loupe::SourceMemberKind::Cl;
}

FileAnalysisViewModel::FileAnalysisViewModel(AiSettingsViewModel* aiSettings,
    std::shared_ptr<loupe::IAnalysisBackend> backend, QString outputFolder, std::shared_ptr<SettingsService> settings,
    QObject* parent)
    : ViewModelBase(parent)
    , m_aiSettings(aiSettings)
    , m_selector(backend ? std::make_shared<loupe::AnalysisBackendSelector>(backend, backend)
                         : std::make_shared<loupe::AnalysisBackendSelector>())
    , m_settings(settings ? std::move(settings) : std::make_shared<SettingsService>())
    , m_outputFolder(outputFolder.isEmpty() ? DefaultOutputFolder() : std::move(outputFolder))
    , m_ticker([this](const QString& text) { SetElapsedText(text); })
{
    if (!m_aiSettings)
        throw platform::ArgumentNullError(QStringLiteral("aiSettings"));
    connect(m_aiSettings, &AiSettingsViewModel::verificationChanged, this, &FileAnalysisViewModel::computedChanged);
    // The texts made when read follow the language, and so do those stored from a message.
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this, [this] {
        RerenderStoredTexts();
        Q_EMIT selectionHintsChanged();
        Q_EMIT findingsChanged();
        RaiseComputedChanged();
    });
    // The estimate follows the form's provider and output limit as the user edits them.
    connect(
        m_aiSettings, &AiSettingsViewModel::maxTokensTextChanged, this, &FileAnalysisViewModel::RaiseComputedChanged);
    connect(m_aiSettings, &AiSettingsViewModel::selectedProviderChanged, this,
        &FileAnalysisViewModel::RaiseComputedChanged);
    SetFolder(m_settings->Current().FileAnalysisFolder());
    m_initialised = true;
}

FileAnalysisViewModel::~FileAnalysisViewModel() = default;

QString FileAnalysisViewModel::DefaultOutputFolder()
{
    return AnalysisResultFiles::DefaultOutputFolder();
}

void FileAnalysisViewModel::SetInstructionText(const QString& text)
{
    if (SetField(m_instructionText, text)) {
        Q_EMIT instructionTextChanged();
        Invalidate();
    }
}

void FileAnalysisViewModel::SetExtraText1(const QString& text)
{
    if (SetField(m_extraText1, text)) {
        Q_EMIT extraText1Changed();
        Invalidate();
    }
}

void FileAnalysisViewModel::SetExtraText2(const QString& text)
{
    if (SetField(m_extraText2, text)) {
        Q_EMIT extraText2Changed();
        Invalidate();
    }
}

void FileAnalysisViewModel::SetExtraText3(const QString& text)
{
    if (SetField(m_extraText3, text)) {
        Q_EMIT extraText3Changed();
        Invalidate();
    }
}

void FileAnalysisViewModel::SetSelectedFile(SourceFileItemViewModel* file)
{
    if (file && !m_files.Contains(file))
        return;
    if (m_selectedFile == file)
        return;
    m_selectedFile = file;
    if (file)
        file->SetIsSelected(true);
    Q_EMIT selectedFileChanged();
    RefreshSelectionHints();
    Invalidate();
}

void FileAnalysisViewModel::SetSelectedFileObject(QObject* file)
{
    SetSelectedFile(qobject_cast<SourceFileItemViewModel*>(file));
}

QVariantList FileAnalysisViewModel::FindingItems() const
{
    return AnalysisResultFiles::FindingItems(m_findingList);
}

QList<SourceFileItemViewModel*> FileAnalysisViewModel::MainFileChoices() const
{
    QList<SourceFileItemViewModel*> choices;
    for (SourceFileItemViewModel* file : m_files.ToList())
        if (file->IsMainKind())
            choices.append(file);
    return choices;
}

QList<QObject*> FileAnalysisViewModel::MainFileChoiceObjects() const
{
    QList<QObject*> objects;
    for (SourceFileItemViewModel* file : MainFileChoices())
        objects.append(file);
    return objects;
}

QString FileAnalysisViewModel::FilesSummaryText() const
{
    if (!HasFiles())
        return Text(QStringLiteral("FileAnalysis.NoFiles"));
    qint64 lines = 0;
    int included = 0;
    int unknown = 0;
    for (SourceFileItemViewModel* file : m_files.ToList()) {
        lines += file->Lines().size();
        if (file->IsSelected() && file != m_selectedFile)
            ++included;
        if (file->Kind() == loupe::SourceMemberKind::Unknown)
            ++unknown;
    }
    QString text = FormatText(QStringLiteral("FileAnalysis.FilesSummary"), m_files.Count(), lines, included);
    if (unknown > 0)
        text += QLatin1Char(' ') + FormatText(QStringLiteral("FileAnalysis.UnknownFiles"), unknown);
    return text;
}

QString FileAnalysisViewModel::SelectionHintsText() const
{
    if (SelectionHints().isEmpty())
        return QString();
    return FormatText(QStringLiteral("FileAnalysis.MissingMembers"), SelectionHints().join(kHintSeparator));
}

bool FileAnalysisViewModel::CanAnalyze() const
{
    return !IsBusy() && m_aiSettings->IsConfigurationVerified() && m_selectedFile
        && !m_instructionText.trimmed().isEmpty();
}

QString FileAnalysisViewModel::AnalyzeBlockedText() const
{
    if (!m_aiSettings->IsConfigurationVerified())
        return Text(QStringLiteral("FileAnalysis.ConfigurationNotVerified"));
    if (!HasFiles())
        return Text(QStringLiteral("FileAnalysis.BlockedNoFiles"));
    if (!m_selectedFile)
        return Text(QStringLiteral("FileAnalysis.BlockedNoMainFile"));
    if (m_instructionText.trimmed().isEmpty())
        return Text(QStringLiteral("FileAnalysis.BlockedNoInstruction"));
    return QString();
}

const loupe::PreparedAnalysisRequest& FileAnalysisViewModel::PreparedRequest() const
{
    if (!m_prepared)
        m_prepared = loupe::SourceAnalysisPreparation::Prepare(
            BuildRequest(), m_aiSettings->BuildSettings(), m_measuredInputTokens);
    return *m_prepared;
}

QString FileAnalysisViewModel::TokenLimitWarningText() const
{
    return m_selectedFile && !IsWithinTokenLimit() ? EstimateLimitText() : QString();
}

QString FileAnalysisViewModel::PreviewWarningText() const
{
    const QString blocked = AnalyzeBlockedText();
    return blocked.isEmpty() ? TokenLimitWarningText() : blocked;
}

QString FileAnalysisViewModel::EstimateSizeText() const
{
    return AnalysisEstimateTexts::Of(PreparedRequest()).size;
}

QString FileAnalysisViewModel::EstimateDetailsText() const
{
    return AnalysisEstimateTexts::Of(PreparedRequest()).details;
}

QString FileAnalysisViewModel::EstimateCostText() const
{
    return AnalysisEstimateTexts::Of(PreparedRequest()).cost;
}

QString FileAnalysisViewModel::EstimateLimitText() const
{
    return AnalysisEstimateTexts::Of(PreparedRequest()).limit;
}

void FileAnalysisViewModel::AddSourceFile(const QString& fileName, const QByteArray& content)
{
    if (fileName.isEmpty())
        throw platform::ArgumentNullError(QStringLiteral("fileName"));
    if (m_files.Count() >= MaxFiles) {
        ShowFailure(PanelMessage(QStringLiteral("FileAnalysis.ListFull"), MaxFiles));
        return;
    }
    AddFileItem(loupe::SourceMemberWorkflow::FromFile(fileName, loupe::SourceMemberWorkflow::DecodeLines(content)));
    EnsureSelectedFile();
    ShowStatus(PanelMessage(QStringLiteral("FileAnalysis.FilesLoaded"), m_files.Count()));
    Invalidate();
}

QCoro::Task<void> FileAnalysisViewModel::ScanFolderAsync()
{
    const QString folder = Folder().trimmed();
    if (folder.isEmpty()) {
        ShowFailure(PanelMessage(QStringLiteral("FileAnalysis.FolderMissing")));
        co_return;
    }
    if (!QFileInfo(folder).isDir()) {
        ShowFailure(PanelMessage(QStringLiteral("FileAnalysis.FolderNotFound"), folder));
        co_return;
    }
    SetIsBusy(true);
    StartActivity(PanelMessage(QStringLiteral("FileAnalysis.Scanning"), folder));
    try {
        QFileInfoList entries = QDir(folder).entryInfoList(QStringList{QStringLiteral("*.*")}, QDir::Files);
        std::sort(entries.begin(), entries.end(), [](const QFileInfo& a, const QFileInfo& b) {
            return QString::compare(a.fileName(), b.fileName(), Qt::CaseInsensitive) < 0;
        });
        if (entries.isEmpty()) {
            ShowFailure(PanelMessage(QStringLiteral("FileAnalysis.FolderEmpty"), folder));
        } else {
            ClearAnswer();
            ClearFiles();
            const int count = std::min<int>(entries.size(), MaxFiles);
            const QPointer<FileAnalysisViewModel> self(this);
            for (int i = 0; i < count; ++i) {
                const ScannedFile scanned = co_await ReadScannedFileAsync(entries[i].filePath());
                if (!self)
                    co_return;
                // The files read before it stay in the list.
                if (scanned.outcome != ScannedFile::Outcome::Read)
                    throw platform::IoError(ScanFailureText(entries[i].fileName(), scanned));
                AddFileItem(*scanned.file);
            }
            SaveFolderSetting(folder);
            EnsureSelectedFile();
            if (entries.size() <= MaxFiles)
                ShowStatus(PanelMessage(QStringLiteral("FileAnalysis.FilesLoaded"), count));
            else
                ShowStatus(
                    PanelMessage(QStringLiteral("FileAnalysis.FilesLoadedSomeLeft"), count, entries.size() - MaxFiles));
        }
    } catch (const platform::IoError& failure) {
        SetErrorDetail(DescribeResult(failure));
        ShowFailure(PanelMessage(QStringLiteral("FileAnalysis.ScanFailed"), folder));
    }
    SetIsBusy(false);
    StopActivity();
    Invalidate();
}

void FileAnalysisViewModel::RemoveFile(SourceFileItemViewModel* file)
{
    if (!file || !m_files.Contains(file))
        return;
    const QString name = file->FileName();
    const bool wasMain = file == m_selectedFile;
    if (wasMain) {
        m_selectedFile = nullptr;
        Q_EMIT selectedFileChanged();
    }
    m_files.Remove(file);
    EnsureSelectedFile();
    ShowStatus(PanelMessage(QStringLiteral("FileAnalysis.FileRemoved"), name));
    Invalidate();
}

void FileAnalysisViewModel::SelectAllFiles(bool selected)
{
    for (SourceFileItemViewModel* file : m_files.ToList())
        file->SetIsSelected(selected);
    Invalidate();
}

void FileAnalysisViewModel::Reset()
{
    ClearFiles();
    SetInstructionText(QString());
    SetExtraText1(QString());
    SetExtraText2(QString());
    SetExtraText3(QString());
    ClearAnswer();
    RefreshSelectionHints();
    SetLastDocumentPath(QString());
    m_saveMessage = platform::LocalizedMessage::Empty();
    SetLastSaveMessage(m_saveStored.Render(m_saveMessage));
    SetResultBannerText(QString());
    SetErrorDetail(QString());
    Invalidate();
    ShowStatus(PanelMessage(QStringLiteral("FileAnalysis.ResetDone")));
}

QList<loupe::SourceMemberRef> FileAnalysisViewModel::RelatedFileRefs() const
{
    QList<loupe::SourceMemberRef> related;
    for (SourceFileItemViewModel* file : m_files.ToList())
        if (file->IsSelected() && file != m_selectedFile)
            related.append(file->ToSourceMemberRef());
    return related;
}

loupe::SourceAnalysisRequest FileAnalysisViewModel::BuildRequest() const
{
    if (!m_selectedFile)
        return loupe::SourceAnalysisRequest(loupe::QualifiedObjectName::ForMember(QString(), QString()),
            loupe::QualifiedObjectName::ForMember(QString(), QString()), m_instructionText, m_extraText1, {}, {}, {},
            {}, {});
    return loupe::SourceMemberWorkflow::BuildRequest(m_selectedFile->ToSourceMemberRef(), RelatedFileRefs(),
        m_instructionText, m_extraText1, m_extraText2, m_extraText3, SelectionHints());
}

QString FileAnalysisViewModel::LanguageText(const SourceFileItemViewModel& file) const
{
    if (file.Kind() == loupe::SourceMemberKind::Cobol)
        return Text(QStringLiteral("FileAnalysis.LanguageCobol"));
    if (file.Kind() == loupe::SourceMemberKind::Cl)
        return Text(QStringLiteral("FileAnalysis.LanguageCl"));
    return AnalysisResultFiles::LanguageText(loupe::SourceLanguageDetector::Detect(QString(), file.Lines()));
}

QCoro::Task<void> FileAnalysisViewModel::CountTokensAsync()
{
    if (!m_selectedFile) {
        ShowStatus(PanelMessage(QStringLiteral("FileAnalysis.BlockedNoMainFile")));
        co_return;
    }
    const loupe::AiSettings settings = m_aiSettings->BuildSettings();
    if (settings.UsesCommandLineTool()) {
        m_measuredInputTokens.reset();
        ShowStatus(PanelMessage(QStringLiteral("FileAnalysis.CountNotAvailable")));
        RaiseComputedChanged();
        co_return;
    }
    SetIsBusy(true);
    ShowStatus(PanelMessage(QStringLiteral("FileAnalysis.Counting")));
    RaiseComputedChanged();
    const QPointer<FileAnalysisViewModel> self(this);
    const AnalysisCore::CountOutcome outcome = co_await AnalysisCore::CountInputTokensAsync(
        m_selector->Select(settings), settings, BuildRequest(), QStringLiteral("FileAnalysis"));
    if (!self)
        co_return;
    m_measuredInputTokens = outcome.count;
    ShowStatus(outcome.status);
    SetIsBusy(false);
    RaiseComputedChanged();
}

QCoro::Task<void> FileAnalysisViewModel::PreviewPromptAsync()
{
    const QString blocked = AnalyzeBlockedText();
    if (!blocked.isEmpty()) {
        SetStatus(blocked);
        co_return;
    }
    if (!m_measuredInputTokens)
        co_await CountTokensAsync();
    SetPromptPreviewText(loupe::AnalysisPromptBuilder::Build(BuildRequest()));
    SetIsPromptPreviewVisible(true);
    ShowStatus(PanelMessage(QStringLiteral("FileAnalysis.PreviewShown")));
}

void FileAnalysisViewModel::ClosePromptPreview()
{
    SetIsPromptPreviewVisible(false);
    ShowStatus(PanelMessage(QStringLiteral("FileAnalysis.PreviewClosed")));
}

void FileAnalysisViewModel::ApplyRecommendedMaxTokens()
{
    const qint32 recommended = PreparedRequest().RecommendedMaxTokens();
    if (!AnalysisCore::CanApplyRecommendedMaxTokens(recommended))
        return;
    m_aiSettings->SetMaxTokensText(QString::number(recommended));
    m_aiSettings->SaveCommand()->Execute();
    ShowStatus(PanelMessage(QStringLiteral("FileAnalysis.MaxTokensApplied"), QLocale().toString(recommended)));
    Invalidate();
}

QCoro::Task<void> FileAnalysisViewModel::AnalyzeAsync()
{
    if (!m_selectedFile) {
        ShowStatus(PanelMessage(QStringLiteral("FileAnalysis.BlockedNoMainFile")));
        co_return;
    }
    if (!CanAnalyze()) {
        SetStatus(AnalyzeBlockedText());
        co_return;
    }
    const loupe::AiSettings settings = m_aiSettings->Settings();
    const loupe::SourceAnalysisRequest request = BuildRequest();
    std::shared_ptr<loupe::IAnalysisBackend> backend = m_selector->Select(settings);
    m_cancel = std::make_unique<platform::CancellationSource>();
    const platform::CancellationToken token = m_cancel->Token();
    // The last answer stays until this one replaces it: a cancelled or failed run keeps it.
    SetIsPromptPreviewVisible(false);
    SetErrorDetail(QString());
    SetResultBannerText(QString());
    SetIsBusy(true);
    SetIsAnalyzing(true);
    StartActivity(PanelMessage(QStringLiteral("FileAnalysis.Analyzing"), m_selectedFile->FileName()));
    ShowStatus(ProgressMessage(0));
    Invalidate();
    // The backend may report from its own thread; the count reaches the status on ours.
    const QPointer<FileAnalysisViewModel> self(this);
    const loupe::AnalysisProgress progress = [self](qint32 count) {
        QMetaObject::invokeMethod(
            self,
            [self, count] {
                if (self && self->IsAnalyzing())
                    self->ShowStatus(ProgressMessage(count));
            },
            Qt::QueuedConnection);
    };
    bool canceled = false;
    try {
        const loupe::AnalysisAnswer answer = co_await backend->AnalyzeAsync(settings, request, progress, token);
        m_findingList = answer.Findings();
        Q_EMIT findingsChanged();
        SetAnswerSummary(answer.Summary());
        SetGeneratedSource(answer.Recommendations());
        SetUsageText(m_usageStored.Render(AnalysisResultFiles::UsageMessage(answer)));
        m_modelText = answer.Model();
        const platform::LocalizedMessage done = PanelMessage(QStringLiteral("FileAnalysis.AnalysisDone"),
            AnalysisResultFiles::FindingsSummaryMessage(answer.Findings().size()));
        ShowStatus(done);
        ShowResult(done, true);
    } catch (const platform::OperationCanceled&) {
        canceled = true;
    } catch (const std::exception& failure) {
        const platform::LocalizedMessage message = loupe::AiErrorClassifier::ToMessage(failure);
        // The tool's own words go under the message; other failures say all in the message.
        const auto* tool = dynamic_cast<const loupe::CommandLineBackendException*>(&failure);
        SetErrorDetail(tool ? tool->Detail() : QString());
        const platform::LocalizedMessage failed = PanelMessage(QStringLiteral("FileAnalysis.AnalysisFailed"), message);
        ShowStatus(failed);
        ShowResult(failed, false);
    }
    m_cancel.reset();
    SetIsAnalyzing(false);
    SetIsBusy(false);
    StopActivity();
    // The user's own doing: said with the time it ran, in the status only, no failure banner.
    if (canceled)
        ShowStatus(PanelMessage(QStringLiteral("FileAnalysis.AnalysisCanceled"), ElapsedText()));
    Invalidate();
}

void FileAnalysisViewModel::Cancel()
{
    if (m_cancel)
        m_cancel->Cancel();
}

void FileAnalysisViewModel::DismissResult()
{
    SetResultBannerText(QString());
}

void FileAnalysisViewModel::SaveResult()
{
    if (GeneratedSource().isEmpty()) {
        ShowStatus(PanelMessage(QStringLiteral("FileAnalysis.NothingToSave")));
        return;
    }
    if (WriteResultFiles()) {
        const platform::LocalizedMessage saved = PanelMessage(QStringLiteral("FileAnalysis.Saved"));
        SetStatus(m_statusStored.RenderParts({QVariant::fromValue(saved), QVariant::fromValue(m_saveMessage)}));
        ShowResult(saved, true);
    }
}

bool FileAnalysisViewModel::WriteResultFiles()
{
    if (!m_selectedFile)
        return false;
    try {
        m_saveMessage = AnalysisResultFiles::WriteResultPair(
            m_outputFolder, m_selectedFile->MemberName(), GeneratedSource(), BuildReportText());
        SetLastSaveMessage(m_saveStored.Render(m_saveMessage));
        ShowStatus(m_saveMessage);
        return true;
    } catch (const platform::IoError& failure) {
        ShowStatus(PanelMessage(QStringLiteral("FileAnalysis.SaveFailed"), DescribeResult(failure)));
        return false;
    }
}

QString FileAnalysisViewModel::BuildReportText() const
{
    const QLocale locale;
    QStringList out;
    out << QStringLiteral("# ") + (m_selectedFile ? m_selectedFile->MemberName() : QString()) << QString();
    out << Text(QStringLiteral("FileAnalysis.ReportFolder")) + QLatin1Char(' ') + Folder();
    out << Text(QStringLiteral("FileAnalysis.ReportLines")) + QLatin1Char(' ')
            + locale.toString(m_selectedFile ? m_selectedFile->Lines().size() : 0);
    out << QStringLiteral("- ") + UsageText() << QString();
    out << QStringLiteral("## ") + Text(QStringLiteral("FileAnalysis.ReportFiles")) << QString();
    for (SourceFileItemViewModel* file : m_files.ToList()) {
        const QString role = file == m_selectedFile ? Text(QStringLiteral("FileAnalysis.RoleMain"))
            : file->IsSelected()                    ? Text(QStringLiteral("FileAnalysis.RoleIncluded"))
                                                    : Text(QStringLiteral("FileAnalysis.RoleLeftOut"));
        out << QStringLiteral("- ") + file->FileName() + QStringLiteral(" — ") + KindText(file->Kind())
                + QStringLiteral(" — ") + locale.toString(file->Lines().size()) + QStringLiteral(" — ") + role;
    }
    if (!SelectionHints().isEmpty())
        out << QString() << QStringLiteral("## ") + Text(QStringLiteral("FileAnalysis.ReportHints")) << QString()
            << SelectionHints().join(kHintSeparator);
    out << QString() << AnalysisResultFiles::SummaryAndFindingLines(AnswerSummary(), m_findingList);
    return out.join(QLatin1Char('\n'));
}

void FileAnalysisViewModel::ExportDocument()
{
    if (GeneratedSource().isEmpty() || !m_selectedFile) {
        ShowStatus(PanelMessage(QStringLiteral("FileAnalysis.NothingToExport")));
        return;
    }
    try {
        AnalysisResultFiles::CreateFolder(m_outputFolder);
        const QString path = AnalysisResultFiles::DocumentPath(
            m_outputFolder, m_selectedFile->MemberName(), AnalysisResultFiles::TimeStamp());
        QStringList related;
        for (const loupe::SourceMemberRef& file : RelatedFileRefs())
            related.append(file.MemberName() + QStringLiteral(" (") + KindText(file.Kind()) + QLatin1Char(')'));
        const loupe::AnalysisAnswer answer(AnswerSummary(), m_findingList, GeneratedSource(), 0, 0, m_modelText);
        const loupe::DocumentExportRequest request(m_selectedFile->ToSourceMemberRef().QualifiedName(),
            loupe::QualifiedObjectName::ForMember(
                m_selectedFile->MemberName() + QLatin1String(DocumentTargetSuffix), QString()),
            m_instructionText, m_extraText1, answer, related, LanguageText(*m_selectedFile),
            QDateTime::currentDateTime(), std::nullopt,
            FormatText(QStringLiteral("FileAnalysis.DocumentFiles"), m_files.Count()));
        loupe::DocxExporter::Export(path, request);
        SetLastDocumentPath(path);
        const platform::LocalizedMessage exported = PanelMessage(QStringLiteral("FileAnalysis.Exported"), path);
        ShowStatus(exported);
        ShowResult(exported, true);
    } catch (const platform::IoError& failure) {
        const platform::LocalizedMessage failed
            = PanelMessage(QStringLiteral("FileAnalysis.ExportFailed"), DescribeResult(failure));
        ShowStatus(failed);
        ShowResult(failed, false);
    }
}

void FileAnalysisViewModel::AddFileItem(const loupe::SourceMemberRef& file)
{
    auto* item = new SourceFileItemViewModel(file);
    connect(item, &SourceFileItemViewModel::kindChanged, this, [this, item] { OnFileItemChanged(item, true); });
    connect(item, &SourceFileItemViewModel::isSelectedChanged, this, [this, item] { OnFileItemChanged(item, false); });
    m_files.Append(item);
}

void FileAnalysisViewModel::ClearFiles()
{
    for (SourceFileItemViewModel* file : m_files.ToList())
        disconnect(file, nullptr, this, nullptr);
    if (m_selectedFile) {
        m_selectedFile = nullptr;
        Q_EMIT selectedFileChanged();
    }
    m_files.Clear();
    Q_EMIT mainFileChoicesChanged();
}

void FileAnalysisViewModel::ClearAnswer()
{
    if (!m_findingList.isEmpty()) {
        m_findingList.clear();
        Q_EMIT findingsChanged();
    }
    SetAnswerSummary(QString());
    SetGeneratedSource(QString());
    SetUsageText(QString());
    SetPromptPreviewText(QString());
    SetIsPromptPreviewVisible(false);
}

void FileAnalysisViewModel::EnsureSelectedFile()
{
    Q_EMIT mainFileChoicesChanged();
    if (!m_selectedFile) {
        const QList<SourceFileItemViewModel*> choices = MainFileChoices();
        SetSelectedFile(choices.isEmpty() ? nullptr : choices.first());
    }
    RefreshSelectionHints();
}

void FileAnalysisViewModel::OnFileItemChanged(SourceFileItemViewModel*, bool kindChanged)
{
    if (kindChanged) {
        Q_EMIT mainFileChoicesChanged();
        if (!m_selectedFile || !m_selectedFile->IsMainKind()) {
            SourceFileItemViewModel* previous = m_selectedFile;
            m_selectedFile = nullptr;
            const QList<SourceFileItemViewModel*> choices = MainFileChoices();
            SetSelectedFile(choices.isEmpty() ? nullptr : choices.first());
            if (previous && !m_selectedFile)
                Q_EMIT selectedFileChanged();
        }
        RefreshSelectionHints();
    }
    Invalidate();
}

void FileAnalysisViewModel::RefreshSelectionHints()
{
    QStringList hints;
    if (m_selectedFile) {
        QList<loupe::SourceMemberRef> all;
        for (SourceFileItemViewModel* file : m_files.ToList())
            all.append(file->ToSourceMemberRef());
        hints = loupe::SourceMemberWorkflow::MissingReferences(m_selectedFile->ToSourceMemberRef(), all);
    }
    SetSelectionHints(hints);
}

void FileAnalysisViewModel::SaveFolderSetting(const QString& folder)
{
    if (!m_initialised || m_settings->Current().FileAnalysisFolder() == folder)
        return;
    m_settings->Change([folder](const keel::AppSettings& current) { return current.WithFileAnalysisFolder(folder); });
}

void FileAnalysisViewModel::ShowFailure(const platform::LocalizedMessage& message)
{
    ShowStatus(message);
    ShowResult(message, false);
}

void FileAnalysisViewModel::ShowStatus(const platform::LocalizedMessage& message)
{
    SetStatus(m_statusStored.Render(message));
}

void FileAnalysisViewModel::ShowResult(const platform::LocalizedMessage& message, bool success)
{
    SetIsResultSuccess(success);
    SetResultBannerText(m_bannerStored.Render(
        message, ElapsedText().isEmpty() ? QString() : QStringLiteral(" (") + ElapsedText() + QLatin1Char(')')));
}

void FileAnalysisViewModel::StartActivity(const platform::LocalizedMessage& label)
{
    SetActivityLabel(m_activityStored.Render(label));
    m_ticker.Start();
}

// The stored texts made from a message are said again in the new language.
void FileAnalysisViewModel::RerenderStoredTexts()
{
    if (const std::optional<QString> text = m_statusStored.Rerender(Status()))
        SetStatus(*text);
    if (const std::optional<QString> text = m_bannerStored.Rerender(ResultBannerText()))
        SetResultBannerText(*text);
    if (const std::optional<QString> text = m_usageStored.Rerender(UsageText()))
        SetUsageText(*text);
    if (const std::optional<QString> text = m_activityStored.Rerender(ActivityLabel()))
        SetActivityLabel(*text);
    if (const std::optional<QString> text = m_saveStored.Rerender(LastSaveMessage()))
        SetLastSaveMessage(*text);
}

void FileAnalysisViewModel::StopActivity()
{
    m_ticker.Stop();
    SetActivityLabel(QString());
}

QString FileAnalysisViewModel::ProgressText(qint32 count)
{
    return MessageText(ProgressMessage(count));
}

platform::LocalizedMessage FileAnalysisViewModel::ProgressMessage(qint32 count)
{
    if (count <= 0)
        return PanelMessage(QStringLiteral("FileAnalysis.Waiting"));
    return PanelMessage(QStringLiteral("FileAnalysis.Receiving"), QLocale().toString(count));
}

void FileAnalysisViewModel::Invalidate()
{
    m_measuredInputTokens.reset();
    if (IsPromptPreviewVisible()) {
        SetIsPromptPreviewVisible(false);
        SetPromptPreviewText(QString());
        ShowStatus(PanelMessage(QStringLiteral("FileAnalysis.InputsChanged")));
    }
    RaiseComputedChanged();
}

void FileAnalysisViewModel::RaiseComputedChanged()
{
    m_prepared.reset();
    Q_EMIT computedChanged();
}

AsyncCommand* FileAnalysisViewModel::ScanFolderCommand()
{
    return EnsureAsyncCommand(m_scanFolderCommand, [this](QVariant) { return ScanFolderAsync(); });
}

Command* FileAnalysisViewModel::RemoveFileCommand()
{
    return EnsureCommand(m_removeFileCommand,
        [this](const QVariant& file) { RemoveFile(qobject_cast<SourceFileItemViewModel*>(file.value<QObject*>())); });
}

Command* FileAnalysisViewModel::SelectAllFilesCommand()
{
    return EnsureCommand(m_selectAllFilesCommand, [this](const QVariant& flag) { SelectAllFiles(flag.toBool()); });
}

Command* FileAnalysisViewModel::ResetCommand()
{
    return EnsureCommand(m_resetCommand, [this](const QVariant&) { Reset(); });
}

AsyncCommand* FileAnalysisViewModel::AnalyzeCommand()
{
    return EnsureAsyncCommand(m_analyzeCommand, [this](QVariant) { return AnalyzeAsync(); });
}

Command* FileAnalysisViewModel::CancelCommand()
{
    return EnsureCommand(m_cancelCommand, [this](const QVariant&) { Cancel(); });
}

AsyncCommand* FileAnalysisViewModel::CountTokensCommand()
{
    return EnsureAsyncCommand(m_countTokensCommand, [this](QVariant) { return CountTokensAsync(); });
}

AsyncCommand* FileAnalysisViewModel::PreviewPromptCommand()
{
    return EnsureAsyncCommand(m_previewPromptCommand, [this](QVariant) { return PreviewPromptAsync(); });
}

Command* FileAnalysisViewModel::ClosePromptPreviewCommand()
{
    return EnsureCommand(m_closePromptPreviewCommand, [this](const QVariant&) { ClosePromptPreview(); });
}

Command* FileAnalysisViewModel::ApplyRecommendedMaxTokensCommand()
{
    return EnsureCommand(m_applyRecommendedMaxTokensCommand, [this](const QVariant&) { ApplyRecommendedMaxTokens(); });
}

Command* FileAnalysisViewModel::DismissResultCommand()
{
    return EnsureCommand(m_dismissResultCommand, [this](const QVariant&) { DismissResult(); });
}

Command* FileAnalysisViewModel::SaveResultCommand()
{
    return EnsureCommand(m_saveResultCommand, [this](const QVariant&) { SaveResult(); });
}

Command* FileAnalysisViewModel::ExportDocumentCommand()
{
    return EnsureCommand(m_exportDocumentCommand, [this](const QVariant&) { ExportDocument(); });
}

} // namespace vitrine
