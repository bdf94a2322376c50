/*
 * Keeps the state of the transfer form and runs one transfer at a time from it. TransferAsync
 * checks the form, builds a request, optionally has the session create the member, and then awaits
 * the upload or download. Progress and outcome come back as status, detail and result, and a
 * success also writes the form's choices to the settings. The direction decides which captions,
 * overwrite flag and member option apply, so changing it sends several signals. A QPointer tells
 * the resumed coroutine whether the panel still exists, and m_running links the cancel command and
 * the destructor to the transfer under way.
 */
#include "vitrine/transfer/file_transfer_view_model.h"

#include "keel/ftp/transfer_error_text.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "vitrine/toolkit/localization_service.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace vitrine {
namespace {

using keel::HostFileKind;
using keel::HostFileLocation;

// One line of a local text file as the upload will read it: UTF-8 when it is, else ISO-8859-1.
QString DecodeLine(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error instead of something
    // kept for a later call. Decoding runs on the conversion to QString, so hasError has a meaning
    // only after that line.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString::fromLatin1(bytes) : text;
}

} // namespace

FileTransferViewModel::FileTransferViewModel(TerminalSessionViewModel* session,
    std::shared_ptr<SettingsService> settings, std::shared_ptr<keel::IHostFileTransfer> transfer,
    keel::ISessionAutomation* automation, QObject* parent)
    : ViewModelBase(parent)
    , m_session(session)
    , m_settings(std::move(settings))
    , m_transfer(std::move(transfer))
    , m_automation(automation)
    // Stop hands the ticker's empty text over too; the last elapsed time stays shown.
    , m_ticker([this](const QString& text) {
        if (!text.isEmpty())
            SetElapsedText(text);
    })
{
    if (session == nullptr)
        throw platform::ArgumentNullError(QStringLiteral("session"));
    if (!m_settings)
        m_settings = std::make_shared<SettingsService>();
    if (!m_transfer)
        m_transfer = std::make_shared<keel::HostFileTransferService>();
    if (m_automation == nullptr)
        m_automation = session;
    connect(
        session, &TerminalSessionViewModel::isConnectedChanged, this, &FileTransferViewModel::canCreateMemberChanged);
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this,
        &FileTransferViewModel::captionsChanged);
    // A check's message is about the form: it goes once the user changes what it asked for.
    m_leaves = new MessageLeaves(
        this, [this] { return StatusMessage(); }, [this] { SetStatus(QStringLiteral("")); });
    m_leaves->AboutNoted(this, &FileTransferViewModel::hostChanged, &FileTransferViewModel::portTextChanged,
        &FileTransferViewModel::userChanged, &FileTransferViewModel::passwordChanged,
        &FileTransferViewModel::localPathChanged, &FileTransferViewModel::libraryChanged,
        &FileTransferViewModel::fileChanged, &FileTransferViewModel::memberChanged,
        &FileTransferViewModel::streamFilePathChanged, &FileTransferViewModel::fileKindChanged);
    // An outcome about reaching the host (its name, its port, the network on the way) goes,
    // with its detail, once the user corrects the host or the port it names.
    using keel::TransferErrorText;
    const QStringList reaching{QLatin1String(keel::HostFileTransferService::NetworkErrorKey),
        QLatin1String(keel::HostFileTransferService::ServerNotReadyKey),
        QLatin1String(TransferErrorText::HostNotFoundKey), QLatin1String(TransferErrorText::ConnectionRefusedKey),
        QLatin1String(TransferErrorText::TimedOutKey), QLatin1String(TransferErrorText::NetworkUnreachableKey)};
    (new MessageLeaves(
         this, [this] { return StatusMessage(); },
         [this] {
             // ReportResult and the transfer spread one outcome over these three properties, so
             // they are emptied together; clearing the status alone would leave its duration and
             // technical detail on show.
             SetStatus(QStringLiteral(""));
             SetDetail(QStringLiteral(""));
             SetResult(QStringLiteral(""));
         }))
        ->About(reaching, this, &FileTransferViewModel::hostChanged, &FileTransferViewModel::portTextChanged);

    // The saved values are the form's starting state and go straight into the fields, with no
    // change signals.
    const keel::AppSettings& current = m_settings->Current();
    m_fileKind = current.TransferHostFileKind();
    m_transferMode = current.TransferMode();
    m_library = current.TransferLibrary();
    m_file = current.TransferFile();
}

FileTransferViewModel::~FileTransferViewModel()
{
    // A transfer may still be suspended when the panel goes. This asks it to stop; when it resumes
    // after the panel's destruction, its guard is null and it returns.
    if (m_running)
        m_running->Cancel();
}

