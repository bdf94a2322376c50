/*
 * Backs the backup form of one terminal session: it holds the entries, decides what blocks a run,
 * and makes the texts the view shows. A setter stores a changed value, signals it and usually
 * raises the run state, because Validate reads the same fields. A finished check is kept together
 * with a fingerprint of the form, and it counts only while the two still match. Status, result and
 * log messages are kept as key and arguments, so that a language switch can show them in new
 * words. The busy flag makes both Validate and Reset refuse.
 */
#include "vitrine/backup/library_backup_view_model.h"

#include "keel/backup/backup_naming.h"
#include "keel/backup/host_release.h"
#include "keel/backup/save_option_values.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "vitrine/toolkit/localization_service.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QUrl>

namespace vitrine {
namespace {

// Divisor for byte counts shown in whole mebibytes. The integer division drops the remainder, so
// 5767168 bytes (5.5 MiB) show as 5 and anything under 1048576 shows as 0.
constexpr qint64 Mebibyte = 1048576;

platform::LocalizedMessage Message(const char* key, QVariantList arguments = {})
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

// Uses the application's default locale for digit grouping: 1234567 reads 1,234,567 in US English
// and 1.234.567 in German.
QString FormatCount(qint64 count)
{
    return QLocale().toString(count);
}

} // namespace

// A null service or settings object is replaced by a new default one, so both are usable
// throughout. The body's order matters: connections first, then the stored settings, then the
// release list and the partial file cleanup, which both need values the settings filled in.
LibraryBackupViewModel::LibraryBackupViewModel(TerminalSessionViewModel* session,
    std::shared_ptr<keel::ILibraryBackupService> service, std::shared_ptr<SettingsService> settings, QString logFolder,
    qint32 ftpPort, QObject* parent)
    : ViewModelBase(parent)
    , m_session(session)
    , m_service(service ? std::move(service) : std::make_shared<keel::LibraryBackupService>())
    , m_settings(settings ? std::move(settings) : std::make_shared<SettingsService>())
    , m_logFolder(std::move(logFolder))
    , m_ftpPort(ftpPort)
    , m_ticker([this](const QString& text) {
        // Signals only when the text differs from the one shown, so a tick that yields the same
        // text causes no update.
        if (SetField(m_elapsedText, text))
            Q_EMIT elapsedTextChanged();
    })
    , m_messages(new TypedListModel<BackupMessageItem>(true, this))
{
    // Validate, BuildOptions and Open use the session without a null test, so a null one is
    // refused here, before the first connect.
    if (session == nullptr)
        throw platform::ArgumentNullError(QStringLiteral("session"));
    // The connection state and the host both bear on Validate: a lost connection blocks a run, and
    // a new host changes the fingerprint, which makes the last check stale.
    const auto sessionChanged = [this] {
        Q_EMIT isSessionConnectedChanged();
        RaiseRunStateChanged();
    };
    connect(session, &TerminalSessionViewModel::isConnectedChanged, this, sessionChanged);
    connect(session, &TerminalSessionViewModel::hostChanged, this, sessionChanged);
    connect(this, &LibraryBackupViewModel::libraryChanged, this, &LibraryBackupViewModel::localFileChanged);
    connect(this, &LibraryBackupViewModel::runResultChanged, this, &LibraryBackupViewModel::localFileChanged);
    // The texts made as they are read; the messages follow by themselves where they are shown.
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this, [this] {
        // Log lines and the free space text are built inside their getters, so signalling is
        // enough to have them made again in the new language.
        Q_EMIT runStateChanged();
        Q_EMIT logLinesChanged();
        Q_EMIT freeSpaceChanged();
    });
    // A check's refusal is about the form: it goes, result and status, once the user changes a
    // field of it.
    m_leaves = new MessageLeaves(
        this, [this] { return m_resultMessage; },
        [this] {
            // Finish puts the same message in status and result. If the status has since moved on,
            // for example to the note that items were copied, it is about something else and
            // stays.
            if (m_status == m_resultMessage)
                SetStatus(platform::LocalizedMessage::Empty());
            ClearResult();
        });
    m_leaves->AboutNoted(this, &LibraryBackupViewModel::libraryChanged, &LibraryBackupViewModel::saveFileLibraryChanged,
        &LibraryBackupViewModel::saveFileNameChanged, &LibraryBackupViewModel::targetReleaseChanged,
        &LibraryBackupViewModel::folderChanged, &LibraryBackupViewModel::userChanged,
        &LibraryBackupViewModel::passwordChanged, &LibraryBackupViewModel::ftpPortChanged);
    // While this is set SaveSettings returns at once, so a form only partly filled by LoadSettings
    // cannot be written over the stored values.
    m_loading = true;
    LoadSettings();
    m_loading = false;
    // No host has been asked yet, hence the list for an unknown release. It must follow
    // LoadSettings, because the stored release is compared with it next.
    m_targetReleases = keel::TargetReleaseList::Build(std::nullopt);
    // A release chosen before stays offered until a check tells what the host takes.
    if (!m_targetReleases.contains(m_targetRelease, Qt::CaseInsensitive))
        m_targetReleases.append(m_targetRelease);
    // A run killed last time left its partial download; no other run holds it now.
    if (!m_folder.trimmed().isEmpty())
        keel::LibraryBackupService::RemoveAbandonedPartialFiles(m_folder.trimmed());
}

