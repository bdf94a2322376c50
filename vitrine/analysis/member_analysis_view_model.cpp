#include "vitrine/analysis/member_analysis_view_model.h"

#include "loupe/ai/ai_error_classifier.h"
#include "loupe/ai/analysis_prompt_builder.h"
#include "loupe/ai/command_line_backend_exception.h"
#include "loupe/analysis/object_name_rules.h"
#include "loupe/analysis/source_language_detector.h"
#include "platform/errors.h"
#include "vitrine/ai_settings/ai_settings_view_model.h"
#include "vitrine/analysis/analysis_core.h"
#include "vitrine/analysis/analysis_estimate_texts.h"
#include "vitrine/analysis/analysis_result_files.h"
#include "vitrine/terminal/terminal_session_view_model.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/localization_service.h"

#include <QLocale>
#include <QPointer>
#include <QVariantMap>

namespace vitrine {

using loupe::ObjectNameRules;

// --- Mode options ---------------------------------------------------------------------------

AnalysisModeOption::AnalysisModeOption(keel::AnalysisMode value, QString nameKey, QString descriptionKey)
    : m_value(value)
    , m_nameKey(std::move(nameKey))
    , m_descriptionKey(std::move(descriptionKey))
{
}

QString AnalysisModeOption::Name() const
{
    return LocalizationService::Instance()->Get(m_nameKey);
}

QString AnalysisModeOption::Description() const
{
    return LocalizationService::Instance()->Get(m_descriptionKey);
}

// --- Member items ---------------------------------------------------------------------------

MemberItemViewModel::MemberItemViewModel(const loupe::ObjectNameEntry& entry, QObject* parent)
    : ViewModelBase(parent)
    , m_kindLabel(entry.KindLabel())
    , m_referenceText(entry.Name())
    , m_lineNumber(entry.LineNumber())
{
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this, [this] {
        if (const std::optional<QString> text = m_statusStored.Rerender(Status()))
            SetStatus(*text);
    });
    ShowStatus(PanelMessage(QStringLiteral("MemberAnalysis.MemberNotLoaded")));
    SetLibrary(entry.Target().Library());
    SetFile(entry.Target().SourceFile());
    SetMember(entry.Target().Member());
    SetIsSelected(entry.Kind() == loupe::ObjectReferenceKind::CopyMember);
}

void MemberItemViewModel::SetLibrary(const QString& value)
{
    if (!SetField(m_library, value))
        return;
    ResetSource();
    Q_EMIT libraryChanged();
    Q_EMIT nameChanged();
}

void MemberItemViewModel::SetFile(const QString& value)
{
    if (!SetField(m_file, value))
        return;
    ResetSource();
    Q_EMIT fileChanged();
    Q_EMIT nameChanged();
}

void MemberItemViewModel::SetMember(const QString& value)
{
    if (!SetField(m_member, value))
        return;
    ResetSource();
    Q_EMIT memberChanged();
    Q_EMIT nameChanged();
}

void MemberItemViewModel::SetSourceLines(std::optional<QStringList> lines)
{
    m_sourceLines = std::move(lines);
    Q_EMIT linesChanged();
}

loupe::QualifiedObjectName MemberItemViewModel::QualifiedName() const
{
    return loupe::QualifiedObjectName(ObjectNameRules::Normalize(m_library), ObjectNameRules::Normalize(m_file),
        ObjectNameRules::Normalize(m_member), QString());
}

QString MemberItemViewModel::DetailText() const
{
    return FormatText(QStringLiteral("MemberAnalysis.MemberDetail"), m_kindLabel, m_lineNumber);
}

void MemberItemViewModel::ShowStatus(const platform::LocalizedMessage& message)
{
    SetStatus(m_statusStored.Render(message));
}

void MemberItemViewModel::ResetSource()
{
    m_sourceLines.reset();
    ShowStatus(PanelMessage(QStringLiteral("MemberAnalysis.MemberNotLoaded")));
    Q_EMIT linesChanged();
}

// --- The panel ------------------------------------------------------------------------------