// --- Properties -----------------------------------------------------------------------------

void FileTransferViewModel::SetLibrary(const QString& library)
{
    // The name is upper-cased before it is compared, so typing mylib over MYLIB counts as no
    // change and sends no signal.
    if (SetField(m_library, platform::ToUpperInvariant(library)))
        Q_EMIT libraryChanged();
}

void FileTransferViewModel::SetFile(const QString& file)
{
    if (SetField(m_file, platform::ToUpperInvariant(file)))
        Q_EMIT fileChanged();
}

void FileTransferViewModel::SetMember(const QString& member)
{
    if (SetField(m_member, platform::ToUpperInvariant(member)))
        Q_EMIT memberChanged();
}

void FileTransferViewModel::SetFileKind(HostFileKind kind)
{
    if (!SetField(m_fileKind, kind))
        return;
    Q_EMIT fileKindChanged();
    Q_EMIT canCreateMemberChanged();
}

void FileTransferViewModel::SetTransferMode(keel::TransferMode mode)
{
    if (SetField(m_transferMode, mode))
        Q_EMIT transferModeChanged();
}

void FileTransferViewModel::SetCreateMember(bool create)
{
    bool changed = SetField(m_createMember, create);
    // SetField stands left of the || on purpose: with the operands swapped, a change of the first
    // flag would skip the call and leave both options on. One optionsChanged then covers both.
    if (create)
        changed = SetField(m_overwriteUpload, false) || changed;
    if (changed)
        Q_EMIT optionsChanged();
}

void FileTransferViewModel::SetOverwrite(bool overwrite)
{
    bool changed = SetField(m_isUpload ? m_overwriteUpload : m_overwriteDownload, overwrite);
    // Creating the member is a send's option, so only the send's box excludes it.
    if (overwrite && m_isUpload)
        changed = SetField(m_createMember, false) || changed;
    if (changed)
        Q_EMIT optionsChanged();
    // The refusal of an existing file asked for this box: once ticked, it no longer holds.
    const QString& refusal = StatusMessage().Key();
    if (overwrite
        && (refusal == QLatin1String(keel::HostFileTransferService::RemoteExistsKey)
            || refusal == QLatin1String(keel::HostFileTransferService::LocalExistsKey))) {
        SetStatus(QStringLiteral(""));
        SetDetail(QStringLiteral(""));
        SetResult(QStringLiteral(""));
    }
}

bool FileTransferViewModel::CanCreateMember() const
{
    // The session pointer is a QPointer that turns null when the session is destroyed, hence the
    // test before its use. Changes of direction, kind and connection each have to send
    // canCreateMemberChanged, or the view would keep an old answer.
    return m_isUpload && m_fileKind == HostFileKind::Member && m_session && m_session->IsConnected();
}

void FileTransferViewModel::SetResult(const QString& result)
{
    if (SetField(m_result, result))
        Q_EMIT resultChanged();
}

void FileTransferViewModel::SetIsBusy(bool busy)
{
    if (SetField(m_isBusy, busy))
        Q_EMIT isBusyChanged();
}

QString FileTransferViewModel::TitleText() const
{
    // The text is looked up on each call, so a captionsChanged after a change of direction or
    // language is enough to refresh it.
    return Text(QString::fromLatin1(m_isUpload ? TitleUploadKey : TitleDownloadKey));
}

QString FileTransferViewModel::LocalFileCaption() const
{
    return Text(QString::fromLatin1(m_isUpload ? LocalFileUploadKey : LocalFileDownloadKey));
}

QString FileTransferViewModel::TextModeCaption() const
{
    return Text(QString::fromLatin1(m_isUpload ? TextModeUploadKey : TextModeDownloadKey));
}

QString FileTransferViewModel::ActionText() const
{
    return Text(QString::fromLatin1(m_isUpload ? ActionUploadKey : ActionDownloadKey));
}

// --- The form's steps -----------------------------------------------------------------------

void FileTransferViewModel::clearForm(bool upload)
{
    if (SetField(m_isUpload, upload)) {
        Q_EMIT directionChanged();
        Q_EMIT captionsChanged();
        Q_EMIT canCreateMemberChanged();
        // Overwrite reads a separate flag for each direction, so its value can change here without
        // anyone touching the box.
        Q_EMIT optionsChanged();
    }
    SetStatus(QStringLiteral(""));
    SetDetail(QStringLiteral(""));
    SetResult(QStringLiteral(""));
    SetUser(QStringLiteral(""));
    SetPassword(QStringLiteral(""));
    // With no session or an empty session host, the host typed earlier stays.
    if (m_session && !m_session->Host().isEmpty())
        SetHost(m_session->Host());
}

