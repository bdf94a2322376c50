/*
 * Reads the host's list of spooled files through the terminal session, lets the user filter, sort
 * and select among them, and exports the selected ones over FTP. LoadListAsync fills m_allItems,
 * RefreshVisibleItems derives the shown list in m_items from it, and RunExportAsync takes its
 * entries from that shown list. Both operations run between BeginBusy and EndBusy, which keep
 * m_running and m_isBusy, so one excludes the other; cancelling and StopAsync act through
 * m_running. Changes to the form, the list or a selection end in RaiseStateChanged, which
 * announces that derived texts and conditions must be read again.
 */
#include "vitrine/spool_export/host_export_view_model.h"

#include "keel/automation/host_command_text.h"
#include "keel/ftp/spool_command_text.h"
#include "keel/ftp/spooled_file_exporter.h"
#include "platform/async.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "vitrine/terminal/terminal_session_view_model.h"
#include "vitrine/toolkit/localization_service.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

namespace vitrine {
namespace {

// How long StopAsync waits for a running operation to see its cancel.
constexpr std::chrono::seconds StopWait{10};

platform::LocalizedMessage Message(const char* key, QVariantList arguments = {})
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

// Translates at once, unlike Message, which stays a message until it is shown. Texts built with it
// are therefore right only until the next language switch and must be read again then.
QString Tr(const char* key)
{
    return ViewModelBase::Text(QString::fromLatin1(key));
}

// The sort buttons, in the order they stand above the list's columns, with their captions.
struct SortColumn {
    int mode;
    const char* captionKey;
};
// Mode 0, on the date column, stands for the order in which the host listed the files;
// RefreshVisibleItems does not sort for it. The other numbers must agree with the cases of
// CompareBy and with the range SortCommand accepts.
constexpr SortColumn SortColumns[] = {
    {1, "HostExportColumnFile"},
    {2, "HostExportColumnUser"},
    {3, "HostExportColumnNumber"},
    {4, "HostExportColumnJob"},
    {5, "HostExportColumnJobNumber"},
    {6, "HostExportColumnPages"},
    {0, "HostExportColumnDate"},
    {7, "HostExportColumnQueue"},
    {8, "HostExportColumnStatus"},
};

// The key of an item for a sort mode: 0 when equal, by numbers or by texts ignoring case.
int CompareBy(int mode, const HostExportItemViewModel& a, const HostExportItemViewModel& b)
{
    // Compared rather than subtracted, since a difference of two ints could overflow.
    const auto numbers = [](int x, int y) { return x < y ? -1 : (x > y ? 1 : 0); };
    switch (mode) {
    case 1:
        return platform::CompareOrdinalIgnoreCase(a.Name(), b.Name());
    case 2:
        return platform::CompareOrdinalIgnoreCase(a.Column19(), b.Column19());
    case 3:
        return numbers(a.Number(), b.Number());
    case 4:
        return platform::CompareOrdinalIgnoreCase(a.JobName(), b.JobName());
    case 5:
        return platform::CompareOrdinalIgnoreCase(a.JobNumber(), b.JobNumber());
    case 6:
        return numbers(a.View2Count60(), b.View2Count60());
    case 7:
        return platform::CompareOrdinalIgnoreCase(a.View2Column31(), b.View2Column31());
    case 8:
        return platform::CompareOrdinalIgnoreCase(a.View2Column55(), b.View2Column55());
    default:
        // Equal keys leave the order to the stable sort, so an unknown mode changes nothing.
        return 0;
    }
}

int DistinctUsers(const QList<HostExportItemViewModel*>& items)
{
    // Upper-cased first, so that "qa1" and "QA1" count as one user.
    QSet<QString> users;
    for (const HostExportItemViewModel* item : items)
        users.insert(platform::ToUpperInvariant(item->Column19()));
    return int(users.size());
}

const char* FormatNameKey(keel::SpoolExportFormat format)
{
    // Without a default label the compiler can warn of a format added to the enumeration but not
    // here. The return after the switch serves Pdf and also any value outside the enumeration.
    switch (format) {
    case keel::SpoolExportFormat::Workbook:
        return HostExportViewModel::FormatWorkbookKey;
    case keel::SpoolExportFormat::Text:
        return HostExportViewModel::FormatTextKey;
    case keel::SpoolExportFormat::Pdf:
        break;
    }
    return HostExportViewModel::FormatPdfKey;
}

} // namespace

HostExportViewModel::HostExportViewModel(TerminalSessionViewModel* session,
    std::shared_ptr<keel::ISpooledFileExporter> exporter, int ftpPort, QObject* parent)
    : ViewModelBase(parent)
    , m_session(session)
    , m_exporter(exporter ? std::move(exporter) : std::make_shared<keel::SpooledFileExporter>())
    , m_ftpPort(ftpPort)
    , m_ticker([this](const QString& text) { SetElapsedText(text); })
    , m_items(new ObjectListModel(false, this))
    , m_targetFolder(DefaultFolder())
{
    // Stands before the connections, and the other methods use m_session without a check of their
    // own.
    platform::ThrowIfNull(session, "session");
    connect(session, &TerminalSessionViewModel::isConnectedChanged, this, &HostExportViewModel::sessionStateChanged);
    connect(session, &TerminalSessionViewModel::hasCommandLineChanged, this, &HostExportViewModel::sessionStateChanged);
    // The counts, captions and checks are made as they are read.
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this,
        &HostExportViewModel::RaiseStateChanged);
    // Whatever the form changes may change what the export button says.
    for (auto signal : {&HostExportViewModel::targetFolderChanged, &HostExportViewModel::ftpUserChanged,
             &HostExportViewModel::ftpPasswordChanged, &HostExportViewModel::formatChanged,
             &HostExportViewModel::isBusyChanged, &HostExportViewModel::sortChanged})
        connect(this, signal, this, &HostExportViewModel::RaiseStateChanged);
    // "Ready to read the files of X" is about the user typed, and about the list not read yet.
    auto* leaves = new MessageLeaves(
        this, [this] { return StatusMessage(); }, [this] { SetStatus(platform::LocalizedMessage::Empty()); });
    leaves->About({QString::fromLatin1(ReadyKey), QString::fromLatin1(AllUsersReadyKey)}, this,
        &HostExportViewModel::userChanged, &HostExportViewModel::isBusyChanged);
}

