#pragma once
// What ftphost does with a select over its library's tables, as the workspace's model query and
// row counts send it: SQLite evaluates it over an in-memory copy of the tables' rows, each
// library attached under its own name. Only Db2's row limit and the system naming LIB/TABLE are
// rewritten; anything but one read-only SELECT is refused.

#include "testing/ftphost/workspace_host.h"

#include <QList>
#include <QString>

namespace ftphost {

struct SelectOutcome {
    // By result column name, upper case; a null text is SQL's null.
    QList<HostRow> rows;
    // Empty when the select ran; else the SQL message id and its text.
    QString refusalId;
    QString refusal;
};

// The most rows a select may give; more are refused, as a work file too large for the job.
inline constexpr qsizetype MaxSelectRows = 100000;

SelectOutcome EvaluateSelect(const WorkspaceHost& host, const QString& select);

} // namespace ftphost
