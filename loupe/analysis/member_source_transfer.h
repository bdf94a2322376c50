#pragma once
// The member analysis' host work, below its view model: a source member read through the
// session's editor (or over FTP when the editor cannot show it whole), and generated source sent
// back either through the session, or over FTP into a member the session prepares, each read
// back for the caller to compare with what was written. The view model keeps the prompts, the
// route choice and every text it shows.
//
//   MemberSourceTransfer transfer(session, reader, writer);
//   const MemberUpload upload = co_await transfer.UploadAsync(signIn, target, lines, type, text, steps, token);
//   if (!upload.Write().Success())
//       co_await transfer.RemoveMemberAsync(target, token);   // the member it prepared
//
// Failures of the session's screens are InvalidOperationErrors (HostScreenException when a
// screen shows less of a line than the member holds); FTP refusals come back as results.

#include "keel/automation/session_automation.h"
#include "keel/ftp/host_text_reader.h"
#include "keel/ftp/host_text_request.h"
#include "keel/ftp/host_text_writer.h"
#include "loupe/analysis/qualified_object_name.h"
#include "loupe/loupe_export.h"
#include "platform/cancellation.h"

#include <QCoroTask>
#include <QStringList>

#include <chrono>
#include <memory>

namespace loupe {

// Who signs in over FTP for one operation, and where.
class LOUPE_EXPORT FtpSignIn {
public:
    FtpSignIn(QString host, QString user, QString password, qint32 port)
        : m_host(std::move(host))
        , m_user(std::move(user))
        , m_password(std::move(password))
        , m_port(port)
    {
    }

    const QString& Host() const { return m_host; }
    const QString& User() const { return m_user; }
    const QString& Password() const { return m_password; }
    qint32 Port() const { return m_port; }

    keel::HostTextReadRequest ReadRequest(const QualifiedObjectName& name) const;

private:
    QString m_host;
    QString m_user;
    QString m_password;
    qint32 m_port;
};

// How an upload ended: the write's result and, when it took, the member as read back.
class LOUPE_EXPORT MemberUpload {
public:
    MemberUpload(keel::HostTextWriteResult write, QStringList readBack)
        : m_write(std::move(write))
        , m_readBack(std::move(readBack))
    {
    }

    const keel::HostTextWriteResult& Write() const { return m_write; }
    // Empty when the write was refused.
    const QStringList& ReadBack() const { return m_readBack; }

private:
    keel::HostTextWriteResult m_write;
    QStringList m_readBack;
};

class LOUPE_EXPORT MemberSourceTransfer {
public:
    // Said between an upload's write and its read-back.
    static constexpr const char* VerifyingKey = "MemberAnalysis.Verifying";

    // Null reader or writer: the FTP ones of keel. A null session is an ArgumentNullError; it
    // must outlive the transfer.
    MemberSourceTransfer(keel::ISessionAutomation* session, std::shared_ptr<keel::IHostTextReader> reader = nullptr,
        std::shared_ptr<keel::IHostTextWriter> writer = nullptr);

    // The member's lines through the session's editor.
    QCoro::Task<QStringList> ReadThroughSessionAsync(
        QualifiedObjectName name, keel::AutomationProgress progress, platform::CancellationToken token);
    // The member's lines over FTP.
    QCoro::Task<keel::HostTextReadResult> ReadOverFtpAsync(
        FtpSignIn signIn, QualifiedObjectName name, keel::TransferProgress progress, platform::CancellationToken token);
    // The host's FTP server answers within the time-out.
    QCoro::Task<bool> ProbeFtpAsync(
        QString host, qint32 port, std::chrono::milliseconds timeout, platform::CancellationToken token);

    // Through the session: the member created, the lines typed in, saved, given its type and
    // text; the member as read back.
    QCoro::Task<QStringList> WriteThroughSessionAsync(QualifiedObjectName target, QString sourceType, QStringList lines,
        QString memberText, keel::AutomationProgress progress, platform::CancellationToken token);
    // Over FTP: the session prepares the library, the source file and the new member (steps to
    // sessionSteps), the lines go over FTP (steps to progress); a write that took is read back
    // (through the session, or over FTP with the same sign-in when the editor cannot show the
    // lines whole) and the member gets its type and text. A refused write leaves the prepared
    // member for the caller to remove.
    QCoro::Task<MemberUpload> UploadAsync(FtpSignIn signIn, QualifiedObjectName target, QStringList lines,
        QString sourceType, QString memberText, keel::AutomationProgress sessionSteps, keel::TransferProgress progress,
        platform::CancellationToken token);
    // The member removed through the session.
    QCoro::Task<void> RemoveMemberAsync(QualifiedObjectName target, platform::CancellationToken token);

    // The host command that removes the member, for the user to run by hand; empty for a name
    // no command may carry.
    static QString RemoveMemberCommandText(const QualifiedObjectName& name);

private:
    QCoro::Task<QStringList> ReadBackAsync(
        FtpSignIn signIn, QualifiedObjectName target, platform::CancellationToken token);

    keel::ISessionAutomation* m_session;
    std::shared_ptr<keel::IHostTextReader> m_reader;
    std::shared_ptr<keel::IHostTextWriter> m_writer;
};

} // namespace loupe