HostExportViewModel::~HostExportViewModel()
{
    // A suspended operation may outlive the panel. It is told to stop here, and once resumed it
    // finds its QPointer null and returns without touching a member.
    if (m_running)
        m_running->Cancel();
}

QString HostExportViewModel::DefaultFolder()
{
    // The folder under the home directory wins when it exists as a directory; otherwise the
    // system's documents location is the base. The export subfolder is only named here, not
    // created.
    const QString documents = QDir(QDir::homePath()).filePath(QString::fromLatin1(HomeDocumentsFolder));
    const QString base = QFileInfo(documents).isDir()
        ? documents
        : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(base).filePath(QString::fromLatin1(ExportSubfolder));
}

void HostExportViewModel::setTargetFolderUrl(const QUrl& folder)
{
    // An address that is no local file gives an empty path. The folder chosen before then stays,
    // and the status tells that the picker's choice could not be used.
    const QString path = folder.isLocalFile() ? folder.toLocalFile() : QString();
    if (path.isEmpty()) {
        SetStatus(Message(PickerUnavailableKey));
        return;
    }
    SetTargetFolder(QDir::toNativeSeparators(path));
}

// --- Texts ----------------------------------------------------------------------------------

void HostExportViewModel::SetResult(
    const platform::LocalizedMessage& text, bool succeeded, const platform::LocalizedMessage& detail)
{
    // The three parts are replaced together, so that a new text does not stand beside the detail
    // or the success mark of an earlier run.
    SetResultText(text);
    SetResultDetail(detail);
    SetResultSucceeded(succeeded);
}

void HostExportViewModel::ClearResult()
{
    SetResult({}, false);
}

void HostExportViewModel::SetProgress(const platform::LocalizedMessage& text, const platform::LocalizedMessage& detail)
{
    SetProgressText(text);
    SetProgressDetail(detail);
}

