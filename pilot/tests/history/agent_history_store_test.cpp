// The run history: month files, newest first, ratings written back, and what survives a
// rewrite that cannot finish or a second store writing at the same time.

#include "pilot/history/agent_history_store.h"

#include "pilot/agents/agent_file_store.h"

#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <ostream>
#include <sys/resource.h>
#include <thread>

namespace pilot {
// Readable failures.
inline void PrintTo(const StoredAgentRun& run, std::ostream* out)
{
    *out << run.ToString().toStdString();
}
} // namespace pilot

namespace {

using namespace pilot;

// Minutes, seconds and milliseconds are fixed at 30:15.250, so a test picks only the hour.
// At(2024, 5, 6, 7) is 2024-05-06T07:30:15.25+01:00. The non-zero milliseconds show whether
// fractions survive storage.
QDateTime At(int year, int month, int day, int hour, int offsetMinutes = 60)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 30, 15, 250), Qt::OffsetFromUTC, offsetMinutes * 60);
}

// The question holds quotes, a line break and letters beyond ASCII on purpose: each saved run has
// to escape them to stay on one line of its month file.
StoredAgentRun RunOf(const QString& id, const QDateTime& askedAt, const QString& agentId = QStringLiteral("agent-1"))
{
    return StoredAgentRun(id, agentId, QStringLiteral("Ventas"), QStringLiteral("ANA"), QStringLiteral("ibmi"), askedAt,
        QStringLiteral("¿Cuántos pedidos \"abiertos\"?\nHoy"));
}

// Opened without the Text flag, so line endings such as \r\n reach the comparison as they lie on
// disk.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps the order of the list, which lets one comparison check both which runs came back and how
// they were sorted.
QStringList Ids(const QList<StoredAgentRun>& runs)
{
    QStringList ids;
    for (const StoredAgentRun& run : runs)
        ids << run.Id();
    return ids;
}

// Each test gets its own temporary folder, removed with the fixture. Folder() only names a path
// below it, so a test that writes a month file by hand must create the folder first. Store()
// returns a new store on every call; what two of them share is the folder on disk.
class AgentHistoryStoreTest : public ::testing::Test {
protected:
    QString Folder() const { return m_dir.filePath(QStringLiteral("Agents/History")); }
    AgentHistoryStore Store() const { return AgentHistoryStore(Folder()); }

    QTemporaryDir m_dir;
};

TEST_F(AgentHistoryStoreTest, TheFolderLiesInsideTheAgentsFolderAndFilesAreNamedByMonth)
{
    // The default store is only asked for its path here; nothing is saved through it, so the real
    // agents folder is not touched.
    EXPECT_EQ(AgentHistoryStore().Folder(), QDir(AgentFileStore::DefaultFolder()).filePath(QStringLiteral("History")));
    const AgentHistoryStore store = Store();
    // Making a store must not create its folder.
    EXPECT_FALSE(QFileInfo::exists(Folder()));
    // The question's own clock decides: 23:30 on the last of May at UTC-5 is May.
    EXPECT_EQ(store.GetRunPath(At(2024, 5, 31, 23, -300)), QDir(Folder()).filePath(QStringLiteral("2024-05.jsonl")));
    // Years are padded to four digits, which keeps name order and date order the same.
    EXPECT_EQ(store.GetRunPath(At(987, 1, 2, 3)), QDir(Folder()).filePath(QStringLiteral("0987-01.jsonl")));
}

