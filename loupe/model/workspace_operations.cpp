/*
 * Creates a workspace's logical file or SQL view on the host by sending commands and statements
 * through one channel, strictly one after another. RunAsync checks the model and the host objects,
 * asks for confirmation where needed, and then takes either the SQL path or the source path. The
 * source path can first write the source member, and it tries the source in QTEMP before it
 * deletes an existing file. A refused command ends as an OperationOutcome with the host's
 * response, while an exception from the channel mostly passes through to the caller after
 * clean-up. One Run object carries the inputs through all steps.
 */
#include "loupe/model/workspace_operations.h"

#include "loupe/model/host_object_checker.h"
#include "loupe/model/host_query_templates.h"
#include "loupe/model/host_text_rules.h"
#include "loupe/model/logical_file_source.h"
#include "loupe/model/model_log.h"
#include "loupe/model/model_names.h"
#include "loupe/model/model_query_text.h"
#include "loupe/model/workspace_command_text.h"

#include "keel/ftp/remote_command_text.h"
#include "platform/async.h"

namespace loupe {

using platform::LocalizedMessage;

namespace {

LocalizedMessage Message(const char* key, QVariantList arguments = {})
{
    return LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

OperationOutcome Failed(LocalizedMessage message, QString output, std::optional<QStringList> diagnostics = std::nullopt,
    QString undo = QString())
{
    return OperationOutcome(
        false, std::move(message), std::move(output), std::move(diagnostics), false, std::move(undo));
}

// Not a success, but not a refusal either: the caller is expected to ask the user and call again
// with confirmed set, which repeats the checks from the start.
OperationOutcome Unconfirmed(LocalizedMessage message, QString output)
{
    return OperationOutcome(false, std::move(message), std::move(output), std::nullopt, true, QString());
}

OperationOutcome Done(LocalizedMessage message, QString undo = QString())
{
    return OperationOutcome(true, std::move(message), QString(), std::nullopt, false, std::move(undo));
}

} // namespace

// The inputs of one RunAsync call. The step coroutines take it by reference, which holds because
// RunAsync awaits each of them while its own frame keeps the object alive.
struct WorkspaceOperations::Run {
    WorkspaceModel model;
    DocumentSource source;
    bool writeSource = false;
    bool confirmed = false;
    QDateTime timestamp;
    ProgressSink progress;
    platform::CancellationToken token;

