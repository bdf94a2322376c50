/*
 * Holds a list of local source files, one of them the main file, and turns them into an analysis
 * request, a Markdown report and a document request. Files come from ScanFolderAsync or
 * AddSourceFile, and both go through AddFileItem and EnsureSelectedFile. m_files and
 * m_selectedFile are the shared state: the main file must be in the list, and it is sent apart
 * from the ticked files, which go along as related ones. Changes to the list, the main file, a
 * tick or a kind end in Invalidate, and the missing-member hints are worked out again when the
 * files, their kinds or the main file change. Disk reads run on a worker thread, while everything
 * that touches the view model or translations stays on the UI thread.
 */
#include "vitrine/analysis/file_analysis_view_model.h"

#include "loupe/ai/ai_error_classifier.h"
#include "loupe/ai/analysis_prompt_builder.h"
#include "loupe/ai/command_line_backend_exception.h"
#include "loupe/analysis/docx_exporter.h"
#include "loupe/analysis/source_language_detector.h"
#include "platform/errors.h"
#include "vitrine/analysis/analysis_result_files.h"
#include "vitrine/toolkit/ai_service_settings.h"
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

// Shared by the hint message and the report, so both list the missing members the same way.
const QString kHintSeparator = QStringLiteral(", ");

// What the worker found; the texts are made on the UI thread, which owns the translations.
struct ScannedFile {
    enum class Outcome { Read, NotAFile, TooLarge, NotRead };
    Outcome outcome = Outcome::Read;
    // Holds a value only when the outcome is Read; check the outcome before dereferencing it.
    std::optional<loupe::SourceMemberRef> file;
    // In bytes. Stays 0 for a path that is not a file.
    qint64 size = 0;
    // The text QFile gives for a failed open or read; empty for the other outcomes.
    QString error;
};

// Runs on a worker thread, so it takes only a path and returns plain data. Failures come back as
// an outcome, not as an exception or a translated text. An empty file is read normally and counts
// as Read.
ScannedFile ReadScannedFile(const QString& path)
{
    const QFileInfo info(path);
    ScannedFile scanned;
    if (!info.isFile()) {
        scanned.outcome = ScannedFile::Outcome::NotAFile;
        return scanned;
    }
    scanned.size = info.size();
    // Checked before opening, so an oversized file is not loaded into memory. A file of exactly
    // the bound passes.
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
    // A failed read can return an empty or short array that looks like a small file; only the
    // error state tells them apart, so it is checked before the content is used.
    if (file.error() != QFileDevice::NoError) {
        scanned.outcome = ScannedFile::Outcome::NotRead;
        scanned.error = file.errorString();
        return scanned;
    }
    if (content.size() > FileAnalysisViewModel::MaxScannedFileSize) {
        scanned.outcome = ScannedFile::Outcome::TooLarge;
        // Replaces the earlier measurement, which was within the bound. The read stops one byte
        // past the bound, so this is that figure and not the full length of the grown file.
        scanned.size = content.size();
        return scanned;
    }
    // Only the file name goes in, not the folder, so the item carries no full path.
    scanned.file
        = loupe::SourceMemberWorkflow::FromFile(info.fileName(), loupe::SourceMemberWorkflow::DecodeLines(content));
    return scanned;
}

// Reading, decoding and classifying a file of some megabytes takes a while; it runs on a
// worker so that the window keeps turning.
QCoro::Task<ScannedFile> ReadScannedFileAsync(const QString& path)
{
    // Shared because QThreadPool::start takes a copyable function while QPromise can only be
    // moved. The worker's copy also keeps the promise alive until it has finished.
    auto promise = std::make_shared<QPromise<ScannedFile>>();
    QFuture<ScannedFile> future = promise->future();
    promise->start();
    // The path is captured by value, so the worker does not depend on the caller's string.
    QThreadPool::globalInstance()->start([promise, path] {
        promise->addResult(ReadScannedFile(path));
        // Ends the wait below; the result must be added before it.
        promise->finish();
    });
    co_return co_await future;
}