QString FileTransferViewModel::suggestedFileName() const
{
    if (m_fileKind == HostFileKind::StreamFile) {
        // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole text. For
        // /home/docs/a.csv the name is a.csv; a path ending in a slash leaves an empty name and
        // takes the default.
        const QString name = StreamFilePath().mid(StreamFilePath().lastIndexOf(u'/') + 1);
        return StreamFilePath().isEmpty() || name.isEmpty() ? QString::fromLatin1(DefaultStreamFileName) : name;
    }
    // The member names the download when there is one, otherwise the file does: member CUST gives
    // CUST.txt.
    return (m_member.isEmpty() ? m_file : m_member) + QLatin1String(SourceFileExtension);
}

void FileTransferViewModel::setLocalFile(const QString& path)
{
    SetLocalPath(path.trimmed());
    // Stays empty for a download, a path that names no file and a failed read, so the call at the
    // end also removes the description of the file chosen before.
    platform::LocalizedMessage info;
    if (m_isUpload) {
        try {
            info = DescribeLocalFile(LocalPath());
        } catch (const platform::Error& error) {
            SetStatus(FailureDescription(error));
        }
    }
    SetLocalFileInfo(info);
}

void FileTransferViewModel::SetDirection(bool upload)
{
    if (m_isBusy || upload == m_isUpload)
        return;
    m_isUpload = upload;
    Q_EMIT directionChanged();
    Q_EMIT captionsChanged();
    Q_EMIT canCreateMemberChanged();
    Q_EMIT optionsChanged();
    SetStatus(QStringLiteral(""));
    SetDetail(QStringLiteral(""));
    SetResult(QStringLiteral(""));
    // The description is made for uploads only. The path stays, but its description returns only
    // with the next setLocalFile call.
    SetLocalFileInfo(QStringLiteral(""));
}

// Reads the file in one pass. Each turn of the outer loop consumes one whole line, and the inner
// loop drains whatever exceeds MeasuredLineBytes, so the line count stays right for very long
// lines.
platform::LocalizedMessage FileTransferViewModel::DescribeLocalFile(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::IoError(file.errorString());
    qint32 lines = 0;
    qint32 longest = 0;
    while (!file.atEnd()) {
        // readLine(n) reads at most n - 1 bytes.
        QByteArray bytes = file.readLine(MeasuredLineBytes + 1);
        if (bytes.isEmpty())
            break;
        // The rest of a longer line is read in pieces and counted, not kept: a file of one huge
        // line costs no more memory than the bound.
        qint64 rest = 0;
        bool ended = bytes.endsWith('\n');
        while (!ended && !file.atEnd()) {
            const QByteArray piece = file.readLine(MeasuredLineBytes + 1);
            if (piece.isEmpty())
                break;
            ended = piece.endsWith('\n');
            // Only the piece that ends the line loses its terminator: "abc\r\n" adds 3, and so
            // does a middle piece "abc".
            rest += piece.size() - (ended ? (piece.endsWith("\r\n") ? 2 : 1) : 0);
        }
        // The byte order mark can only open the first line, and lines is still 0 there because it
        // is counted further down. Left in, it would add three characters to a line that falls
        // back to Latin-1.
        if (lines == 0 && bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        ++lines;
        const QString text = DecodeLine(bytes);
        // Trailing blanks of a line held whole do not count, so "AB  " has length 2. When there is
        // a rest, the end of text is not the end of the line, so nothing is trimmed.
        const qint64 length = rest == 0 ? platform::TrimEnd(text).size() : text.size() + rest;
        // The comparison is done in 64 bits and capped before narrowing: a single line of
        // 3000000000 bytes is reported as 2147483647 instead of wrapping to a negative number.
        longest = qint32(std::min<qint64>(std::max<qint64>(longest, length), std::numeric_limits<qint32>::max()));
    }
    // readLine returns an empty array both at the end and on a failure, so only the error state
    // tells a broken read from a finished one.
    if (file.error() != QFileDevice::NoError)
        throw platform::IoError(file.errorString());
    // One decimal is enough for a size shown beside a line count.
    const double kilobytes = std::round(double(file.size()) / 1024.0 * 10.0) / 10.0;
    const platform::LocalizedMessage info = PanelMessage(QString::fromLatin1(FileInfoKey), lines, kilobytes, longest);
    // The figures travel inside the warning as its first argument. A longest line of exactly 80
    // gives no warning.
    if (longest > WidthLimit)
        return PanelMessage(QString::fromLatin1(WidthWarningKey), info, WidthLimit);
    return info;
}

HostFileLocation FileTransferViewModel::BuildLocation() const
{
    // Member leaves the switch for the return at the bottom, which also serves a value outside the
    // enumeration. Nothing is checked here; TransferAsync calls Validate on the result.
    switch (m_fileKind) {
    case HostFileKind::File:
        return HostFileLocation::ForFile(m_library, m_file, m_member);
    case HostFileKind::StreamFile:
        return HostFileLocation::ForStreamFile(StreamFilePath());
    case HostFileKind::Member:
        break;
    }
    return HostFileLocation::ForMember(m_library, m_file, m_member);
}

qint32 FileTransferViewModel::ParsePort() const
{
    const QString& text = PortText();
    // Five digits reach 99999 at most, so toInt cannot overflow, and the digit test refuses signs
    // and blanks that toInt would accept. "00021" gives 21, while "70000" passes both tests and
    // falls back to the default on the range.
    if (text.isEmpty() || text.size() > 5)
        return DefaultPort;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return DefaultPort;
    }
    const qint32 port = text.toInt();
    return port >= 1 && port <= 65535 ? port : DefaultPort;
}