MemberAnalysisViewModel::MemberAnalysisViewModel(TerminalSessionViewModel* session, AiSettingsViewModel* aiSettings,
    std::shared_ptr<loupe::IAnalysisBackend> backend, QString outputFolder, std::shared_ptr<SettingsService> settings,
    std::shared_ptr<keel::IHostTextWriter> writer, keel::ISessionAutomation* automation,
    std::shared_ptr<keel::IHostTextReader> reader, qint32 ftpPort, QObject* parent)
    : ViewModelBase(parent)
    , m_session(session)
    , m_aiSettings(aiSettings)
    , m_selector(backend ? std::make_shared<loupe::AnalysisBackendSelector>(backend, backend)
                         : std::make_shared<loupe::AnalysisBackendSelector>())
    , m_settings(settings ? std::move(settings) : std::make_shared<SettingsService>())
    , m_writer(writer ? std::move(writer) : std::make_shared<keel::HostTextWriter>())
    , m_reader(reader ? std::move(reader) : std::make_shared<keel::HostTextReader>())
    , m_automation(automation ? automation : session)
    , m_ftpPort(ftpPort)
    , m_outputFolder(outputFolder.isEmpty() ? DefaultOutputFolder() : std::move(outputFolder))
    , m_ticker([this](const QString& text) { SetElapsedText(text); })
    , m_sourceFile(QLatin1String(DefaultSourceFile))
    , m_targetFile(QLatin1String(DefaultSourceFile))
{
    if (!m_session)
        throw platform::ArgumentNullError(QStringLiteral("session"));
    if (!m_aiSettings)
        throw platform::ArgumentNullError(QStringLiteral("aiSettings"));
    connect(m_aiSettings, &AiSettingsViewModel::verificationChanged, this, &MemberAnalysisViewModel::computedChanged);
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this, [this] {
        RerenderStoredTexts();
        Q_EMIT modeOptionsChanged();
        Q_EMIT selectedModeChanged();
        Q_EMIT computedChanged();
    });
    const keel::AppSettings& current = m_settings->Current();
    for (int i = 0; i < Modes().size(); ++i)
        if (Modes().at(i).Value() == current.MemberAnalysisMode())
            m_selectedModeIndex = i;
    SetTargetLibrary(ValidNameOrDefault(current.AnalysisLibrary(), QLatin1String(DefaultLibrary)));
    SetTargetFile(ValidNameOrDefault(current.AnalysisSourceFile(), QLatin1String(DefaultSourceFile)));
    m_initialised = true;
}

MemberAnalysisViewModel::~MemberAnalysisViewModel() = default;

QString MemberAnalysisViewModel::DefaultOutputFolder()
{
    return AnalysisResultFiles::DefaultOutputFolder();
}

const QList<AnalysisModeOption>& MemberAnalysisViewModel::Modes()
{
    static const QList<AnalysisModeOption> modes{
        {keel::AnalysisMode::Automatic, QStringLiteral("MemberAnalysis.ModeAutomatic"),
            QStringLiteral("MemberAnalysis.ModeAutomaticHint")},
        {keel::AnalysisMode::Ftp, QStringLiteral("MemberAnalysis.ModeFtp"),
            QStringLiteral("MemberAnalysis.ModeFtpHint")},
        {keel::AnalysisMode::TerminalSession, QStringLiteral("MemberAnalysis.ModeSession"),
            QStringLiteral("MemberAnalysis.ModeSessionHint")},
        {keel::AnalysisMode::SaveOnly, QStringLiteral("MemberAnalysis.ModeSaveOnly"),
            QStringLiteral("MemberAnalysis.ModeSaveOnlyHint")},
    };
    return modes;
}

const QStringList& MemberAnalysisViewModel::SourceFileNames()
{
    return ObjectNameRules::SourceFileNames();
}

void MemberAnalysisViewModel::SetSelectedMode(const AnalysisModeOption& mode)
{
    const int index = int(Modes().indexOf(mode));
    if (index >= 0)
        SetSelectedModeIndex(index);
}

void MemberAnalysisViewModel::SetSelectedModeIndex(int index)
{
    if (index < 0 || index >= Modes().size() || index == m_selectedModeIndex)
        return;
    m_selectedModeIndex = index;
    const keel::AnalysisMode value = Modes().at(index).Value();
    m_settings->Change([value](const keel::AppSettings& s) { return s.WithMemberAnalysisMode(value); });
    Q_EMIT selectedModeChanged();
}

QVariantList MemberAnalysisViewModel::ModeOptions() const
{
    QVariantList options;
    for (const AnalysisModeOption& mode : Modes())
        options.append(QVariantMap{{QStringLiteral("value"), int(mode.Value())}, {QStringLiteral("name"), mode.Name()},
            {QStringLiteral("description"), mode.Description()}});
    return options;
}