// --- Opening --------------------------------------------------------------------------------

void HostExportViewModel::Open()
{
    ClearResult();
    // The checks go from the broadest obstacle to the narrowest, and the first that applies gives
    // the status. With a usable session the status names whose files would be read: "qa1" is shown
    // as "QA1", and an empty field as the selection for the current user.
    const QString user = User().trimmed();
    if (!m_session->IsConnected())
        SetStatus(Message(NotConnectedKey));
    else if (!m_session->HasCommandLine())
        SetStatus(Message(NoCommandLineKey));
    else if (platform::EqualsOrdinalIgnoreCase(user, QString::fromLatin1(keel::HostCommandText::AllUsersSelection)))
        SetStatus(Message(AllUsersReadyKey));
    else
        SetStatus(Message(ReadyKey,
            {user.isEmpty() ? QString::fromLatin1(keel::HostCommandText::CurrentUserSelection)
                            : platform::ToUpperInvariant(user)}));
}

bool HostExportViewModel::IsConnected() const
{
    return m_session->IsConnected();
}

bool HostExportViewModel::CanLoadList() const
{
    return m_session->HasCommandLine() && !m_isBusy;
}

// --- Form -----------------------------------------------------------------------------------

void HostExportViewModel::SetTextFilter(const QString& value)
{
    // An unchanged value ends here, which spares the filtering, the sorting and a reset of the
    // list model.
    if (!SetField(m_textFilter, value))
        return;
    Q_EMIT textFilterChanged();
    RefreshVisibleItems();
}

void HostExportViewModel::SetTargetFolder(const QString& value)
{
    if (SetField(m_targetFolder, value))
        Q_EMIT targetFolderChanged();
}

void HostExportViewModel::SetFtpUser(const QString& value)
{
    if (SetField(m_ftpUser, value))
        Q_EMIT ftpUserChanged();
}

void HostExportViewModel::SetFtpPassword(const QString& value)
{
    if (SetField(m_ftpPassword, value))
        Q_EMIT ftpPasswordChanged();
}

void HostExportViewModel::SetHideSpecialEntries(bool value)
{
    if (!SetField(m_hideSpecialEntries, value))
        return;
    Q_EMIT hideSpecialEntriesChanged();
    RefreshVisibleItems();
}

void HostExportViewModel::SetShowReservedNameEntries(bool value)
{
    if (!SetField(m_showReservedNameEntries, value))
        return;
    Q_EMIT showReservedNameEntriesChanged();
    RefreshVisibleItems();
}

void HostExportViewModel::Sort(int mode)
{
    // Choosing the current column again turns the direction round; another column starts
    // ascending. Sort(6) twice gives pages descending, and Sort(1) after it gives names ascending.
    // For mode 0 the second call shows the host's order backwards.
    if (mode == m_sortMode) {
        m_sortDescending = !m_sortDescending;
    } else {
        m_sortMode = mode;
        m_sortDescending = false;
    }
    Q_EMIT sortChanged();
    RefreshVisibleItems();
}

void HostExportViewModel::SetFormat(keel::SpoolExportFormat format)
{
    if (SetField(m_format, format))
        Q_EMIT formatChanged();
}

void HostExportViewModel::SetIsBusy(bool busy)
{
    if (!SetField(m_isBusy, busy))
        return;
    Q_EMIT isBusyChanged();
    // CanLoadList depends on the busy state as well as on the session, so its readers are told
    // here too.
    Q_EMIT sessionStateChanged();
}

// --- The list -------------------------------------------------------------------------------

void HostExportViewModel::ReplaceItems(const QList<keel::HostObjectListEntry>& entries)
{
    // The old items are kept aside until RefreshVisibleItems has put the new ones into the model;
    // deleting them earlier would leave the model with dangling pointers. New items start
    // unselected, so reading the list again drops the selection.
    const QList<HostExportItemViewModel*> old = m_allItems;
    m_allItems.clear();
    for (const keel::HostObjectListEntry& entry : entries) {
        auto* item = new HostExportItemViewModel(entry, this);
        connect(item, &HostExportItemViewModel::isSelectedChanged, this, &HostExportViewModel::RaiseStateChanged);
        m_allItems.append(item);
    }
    RefreshVisibleItems();
    // Views may still hold the old ones until the model's reset reaches them.
    for (HostExportItemViewModel* item : old) {
        // Cut off first, so that a selection change on an item waiting for its deletion no longer
        // raises the panel's state.
        disconnect(item, nullptr, this, nullptr);
        item->deleteLater();
    }
}

