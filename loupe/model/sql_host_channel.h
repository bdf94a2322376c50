#pragma once
// The host channel through an open data source of the data access view. A host command runs as
// a call of QSYS2.QCMDEXC; a query template runs its plain SelectText and reads its rows as
// texts. The source is the raw one, not the read-only wrapper, and it runs only texts built
// from checked names: the command texts of the workspace's builders and the templates. Over a
// read-only connection the host refuses those commands, and they come back refused.
//
// A query opens with the row limit of every query, reads pages of 500 until the result is
// complete, and fails with its own message rather than return a cut list. The source belongs
// to the data access view: disposing the channel leaves it open.

#include "loupe/loupe_export.h"
#include "loupe/model/host_channel.h"

#include "ledger/data_source.h"

#include <memory>

namespace loupe {

class LOUPE_EXPORT SqlHostChannel : public IHostChannel {
public:
    static constexpr qint32 PageSize = 500;
    static constexpr const char* LineSeparator = "\n";

    static constexpr const char* DisplayKey = "Model.Channel.SqlDisplay";         // {0} host, {1} user
    static constexpr const char* QueryFailedKey = "Model.Channel.SqlQueryFailed"; // {0} the database's message
    static constexpr const char* TooManyRowsKey = "Model.Channel.TooManyRows";    // {0} the limit

    // A null source is an ArgumentNullError; the user is trimmed and upper-cased.
    SqlHostChannel(std::shared_ptr<ledger::IDataSource> source, QString host, QString user);

    const std::shared_ptr<ledger::IDataSource>& Source() const { return m_source; }
    const QString& Host() const { return m_host; }
    QString UserProfile() const override { return m_userProfile; }
    platform::LocalizedMessage DisplayText() const override;

    // A command holding CR, LF or NUL is an ArgumentError, as the FTP client refuses one. A
    // failing call is a refused result carrying the first host message identifier of the
    // database's message; it never raises.
    QCoro::Task<HostCommandResult> RunCommandAsync(QString command, platform::CancellationToken token) override;
    QCoro::Task<HostQueryRows> RunQueryAsync(HostQueryTemplate query, platform::CancellationToken token) override;
    QCoro::Task<void> DisposeAsync() override;

private:
    std::shared_ptr<ledger::IDataSource> m_source;
    QString m_host;
    QString m_userProfile;
};

} // namespace loupe