void MemberAnalysisViewModel::SetSourceLibrary(const QString& value)
{
    if (!SetField(m_sourceLibrary, value))
        return;
    Q_EMIT sourceLibraryChanged();
    OnSourceNameChanged();
}

void MemberAnalysisViewModel::SetSourceFile(const QString& value)
{
    if (!SetField(m_sourceFile, value))
        return;
    Q_EMIT sourceFileChanged();
    SetTargetFile(value);
    OnSourceNameChanged();
}

void MemberAnalysisViewModel::SetSourceMember(const QString& value)
{
    if (!SetField(m_sourceMember, value))
        return;
    Q_EMIT sourceMemberChanged();
    SetTargetMember(value);
    OnSourceNameChanged();
}

void MemberAnalysisViewModel::SetSourceType(const QString& value)
{
    if (!SetField(m_sourceType, value))
        return;
    Q_EMIT sourceTypeChanged();
    InvalidatePreparedRequest();
}

void MemberAnalysisViewModel::SetTargetLibrary(const QString& value)
{
    if (!SetField(m_targetLibrary, value))
        return;
    Q_EMIT targetLibraryChanged();
    InvalidatePreparedRequest();
    SaveTargetDefaults();
}

void MemberAnalysisViewModel::SetTargetFile(const QString& value)
{
    if (!SetField(m_targetFile, value))
        return;
    Q_EMIT targetFileChanged();
    InvalidatePreparedRequest();
    SaveTargetDefaults();
}

void MemberAnalysisViewModel::SetTargetMember(const QString& value)
{
    if (!SetField(m_targetMember, value))
        return;
    Q_EMIT targetMemberChanged();
    InvalidatePreparedRequest();
}

void MemberAnalysisViewModel::SetInstructionText(const QString& value)
{
    if (!SetField(m_instructionText, value))
        return;
    Q_EMIT instructionTextChanged();
    InvalidatePreparedRequest();
}

// A source library typed where the target has none gives the target the default library.
void MemberAnalysisViewModel::OnSourceNameChanged()
{
    if (ObjectNameRules::Normalize(m_targetLibrary).isEmpty())
        SetTargetLibrary(QLatin1String(DefaultLibrary));
    InvalidatePreparedRequest();
}

QVariantList MemberAnalysisViewModel::FindingItems() const
{
    return AnalysisResultFiles::FindingItems(m_findings);
}

loupe::QualifiedObjectName MemberAnalysisViewModel::SourceName() const
{
    return loupe::QualifiedObjectName(ObjectNameRules::Normalize(m_sourceLibrary),
        ObjectNameRules::Normalize(m_sourceFile), ObjectNameRules::Normalize(m_sourceMember),
        ObjectNameRules::Normalize(m_sourceType));
}

loupe::QualifiedObjectName MemberAnalysisViewModel::TargetName() const
{
    return loupe::QualifiedObjectName(ObjectNameRules::Normalize(m_targetLibrary),
        ObjectNameRules::Normalize(m_targetFile), ObjectNameRules::Normalize(m_targetMember),
        ObjectNameRules::Normalize(m_sourceType));
}

bool MemberAnalysisViewModel::IsLoadedSourceStale() const
{
    return !m_loadedName.isEmpty() && m_loadedName != SourceName().Format();
}

QString MemberAnalysisViewModel::SourceStateText() const
{
    if (IsLoadedSourceStale())
        return FormatText(QStringLiteral("MemberAnalysis.SourceStale"), m_loadedName);
    if (!HasLoadedSource())
        return Text(QStringLiteral("MemberAnalysis.NoSource"));
    if (m_sourceType.trimmed().isEmpty())
        return FormatText(QStringLiteral("MemberAnalysis.SourceLines"), m_loadedLines.size());
    return FormatText(
        QStringLiteral("MemberAnalysis.SourceLinesOfType"), m_loadedLines.size(), SourceName().MemberType());
}

QString MemberAnalysisViewModel::LanguageText() const
{
    return AnalysisResultFiles::LanguageText(
        loupe::SourceLanguageDetector::Detect(ObjectNameRules::Normalize(m_sourceType), m_loadedLines));
}

