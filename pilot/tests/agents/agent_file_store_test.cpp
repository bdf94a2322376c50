// The agents folder: saves, listing, file names, and what a save leaves when it cannot finish.

#include "agent_fixtures.h"

#include "pilot/agents/agent_file_format.h"
#include "pilot/agents/agent_file_store.h"
#include "pilot/agents/json_fields.h"

#include "platform/errors.h"
#include "platform/folders.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

using namespace pilot;

// Gives each test a temporary folder of its own, with the agents folder two levels below it and
// not yet created. Store() builds a new store per call, so what one store saves and another loads
// must have gone through the disk.
class AgentFileStoreTest : public ::testing::Test {
protected:
    QString Folder() const { return m_dir.filePath(QStringLiteral("nested/agents")); }
    AgentFileStore Store() const { return AgentFileStore(Folder()); }
    // Hidden entries are included so that a temporary file left behind under a dotted name is
    // counted too.
    QStringList Entries() const
    {
        return QDir(Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // Removes the folder and all its content when the test ends.
    QTemporaryDir m_dir;
};

TEST_F(AgentFileStoreTest, TheFolderIsTheDefaultOneOrExactlyTheGivenOne)
{
    EXPECT_EQ(AgentFileStore().Folder(), QDir(platform::ApplicationDataFolder()).filePath(QStringLiteral("Agents")));
    // Null selects the default folder, but a single blank, as the next line shows, is a given path
    // and is used unchanged.
    EXPECT_EQ(AgentFileStore(QString()).Folder(), AgentFileStore::DefaultFolder());
    EXPECT_EQ(AgentFileStore(QStringLiteral(" ")).Folder(), QStringLiteral(" "));
    EXPECT_EQ(Store().Folder(), Folder());
    // Making a store and asking for its folder must create nothing on disk; that is left to the
    // first save.
    EXPECT_FALSE(QFileInfo::exists(Folder()));
}

TEST_F(AgentFileStoreTest, ASaveIntoAMissingFolderCreatesItAndLeavesNoTemporaryFile)
{
    const AgentDefinition agent = pilottest::FullDefinition();
    const QString path = Store().Save(agent);
    EXPECT_EQ(path, QDir(Folder()).filePath(agent.Id() + QStringLiteral(".json")));
    // Exactly one entry: neither a temporary file nor any other by-product may stay beside the
    // agent.
    EXPECT_EQ(Entries(), QStringList{agent.Id() + QStringLiteral(".json")});
    // The file holds the serialized text as UTF-8 with nothing before or after it.
    EXPECT_EQ(pilottest::ReadFile(path), AgentFileFormat::Serialize(agent).toUtf8());
    const AgentLoadResult loaded = Store().Load(agent.Id());
    ASSERT_TRUE(loaded.Succeeded());
    EXPECT_EQ(*loaded.Agent(), agent);
    // A second save of the same agent replaces its file.
    Store().Save(agent.WithName(QStringLiteral("Renamed")));
    EXPECT_EQ(Store().Load(agent.Id()).Agent()->Name(), QStringLiteral("Renamed"));
    EXPECT_EQ(Entries().size(), 1);
}

TEST_F(AgentFileStoreTest, LoadAllReadsTheGoodFilesAndNamesTheOthers)
{
    const AgentFileStore store = Store();
    // The offsets are in minutes: this one is 10:00 UTC, while 09:00 at -120 below is 11:00 UTC.
    // Sorting by the clock reading would put the two in the wrong order.
    const AgentDefinition older
        = AgentDefinition(QStringLiteral("older")).WithModifiedAt(pilottest::At("2024-01-01T10:00:00", 0));
    // Later as an instant, though its clock reads earlier.
    const AgentDefinition newer
        = AgentDefinition(QStringLiteral("newer")).WithModifiedAt(pilottest::At("2024-01-01T09:00:00", -120));
    store.Save(older);
    store.Save(newer);
    const QDir folder(Folder());
    // Two files that match by name and cannot be loaded, one without content and one of a later
    // format version; both have to be reported.
    pilottest::WriteFile(folder.filePath(QStringLiteral("empty.json")), QByteArray());
    pilottest::WriteFile(
        folder.filePath(QStringLiteral("future.json")), R"({"formatVersion": 2, "agent": {"id": "future"}})");
    // Valid content under names that must not be picked up. The extension is matched in lower case
    // only, so upper.JSON is passed over without being listed as failed.
    pilottest::WriteFile(folder.filePath(QStringLiteral("notes.txt")), AgentFileFormat::Serialize(older).toUtf8());
    pilottest::WriteFile(folder.filePath(QStringLiteral("upper.JSON")), AgentFileFormat::Serialize(older).toUtf8());
    // Neither a subfolder nor a folder whose name ends in .json is read, and the latter does not
    // count as a failed file.
    ASSERT_TRUE(folder.mkpath(QStringLiteral("sub")));
    ASSERT_TRUE(folder.mkpath(QStringLiteral("dir.json")));
    pilottest::WriteFile(folder.filePath(QStringLiteral("sub/inner.json")), AgentFileFormat::Serialize(older).toUtf8());

    const AgentFolderLoadResult result = store.LoadAll();
    ASSERT_EQ(result.Definitions().size(), 2);
    // The most recently modified agent comes first.
    EXPECT_EQ(result.Definitions()[0].Id(), QStringLiteral("newer"));
    EXPECT_EQ(result.Definitions()[1].Id(), QStringLiteral("older"));
    // Failed files are given by full path and in the order of their names.
    EXPECT_EQ(result.FailedFiles(),
        (QStringList{folder.filePath(QStringLiteral("empty.json")), folder.filePath(QStringLiteral("future.json"))}));

    // A folder that does not exist gives an empty result and no error, as it does before the first
    // save.
    EXPECT_EQ(AgentFileStore(m_dir.filePath(QStringLiteral("missing"))).LoadAll(), AgentFolderLoadResult({}, {}));
}

TEST_F(AgentFileStoreTest, OnlyRegularFilesUnderTheBoundAreRead)
{
    const AgentFileStore store = Store();
    store.Save(AgentDefinition(QStringLiteral("good")));
    const QDir folder(Folder());
    // The link has an ordinary name but leads to a device that never reaches an end of file, so a
    // reader that trusted the name would go on reading without limit.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), folder.filePath(QStringLiteral("zero.json"))));
    QFile large(folder.filePath(QStringLiteral("large.json")));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    // Sets the length one byte over the bound without writing the content.
    ASSERT_TRUE(large.resize(AgentFileStore::MaxFileBytes + 1));
    // Closed before the store looks at it, so that the test no longer holds the file open.
    large.close();

    const AgentFolderLoadResult result = store.LoadAll();
    EXPECT_EQ(result.Definitions().size(), 1);
    EXPECT_EQ(result.FailedFiles(),
        (QStringList{folder.filePath(QStringLiteral("large.json")), folder.filePath(QStringLiteral("zero.json"))}));
    // Loading one file by identifier applies the same checks as loading the folder, and here also
    // tells which one failed.
    EXPECT_EQ(store.Load(QStringLiteral("zero")).Error().Key(), QString::fromLatin1(AgentFileStore::FileNotRegularKey));
    EXPECT_EQ(store.Load(QStringLiteral("large")).Error(),
        platform::LocalizedMessage::Create(QString::fromLatin1(AgentFileStore::FileTooLargeKey),
            {folder.filePath(QStringLiteral("large.json")), qint32(16)}));
}

// Bytes that are no UTF-8 are refused with their own message rather than read with
// replacement characters a save would write back; a field far beyond any agent's is damage.
TEST_F(AgentFileStoreTest, AFileOfInvalidTextOrAHugeFieldIsRefusedAndKept)
{
    const AgentFileStore store = Store();
    // The name is stored as plain text in the file, so the bytes can be replaced below without
    // touching the JSON around them.
    store.Save(AgentDefinition(QStringLiteral("latin"), QStringLiteral("Ventas")));
    const QString path = QDir(Folder()).filePath(QStringLiteral("latin.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    // The literal is split because a hex escape takes every hex digit that follows, so the "a"
    // would otherwise become part of it. In UTF-8 the byte F1 opens a sequence of four bytes, and
    // "a" cannot continue it, so the text is invalid while the JSON syntax stays intact.
    bytes.replace("Ventas",
        "Ca\xf1"
        "a"); // ISO-8859-1, not UTF-8
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    EXPECT_EQ(store.Load(QStringLiteral("latin")).Error(),
        platform::LocalizedMessage::Create(QString::fromLatin1(AgentFileStore::FileNotTextKey), {path}));
    // Refusing the file must leave its bytes as they were, so the content can still be recovered.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    file.close();

    // Tests the bound from both sides: a field of exactly the maximum loads and one byte more is
    // refused. The letter is ASCII, so characters and bytes count the same.
    for (const qsizetype size : {detail::MaxTextFieldBytes, detail::MaxTextFieldBytes + 1}) {
        SCOPED_TRACE(size);
        // Saving does not apply this bound, so the overlong field reaches the disk and the refusal
        // has to come from the load. The second pass replaces the file of the first.
        store.Save(AgentDefinition(QStringLiteral("long"), QString(size, u'n')));
        const AgentLoadResult loaded = store.Load(QStringLiteral("long"));
        EXPECT_EQ(loaded.Succeeded(), size == detail::MaxTextFieldBytes);
        if (!loaded.Succeeded()) {
            EXPECT_EQ(loaded.Error().Key(), QString::fromLatin1(AgentFileFormat::FileUnreadableKey));
        }
    }
}

TEST_F(AgentFileStoreTest, SafeFileNames)
{
    const struct {
        QString id;
        QString safe;
    } cases[] = {
        {QStringLiteral("ab/cd:ef"), QStringLiteral("abcdef")},
        {QStringLiteral("a-b_c.d e"), QStringLiteral("a-b_cde")},
        {QStringLiteral("Año-Ωμέγα-東京"), QStringLiteral("Año-Ωμέγα-東京")},
        {QStringLiteral("٣٤"), QStringLiteral("٣٤")},    // decimal digits of another script
        {QStringLiteral("Ⅻ½"), QStringLiteral("agent")}, // numbers that are no decimal digits
        {QStringLiteral("/:*"), QStringLiteral("agent")},
        {QStringLiteral("../.."), QStringLiteral("agent")},
        {QStringLiteral(""), QStringLiteral("agent")},
        {QString(), QStringLiteral("agent")},
    };
    // Letters and decimal digits of any script are kept, together with the hyphen and the
    // underscore; path separators, dots and blanks are dropped. When nothing is left, as with
    // "../..", the name becomes "agent", so an identifier can neither lead out of the folder nor
    // give an empty file name.
    for (const auto& row : cases)
        EXPECT_EQ(AgentFileStore::SafeFileName(row.id), row.safe) << row.id.toStdString();
    // A new identifier is a UUID without braces: 32 hex digits and 4 hyphens make 36 characters,
    // and the digit at index 14 is the version, 4 for a random one.
    const QString id = AgentFileStore::NewId();
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toLower());
    EXPECT_EQ(id[14], u'4');
    // New identifiers pass through unchanged, so the file name is the identifier itself and two of
    // them share no file.
    EXPECT_EQ(AgentFileStore::SafeFileName(id), id);
}

TEST_F(AgentFileStoreTest, TwoIdentifiersWithOneFileNameDoNotReplaceEachOther)
{
    const AgentFileStore store = Store();
    // Both identifiers lose their separator and become sales2024, so the second save aims at the
    // file of the first.
    const QString path = store.Save(AgentDefinition(QStringLiteral("sales/2024")).WithName(QStringLiteral("First")));
    const QByteArray before = pilottest::ReadFile(path);
    try {
        store.Save(AgentDefinition(QStringLiteral("sales:2024")).WithName(QStringLiteral("Second")));
        // Reached only when the save did not throw.
        ADD_FAILURE() << "the second agent replaced the first";
    } catch (const platform::InvalidOperationError& e) {
        // The message has to name both agents, the one that owns the file and the one refused,
        // since the file name alone cannot tell them apart.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("sales/2024"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("sales:2024"))) << e.Message().toStdString();
    }
    // The refusal has to come before anything is written: the old bytes are unchanged and no
    // second file appears.
    EXPECT_EQ(pilottest::ReadFile(path), before);
    EXPECT_EQ(Entries().size(), 1);
}

TEST_F(AgentFileStoreTest, LoadAndDeleteOfAnUnknownAgent)
{
    const AgentFileStore store = Store();
    // The error repeats the identifier as it was asked for, with its slash, and not the cleaned
    // file name.
    EXPECT_EQ(store.Load(QStringLiteral("no/such")).Error(),
        platform::LocalizedMessage::Create(
            QString::fromLatin1(AgentFileStore::AgentNotFoundKey), {QStringLiteral("no/such")}));
    // The agents folder does not exist yet at this point; deleting from it answers false and does
    // not fail.
    EXPECT_FALSE(store.Delete(QStringLiteral("nosuch")));
    store.Save(AgentDefinition(QStringLiteral("x")));
    EXPECT_TRUE(store.Delete(QStringLiteral("x")));
    EXPECT_FALSE(store.Delete(QStringLiteral("x")));
    EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(AgentFileStoreTest, ASaveCutShortByAFileSizeLimitLeavesTheOldFile)
{
    const AgentFileStore store = Store();
    const AgentDefinition agent = pilottest::FullDefinition();
    const QString path = store.Save(agent);
    const QByteArray before = pilottest::ReadFile(path);
    // Placed outside the agents folder, so that it is not counted among the entries at the end.
    const QString bigger = m_dir.filePath(QStringLiteral("bigger.json"));
    // The same identifier makes the tool replace the file saved above, and a description of 8000
    // characters takes the new text well past the limit of 4096 bytes.
    pilottest::WriteFile(bigger, AgentFileFormat::Serialize(agent.WithDescription(QString(8000, u'd'))).toUtf8());

    QProcess tool;
    // Runs in the child between fork and exec, so the limit holds for the tool alone and the test
    // process can still write. Only async-signal-safe calls belong here. Ignoring SIGXFSZ, which
    // lasts through exec, makes a write past the limit fail with an error; by default the signal
    // would end the tool before it could report or tidy up.
    tool.setChildProcessModifier([] {
        ::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit in bytes for any file the tool writes. Reading the larger input is
        // not affected.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    tool.start(QStringLiteral(PILOT_STORE_TOOL), {QStringLiteral("save-agent"), Folder(), bigger});
    ASSERT_TRUE(tool.waitForFinished(60000));
    // Exit code 1 is the tool's own report of the failed save.
    EXPECT_EQ(tool.exitCode(), 1) << tool.readAllStandardError().toStdString();
    // The old content has to be whole, which it could not be if the save had written straight into
    // the existing file.
    EXPECT_EQ(pilottest::ReadFile(path), before);
    // The partly written file must be gone as well, leaving only the old one.
    EXPECT_EQ(Entries(), QStringList{QFileInfo(path).fileName()});
}

} // namespace
