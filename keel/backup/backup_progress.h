#pragma once
// A progress report of a backup operation: its stage, the text to show, and byte or step
// counters when the stage counts them. Reports go to an optional sink the caller supplies;
// the backup calls it on its own flow, and the sink does any marshalling it needs.

#include "keel/backup/backup_export.h"
#include "platform/localized_message.h"

#include <QtGlobal>

#include <functional>
#include <optional>

namespace keel {

enum class BackupStage : qint32 {
    Connect = 0,         // the prerequisite check connects
    Checks = 1,          // prerequisite checks
    PrepareSaveFile = 2, // create or clear the save file
    SaveLibrary = 3,     // the save, its retry and the list of objects not saved
    Download = 4,
    Verify = 5,         // the size comparison after the download
    DeleteSaveFile = 6, // the deletion after the download
};

class KEEL_BACKUP_EXPORT BackupProgress {
public:
    BackupProgress(BackupStage stage, platform::LocalizedMessage message, qint64 bytesDone = 0, qint64 bytesTotal = 0,
        qint32 stepsDone = 0, qint32 stepsTotal = 0)
        : m_stage(stage)
        , m_message(std::move(message))
        , m_bytesDone(bytesDone)
        , m_bytesTotal(bytesTotal)
        , m_stepsDone(stepsDone)
        , m_stepsTotal(stepsTotal)
    {
    }

    BackupStage Stage() const { return m_stage; }
    const platform::LocalizedMessage& Message() const { return m_message; }
    qint64 BytesDone() const { return m_bytesDone; }
    // 0 when not known.
    qint64 BytesTotal() const { return m_bytesTotal; }
    qint32 StepsDone() const { return m_stepsDone; }
    // 0 when steps are not counted.
    qint32 StepsTotal() const { return m_stepsTotal; }

    // Bytes done of the total when the total is known, else steps done of the steps, each
    // clamped to 0..1; none when neither is counted (an indeterminate progress).
    std::optional<double> Fraction() const;

    bool operator==(const BackupProgress&) const = default;

private:
    BackupStage m_stage;
    platform::LocalizedMessage m_message;
    qint64 m_bytesDone;
    qint64 m_bytesTotal;
    qint32 m_stepsDone;
    qint32 m_stepsTotal;
};

// Receives the reports; an empty function skips them.
using BackupProgressSink = std::function<void(const BackupProgress&)>;

} // namespace keel