LibraryBackupViewModel::~LibraryBackupViewModel()
{
    // An operation still running resumes without this panel and ends there.
    if (m_cancellation != nullptr)
        m_cancellation->Cancel();
}

// --- Inputs ---------------------------------------------------------------------------------

QString LibraryBackupViewModel::UpperCase(const QString& text)
{
    return platform::ToUpperInvariant(text);
}

// Stores the text as typed, signals it, then calls itself with the upper case form; the outer call
// returns there, so ApplyLibrary runs once, on the final text. Converting first would miss a case:
// with PAYROLL stored and payroll typed, SetField would see no change, no signal would go out, and
// the view would keep the lower case text.
void LibraryBackupViewModel::SetLibrary(const QString& library)
{
    if (!SetField(m_library, library))
        return;
    Q_EMIT libraryChanged();
    const QString upper = UpperCase(m_library);
    if (upper != m_library) {
        SetLibrary(upper);
        return;
    }
    ApplyLibrary();
}

// Brings the check, the save file name and the run state in line with a new library. It runs after
// the upper case step, so the names it compares are in their final form.
void LibraryBackupViewModel::ApplyLibrary()
{
    // What a check found out is about the library it was made for, not this one.
    if (m_lastCheck && m_library.trimmed() != m_checkedLibrary)
        ForgetCheck();
    // The save file follows the library until the user names one of their own.
    if (m_saveFileName.isEmpty() || m_saveFileName == m_lastAutomaticSaveFileName) {
        // Remembering the generated name is how the next library change tells it from one the user
        // typed. A typed MYSAVE differs from it and is kept; once the user empties the field, the
        // next library fills it again.
        m_lastAutomaticSaveFileName = keel::BackupNaming::DefaultSaveFileName(m_library);
        SetSaveFileName(m_lastAutomaticSaveFileName);
    }
    RaiseRunStateChanged();
}

// Upper case is applied by a second call, as in SetLibrary. The qualified name contains this
// library, so it is signalled as well.
void LibraryBackupViewModel::SetSaveFileLibrary(const QString& library)
{
    if (!SetField(m_saveFileLibrary, library))
        return;
    Q_EMIT saveFileLibraryChanged();
    Q_EMIT qualifiedSaveFileNameChanged();
    if (UpperCase(m_saveFileLibrary) != m_saveFileLibrary)
        SetSaveFileLibrary(UpperCase(m_saveFileLibrary));
    RaiseRunStateChanged();
}

// Also called by ApplyLibrary with a generated name. That name is not marked in any way here; only
// the comparison with m_lastAutomaticSaveFileName tells the two kinds apart.
void LibraryBackupViewModel::SetSaveFileName(const QString& name)
{
    if (!SetField(m_saveFileName, name))
        return;
    Q_EMIT saveFileNameChanged();
    Q_EMIT qualifiedSaveFileNameChanged();
    if (UpperCase(m_saveFileName) != m_saveFileName)
        SetSaveFileName(UpperCase(m_saveFileName));
    RaiseRunStateChanged();
}

