#pragma once
// The host commands of the spooled-file export, and the check of an entry before any of them
// is sent. Every text goes over the FTP control connection as RCMD <CL command>:
//
//   CPYSPLF FILE(QPRINT) TOFILE(*TOSTMF) JOB(123456/TESTUSR/PAYROLL) SPLNBR(3)
//           TOSTMF('/tmp/spool_QPRINT_123456_3.txt') CTLCHAR(*FCFC) STMFOPT(*REPLACE)
//   CPYSPLF ... TOSTMF('/tmp/spool_QPRINT_123456_3.pdf') WSCST(*PDF) STMFOPT(*REPLACE)
//   RMVLNK OBJLNK('/tmp/spool_QPRINT_123456_3.txt')
//
// An entry's name, job and number come from a host screen: Validate lets through only names
// that pass the object-name rules, a number above 0 and a job of a six-digit number with a
// user and a name that pass the rules too, so none of them can change a command, the host
// path or the local file name.

#include "keel/ftp/ftp_export.h"
#include "keel/spool/host_object_list.h"
#include "platform/localized_message.h"

#include <QString>

namespace keel {

class KEEL_FTP_EXPORT SpoolCommandText {
public:
    // A folder of the host's integrated file system every user may write to, and the start
    // of the file name; the entry's Key follows. Hosts and their clean-up depend on it.
    static constexpr const char* HostPathPrefix = "/tmp/spool_";
    static constexpr const char* PdfExtension = "pdf";
    static constexpr const char* TextExtension = "txt";
    static constexpr const char* WorkbookExtension = "xlsx";
    static constexpr QChar ExtensionSeparator = u'.';
    // The digits of a job number on IBM i.
    static constexpr int JobNumberLength = 6;

    static constexpr const char* FileNameLabelKey = "SpoolExport.FileNameLabel";
    static constexpr const char* NoFileNumberKey = "SpoolExport.NoFileNumber"; // {0}: the name
    static constexpr const char* NoJobKey = "SpoolExport.NoJob";               // {0}: the name

    // HostPathPrefix, the entry's Key, and the PDF or the text extension.
    static QString HostPath(const HostObjectListEntry& entry, bool pdfFromHost);
    // CPYSPLF of the entry into a stream file of forms-control text, or converted to PDF.
    static QString CopyCommand(const HostObjectListEntry& entry, const QString& hostPath);
    static QString CopyToPdfCommand(const HostObjectListEntry& entry, const QString& hostPath);
    static QString RemoveLinkCommand(const QString& hostPath);
    // RCMD and a blank before the command.
    static QString RemoteCommand(const QString& hostCommand);

    // The label of the name check ("Spooled file").
    static const platform::LocalizedMessage& SpooledFileLabel();
    // Empty when every command of the entry may be built; else the first failure: the name
    // (the name rules' messages), the number (NoFileNumber), the job (NoJob).
    static platform::LocalizedMessage Validate(const HostObjectListEntry& entry);
};

} // namespace keel
