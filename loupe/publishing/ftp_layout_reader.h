#pragma once
// Reads a file's layout over the host's FTP server: one connection per read, logged on with
// the request's user, in name format 0 and text transfers. The key and field selects run as
// RUNSQL statements that store their rows in work tables of the FTP job's QTEMP, which are
// downloaded as text; the description comes from DSPFD into an output file there. The key
// and description steps never fail the read (a refused key step leaves every field non-key
// and says why in KeyNote). The connection is closed (QUIT) after every outcome.
//
// The FTP control connection carries the password in clear, as the host's FTP server takes
// it. Library and file must be host object names: any other is refused before connecting, so
// no name can add a command. The line operations are LayoutLines', under this reader's name.

#include "loupe/loupe_export.h"
#include "loupe/publishing/host_layout_reader.h"
#include "loupe/publishing/layout_lines.h"

#include "keel/ftp/ftp_client.h"
#include "keel/ftp/ftp_reply.h"

#include <QByteArray>
#include <QStringList>

#include <exception>

namespace loupe {

class LOUPE_EXPORT FtpLayoutReader : public IHostLayoutReader, public LayoutLines {
public:
    // A work table holds at most the host channels' row limit of lines, each with its CR LF:
    // a download beyond that is no catalogue answer and ends the read.
    static qint64 DownloadLimit(int lineWidth);

    // Exactly FtpClient::ProbeAsync.
    QCoro::Task<bool> TestConnectionAsync(
        QString host, qint32 port, std::chrono::milliseconds timeout, platform::CancellationToken token) override;
    QCoro::Task<LayoutReadResult> ReadLayoutAsync(
        LayoutReadRequest request, LayoutProgress progress, platform::CancellationToken token) override;

    // Host text, CR, LF and CR LF each end a line; trailing white space goes, empty lines
    // stay, a final line end adds none.
    static QStringList DecodeLines(const QByteArray& bytes);

    // 530: the login (kind 2); any other code: the refused reply (kind 3).
    static LayoutReadResult FailureFromReply(const LayoutReadRequest& request, const keel::FtpReply& reply);
    // A refused query command or download (kind 3).
    static LayoutReadResult FailureFromCommand(const LayoutReadRequest& request, const keel::FtpReply& reply);
    // An error that ended the run, a cancel among them (kind 1).
    static LayoutReadResult FailureFromException(const LayoutReadRequest& request, const std::exception_ptr& error);

private:
    struct KeyStep {
        QStringList names;
        QString note;
    };
    struct Download {
        QStringList lines;
        bool failed = false;
        keel::FtpReply reply;
    };

    static QCoro::Task<LayoutReadResult> RunAsync(
        LayoutReadRequest request, LayoutProgress progress, platform::CancellationToken token);
    static QCoro::Task<LayoutReadResult> RunConnectedAsync(
        keel::FtpClient& client, LayoutReadRequest request, LayoutProgress progress, platform::CancellationToken token);
    static QCoro::Task<KeyStep> ReadKeysAsync(
        keel::FtpClient& client, LayoutReadRequest request, platform::CancellationToken token);
    static QCoro::Task<LayoutDescription> ReadDescriptionAsync(
        keel::FtpClient& client, LayoutReadRequest request, platform::CancellationToken token);
    static QCoro::Task<Download> DownloadLinesAsync(keel::FtpClient& client, QString remotePath, int lineWidth,
        LayoutProgress progress, platform::CancellationToken token);
};

} // namespace loupe