QString LibraryBackupViewModel::QualifiedSaveFileName() const
{
    return keel::BackupNaming::QualifiedName(m_saveFileLibrary, m_saveFileName);
}

void LibraryBackupViewModel::SetDeleteSaveFileAfterDownload(bool flag)
{
    if (SetField(m_deleteSaveFileAfterDownload, flag))
        Q_EMIT deleteSaveFileAfterDownloadChanged();
}

void LibraryBackupViewModel::SetReplaceSaveFile(bool flag)
{
    if (!SetField(m_replaceSaveFile, flag))
        return;
    Q_EMIT replaceSaveFileChanged();
    RaiseRunStateChanged();
}

// The number is both the index in SaveActiveChoices and the enum value, so the two orders must
// agree. The range test stands before the cast, so -1, which a Qt combo box gives for no
// selection, is ignored.
void LibraryBackupViewModel::SetSaveActive(qint32 mode)
{
    if (mode < 0 || mode >= SaveActiveChoices().size() || !SetField(m_saveActive, keel::SaveActiveMode(mode)))
        return;
    Q_EMIT saveActiveChanged();
    RaiseRunStateChanged();
}

QString LibraryBackupViewModel::SaveActiveText() const
{
    return keel::SaveOptionValues::SaveActiveText(m_saveActive);
}

void LibraryBackupViewModel::SetSaveActiveText(const QString& text)
{
    SetSaveActive(qint32(keel::SaveOptionValues::ParseSaveActive(text)));
}

// Follows the same rule as SetSaveActive: the index into CompressionChoices is cast to the enum,
// and an index outside the list changes nothing.
void LibraryBackupViewModel::SetCompression(qint32 compression)
{
    if (compression < 0 || compression >= CompressionChoices().size()
        || !SetField(m_compression, keel::SaveCompression(compression)))
        return;
    Q_EMIT compressionChanged();
    RaiseRunStateChanged();
}

QString LibraryBackupViewModel::CompressionText() const
{
    return keel::SaveOptionValues::CompressionText(m_compression);
}

void LibraryBackupViewModel::SetCompressionText(const QString& text)
{
    SetCompression(qint32(keel::SaveOptionValues::ParseCompression(text)));
}

void LibraryBackupViewModel::SetTargetRelease(const QString& release)
{
    if (!SetField(m_targetRelease, release))
        return;
    Q_EMIT targetReleaseChanged();
    RaiseRunStateChanged();
}

void LibraryBackupViewModel::SetIncludeExtraSaveParameter(bool flag)
{
    if (!SetField(m_includeExtraSaveParameter, flag))
        return;
    Q_EMIT includeExtraSaveParameterChanged();
    RaiseRunStateChanged();
}

// The free space text is measured for this folder, so it has to be read again along with it.
void LibraryBackupViewModel::SetFolder(const QString& folder)
{
    if (!SetField(m_folder, folder))
        return;
    Q_EMIT folderChanged();
    Q_EMIT freeSpaceChanged();
    RaiseRunStateChanged();
}

void LibraryBackupViewModel::SetUser(const QString& user)
{
    if (!SetField(m_user, user))
        return;
    Q_EMIT userChanged();
    RaiseRunStateChanged();
}

void LibraryBackupViewModel::SetPassword(const QString& password)
{
    if (!SetField(m_password, password))
        return;
    Q_EMIT passwordChanged();
    RaiseRunStateChanged();
}

// Accepts 1 to 65535. For a value such as 70000 the stored port stays, but the signal still goes
// out, so that a bound field returns to the stored number instead of showing the refused one.
void LibraryBackupViewModel::SetFtpPort(qint32 port)
{
    if (port < 1 || port > 65535) {
        Q_EMIT ftpPortChanged();
        return;
    }
    if (!SetField(m_ftpPort, port))
        return;
    Q_EMIT ftpPortChanged();
    RaiseRunStateChanged();
}

// Does not raise the run state, because Validate does not look at the recipient.
void LibraryBackupViewModel::SetRecipient(const QString& recipient)
{
    if (!SetField(m_recipient, recipient))
        return;
    Q_EMIT recipientChanged();
    if (UpperCase(m_recipient) != m_recipient)
        SetRecipient(UpperCase(m_recipient));
}

