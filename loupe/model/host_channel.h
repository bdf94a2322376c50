#pragma once
// The one way the data-model workspace, its checks and the agents' catalogue service reach the
// host: run one host command and learn how the host answered, or run a query template and get
// its rows as trimmed texts. FtpHostChannel works over the FTP control connection,
// SqlHostChannel through an open data source.
//
// A refused command is no error: it comes back in the HostCommandResult. A query the host
// refuses, or whose output cannot be fetched, raises HostChannelException; consumers that can
// do without the rows catch exactly that type. Cancellation and transport failures pass through
// unchanged. A channel serves one caller at a time, each call awaited before the next, and is
// disposed by whoever opened it.

#include "loupe/loupe_export.h"
#include "loupe/model/host_command_result.h"
#include "loupe/model/host_query_template.h"
#include "platform/cancellation.h"
#include "platform/errors.h"
#include "platform/localized_message.h"
#include "platform/message_source.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace loupe {

// Receives the steps of a long host operation as messages for the status line.
using ProgressSink = std::function<void(const platform::LocalizedMessage&)>;

// One value per template column, in column order, trimmed; the empty text for a value the host
// did not supply.
using HostQueryRow = QStringList;
using HostQueryRows = QList<HostQueryRow>;

class LOUPE_EXPORT HostChannelException : public platform::Error, public platform::IMessageSource {
public:
    // The exception's own message is the reason's key.
    HostChannelException(
        platform::LocalizedMessage reason, QString detail, std::shared_ptr<const platform::Error> inner = nullptr);
    const char* TypeName() const noexcept override { return "HostChannelException"; }

    // What failed, for the user.
    const platform::LocalizedMessage& Reason() const { return m_reason; }
    // The host's reply, a transcript of the exchange or a transport description; may be empty.
    const QString& Detail() const { return m_detail; }
    platform::LocalizedMessage UserMessage() const override { return m_reason; }

private:
    platform::LocalizedMessage m_reason;
    QString m_detail;
};

class LOUPE_EXPORT IHostChannel {
public:
    // The most rows a query may return. A catalogue of one library lists a row per field, and a
    // file holds up to 8,000 fields; a query that would return more fails with its own message
    // rather than hand back a cut list.
    static constexpr qint32 MaxQueryRows = 10000;

    virtual ~IHostChannel() = default;

    // The user the channel works as, trimmed and upper-cased; stable for its life.
    virtual QString UserProfile() const = 0;
    // A short description for the user.
    virtual platform::LocalizedMessage DisplayText() const = 0;
    // A null command is an ArgumentNullError, raised before anything is sent.
    virtual QCoro::Task<HostCommandResult> RunCommandAsync(QString command, platform::CancellationToken token) = 0;
    // The rows in the order the host produced them.
    virtual QCoro::Task<HostQueryRows> RunQueryAsync(HostQueryTemplate query, platform::CancellationToken token) = 0;
    virtual QCoro::Task<void> DisposeAsync() = 0;
};

} // namespace loupe