TEST_F(AgentHistoryStoreTest, ARunComesBackAsStoredAndAbsentTextsAreLeftOut)
{
    // The input token count, 5000000000, does not fit in 32 bits, so a narrower step anywhere on
    // the round trip would change it.
    const StoredAgentRun full = RunOf(QStringLiteral("r1"), At(2024, 5, 6, 7))
                                    .WithByVoice(true)
                                    .WithAnswer(QStringLiteral("Hay 12."))
                                    .WithQueries(QList<StoredQueryStep>{StoredQueryStep(
                                        QStringLiteral("SELECT COUNT(*) FROM V.P"), 1, 35, false, QStringLiteral(""))})
                                    .WithProvider(AgentModelProvider::AnthropicApi)
                                    .WithModel(QStringLiteral("claude"))
                                    .WithInputTokens(5000000000LL)
                                    .WithOutputTokens(42)
                                    .WithDurationMs(1234)
                                    .WithRating(RunRating::Unhelpful);
    const QByteArray line = AgentHistoryStore::Serialize(full);
    // One run is one line, so the line break in the question has to be written as an escape.
    EXPECT_FALSE(line.contains('\n'));
    EXPECT_EQ(AgentHistoryStore::Deserialize(QString::fromUtf8(line)), full);
    // Pins the key order and the time format: 250 milliseconds are written as .25, with the offset
    // kept rather than turned into UTC.
    EXPECT_TRUE(line.startsWith(R"({"id":"r1","agentId":"agent-1","agentName":"Ventas","user":"ANA","host":"ibmi",)"
                                R"("askedAt":"2024-05-06T07:30:15.25+01:00","question":)"))
        << line.toStdString();

    // An answer set to null is left out in the same way as queries that were never set.
    const QByteArray sparse
        = AgentHistoryStore::Serialize(RunOf(QStringLiteral("r2"), At(2024, 5, 6, 7)).WithAnswer(QString()));
    EXPECT_FALSE(sparse.contains("\"answer\""));
    EXPECT_FALSE(sparse.contains("\"queries\""));
    const std::optional<StoredAgentRun> back = AgentHistoryStore::Deserialize(sparse);
    ASSERT_TRUE(back);
    // QString equality does not tell null from empty, hence the separate isNull check. Texts left
    // out of the line come back non-null, while queries come back as no list at all.
    EXPECT_EQ(back->Answer(), QStringLiteral(""));
    EXPECT_FALSE(back->Answer().isNull());
    EXPECT_EQ(back->Model(), QStringLiteral(""));
    EXPECT_FALSE(back->Queries());

    // Blank text, cut-off JSON, JSON that is not an object, and a known key holding the wrong type
    // all give no run.
    for (const char* bad : {"", "   ", "{", "[1]", "null", R"({"id": 5})", R"({"id": "x", "durationMs": "5"})"})
        EXPECT_FALSE(AgentHistoryStore::Deserialize(QString::fromLatin1(bad))) << bad;
    // An object with only unknown keys is still a run, with its fields at their defaults: a null
    // id and the zero date.
    const std::optional<StoredAgentRun> minimal = AgentHistoryStore::Deserialize(QStringLiteral(R"({"other": 1})"));
    ASSERT_TRUE(minimal);
    EXPECT_TRUE(minimal->Id().isNull());
    EXPECT_EQ(minimal->AskedAt(), ZeroDateTime());
}

TEST_F(AgentHistoryStoreTest, LoadAllGivesTheNewestMonthFirstUpToTheLimit)
{
    const AgentHistoryStore store = Store();
    // The folder does not exist yet, and that reads as no history rather than an error.
    EXPECT_TRUE(store.LoadAll(QStringLiteral(""), 10).isEmpty());
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(store.Save(RunOf(QStringLiteral("april-%1").arg(i), At(2024, 4, 1 + i, 8))));
    // Even days belong to agent-1 and odd days to agent-2, while all ten April runs belong to
    // agent-1. The counts further down rest on this split.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(store.Save(RunOf(QStringLiteral("may-%1").arg(i), At(2024, 5, 1 + i, 8),
            i % 2 == 0 ? QStringLiteral("agent-1") : QStringLiteral("agent-2"))));
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files),
        (QStringList{QStringLiteral("2024-04.jsonl"), QStringLiteral("2024-05.jsonl")}));

    // Twelve crosses the month border: all ten May runs, then the two latest of April.
    const QList<StoredAgentRun> twelve = store.LoadAll(QStringLiteral(""), 12);
    EXPECT_EQ(Ids(twelve),
        (QStringList{QStringLiteral("may-9"), QStringLiteral("may-8"), QStringLiteral("may-7"), QStringLiteral("may-6"),
            QStringLiteral("may-5"), QStringLiteral("may-4"), QStringLiteral("may-3"), QStringLiteral("may-2"),
            QStringLiteral("may-1"), QStringLiteral("may-0"), QStringLiteral("april-9"), QStringLiteral("april-8")}));
    EXPECT_EQ(Ids(store.LoadAll(QStringLiteral("agent-2"), 500)),
        (QStringList{QStringLiteral("may-9"), QStringLiteral("may-7"), QStringLiteral("may-5"), QStringLiteral("may-3"),
            QStringLiteral("may-1")}));
    // Ten from April plus the five even ones from May make 15.
    EXPECT_EQ(store.LoadAll(QStringLiteral("agent-1"), 500).size(), 15);
    EXPECT_EQ(store.LoadAll(QStringLiteral(""), 500).size(), 20);
    // A limit of 0 still gives one run, here the newest of agent-1.
    EXPECT_EQ(Ids(store.LoadAll(QStringLiteral("agent-1"), 0)), QStringList{QStringLiteral("may-8")});
    // A null agent id is a caller's error and throws.
    EXPECT_THROW(store.LoadAll(QString(), 1), platform::ArgumentNullError);
}