void LibraryBackupViewModel::SetWarningsAcknowledged(bool acknowledged)
{
    if (!SetField(m_warningsAcknowledged, acknowledged))
        return;
    Q_EMIT warningsAcknowledgedChanged();
    RaiseRunStateChanged();
}

// A finished download counts only while the form still names its library. After saving PAYROLL,
// typing ORDERS makes this false, and typing PAYROLL again makes it true without a new run.
bool LibraryBackupViewModel::LocalFileWritten() const
{
    return !m_downloadedFilePath.isEmpty() && m_downloadedLibrary == m_library.trimmed();
}

// Shows the real file name once the current library has been downloaded, and before that a name
// built for the present moment. An empty library is replaced by a sample one so the preview is
// never built from a blank.
QString LibraryBackupViewModel::LocalFileNamePreview() const
{
    if (LocalFileWritten())
        return QFileInfo(m_downloadedFilePath).fileName();
    const QString library = m_library.trimmed().isEmpty() ? QLatin1String(PreviewLibrary) : m_library;
    return keel::BackupNaming::LocalFileName(library, QDateTime::currentDateTime());
}

QStringList LibraryBackupViewModel::SaveActiveChoices()
{
    return keel::SaveOptionValues::SaveActiveTexts();
}

QStringList LibraryBackupViewModel::CompressionChoices()
{
    return keel::SaveOptionValues::CompressionTexts();
}

void LibraryBackupViewModel::SetLibraryFilter(const QString& filter)
{
    if (!SetField(m_libraryFilter, filter))
        return;
    Q_EMIT libraryFilterChanged();
    Q_EMIT visibleLibrariesChanged();
}

void LibraryBackupViewModel::SetLibraryListOpen(bool open)
{
    if (SetField(m_libraryListOpen, open))
        Q_EMIT libraryListOpenChanged();
}

// A blank filter returns the full list. Otherwise both sides are put in upper case, so the filter
// pay finds an entry named PAYROLL as well as one described as Monthly pay.
QList<keel::LibraryListEntry> LibraryBackupViewModel::VisibleLibraryEntries() const
{
    const QString filter = m_libraryFilter.trimmed();
    if (filter.isEmpty())
        return m_allLibraries;
    const QString wanted = platform::ToUpperInvariant(filter);
    QList<keel::LibraryListEntry> visible;
    for (const keel::LibraryListEntry& entry : m_allLibraries) {
        if (platform::ToUpperInvariant(entry.Name()).contains(wanted)
            || platform::ToUpperInvariant(entry.Description()).contains(wanted))
            visible.append(entry);
    }
    return visible;
}

// The key name is also what SelectLibraryCommand reads from a row, so the two must change
// together.
QVariantList LibraryBackupViewModel::VisibleLibraries() const
{
    QVariantList entries;
    for (const keel::LibraryListEntry& entry : VisibleLibraryEntries())
        entries.append(
            QVariantMap{{QStringLiteral("name"), entry.Name()}, {QStringLiteral("description"), entry.Description()}});
    return entries;
}

void LibraryBackupViewModel::SelectLibrary(const QString& name)
{
    SetLibrary(name);
    CloseLibraryList();
}

// --- The blocking order ---------------------------------------------------------------------

keel::BackupOptions LibraryBackupViewModel::BuildOptions() const
{
    // The time is read once and given its current UTC offset explicitly. The instant stays the
    // same: 14:00 in a zone two hours ahead is still 14:00, now with a fixed offset of 7200
    // seconds. Names are trimmed, but the password is passed as typed, since spaces may belong to
    // it.
    const QDateTime now = QDateTime::currentDateTime();
    return keel::BackupOptions(m_session->Host(), m_user.trimmed(), m_password, m_library.trimmed(),
        m_saveFileLibrary.trimmed(), m_saveFileName.trimmed(), m_folder.trimmed(),
        now.toOffsetFromUtc(now.offsetFromUtc()),
        keel::LibrarySaveOptions(m_saveActive, m_compression, m_targetRelease, m_includeExtraSaveParameter, true),
        m_ftpPort, m_deleteSaveFileAfterDownload, m_replaceSaveFile, ObjectCheckLimit, std::nullopt, 0);
}

