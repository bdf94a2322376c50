// The host's libraries with their descriptions, for the panel's picker.

#include "keel/backup/backup_command_text.h"
#include "keel/backup/library_backup_internal.h"
#include "keel/backup/library_backup_service.h"
#include "keel/ftp/transfer_error_text.h"

#include <algorithm>

namespace keel {

using backup_detail::FailureKind;
using backup_detail::Message;
using platform::CancellationToken;

namespace {

constexpr const char* LibraryListFailedKey = "Backup.LibraryListFailed";
constexpr const char* LibrariesListedKey = "Backup.LibrariesListed";

// A failure carries no list at all, so a caller can tell it from a successful listing without
// entries, which carries an empty list.
LibraryListResult Failed(platform::LocalizedMessage message, QString detail)
{
    return LibraryListResult(false, std::move(message), std::move(detail), std::nullopt);
}

} // namespace

// Has the host run the query into a work table, downloads that table as text and cuts the lines
// into entries. A refused connection, query or download and a transfer failure come back as a
// failed result; a cancellation or another kind of exception reaches the caller.
QCoro::Task<LibraryListResult> LibraryBackupService::ListLibrariesAsync(
    QString host, qint32 port, QString user, QString password, CancellationToken token)
{
    std::unique_ptr<FtpClient> client;
    std::optional<LibraryListResult> result;
    // A catch handler cannot contain co_await, so the exception is parked here until the
    // connection has been closed.
    std::exception_ptr error;
    try {
        Session session = co_await OpenSessionAsync(host, port, user, password, token);
        if (!session.client)
            co_return Failed(session.message, session.detail);
        client = std::move(session.client);
        const QString table = QLatin1String(BackupCommandText::LibraryListTable);
        const Exchange query
            = co_await RunWorkTableSqlAsync(*client, table, BackupCommandText::LibraryListQuery(), token);
        if (!query.reply.IsPositive()) {
            result = Failed(
                ReplyMessage(query.reply, LibraryListFailedKey, {LastLine(query.reply)}), DescribeExchange(query));
        } else {
            const TextLines downloaded = co_await DownloadTextLinesAsync(*client, table, token);
            if (downloaded.refused) {
                result
                    = Failed(ReplyMessage(*downloaded.refused, LibraryListFailedKey, {LastLine(*downloaded.refused)}),
                        downloaded.refused->Text());
            } else {
                QList<LibraryListEntry> entries;
                for (const QString& line : downloaded.lines) {
                    // Both fields are read through this one position, so the name has to be read
                    // before the description.
                    qsizetype position = 0;
                    const QString name = ReadField(line, position, BackupCommandText::LibraryNameWidth);
                    const QString description = ReadField(line, position, BackupCommandText::LibraryTextWidth);
                    if (!name.isEmpty())
                        entries.append(LibraryListEntry(name, description));
                }
                // Plain QString order, which is case-sensitive and ignores the locale; entries
                // with equal names keep the order in which the host sent them.
                std::stable_sort(entries.begin(), entries.end(),
                    [](const LibraryListEntry& a, const LibraryListEntry& b) { return a.Name() < b.Name(); });
                result = LibraryListResult(
                    true, Message(LibrariesListedKey, {qint32(entries.size())}), QString(), entries);
            }
        }
    } catch (...) {
        error = std::current_exception();
    }
    // Runs after success, refusal and exception alike. The early return above needs no closing,
    // since no client was handed over.
    if (client)
        co_await client->DisposeAsync();
    if (!error)
        co_return std::move(*result);
    if (backup_detail::Classify(error, token) != FailureKind::Transfer)
        std::rethrow_exception(error);
    co_return Failed(TransferErrorText::ToMessage(error, host, port), TransferErrorText::Describe(error));
}

} // namespace keel