bool MemberAnalysisViewModel::CanAnalyze() const
{
    return !IsBusy() && m_aiSettings->IsConfigurationVerified() && !IsLoadedSourceStale()
        && BuildRequest().Validate().IsEmpty();
}

QString MemberAnalysisViewModel::AnalyzeBlockedText() const
{
    if (!m_aiSettings->IsConfigurationVerified())
        return Text(QStringLiteral("MemberAnalysis.ConfigurationNotVerified"));
    if (IsLoadedSourceStale())
        return FormatText(QStringLiteral("MemberAnalysis.SourceStale"), m_loadedName);
    return MessageText(BuildRequest().Validate());
}

QString MemberAnalysisViewModel::NameCheckText() const
{
    const platform::LocalizedMessage problem = ObjectNameRules::ValidateQualifiedName(SourceName(), TargetName());
    if (!problem.IsEmpty())
        return MessageText(problem);
    return FormatText(QStringLiteral("MemberAnalysis.NameCheck"), TargetName().Format(), SourceName().Format());
}

bool MemberAnalysisViewModel::IsWithinTokenLimit() const
{
    const loupe::PreparedAnalysisRequest& prepared = GetPreparedRequest();
    return prepared.UsesCommandLineTool() || prepared.MaxTokensSufficient();
}

QString MemberAnalysisViewModel::TokenLimitWarningText() const
{
    if (!HasLoadedSource() || IsWithinTokenLimit())
        return QString();
    return EstimateLimitText();
}

QString MemberAnalysisViewModel::PreviewWarningText() const
{
    const QString blocked = AnalyzeBlockedText();
    return blocked.isEmpty() ? TokenLimitWarningText() : blocked;
}

QString MemberAnalysisViewModel::EstimateSizeText() const
{
    return AnalysisEstimateTexts::Of(GetPreparedRequest()).size;
}

QString MemberAnalysisViewModel::EstimateDetailsText() const
{
    return AnalysisEstimateTexts::Of(GetPreparedRequest()).details;
}

QString MemberAnalysisViewModel::EstimateCostText() const
{
    return AnalysisEstimateTexts::Of(GetPreparedRequest()).cost;
}

QString MemberAnalysisViewModel::EstimateLimitText() const
{
    return AnalysisEstimateTexts::Of(GetPreparedRequest()).limit;
}

QString MemberAnalysisViewModel::HintText() const
{
    return Text(QStringLiteral("MemberAnalysis.ConnectHint"));
}

loupe::SourceAnalysisRequest MemberAnalysisViewModel::BuildRequest() const
{
    QList<loupe::AnalysisSourceMember> related;
    QStringList notLoaded;
    for (MemberItemViewModel* item : m_memberItems.ToList()) {
        if (!item->IsSelected())
            continue;
        if (item->SourceLines())
            related.append(loupe::AnalysisSourceMember(item->QualifiedName(), *item->SourceLines(), QString()));
        else
            notLoaded.append(item->DisplayName());
    }
    return loupe::SourceAnalysisRequest(SourceName(), TargetName(), m_instructionText, ExtraText1(), m_loadedLines,
        ExtraText2(), ExtraText3(), related, notLoaded);
}

const loupe::PreparedAnalysisRequest& MemberAnalysisViewModel::GetPreparedRequest() const
{
    if (!m_prepared)
        m_prepared = loupe::SourceAnalysisPreparation::Prepare(
            BuildRequest(), m_aiSettings->BuildSettings(), m_measuredTokens);
    return *m_prepared;
}

void MemberAnalysisViewModel::InvalidatePreparedRequest()
{
    m_measuredTokens.reset();
    if (IsPromptPreviewVisible()) {
        SetIsPromptPreviewVisible(false);
        SetPromptPreviewText(QString());
        ShowStatus(PanelMessage(QStringLiteral("MemberAnalysis.InputsChanged")));
    }
    RaiseComputedChanged();
}

void MemberAnalysisViewModel::RaiseComputedChanged()
{
    m_prepared.reset();
    Q_EMIT computedChanged();
}

void MemberAnalysisViewModel::ApplyRecommendedMaxTokens()
{
    const qint32 recommended = GetPreparedRequest().RecommendedMaxTokens();
    if (!AnalysisCore::CanApplyRecommendedMaxTokens(recommended))
        return;
    m_aiSettings->SetMaxTokensText(QString::number(recommended));
    m_aiSettings->SaveCommand()->Execute(QVariant());
    ShowStatus(PanelMessage(QStringLiteral("MemberAnalysis.MaxTokensApplied"), recommended));
    InvalidatePreparedRequest();
}

