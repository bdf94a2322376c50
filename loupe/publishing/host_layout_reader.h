#pragma once
// Reads the layout of one database file that already exists on the host, so that a source
// generation can start from it: FtpLayoutReader over the host's FTP server, SqlLayoutReader
// through an open data source. Both check the library and file names before anything is sent,
// never raise for the host's refusals, a broken transport or a cancel (the result says what
// happened), and raise only for a missing argument.
//
// Progress comes as messages for the status line, possibly after the step that made them.

#include "loupe/loupe_export.h"
#include "loupe/publishing/layout_read_request.h"
#include "loupe/publishing/layout_read_result.h"

#include "platform/cancellation.h"
#include "platform/localized_message.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>

namespace loupe {

using LayoutProgress = std::function<void(const platform::LocalizedMessage& step)>;

class LOUPE_EXPORT IHostLayoutReader {
public:
    // clang-format off
    static constexpr const char* ConnectingKey       = "Layout.Connecting";      // {0} host
    static constexpr const char* LoggingInKey        = "Layout.LoggingIn";       // {0} user
    static constexpr const char* ReadingKey          = "Layout.Reading";         // {0} library, {1} file
    static constexpr const char* BytesReceivedKey    = "Layout.BytesReceived";   // {0} bytes so far
    static constexpr const char* ReadKey             = "Layout.Read";            // {0} fields, {1} key names
    static constexpr const char* GreetingRefusedKey  = "Layout.GreetingRefused"; // {0} host
    static constexpr const char* LoginRefusedKey     = "Layout.LoginRefused";    // {0} user
    static constexpr const char* ReplyRefusedKey     = "Layout.ReplyRefused";    // {0} code, {1} first line
    static constexpr const char* QueryRefusedKey     = "Layout.QueryRefused";    // {0} library, {1} file, {2} last line
    static constexpr const char* RunFailedKey        = "Layout.RunFailed";       // {0} host
    static constexpr const char* SqlFailedKey        = "Layout.SqlFailed";       // {0} the database's message
    // clang-format on

    virtual ~IHostLayoutReader() = default;

    // Whether the host can be reached within the time-out. The caller's own cancel propagates.
    virtual QCoro::Task<bool> TestConnectionAsync(
        QString host, qint32 port, std::chrono::milliseconds timeout, platform::CancellationToken token)
        = 0;
    virtual QCoro::Task<LayoutReadResult> ReadLayoutAsync(
        LayoutReadRequest request, LayoutProgress progress, platform::CancellationToken token)
        = 0;
};

} // namespace loupe