// Joins the entries a check depends on. Changing one of them makes the earlier check stale, while
// password, folder and the delete choice are left out and may change without a new check. The user
// is put in upper case, so smith and SMITH count as the same.
QString LibraryBackupViewModel::OptionsFingerprint() const
{
    const auto flag = [](bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); };
    // The port with the host: a check of one FTP server says nothing of another's.
    return QStringList{m_session->Host(), QString::number(m_ftpPort), UpperCase(m_user.trimmed()), m_library.trimmed(),
        m_saveFileLibrary.trimmed(), m_saveFileName.trimmed(), SaveActiveText(), CompressionText(), m_targetRelease,
        flag(m_includeExtraSaveParameter), flag(m_replaceSaveFile)}
        .join(u'|');
}

// Returns the first thing that blocks a run, or an empty message when nothing does. The order goes
// from the general to the particular: busy, connection, form entries, then the check, so the user
// is told to check only when the entries themselves are valid.
platform::LocalizedMessage LibraryBackupViewModel::Validate() const
{
    if (m_isBusy)
        return Message(BusyKey);
    if (!m_session->IsConnected())
        return Message(NotConnectedKey);
    platform::LocalizedMessage problem = BuildOptions().Validate();
    if (!problem.IsEmpty())
        return problem;
    // A check counts only for the exact form it was made with. Switching the compression after a
    // check, for instance, leads back to the request for a new one.
    if (!m_lastCheck || m_checkFingerprint != OptionsFingerprint())
        return Message(CheckRequiredKey);
    if (m_lastCheck->HasFailures())
        return Message(CheckFailedKey);
    // Warnings can be accepted by the user, failures cannot; that is why the failure test comes
    // first and ignores the acknowledgement.
    if (m_lastCheck->NeedsAttention() && !m_warningsAcknowledged)
        return Message(AcknowledgeWarningsKey);
    return platform::LocalizedMessage::Empty();
}

// --- The check's views ----------------------------------------------------------------------

QStringList LibraryBackupViewModel::PrerequisiteItems() const
{
    // Without a check the list is empty, which also empties PrerequisiteItemsText and makes
    // CopyItems return false.
    return m_lastCheck ? m_lastCheck->DeniedObjects() : QStringList();
}

QString LibraryBackupViewModel::PrerequisiteItemsText() const
{
    return PrerequisiteItems().join(QLatin1String(ItemSeparator));
}

QString LibraryBackupViewModel::ObjectCountText() const
{
    return m_lastCheck ? FormatCount(m_lastCheck->Prerequisites().ObjectCount()) : QString();
}

QString LibraryBackupViewModel::LibrarySizeText() const
{
    return m_lastCheck ? FormatCount(m_lastCheck->Prerequisites().LibraryBytes() / Mebibyte) : QString();
}

// The local free space as the last check found it, in whole mebibytes. FreeSpaceText, by contrast,
// measures again at each read.
QString LibraryBackupViewModel::FurtherFigureText() const
{
    return m_lastCheck ? FormatCount(m_lastCheck->Prerequisites().LocalFreeBytes() / Mebibyte) : QString();
}

QString LibraryBackupViewModel::HostReleaseText() const
{
    // The release is optional within the check too, so both must be present before the text is
    // read.
    if (!m_lastCheck || !m_lastCheck->Prerequisites().HostRelease())
        return QString();
    return m_lastCheck->Prerequisites().HostRelease()->Text();
}

// Once the list is rebuilt, a chosen release missing from it gives way to the default, whereas the
// constructor appends it instead. The list is signalled before the selection moves, so a view
// already has the new entries when the choice changes.
void LibraryBackupViewModel::RebuildTargetReleases(const std::optional<keel::HostRelease>& release)
{
    m_targetReleases = keel::TargetReleaseList::Build(release);
    Q_EMIT targetReleasesChanged();
    if (!m_targetReleases.contains(m_targetRelease, Qt::CaseInsensitive))
        SetTargetRelease(QLatin1String(DefaultTargetRelease));
}

// --- Shown texts ----------------------------------------------------------------------------

void LibraryBackupViewModel::SetStatus(const platform::LocalizedMessage& message)
{
    m_status = message;
    Q_EMIT statusChanged();
}

