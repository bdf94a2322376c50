/*
 * Turns a report's counters into a fraction, bytes before steps: 50 of 200 bytes gives 0.25,
 * whatever the steps say.
 */
#include "keel/backup/backup_progress.h"

#include <algorithm>

namespace keel {

std::optional<double> BackupProgress::Fraction() const
{
    if (m_bytesTotal > 0)
        return std::clamp(double(m_bytesDone) / double(m_bytesTotal), 0.0, 1.0);
    if (m_stepsTotal > 0)
        return std::clamp(double(m_stepsDone) / double(m_stepsTotal), 0.0, 1.0);
    return std::nullopt;
}

} // namespace keel
