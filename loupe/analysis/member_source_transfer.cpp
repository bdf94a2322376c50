/*
 * Moves the lines of a source member to and from the host by two routes, the session's editor and
 * FTP. The coroutines take the qualified name apart and await the session, the reader or the
 * writer. UploadAsync combines the routes in a fixed order: prepare, write, read back, then set
 * the type and text. Sign-in data comes with the call; the object itself holds just the session
 * pointer and the two shared FTP helpers.
 */
#include "loupe/analysis/member_source_transfer.h"

#include "keel/automation/host_command_text.h"
#include "keel/automation/host_screen_exception.h"
#include "keel/automation/session_automation_error.h"
#include "platform/errors.h"

namespace loupe {

keel::HostTextReadRequest FtpSignIn::ReadRequest(const QualifiedObjectName& name) const
{
    return keel::HostTextReadRequest(
        m_host, m_user, m_password, name.Library(), name.SourceFile(), name.Member(), m_port);
}

// Filling in a missing reader or writer here lets the coroutines use both without a null test.
MemberSourceTransfer::MemberSourceTransfer(keel::ISessionAutomation* session,
    std::shared_ptr<keel::IHostTextReader> reader, std::shared_ptr<keel::IHostTextWriter> writer)
    : m_session(session)
    , m_reader(reader ? std::move(reader) : std::make_shared<keel::HostTextReader>())
    , m_writer(writer ? std::move(writer) : std::make_shared<keel::HostTextWriter>())
{
    // The initialiser merely copies the pointer, so this check still comes before its first use.
    platform::ThrowIfNull(session, "session");
}

// Arguments come by value so that the coroutine frame owns them; references could dangle once the
// task is suspended.
QCoro::Task<QStringList> MemberSourceTransfer::ReadThroughSessionAsync(
    QualifiedObjectName name, keel::AutomationProgress progress, platform::CancellationToken token)
{
    QStringList lines = co_await m_session->ReadSourceMemberAsync(
        name.Library(), name.SourceFile(), name.Member(), std::move(progress), std::move(token));
    co_return lines;
}

// Success is left for the caller to test, whereas ReadBackAsync turns a refused read into an
// exception.
QCoro::Task<keel::HostTextReadResult> MemberSourceTransfer::ReadOverFtpAsync(
    FtpSignIn signIn, QualifiedObjectName name, keel::TransferProgress progress, platform::CancellationToken token)
{
    keel::HostTextReadRequest request = signIn.ReadRequest(name);
    keel::HostTextReadResult result
        = co_await m_reader->ReadTextAsync(std::move(request), std::move(progress), std::move(token));
    co_return result;
}

QCoro::Task<bool> MemberSourceTransfer::ProbeFtpAsync(
    QString host, qint32 port, std::chrono::milliseconds timeout, platform::CancellationToken token)
{
    const bool reachable = co_await m_writer->TestConnectionAsync(std::move(host), port, timeout, std::move(token));
    co_return reachable;
}

QCoro::Task<QStringList> MemberSourceTransfer::WriteThroughSessionAsync(QualifiedObjectName target, QString sourceType,
    QStringList lines, QString memberText, keel::AutomationProgress progress, platform::CancellationToken token)
{
    QStringList readBack
        = co_await m_session->WriteSourceMemberAsync(target.Library(), target.SourceFile(), target.Member(),
            std::move(sourceType), std::move(lines), std::move(memberText), std::move(progress), std::move(token));
    co_return readBack;
}

// Uses its members again after each suspension, so the transfer object must live until the task
// has finished.
QCoro::Task<MemberUpload> MemberSourceTransfer::UploadAsync(FtpSignIn signIn, QualifiedObjectName target,
    QStringList lines, QString sourceType, QString memberText, keel::AutomationProgress sessionSteps,
    keel::TransferProgress progress, platform::CancellationToken token)
{
    co_await m_session->PrepareSourceFileAsync(
        target.Library(), target.SourceFile(), target.Member(), std::move(sessionSteps), token);
    // The lines are moved into the request and not handed back; a caller that wants to compare
    // them with the read-back keeps its own copy.
    keel::HostTextWriteRequest request(signIn.Host(), signIn.User(), signIn.Password(), target.Library(),
        target.SourceFile(), target.Member(), std::move(lines), signIn.Port());
    keel::HostTextWriteResult written = co_await m_writer->WriteTextAsync(std::move(request), progress, token);
    // Leaves before the read-back and before the type and text are set. The empty list therefore
    // says nothing about the member's content.
    if (!written.Success())
        co_return MemberUpload(std::move(written), {});
    // The writer received a copy of progress, not the moved object, because it is called once more
    // here.
    if (progress)
        progress(platform::LocalizedMessage::Create(QString::fromLatin1(VerifyingKey)));
    QStringList readBack = co_await ReadBackAsync(std::move(signIn), target, token);
    // Runs last, so an exception during the read-back leaves the member without this step. The
    // token is moved here as this is its final use; the earlier steps got copies.
    co_await m_session->AddMemberAsync(target.Library(), target.SourceFile(), target.Member(), std::move(sourceType),
        std::move(memberText), std::move(token));
    co_return MemberUpload(std::move(written), std::move(readBack));
}

QCoro::Task<QStringList> MemberSourceTransfer::ReadBackAsync(
    FtpSignIn signIn, QualifiedObjectName target, platform::CancellationToken token)
{
    // The editor's window may be narrower than FTP's 80 columns: then over FTP.
    try {
        // The token is copied because the FTP attempt below may still need it. Exceptions other
        // than HostScreenException go straight to the caller.
        QStringList lines = co_await m_session->ReadSourceMemberAsync(
            target.Library(), target.SourceFile(), target.Member(), {}, token);
        co_return lines;
    } catch (const keel::HostScreenException&) {
    }
    // Stands behind the handler, not in it, because C++ forbids co_await inside a catch block.
    keel::HostTextReadRequest request = signIn.ReadRequest(target);
    const keel::HostTextReadResult result = co_await m_reader->ReadTextAsync(std::move(request), {}, std::move(token));
    // The return type has room for lines alone, so a refusal must travel as an exception carrying
    // the result's message.
    if (!result.Success())
        throw keel::SessionAutomationError(result.Message());
    co_return result.Lines();
}

QCoro::Task<void> MemberSourceTransfer::RemoveMemberAsync(QualifiedObjectName target, platform::CancellationToken token)
{
    co_await m_session->RemoveMemberAsync(target.Library(), target.SourceFile(), target.Member(), std::move(token));
}

QString MemberSourceTransfer::RemoveMemberCommandText(const QualifiedObjectName& name)
{
    try {
        return keel::HostCommandText::RemoveMember(name.Library(), name.SourceFile(), name.Member());
    } catch (const keel::SessionAutomationError&) {
        return QString();
    }
}

} // namespace loupe