void LibraryBackupViewModel::SetProgressText(const platform::LocalizedMessage& message)
{
    m_progressText = message;
    Q_EMIT progressTextChanged();
}

// No value and 0.0 are different states: going from unset to 0.0 is signalled, while setting
// either one twice is not.
void LibraryBackupViewModel::SetProgress(std::optional<double> progress)
{
    if (m_progress == progress)
        return;
    m_progress = progress;
    Q_EMIT progressChanged();
}

void LibraryBackupViewModel::SetIsBusy(bool busy)
{
    if (!SetField(m_isBusy, busy))
        return;
    Q_EMIT isBusyChanged();
    RaiseRunStateChanged();
}

void LibraryBackupViewModel::SetBanner(bool visible, const platform::LocalizedMessage& text, const QString& detail)
{
    m_bannerVisible = visible;
    m_bannerText = text;
    m_bannerDetail = detail;
    Q_EMIT bannerChanged();
}

// Clears the warning flag, so a plain result never inherits it from an earlier one. Result and
// status get the same message, which the form's change handler later relies on to remove both.
void LibraryBackupViewModel::Finish(const platform::LocalizedMessage& message, bool succeeded, const QString& detail)
{
    m_resultMessage = message;
    m_resultSucceeded = succeeded;
    m_resultWarning = false;
    m_resultDetail = detail;
    Q_EMIT resultChanged();
    SetStatus(message);
}

void LibraryBackupViewModel::FinishWithWarning(const platform::LocalizedMessage& message)
{
    Finish(message, false, QString());
    // Must come after Finish, which resets the flag. The second signal is needed because the first
    // went out while the flag was still false.
    m_resultWarning = true;
    Q_EMIT resultChanged();
}

// Builds the lines anew at each read. Entries with a message are translated now, so old lines
// follow a language switch; entries without one show their stored text.
QStringList LibraryBackupViewModel::LogLines() const
{
    QStringList lines;
    for (const LogEntry& entry : m_log)
        lines.append(entry.prefix + (entry.message.IsEmpty() ? entry.text : MessageText(entry.message)));
    return lines;
}

void LibraryBackupViewModel::AddLogLine(const QString& prefix, const platform::LocalizedMessage& message)
{
    m_log.append({prefix, message, QString()});
    Q_EMIT logLinesChanged();
}

void LibraryBackupViewModel::AddLogText(const QString& text)
{
    // The empty message marks the entry as raw text, which LogLines shows unchanged in every
    // language.
    m_log.append({QString(), platform::LocalizedMessage::Empty(), text});
    Q_EMIT logLinesChanged();
}

// --- Opening, resetting, small commands -----------------------------------------------------

void LibraryBackupViewModel::Open()
{
    ClearResult();
    CloseLibraryList();
    SetBanner(false, platform::LocalizedMessage::Empty(), QString());
    if (m_folder.isEmpty())
        SetFolder(m_settings->Current().BackupFolder());
    if (m_session->IsConnected())
        SetStatus(Message(ReadyKey, {m_session->Host()}));
    else
        SetStatus(platform::LocalizedMessage::Empty());
}

// Empties the form and the results of the last check and run. Folder, user, port, recipient and
// the save options are not reset here.
void LibraryBackupViewModel::Reset()
{
    // A running operation still works with this state, so the request is ignored until it has
    // ended.
    if (m_isBusy)
        return;
    m_lastAutomaticSaveFileName.clear();
    SetLibrary(QString());
    // Has to follow SetLibrary, because ApplyLibrary fills an empty save file name with a
    // generated one. Being empty afterwards, the name follows the next library again.
    SetSaveFileName(QString());
    const QString stored = m_settings->Current().BackupSaveFileLibrary().trimmed();
    SetSaveFileLibrary(stored.isEmpty() ? QLatin1String(DefaultSaveFileLibrary) : stored);
    SetReplaceSaveFile(false);
    SetPassword(QString());
    m_downloadedFilePath.clear();
    m_downloadedLibrary.clear();
    m_runWarnings.clear();
    m_savedObjectCount.reset();
    Q_EMIT runResultChanged();
    m_logFilePath.clear();
    Q_EMIT logFilePathChanged();
    m_messages->Clear();
    m_log.clear();
    Q_EMIT logLinesChanged();
    m_allLibraries.clear();
    Q_EMIT visibleLibrariesChanged();
    // Needed besides ApplyLibrary, which SetLibrary does not reach when the library was already
    // empty.
    m_lastCheck.reset();
    m_checkFingerprint.clear();
    Q_EMIT checkResultChanged();
    SetWarningsAcknowledged(false);
    m_resultMessage = {};
    m_resultDetail.clear();
    m_resultSucceeded = false;
    m_resultWarning = false;
    Q_EMIT resultChanged();
    SetStatus(platform::LocalizedMessage::Empty());
    SetBanner(false, platform::LocalizedMessage::Empty(), QString());
    RaiseRunStateChanged();
}