// Must run on the UI thread, since it reads translations. The file name is passed in because a
// ScannedFile does not hold a name when reading failed.
QString ScanFailureText(const QString& fileName, const ScannedFile& scanned)
{
    switch (scanned.outcome) {
    case ScannedFile::Outcome::Read:
        return QString();
    case ScannedFile::Outcome::NotAFile:
        // The reason is itself a translated text, placed where the NotRead case puts the error
        // from QFile, so both share one sentence.
        return ViewModelBase::FormatText(QStringLiteral("FileAnalysis.FileNotRead"), fileName,
            ViewModelBase::FormatText(QStringLiteral("FileAnalysis.NotAFile"), QVariantList()));
    case ScannedFile::Outcome::TooLarge:
        // The size goes in as bytes but the bound as whole mebibytes: a bound of 5242880 would be
        // given as 5.
        return ViewModelBase::FormatText(QStringLiteral("FileAnalysis.FileTooLarge"), fileName, scanned.size,
            FileAnalysisViewModel::MaxScannedFileSize / (1024 * 1024));
    case ScannedFile::Outcome::NotRead:
        return ViewModelBase::FormatText(QStringLiteral("FileAnalysis.FileNotRead"), fileName, scanned.error);
    }
    return QString();
}

// The digits in the keys are chosen here case by case and do not follow the enumerator values, so
// reordering the enumeration leaves the texts right. Unknown takes Kind0.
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
    // The texts are built on each call, so a language change only has to announce them for the
    // view to read them again.
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this,
        &SourceFileItemViewModel::textsChanged);
}

void SourceFileItemViewModel::SetKind(loupe::SourceMemberKind kind)
{
    // Without this check, choosing the same kind again would emit kindChanged and make the panel
    // look for a main file and refresh its hints for nothing.
    if (kind == m_file.Kind())
        return;
    m_file = m_file.WithKind(kind);
    // FileAnalysisViewModel listens to this and may pick another main file, so m_file must already
    // hold the new kind.
    Q_EMIT kindChanged();
    Q_EMIT textsChanged();
}

void SourceFileItemViewModel::SetKindValue(int kind)
{
    // The number comes back from the view as one of the values in KindOptions. It is matched
    // against the known kinds and not cast, so a number outside the list changes nothing.
    for (loupe::SourceMemberKind known : loupe::AnalysisTextTables::MemberKinds())
        if (static_cast<int>(known) == kind)
            SetKind(known);
}

QString SourceFileItemViewModel::KindHintText() const
{
    const QString hint = loupe::AnalysisTextTables::KindHint(Kind());
    // A kind without a hint shows its name alone, which avoids an empty place in the combined
    // text.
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
    // Each value is the number SetKindValue takes back. The labels are in the language current at
    // the time of the call.
    QVariantList options;
    for (loupe::SourceMemberKind kind : loupe::AnalysisTextTables::MemberKinds())
        options.append(
            QVariantMap{{QStringLiteral("value"), static_cast<int>(kind)}, {QStringLiteral("label"), KindText(kind)}});
    return options;
}

bool SourceFileItemViewModel::IsMainKind() const
{
    // Decides what MainFileChoices offers and when OnFileItemChanged replaces the main file. Other
    // kinds, Unknown included, can still go along as related files.
    return Kind() == loupe::SourceMemberKind::Rpg || Kind() == loupe::SourceMemberKind::Cobol
        || Kind() == loupe::SourceMemberKind::Cl;
}

FileAnalysisViewModel::FileAnalysisViewModel(AiSettingsViewModel* aiSettings,
    std::shared_ptr<loupe::IAnalysisBackend> backend, QString outputFolder, std::shared_ptr<SettingsService> settings,
    QObject* parent)
    : AnalysisPanelViewModel(
        {QStringLiteral("FileAnalysis"), TrKey("FileAnalysis.Counting"), TrKey("FileAnalysis.CountNotAvailable"),
            TrKey("FileAnalysis.PreviewShown"), TrKey("FileAnalysis.PreviewClosed"),
            TrKey("FileAnalysis.InputsChanged"), TrKey("FileAnalysis.MaxTokensApplied"), TrKey("FileAnalysis.Waiting"),
            TrKey("FileAnalysis.Receiving"), TrKey("FileAnalysis.AnalysisCanceled"),
            TrKey("FileAnalysis.NothingToSave"), TrKey("FileAnalysis.Saved")},
        aiSettings, std::move(backend), std::move(outputFolder), std::move(settings), parent)
{
    // Loaded before the message clean-up below is connected, so restoring the stored folder does
    // not count as the user changing it.
    SetFolder(SettingsUsed()->Current().FileAnalysisFolder());
    // What a scan said of its folder goes once the folder changes, and once a scan has read it.
    m_folderLeaves = new MessageLeaves(
        this, [this] { return ResultBannerTextMessage(); },
        [this] {
            // The status is emptied only while it still shows the banner's message; something
            // newer stays. The comparison has to come before the banner is cleared, or there would
            // be nothing left to compare with.
            if (StatusMessage() == ResultBannerTextMessage())
                ShowStatus(platform::LocalizedMessage::Empty());
            SetResultBannerText(platform::LocalizedMessage::Empty());
        });
    m_folderLeaves->About(
        FolderFailureKeys(), this, &FileAnalysisViewModel::folderChanged, &FileAnalysisViewModel::folderScanned);
    // Until this is set SaveFolderSetting does nothing, so building the panel cannot write the
    // folder back to the settings. Keep it last.
    m_initialised = true;
}

