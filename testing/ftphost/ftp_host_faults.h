#pragma once
// The faults the FTP host can be told to show, each a switch by name (ftphost --fault NAME,
// or FtpHostState::faults in process). One table holds the enumeration's names and what each
// fault does.
//
// Adding a fault: add the enumerator before Count, add its row to the table in
// ftp_host_faults.cpp (in the same order: a static_assert checks the count), and test for it
// where the session handles the command it changes.

#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace ftphost {

enum class FtpHostFault {
    GreetingRefused,           // greeting-421: the greeting is 421 and the host closes
    GreetingClosed,            // greeting-close: the host closes before any byte
    GreetingSilent,            // greeting-silent: no greeting at all, the connection stays open
    ContinuationLooksFinal,    // continuation-looks-final: the login reply has a middle line "230 ..."
    LoginRefused,              // login-530: every PASS is refused
    NameFormatRefused,         // namefmt-refused: SITE NAMEFMT is always refused (501)
    NameFormatNeedsDirectory,  // namefmt-needs-cwd: refused until a CWD to the format's root
    DirectoryRefused,          // cwd-550: every CWD is refused
    PassiveNoParentheses,      // pasv-no-parens
    PassiveFiveNumbers,        // pasv-five
    PassiveSevenNumbers,       // pasv-seven
    PassiveNumberTooLarge,     // pasv-over-255
    PassiveSignedNumber,       // pasv-sign
    PassiveOtherAddress,       // pasv-other-address: names 127.0.0.2, where nothing listens
    StoreRefused,              // stor-550: STOR refused before any data
    RetrieveRefused,           // retr-550: RETR refused before any data
    StoreFailed,               // stor-451: the data is read, then 451
    RetrieveFailed,            // retr-451: the data is sent, then 451
    DataDropped,               // data-drop: the data connection is reset halfway, then 426
    SlowData,                  // slow-data: RETR sends 1 KiB every 20 ms
    SizeUnsupported,           // size-502
    SizeWrong,                 // size-wrong: SIZE reports FtpHostState::sizeSurplus more than there is
    SizeRefused,               // size-550: SIZE answers 550 for everything
    ReplyHeld,                 // reply-held: NOOP is answered only after FtpHostState::heldReplyDelay
    QuitSilent,                // quit-silent: QUIT is never answered
    RemoteCommandsUnsupported, // rcmd-502
    CopySpooledFileRefused,    // cpysplf-550: every CPYSPLF is refused
    RemoveLinkRefused,         // rmvlnk-550: every RMVLNK is refused
    DeleteRefused,             // dele-550: every DELE is refused
    LoginUnavailable,          // login-421: USER is answered 421, the service is not available
    RetrieveUnsupported,       // retr-502: RETR is not implemented
    CompletionHeld,            // completion-held: the end of STOR and RETR is answered after heldReplyDelay
    DataResetThenComplete,     // data-reset-226: RETR resets the data connection halfway, then answers 226
    DataShortThenComplete,     // data-short-226: RETR closes the data connection halfway, then answers 226
    ControlFlood,              // control-flood: while RETR sends, the control connection gets floodBytes of lines
    DataNeverCloses,           // data-open: RETR sends everything and never closes the data connection
    StoreStopsReading,         // stor-stall: STOR takes the data connection and never reads from it
    Count
};

struct FtpHostFaultInfo {
    FtpHostFault fault;
    const char* name;
    const char* description;
};

const QList<FtpHostFaultInfo>& FtpHostFaults();
std::optional<FtpHostFault> FaultByName(const QString& name);
QString FaultName(FtpHostFault fault);

inline size_t qHash(FtpHostFault fault, size_t seed = 0) noexcept
{
    return ::qHash(int(fault), seed);
}

using FtpHostFaultSet = QSet<FtpHostFault>;

} // namespace ftphost