// Only asks for cancellation through the token; the operation ends by itself later. Without a
// token the call does nothing.
void LibraryBackupViewModel::Cancel()
{
    if (m_cancellation != nullptr)
        m_cancellation->Cancel();
}

// The status line is not touched, and the success and warning flags keep their values until Finish
// or Reset sets them.
void LibraryBackupViewModel::ClearResult()
{
    m_resultMessage = {};
    m_resultDetail.clear();
    Q_EMIT resultChanged();
}

// Hides the banner but passes its present text and detail back in, so they are not blanked while
// the view closes it.
void LibraryBackupViewModel::DismissBanner()
{
    SetBanner(false, m_bannerText, m_bannerDetail);
}

QString LibraryBackupViewModel::DownloadedFolderAddress() const
{
    if (m_downloadedFilePath.isEmpty())
        return QString();
    return QUrl::fromLocalFile(QFileInfo(m_downloadedFilePath).absolutePath()).toString();
}

// Asks the file system at each read, so the figure is as fresh as the last freeSpaceChanged. If
// the space cannot be determined the text is empty.
QString LibraryBackupViewModel::FreeSpaceText() const
{
    const std::optional<qint64> free = keel::LibraryBackupService::AvailableFreeSpace(m_folder);
    return free ? FormatText(QString::fromLatin1(FreeSpaceKey), QVariantList{FormatCount(*free / Mebibyte)})
                : QString();
}

bool LibraryBackupViewModel::CopyItems()
{
    const QString text = PrerequisiteItemsText();
    // A QCoreApplication (or none) has no clipboard.
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // With nothing to copy or no clipboard it returns false and leaves the status alone, so the
    // copied note appears only after the text was really set.
    if (text.isEmpty() || application == nullptr || QGuiApplication::clipboard() == nullptr)
        return false;
    QGuiApplication::clipboard()->setText(text);
    SetStatus(Message(ItemsCopiedKey));
    return true;
}

void LibraryBackupViewModel::CloseMessageCard()
{
    m_messageCardVisible = false;
    Q_EMIT messageCardChanged();
}

// --- Settings -------------------------------------------------------------------------------

void LibraryBackupViewModel::LoadSettings()
{
    const keel::AppSettings& settings = m_settings->Current();
    const QString library = settings.BackupSaveFileLibrary().trimmed();
    SetSaveFileLibrary(library.isEmpty() ? QLatin1String(DefaultSaveFileLibrary) : library);
    SetFolder(settings.BackupFolder());
    SetDeleteSaveFileAfterDownload(settings.BackupOptionFlag());
    SetSaveActive(qint32(keel::SaveActiveModeFromName(settings.BackupSaveActiveMode())));
    SetCompression(qint32(keel::SaveCompressionFromName(settings.BackupCompression())));
    const QString release = settings.BackupTargetRelease().trimmed();
    SetTargetRelease(release.isEmpty() ? QLatin1String(DefaultTargetRelease) : release);
    SetIncludeExtraSaveParameter(settings.BackupSaveFlag());
    const QString recipient = settings.BackupMessageRecipient().trimmed();
    SetRecipient(recipient.isEmpty() ? QLatin1String(DefaultRecipient) : recipient);
}