QCoro::Task<void> MemberAnalysisViewModel::CountTokensAsync()
{
    if (!HasLoadedSource()) {
        ShowStatus(PanelMessage(QStringLiteral("MemberAnalysis.LoadSourceFirst")));
        co_return;
    }
    const loupe::AiSettings settings = m_aiSettings->BuildSettings();
    if (settings.Provider() == loupe::AiProvider::CommandLineTool) {
        m_measuredTokens.reset();
        ShowStatus(PanelMessage(QStringLiteral("MemberAnalysis.CountNotAvailable")));
        RaiseComputedChanged();
        co_return;
    }
    SetIsBusy(true);
    ShowStatus(PanelMessage(QStringLiteral("MemberAnalysis.Counting")));
    RaiseComputedChanged();
    const QPointer<MemberAnalysisViewModel> self(this);
    const AnalysisCore::CountOutcome outcome = co_await AnalysisCore::CountInputTokensAsync(
        m_selector->Select(settings), settings, BuildRequest(), QStringLiteral("MemberAnalysis"));
    if (!self)
        co_return;
    m_measuredTokens = outcome.count;
    ShowStatus(outcome.status);
    SetIsBusy(false);
    RaiseComputedChanged();
}

QCoro::Task<void> MemberAnalysisViewModel::PreviewPromptAsync()
{
    if (CheckLoadedSourceCurrent())
        co_return;
    const platform::LocalizedMessage problem = BuildRequest().Validate();
    if (!problem.IsEmpty()) {
        ShowStatus(problem);
        co_return;
    }
    if (!m_measuredTokens)
        co_await CountTokensAsync();
    SetPromptPreviewText(loupe::AnalysisPromptBuilder::Build(BuildRequest()));
    SetIsPromptPreviewVisible(true);
    ShowStatus(PanelMessage(QStringLiteral("MemberAnalysis.PreviewShown")));
}

void MemberAnalysisViewModel::ClosePromptPreview()
{
    SetIsPromptPreviewVisible(false);
    ShowStatus(PanelMessage(QStringLiteral("MemberAnalysis.PreviewClosed")));
}

QString MemberAnalysisViewModel::ProgressText(qint32 count)
{
    return MessageText(ProgressMessage(count));
}

platform::LocalizedMessage MemberAnalysisViewModel::ProgressMessage(qint32 count)
{
    if (count == 0)
        return PanelMessage(QStringLiteral("MemberAnalysis.Waiting"));
    return PanelMessage(QStringLiteral("MemberAnalysis.Receiving"), QLocale().toString(count));
}

QCoro::Task<void> MemberAnalysisViewModel::AnalyzeAsync()
{
    SetIsPromptPreviewVisible(false);
    SetIsBusy(true);
    SetIsAnalyzing(true);
    SetErrorDetail(QString());
    const loupe::AiSettings settings = m_aiSettings->BuildSettings();
    m_cancel = std::make_unique<platform::CancellationSource>();
    const platform::CancellationToken token = m_cancel->Token();
    const bool tool = settings.Provider() == loupe::AiProvider::CommandLineTool;
    StartActivity(PanelMessage(tool ? QStringLiteral("MemberAnalysis.AnalyzingWithTool")
                                    : QStringLiteral("MemberAnalysis.AnalyzingWithService")));
    ShowStatus(ProgressMessage(0));
    InvalidatePreparedRequest();
    // The backend may tell its progress from another thread: it is shown on this one.
    QPointer<MemberAnalysisViewModel> self(this);
    const loupe::AnalysisProgress progress = [self](qint32 count) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, count] {
                if (self)
                    self->ShowStatus(ProgressMessage(count));
            },
            Qt::QueuedConnection);
    };
    try {
        const loupe::AnalysisAnswer answer
            = co_await m_selector->Select(settings)->AnalyzeAsync(settings, BuildRequest(), progress, token);
        m_findings = answer.Findings();
        Q_EMIT findingsChanged();
        SetAnswerSummary(answer.Summary());
        SetGeneratedSource(answer.Recommendations());
        m_modelText = answer.Model();
        const QLocale locale;
        SetUsageText(m_usageStored.Render(
            PanelMessage(tool ? QStringLiteral("MemberAnalysis.UsageTool") : QStringLiteral("MemberAnalysis.Usage"),
                locale.toString(answer.InputTokens()), locale.toString(answer.OutputTokens()), answer.Model())));
        ShowStatus(AnalysisResultFiles::FindingsSummaryMessage(answer.Findings().size()));
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (platform::IsOperationCanceled(failure)) {
            ShowStatus(PanelMessage(QStringLiteral("MemberAnalysis.Canceled"), ElapsedText()));
        } else {
            const platform::LocalizedMessage message = loupe::AiErrorClassifier::ToMessage(failure);
            ShowStatus(message);
            try {
                std::rethrow_exception(failure);
            } catch (const loupe::CommandLineBackendException& tool_failure) {
                SetErrorDetail(tool_failure.Detail());
            } catch (...) {
                SetErrorDetail(QString());
            }
            ShowResult(message, false);
        }
    }
    std::unique_ptr<platform::CancellationSource> finished = std::move(m_cancel);
    SetIsAnalyzing(false);
    SetIsBusy(false);
    StopActivity();
    InvalidatePreparedRequest();
}