QList<HostExportItemViewModel*> HostExportViewModel::VisibleItems() const
{
    // Read back from the model, so that counts, selection and export work on exactly what is
    // shown, in its order. The cast relies on RefreshVisibleItems putting nothing but these items
    // into the model.
    QList<HostExportItemViewModel*> visible;
    for (QObject* item : m_items->Items())
        visible.append(static_cast<HostExportItemViewModel*>(item));
    return visible;
}

void HostExportViewModel::RefreshVisibleItems()
{
    // Starts from m_allItems each time, so loosening a filter brings items back. An item filtered
    // out keeps its selection mark, but it is neither counted nor exported until it is shown
    // again.
    const QString filter = m_textFilter.trimmed();
    QList<HostExportItemViewModel*> visible;
    for (HostExportItemViewModel* item : std::as_const(m_allItems)) {
        if (m_hideSpecialEntries && item->IsSpecialType())
            continue;
        if (!m_showReservedNameEntries && item->HasReservedName())
            continue;
        if (!filter.isEmpty() && !item->View2Column31().contains(filter, Qt::CaseInsensitive))
            continue;
        visible.append(item);
    }
    if (m_sortMode != 0) {
        const int mode = m_sortMode;
        // Stable, so that files with equal keys keep the host's order among themselves.
        std::stable_sort(
            visible.begin(), visible.end(), [mode](const HostExportItemViewModel* a, const HostExportItemViewModel* b) {
                return CompareBy(mode, *a, *b) < 0;
            });
    }
    // Reversing turns equal keys round as well. Files A, B and C with 3, 5 and 3 pages sort to A,
    // C, B, and descending to B, C, A. It also applies to mode 0, which was not sorted above.
    if (m_sortDescending)
        std::reverse(visible.begin(), visible.end());
    m_items->Reset(QList<QObject*>(visible.begin(), visible.end()));
    RaiseStateChanged();
}

void HostExportViewModel::RaiseStateChanged()
{
    Q_EMIT stateChanged();
    // A command is made when it is first asked for, so these pointers may still be null when the
    // state changes.
    for (Command* command : {static_cast<Command*>(m_selectAllCommand), static_cast<Command*>(m_selectNoneCommand)})
        if (command)
            command->RaiseCanExecuteChanged();
    for (AsyncCommand* command : {m_loadListCommand, m_exportCommand})
        if (command)
            command->RaiseCanExecuteChanged();
}

void HostExportViewModel::SelectVisible(bool selected)
{
    // Goes through the shown items only; hidden ones keep their marks. Each item that changes
    // raises the panel's state through the connection made in ReplaceItems.
    for (HostExportItemViewModel* item : VisibleItems())
        item->SetIsSelected(selected);
}

bool HostExportViewModel::CanSelectAll() const
{
    // Over an empty list any_of is false, so with nothing shown neither of the two selection
    // commands can run.
    const QList<HostExportItemViewModel*> visible = VisibleItems();
    return std::any_of(
        visible.begin(), visible.end(), [](const HostExportItemViewModel* i) { return !i->IsSelected(); });
}

bool HostExportViewModel::CanSelectNone() const
{
    const QList<HostExportItemViewModel*> visible = VisibleItems();
    return std::any_of(
        visible.begin(), visible.end(), [](const HostExportItemViewModel* i) { return i->IsSelected(); });
}