// Writes the lasting choices only: user, password, port and the library to save are not among
// them.
void LibraryBackupViewModel::SaveSettings()
{
    if (m_loading)
        return;
    const QString library = m_saveFileLibrary.trimmed();
    const QString folder = m_folder.trimmed();
    const QString recipient = m_recipient.trimmed();
    const bool deleteAfter = m_deleteSaveFileAfterDownload;
    const QString saveActive = keel::SaveActiveModeName(m_saveActive);
    const QString compression = keel::SaveCompressionName(m_compression);
    const QString release = m_targetRelease;
    const bool extra = m_includeExtraSaveParameter;
    try {
        // Builds on the settings handed to the callback rather than on a copy read earlier, so
        // values this panel does not own are carried over. The captured locals are copies of the
        // form.
        m_settings->Change([=](const keel::AppSettings& current) {
            // An empty text keeps what is stored.
            keel::AppSettings next = current.WithBackupOptionFlag(deleteAfter)
                                         .WithBackupSaveActiveMode(saveActive)
                                         .WithBackupCompression(compression)
                                         .WithBackupTargetRelease(release)
                                         .WithBackupSaveFlag(extra);
            if (!library.isEmpty())
                next = next.WithBackupSaveFileLibrary(library);
            if (!folder.isEmpty())
                next = next.WithBackupFolder(folder);
            if (!recipient.isEmpty())
                next = next.WithBackupMessageRecipient(recipient);
            return next;
        });
    } catch (const platform::IoError& error) {
        // A failed write is reported in the status and goes no further; exceptions of other types
        // still reach the caller.
        SetStatus(Message(SettingsSaveFailedKey, {error.Message()}));
    }
}

// --- Commands -------------------------------------------------------------------------------

AsyncCommand* LibraryBackupViewModel::ListLibrariesCommand()
{
    return EnsureAsyncCommand(m_listLibrariesCommand, [this](QVariant) { return ListLibrariesAsync(); });
}

Command* LibraryBackupViewModel::SelectLibraryCommand()
{
    return EnsureCommand(m_selectLibraryCommand, [this](const QVariant& entry) {
        const QVariantMap map = entry.toMap();
        // Takes either a row from VisibleLibraries or a plain name. A string gives an empty map
        // and is used directly; a row gives its name entry.
        SelectLibrary(map.isEmpty() ? entry.toString() : map.value(QStringLiteral("name")).toString());
    });
}

Command* LibraryBackupViewModel::CloseLibraryListCommand()
{
    return EnsureCommand(m_closeLibraryListCommand, [this](const QVariant&) { CloseLibraryList(); });
}

AsyncCommand* LibraryBackupViewModel::CheckPrerequisitesCommand()
{
    return EnsureAsyncCommand(m_checkPrerequisitesCommand, [this](QVariant) { return CheckPrerequisitesAsync(); });
}

Command* LibraryBackupViewModel::DismissBannerCommand()
{
    return EnsureCommand(m_dismissBannerCommand, [this](const QVariant&) { DismissBanner(); });
}

AsyncCommand* LibraryBackupViewModel::SendMessageCommand()
{
    return EnsureAsyncCommand(m_sendMessageCommand, [this](QVariant) { return SendMessageAsync(); });
}

Command* LibraryBackupViewModel::CopyItemsCommand()
{
    // The result of CopyItems is dropped here; the user learns of success through the status.
    return EnsureCommand(m_copyItemsCommand, [this](const QVariant&) { CopyItems(); });
}

Command* LibraryBackupViewModel::CloseMessageCardCommand()
{
    return EnsureCommand(m_closeMessageCardCommand, [this](const QVariant&) { CloseMessageCard(); });
}

AsyncCommand* LibraryBackupViewModel::RunBackupCommand()
{
    return EnsureAsyncCommand(m_runBackupCommand, [this](QVariant) { return RunBackupAsync(); });
}

Command* LibraryBackupViewModel::CancelCommand()
{
    return EnsureCommand(m_cancelCommand, [this](const QVariant&) { Cancel(); });
}

Command* LibraryBackupViewModel::ClearResultCommand()
{
    return EnsureCommand(m_clearResultCommand, [this](const QVariant&) { ClearResult(); });
}

Command* LibraryBackupViewModel::ResetCommand()
{
    // Has no effect during a running operation, since Reset itself returns early then.
    return EnsureCommand(m_resetCommand, [this](const QVariant&) { Reset(); });
}

} // namespace vitrine
