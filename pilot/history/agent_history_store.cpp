/*
 * Keeps agent runs as lines of JSON in month files and reads them back. GetRunPath turns a run's
 * asked time into a file path; Save and Update both start from it, so they meet in one file only
 * for times of the same month. Both hold a PeriodLock from before they look at the file's contents
 * until the write is done: Save for one append, Update for read, change and rewrite. LoadAll walks
 * the folder's files by name instead, and Deserialize decides for each line whether it is a run.
 */
#include "pilot/history/agent_history_store.h"

#include "pilot/agents/agent_file_store.h"
#include "pilot/agents/bounded_file.h"
#include "pilot/agents/json_fields.h"
#include "pilot/agents/record_support.h"

#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>

#include <algorithm>
#include <map>

namespace pilot {
namespace {

using platform::Json;
using namespace detail;

// One lock per folder for every store of the process, however many there are.
std::shared_ptr<std::mutex> FolderLock(const QString& folder)
{
    // The registry holds weak pointers, so a folder's mutex lives only as long as some store or
    // caller shares it. Look-up and creation happen under registryLock as one step; otherwise two
    // stores made at the same moment could each create a mutex for the same folder.
    static std::mutex registryLock;
    static std::map<QString, std::weak_ptr<std::mutex>> registry;
    // The absolute, cleaned path is the key, so that "runs" and "./x/../runs" find the same mutex.
    const QString key = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const std::lock_guard<std::mutex> guard(registryLock);
    std::weak_ptr<std::mutex>& slot = registry[key];
    std::shared_ptr<std::mutex> lock = slot.lock();
    if (!lock) {
        lock = std::make_shared<std::mutex>();
        slot = lock;
    }
    return lock;
}

// The process's lock of the folder, then the lock file beside the month's file.
class PeriodLock {
public:
    PeriodLock(std::mutex& folderLock, const QString& periodPath)
        : m_guard(folderLock)
        , m_file(periodPath + QString::fromLatin1(AgentHistoryStore::LockSuffix))
    {
        // Waits up to LockWait (10 seconds) for the other holder. A failure is only remembered,
        // not thrown, so callers must ask Locked() before they touch the month's file. The lock
        // file lies in the history folder, which therefore has to exist by now.
        m_locked = m_file.tryLock(int(AgentHistoryStore::LockWait.count()));
    }
    PeriodLock(const PeriodLock&) = delete;
    PeriodLock& operator=(const PeriodLock&) = delete;