// A month holding one line far beyond any run's still gives its other runs; a run that
// would need such a line is not saved.
TEST_F(AgentHistoryStoreTest, ALineBeyondTheBoundIsSkippedAndNeverWritten)
{
    const AgentHistoryStore store = Store();
    ASSERT_TRUE(store.Save(RunOf(QStringLiteral("before"), At(2024, 4, 1, 8))));
    const QString path = store.GetRunPath(At(2024, 4, 1, 8));
    {
        // The inner scope closes the file, so the long line is flushed to disk before the next
        // Save appends.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        // The filler alone is as long as the bound, so the JSON around it pushes the line past it.
        file.write("{\"id\":\"huge\",\"question\":\"" + QByteArray(AgentHistoryStore::MaxLineBytes, 'q') + "\"}\n");
    }
    ASSERT_TRUE(store.Save(RunOf(QStringLiteral("after"), At(2024, 4, 2, 8))));
    // Runs on both sides of the long line come back, so the reader finds the next line start after
    // skipping it.
    EXPECT_EQ(
        Ids(store.LoadAll(QStringLiteral(""), 10)), (QStringList{QStringLiteral("after"), QStringLiteral("before")}));

    // Taken before the refused Save, so that even a partly written line would show as a changed
    // size.
    const qint64 size = QFileInfo(path).size();
    StoredAgentRun huge(QStringLiteral("huge"), QStringLiteral("agent-1"), QStringLiteral("Ventas"),
        QStringLiteral("ANA"), QStringLiteral("ibmi"), At(2024, 4, 3, 8),
        QString(AgentHistoryStore::MaxLineBytes, u'q'));
    EXPECT_FALSE(store.Save(huge));
    EXPECT_EQ(QFileInfo(path).size(), size);
}

