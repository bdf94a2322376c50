#pragma once
// One answer of the agent chat as a workbook: the result table with typed cells, headers from
// the agent's column descriptions (the column's own name in a comment where they differ), an
// auto-filter and a frozen header row; a second sheet with the answer's facts. One workbook
// layer: cell references, the number test, the text escaping and the zip entries are the data
// access exporter's.

#include "pilot/agents/agent_definition.h"
#include "pilot/pilot_export.h"
#include "pilot/runtime/query_result_table.h"

#include <QDateTime>
#include <QIODevice>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace pilot {

class PILOT_EXPORT AgentExportRequest {
public:
    AgentExportRequest(AgentDefinition definition, QString question, QString answer, QString explanation,
        QString statement, std::optional<QueryResultTable> resultTable, QDateTime timestamp, QString userName,
        QString hostName);

    const AgentDefinition& Definition() const { return m_definition; }
    const QString& Question() const { return m_question; }
    const QString& Answer() const { return m_answer; }
    const QString& Explanation() const { return m_explanation; }
    const QString& Statement() const { return m_statement; }
    const std::optional<QueryResultTable>& ResultTable() const { return m_resultTable; }
    const QDateTime& Timestamp() const { return m_timestamp; }
    const QString& UserName() const { return m_userName; }
    const QString& HostName() const { return m_hostName; }

private:
    AgentDefinition m_definition;
    QString m_question;
    QString m_answer;
    QString m_explanation;
    QString m_statement;
    std::optional<QueryResultTable> m_resultTable;
    QDateTime m_timestamp;
    QString m_userName;
    QString m_hostName;
};

class PILOT_EXPORT AgentWorkbookExport {
public:
    static constexpr qsizetype MinColumnWidth = 10;
    static constexpr qsizetype MaxColumnWidth = 60;

    // Writes the package into the output, which stays open. Null arguments are
    // ArgumentNullErrors; write failures are IoErrors.
    static void BuildWorkbook(QIODevice* output, const AgentExportRequest* request);
    // Replaces the file only once the whole workbook is written; an IoError leaves it as it was.
    static void SaveWorkbook(const QString& path, const AgentExportRequest& request);
    static QString SuggestFileName(const QString& agentName, const QString& question, const QDateTime& timestamp);

    // The header of each result column: the first description an agent column of that name
    // has, else the name.
    static QStringList ColumnHeaders(const AgentDefinition& definition, const QList<QueryColumn>& columns);
    // (index, column name) where the header is not the name, ignoring case.
    static QList<std::pair<int, QString>> HeaderComments(const QList<QueryColumn>& columns, const QStringList& headers);
    // Days since 1899-12-30, the time of day as the fraction, of the date and time as written.
    static double DateSerial(const QDateTime& value);
    static QString FileNamePart(const QString& text, qsizetype maxLength);
};

} // namespace pilot