void MemberAnalysisViewModel::Cancel()
{
    if (m_cancel)
        m_cancel->Cancel();
}

void MemberAnalysisViewModel::StartActivity(const platform::LocalizedMessage& label)
{
    SetActivityLabel(m_activityStored.Render(label));
    m_ticker.Start();
}

// The elapsed text stays for the messages that follow.
void MemberAnalysisViewModel::StopActivity()
{
    const QString elapsed = ElapsedText();
    m_ticker.Stop();
    SetElapsedText(elapsed);
    SetActivityLabel(QString());
}

QString MemberAnalysisViewModel::ElapsedSuffix() const
{
    return ElapsedText().isEmpty() ? QString() : QStringLiteral(" (") + ElapsedText() + QLatin1Char(')');
}

void MemberAnalysisViewModel::ShowResult(const QString& text, bool success)
{
    SetIsResultSuccess(success);
    SetResultBannerText(m_bannerStored.Plain(text + ElapsedSuffix()));
}

void MemberAnalysisViewModel::ShowResult(const platform::LocalizedMessage& message, bool success)
{
    SetIsResultSuccess(success);
    SetResultBannerText(m_bannerStored.Render(message, ElapsedSuffix()));
}

void MemberAnalysisViewModel::ShowStatus(const platform::LocalizedMessage& message)
{
    SetStatus(m_statusStored.Render(message));
}

void MemberAnalysisViewModel::ShowFtpPromptReason(const platform::LocalizedMessage& message)
{
    SetFtpPromptReason(m_ftpReasonStored.Render(message));
}

void MemberAnalysisViewModel::ShowActivityStep(const platform::LocalizedMessage& step)
{
    ShowStatus(step);
    SetActivityLabel(m_activityStored.Render(step));
}

// The stored texts made from a message are said again in the new language.
void MemberAnalysisViewModel::RerenderStoredTexts()
{
    if (const std::optional<QString> text = m_statusStored.Rerender(Status()))
        SetStatus(*text);
    if (const std::optional<QString> text = m_bannerStored.Rerender(ResultBannerText()))
        SetResultBannerText(*text);
    if (const std::optional<QString> text = m_usageStored.Rerender(UsageText()))
        SetUsageText(*text);
    if (const std::optional<QString> text = m_activityStored.Rerender(ActivityLabel()))
        SetActivityLabel(*text);
    if (const std::optional<QString> text = m_ftpReasonStored.Rerender(FtpPromptReason()))
        SetFtpPromptReason(*text);
    if (const std::optional<QString> text = m_saveStored.Rerender(LastSaveMessage()))
        SetLastSaveMessage(*text);
}

void MemberAnalysisViewModel::DismissResult()
{
    SetResultBannerText(QString());
    SetErrorDetail(QString());
}

// --- Commands -------------------------------------------------------------------------------

AsyncCommand* MemberAnalysisViewModel::CountTokensCommand()
{
    return EnsureAsyncCommand(m_countTokensCommand, [this](QVariant) { return CountTokensAsync(); });
}

AsyncCommand* MemberAnalysisViewModel::PreviewPromptCommand()
{
    return EnsureAsyncCommand(m_previewPromptCommand, [this](QVariant) { return PreviewPromptAsync(); });
}