TEST_F(AgentHistoryStoreTest, ARatingKeepsEveryOtherLineByteForByte)
{
    const AgentHistoryStore store = Store();
    const QDateTime asked = At(2024, 6, 1, 9);
    const QString path = store.GetRunPath(asked);
    // The test writes the month file itself, before any Save could have made the folder.
    ASSERT_TRUE(QDir().mkpath(Folder()));
    const QByteArray first = AgentHistoryStore::Serialize(RunOf(QStringLiteral("one"), asked));
    const QByteArray second = AgentHistoryStore::Serialize(RunOf(QStringLiteral("two"), asked));
    // Valid JSON, but spaced as Serialize would not write it and with a key of its own. Parsing
    // and writing it back would change its bytes.
    const QByteArray foreign = R"({"id": "three",   "note": "spaced out"})";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Five lines: a run, a blank one, broken JSON, the foreign one ending in \r\n, and the run to
    // be rated. A rewrite has to carry the first four over untouched, line endings included.
    file.write(first + "\n   \n{\"id\": \"broken\n" + foreign + "\r\n" + second + "\n");
    file.close();

    // "one" and "two" share the same time, and "three" has none, so the order comes from the
    // position in the file, last line first.
    EXPECT_EQ(Ids(store.LoadAll(QStringLiteral(""), 10)),
        (QStringList{QStringLiteral("two"), QStringLiteral("three"), QStringLiteral("one")}));
    EXPECT_FALSE(store.Update(QStringLiteral("missing"), asked, RunRating::Helpful));
    // The time picks the month file. "one" exists, but asking with a July time looks in another
    // file and finds nothing.
    EXPECT_FALSE(store.Update(QStringLiteral("one"), At(2024, 7, 1, 9), RunRating::Helpful));
    ASSERT_TRUE(store.Update(QStringLiteral("two"), asked, RunRating::Helpful));
    const QByteArray rated
        = AgentHistoryStore::Serialize(RunOf(QStringLiteral("two"), asked).WithRating(RunRating::Helpful));
    EXPECT_EQ(ReadFile(path), first + "\n   \n{\"id\": \"broken\n" + foreign + "\r\n" + rated + "\n");
    EXPECT_EQ(store.LoadAll(QStringLiteral(""), 1).first().Rating(), RunRating::Helpful);
    // Hidden entries are listed too, so a temporary or lock file left beside the month file would
    // fail this.
    EXPECT_EQ(QDir(Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList{QStringLiteral("2024-06.jsonl")});
}

TEST_F(AgentHistoryStoreTest, ASaveAfterAHalfWrittenLineStartsOnALineOfItsOwn)
{
    const AgentHistoryStore store = Store();
    const QDateTime asked = At(2024, 6, 1, 9);
    ASSERT_TRUE(QDir().mkpath(Folder()));
    QFile file(store.GetRunPath(asked));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // No line end follows the cut text. Appending straight after it would join both into one
    // unreadable line and lose the new run as well.
    file.write(R"({"id": "cut", "agentId": "agen)");
    file.close();
    ASSERT_TRUE(store.Save(RunOf(QStringLiteral("whole"), asked)));
    EXPECT_EQ(Ids(store.LoadAll(QStringLiteral(""), 10)), QStringList{QStringLiteral("whole")});
}

TEST_F(AgentHistoryStoreTest, ARewriteCutShortByAFileSizeLimitLeavesTheMonthFile)
{
    const AgentHistoryStore store = Store();
    const QDateTime asked = At(2024, 6, 1, 9);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(store.Save(RunOf(QStringLiteral("run-%1").arg(i), asked)));
    const QString path = store.GetRunPath(asked);
    const QByteArray before = ReadFile(path);
    // The file must be larger than the 4096 bytes allowed below, otherwise the rewrite could
    // finish and the test would prove nothing.
    ASSERT_GT(before.size(), 4096);

    // The limit applies to a whole process, so the rating runs in a child and the test itself
    // stays unlimited.
    QProcess tool;
    // Runs in the child before the tool starts. Going over the size limit raises SIGXFSZ, which
    // would kill the process; an ignored signal stays ignored in the started program, so there the
    // write fails with an error the tool can report through its exit code.
    tool.setChildProcessModifier([] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    // The time argument is the text form of At(2024, 6, 1, 9), so the tool opens the same month
    // file the runs were saved to.
    tool.start(QStringLiteral(PILOT_STORE_TOOL),
        {QStringLiteral("rate"), Folder(), QStringLiteral("run-3"), QStringLiteral("2024-06-01T09:30:15.25+01:00"),
            QStringLiteral("1")});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 2) << tool.readAllStandardError().toStdString();
    // The failed rewrite leaves the old contents whole, and the listing after it shows no partial
    // copy left behind.
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(QDir(Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList{QStringLiteral("2024-06.jsonl")});
    // Without the limit the same rating goes through.
    tool.setChildProcessModifier({});
    tool.start(QStringLiteral(PILOT_STORE_TOOL),
        {QStringLiteral("rate"), Folder(), QStringLiteral("run-3"), QStringLiteral("2024-06-01T09:30:15.25+01:00"),
            QStringLiteral("1")});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
}

// Each side has a store of its own, so only what the stores do on disk can keep an append from
// being lost under a rewrite. The appender writes run-0 to run-199 while this thread rates run-0
// to run-49.
TEST_F(AgentHistoryStoreTest, TwoStoresOnOneFolderLoseNoLineWhileOneAppendsAndTheOtherRates)
{
    const QDateTime asked = At(2024, 8, 1, 9);
    constexpr int Appended = 200;
    constexpr int Rated = 50;
    std::atomic<bool> appended{false};
    // The folder is copied into the thread, but the flag is held by reference, so the thread must
    // be joined before this function returns.
    std::thread appender([folder = Folder(), asked, &appended] {
        const AgentHistoryStore chat(folder);
        for (int i = 0; i < Appended; ++i)
            chat.Save(RunOf(QStringLiteral("run-%1").arg(i), asked));
        // Set after the last Save, so a reader that sees true knows that all appends have been
        // tried.
        appended = true;
    });
    const AgentHistoryStore window(Folder());
    int rated = 0;
    for (int i = 0; i < Rated; ++i) {
        // The run may not be there yet: ask again until it is, or until every run is there.
        for (;;) {
            // Read before Update, not after. Otherwise the appender could save the run and finish
            // between a failed Update and the check, and the loop would give up on a run that is
            // there.
            const bool last = appended;
            if (window.Update(QStringLiteral("run-%1").arg(i), asked, RunRating::Helpful)) {
                ++rated;
                break;
            }
            if (last)
                break;
            std::this_thread::yield();
        }
    }
    // Both writers are done from here on, so the file can be read without racing.
    appender.join();
    EXPECT_EQ(rated, Rated);

    const QByteArray contents = ReadFile(window.GetRunPath(asked));
    // Exactly one line end per appended run: no line lost, doubled or split by a rewrite.
    EXPECT_EQ(contents.count('\n'), Appended);
    const QList<StoredAgentRun> runs = window.LoadAll(QStringLiteral(""), 1000);
    ASSERT_EQ(runs.size(), Appended);
    int helpful = 0;
    for (const StoredAgentRun& run : runs)
        helpful += run.Rating() == RunRating::Helpful ? 1 : 0;
    // Catches a rating that Update reported as written but a later rewrite dropped.
    EXPECT_EQ(helpful, Rated);
}

TEST_F(AgentHistoryStoreTest, PythonReadsEveryMonthFileAsJsonLines)
{
    const AgentHistoryStore store = Store();
    // The answer holds a line break and U+2028, which some readers also take as a line end.
    // Another JSON reader has to see one value per line all the same.
    ASSERT_TRUE(store.Save(
        RunOf(QStringLiteral("a"), At(2024, 1, 5, 8)).WithAnswer(QStringLiteral("Línea 1\nLínea 2 \u2028 fin"))));
    ASSERT_TRUE(store.Save(RunOf(QStringLiteral("b"), At(2024, 2, 5, 8))));
    ASSERT_TRUE(store.Save(RunOf(QStringLiteral("c"), At(2024, 2, 6, 8)).WithRating(RunRating::Helpful)));
    // Rewrites the February file, so the check covers a month that was only appended to and one
    // that was also rewritten.
    ASSERT_TRUE(store.Update(QStringLiteral("b"), At(2024, 2, 5, 8), RunRating::Unhelpful));
    const QStringList files = QDir(Folder()).entryList({QStringLiteral("*.jsonl")}, QDir::Files);
    ASSERT_EQ(files.size(), 2);
    for (const QString& name : files) {
        QProcess python;
        python.start(QStringLiteral("python3"),
            {QStringLiteral("-m"), QStringLiteral("json.tool"), QStringLiteral("--json-lines"),
                QDir(Folder()).filePath(name)});
        // Needs python3 on the path. The tool exits with a non-zero code when a line does not
        // parse, and its error text is then part of the failure message.
        ASSERT_TRUE(python.waitForFinished(30000));
        EXPECT_EQ(python.exitCode(), 0) << name.toStdString() << ": " << python.readAllStandardError().toStdString();
    }
}

} // namespace
