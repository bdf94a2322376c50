#pragma once
// The editor could not be made to show the columns the automation needs: it stays on another
// first column, or a line goes on past the editor's window. Reading such a member through the
// editor would give cut lines, so the panels offer the FTP transfer instead.

#include "keel/automation/automation_export.h"
#include "keel/automation/session_automation_error.h"

namespace keel {

class KEEL_AUTOMATION_EXPORT HostScreenException : public SessionAutomationError {
public:
    HostScreenException(platform::LocalizedMessage message, qint32 reportedColumn)
        : SessionAutomationError(std::move(message))
        , m_reportedColumn(reportedColumn)
    {
    }
    const char* TypeName() const noexcept override { return "HostScreenException"; }
    // The first column the editor still showed, or the column where a line goes on.
    qint32 ReportedColumn() const { return m_reportedColumn; }

private:
    qint32 m_reportedColumn;
};

} // namespace keel