QString HostExportViewModel::SelectionSummary() const
{
    const QList<HostExportItemViewModel*> visible = VisibleItems();
    if (visible.isEmpty())
        return QStringLiteral("");
    QList<HostExportItemViewModel*> selected;
    // Summed in 64 bits, since page counts of many files could exceed an int.
    qint64 pages = 0;
    for (HostExportItemViewModel* item : visible) {
        if (!item->IsSelected())
            continue;
        selected.append(item);
        pages += item->View2Count60();
    }
    const QString separator = QString::fromUtf8(SummarySeparator);
    // With three files shown and two of them selected, of 4 and 10 pages and from the same user,
    // the parts carry 2 and 3, then 14, then 1.
    return FormatText(QString::fromLatin1(SelectedCountKey), qint32(selected.size()), qint32(visible.size()))
        + separator + FormatText(QString::fromLatin1(PageTotalKey), pages) + separator
        + FormatText(QString::fromLatin1(UserCountKey), qint32(DistinctUsers(selected)));
}

QString HostExportViewModel::CountText() const
{
    return FormatText(QString::fromLatin1(ShownCountKey), qint32(m_items->Count()), qint32(m_allItems.size()));
}

QString HostExportViewModel::OutputNamePreview() const
{
    // Shows the name for the first selected file, else for the first one shown, else for a
    // placeholder, so the preview has a name even before a list is read.
    const QList<HostExportItemViewModel*> visible = VisibleItems();
    const auto selected = std::find_if(
        visible.begin(), visible.end(), [](const HostExportItemViewModel* i) { return i->IsSelected(); });
    const QString name = selected != visible.end() ? (*selected)->Entry().Key()
        : !visible.isEmpty()                       ? visible.front()->Entry().Key()
                                                   : QString::fromLatin1(PlaceholderFileName);
    return FormatText(QString::fromLatin1(OutputNameKey),
        name + keel::SpoolCommandText::ExtensionSeparator + keel::SpooledFileExporter::FileExtension(m_format));
}

QStringList HostExportViewModel::SortCaptions() const
{
    QStringList captions;
    // Walks the same table as SortModes, so the caption and the mode at one index belong together.
    // The mark goes to the column sorted by, which is the date column for mode 0.
    for (const SortColumn& column : SortColumns) {
        QString caption = Tr(column.captionKey);
        if (column.mode == m_sortMode)
            caption += QString::fromUtf8(m_sortDescending ? DescendingMark : AscendingMark);
        captions.append(caption);
    }
    return captions;
}

QList<int> HostExportViewModel::SortModes()
{
    QList<int> modes;
    for (const SortColumn& column : SortColumns)
        modes.append(column.mode);
    return modes;
}

platform::LocalizedMessage HostExportViewModel::ValidationMessage() const
{
    // Returns the first obstacle to an export, and an empty message when there is none.
    // RunExportAsync tests the same message before it starts, so a condition added here also stops
    // the run.
    if (m_isBusy)
        return Message(BusyKey);
    const QList<HostExportItemViewModel*> visible = VisibleItems();
    if (std::none_of(visible.begin(), visible.end(), [](const HostExportItemViewModel* i) { return i->IsSelected(); }))
        return Message(NothingSelectedKey);
    if (m_targetFolder.trimmed().isEmpty())
        return Message(NoFolderKey);
    if (m_ftpUser.trimmed().isEmpty())
        return Message(NoFtpUserKey);
    // Not trimmed, unlike the user and the folder, because spaces may belong to a password.
    if (m_ftpPassword.isEmpty())
        return Message(NoFtpPasswordKey);
    return platform::LocalizedMessage::Empty();
}

keel::SpooledFileExportOptions HostExportViewModel::ExportOptions() const
{
    return keel::SpooledFileExportOptions(m_format,
        FirstOptionOff() ? keel::SpoolPdfSource::Local : keel::SpoolPdfSource::Host,
        SecondOptionOff() ? keel::SpoolTableLayout::Columns : keel::SpoolTableLayout::WholeLines, ExportFlag1(),
        ExportFlag2(), ExportFlag3(), ExportFlag4());
}

// --- Running --------------------------------------------------------------------------------

void HostExportViewModel::BeginBusy()
{
    // Each run gets a new source, since a cancelled one must not stop the next run. It has to
    // exist before the caller takes its token. The busy state is set last, so those who hear of it
    // find the old result and progress already cleared.
    m_running = std::make_unique<platform::CancellationSource>();
    ClearResult();
    SetProgress({}, {});
    m_ticker.Start();
    SetIsBusy(true);
}

