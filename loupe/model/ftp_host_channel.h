#pragma once
// The host channel over one FTP control connection to an IBM i host. A host command travels as
// RCMD. A query template runs as RUNSQL: its work file in QTEMP is dropped, created from the
// template's fixed-width row expression (with a reply time-out of 5 minutes), downloaded as text
// under NAMEFMT 0 and cut into values by the column widths.
//
// Downloads are ISO 8859-1, one character per byte, as the host's text transfer gives them:
// host text outside Latin-1 does not come through (the SQL channel carries it), and a line wider
// than its template fails the query rather than shift the columns. A download is bounded by the
// row limit of every query.
//
// When a query's statement is refused, the job's newest messages say why: they are read with
// one more query, which, if it fails itself, reads nothing more.
//
// A failure that leaves the connection unable to take another command (a reply not read whole,
// a transfer broken off) is kept: every later command or query throws it again, so a caller
// that passed over the first one still learns what went wrong, not merely that the connection
// is spent.

#include "loupe/loupe_export.h"
#include "loupe/model/host_channel.h"

#include "keel/ftp/ftp_client.h"
#include "keel/ftp/ftp_reply.h"

#include <QByteArray>
#include <QStringList>

#include <chrono>
#include <exception>
#include <memory>

namespace loupe {

class LOUPE_EXPORT FtpHostChannel : public IHostChannel {
public:
    static constexpr std::chrono::minutes QueryTimeout{5};
    static constexpr int MaxJobMessageLines = 10;
    static constexpr const char* DropTableHead = "DROP TABLE ";

    static constexpr const char* DisplayKey = "Model.Channel.FtpDisplay";              // {0} host, {1} user
    static constexpr const char* GreetingRefusedKey = "Model.Channel.GreetingRefused"; // {0} host
    static constexpr const char* LoginRefusedKey = "Model.Channel.LoginRefused";
    static constexpr const char* QueryFailedKey = "Model.Channel.QueryFailed";       // {0} host's message
    static constexpr const char* DownloadFailedKey = "Model.Channel.DownloadFailed"; // {0} host's message
    static constexpr const char* LineTooWideKey = "Model.Channel.LineTooWide";       // {0} line, {1} width
    static constexpr const char* TooManyRowsKey = "Model.Channel.TooManyRows";       // {0} the limit

    // Connects, checks the greeting and logs in. A socket or I/O failure of the connect is a
    // HostChannelException with the transfer message for host and port; a refused greeting or
    // login is one too. After the connect, any failure quits the connection before it passes
    // on, so nothing stays open.
    static QCoro::Task<std::unique_ptr<FtpHostChannel>> OpenAsync(
        QString host, int port, QString user, QString password, platform::CancellationToken token);

    ~FtpHostChannel() override;

    QString UserProfile() const override { return m_userProfile; }
    platform::LocalizedMessage DisplayText() const override;
    const QString& Host() const { return m_host; }

    QCoro::Task<HostCommandResult> RunCommandAsync(QString command, platform::CancellationToken token) override;
    QCoro::Task<HostQueryRows> RunQueryAsync(HostQueryTemplate query, platform::CancellationToken token) override;
    QCoro::Task<void> DisposeAsync() override;

    // The text, a blank line and the lines; the text alone without lines.
    static QString AppendMessages(const QString& text, const QStringList& lines);
    // Latin-1, split at every CR and LF, trailing white space removed, empty lines dropped.
    static QStringList SplitDownloadedLines(const QByteArray& bytes);

private:
    FtpHostChannel(std::unique_ptr<keel::FtpClient> client, QString host, QString userProfile);

    QCoro::Task<HostCommandResult> CommandAsync(QString command, platform::CancellationToken token);
    QCoro::Task<HostQueryRows> QueryAsync(HostQueryTemplate query, platform::CancellationToken token);
    void ThrowIfSpent() const;
    void NoteIfSpent(const std::exception_ptr& failure);
    QCoro::Task<keel::FtpReply> RunStatementAsync(QString statement, platform::CancellationToken token);
    QCoro::Task<QStringList> ReadJobMessagesAsync(platform::CancellationToken token);
    QCoro::Task<QByteArray> DownloadAsync(HostQueryTemplate query, platform::CancellationToken token);

    std::unique_ptr<keel::FtpClient> m_client;
    QString m_host;
    QString m_userProfile;
    bool m_readingJobMessages = false;
    // The failure that spent the connection, once one has.
    std::exception_ptr m_spentBy;
};

} // namespace loupe
