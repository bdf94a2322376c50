/*
 * Takes a connected FTP client through greeting, login, name format and transfer type, stopping at
 * the first reply that is not positive and handing it back with the step it belongs to. The name
 * and credential checks need no connection, so a caller can run them before it opens one.
 */
#include "keel/ftp/host_text_session.h"

namespace keel::hosttext {

QCoro::Task<SetupOutcome> SetUpAsync(
    FtpClient& client, QString user, QString password, const ProgressRelay& progress, platform::CancellationToken token)
{
    using Step = SetupOutcome::Step;
    if (!client.Greeting().IsPositive())
        co_return SetupOutcome{Step::Greeting, client.Greeting()};
    progress.Report(platform::LocalizedMessage::Create(QStringLiteral("Transfer.LoggingIn"), {user}));
    FtpReply reply = co_await client.LoginAsync(user, password, token);
    if (!reply.IsPositive())
        co_return SetupOutcome{Step::Login, reply};
    reply = co_await client.SetNameFormatAsync(0, token);
    if (!reply.IsPositive())
        co_return SetupOutcome{Step::NameFormat, reply};
    reply = co_await client.SetTransferTypeAsync(true, token);
    if (!reply.IsPositive())
        co_return SetupOutcome{Step::Type, reply};
    // A default outcome has the step Ready, which callers compare against before they transfer.
    co_return SetupOutcome{};
}

bool HasControlCharacter(const QString& library, const QString& file, const QString& member)
{
    // Empty names pass, since they hold no character to refuse.
    for (const QString* name : {&library, &file, &member}) {
        for (QChar c : *name) {
            if (c.category() == QChar::Other_Control)
                return true;
        }
    }
    return false;
}

bool AreSafeCredentials(const QString& user, const QString& password)
{
    return FtpClient::IsSafeCommand(user) && FtpClient::IsSafeCommand(password);
}

} // namespace keel::hosttext
