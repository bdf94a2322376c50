#pragma once
// The agent run history: a folder of JSON Lines files, one per month of the question's own
// clock (yyyy-MM.jsonl), each run one line appended at the end of its month's file. Only a
// rating rewrites a file, whole and through platform's atomic writer.
//
// Every store on one folder shares one lock within the process, and takes a lock file beside
// the month's file across processes, so a rating written while another store appends loses
// no line. Save and Update never throw for the file system: they log the path and the error
// (never a question or an answer) and report false. Reading takes no lock: it sees a month's
// file before or after a rewrite, never half of one.

#include "pilot/history/stored_agent_run.h"
#include "pilot/pilot_export.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

namespace pilot {

class PILOT_EXPORT AgentHistoryStore {
public:
    // Inside the agents folder of AgentFileStore.
    static constexpr const char* HistoryFolderName = "History";
    static constexpr const char* PeriodPattern = "yyyy-MM";
    static constexpr const char* FileExtension = ".jsonl";
    static constexpr const char* LockSuffix = ".lock";
    // A month of many runs a day with long answers stays far below this; a larger file is
    // neither read nor appended to.
    static constexpr qint64 MaxPeriodFileBytes = 64 * 1024 * 1024;
    // One run's line: a longer one is damage, skipped when read (and kept as it is when the
    // month is rewritten), and a run that would need one is not saved.
    static constexpr qsizetype MaxLineBytes = 4 * 1024 * 1024;
    // Another process holds the lock for one append or one rewrite at a time.
    static constexpr std::chrono::milliseconds LockWait{10000};

    // An absent or empty folder means DefaultFolder(). Creates nothing.
    explicit AgentHistoryStore(QString folder = QString());
    static QString DefaultFolder();

    const QString& Folder() const { return m_folder; }

    // Appends the run to the file of its AskedAt, creating the folder. False when the run
    // could not be stored.
    bool Save(const StoredAgentRun& run) const;
    // Sets the rating of the first run with this identifier in the file of the asked time
    // (a time of the run's own month). True when a run was changed; every other line is kept
    // byte for byte.
    bool Update(const QString& id, const QDateTime& askedAt, RunRating rating) const;
    // Newest first, the newest month first, only the agent's runs unless the identifier is
    // empty; stops once the limit is reached (a limit below 1 still gives the first run). A
    // null identifier is an ArgumentNullError.
    QList<StoredAgentRun> LoadAll(const QString& agentId, qint32 limit) const;
    QString GetRunPath(const QDateTime& time) const;

    // The run's line, without the line break.
    static QByteArray Serialize(const StoredAgentRun& run);
    // None for a blank line, one that is not JSON, or not a run.
    static std::optional<StoredAgentRun> Deserialize(const QString& line);
    static std::optional<StoredAgentRun> Deserialize(const QByteArray& utf8Line);

private:
    QString m_folder;
    std::shared_ptr<std::mutex> m_lock;
};

} // namespace pilot
