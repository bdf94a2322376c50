#pragma once
// What the FTP host knows: its users, the in-memory host library it serves (shared with the
// TN5250 host's programs), the faults it shows, the remote commands it runs, and a transcript
// of every command each session received. One state serves every session of a server, so what
// one session stores the next retrieves, and tests read and change it between sessions.

#include "testing/ftphost/backup_host.h"
#include "testing/ftphost/ftp_host_faults.h"
#include "testing/ftphost/remote_commands.h"
#include "testing/ftphost/workspace_host.h"
#include "testing/ibmi/host_library.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace ftphost {

struct FtpHostState {
    // Upper-case user name -> password. A user whose password is empty is logged on by USER
    // alone (230), as a server with anonymous access would.
    QMap<QString, QString> users;
    ibmi::HostLibrary library;
    FtpHostFaultSet faults;
    RemoteCommandRegistry remoteCommands;
    // The release SYST reports.
    QString release = QStringLiteral("V7R4M0");
    // The library backup's libraries, profiles and pools; its commands are registered.
    BackupHost backup;
    // The data-model workspace's catalogue and scenarios; its commands are registered.
    WorkspaceHost workspace;
    // How many bytes more than there are SIZE reports under the size-wrong fault.
    qint64 sizeSurplus = 1;
    // How long the reply-held fault holds NOOP's reply back, and completion-held the end of a transfer.
    std::chrono::milliseconds heldReplyDelay{1000};
    // How much the control-flood fault sends at most.
    qint64 floodBytes = qint64(2) * 1024 * 1024 * 1024;
    // The 150 reply of RETR says the size, as many servers do ("(1234 bytes)").
    bool announceSizes = false;
    // Stream files made as they are sent, for transfers larger than memory: the size and the
    // bytes of any range. SIZE and RETR serve them in both types; STOR does not replace them.
    struct GeneratedFile {
        qint64 size = 0;
        std::function<QByteArray(qint64 offset, qsizetype length)> bytes;
    };
    QMap<QString, GeneratedFile> generatedFiles;
    // A generated file of text lines ("line N" padded with blanks, CR LF), or a fixed pattern.
    static GeneratedFile TextLines(qint64 size);
    static GeneratedFile Pattern(qint64 size);
    // A spooled report as CPYSPLF copies it: records of 80 bytes, each a forms-control
    // character ('1' on every 60th, from the first, else a blank), "line " and a 12-digit
    // number, blanks, CR LF.
    static GeneratedFile ReportLines(qint64 size);
    // One list per session in the order they were accepted: each command as received, the
    // password of PASS masked.
    QList<QStringList> transcripts;

    bool Has(FtpHostFault fault) const { return faults.contains(fault); }

    // User TESTUSR with password TESTPSW over the host library's sample, with the remote
    // commands of the spooled-file export (spool_commands.h), the backup and the workspace; the
    // catalogue's sample, its tables as files of the library, rows in CUSTOMERS and ORDERS (as the
    // SQL stand-in of the workspace tests has them) and SHOPLIB/QDDSSRC for members.
    static FtpHostState Sample();
    // The sample with CUSTORDJ in SHOPLIB/QDDSSRC: the DDS source of a join logical file over
    // the catalogue's CUSTOMERS and ORDERS, keyed by CUSNO, with one select rule.
    static FtpHostState SampleWithJoinSource();
};

} // namespace ftphost
