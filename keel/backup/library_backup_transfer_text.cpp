// The one place where a failure that ended a backup operation becomes a transfer message.

#include "keel/backup/library_backup_internal.h"
#include "platform/async.h"
#include "platform/errors.h"

namespace keel::backup_detail {

// Rethrows the stored exception so that the catch clauses can sort it by type; `failure` must hold
// an exception, since rethrowing a null pointer is undefined.
LocalizedMessage TransferMessage(const std::exception_ptr& failure, const QString& host, qint32 port)
{
    try {
        std::rethrow_exception(failure);
    } catch (const platform::OperationCanceled&) {
        // A cancellation is worded as a time-out whatever caused it, so a caller that treats the
        // user's own cancellation differently has to sort it out before calling.
        return LocalizedMessage::Create(QStringLiteral("Transfer.TimedOut"), {host, port});
    } catch (const platform::Error& error) {
        return LocalizedMessage::Create(QStringLiteral("Transfer.Failed"), {host, port, error.Message()});
    } catch (...) {
        return LocalizedMessage::Create(
            QStringLiteral("Transfer.Failed"), {host, port, platform::DescribeException(failure)});
    }
}

QString TransferDetail(const std::exception_ptr& failure)
{
    return platform::DescribeException(failure);
}

} // namespace keel::backup_detail
