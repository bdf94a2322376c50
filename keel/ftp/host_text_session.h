#pragma once
// What the host text reader and writer share: one FTP session per call in name format 0 and
// TYPE A, closed with QUIT on every path, whose transport failures, reply time-outs and
// breaks become failed results of kind Connection. Internal to keel_ftp.

#include "keel/ftp/ftp_client.h"
#include "keel/ftp/ftp_reply.h"
#include "keel/ftp/transfer_error_kind.h"
#include "keel/ftp/transfer_error_text.h"
#include "keel/ftp/transfer_progress.h"
#include "platform/errors.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace keel::hosttext {

static constexpr const char* ServerNotReadyKey = "HostText.ServerNotReady"; // {0} host
// A library, file or member name that holds a control character, refused before connecting.
static constexpr const char* NameCharacterKey = "HostText.NameCharacter";
// A user or password holding CR, LF or NUL, refused before connecting: the client would
// refuse the login once connected. The transfer service's message.
static constexpr const char* CredentialsLineBreakKey = "Transfer.CredentialsLineBreak";

// How far the common set-up went: Ready, or the step whose reply refused.
struct SetupOutcome {
    enum class Step { Ready, Greeting, Login, NameFormat, Type };
    Step step = Step::Ready;
    FtpReply reply;
};

// Greeting, login (reporting Transfer.LoggingIn), SITE NAMEFMT 0, TYPE A.
QCoro::Task<SetupOutcome> SetUpAsync(FtpClient& client, QString user, QString password, const ProgressRelay& progress,
    platform::CancellationToken token);

// The result of a refused set-up step: the greeting and the name format by their own rule,
// login and type through the caller's reply table.
template <typename Result, typename FromReply>
Result SetupFailure(const SetupOutcome& outcome, const QString& host, FromReply fromReply)
{
    switch (outcome.step) {
    case SetupOutcome::Step::Greeting:
        return Result::Failed(TransferErrorKind::Connection,
            platform::LocalizedMessage::Create(QString::fromLatin1(ServerNotReadyKey), {host}), outcome.reply.Text());
    case SetupOutcome::Step::NameFormat:
        return Result::Failed(TransferErrorKind::Server,
            platform::LocalizedMessage::Create(QStringLiteral("Transfer.NameFormatRefused"), {host, qint32(0)}),
            outcome.reply.DescribeExchange(QStringLiteral("SITE NAMEFMT 0")));
    default:
        return fromReply(outcome.reply);
    }
}

bool HasControlCharacter(const QString& library, const QString& file, const QString& member);
// Whether the user and password can be sent as FTP commands.
bool AreSafeCredentials(const QString& user, const QString& password);

// Reports Transfer.Connecting, connects, runs the body, disposes the client; a socket or
// input/output failure and a cancellation the caller did not ask for (the reply time-out)
// become Result::Failed(Connection, ...). The caller's cancel and other failures propagate.
template <typename Result>
QCoro::Task<Result> RunAsync(QString host, qint32 port, const ProgressRelay& progress,
    platform::CancellationToken token, std::function<QCoro::Task<Result>(FtpClient& client)> body)
{
    std::unique_ptr<FtpClient> client;
    std::optional<Result> result;
    std::exception_ptr failure;
    try {
        progress.Report(platform::LocalizedMessage::Create(QStringLiteral("Transfer.Connecting"), {host}));
        client = co_await FtpClient::ConnectAsync(host, port, token);
        result = co_await body(*client);
    } catch (...) {
        failure = std::current_exception();
    }
    if (client)
        co_await client->DisposeAsync();
    if (!failure)
        co_return std::move(*result);
    try {
        std::rethrow_exception(failure);
    } catch (const platform::OperationCanceled& error) {
        if (token.IsCancellationRequested())
            throw;
        co_return Result::Failed(TransferErrorKind::Connection, TransferErrorText::ToMessage(error, host, port),
            TransferErrorText::Describe(error));
    } catch (const platform::SocketError& error) {
        co_return Result::Failed(TransferErrorKind::Connection, TransferErrorText::ToMessage(error, host, port),
            TransferErrorText::Describe(error));
    } catch (const platform::IoError& error) {
        co_return Result::Failed(TransferErrorKind::Connection, TransferErrorText::ToMessage(error, host, port),
            TransferErrorText::Describe(error));
    }
}

} // namespace keel::hosttext