Command* MemberAnalysisViewModel::ClosePromptPreviewCommand()
{
    return EnsureCommand(m_closePromptPreviewCommand, [this](const QVariant&) { ClosePromptPreview(); });
}

AsyncCommand* MemberAnalysisViewModel::AnalyzeCommand()
{
    return EnsureAsyncCommand(m_analyzeCommand, [this](QVariant) { return AnalyzeAsync(); });
}

Command* MemberAnalysisViewModel::CancelCommand()
{
    return EnsureCommand(m_cancelCommand, [this](const QVariant&) { Cancel(); });
}

Command* MemberAnalysisViewModel::ApplyRecommendedMaxTokensCommand()
{
    return EnsureCommand(m_applyRecommendedMaxTokensCommand, [this](const QVariant&) { ApplyRecommendedMaxTokens(); });
}

Command* MemberAnalysisViewModel::DismissResultCommand()
{
    return EnsureCommand(m_dismissResultCommand, [this](const QVariant&) { DismissResult(); });
}

Command* MemberAnalysisViewModel::HideConnectHintCommand()
{
    return EnsureCommand(m_hideConnectHintCommand, [this](const QVariant&) { HideConnectHint(); });
}

AsyncCommand* MemberAnalysisViewModel::ReadMemberCommand()
{
    return EnsureAsyncCommand(m_readMemberCommand, [this](QVariant) { return ReadMemberAsync(); });
}

Command* MemberAnalysisViewModel::OpenFtpReadCommand()
{
    return EnsureCommand(m_openFtpReadCommand, [this](const QVariant&) { OpenFtpRead(); });
}

Command* MemberAnalysisViewModel::CancelFtpReadCommand()
{
    return EnsureCommand(m_cancelFtpReadCommand, [this](const QVariant&) { CancelFtpRead(); });
}

AsyncCommand* MemberAnalysisViewModel::ReadMemberOverFtpCommand()
{
    return EnsureAsyncCommand(m_readMemberOverFtpCommand, [this](QVariant) { return ReadMemberOverFtpAsync(); });
}

AsyncCommand* MemberAnalysisViewModel::ReadSelectedMembersCommand()
{
    return EnsureAsyncCommand(m_readSelectedMembersCommand, [this](QVariant) { return ReadSelectedMembersAsync(); });
}

Command* MemberAnalysisViewModel::SelectAllMembersCommand()
{
    return EnsureCommand(m_selectAllMembersCommand, [this](const QVariant& flag) { SelectAllMembers(flag.toBool()); });
}

Command* MemberAnalysisViewModel::ShowReferenceTreeCommand()
{
    return EnsureCommand(m_showReferenceTreeCommand, [this](const QVariant&) { ShowReferenceTree(); });
}

Command* MemberAnalysisViewModel::HideReferenceTreeCommand()
{
    return EnsureCommand(m_hideReferenceTreeCommand, [this](const QVariant&) { HideReferenceTree(); });
}

AsyncCommand* MemberAnalysisViewModel::SaveAndSendCommand()
{
    return EnsureAsyncCommand(m_saveAndSendCommand, [this](QVariant) { return SaveAndSendAsync(); });
}

AsyncCommand* MemberAnalysisViewModel::ConfirmFtpUploadCommand()
{
    return EnsureAsyncCommand(m_confirmFtpUploadCommand, [this](QVariant) { return ConfirmFtpUploadAsync(); });
}

Command* MemberAnalysisViewModel::CancelFtpUploadCommand()
{
    return EnsureCommand(m_cancelFtpUploadCommand, [this](const QVariant&) { CancelFtpUpload(); });
}

Command* MemberAnalysisViewModel::ResetCommand()
{
    return EnsureCommand(m_resetCommand, [this](const QVariant&) { Reset(); });
}

Command* MemberAnalysisViewModel::SaveResultCommand()
{
    return EnsureCommand(m_saveResultCommand, [this](const QVariant&) { SaveResult(); });
}

Command* MemberAnalysisViewModel::ExportDocumentCommand()
{
    return EnsureCommand(m_exportDocumentCommand, [this](const QVariant&) { ExportDocument(); });
}

QString MemberAnalysisViewModel::ValidNameOrDefault(const QString& text, const QString& fallback)
{
    const QString name = ObjectNameRules::Normalize(text);
    return !name.isEmpty() && ObjectNameRules::IsValid(name) ? name : fallback;
}

} // namespace vitrine
