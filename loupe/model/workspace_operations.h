#pragma once
// Puts the model's file on the host: checks the library, the files and the source file, then
// for a model of DDS source writes the source into the member of the file's name and creates
// the file from it, and for an SQL-defined model runs its view and label statements. One run is
// a strict sequence of awaited host commands on one channel; it ends in one OperationOutcome.
//
// What it never does:
//   - empty an existing member first: the new lines go into a work member of a free name,
//     which takes the member's place by renames only once every line is in; a failure leaves
//     the old member as it was and no work member;
//   - leave a member it added behind half-written: a failure while writing a new member
//     removes it (or hands its removal back as the outcome's undo command when the host
//     refuses that too); a file that does not compile hands the removal back;
//   - replace an existing file unasked, or before the new source compiled: it compiles into
//     QTEMP first, and only then deletes the old file and creates it anew;
//   - send a command for a model whose names would change a command (HostTextRules) or whose
//     join leaves a relation out.

#include "keel/ftp/host_message_ids.h"
#include "loupe/loupe_export.h"
#include "loupe/model/host_channel.h"
#include "loupe/model/workspace_model.h"
#include "platform/localized_message.h"

#include <QDateTime>
#include <QStringList>

#include <optional>

namespace loupe {

class LOUPE_EXPORT OperationOutcome {
public:
    OperationOutcome() = default;
    OperationOutcome(bool succeeded, platform::LocalizedMessage message, QString output,
        std::optional<QStringList> diagnostics, bool needsConfirmation, QString undoCommand);

    // The file was created or replaced.
    bool Succeeded() const { return m_succeeded; }
    const platform::LocalizedMessage& Message() const { return m_message; }
    // The reply of the command or check that decided the outcome; empty on success.
    const QString& Output() const { return m_output; }
    // Job or compile messages that explain a failure.
    const std::optional<QStringList>& Diagnostics() const { return m_diagnostics; }
    QStringList DiagnosticLines() const { return m_diagnostics.value_or(QStringList()); }
    // Stopped before creating a missing file, replacing an existing one or an existing member,
    // because the caller did not confirm.
    bool NeedsConfirmation() const { return m_needsConfirmation; }
    // Removes the source member this run added; empty when it added none (or removed it).
    const QString& UndoCommand() const { return m_undoCommand; }

    bool operator==(const OperationOutcome&) const = default;

private:
    bool m_succeeded = false;
    platform::LocalizedMessage m_message;
    QString m_output = QStringLiteral("");
    std::optional<QStringList> m_diagnostics;
    bool m_needsConfirmation = false;
    QString m_undoCommand = QStringLiteral("");
};

class LOUPE_EXPORT WorkspaceOperations {
public:
    static constexpr int MaxJobMessageLines = 10;
    static constexpr int MaxCompileMessageLines = 20;
    // The escape of a create that did not compile: its listing says why.
    static constexpr const char* CreateFailureMarker = "CPF7302";
    // CHKOBJ's not-found of a member, beside the object and library ones.
    static constexpr const char* MemberNotFoundId = keel::HostMessageIds::MemberNotFoundId;
    // Free names for the work member and the old member while they change places.
    static constexpr const char* WorkMemberPrefix = "$LPWORK";
    static constexpr const char* OldMemberPrefix = "$LPOLD";
    static constexpr int FreeNameTries = 9;

