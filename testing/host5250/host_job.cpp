/*
 * Works a display session as send and wait: a record goes out, then client records are pulled
 * until one parses as the kind of answer wanted. NextResponse drops query replies and Query drops
 * everything else, so the two waits must not overlap on one job.
 */
#include "testing/host5250/host_job.h"

namespace host5250 {

HostJob::HostJob(HostConnection& connection, const HostOptions& options, QString deviceName)
    : m_connection(connection)
    , m_options(options)
    , m_deviceName(std::move(deviceName))
    , m_ebcdic(options.ccsid)
{
}

QCoro::Task<std::optional<ReadResponse>> HostJob::Show(QByteArray record)
{
    m_connection.SendRecord(record);
    auto response = co_await NextResponse();
    co_return response;
}

QCoro::Task<std::optional<ReadResponse>> HostJob::NextResponse()
{
    for (;;) {
        // Each record starts a fresh wait, so a skipped query reply gives the user the full
        // inputWait again.
        const std::optional<QByteArray> record = co_await m_connection.NextRecord(m_options.inputWait);
        if (!record)
            co_return std::nullopt;
        std::optional<ReadResponse> response = ParseReadResponse(*record, m_ebcdic);
        if (response && response->aid != aid::QueryReply)
            co_return response;
    }
}

QCoro::Task<bool> HostJob::Query(std::chrono::milliseconds wait)
{
    // Write Structured Field, 5250 Query (IBM 5250 Functions Reference).
    m_connection.SendRecord(Record().WriteStructuredField(QByteArray::fromHex("0005D97000")).Build());
    for (;;) {
        const std::optional<QByteArray> record = co_await m_connection.NextRecord(wait);
        if (!record)
            co_return false;
        // A user's answer arriving ahead of the reply is consumed here; a later NextResponse will
        // not see it.
        const std::optional<ReadResponse> response = ParseReadResponse(*record, m_ebcdic);
        if (response && response->aid == aid::QueryReply)
            co_return true;
    }
}

} // namespace host5250
