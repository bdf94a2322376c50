#pragma once
// Turns a failure raised while talking to a host into the message the user reads and the
// technical text a details view or a log shows. The transfer services, the text reader and
// writer, the library backup and the data-model workspace's FTP channel all report their
// transport failures through it.
//
// A download that did not arrive whole and a stalled data connection have messages of their own
// (with the byte counts, or the limit); else a socket failure anywhere in the error's chain of
// inner errors decides by its code; else a cancellation or a time-out reads as a time-out;
// anything else is a general failure with the error's own message.

#include "keel/ftp/ftp_export.h"
#include "platform/localized_message.h"

#include <QString>

#include <exception>

namespace keel {

class KEEL_FTP_EXPORT TransferErrorText {
public:
    static constexpr const char* ConnectionRefusedKey = "Transfer.ConnectionRefused";   // {0} host, {1} port
    static constexpr const char* HostNotFoundKey = "Transfer.HostNotFound";             // {0} host
    static constexpr const char* TimedOutKey = "Transfer.TimedOut";                     // {0} host, {1} port
    static constexpr const char* NetworkUnreachableKey = "Transfer.NetworkUnreachable"; // {0} host
    static constexpr const char* ConnectionLostKey = "Transfer.ConnectionLost";         // {0} host
    static constexpr const char* AccessDeniedKey = "Transfer.AccessDenied";             // {0} host, {1} port
    static constexpr const char* FailedKey = "Transfer.Failed"; // {0} host, {1} port, {2} message
    // A download that did not arrive whole (IncompleteDownloadError): {0} host, {1} bytes that
    // came, and {2} the bytes announced where the host announced them.
    static constexpr const char* DataBrokenOffKey = "Transfer.DataBrokenOff";
    static constexpr const char* DataBrokenOffOfKey = "Transfer.DataBrokenOffOf";
    static constexpr const char* DataSizeMismatchKey = "Transfer.DataSizeMismatch";
    // A data connection that moved nothing for its idle limit: {0} host, {1} seconds.
    static constexpr const char* DataStalledKey = "Transfer.DataStalled";

    // A null error is an ArgumentNullError.
    static platform::LocalizedMessage ToMessage(const std::exception_ptr& error, const QString& host, qint32 port);
    static platform::LocalizedMessage ToMessage(const std::exception& error, const QString& host, qint32 port);

    // "SocketError: ConnectionRefused - message" for a socket failure found as above, else
    // "TypeName: message" (for a download that did not arrive whole or a stalled data
    // connection always, with the socket's words after it). A null error is an
    // ArgumentNullError.
    static QString Describe(const std::exception_ptr& error);
    static QString Describe(const std::exception& error);

    // The name of a socket error code ("ConnectionReset"); the number for a code without one.
    static QString SocketErrorName(int code);
};

} // namespace keel