    // clang-format off
    static constexpr const char* CheckingKey               = "Model.Operation.Checking";
    static constexpr const char* HostChecksFailedKey       = "Model.Operation.HostChecksFailed";
    static constexpr const char* RefusedModelKey           = "Model.Operation.RefusedModel";         // {0} why
    static constexpr const char* FileMissingKey            = "Model.Operation.FileMissing";          // {0} LIB/FILE
    static constexpr const char* ConfirmReplaceFileKey     = "Model.Operation.ConfirmReplaceFile";   // {0} LIB/FILE
    static constexpr const char* FileCheckRefusedKey       = "Model.Operation.FileCheckRefused";     // {0} LIB/FILE, {1} id
    static constexpr const char* WritingSourceKey          = "Model.Operation.WritingSource";        // {0} source file
    static constexpr const char* CreatingFileKey           = "Model.Operation.CreatingFile";         // {0} LIB/FILE
    static constexpr const char* CreatedKey                = "Model.Operation.Created";              // {0} LIB/FILE
    static constexpr const char* ReplacedKey               = "Model.Operation.Replaced";             // {0} LIB/FILE
    static constexpr const char* CreateFailedKey           = "Model.Operation.CreateFailed";         // {0} LIB/FILE
    static constexpr const char* ReadingCompileMessagesKey = "Model.Operation.ReadingCompileMessages";
    static constexpr const char* CompileFailedKey          = "Model.Operation.CompileFailed";        // {0} LIB/FILE, {1} member
    static constexpr const char* CompileListingMissingKey  = "Model.Operation.CompileListingMissing"; // {0} user, {1} member
    static constexpr const char* DeleteRefusedKey          = "Model.Operation.DeleteRefused";        // {0} LIB/FILE
    static constexpr const char* LostAfterDeleteKey        = "Model.Operation.LostAfterDelete";      // {0} LIB/FILE
    static constexpr const char* MemberCheckRefusedKey     = "Model.Operation.MemberCheckRefused";   // {0} member, {1} id
    static constexpr const char* ConfirmReplaceMemberKey   = "Model.Operation.ConfirmReplaceMember"; // {0} source file, {1} member
    static constexpr const char* AddMemberFailedKey        = "Model.Operation.AddMemberFailed";      // {0} member, {1} source file
    static constexpr const char* NoFreeMemberKey           = "Model.Operation.NoFreeMember";         // {0} source file
    static constexpr const char* AliasFailedKey            = "Model.Operation.AliasFailed";          // {0} source file, {1} member
    static constexpr const char* InsertFailedKey           = "Model.Operation.InsertFailed";         // {0} member
    static constexpr const char* RenameFailedKey           = "Model.Operation.RenameFailed";         // {0} member
    static constexpr const char* MemberKeptAsKey           = "Model.Operation.MemberKeptAs";         // {0} member, {1} its name now
    static constexpr const char* SourceWrittenKey          = "Model.Operation.SourceWritten";        // {0} source file, {1} member
    static constexpr const char* ViewFailedKey             = "Model.Operation.ViewFailed";           // {0} LIB/FILE
    static constexpr const char* ViewCreatedKey            = "Model.Operation.ViewCreated";          // {0} LIB/FILE
    static constexpr const char* ViewReplacedKey           = "Model.Operation.ViewReplaced";         // {0} LIB/FILE
    // clang-format on

    // The channel is the caller's; a null one is an ArgumentNullError.
    explicit WorkspaceOperations(IHostChannel* channel);

    // Creates (confirmed) or replaces (confirmed) the model's file; writes its DDS source into
    // the member first when writeSource is set. An invalid time stamp means now.
    QCoro::Task<OperationOutcome> RunAsync(WorkspaceModel model, bool writeSource, bool confirmed, QDateTime timestamp,
        ProgressSink progress, platform::CancellationToken token);

private:
    struct Run;

    QCoro::Task<OperationOutcome> CreateFromSourceAsync(Run& run, bool existed);
    QCoro::Task<OperationOutcome> CreateFromSqlAsync(Run& run, bool existed);
    QCoro::Task<OperationOutcome> CompileFailureAsync(Run& run, HostCommandResult created, QString undo, bool lost);
    QCoro::Task<OperationOutcome> WriteSourceMemberAsync(Run& run);
    QCoro::Task<std::optional<OperationOutcome>> WriteLinesAsync(Run& run, QString member);
    QCoro::Task<std::optional<QString>> FreeMemberNameAsync(Run& run, QString prefix);
    QCoro::Task<void> RemoveMemberQuietlyAsync(Run& run, QString member, QString& undo);
    QCoro::Task<HostCommandResult> RunCommandAsync(QString command, platform::CancellationToken token);
    QCoro::Task<HostCommandResult> RunStatementAsync(QString statement, platform::CancellationToken token);
    QCoro::Task<QStringList> ReadJobMessagesAsync(platform::CancellationToken token);
    QCoro::Task<QStringList> ReadCompileMessagesAsync(QString fileName, platform::CancellationToken token);
    static bool HasCreateFailureMarker(const QStringList& messages);

    IHostChannel* m_channel;
};

} // namespace loupe