void HostExportViewModel::EndBusy()
{
    // From here on the cancel command finds nothing to cancel. Clearing the busy state below is
    // also what StopAsync waits for.
    m_running.reset();
    m_ticker.Stop();
    SetProgress({}, {});
    SetIsBusy(false);
    RaiseStateChanged();
}

QCoro::Task<void> HostExportViewModel::LoadListAsync()
{
    // Checked here because the load command is made without a condition of its own, and because
    // the session may have changed since the button was drawn.
    if (m_isBusy || !m_session->HasCommandLine())
        co_return;
    // Taken once, before the wait: the user field may change while the host answers, and the
    // summary must speak of the list that was asked for.
    const QString selection = User().trimmed();
    const platform::LocalizedMessage invalid = keel::HostCommandText::ValidateListSelection(selection);
    if (!invalid.IsEmpty()) {
        SetResult(invalid, false);
        co_return;
    }
    // The panel can be deleted while the coroutine is suspended. After the co_await no member may
    // be used before this pointer has been tested.
    QPointer<HostExportViewModel> self(this);
    QPointer<TerminalSessionViewModel> session(m_session);
    BeginBusy();
    const platform::CancellationToken token = m_running->Token();
    std::optional<keel::HostObjectListRequest> request;
    // Kept instead of handled in the catch block, so that success and failure alike pass the test
    // of self first.
    std::exception_ptr failure;
    // Named, not a temporary of the co_await: g++ 12 destroys such temporaries twice.
    keel::AutomationProgress progress = [self](const platform::LocalizedMessage& step) {
        if (self)
            self->SetProgress(step);
    };
    try {
        request = co_await m_session->ReadHostListAsync(std::move(progress), selection, token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (request) {
        // The list is replaced only by a successful read; after a cancel or a failure the earlier
        // one stays with its selection.
        ReplaceItems(request->Entries());
        if (SetField(m_hasListed, true))
            Q_EMIT hasListedChanged();
        const bool allUsers = platform::EqualsOrdinalIgnoreCase(
            selection, QString::fromLatin1(keel::HostCommandText::AllUsersSelection));
        const QString shownSelection = selection.isEmpty()
            ? QString::fromLatin1(keel::HostCommandText::CurrentUserSelection)
            : platform::ToUpperInvariant(selection);
        const qint32 count = qint32(request->Entries().size());
        // Counted over the whole list read, as the number of entries is, not over what the filters
        // leave visible.
        const qint32 users = qint32(DistinctUsers(m_allItems));
        const bool truncated = request->Truncated();
        const platform::LocalizedMessage summary = PanelMessage(QString::fromLatin1(ListSummaryKey),
            allUsers ? Message(AllUsersKey) : PlainMessage(shownSelection), count, users);
        // A truncated list is still shown, but its summary carries the notice and is not marked as
        // a success.
        SetResult(
            JoinedMessage({summary, truncated ? Message(ListTruncatedKey) : platform::LocalizedMessage()}), !truncated);
    } else if (platform::IsOperationCanceled(failure)) {
        // A cancel arrives as an exception too, so it is tested before the other failures and told
        // as a status instead of a failed result.
        SetStatus(Message(ListCancelledKey));
    } else if (failure) {
        // A refused step (the editor open, no list, a broken connection) is the result to show.
        const QString technical = platform::DescribeException(failure);
        // Thrown again only to sort it by type: an exception that carries a message for the user
        // shows that message alone, any other a general description with the technical text as
        // detail.
        try {
            std::rethrow_exception(failure);
        } catch (const platform::IMessageSource& source) {
            SetResult(source.UserMessage(), false);
        } catch (...) {
            SetResult(FailureDescription(failure), false, PlainMessage(technical));
        }
    }
    EndBusy();
}

QCoro::Task<void> HostExportViewModel::RunExportAsync()
{
    // The message also covers the busy state, so a second start during a run does nothing.
    if (!ValidationMessage().IsEmpty())
        co_return;
    // Entries are copied out of the items in the order shown, so the request does not depend on
    // items that go when the panel is deleted.
    QList<keel::HostObjectListEntry> entries;
    for (const HostExportItemViewModel* item : VisibleItems()) {
        if (item->IsSelected())
            entries.append(item->Entry());
    }
    // The password is not kept: it leaves the panel now, whatever the export does.
    const QString password = m_ftpPassword;
    // Emptied after the validation and the copy, both of which need it. The next export therefore
    // needs the password typed again.
    SetFtpPassword(QStringLiteral(""));
    QPointer<HostExportViewModel> self(this);
    BeginBusy();
    const platform::CancellationToken token = m_running->Token();
    // Fixed for the whole run: the result below names the format from these options, even if the
    // user has chosen another one meanwhile.
    const keel::SpooledFileExportOptions options = ExportOptions();
    const keel::SpooledFileExportRequest request(
        m_session->Host(), m_ftpPort, m_ftpUser.trimmed(), password, entries, m_targetFolder.trimmed(), options);
    std::optional<keel::SpooledFileExportResult> result;
    std::exception_ptr failure;
    keel::SpoolExportProgressReceiver progress = [self](const keel::SpooledFileExportProgress& report) {
        // Reports can come in after the panel is gone, hence the test in the receiver as well.
        if (!self)
            return;
        // A report without a detail sends an empty one, which clears the detail of the step
        // before.
        self->SetProgress(
            PanelMessage(QString::fromLatin1(ProgressKey), report.Message(), report.Current(), report.Total()),
            report.Detail().value_or(platform::LocalizedMessage::Empty()));
    };
    try {
        result = co_await m_exporter->ExportAsync(request, std::move(progress), token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Read before EndBusy stops the ticker.
    const QString elapsed = ElapsedText();
    if (result) {
        // Relies on each exported item having an output path. The names are shown without their
        // folder.
        QStringList names;
        for (const keel::SpooledFileExportItem& item : result->Exported())
            names.append(QFileInfo(*item.OutputPath()).fileName());
        const QString exportedNames = names.join(QString::fromUtf8(SummarySeparator));
        const qint32 exported = qint32(names.size());
        const QList<keel::SpooledFileExportItem> failed = result->Failed();
        const platform::LocalizedMessage separator = PlainMessage(QString::fromLatin1(ResultSeparator));
        if (failed.isEmpty()) {
            SetResult(ConcatMessage({PanelMessage(QString::fromLatin1(ExportedKey), exported,
                                         Message(FormatNameKey(options.Format()))),
                          separator, PlainMessage(elapsed), separator, Message(ExportedHintKey)}),
                true, PlainMessage(exportedNames));
        } else {
            const keel::SpooledFileExportItem first = failed.front();
            // The first failure in full; every other one by its name, and all in the detail.
            QStringList others;
            QStringList details;
            // The first failure is left out by its address, not by its name, because several
            // spooled files can share one. If A, B and another A fail, the others are B and A.
            // Both sides of the comparison must refer to this same list.
            for (const keel::SpooledFileExportItem& item : failed) {
                if (&item != &failed.front())
                    others.append(item.Entry().Name());
                if (!item.Detail().isEmpty())
                    details.append(item.Detail());
            }
            // Parts that do not apply are given as empty messages. With three failures and two
            // exported files it holds the first failure's message, the names of the other two and
            // the count 2.
            const platform::LocalizedMessage what = JoinedMessage({
                first.Message().value_or(platform::LocalizedMessage::Empty()),
                others.isEmpty() ? platform::LocalizedMessage()
                                 : PanelMessage(QString::fromLatin1(AlsoFailedKey),
                                     others.join(QString::fromUtf8(SummarySeparator))),
                exported > 0 ? PanelMessage(QString::fromLatin1(ExportedCountKey), exported)
                             : platform::LocalizedMessage(),
                first.CleanupCommand() ? PanelMessage(QString::fromLatin1(CleanupLeftKey), *first.CleanupCommand())
                                       : platform::LocalizedMessage(),
            });
            // The host's words end in a full stop of their own; the time follows apart.
            SetResult(ConcatMessage({what, PlainMessage(QString::fromUtf8(SummarySeparator)), PlainMessage(elapsed)}),
                false, PlainMessage(details.isEmpty() ? exportedNames : details.join(QStringLiteral("\n\n"))));
        }
    } else if (platform::IsOperationCanceled(failure)) {
        SetStatus(Message(ExportCancelledKey));
    } else if (failure) {
        // Every failure of a run is shown (a refused connection, a workbook beyond the grid).
        SetResult(PanelMessage(QString::fromLatin1(ExportFailedKey), FailureDescription(failure)), false,
            PlainMessage(platform::DescribeException(failure)));
    }
    // Comes after the result is set, so that whoever hears the busy state end already finds the
    // outcome. EndBusy clears the progress but leaves the result.
    EndBusy();
}

QCoro::Task<void> HostExportViewModel::StopAsync()
{
    // Cancels the run and then waits until the operation has come to its own EndBusy, because a
    // list read still uses the terminal until then. With nothing running it returns at once.
    if (!m_isBusy)
        co_return;
    if (m_running)
        m_running->Cancel();
    QPointer<HostExportViewModel> self(this);
    const auto deadline = std::chrono::steady_clock::now() + StopWait;
    // Woken by the change of the busy state or after half a second, so that the deadline is looked
    // at even when no signal comes. The pointer is tested first, before m_isBusy is read. After
    // the deadline the method returns although the operation may still be running.
    while (self && m_isBusy && std::chrono::steady_clock::now() < deadline)
        co_await platform::WaitForSignal(this, &HostExportViewModel::isBusyChanged, std::chrono::milliseconds(500));
}

// --- Commands -------------------------------------------------------------------------------

AsyncCommand* HostExportViewModel::LoadListCommand()
{
    return EnsureAsyncCommand(m_loadListCommand, [this](QVariant) { return LoadListAsync(); });
}

AsyncCommand* HostExportViewModel::ExportCommand()
{
    // Made without a condition; RunExportAsync itself returns when the validation message is not
    // empty.
    return EnsureAsyncCommand(m_exportCommand, [this](QVariant) { return RunExportAsync(); });
}

Command* HostExportViewModel::CancelCommand()
{
    return EnsureCommand(m_cancelCommand, [this](const QVariant&) {
        // Only asks the operation to stop. The panel stays busy until the awaited call ends and
        // EndBusy runs; between runs there is no source and nothing happens.
        if (m_running)
            m_running->Cancel();
    });
}

Command* HostExportViewModel::ClearResultCommand()
{
    return EnsureCommand(m_clearResultCommand, [this](const QVariant&) { ClearResult(); });
}

Command* HostExportViewModel::SelectAllCommand()
{
    // The condition is asked again whenever RaiseStateChanged runs, so a selection change or a new
    // filter updates the button.
    return EnsureCommand(
        m_selectAllCommand, [this](const QVariant&) { SelectVisible(true); }, [this] { return CanSelectAll(); });
}

Command* HostExportViewModel::SelectNoneCommand()
{
    return EnsureCommand(
        m_selectNoneCommand, [this](const QVariant&) { SelectVisible(false); }, [this] { return CanSelectNone(); });
}

Command* HostExportViewModel::SortCommand()
{
    return EnsureCommand(m_sortCommand, [this](const QVariant& parameter) {
        // The parameter comes as a variant: text that is no number, or a number such as 9, is
        // ignored and the sorting stays as it was.
        bool ok = false;
        const int mode = parameter.toInt(&ok);
        if (ok && mode >= 0 && mode <= 8)
            Sort(mode);
    });
}

Command* HostExportViewModel::SetFormatCommand()
{
    return EnsureCommand(m_setFormatCommand, [this](const QVariant& parameter) {
        bool ok = false;
        const int value = parameter.toInt(&ok);
        // Tested before the cast, so that no value outside the range becomes a format. This relies
        // on Pdf being the lowest and Text the highest enumerator, without gaps between them.
        if (ok && value >= int(keel::SpoolExportFormat::Pdf) && value <= int(keel::SpoolExportFormat::Text))
            SetFormat(keel::SpoolExportFormat(value));
    });
}

} // namespace vitrine
