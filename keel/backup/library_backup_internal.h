#pragma once
// What the files of LibraryBackupService share and nobody else needs: message building,
// progress reports, and how a failure that reached an operation ends it.

#include "keel/backup/backup_progress.h"
#include "platform/cancellation.h"
#include "platform/localized_message.h"

#include <QString>
#include <QVariantList>

#include <exception>

namespace keel::backup_detail {

inline platform::LocalizedMessage Message(const char* key, QVariantList arguments = {})
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

inline void Report(const BackupProgressSink& sink, BackupProgress progress)
{
    if (sink)
        sink(progress);
}

// How a failure that reached an operation ends it.
enum class FailureKind {
    CallerCancelled, // the caller's own token fired: propagate
    Transfer,        // a socket or input/output failure, or a reply time-out: a result
    Other,           // propagate
};
FailureKind Classify(const std::exception_ptr& failure, const platform::CancellationToken& token);

} // namespace keel::backup_detail