    QString ShortText() const { return source.ShortText(); }
    QString Library() const { return ModelNames::Normalize(source.Library()); }
    QString SourceFile() const { return ModelNames::Normalize(source.SourceFile()); }
    QString Member() const { return ModelNames::Normalize(source.Name()); }
    // Library LIB, source file SRC and member M give LIB/SRC(M).
    QString MemberPath() const { return Library() + u'/' + SourceFile() + u'(' + Member() + u')'; }
    void Report(const LocalizedMessage& message) const
    {
        if (progress)
            progress(message);
    }
};

// A null output or undo command is stored as an empty, non-null string, so readers need not tell
// the two apart.
OperationOutcome::OperationOutcome(bool succeeded, LocalizedMessage message, QString output,
    std::optional<QStringList> diagnostics, bool needsConfirmation, QString undoCommand)
    : m_succeeded(succeeded)
    , m_message(std::move(message))
    , m_output(output.isNull() ? QStringLiteral("") : std::move(output))
    , m_diagnostics(std::move(diagnostics))
    , m_needsConfirmation(needsConfirmation)
    , m_undoCommand(undoCommand.isNull() ? QStringLiteral("") : std::move(undoCommand))
{
}

WorkspaceOperations::WorkspaceOperations(IHostChannel* channel)
    : m_channel(channel)
{
    platform::ThrowIfNull(channel, "channel");
}

QCoro::Task<HostCommandResult> WorkspaceOperations::RunCommandAsync(QString command, platform::CancellationToken token)
{
    co_return co_await m_channel->RunCommandAsync(command, token);
}

// SQL travels over the same command channel, wrapped as a quoted argument of a host command, so
// its result is read like that of any other command.
QCoro::Task<HostCommandResult> WorkspaceOperations::RunStatementAsync(
    QString statement, platform::CancellationToken token)
{
    co_return co_await m_channel->RunCommandAsync(keel::RemoteCommandText::WrapQuoted(statement), token);
}

bool WorkspaceOperations::HasCreateFailureMarker(const QStringList& messages)
{
    return std::any_of(messages.cbegin(), messages.cend(),
        [](const QString& line) { return line.contains(QLatin1String(CreateFailureMarker), Qt::CaseInsensitive); });
}

// Used while another failure is being reported, so a std::exception here is only logged and gives
// an empty list. The first failure still reaches the user.
QCoro::Task<QStringList> WorkspaceOperations::ReadJobMessagesAsync(platform::CancellationToken token)
{
    QStringList lines;
    try {
        const HostQueryRows rows = co_await m_channel->RunQueryAsync(HostQueryTemplates::JobMessages(), token);
        lines = HostQueryTemplates::JobMessageLines(rows, MaxJobMessageLines);
    } catch (const std::exception& error) {
        qCInfo(lcModel) << "the job's messages could not be read:" << error.what();
    }
    co_return lines;
}

// Tries the listing names in order and returns the lines of the first listing that has some. The
// try block surrounds the whole loop, so an exception on one listing ends the search and gives an
// empty list instead of moving on to the next name.
QCoro::Task<QStringList> WorkspaceOperations::ReadCompileMessagesAsync(
    QString fileName, platform::CancellationToken token)
{
    try {
        for (const QString& listing : HostQueryTemplates::ListingNames()) {
            const HostQueryRows rows
                = co_await m_channel->RunQueryAsync(HostQueryTemplates::ListingTemplate(fileName, listing), token);
            const QStringList lines = HostQueryTemplates::ListingMessageLines(rows, MaxCompileMessageLines);
            if (!lines.isEmpty())
                co_return lines;
        }
    } catch (const std::exception& error) {
        qCInfo(lcModel) << "the compile listing could not be read:" << error.what();
    }
    co_return QStringList();
}

// Runs the steps from cheapest to most drastic: text rules without any host traffic, then object
// checks, then the file check, then confirmation. Every return before the last two branches leaves
// the file and the source member as they were.
QCoro::Task<OperationOutcome> WorkspaceOperations::RunAsync(WorkspaceModel model, bool writeSource, bool confirmed,
    QDateTime timestamp, ProgressSink progress, platform::CancellationToken token)
{
    // An invalid timestamp is replaced once, here, so all source lines written in this run carry
    // the same time.
    Run run{model, model.Source(), writeSource, confirmed,
        timestamp.isValid() ? timestamp : QDateTime::currentDateTime(), std::move(progress), token};
    // Nothing is sent for a model the host would not read as meant.
    try {
        HostTextRules::RequireSafe(model);
        if (model.Kind() == DocumentSourceKind::Join || model.Kind() == DocumentSourceKind::SqlView)
            HostQueryTemplates::RequireWholeJoin(model);
    } catch (const HostTextError& error) {
        co_return Failed(Message(RefusedModelKey, {QVariant::fromValue(error.UserMessage())}), QString());
    }
    const bool sqlDefined = run.source.IsSqlView();
    run.Report(Message(CheckingKey));

    QStringList files;
    for (const TableNodePtr& node : model.Tables())
        files.append(node->Name());
    // The source file is named in the request only if this run will write to it; otherwise an
    // empty string is passed.
    const ObjectCheckRequest request(run.source.Library(), files, model.EffectiveLibrary(), sqlDefined,
        writeSource && !sqlDefined ? run.source.SourceFile() : QString());
    HostObjectChecker checker(m_channel);
    const ObjectCheckResult checked = co_await checker.RunBatchAsync(request, token);
    if (!checked.Succeeded())
        co_return Failed(checked.HasFailure() ? checked.Message() : Message(HostChecksFailedKey), checked.Output());

    const HostCommandResult file
        = co_await RunCommandAsync(WorkspaceCommandText::FileCheck(run.source.Library(), run.source.Name()), token);
    // Only a not-found means the file is missing; another refusal is the host's answer.
    if (!file.Succeeded() && !file.IsMissing())
        co_return Failed(Message(FileCheckRefusedKey, {run.ShortText(), file.MessageId()}), file.Response());
    const bool existed = file.Succeeded();
    // A missing file needs confirmation for both kinds of definition. An existing one needs it
    // only on the source path, so an unconfirmed run over an existing SQL view goes straight on to
    // the statement.
    if (!confirmed && !existed)
        co_return Unconfirmed(Message(FileMissingKey, {run.ShortText()}), file.Response());
    if (!confirmed && !sqlDefined)
        co_return Unconfirmed(Message(ConfirmReplaceFileKey, {run.ShortText()}), file.Response());
    if (sqlDefined)
        co_return co_await CreateFromSqlAsync(run, existed);
    co_return co_await CreateFromSourceAsync(run, existed);
}

// The undo command of a newly written member is carried along and attached to each failure that
// follows, so the caller can still take the member away when the file could not be created.
QCoro::Task<OperationOutcome> WorkspaceOperations::CreateFromSourceAsync(Run& run, bool existed)
{
    QString undo;
    if (run.writeSource) {
        run.Report(Message(WritingSourceKey, {run.SourceFile()}));
        const OperationOutcome written = co_await WriteSourceMemberAsync(run);
        if (!written.Succeeded())
            co_return written;
        undo = written.UndoCommand();
    }
    run.Report(Message(CreatingFileKey, {run.ShortText()}));
    if (existed) {
        // The old file goes only for a source that compiles: tried in QTEMP first, where a
        // trial an earlier run left would stand in the way.
        const QString workLibrary = QString::fromLatin1(WorkspaceCommandText::WorkLibrary);
        // The answer is ignored because there is normally no trial file to delete.
        co_await RunCommandAsync(WorkspaceCommandText::DeleteFile(workLibrary, run.source.Name()), run.token);
        const HostCommandResult trial
            = co_await RunCommandAsync(WorkspaceCommandText::CreateFile(workLibrary, run.source), run.token);
        // The file in the real library has not been touched yet, so nothing is lost and the flag
        // is false.
        if (!trial.Succeeded())
            co_return co_await CompileFailureAsync(run, trial, undo, false);
        const HostCommandResult cleared
            = co_await RunCommandAsync(WorkspaceCommandText::DeleteFile(workLibrary, run.source.Name()), run.token);
        // Not a reason to stop: QTEMP belongs to the host job and goes with it, and the next run
        // deletes a leftover before its own trial.
        if (!cleared.Succeeded())
            qCInfo(lcModel).noquote() << "the trial file in QTEMP was not deleted:" << cleared.Response();
        const HostCommandResult deleted = co_await RunCommandAsync(
            WorkspaceCommandText::DeleteFile(run.source.Library(), run.source.Name()), run.token);
        if (!deleted.Succeeded()) {
            const QStringList messages = co_await ReadJobMessagesAsync(run.token);
            co_return Failed(Message(DeleteRefusedKey, {run.ShortText()}), deleted.Response(), messages, undo);
        }
    }
    // From here on an existing file is already deleted. If this create fails, existed doubles as
    // the lost flag, so the user is told that the old file is gone; for a new file nothing was
    // lost.
    const HostCommandResult created
        = co_await RunCommandAsync(LogicalFileSource::BuildCreateCommand(run.model), run.token);
    if (created.Succeeded())
        co_return Done(Message(existed ? ReplacedKey : CreatedKey, {run.ShortText()}));
    co_return co_await CompileFailureAsync(run, created, undo, existed);
}

// Picks the most telling message for a failed create. A lost file comes first, with the job's
// messages. Without the failure marker in those messages the listing is not looked for. With it,
// the listing's lines replace the job's messages, and if no listing can be read the outcome names
// the user profile and the member instead.
QCoro::Task<OperationOutcome> WorkspaceOperations::CompileFailureAsync(
    Run& run, HostCommandResult created, QString undo, bool lost)
{
    const QStringList messages = co_await ReadJobMessagesAsync(run.token);
    if (lost)
        co_return Failed(Message(LostAfterDeleteKey, {run.ShortText()}), created.Response(), messages, undo);
    if (!HasCreateFailureMarker(messages))
        co_return Failed(Message(CreateFailedKey, {run.ShortText()}), created.Response(), messages, undo);
    run.Report(Message(ReadingCompileMessagesKey));
    const QStringList compiled = co_await ReadCompileMessagesAsync(run.source.Name(), run.token);
    if (compiled.isEmpty())
        co_return Failed(Message(CompileListingMissingKey, {m_channel->UserProfile(), run.MemberPath()}),
            created.Response(), messages, undo);
    co_return Failed(
        Message(CompileFailedKey, {run.ShortText(), run.MemberPath()}), created.Response(), compiled, undo);
}

// Counts up from 1 until the host says a name is not there: if prefix1 exists and prefix2 is not
// found, the result is prefix2. A refusal for any other reason stops the search, since it says
// nothing about the name. The name is not reserved, so the caller has to use it right away.
QCoro::Task<std::optional<QString>> WorkspaceOperations::FreeMemberNameAsync(Run& run, QString prefix)
{
    for (int n = 1; n <= FreeNameTries; ++n) {
        const QString name = prefix + QString::number(n);
        const HostCommandResult check = co_await RunCommandAsync(
            WorkspaceCommandText::MemberCheck(run.Library(), run.SourceFile(), name), run.token);
        // Not-found can show in two ways, as the result's own missing state or as the
        // member-specific message id, and both mean the name is free.
        if (check.IsMissing() || check.MessageId() == QLatin1String(MemberNotFoundId))
            co_return name;
        if (!check.Succeeded())
            break;
    }
    co_return std::nullopt;
}

// Clean-up that must not hide the result it follows. It runs with a fresh token, so a cancelled
// operation still removes its member. Only a refused removal sets undo, to the command that is
// still to be run; otherwise undo keeps its value.
QCoro::Task<void> WorkspaceOperations::RemoveMemberQuietlyAsync(Run& run, QString member, QString& undo)
{
    const QString remove = WorkspaceCommandText::RemoveMember(run.Library(), run.SourceFile(), member);
    const HostCommandResult removed = co_await RunCommandAsync(remove, platform::CancellationToken());
    if (!removed.Succeeded()) {
        qCWarning(lcModel).noquote() << "the member" << member << "was not removed:" << removed.Response();
        undo = remove;
    }
}

// Fills one member through an SQL alias that points at it, and returns no value on success. The
// member must exist already, and lines written before a failure stay in it: removing it is up to
// the caller.
QCoro::Task<std::optional<OperationOutcome>> WorkspaceOperations::WriteLinesAsync(Run& run, QString member)
{
    // Built before the first command, so an exception here leaves nothing behind on the host.
    const QStringList statements
        = WorkspaceCommandText::InsertSourceLines(LogicalFileSource::BuildLines(run.model), run.timestamp);
    const QString create = WorkspaceCommandText::CreateSourceAlias(run.Library(), run.SourceFile(), member);
    // A leftover of an earlier run whose final drop failed.
    co_await RunStatementAsync(WorkspaceCommandText::DropAliasStatement(), run.token);
    const HostCommandResult aliased = co_await RunStatementAsync(create, run.token);
    if (!aliased.Succeeded())
        co_return Failed(Message(AliasFailedKey, {run.SourceFile(), member}), aliased.Response());

    std::optional<OperationOutcome> failure;
    // C++ does not allow co_await inside a catch handler. The exception is kept here and thrown
    // again once the alias is dropped.
    std::exception_ptr thrown;
    try {
        for (const QString& statement : statements) {
            const HostCommandResult inserted = co_await RunStatementAsync(statement, run.token);
            if (!inserted.Succeeded()) {
                const QStringList messages = co_await ReadJobMessagesAsync(run.token);
                failure = Failed(Message(InsertFailedKey, {member}), inserted.Response(), messages);
                // Leaves the loop rather than the coroutine, so that the alias is still dropped.
                break;
            }
        }
    } catch (...) {
        thrown = std::current_exception();
    }
    // Reached after success, a refused insert and an exception alike. A fresh token lets it run
    // after cancellation, and its own trouble is only logged so that it cannot replace the result
    // of the inserts.
    try {
        const HostCommandResult dropped
            = co_await RunStatementAsync(WorkspaceCommandText::DropAliasStatement(), platform::CancellationToken());
        if (!dropped.Succeeded())
            qCInfo(lcModel).noquote() << "the write alias was not dropped:" << dropped.Response();
    } catch (...) {
        qCWarning(lcModel).noquote() << "the write alias could not be dropped:"
                                     << platform::DescribeException(std::current_exception());
    }
    if (thrown)
        std::rethrow_exception(thrown);
    co_return failure;
}

// Brings the new lines into the member without leaving a half-written one under its name if it can
// be helped. A missing member is added, filled, and removed again on failure. An existing one is
// replaced by a fully written work member through two renames, so its old lines stay intact until
// the new ones are complete.
QCoro::Task<OperationOutcome> WorkspaceOperations::WriteSourceMemberAsync(Run& run)
{
    const QString member = run.Member();
    const HostCommandResult check = co_await RunCommandAsync(
        WorkspaceCommandText::MemberCheck(run.Library(), run.SourceFile(), member), run.token);
    const bool missing = check.IsMissing() || check.MessageId() == QLatin1String(MemberNotFoundId);
    if (!check.Succeeded() && !missing)
        co_return Failed(Message(MemberCheckRefusedKey, {run.MemberPath(), check.MessageId()}), check.Response());

    if (missing) {
        // A new member is written in place; a failure takes it away again.
        const HostCommandResult added = co_await RunCommandAsync(
            WorkspaceCommandText::AddMember(run.Library(), run.SourceFile(), member, run.source.Text()), run.token);
        if (!added.Succeeded()) {
            const QStringList messages = co_await ReadJobMessagesAsync(run.token);
            co_return Failed(Message(AddMemberFailedKey, {member, run.SourceFile()}), added.Response(), messages);
        }
        std::optional<OperationOutcome> failure;
        std::exception_ptr thrown;
        try {
            failure = co_await WriteLinesAsync(run, member);
        } catch (...) {
            thrown = std::current_exception();
        }
        if (failure || thrown) {
            QString undo;
            co_await RemoveMemberQuietlyAsync(run, member, undo);
            if (thrown)
                std::rethrow_exception(thrown);
            // The failure is rebuilt to add the undo command, which is empty when the member was
            // removed as planned.
            co_return OperationOutcome(
                false, failure->Message(), failure->Output(), failure->Diagnostics(), false, undo);
        }
        // The member did not exist before, so removing it is a full undo.
        co_return Done(Message(SourceWrittenKey, {run.SourceFile(), member}),
            WorkspaceCommandText::RemoveMember(run.Library(), run.SourceFile(), member));
    }

    if (!run.confirmed)
        co_return Unconfirmed(Message(ConfirmReplaceMemberKey, {run.SourceFile(), member}), check.Response());

    // An existing member: its lines go into a work member first.
    const std::optional<QString> work = co_await FreeMemberNameAsync(run, QString::fromLatin1(WorkMemberPrefix));
    if (!work)
        co_return Failed(Message(NoFreeMemberKey, {run.SourceFile()}), check.Response());
    const HostCommandResult added = co_await RunCommandAsync(
        WorkspaceCommandText::AddMember(run.Library(), run.SourceFile(), *work, run.source.Text()), run.token);
    if (!added.Succeeded()) {
        const QStringList messages = co_await ReadJobMessagesAsync(run.token);
        co_return Failed(Message(AddMemberFailedKey, {*work, run.SourceFile()}), added.Response(), messages);
    }
    std::optional<OperationOutcome> failure;
    std::exception_ptr thrown;
    try {
        failure = co_await WriteLinesAsync(run, *work);
    } catch (...) {
        thrown = std::current_exception();
    }
    // The existing member is still untouched at this point, so removing the work member restores
    // the earlier state.
    if (failure || thrown) {
        QString undo;
        co_await RemoveMemberQuietlyAsync(run, *work, undo);
        if (thrown)
            std::rethrow_exception(thrown);
        co_return OperationOutcome(false, failure->Message(), failure->Output(), failure->Diagnostics(), false, undo);
    }

    // The old member steps aside under a free name, the work member takes its name, and only
    // then does the old one go.
    QString undo;
    // With member M, work member W1 and free name O1, the steps are M to O1, W1 to M, then remove
    // O1.
    const std::optional<QString> old = co_await FreeMemberNameAsync(run, QString::fromLatin1(OldMemberPrefix));
    if (!old) {
        co_await RemoveMemberQuietlyAsync(run, *work, undo);
        co_return Failed(Message(NoFreeMemberKey, {run.SourceFile()}), QString(), std::nullopt, undo);
    }
    const HostCommandResult aside = co_await RunCommandAsync(
        WorkspaceCommandText::RenameMember(run.Library(), run.SourceFile(), member, *old), run.token);
    if (!aside.Succeeded()) {
        co_await RemoveMemberQuietlyAsync(run, *work, undo);
        co_return Failed(Message(RenameFailedKey, {member}), aside.Response(), std::nullopt, undo);
    }
    // Between the two renames no member has the proper name, so this step and the way back ignore
    // cancellation.
    const HostCommandResult placed
        = co_await RunCommandAsync(WorkspaceCommandText::RenameMember(run.Library(), run.SourceFile(), *work, member),
            platform::CancellationToken());
    if (!placed.Succeeded()) {
        // Puts the old member back under its name before the work member is removed. If that is
        // refused too, the message tells the user under which name the old lines are kept.
        const HostCommandResult restored = co_await RunCommandAsync(
            WorkspaceCommandText::RenameMember(run.Library(), run.SourceFile(), *old, member),
            platform::CancellationToken());
        co_await RemoveMemberQuietlyAsync(run, *work, undo);
        if (!restored.Succeeded())
            co_return Failed(Message(MemberKeptAsKey, {member, *old}), restored.Response(), std::nullopt, undo);
        co_return Failed(Message(RenameFailedKey, {member}), placed.Response(), std::nullopt, undo);
    }
    // A refused removal of the old member is logged, but its command is not passed on: the new
    // source is in place and the outcome stays a success.
    QString leftover;
    co_await RemoveMemberQuietlyAsync(run, *old, leftover);
    co_return Done(Message(SourceWrittenKey, {run.SourceFile(), member}));
}

// Sends the statement without a delete or a trial before it, even when the view exists; existed
// only chooses the message.
QCoro::Task<OperationOutcome> WorkspaceOperations::CreateFromSqlAsync(Run& run, bool existed)
{
    run.Report(Message(CreatingFileKey, {run.ShortText()}));
    const HostCommandResult created = co_await RunStatementAsync(ModelQueryText::StatementText(run.model), run.token);
    if (!created.Succeeded()) {
        const QStringList messages = co_await ReadJobMessagesAsync(run.token);
        co_return Failed(Message(ViewFailedKey, {run.ShortText()}), created.Response(), messages);
    }
    const QString label = ModelQueryText::LabelStatement(run.model);
    // The answer is ignored, so a refused label does not turn a created view into a failure.
    if (!label.isEmpty())
        co_await RunStatementAsync(label, run.token);
    co_return Done(Message(existed ? ViewReplacedKey : ViewCreatedKey, {run.ShortText()}));
}

} // namespace loupe