QCoro::Task<void> FileTransferViewModel::TransferAsync()
{
    // The busy flag is set before the first co_await, so on the UI thread a second call cannot
    // slip in between this test and the flag.
    if (m_isBusy)
        co_return;
    const HostFileLocation location = BuildLocation();
    // The checks run in order and the first problem found is the one shown: host location, local
    // path, then credentials. The password is tested and sent untrimmed, as blanks may belong to
    // it.
    platform::LocalizedMessage problem = location.Validate();
    if (problem.IsEmpty() && LocalPath().trimmed().isEmpty())
        problem = PanelMessage(QString::fromLatin1(m_isUpload ? MissingUploadFileKey : MissingDownloadFileKey));
    if (problem.IsEmpty() && (User().trimmed().isEmpty() || Password().isEmpty()))
        problem = PanelMessage(QString::fromLatin1(MissingCredentialsKey));
    if (!problem.IsEmpty()) {
        SetStatus(problem);
        // Noting the message lets m_leaves remove it once a field of the form changes.
        m_leaves->Note(problem);
        co_return;
    }
    const keel::FileTransferRequest request(Host().trimmed(), ParsePort(), User().trimmed(), Password(), location,
        LocalPath().trimmed(), m_transferMode, Overwrite());
    // A local copy, because clearForm can change m_isUpload while the transfer is suspended; the
    // branch below must match the request already built.
    const bool upload = m_isUpload;

    // Each run gets its own source. CancelCommand and the destructor reach the transfer through
    // this pointer, and its reset at the end turns them into no-ops between runs.
    m_running = std::make_unique<platform::CancellationSource>();
    const platform::CancellationToken token = m_running->Token();
    SetIsBusy(true);
    SetDetail(QStringLiteral(""));
    SetResult(QStringLiteral(""));
    SetStatus(QStringLiteral(""));
    SetOperationText(
        PanelMessage(QString::fromLatin1(upload ? RunningUploadKey : RunningDownloadKey), location.DisplayName()));
    m_ticker.Start();
    // Reports come posted to this thread; one that arrives after the panel is gone is dropped.
    const QPointer<FileTransferViewModel> self(this);
    const keel::TransferProgress progress = [self](const platform::LocalizedMessage& message) {
        if (self)
            self->SetStatus(message);
    };
    const keel::AutomationProgress steps = progress;

    // Turns null if the panel is destroyed during an await; the code after the transfer tests it
    // before touching members.
    QPointer<FileTransferViewModel> guard(this);
    try {
        // The option can stay ticked after the kind changed or the session disconnected, so
        // CanCreateMember is asked again. An exception thrown by the preparation goes to the
        // handlers below and the upload does not start.
        if (upload && m_createMember && CanCreateMember())
            co_await m_automation->PrepareSourceFileAsync(
                location.Library(), location.File(), location.Member(), steps, token);
        // Named: g++ 12 destroys a converted temporary argument of a coroutine call twice.
        const std::shared_ptr<keel::IHostFileTransfer> transfer = m_transfer;
        // No co_await inside ?: either: g++ 12 destroys the temporaries of such a branch twice.
        std::optional<keel::FileTransferResult> result;
        if (upload)
            result = co_await transfer->UploadAsync(request, progress, token);
        else
            result = co_await transfer->DownloadAsync(request, progress, token);
        if (guard) {
            SetResult(result->Detail());
            ReportResult(result->Message(), result->Success());
            if (result->Success())
                SaveTransferSettings();
        }
    } catch (const platform::OperationCanceled&) {
        if (guard)
            ReportResult(PanelMessage(QString::fromLatin1(CancelledKey)), false);
    } catch (...) {
        if (guard)
            ReportResult(FailureDescription(std::current_exception()), false);
    }
    if (!guard)
        co_return;
    // Success, failure and cancellation all arrive here, since the handlers swallow their
    // exceptions. A problem found by the checks returned earlier and leaves the password in the
    // form.
    SetPassword(QStringLiteral(""));
    m_running.reset();
    SetIsBusy(false);
    m_ticker.Stop();
    SetOperationText(QStringLiteral(""));
}