    bool Locked() const { return m_locked; }
    QString Failure() const
    {
        switch (m_file.error()) {
        case QLockFile::LockFailedError:
            return QStringLiteral("another program holds its lock file");
        case QLockFile::PermissionError:
            return QStringLiteral("its lock file cannot be created");
        default:
            return QStringLiteral("its lock file cannot be used");
        }
    }

private:
    // The order of these members matters: the mutex is taken before the lock file and released
    // after it, because members are destroyed in reverse. Threads of this process thus queue on
    // the mutex, and only one of them at a time competes for the lock file.
    std::lock_guard<std::mutex> m_guard;
    QLockFile m_file;
    bool m_locked = false;
};

void LogFailure(const QString& path, const QString& what, const QString& reason)
{
    qCWarning(lcAgents).noquote() << "Run history" << path << what << reason;
}

// Ends a log sentence that the caller began with "it". Callers pass only states other than Read,
// which shares the last text merely to complete the switch.
QString StateText(BoundedReadState state)
{
    switch (state) {
    case BoundedReadState::TooLarge:
        return QStringLiteral("is larger than %1 bytes").arg(AgentHistoryStore::MaxPeriodFileBytes);
    case BoundedReadState::Missing:
        return QStringLiteral("is gone");
    case BoundedReadState::NotRegular:
    case BoundedReadState::Read:
        break;
    }
    return QStringLiteral("is not a regular file");
}

// The lines as views into the bytes, without copies: a month may hold one huge damaged line.
QList<QByteArrayView> LineViews(const QByteArray& bytes)
{
    // The views point into the caller's bytes, which must stay alive and unchanged while they are
    // used. Both "a\nb" and "a\nb\n" give the two views "a" and "b": unlike Lines, this keeps an
    // unfinished last line and leaves it to Deserialize to judge.
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        lines.append(QByteArrayView(bytes).sliced(start, end - start));
        start = end + 1;
    }
    return lines;
}

QList<QByteArray> Lines(const QByteArray& bytes)
{
    // A last line without its line end is one a failed append cut short.
    QList<QByteArray> lines = platform::DropCutLastLine(bytes).split('\n');
    // Splitting "a\nb\n" gives "a", "b" and an empty piece after the last break. Without dropping
    // that piece, Update would add a blank line at each rewrite.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

Json WriteStep(const StoredQueryStep& step)
{
    Json o = Json::object();
    PutText(o, "sql", step.Sql());
    o["rowCount"] = step.RowCount();
    o["durationMs"] = step.DurationMs();
    o["failed"] = step.Failed();
    PutText(o, "error", step.Error());
    return o;
}

StoredQueryStep ReadStep(const Json& o)
{
    platform::RequireObject(o, "queries");
    return StoredQueryStep(GetText(o, "sql"), GetInt(o, "rowCount", 0), GetInt64(o, "durationMs", 0),
        GetBool(o, "failed", false), GetText(o, "error", QStringLiteral("")));
}

OptionalList<StoredQueryStep> ReadSteps(const Json& o)
{
    // A missing or null member gives no list, while [] gives an empty one. Serialize leaves out an
    // absent list and writes an empty one as [], so the difference survives a round trip.
    const Json* value = FindMember(o, "queries");
    if (value == nullptr || value->is_null())
        return std::nullopt;
    QList<StoredQueryStep> steps;
    for (const Json& element : platform::RequireArray(*value, "queries"))
        steps.append(ReadStep(element));
    return steps;
}

} // namespace

// m_folder is declared before m_lock and so is set first; FolderLock needs the final folder, after
// the default has been chosen.
AgentHistoryStore::AgentHistoryStore(QString folder)
    : m_folder(folder.isEmpty() ? DefaultFolder() : std::move(folder))
    , m_lock(FolderLock(m_folder))
{
}

QString AgentHistoryStore::DefaultFolder()
{
    return QDir(AgentFileStore::DefaultFolder()).filePath(QString::fromLatin1(HistoryFolderName));
}

// A run asked at 2024-05-01T00:30+02:00 goes to 2024-05.jsonl, although it was still April in UTC.
// The C locale keeps the digits of the name the same whatever the user's language.
QString AgentHistoryStore::GetRunPath(const QDateTime& time) const
{
    // The time's own clock and offset: a question asked late on the last day of a month
    // belongs to that month where it was asked.
    const QString period = QLocale::c().toString(time, QString::fromLatin1(PeriodPattern));
    return QDir(m_folder).filePath(period + QString::fromLatin1(FileExtension));
}

// Null texts are left out. Bytes that are not valid UTF-8 are replaced while dumping, where the
// default handler would throw. The result has no line break at its end; Save and Update add it.
QByteArray AgentHistoryStore::Serialize(const StoredAgentRun& run)
{
    Json o = Json::object();
    PutText(o, "id", run.Id());
    PutText(o, "agentId", run.AgentId());
    PutText(o, "agentName", run.AgentName());
    PutText(o, "user", run.User());
    PutText(o, "host", run.Host());
    PutTime(o, "askedAt", run.AskedAt());
    PutText(o, "question", run.Question());
    o["byVoice"] = run.ByVoice();
    PutText(o, "answer", run.Answer());
    if (run.Queries()) {
        Json steps = Json::array();
        for (const StoredQueryStep& step : *run.Queries())
            steps.push_back(WriteStep(step));
        o["queries"] = std::move(steps);
    }
    PutEnum(o, "provider", run.Provider());
    PutText(o, "model", run.Model());
    o["inputTokens"] = run.InputTokens();
    o["outputTokens"] = run.OutputTokens();
    o["durationMs"] = run.DurationMs();
    PutEnum(o, "rating", run.Rating());
    // Compact: JSON escapes every line break inside a text, so a run is one line.
    const std::string text = o.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

std::optional<StoredAgentRun> AgentHistoryStore::Deserialize(const QString& line)
{
    return Deserialize(line.toUtf8());
}

std::optional<StoredAgentRun> AgentHistoryStore::Deserialize(const QByteArray& utf8Line)
{
    // The size is tested before parsing, so an oversized line costs no JSON tree.
    if (utf8Line.size() > MaxLineBytes || utf8Line.trimmed().isEmpty())
        return std::nullopt;
    try {
        const Json o = platform::ParseJson(utf8Line);
        if (!o.is_object())
            return std::nullopt;
        return StoredAgentRun(GetText(o, "id"), GetText(o, "agentId"), GetText(o, "agentName"), GetText(o, "user"),
            GetText(o, "host"), GetTime(o, "askedAt"), GetText(o, "question"), GetBool(o, "byVoice", false),
            GetText(o, "answer", QStringLiteral("")), ReadSteps(o),
            GetEnum(o, "provider", AgentModelProvider::GlobalSetting), GetText(o, "model", QStringLiteral("")),
            GetInt64(o, "inputTokens", 0), GetInt64(o, "outputTokens", 0), GetInt64(o, "durationMs", 0),
            GetEnum(o, "rating", RunRating::None));
    } catch (const platform::FormatError&) {
        // One member of the wrong kind discards the whole run, not just that member. Only
        // FormatError is turned into none; other exceptions reach the caller.
        return std::nullopt;
    }
}

bool AgentHistoryStore::Save(const StoredAgentRun& run) const
{
    const QString path = GetRunPath(run.AskedAt());
    // The folder comes before the lock, whose file is created inside it.
    if (!QDir().mkpath(m_folder)) {
        LogFailure(path, QStringLiteral("could not be written:"), QStringLiteral("the folder cannot be created"));
        return false;
    }
    const QByteArray line = Serialize(run) + '\n';
    // The line break is counted here, so a saved run's JSON is at most 4,194,303 bytes and passes
    // the size test in Deserialize.
    if (line.size() > MaxLineBytes) {
        LogFailure(path, QStringLiteral("was not appended to:"),
            QStringLiteral("the run's line would hold %1 bytes, more than %2").arg(line.size()).arg(MaxLineBytes));
        return false;
    }

    const PeriodLock lock(*m_lock, path);
    if (!lock.Locked()) {
        LogFailure(path, QStringLiteral("could not be written:"), lock.Failure());
        return false;
    }
    // Looked at only under the lock: the size found here locates the last byte below, and another
    // store's append in between would make it stale.
    const QFileInfo info(path);
    if (info.exists() && (!info.isFile() || info.size() > MaxPeriodFileBytes)) {
        LogFailure(path, QStringLiteral("was not appended to: it"),
            StateText(info.isFile() ? BoundedReadState::TooLarge : BoundedReadState::NotRegular));
        return false;
    }
    // A line cut short by an earlier failure must not swallow the start of this one.
    QByteArray separator;
    if (info.exists() && info.size() > 0) {
        // After a file that ends in {"id":"a, the new run would continue that broken line and be
        // lost with it; the extra break leaves the fragment on a line of its own. If the last byte
        // cannot be read, no break is added and the append is still tried.
        QFile reader(path);
        if (reader.open(QIODevice::ReadOnly) && reader.seek(info.size() - 1) && reader.read(1) != "\n")
            separator = "\n";
    }
    // Checked; a half line is taken back, and one that stays is dropped when the file is read.
    QString reason;
    if (!platform::AppendToFile(path, separator + line, &reason)) {
        LogFailure(path, QStringLiteral("could not be written:"),
            reason.isEmpty() ? QStringLiteral("not all of the run reached the file") : reason);
        return false;
    }
    return true;
}

bool AgentHistoryStore::Update(const QString& id, const QDateTime& askedAt, RunRating rating) const
{
    const QString path = GetRunPath(askedAt);
    // Tested before locking, so that a month without runs leaves no lock file behind. The file can
    // still vanish before it is read; the Missing state below covers that, also without a log
    // entry.
    if (!QFileInfo::exists(path))
        return false;
    const PeriodLock lock(*m_lock, path);
    if (!lock.Locked()) {
        LogFailure(path, QStringLiteral("could not be rewritten:"), lock.Failure());
        return false;
    }
    BoundedRead read;
    try {
        read = ReadBoundedFile(path, MaxPeriodFileBytes);
    } catch (const platform::IoError& e) {
        LogFailure(path, QStringLiteral("could not be read:"), e.Message());
        return false;
    }
    if (read.state != BoundedReadState::Read) {
        if (read.state != BoundedReadState::Missing)
            LogFailure(path, QStringLiteral("was not read: it"), StateText(read.state));
        return false;
    }
    QList<QByteArray> lines = Lines(read.bytes);
    bool changed = false;
    for (QByteArray& line : lines) {
        const std::optional<StoredAgentRun> run = Deserialize(line);
        // Lines that do not parse are passed over but stay in the list, so the rewrite keeps them.
        // SameText lets a null identifier match only a run without one, not a run whose identifier
        // is empty.
        if (!run || !SameText(run->Id(), id))
            continue;
        // The line is built anew from the parsed run, so it holds just the members that Serialize
        // writes.
        line = Serialize(run->WithRating(rating));
        changed = true;
        break;
    }
    if (!changed)
        return false;
    QByteArray contents;
    // Only a hint against reallocation: a changed line may be longer than before, and the buffer
    // grows further when it has to.
    contents.reserve(read.bytes.size() + 64);
    for (const QByteArray& line : lines) {
        contents += line;
        contents += '\n';
    }
    try {
        platform::SaveFileAtomically(path, contents);
    } catch (const platform::IoError& e) {
        LogFailure(path, QStringLiteral("could not be rewritten:"), e.Message());
        return false;
    }
    return true;
}

QList<StoredAgentRun> AgentHistoryStore::LoadAll(const QString& agentId, qint32 limit) const
{
    if (agentId.isNull())
        throw platform::ArgumentNullError(QStringLiteral("agentId"));
    QList<StoredAgentRun> runs;
    if (!QFileInfo(m_folder).isDir())
        return runs;
    const QDir folder(m_folder);
    // System lists devices, pipes and broken links too, so that ReadBoundedFile can reject them
    // and the log names them. Lock files end in .lock and do not match the filter.
    QStringList names = folder.entryList({QStringLiteral("*") + QString::fromLatin1(FileExtension)},
        QDir::Files | QDir::System | QDir::Hidden | QDir::CaseSensitive, QDir::NoSort);
    // The month pattern makes the descending name order the newest month first.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a > b; });
    for (const QString& name : names) {
        const QString path = folder.filePath(name);
        BoundedRead read;
        try {
            read = ReadBoundedFile(path, MaxPeriodFileBytes);
        } catch (const platform::IoError& e) {
            LogFailure(path, QStringLiteral("could not be read:"), e.Message());
            // A file that is there but cannot be opened or read ends the whole load with the runs
            // found so far; a file of the wrong kind or size is only skipped.
            return runs;
        }
        if (read.state != BoundedReadState::Read) {
            LogFailure(path, QStringLiteral("was skipped: it"), StateText(read.state));
            continue;
        }
        const QList<QByteArrayView> lines = LineViews(read.bytes);
        // Appending puts the latest saved run last, so going backwards gives the newest first
        // without comparing times.
        for (qsizetype i = lines.size() - 1; i >= 0; --i) {
            // Deserialize would refuse such a line too, but silently; testing it here gets it
            // logged.
            if (lines[i].size() > MaxLineBytes) {
                LogFailure(path, QStringLiteral("has a line that was skipped: it holds"),
                    QStringLiteral("%1 bytes, more than %2").arg(lines[i].size()).arg(MaxLineBytes));
                continue;
            }
            // Wraps the view without copying. The wrapped bytes belong to read, which outlives
            // this call, and the run keeps texts of its own.
            std::optional<StoredAgentRun> run = Deserialize(QByteArray::fromRawData(lines[i].data(), lines[i].size()));
            if (!run || (!agentId.isEmpty() && run->AgentId() != agentId))
                continue;
            runs.append(std::move(*run));
            if (runs.size() >= limit)
                return runs;
        }
    }
    return runs;
}

} // namespace pilot
