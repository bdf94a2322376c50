// A second process for the stores' tests, so that a test can run a save under limits of its
// own (a file size limit, say) and look at what the process left behind.
//
//   pilot_store_tool save-agent FOLDER AGENT_FILE      saves the agent of the file into FOLDER
//   pilot_store_tool rate FOLDER ID ASKED_AT RATING    rates a stored run (ASKED_AT in ISO 8601)
//   pilot_store_tool save-workbook PATH ROWS           saves a run workbook of ROWS numbered rows
//
// Exit 0 on success, 1 on a failure (the error on standard error), 2 when the run was not
// rated.

#include "pilot/agents/agent_file_store.h"
#include "pilot/history/agent_history_store.h"
#include "pilot/runtime/agent_workbook_export.h"

#include "platform/errors.h"
#include "platform/json.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

int Fail(const QString& text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return 1;
}

int Run(const QStringList& arguments)
{
    if (arguments.size() == 3 && arguments[0] == QStringLiteral("save-agent")) {
        const pilot::AgentLoadResult agent = pilot::AgentFileStore::ReadFile(arguments[2]);
        if (!agent.Succeeded())
            return Fail(agent.Error().ToString());
        pilot::AgentFileStore(arguments[1]).Save(*agent.Agent());
        return 0;
    }
    if (arguments.size() == 5 && arguments[0] == QStringLiteral("rate")) {
        const std::optional<QDateTime> askedAt = platform::ParseDateTimeOffset(arguments[3]);
        if (!askedAt)
            return Fail(QStringLiteral("not a date and time: ") + arguments[3]);
        const auto rating = static_cast<pilot::RunRating>(arguments[4].toInt());
        return pilot::AgentHistoryStore(arguments[1]).Update(arguments[2], *askedAt, rating) ? 0 : 2;
    }
    if (arguments.size() == 3 && arguments[0] == QStringLiteral("save-workbook")) {
        QList<ledger::DataRow> rows;
        for (int i = 0; i < arguments[2].toInt(); ++i)
            rows.append({QVariant(qint64(i) * 7919), QVariant(QStringLiteral("row %1 of the result").arg(i * 104729))});
        const pilot::QueryResultTable table(
            {pilot::QueryColumn(QStringLiteral("N"), QStringLiteral("INTEGER"), true),
                pilot::QueryColumn(QStringLiteral("TEXT"), QStringLiteral("TEXT"), false)},
            rows, false, {});
        pilot::AgentWorkbookExport::SaveWorkbook(arguments[1],
            pilot::AgentExportRequest(pilot::AgentDefinition(QStringLiteral("tool"), QStringLiteral("Tool")),
                QStringLiteral("q"), QStringLiteral("a"), QString(), QString(), table, QDateTime::currentDateTime(),
                QString(), QString()));
        return 0;
    }
    return Fail(QStringLiteral("usage: pilot_store_tool save-agent FOLDER AGENT_FILE | rate FOLDER ID ASKED_AT RATING "
                               "| save-workbook PATH ROWS"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        return Run(app.arguments().mid(1));
    } catch (const platform::Error& e) {
        return Fail(e.TechnicalText());
    }
}