void FileTransferViewModel::ReportResult(const platform::LocalizedMessage& message, bool success)
{
    SetLastSucceeded(success);
    SetStatus(message);
    // The elapsed time is the last text the ticker delivered; TransferAsync stops the ticker only
    // after this call.
    SetDetail(WithElapsedMessage(message, ElapsedText()));
}

void FileTransferViewModel::SaveTransferSettings()
{
    const HostFileKind kind = m_fileKind;
    const keel::TransferMode mode = m_transferMode;
    const QString library = m_library.trimmed();
    const QString file = m_file.trimmed();
    const QString path = LocalPath();
    const qsizetype slash = path.lastIndexOf(u'/');
    // /home/docs/a.txt gives /home/docs, and /a.txt gives / because its only slash is at 0. A path
    // without a slash gives a null string, which tells the lambda to keep the stored folder.
    const QString folder = slash > 0 ? path.left(slash) : slash == 0 ? QStringLiteral("/") : QString();
    try {
        // The new record starts from the one Change passes in and replaces only transfer fields,
        // so the other settings carry over. The lambda captures copies of the locals and does not
        // touch this object.
        m_settings->Change([=](const keel::AppSettings& current) {
            keel::AppSettings next = current.WithTransferHostFileKind(kind).WithTransferMode(mode);
            // A stream file is not addressed by library and file, so the names last stored for the
            // other kinds are kept.
            if (kind != HostFileKind::StreamFile)
                next = next.WithTransferLibrary(library).WithTransferFile(file);
            if (!folder.isNull())
                next = next.WithTransferLocalFolder(folder);
            return next;
        });
    } catch (const platform::IoError& error) {
        // Runs after ReportResult, so this message replaces the outcome in the status line, while
        // the detail and LastSucceeded still tell of the successful transfer.
        SetStatus(PanelMessage(QString::fromLatin1(SettingsSaveFailedKey), error.Message()));
    }
}

// --- Commands -------------------------------------------------------------------------------

Command* FileTransferViewModel::SetUploadCommand()
{
    return EnsureCommand(m_setUploadCommand, [this](const QVariant&) { SetDirection(true); });
}

Command* FileTransferViewModel::SetDownloadCommand()
{
    return EnsureCommand(m_setDownloadCommand, [this](const QVariant&) { SetDirection(false); });
}

Command* FileTransferViewModel::SelectFileKindCommand()
{
    return EnsureCommand(m_selectFileKindCommand, [this](const QVariant& parameter) {
        const int kind = parameter.toInt();
        // The range is tested before the cast, so a number outside the enumeration changes
        // nothing. A valid one empties the status even when that kind is already selected.
        if (kind < int(HostFileKind::Member) || kind > int(HostFileKind::StreamFile))
            return;
        SetFileKind(HostFileKind(kind));
        SetStatus(QStringLiteral(""));
    });
}

Command* FileTransferViewModel::SelectTransferModeCommand()
{
    return EnsureCommand(m_selectTransferModeCommand, [this](const QVariant& parameter) {
        const int mode = parameter.toInt();
        // Any number other than these two leaves the mode as it is.
        if (mode == int(keel::TransferMode::Text) || mode == int(keel::TransferMode::Binary))
            SetTransferMode(keel::TransferMode(mode));
    });
}

Command* FileTransferViewModel::ClearResultCommand()
{
    return EnsureCommand(m_clearResultCommand, [this](const QVariant&) {
        // The status line and LastSucceeded are left alone.
        SetDetail(QStringLiteral(""));
        SetResult(QStringLiteral(""));
    });
}

AsyncCommand* FileTransferViewModel::TransferCommand()
{
    return EnsureAsyncCommand(m_transferCommand, [this](QVariant) { return TransferAsync(); });
}

Command* FileTransferViewModel::CancelCommand()
{
    return EnsureCommand(m_cancelCommand, [this](const QVariant&) {
        // This only asks for a stop: the form stays busy until TransferAsync reaches its own end.
        if (m_running)
            m_running->Cancel();
    });
}

} // namespace vitrine
