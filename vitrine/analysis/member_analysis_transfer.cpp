// The member analysis panel's way in and way out, as the panel shows them: reading the source
// member (session, FTP, referenced members), the reference tree, the result files, and sending
// the generated source back with its read-back check. The host work itself is
// loupe::MemberSourceTransfer's; here are the prompts, the route and the texts.

#include "keel/automation/host_command_text.h"
#include "keel/automation/host_screen_exception.h"
#include "keel/automation/session_automation_error.h"
#include "loupe/analysis/docx_exporter.h"
#include "loupe/analysis/object_name_rules.h"
#include "loupe/analysis/source_language_detector.h"
#include "loupe/analysis/source_selection_checks.h"
#include "platform/errors.h"
#include "vitrine/analysis/analysis_result_files.h"
#include "vitrine/analysis/member_analysis_view_model.h"
#include "vitrine/terminal/terminal_session_view_model.h"

#include <QDateTime>
#include <QLocale>

#include <chrono>

namespace vitrine {

using loupe::ObjectNameRules;
using loupe::QualifiedObjectName;
using loupe::SourceSelectionChecks;

namespace {

// Bounds the wait in automatic mode: if the FTP port has not answered within 3000 ms, the send
// goes through the terminal session instead.
constexpr std::chrono::milliseconds ProbeTimeout{3000};

} // namespace

// Checks library, file and member in that order and returns the first problem found, so with a bad
// file and a bad member only the file is reported. An empty message means that all three names
// passed, which is what the callers test for.
platform::LocalizedMessage MemberAnalysisViewModel::ValidateMemberNames(
    const QString& library, const QString& file, const QString& member)
{
    for (const platform::LocalizedMessage& problem :
        {ObjectNameRules::Validate(library, ObjectNameRules::LibraryLabel()),
            ObjectNameRules::Validate(file, ObjectNameRules::SourceFileLabel()),
            ObjectNameRules::Validate(member, ObjectNameRules::MemberLabel())})
        if (!problem.IsEmpty())
            return problem;
    return platform::LocalizedMessage::Empty();
}

// Forwarded to the transfer class, so the command shown in a removal hint comes from the same
// class that carries out the removal.
QString MemberAnalysisViewModel::RemoveMemberCommandText(const QualifiedObjectName& name)
{
    return loupe::MemberSourceTransfer::RemoveMemberCommandText(name);
}

// The member type for the setup commands and for both send routes. A target without a type gets
// DefaultSourceType, so none of them works with an empty type.
QString MemberAnalysisViewModel::TargetSourceType() const
{
    const QString type = TargetName().MemberType();
    return type.isEmpty() ? QLatin1String(DefaultSourceType) : type;
}

// The one place where the generated source is cut into lines. The length check, the write and the
// read-back comparison all start from this split, so they agree on what a line is.
QStringList MemberAnalysisViewModel::GeneratedLines() const
{
    return SourceSelectionChecks::SplitLines(GeneratedSource());
}

// What a user runs by hand to make the target ready: the commands the session would type.
QString MemberAnalysisViewModel::SetupCommandsText() const
{
    const QualifiedObjectName target = TargetName();
    // The command builders can refuse a name by throwing. The text is then empty as a whole, since
    // a list with one step left out would not make the target ready.
    try {
        return QStringList{keel::HostCommandText::CreateLibrary(target.Library()),
            keel::HostCommandText::CreateSourceFile(target.Library(), target.SourceFile()),
            keel::HostCommandText::AddSourceMember(target.Library(), target.SourceFile(), target.Member()),
            keel::HostCommandText::ChangeMemberType(
                target.Library(), target.SourceFile(), target.Member(), TargetSourceType())}
            .join(QLatin1Char('\n'));
    } catch (const keel::SessionAutomationError&) {
        return QString();
    }
}

QString MemberAnalysisViewModel::MemberSummaryText() const
{
    if (!HasMemberItems())
        return QString();
    // The two counts are independent: an item that is selected and already read adds to both, so
    // with 4 items the text can report 3 selected and 2 loaded.
    int selected = 0;
    int loaded = 0;
    for (MemberItemViewModel* item : m_memberItems.ToList()) {
        selected += item->IsSelected() ? 1 : 0;
        loaded += item->HasLines() ? 1 : 0;
    }
    return FormatText(QStringLiteral("MemberAnalysis.MemberSummary"), m_memberItems.Count(), selected, loaded);
}

QString MemberAnalysisViewModel::ReferenceTreeSummaryText() const
{
    if (!m_referenceTree)
        return QString();
    // The root of the tree is the loaded member itself, so one is taken off the count: a tree of 5
    // nodes is reported as 4 references.
    QString text = FormatText(
        QStringLiteral("MemberAnalysis.TreeSummary"), m_referenceTree->NodeCount() - 1, m_referenceTree->Depth());
    // Nodes whose source is not at hand are counted over the flattened tree; the second sentence
    // is added only when there is at least one.
    int unresolved = 0;
    for (const loupe::ProgramCallNode* node : m_referenceTree->Flatten())
        unresolved += node->SourceAvailable() ? 0 : 1;
    if (unresolved > 0)
        text += QLatin1Char(' ') + FormatText(QStringLiteral("MemberAnalysis.TreeUnresolved"), unresolved);
    return text;
}

// --- Loading --------------------------------------------------------------------------------

void MemberAnalysisViewModel::SetLoadedSource(const QStringList& lines)
{
    // The lines and the name go in before the rebuild, because RebuildMemberItems parses
    // m_loadedLines and builds the tree from them. The name is kept so that a later stale message
    // can say which member the lines came from.
    m_loadedLines = lines;
    m_loadedName = SourceName().Format();
    RebuildMemberItems();
}

// Drops the lines, their name and the referenced members, but leaves the answer and the reference
// tree alone; ClearAnswerAndMembers handles those two.
void MemberAnalysisViewModel::ClearLoadedSource()
{
    m_loadedLines.clear();
    m_loadedName.clear();
    if (HasMemberItems())
        m_memberItems.Clear();
}

// True means that the caller must stop. The reason is then already in both the status and the
// banner, so the caller adds no message of its own.
bool MemberAnalysisViewModel::CheckLoadedSourceStale()
{
    if (!IsLoadedSourceStale())
        return false;
    const platform::LocalizedMessage stale = PanelMessage(QStringLiteral("MemberAnalysis.SourceStale"), m_loadedName);
    ShowStatus(stale);
    ShowResult(stale, false);
    return true;
}

void MemberAnalysisViewModel::ShowLoadedCounts()
{
    ShowStatus(m_memberItems.Count() == 0
            ? PanelMessage(QStringLiteral("MemberAnalysis.ReadDone"), m_loadedLines.size())
            : PanelMessage(
                QStringLiteral("MemberAnalysis.ReadDoneWithMembers"), m_loadedLines.size(), m_memberItems.Count()));
}

// Reads the member through the terminal session. A missing connection or a bad name ends the call
// before the busy state is set and before anything loaded is cleared, so a refused read leaves the
// panel's content as it was.
QCoro::Task<void> MemberAnalysisViewModel::ReadMemberAsync()
{
    if (!m_session->IsConnected()) {
        SetIsConnectHintVisible(true);
        ShowStatus(PanelMessage(QStringLiteral("MemberAnalysis.ConnectHint")));
        co_return;
    }
    const platform::LocalizedMessage problem = ValidateMemberNames(m_sourceLibrary, m_sourceFile, m_sourceMember);
    if (!problem.IsEmpty()) {
        ShowStatus(problem);
        co_return;
    }
    const QualifiedObjectName name = SourceName();
    SetIsBusy(true);
    // Goes before the read, so that an answer about the former source does not stand beside the
    // new one. The loaded lines stay for now: success replaces them, and either handler below
    // drops them.
    ClearAnswerAndMembers();
    StartActivity(PanelMessage(QStringLiteral("MemberAnalysis.Reading"), name.Member()));
    try {
        const keel::AutomationProgress steps = [this](const platform::LocalizedMessage& step) { ShowStatus(step); };
        const QStringList lines = co_await m_transfer.ReadThroughSessionAsync(name, steps, {});
        SetLoadedSource(lines);
        ShowLoadedCounts();
    } catch (const keel::HostScreenException& failure) {
        // Only a host screen failure leads on to FTP, with the reported column as the reason in
        // the prompt. The other failures caught below are just shown.
        ClearLoadedSource();
        SetFtpPromptReason(PanelMessage(QStringLiteral("MemberAnalysis.FtpReason"), failure.ReportedColumn()));
        // The reason is set first so that it is there when the prompt opens. If the prompt cannot
        // open, the reason is taken back and the failure goes to the banner instead.
        if (!PrepareFtpRead()) {
            SetFtpPromptReason(platform::LocalizedMessage());
            ShowResult(PlainMessage(DescribeResult(failure)), false);
        }
    } catch (const platform::InvalidOperationError& failure) {
        ClearLoadedSource();
        ShowFailure(PlainMessage(DescribeResult(failure)));
    }
    // Reached after success and after either handled failure, so the busy state and the activity
    // started above end in each of these cases.
    SetIsBusy(false);
    StopActivity();
    Invalidate();
}

// Opens the sign-in prompt for an FTP read; the read itself starts in ReadMemberOverFtpAsync. It
// needs a known host but does not ask for a connected session. On false, the status already says
// why.
bool MemberAnalysisViewModel::PrepareFtpRead()
{
    if (m_session->Host().isEmpty()) {
        SetIsConnectHintVisible(true);
        ShowStatus(PanelMessage(QStringLiteral("MemberAnalysis.ConnectHint")));
        return false;
    }
    const platform::LocalizedMessage problem = ValidateMemberNames(m_sourceLibrary, m_sourceFile, m_sourceMember);
    if (!problem.IsEmpty()) {
        ShowStatus(problem);
        return false;
    }
    // Filled in only when empty, so a user name typed for an earlier transfer is kept.
    if (FtpUser().isEmpty())
        SetFtpUser(m_session->User());
    SetIsFtpReadPromptOpen(true);
    ShowStatus(PanelMessage(QStringLiteral("MemberAnalysis.FtpSignIn"), m_session->Host()));
    return true;
}

// The way in when the user asks for FTP directly: no session read has failed, so a reason left
// from an earlier attempt is removed. The result can be ignored because PrepareFtpRead reports its
// own refusals.
void MemberAnalysisViewModel::OpenFtpRead()
{
    SetFtpPromptReason(platform::LocalizedMessage());
    PrepareFtpRead();
}

// The password is emptied along with the prompt, so one typed and then abandoned is not picked up
// by a later transfer.
void MemberAnalysisViewModel::CancelFtpRead()
{
    SetIsFtpReadPromptOpen(false);
    SetFtpPromptReason(platform::LocalizedMessage());
    SetFtpPassword(QString());
}

// Runs once the prompt is confirmed. An empty password ends it before anything is cleared, so the
// loaded source and the answer survive.
QCoro::Task<void> MemberAnalysisViewModel::ReadMemberOverFtpAsync()
{
    SetIsFtpReadPromptOpen(false);
    SetFtpPromptReason(platform::LocalizedMessage());
    if (FtpPassword().isEmpty()) {
        ShowStatus(PanelMessage(QStringLiteral("MemberAnalysis.PasswordRequired")));
        co_return;
    }
    const QualifiedObjectName name = SourceName();
    // The password serves this read only.
    const loupe::FtpSignIn signIn(m_session->Host(), FtpUser().trimmed(), FtpPassword(), m_ftpPort);
    // Must come after signIn has been built from this property, and comes before the co_await so
    // that the field is already empty while the transfer runs.
    SetFtpPassword(QString());
    SetIsBusy(true);
    ClearAnswerAndMembers();
    StartActivity(PanelMessage(QStringLiteral("MemberAnalysis.Reading"), name.Member()));
    try {
        const keel::TransferProgress steps = [this](const platform::LocalizedMessage& step) { ShowStatus(step); };
        const keel::HostTextReadResult result = co_await m_transfer.ReadOverFtpAsync(signIn, name, steps, {});
        // A read can fail in two ways: as a result without success, which brings its own message
        // and detail, or as an exception handled below. Both drop the loaded source, so old lines
        // are not taken for the member just asked for.
        if (!result.Success()) {
            ClearLoadedSource();
            SetErrorDetail(result.Detail());
            ShowStatus(result.Message());
            ShowResult(result.Message(), false);
        } else {
            SetLoadedSource(result.Lines());
            ShowLoadedCounts();
        }
    } catch (const platform::InvalidOperationError& failure) {
        ClearLoadedSource();
        ShowResult(PlainMessage(DescribeResult(failure)), false);
    }
    SetIsBusy(false);
    StopActivity();
    Invalidate();
}

// Replaces the whole list, so selections and lines already read for referenced members are lost.
// The tree is refreshed last because it takes its sources from the new items.
void MemberAnalysisViewModel::RebuildMemberItems()
{
    m_memberItems.Clear();
    for (const loupe::ObjectNameEntry& entry : loupe::ObjectNameListParser::Parse(m_loadedLines, SourceName()))
        m_memberItems.Append(new MemberItemViewModel(entry));
    RefreshReferenceTree();
    Invalidate();
}

void MemberAnalysisViewModel::SelectAllMembers(bool selected)
{
    for (MemberItemViewModel* item : m_memberItems.ToList())
        item->SetIsSelected(selected);
    Invalidate();
}

QCoro::Task<void> MemberAnalysisViewModel::ReadSelectedMembersAsync()
{
    // The work list is fixed before the first read. It holds QPointers because an item can be
    // deleted while a read is suspended, for instance when the list is cleared; its pointer then
    // turns null and the item is skipped.
    QList<QPointer<MemberItemViewModel>> work;
    for (MemberItemViewModel* item : m_memberItems.ToList())
        if (item->IsSelected() && !item->HasLines())
            work.append(item);
    if (work.isEmpty()) {
        ShowStatus(PanelMessage(QStringLiteral("MemberAnalysis.NothingToRead")));
        co_return;
    }
    SetIsBusy(true);
    StartActivity(PanelMessage(QStringLiteral("MemberAnalysis.ReadingMembers")));
    Invalidate();
    for (const QPointer<MemberItemViewModel>& item : work) {
        if (!item)
            continue;
        ShowStatus(PanelMessage(QStringLiteral("MemberAnalysis.ReadingMember"), item->DisplayName()));
        // Taken before the read, so that the name asked for can be compared with the item's name
        // when the lines arrive.
        const QualifiedObjectName name = item->QualifiedName();
        try {
            const QStringList lines = co_await m_transfer.ReadThroughSessionAsync(name, {}, {});
            // The item may have gone or been given another name during the read. Its lines are
            // then dropped, since storing them would put one member's source under another's name.
            if (item && item->QualifiedName() == name) {
                item->SetSourceLines(lines);
                item->ShowStatus(PanelMessage(QStringLiteral("MemberAnalysis.MemberLoaded"), lines.size()));
            }
        } catch (const platform::InvalidOperationError& failure) {
            // A failed member is marked on its own item and the loop goes on, so one unreadable
            // member does not keep the rest from being read.
            if (item) {
                item->SetSourceLines(std::nullopt);
                item->ShowStatus(PanelMessage(QStringLiteral("MemberAnalysis.MemberFailed"), DescribeResult(failure)));
            }
        }
    }
    int loaded = 0;
    for (MemberItemViewModel* item : m_memberItems.ToList())
        loaded += item->HasLines() ? 1 : 0;
    ShowStatus(PanelMessage(QStringLiteral("MemberAnalysis.MembersRead"), loaded, work.size()));
    SetIsBusy(false);
    StopActivity();
    Invalidate();
}

void MemberAnalysisViewModel::RefreshReferenceTree()
{
    // Without a loaded main source there is no root to build from, so an earlier tree is removed
    // rather than left to describe a source that is gone.
    if (m_loadedLines.isEmpty()) {
        m_referenceTree.reset();
        return;
    }
    // The first item of each member name gives the lines; the call tree lets a later pair win,
    // so the pairs go in reverse.
    QList<QPair<QString, QStringList>> sources;
    const QList<MemberItemViewModel*> items = m_memberItems.ToList();
    // With items A (first), B, A (second), the pairs go in as second A, B, first A, and the first
    // A supplies the lines. Items without lines are left out, so the tree has no source for them.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if ((*it)->SourceLines())
            sources.append({ObjectNameRules::Normalize((*it)->Member()), *(*it)->SourceLines()});
    // The main member's name is normalized in the same way as the item names above, so that
    // spelling differences do not keep a call from finding its source.
    m_referenceTree = loupe::ProgramCallTree::Build(ObjectNameRules::Normalize(m_sourceMember), m_loadedLines,
        loupe::SourceLanguageDetector::Detect(ObjectNameRules::Normalize(m_sourceType), m_loadedLines), sources);
}

std::optional<loupe::ProgramCallNode> MemberAnalysisViewModel::DiagramTree()
{
    // Rebuilt at the time of use, because members may have been read since the tree was last made;
    // ReadSelectedMembersAsync does not rebuild it itself.
    RefreshReferenceTree();
    return m_referenceTree;
}

// Refreshes the tree before making it visible, then announces the computed properties, since the
// refresh itself raises no signal here.
void MemberAnalysisViewModel::ShowReferenceTree()
{
    RefreshReferenceTree();
    SetIsReferenceTreeVisible(true);
    RaiseComputedChanged();
}

// Used when a new read starts and on reset. The tree goes too, as it was built from the members
// being removed.
void MemberAnalysisViewModel::ClearAnswerAndMembers()
{
    if (HasMemberItems())
        m_memberItems.Clear();
    ClearAnswer();
    m_referenceTree.reset();
}

// Remembers the target library and file for later use. Nothing is stored before the panel is
// initialised, nor while either name is invalid, so a half-typed name does not overwrite a good
// saved pair.
void MemberAnalysisViewModel::SaveTargetDefaults()
{
    if (!m_initialised)
        return;
    const QString library = ObjectNameRules::Normalize(m_targetLibrary);
    const QString file = ObjectNameRules::Normalize(m_targetFile);
    if (!ObjectNameRules::IsValid(library) || !ObjectNameRules::IsValid(file))
        return;
    const keel::AppSettings& current = SettingsUsed()->Current();
    // Compared in normalized form, so retyping the same name in another notation causes no
    // settings change.
    if (current.AnalysisLibrary() == library && current.AnalysisSourceFile() == file)
        return;
    SettingsUsed()->Change([library, file](const keel::AppSettings& s) {
        return s.WithAnalysisLibrary(library).WithAnalysisSourceFile(file);
    });
}

// --- Sending back ---------------------------------------------------------------------------

QCoro::Task<void> MemberAnalysisViewModel::SaveAndSendAsync()
{
    // The checks run from cheap to costly: something to save, source still current, files written,
    // lines short enough, and only then the host. Each failed step ends the call, and nothing on
    // the host has been touched by then.
    if (GeneratedSource().isEmpty()) {
        ShowStatus(PanelMessage(QStringLiteral("MemberAnalysis.NothingToSave")));
        co_return;
    }
    if (CheckLoadedSourceStale())
        co_return;
    // The result files are written before any sending, so the generated source is on disk even if
    // the host refuses it or the user cancels the upload.
    if (!WriteResultFiles())
        co_return;
    const keel::AnalysisMode mode = SelectedMode().Value();
    if (mode == keel::AnalysisMode::SaveOnly) {
        ShowStatus(JoinedMessage({PanelMessage(QStringLiteral("MemberAnalysis.Saved")), SaveMessage()}));
        co_return;
    }
    // A line the member cannot hold stops every route before the probe or any other host work.
    if (!CheckGeneratedLineLengths(
            PanelMessage(mode == keel::AnalysisMode::Ftp          ? QStringLiteral("MemberAnalysis.FtpLabel")
                    : mode == keel::AnalysisMode::TerminalSession ? QStringLiteral("MemberAnalysis.SessionLabel")
                                                                  : QStringLiteral("MemberAnalysis.SendLabel"))))
        co_return;
    switch (mode) {
    // Already handled by the early return above; it is listed so that the switch names this mode
    // too.
    case keel::AnalysisMode::SaveOnly:
        co_return;
    case keel::AnalysisMode::TerminalSession:
        co_await SendThroughSessionAsync();
        co_return;
    case keel::AnalysisMode::Automatic:
    case keel::AnalysisMode::Ftp:
        break;
    }
    // Explicit FTP mode skips the probe and goes straight to the sign-in prompt. Only automatic
    // mode pays for the probe, and its answer decides between FTP and the session.
    bool reachable = mode == keel::AnalysisMode::Ftp;
    if (!reachable)
        reachable = co_await ProbeFtpAsync();
    // The call ends with the prompt open. The upload goes on in ConfirmFtpUploadAsync or is
    // dropped in CancelFtpUpload.
    if (reachable) {
        OpenFtpUploadPrompt();
        co_return;
    }
    ShowStatus(PanelMessage(QStringLiteral("MemberAnalysis.FtpNotReachable")));
    co_await SendThroughSessionAsync();
}

// Without a host there is nothing to probe, and the answer is false at once, which sends automatic
// mode to the terminal session.
QCoro::Task<bool> MemberAnalysisViewModel::ProbeFtpAsync()
{
    if (m_session->Host().isEmpty())
        co_return false;
    ShowStatus(PanelMessage(QStringLiteral("MemberAnalysis.Probing")));
    const bool reachable = co_await m_transfer.ProbeFtpAsync(m_session->Host(), m_ftpPort, ProbeTimeout, {});
    co_return reachable;
}

// The label names the route in the refusal. On false, the refusal is already in the status and the
// banner, and the status also says where the result files are, so callers just stop.
bool MemberAnalysisViewModel::CheckGeneratedLineLengths(const platform::LocalizedMessage& label)
{
    const platform::LocalizedMessage problem
        = SourceSelectionChecks::CheckLineLengths(GeneratedLines(), MaxGeneratedLineLength);
    if (problem.IsEmpty())
        return true;
    const platform::LocalizedMessage refused
        = PanelMessage(QStringLiteral("MemberAnalysis.SendRefused"), label, problem);
    ShowStatus(JoinedMessage({refused, SaveMessage()}));
    ShowResult(refused, false);
    return false;
}

void MemberAnalysisViewModel::OpenFtpUploadPrompt()
{
    if (FtpUser().isEmpty())
        SetFtpUser(m_session->User());
    SetIsFtpUploadPromptOpen(true);
    ShowStatus(PanelMessage(QStringLiteral("MemberAnalysis.FtpSignIn"), m_session->Host()));
}

// The second half of an FTP send, run when the user confirms the prompt. Without a password
// nothing is sent and the prompt has to be opened again.
QCoro::Task<void> MemberAnalysisViewModel::ConfirmFtpUploadAsync()
{
    SetIsFtpUploadPromptOpen(false);
    if (FtpPassword().isEmpty()) {
        ShowStatus(PanelMessage(QStringLiteral("MemberAnalysis.PasswordRequired")));
        co_return;
    }
    co_await UploadOverFtpAsync();
}

void MemberAnalysisViewModel::CancelFtpUpload()
{
    SetIsFtpUploadPromptOpen(false);
    SetFtpPassword(QString());
    // Cancelling stops only the upload; the result files are already written, so the status
    // repeats where they are.
    ShowStatus(JoinedMessage({PanelMessage(QStringLiteral("MemberAnalysis.UploadCanceled")), SaveMessage()}));
}

// Judges a send by what the host gives back, not by the write having ended without error. An empty
// difference means the lines match and the send counts as done. The key selects the mismatch
// wording of the route used.
void MemberAnalysisViewModel::ReportSendOutcome(
    const QStringList& written, const QStringList& readBack, const char* mismatchKey)
{
    const QualifiedObjectName target = TargetName();
    const platform::LocalizedMessage difference = SourceSelectionChecks::CompareLines(written, readBack);
    if (difference.IsEmpty()) {
        const platform::LocalizedMessage done
            = PanelMessage(QStringLiteral("MemberAnalysis.Sent"), target.Format(), written.size());
        ShowStatus(JoinedMessage({done, SaveMessage()}));
        ShowResult(done, true);
        return;
    }
    // The failure is said once, in the banner; the status keeps where the result files went.
    const platform::LocalizedMessage failed
        = JoinedMessage({PanelMessage(QString::fromLatin1(mismatchKey), target.Format()), difference});
    ShowStatus(SaveMessage());
    ShowResult(failed, false);
}

QCoro::Task<void> MemberAnalysisViewModel::UploadOverFtpAsync()
{
    // Target, lines and type are fixed before the first suspension, so an edit made during the
    // upload changes neither where it goes nor what the read-back is compared with.
    const QualifiedObjectName target = TargetName();
    const QStringList lines = GeneratedLines();
    const QString sourceType = TargetSourceType();
    // Checked again although SaveAndSendAsync has done so: the prompt stood open in between, and
    // the lines are taken anew here.
    if (!CheckGeneratedLineLengths(PanelMessage(QStringLiteral("MemberAnalysis.FtpLabel")))) {
        SetFtpPassword(QString());
        co_return;
    }
    SetIsBusy(true);
    SetResultBannerText(platform::LocalizedMessage());
    StartActivity(PanelMessage(QStringLiteral("MemberAnalysis.Uploading"), target.Format()));
    Invalidate();
    // Two kinds of progress come in: steps in the terminal session update the running activity,
    // while steps of the file transfer go to the status.
    const keel::AutomationProgress sessionSteps
        = [this](const platform::LocalizedMessage& step) { ShowActivityStep(step); };
    const keel::TransferProgress steps = [this](const platform::LocalizedMessage& step) { ShowStatus(step); };
    // The password lives only until this upload has read the member back.
    const loupe::FtpSignIn signIn(m_session->Host(), FtpUser().trimmed(), FtpPassword(), m_ftpPort);
    SetFtpPassword(QString());
    try {
        const QString memberText = QLatin1String(GeneratedMemberText);
        const platform::CancellationToken none;
        const loupe::MemberUpload upload
            = co_await m_transfer.UploadAsync(signIn, target, lines, sourceType, memberText, sessionSteps, steps, none);
        // A write that failed may have left an incomplete member behind, so it is removed first.
        // The outcome of the removal goes to the status, and the banner keeps the cause, the
        // write's own message.
        if (!upload.Write().Success()) {
            SetErrorDetail(upload.Write().Detail());
            const platform::LocalizedMessage removal = co_await RemoveMemberAfterFailureAsync(target);
            ShowStatus(
                JoinedMessage({removal, PanelMessage(QStringLiteral("MemberAnalysis.FollowUp")), SaveMessage()}));
            ShowResult(upload.Write().Message(), false);
        } else {
            ReportSendOutcome(lines, upload.ReadBack(), "MemberAnalysis.UploadMismatch");
        }
    } catch (const platform::InvalidOperationError& failure) {
        // After an exception nothing is removed automatically. The status gives the removal
        // command for the user to run, along with where the screen text and the result files were
        // saved.
        const platform::LocalizedMessage first
            = PanelMessage(QStringLiteral("MemberAnalysis.UploadFailed"), DescribeResult(failure));
        ShowStatus(JoinedMessage({PlainMessage(WriteScreenText(false)),
            PanelMessage(QStringLiteral("MemberAnalysis.RemoveHint"), RemoveMemberCommandText(target)),
            SaveMessage()}));
        ShowResult(first, false);
    }
    // Emptied once more, so that a password entered while the upload was running does not stay in
    // the field.
    SetFtpPassword(QString());
    SetIsBusy(false);
    StopActivity();
    Invalidate();
}

// Returns the outcome as text instead of letting the failure out, so the caller can still report
// the write error that led here. The target is passed by value, so the coroutine holds its own
// copy across the suspension.
QCoro::Task<platform::LocalizedMessage> MemberAnalysisViewModel::RemoveMemberAfterFailureAsync(
    QualifiedObjectName target)
{
    ShowActivityStep(PanelMessage(QStringLiteral("MemberAnalysis.Removing"), target.Format()));
    try {
        co_await m_transfer.RemoveMemberAsync(target, {});
        co_return PanelMessage(QStringLiteral("MemberAnalysis.Removed"), target.Format());
    } catch (const platform::InvalidOperationError& failure) {
        co_return PanelMessage(
            QStringLiteral("MemberAnalysis.RemoveFailed"), DescribeResult(failure), RemoveMemberCommandText(target));
    }
}

// The route without FTP sign-in: the session writes the member and reads it back, and the same
// comparison as for an upload decides the outcome. Target, lines and type are again fixed before
// the suspension.
QCoro::Task<void> MemberAnalysisViewModel::SendThroughSessionAsync()
{
    const QualifiedObjectName target = TargetName();
    const QStringList lines = GeneratedLines();
    const QString sourceType = TargetSourceType();
    if (!CheckGeneratedLineLengths(PanelMessage(QStringLiteral("MemberAnalysis.SessionLabel"))))
        co_return;
    SetIsBusy(true);
    SetResultBannerText(platform::LocalizedMessage());
    StartActivity(PanelMessage(QStringLiteral("MemberAnalysis.Writing"), target.Format()));
    Invalidate();
    try {
        const keel::AutomationProgress steps = [this](const platform::LocalizedMessage& step) { ShowStatus(step); };
        const QString memberText = QLatin1String(GeneratedMemberText);
        const platform::CancellationToken none;
        const QStringList readBack
            = co_await m_transfer.WriteThroughSessionAsync(target, sourceType, lines, memberText, steps, none);
        ReportSendOutcome(lines, readBack, "MemberAnalysis.WriteMismatch");
    } catch (const platform::InvalidOperationError& failure) {
        const platform::LocalizedMessage first
            = PanelMessage(QStringLiteral("MemberAnalysis.WriteFailed"), DescribeResult(failure));
        ShowStatus(JoinedMessage({PlainMessage(WriteScreenText(false)),
            PanelMessage(QStringLiteral("MemberAnalysis.WriteRemoveHint"), RemoveMemberCommandText(target)),
            SaveMessage()}));
        ShowResult(first, false);
    }
    SetIsBusy(false);
    StopActivity();
    Invalidate();
}

void MemberAnalysisViewModel::Reset()
{
    // The saved target names are read before any field is cleared and put back at the end, so what
    // the setters do in between cannot affect them.
    const QString library
        = ValidNameOrDefault(SettingsUsed()->Current().AnalysisLibrary(), QLatin1String(DefaultLibrary));
    const QString file
        = ValidNameOrDefault(SettingsUsed()->Current().AnalysisSourceFile(), QLatin1String(DefaultSourceFile));
    SetSourceLibrary(QString());
    SetSourceFile(QLatin1String(DefaultSourceFile));
    SetSourceMember(QString());
    SetSourceType(QString());
    SetInstructionText(QString());
    SetExtraText1(QString());
    SetExtraText2(QString());
    SetExtraText3(QString());
    ClearLoadedSource();
    ClearAnswerAndMembers();
    SetIsFtpReadPromptOpen(false);
    SetIsFtpUploadPromptOpen(false);
    SetFtpPromptReason(platform::LocalizedMessage());
    // With the user name empty, the next sign-in prompt offers the session's user again.
    SetFtpUser(QString());
    SetFtpPassword(QString());
    SetIsReferenceTreeVisible(false);
    SetLastDocumentPath(QString());
    SetLastSaveMessage(platform::LocalizedMessage());
    SetResultBannerText(platform::LocalizedMessage());
    SetErrorDetail(QString());
    SetTargetLibrary(library);
    SetTargetFile(file);
    SetTargetMember(QString());
    Invalidate();
    ShowStatus(PanelMessage(QStringLiteral("MemberAnalysis.ResetDone")));
}

// --- Result files ---------------------------------------------------------------------------

QString MemberAnalysisViewModel::BuildReportText() const
{
    // The report is Markdown: the empty strings become the blank lines that separate its blocks.
    // The last block is fenced and holds the setup commands; it stays empty when they could not be
    // built.
    const QLocale locale;
    QStringList out;
    out << QStringLiteral("# ") + SourceName().Format() << QString();
    out << Text(QStringLiteral("MemberAnalysis.ReportTarget")) + QLatin1Char(' ') + TargetName().Format();
    out << Text(QStringLiteral("FileAnalysis.ReportLines")) + QLatin1Char(' ') + locale.toString(m_loadedLines.size());
    out << QStringLiteral("- ") + UsageText() << QString();
    out << AnalysisResultFiles::SummaryAndFindingLines(AnswerSummary(), Findings());
    out << QStringLiteral("---") << QString() << QStringLiteral("```") << SetupCommandsText() << QStringLiteral("```");
    return out.join(QLatin1Char('\n'));
}

std::optional<loupe::DocumentExportRequest> MemberAnalysisViewModel::DocumentRequest(
    const loupe::AnalysisAnswer& answer)
{
    // Must come first: the diagram and the summary text handed over below both read
    // m_referenceTree. Only members that have been read are listed as related.
    RefreshReferenceTree();
    QStringList related;
    for (MemberItemViewModel* item : m_memberItems.ToList())
        if (item->HasLines())
            related.append(item->DisplayName());
    return loupe::DocumentExportRequest(SourceName(), TargetName(), InstructionText(), ExtraText1(), answer, related,
        LanguageText(), QDateTime::currentDateTime(), DiagramPicture(m_referenceTree), ReferenceTreeSummaryText());
}

// Saves a screen report for the failure messages and returns the sentence to show. With fresh
// false, the session's last report is used if there is one; otherwise, or with fresh true, a new
// one is built.
QString MemberAnalysisViewModel::WriteScreenText(bool fresh)
{
    try {
        AnalysisResultFiles::CreateFolder(OutputFolder());
        const QString path = AnalysisResultFiles::ScreenTextPath(OutputFolder(), AnalysisResultFiles::TimeStamp());
        const QString text = fresh || m_session->LastScreenReport().isEmpty() ? m_session->BuildScreenReport()
                                                                              : m_session->LastScreenReport();
        AnalysisResultFiles::WriteText(path, text);
        return FormatText(QStringLiteral("MemberAnalysis.ScreenSaved"), path);
    } catch (const platform::IoError&) {
        return Text(QStringLiteral("MemberAnalysis.ScreenNotSaved"));
    }
}

} // namespace vitrine
