/*
 * Stores a finding's four values, moving message and target in to spare a copy.
 */
#include "loupe/model/check_finding.h"

namespace loupe {

CheckFinding::CheckFinding(FindingSeverity severity, platform::LocalizedMessage message, QString target, bool isMarked)
    : m_severity(severity)
    , m_message(std::move(message))
    , m_target(std::move(target))
    , m_isMarked(isMarked)
{
}

} // namespace loupe