FileAnalysisViewModel::~FileAnalysisViewModel() = default;

// Null clears the main file, and a file that is not in the list is refused. The previous main file
// keeps its tick: after a change from A to B, A goes along as a related file until the user
// unticks it.
void FileAnalysisViewModel::SetSelectedFile(SourceFileItemViewModel* file)
{
    if (file && !m_files.Contains(file))
        return;
    if (m_selectedFile == file)
        return;
    // Set before the tick below, because isSelectedChanged runs OnFileItemChanged, which must
    // already see the new main file.
    m_selectedFile = file;
    if (file)
        file->SetIsSelected(true);
    Q_EMIT selectedFileChanged();
    RefreshSelectionHints();
    Invalidate();
}

void FileAnalysisViewModel::SetSelectedFileObject(QObject* file)
{
    // An object of another type casts to null, which clears the main file just as a null argument
    // does.
    SetSelectedFile(qobject_cast<SourceFileItemViewModel*>(file));
}

QList<SourceFileItemViewModel*> FileAnalysisViewModel::MainFileChoices() const
{
    QList<SourceFileItemViewModel*> choices;
    // Keeps the list order, so the first choice, which is the one picked automatically, is the
    // earliest suitable file.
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
    // An empty list gets its own sentence in place of a row of zeros.
    if (!HasFiles())
        return Text(QStringLiteral("FileAnalysis.NoFiles"));
    qint64 lines = 0;
    int included = 0;
    int unknown = 0;
    for (SourceFileItemViewModel* file : m_files.ToList()) {
        lines += file->Lines().size();
        // The main file is normally ticked too but is not an extra, so it is left out. Three files
        // of 100, 50 and 20 lines, with the first as main and the second ticked, give 3 files, 170
        // lines and 1 included.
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

platform::LocalizedMessage FileAnalysisViewModel::SelectionHintsMessage() const
{
    // An empty message means there is nothing to report.
    if (SelectionHints().isEmpty())
        return {};
    return PanelMessage(QStringLiteral("FileAnalysis.MissingMembers"), SelectionHints().join(kHintSeparator));
}

// Gives the first condition that is not met, in the order the user would settle them; an empty
// message means none of these stands in the way.
platform::LocalizedMessage FileAnalysisViewModel::AnalyzeBlockedMessage() const
{
    if (!AiSettings()->IsConfigurationVerified())
        return PanelMessage(QStringLiteral("FileAnalysis.ConfigurationNotVerified"));
    if (!HasFiles())
        return PanelMessage(QStringLiteral("FileAnalysis.BlockedNoFiles"));
    if (!m_selectedFile)
        return PanelMessage(QStringLiteral("FileAnalysis.BlockedNoMainFile"));
    // An instruction of blanks alone counts as missing.
    if (InstructionText().trimmed().isEmpty())
        return PanelMessage(QStringLiteral("FileAnalysis.BlockedNoInstruction"));
    return {};
}

platform::LocalizedMessage FileAnalysisViewModel::CountBlockedMessage() const
{
    // Counting needs only a main file; neither a verified service nor an instruction is asked for
    // here.
    return m_selectedFile ? platform::LocalizedMessage()
                          : PanelMessage(QStringLiteral("FileAnalysis.BlockedNoMainFile"));
}

platform::LocalizedMessage FileAnalysisViewModel::AnalyzeRefusal() const
{
    // Asked first, so a missing main file is named even when the service is not verified;
    // AnalyzeBlockedMessage would put the verification first.
    if (!m_selectedFile)
        return PanelMessage(QStringLiteral("FileAnalysis.BlockedNoMainFile"));
    return CanAnalyze() ? platform::LocalizedMessage() : AnalyzeBlockedMessage();
}

platform::LocalizedMessage FileAnalysisViewModel::AnalysisActivity(const loupe::AiSettings&) const
{
    // Needs a main file; AnalyzeRefusal turns down a run without one.
    return PanelMessage(QStringLiteral("FileAnalysis.Analyzing"), m_selectedFile->FileName());
}

void FileAnalysisViewModel::OnAnswer(const loupe::AnalysisAnswer& answer, const loupe::AiSettings&)
{
    SetUsageText(AnalysisResultFiles::UsageMessage(answer));
    // The findings message is nested as an argument, and the status line and the result show the
    // same combined message.
    const platform::LocalizedMessage done = PanelMessage(QStringLiteral("FileAnalysis.AnalysisDone"),
        AnalysisResultFiles::FindingsSummaryMessage(answer.Findings().size()));
    ShowStatus(done);
    ShowResult(done, true);
}

platform::LocalizedMessage FileAnalysisViewModel::FailureMessage(const platform::LocalizedMessage& classified) const
{
    return PanelMessage(QStringLiteral("FileAnalysis.AnalysisFailed"), classified);
}

QString FileAnalysisViewModel::ResultBaseName() const
{
    // Empty when there is no main file, so callers can ask at any time.
    return m_selectedFile ? m_selectedFile->MemberName() : QString();
}

void FileAnalysisViewModel::AddSourceFile(const QString& fileName, const QByteArray& content)
{
    // An empty name is a mistake in the calling code and throws, while a full list is something
    // the user can meet and is shown as a failure.
    if (fileName.isEmpty())
        throw platform::ArgumentNullError(QStringLiteral("fileName"));
    if (m_files.Count() >= MaxFiles) {
        ShowFailure(PanelMessage(QStringLiteral("FileAnalysis.ListFull"), MaxFiles));
        return;
    }
    AddFileItem(loupe::SourceMemberWorkflow::FromFile(fileName, loupe::SourceMemberWorkflow::DecodeLines(content)));
    // Comes after the file is in the list, so the first suitable file added becomes the main one
    // and the hints take the new file into account.
    EnsureSelectedFile();
    ShowStatus(PanelMessage(QStringLiteral("FileAnalysis.FilesLoaded"), m_files.Count()));
    Invalidate();
}

// The folder messages ScanFolderAsync can show. The constructor hands them to m_folderLeaves, so a
// new folder failure needs its key here to be cleared along with the others.
QStringList FileAnalysisViewModel::FolderFailureKeys()
{
    return {QStringLiteral("FileAnalysis.FolderMissing"), QStringLiteral("FileAnalysis.FolderNotFound"),
        QStringLiteral("FileAnalysis.FolderEmpty"), QStringLiteral("FileAnalysis.ScanFailed")};
}

QCoro::Task<void> FileAnalysisViewModel::ScanFolderAsync()
{
    // Copied once, so an edit to the folder field during the waits below cannot change which
    // folder the messages name or the settings keep.
    const QString folder = Folder().trimmed();
    if (folder.isEmpty()) {
        ShowFailure(PanelMessage(QStringLiteral("FileAnalysis.FolderMissing")));
        co_return;
    }
    if (!QFileInfo(folder).isDir()) {
        ShowFailure(PanelMessage(QStringLiteral("FileAnalysis.FolderNotFound"), folder));
        co_return;
    }
    // Set only after the early returns above, which therefore have nothing to undo.
    SetBusy(true);
    StartActivity(PanelMessage(QStringLiteral("FileAnalysis.Scanning"), folder));
    try {
        // Lists this folder's own files only; subfolders are not entered.
        QFileInfoList entries = QDir(folder).entryInfoList(QStringList{QStringLiteral("*.*")}, QDir::Files);
        // The order matters beyond display: it decides which files are kept when there are too
        // many and which suitable file becomes the main one. Ignoring case puts b.txt between
        // A.txt and C.txt.
        std::sort(entries.begin(), entries.end(), [](const QFileInfo& a, const QFileInfo& b) {
            return QString::compare(a.fileName(), b.fileName(), Qt::CaseInsensitive) < 0;
        });
        // An empty folder leaves the earlier files and answer in place; they are cleared only once
        // there is something to read.
        if (entries.isEmpty()) {
            ShowFailure(PanelMessage(QStringLiteral("FileAnalysis.FolderEmpty"), folder));
        } else {
            ClearAnswer();
            ClearFiles();
            // With five more entries than MaxFiles, the last five by name are left out and the
            // closing status names that five.
            const int count = std::min<int>(entries.size(), MaxFiles);
            // The panel can be destroyed while a read is awaited. After each wait this pointer is
            // tested before any member is touched; if it is null even the busy state must be left
            // alone.
            const QPointer<FileAnalysisViewModel> self(this);
            for (int i = 0; i < count; ++i) {
                // Files are read one after another, so the items arrive in sorted order and only
                // one file's content is being read at a time.
                const ScannedFile scanned = co_await ReadScannedFileAsync(entries[i].filePath());
                if (!self)
                    co_return;
                // The files read before it stay in the list.
                if (scanned.outcome != ScannedFile::Outcome::Read)
                    throw platform::IoError(ScanFailureText(entries[i].fileName(), scanned));
                AddFileItem(*scanned.file);
            }
            // Reached only when each read succeeded, so a folder that failed is not remembered.
            SaveFolderSetting(folder);
            // Lets m_folderLeaves remove an earlier failure before the new status is shown.
            Q_EMIT folderScanned();
            // Done once after the loop, so the hints are worked out against the complete list and
            // not again for each file.
            EnsureSelectedFile();
            if (entries.size() <= MaxFiles)
                ShowStatus(PanelMessage(QStringLiteral("FileAnalysis.FilesLoaded"), count));
            else
                ShowStatus(
                    PanelMessage(QStringLiteral("FileAnalysis.FilesLoadedSomeLeft"), count, entries.size() - MaxFiles));
        }
    } catch (const platform::IoError& failure) {
        // The detail carries the text for the one file that failed, while the message shown names
        // only the folder.
        SetErrorDetail(DescribeResult(failure));
        ShowFailure(PanelMessage(QStringLiteral("FileAnalysis.ScanFailed"), folder));
    }
    // Both the finished scan and the caught failure come through here.
    SetBusy(false);
    StopActivity();
    Invalidate();
}

void FileAnalysisViewModel::RemoveFile(SourceFileItemViewModel* file)
{
    if (!file || !m_files.Contains(file))
        return;
    // Copied now because the item must not be used once it has been removed.
    const QString name = file->FileName();
    const bool wasMain = file == m_selectedFile;
    // The main file is let go before the item leaves the list, so listeners never find a main file
    // that is no longer there. EnsureSelectedFile then picks the next suitable one.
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
    // The main file's tick changes with the rest, but it stays the main file and is sent either
    // way.
    for (SourceFileItemViewModel* file : m_files.ToList())
        file->SetIsSelected(selected);
    Invalidate();
}

void FileAnalysisViewModel::Reset()
{
    // Comes before RefreshSelectionHints, which then finds no main file and empties the hints. The
    // folder field is left as it is.
    ClearFiles();
    SetInstructionText(QString());
    SetExtraText1(QString());
    SetExtraText2(QString());
    SetExtraText3(QString());
    ClearAnswer();
    RefreshSelectionHints();
    SetLastDocumentPath(QString());
    SetLastSaveMessage(platform::LocalizedMessage());
    SetResultBannerText(platform::LocalizedMessage());
    SetErrorDetail(QString());
    Invalidate();
    // Shown last so that none of the steps above can replace it.
    ShowStatus(PanelMessage(QStringLiteral("FileAnalysis.ResetDone")));
}

QList<loupe::SourceMemberRef> FileAnalysisViewModel::RelatedFileRefs() const
{
    QList<loupe::SourceMemberRef> related;
    // The main file is skipped even when ticked, since BuildRequest passes it separately and it
    // would otherwise be sent twice.
    for (SourceFileItemViewModel* file : m_files.ToList())
        if (file->IsSelected() && file != m_selectedFile)
            related.append(file->ToSourceMemberRef());
    return related;
}

loupe::SourceAnalysisRequest FileAnalysisViewModel::BuildRequest() const
{
    // Without a main file there is still a request, with the instruction and the first extra text
    // but no source.
    if (!m_selectedFile)
        return loupe::SourceAnalysisRequest(loupe::QualifiedObjectName::ForMember(QString(), QString()),
            loupe::QualifiedObjectName::ForMember(QString(), QString()), InstructionText(), ExtraText1(), {}, {}, {},
            {}, {});
    return loupe::SourceMemberWorkflow::BuildRequest(m_selectedFile->ToSourceMemberRef(), RelatedFileRefs(),
        InstructionText(), ExtraText1(), ExtraText2(), ExtraText3(), SelectionHints());
}

QString FileAnalysisViewModel::LanguageText(const SourceFileItemViewModel& file) const
{
    // AnalysisResultFiles::LanguageText names only the RPG dialects, so COBOL and CL are told from
    // the kind and the detector looks at the lines of the rest.
    if (file.Kind() == loupe::SourceMemberKind::Cobol)
        return Text(QStringLiteral("FileAnalysis.LanguageCobol"));
    if (file.Kind() == loupe::SourceMemberKind::Cl)
        return Text(QStringLiteral("FileAnalysis.LanguageCl"));
    return AnalysisResultFiles::LanguageText(loupe::SourceLanguageDetector::Detect(QString(), file.Lines()));
}

QString FileAnalysisViewModel::BuildReportText() const
{
    const QLocale locale;
    QStringList out;
    // Works without a main file too: the title is then empty and the line count 0.
    out << QStringLiteral("# ") + (m_selectedFile ? m_selectedFile->MemberName() : QString()) << QString();
    out << Text(QStringLiteral("FileAnalysis.ReportFolder")) + QLatin1Char(' ') + Folder();
    out << Text(QStringLiteral("FileAnalysis.ReportLines")) + QLatin1Char(' ')
            + locale.toString(m_selectedFile ? m_selectedFile->Lines().size() : 0);
    out << QStringLiteral("- ") + UsageText() << QString();
    out << QStringLiteral("## ") + Text(QStringLiteral("FileAnalysis.ReportFiles")) << QString();
    for (SourceFileItemViewModel* file : m_files.ToList()) {
        // The main file is tested first because it is normally ticked as well and would otherwise
        // be listed as included.
        const QString role = file == m_selectedFile ? Text(QStringLiteral("FileAnalysis.RoleMain"))
            : file->IsSelected()                    ? Text(QStringLiteral("FileAnalysis.RoleIncluded"))
                                                    : Text(QStringLiteral("FileAnalysis.RoleLeftOut"));
        out << QStringLiteral("- ") + file->FileName() + QStringLiteral(" — ") + KindText(file->Kind())
                + QStringLiteral(" — ") + locale.toString(file->Lines().size()) + QStringLiteral(" — ") + role;
    }
    // The section is left out altogether when nothing is missing.
    if (!SelectionHints().isEmpty())
        out << QString() << QStringLiteral("## ") + Text(QStringLiteral("FileAnalysis.ReportHints")) << QString()
            << SelectionHints().join(kHintSeparator);
    out << QString() << AnalysisResultFiles::SummaryAndFindingLines(AnswerSummary(), Findings());
    return out.join(QLatin1Char('\n'));
}

std::optional<loupe::DocumentExportRequest> FileAnalysisViewModel::DocumentRequest(const loupe::AnalysisAnswer& answer)
{
    // No main file means no document; the rest of the function relies on it.
    if (!m_selectedFile)
        return std::nullopt;
    QStringList related;
    // Each related file reads as its member name with the kind in brackets.
    for (const loupe::SourceMemberRef& file : RelatedFileRefs())
        related.append(file.MemberName() + QStringLiteral(" (") + KindText(file.Kind()) + QLatin1Char(')'));
    return loupe::DocumentExportRequest(m_selectedFile->ToSourceMemberRef().QualifiedName(),
        loupe::QualifiedObjectName::ForMember(
            m_selectedFile->MemberName() + QLatin1String(DocumentTargetSuffix), QString()),
        InstructionText(), ExtraText1(), answer, related, LanguageText(*m_selectedFile), QDateTime::currentDateTime(),
        DiagramPicture(BuildReferenceTree()),
        FormatText(QStringLiteral("FileAnalysis.DocumentFiles"), m_files.Count()));
}

std::optional<loupe::ProgramCallNode> FileAnalysisViewModel::BuildReferenceTree() const
{
    // The tree is built for RPG only; for another kind the document gets no call tree to draw.
    if (m_selectedFile == nullptr || m_selectedFile->Kind() != loupe::SourceMemberKind::Rpg)
        return std::nullopt;
    // The first file of each name gives the lines; the tree lets a later pair win.
    QList<QPair<QString, QStringList>> sources;
    const QList<SourceFileItemViewModel*> files = m_files.ToList();
    // Runs from last to first: with two RPG files named ORD at places 1 and 4, place 4 is added
    // first and place 1 last, so place 1 wins. Unticked files take part too.
    for (auto it = files.rbegin(); it != files.rend(); ++it)
        if (*it != m_selectedFile && (*it)->Kind() == loupe::SourceMemberKind::Rpg)
            sources.append({(*it)->MemberName(), (*it)->Lines()});
    return loupe::ProgramCallTree::Build(m_selectedFile->MemberName(), m_selectedFile->Lines(),
        loupe::SourceLanguageDetector::Detect(QString(), m_selectedFile->Lines()), sources);
}

void FileAnalysisViewModel::AddFileItem(const loupe::SourceMemberRef& file)
{
    auto* item = new SourceFileItemViewModel(file);
    // Both signals share one handler; the flag tells a kind change, which can move the main file,
    // from a mere tick.
    connect(item, &SourceFileItemViewModel::kindChanged, this, [this, item] { OnFileItemChanged(item, true); });
    connect(item, &SourceFileItemViewModel::isSelectedChanged, this, [this, item] { OnFileItemChanged(item, false); });
    m_files.Append(item);
}

void FileAnalysisViewModel::ClearFiles()
{
    // Cut first, so that no item can call OnFileItemChanged while the list is being taken down.
    for (SourceFileItemViewModel* file : m_files.ToList())
        disconnect(file, nullptr, this, nullptr);
    if (m_selectedFile) {
        // Let go before the items are cleared, so no listener reads a main file that is going
        // away.
        m_selectedFile = nullptr;
        Q_EMIT selectedFileChanged();
    }
    m_files.Clear();
    Q_EMIT mainFileChoicesChanged();
}

void FileAnalysisViewModel::EnsureSelectedFile()
{
    Q_EMIT mainFileChoicesChanged();
    // A main file already chosen is kept; only an empty place is filled, with the first suitable
    // file or with nothing.
    if (!m_selectedFile) {
        const QList<SourceFileItemViewModel*> choices = MainFileChoices();
        SetSelectedFile(choices.isEmpty() ? nullptr : choices.first());
    }
    // Needed even when the main file stays the same, since a file added or removed can settle or
    // open a missing reference.
    RefreshSelectionHints();
}

void FileAnalysisViewModel::OnFileItemChanged(SourceFileItemViewModel*, bool kindChanged)
{
    if (kindChanged) {
        Q_EMIT mainFileChoicesChanged();
        // Covers two cases: the main file has turned into a kind that cannot be main, or there was
        // none and this change may have produced a candidate.
        if (!m_selectedFile || !m_selectedFile->IsMainKind()) {
            SourceFileItemViewModel* previous = m_selectedFile;
            m_selectedFile = nullptr;
            const QList<SourceFileItemViewModel*> choices = MainFileChoices();
            SetSelectedFile(choices.isEmpty() ? nullptr : choices.first());
            // SetSelectedFile returns early when null meets null, so the loss has to be announced
            // here. This happens when the only COBOL file is marked as a display file: no choice
            // is left and the view must still hear of it.
            if (previous && !m_selectedFile)
                Q_EMIT selectedFileChanged();
        }
        RefreshSelectionHints();
    }
    // A tick alone needs only this, as the hints do not depend on ticks.
    Invalidate();
}

void FileAnalysisViewModel::RefreshSelectionHints()
{
    QStringList hints;
    if (m_selectedFile) {
        QList<loupe::SourceMemberRef> all;
        // The whole list goes in, ticked or not, so the hints are about files absent from the list
        // and not about files left unticked.
        for (SourceFileItemViewModel* file : m_files.ToList())
            all.append(file->ToSourceMemberRef());
        hints = loupe::SourceMemberWorkflow::MissingReferences(m_selectedFile->ToSourceMemberRef(), all);
    }
    SetSelectionHints(hints);
}

void FileAnalysisViewModel::SaveFolderSetting(const QString& folder)
{
    // Skips writing when the stored folder is already this one, as after scanning the same folder
    // twice.
    if (!m_initialised || SettingsUsed()->Current().FileAnalysisFolder() == folder)
        return;
    // The new settings are made from the ones current at the time of the change, with only the
    // folder replaced, so other settings are kept.
    SettingsUsed()->Change(
        [folder](const keel::AppSettings& current) { return current.WithFileAnalysisFolder(folder); });
}

} // namespace vitrine
