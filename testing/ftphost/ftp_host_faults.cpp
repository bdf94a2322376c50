/*
 * Keeps one compile-time table that ties each fault the FTP host can play to a short text name and
 * a sentence on its effect, and answers lookups from it. Two static assertions make a row's
 * position equal its enumerator's value, so going from fault to name is a plain array index, while
 * going from name to fault is a search through the rows. A new fault needs its enumerator and its
 * row at the same position, or the build stops.
 */
#include "testing/ftphost/ftp_host_faults.h"

#include <array>

namespace ftphost {
namespace {

using F = FtpHostFault;

// clang-format off
constexpr std::array Rows{
    FtpHostFaultInfo{F::GreetingRefused,           "greeting-421",             "the greeting is 421 and the host closes"},
    FtpHostFaultInfo{F::GreetingClosed,            "greeting-close",           "the host closes before any byte"},
    FtpHostFaultInfo{F::GreetingSilent,            "greeting-silent",          "no greeting; the connection stays open"},
    FtpHostFaultInfo{F::ContinuationLooksFinal,    "continuation-looks-final", "a continuation line of the login reply looks final"},
    FtpHostFaultInfo{F::LoginRefused,              "login-530",                "every password is refused"},
    FtpHostFaultInfo{F::NameFormatRefused,         "namefmt-refused",          "SITE NAMEFMT is always refused"},
    FtpHostFaultInfo{F::NameFormatNeedsDirectory,  "namefmt-needs-cwd",        "SITE NAMEFMT is refused until a CWD to the format's root"},
    FtpHostFaultInfo{F::DirectoryRefused,          "cwd-550",                  "every CWD is refused"},
    FtpHostFaultInfo{F::PassiveNoParentheses,      "pasv-no-parens",           "the PASV reply has no parentheses"},
    FtpHostFaultInfo{F::PassiveFiveNumbers,        "pasv-five",                "the PASV reply has five numbers"},
    FtpHostFaultInfo{F::PassiveSevenNumbers,       "pasv-seven",               "the PASV reply has seven numbers"},
    FtpHostFaultInfo{F::PassiveNumberTooLarge,     "pasv-over-255",            "a number of the PASV reply is above 255"},
    FtpHostFaultInfo{F::PassiveSignedNumber,       "pasv-sign",                "a number of the PASV reply has a sign"},
    FtpHostFaultInfo{F::PassiveOtherAddress,       "pasv-other-address",       "the PASV reply names 127.0.0.2"},
    FtpHostFaultInfo{F::StoreRefused,              "stor-550",                 "STOR is refused before any data"},
    FtpHostFaultInfo{F::RetrieveRefused,           "retr-550",                 "RETR is refused before any data"},
    FtpHostFaultInfo{F::StoreFailed,               "stor-451",                 "STOR reads the data, then answers 451"},
    FtpHostFaultInfo{F::RetrieveFailed,            "retr-451",                 "RETR sends the data, then answers 451"},
    FtpHostFaultInfo{F::DataDropped,               "data-drop",                "the data connection is reset halfway"},
    FtpHostFaultInfo{F::SlowData,                  "slow-data",                "RETR sends 1 KiB every 20 ms"},
    FtpHostFaultInfo{F::SizeUnsupported,           "size-502",                 "SIZE is not implemented"},
    FtpHostFaultInfo{F::SizeWrong,                 "size-wrong",               "SIZE reports more bytes than there are"},
    FtpHostFaultInfo{F::SizeRefused,               "size-550",                 "SIZE answers 550"},
    FtpHostFaultInfo{F::ReplyHeld,                 "reply-held",               "NOOP is answered late"},
    FtpHostFaultInfo{F::QuitSilent,                "quit-silent",              "QUIT is never answered"},
    FtpHostFaultInfo{F::RemoteCommandsUnsupported, "rcmd-502",                 "RCMD is not implemented"},
    FtpHostFaultInfo{F::CopySpooledFileRefused,    "cpysplf-550",              "CPYSPLF is refused"},
    FtpHostFaultInfo{F::RemoveLinkRefused,         "rmvlnk-550",               "RMVLNK is refused"},
    FtpHostFaultInfo{F::DeleteRefused,             "dele-550",                 "DELE is refused"},
    FtpHostFaultInfo{F::LoginUnavailable,          "login-421",                "USER is answered 421"},
    FtpHostFaultInfo{F::RetrieveUnsupported,       "retr-502",                 "RETR is not implemented"},
    FtpHostFaultInfo{F::CompletionHeld,            "completion-held",          "the end of STOR and RETR is answered late"},
    FtpHostFaultInfo{F::DataResetThenComplete,     "data-reset-226",           "RETR resets the data connection halfway, then answers 226"},
    FtpHostFaultInfo{F::DataShortThenComplete,     "data-short-226",           "RETR closes the data connection halfway, then answers 226"},
    FtpHostFaultInfo{F::ControlFlood,              "control-flood",            "RETR floods the control connection while it sends"},
    FtpHostFaultInfo{F::DataNeverCloses,           "data-open",                "RETR never closes the data connection"},
    FtpHostFaultInfo{F::StoreStopsReading,         "stor-stall",               "STOR never reads the data connection"},
};
// clang-format on
static_assert(Rows.size() == size_t(F::Count), "one row per fault");

// Runs at compile time over the whole table. Together with the size check it proves that the rows
// cover the values 0 to Count - 1 once each: a duplicated or swapped row would put some fault at
// an index that is not its value.
constexpr bool InOrder()
{
    for (size_t i = 0; i < Rows.size(); ++i) {
        // Row 9 holds PassiveFiveNumbers, so that enumerator must have the value 9; exchanged with
        // row 8, the comparison would fail at i = 8 and the build with it.
        if (size_t(Rows[i].fault) != i)
            return false;
    }
    return true;
}
// FaultName relies on this, since it indexes by the enumerator without looking at the row's own
// fault field.
static_assert(InOrder(), "rows in the enumeration's order");

} // namespace

const QList<FtpHostFaultInfo>& FtpHostFaults()
{
    // Copied from the array on the first call and kept until the program ends, so callers may hold
    // the reference. The list keeps the table's order, which makes a fault's value its index here
    // too.
    static const QList<FtpHostFaultInfo> faults(Rows.begin(), Rows.end());
    return faults;
}

// The match is exact and case-sensitive: "pasv-five" gives PassiveFiveNumbers, while "PASV-FIVE"
// or an empty name gives nullopt, which the caller has to handle.
std::optional<FtpHostFault> FaultByName(const QString& name)
{
    // The first match wins, and the assertions do not compare names, so a new row needs a name no
    // other row has; otherwise the later of the two could not be reached by name.
    for (const auto& row : Rows) {
        if (name == QLatin1String(row.name))
            return row.fault;
    }
    return std::nullopt;
}

// The inverse of FaultByName for every row. The argument must be a real fault: Count is one past
// the last row, and the index is not checked at run time.
QString FaultName(FtpHostFault fault)
{
    return QLatin1String(Rows[size_t(fault)].name);
}

} // namespace ftphost
