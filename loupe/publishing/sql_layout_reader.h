#pragma once
// Reads a file's layout through an open data source: the same key and field selects as the
// FTP reader, run directly, their rows read in pages of PageSize up to the host channels' one
// row limit (IHostChannel::MaxQueryRows). A result beyond it fails the read rather than hand
// back a cut field list. The file's text comes from the table catalogue with a plain select,
// as a read-only connection refuses the host's command procedure; the record format stays
// unknown. Results are released on every path. The source belongs to the caller: the reader
// never closes it, and needs no user or password of its own.

#include "loupe/loupe_export.h"
#include "loupe/publishing/host_layout_reader.h"

#include "ledger/data_source.h"

#include <QStringList>

#include <memory>

namespace loupe {

class LOUPE_EXPORT SqlLayoutReader : public IHostLayoutReader {
public:
    static constexpr qint32 PageSize = 500;
    static constexpr const char* TooManyRowsKey = "Layout.TooManyRows"; // {0} the limit
    // What TestConnectionAsync asks: a select of the catalogue the reader needs, without rows.
    static constexpr const char* ProbeQuery = "SELECT 1 FROM QSYS2.SYSTABLES WHERE 1 = 0";

    // A null source is an ArgumentNullError.
    explicit SqlLayoutReader(std::shared_ptr<ledger::IDataSource> source);

    const std::shared_ptr<ledger::IDataSource>& Source() const { return m_source; }

    // Whether the source answers the probe within the time-out (host and port are the
    // source's own); a refusal or a time-out is false, the caller's cancel propagates.
    QCoro::Task<bool> TestConnectionAsync(
        QString host, qint32 port, std::chrono::milliseconds timeout, platform::CancellationToken token) override;
    QCoro::Task<LayoutReadResult> ReadLayoutAsync(
        LayoutReadRequest request, LayoutProgress progress, platform::CancellationToken token) override;

private:
    // The first value of each row, trailing white space removed (the empty text for a null).
    QCoro::Task<QStringList> QueryLinesAsync(QString statement, platform::CancellationToken token);
    QCoro::Task<QString> ReadDescriptionAsync(LayoutReadRequest request, platform::CancellationToken token);

    std::shared_ptr<ledger::IDataSource> m_source;
};

} // namespace loupe
