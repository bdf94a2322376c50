/*
 * Checks connection profiles and the store that keeps them in a JSON file. A profile is built from
 * connection options or With calls, and Normalize repairs some of its members, which loading does
 * as well. The store adds, replaces and deletes by name, ignoring case, and hands the list back
 * sorted. LoadAll also decides what happens to a file it can't use: it moves it to a .bad file
 * beside it, starts an empty list and leaves a notice, so the tests load before they look at
 * LoadNotice. When the move fails, later changes throw and the file stays where it is.
 */
#include "keel/settings/profile_store.h"

#include "printers.h"

#include "platform/errors.h"

#include <testsupport/golden_file.h>
#include <testsupport/unusable_files.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using keel::ConnectionOptions;
using keel::ConnectionProfile;
using keel::ProfileStore;

namespace {

// A null name is written as "<null>" because lists of QString compare a null and an empty text as
// equal, and the tests need to see which one they got.
QStringList NamesOf(const QList<ConnectionProfile>& profiles)
{
    QStringList names;
    for (const auto& p : profiles)
        names.append(p.Name().isNull() ? QStringLiteral("<null>") : p.Name());
    return names;
}

// GoogleTest makes a new fixture for each test, so each starts with an empty temporary folder that
// is deleted afterwards.
class ProfileStoreTest : public ::testing::Test {
protected:
    QString PathOf(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

    // The folder is made first, since opening a file for writing doesn't create it. The file
    // closes on return, so the bytes are on disk before a store reads them. A failed assertion
    // here leaves only this helper, not the test that called it.
    void Write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A file that can't be opened reads as empty bytes, the same as an empty file.
    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The full profile behind the golden file. Changing a value here means changing profiles.json
    // in the test data too, since it is compared both when written and when read.
    static ConnectionProfile Production()
    {
        const auto options = ConnectionOptions()
                                 .WithHost(QStringLiteral("ibmi.example"))
                                 .WithPort(992)
                                 .WithUseTls(true)
                                 .WithTerminalType(QStringLiteral("IBM-3477-FC"))
                                 .WithDeviceName(QStringLiteral("ADA01"))
                                 .WithUserName(QStringLiteral("ADA"))
                                 .WithCcsid(284)
                                 .WithKeepAlive(false);
        return ConnectionProfile::FromOptions(QStringLiteral("Production"), options)
            .WithDatabasePort(8472)
            .WithDatabaseLibrary(QStringLiteral("SALES"))
            .WithLanguage(keel::InterfaceLanguage::Spanish);
    }

    QTemporaryDir m_dir;
};

// The options carry a connect time-out of 3 seconds that the profile has no place for, so
// converting back gives the default time-out instead.
TEST(ConnectionProfile, FromOptionsTakesTheConnectionMembersOnly)
{
    const auto options = ConnectionOptions()
                             .WithHost(QStringLiteral("h"))
                             .WithPort(2323)
                             .WithAcceptAnyServerCertificate(true)
                             .WithDeviceName(QStringLiteral("DSP01"))
                             .WithConnectTimeout(std::chrono::seconds(3));
    const ConnectionProfile profile = ConnectionProfile::FromOptions(QStringLiteral(" Name "), options);
    EXPECT_EQ(profile.Name(), QStringLiteral(" Name "));
    EXPECT_EQ(profile.Port(), 2323);
    EXPECT_TRUE(profile.AcceptAnyServerCertificate());
    // The options know nothing of the database or the language, so these members keep the
    // profile's own defaults.
    EXPECT_EQ(profile.DatabaseKind(), QStringLiteral("Odbc"));
    EXPECT_EQ(profile.DatabasePort(), 8471);
    EXPECT_FALSE(profile.Language().has_value());
    // Back to options: everything but the connect time-out, which is not kept.
    EXPECT_EQ(profile.ToOptions(), options.WithConnectTimeout(ConnectionOptions().ConnectTimeout()));
}

// A null terminal type gets the default but an empty one is kept, while a blank database kind is
// replaced. Port 0 stays as the terminal port, yet as a database port it becomes 8471.
TEST(ConnectionProfile, NormalizeRepairsOnlyTheDatabaseMembersAndANullTerminalType)
{
    const ConnectionProfile broken = ConnectionProfile()
                                         .WithTerminalType(QString())
                                         .WithDatabaseKind(QStringLiteral("  "))
                                         .WithDatabaseOption(QString())
                                         .WithDatabaseLibrary(QString())
                                         .WithDatabaseExtra(QString())
                                         .WithPort(0);
    const ConnectionProfile repaired = broken.Normalize();
    EXPECT_EQ(repaired.TerminalType(), QString::fromLatin1(keel::DefaultTerminalType));
    EXPECT_EQ(repaired.DatabaseKind(), QStringLiteral("Odbc"));
    EXPECT_EQ(repaired.DatabaseOption(), QStringLiteral("Sql"));
    // The null library and extra text become empty texts. isNull is asked because comparing with
    // an empty text would also succeed for a null one.
    EXPECT_FALSE(repaired.DatabaseLibrary().isNull());
    EXPECT_FALSE(repaired.DatabaseExtra().isNull());
    EXPECT_EQ(repaired.Port(), 0) << "the terminal port is the form's to check";
    EXPECT_EQ(ConnectionProfile().WithTerminalType(QStringLiteral("")).Normalize().TerminalType(), QStringLiteral(""));

    // Database ports from 1 to 65535 are kept and others become 8471: 65535 stays, 70000 and -1
    // don't. The first pair spells out its type so that the bare braces after it can take the same
    // one.
    for (const auto& [stored, loaded] :
        {std::pair{0, 8471}, {-1, 8471}, {70000, 8471}, {1, 1}, {65535, 65535}, {443, 443}})
        EXPECT_EQ(ConnectionProfile().WithDatabasePort(stored).Normalize().DatabasePort(), loaded) << stored;
}

// Names that differ only in case are one profile to the store, but two profiles that differ only
// in case are not equal as records.
TEST(ConnectionProfile, EqualityIsCaseSensitiveAndSeesTheLanguagesPresence)
{
    const ConnectionProfile a = ConnectionProfile().WithDeviceName(QStringLiteral("dsp01"));
    EXPECT_NE(a, a.WithDeviceName(QStringLiteral("DSP01")));
    EXPECT_EQ(a, a.Clone());
    EXPECT_EQ(qHash(a), qHash(a.Clone()));
    EXPECT_NE(a, a.WithLanguage(keel::InterfaceLanguage::English));
    // The default library is empty and not null, so setting it to null makes a different profile.
    EXPECT_NE(a.WithDatabaseLibrary(QString()), a);
}

// Production is added first, yet lab comes first in the file because the store sorts by name.
// Writing and reading are each checked against the golden file, so an error made the same way in
// both can't cancel out.
TEST_F(ProfileStoreTest, WritesTheGoldenFileAndReadsItBack)
{
    ProfileStore store(PathOf(QStringLiteral("app/profiles.json")));
    store.Upsert(Production());
    store.Upsert(ConnectionProfile().WithName(QStringLiteral("lab")).WithHost(QStringLiteral("10.1.2.3")));
    EXPECT_TRUE(testsupport::MatchesGoldenFile(QStringLiteral("profiles.json"), Read(store.FilePath())));

    // This store points at the test data itself, so it must only load; an Upsert here would
    // overwrite the golden file.
    ProfileStore reader(testsupport::TestDataPath(QStringLiteral("profiles.json")));
    const QList<ConnectionProfile> loaded = reader.LoadAll();
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_EQ(loaded[0], ConnectionProfile().WithName(QStringLiteral("lab")).WithHost(QStringLiteral("10.1.2.3")));
    EXPECT_EQ(loaded[1], Production());
    EXPECT_TRUE(reader.LoadNotice().IsEmpty());
}

// A missing file isn't an error: loading gives no profiles, and deleting an unknown name returns
// false without writing. Even the folder "app" appears only with the first Upsert.
TEST_F(ProfileStoreTest, NoFileIsAnEmptyListAndNothingIsCreatedUntilAnUpsert)
{
    const QString path = PathOf(QStringLiteral("app/profiles.json"));
    ProfileStore store(path);
    EXPECT_TRUE(store.LoadAll().isEmpty());
    EXPECT_FALSE(store.Delete(QStringLiteral("any")));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).absolutePath()));

    store.Upsert(ConnectionProfile().WithName(QStringLiteral("one")));
    EXPECT_EQ(NamesOf(store.LoadAll()), QStringList{QStringLiteral("one")});
    // Only the file name is compared, as the folder depends on the user and the platform.
    EXPECT_EQ(QFileInfo(ProfileStore::DefaultFilePath()).fileName(), QStringLiteral("profiles.json"));
}

// Six calls leave five profiles: "alpha" replaces "ALPHA" and brings its own spelling with it.
TEST_F(ProfileStoreTest, UpsertReplacesNamesIgnoringCaseAndKeepsTheListSorted)
{
    ProfileStore store(PathOf(QStringLiteral("profiles.json")));
    for (const char* name : {"gamma", "beta", "ALPHA", "Alpha_2", "alpha", "AlphaZ"})
        store.Upsert(ConnectionProfile().WithName(QString::fromLatin1(name)));
    // Upper-cased ordinal order: '_' (0x5F) sorts after 'Z' (0x5A).
    EXPECT_EQ(NamesOf(store.LoadAll()),
        (QStringList{QStringLiteral("alpha"), QStringLiteral("AlphaZ"), QStringLiteral("Alpha_2"),
            QStringLiteral("beta"), QStringLiteral("gamma")}));

    // Delete ignores case as well. The second call finds the profile already gone and returns
    // false, which leaves four of the five.
    EXPECT_TRUE(store.Delete(QStringLiteral("GAMMA")));
    EXPECT_FALSE(store.Delete(QStringLiteral("gamma")));
    EXPECT_EQ(store.LoadAll().size(), 4);
}

// The null entry in the array is dropped. "b" and "B" are equal for sorting and keep the order of
// the file, and loading doesn't merge them, though an Upsert of either name would replace.
TEST_F(ProfileStoreTest, LoadSortsStablyWithNullNamesFirstAndNormalises)
{
    const QString path = PathOf(QStringLiteral("profiles.json"));
    Write(path, R"([
  {"name": "b", "host": "first b", "databasePort": 0, "databaseKind": " "},
  {"name": "B", "host": "second b"},
  null,
  {"name": "", "terminalType": ""},
  {"host": "nameless"}
])");
    ProfileStore store(path);
    const QList<ConnectionProfile> loaded = store.LoadAll();
    EXPECT_EQ(NamesOf(loaded),
        (QStringList{QStringLiteral("<null>"), QStringLiteral(""), QStringLiteral("b"), QStringLiteral("B")}));
    // The host shows which of the two equal names came first; "second b" here would mean that the
    // sort isn't stable.
    EXPECT_EQ(loaded[2].Host(), QStringLiteral("first b"));
    EXPECT_EQ(loaded[2].DatabasePort(), 8471);
    EXPECT_EQ(loaded[2].DatabaseKind(), QStringLiteral("Odbc"));
    // Missing members read as empty values: a missing port stays 0, a missing keep-alive false.
    EXPECT_EQ(loaded[3].Port(), 0);
    EXPECT_FALSE(loaded[3].KeepAlive());
    // A terminal type missing from the file reads as null and is repaired, while the one stored as
    // an empty text, checked next, is left empty.
    EXPECT_EQ(loaded[3].TerminalType(), QString::fromLatin1(keel::DefaultTerminalType));
    EXPECT_EQ(loaded[1].TerminalType(), QStringLiteral(""));
    EXPECT_FALSE(loaded[0].Language().has_value());

    // A null name is a name of its own: it does not match the empty one.
    EXPECT_TRUE(store.Delete(QString()));
    EXPECT_EQ(NamesOf(store.LoadAll()), (QStringList{QStringLiteral(""), QStringLiteral("b"), QStringLiteral("B")}));
}

// One wrong value is enough to refuse the whole file: no profile is taken from the readable part.
// The bytes are kept unchanged in .bad and the notice names that path.
TEST_F(ProfileStoreTest, ADamagedFileIsKeptAsBadAndTheListStartsEmpty)
{
    // Without golden data the truncated case would turn into a second empty file and test nothing
    // of its own.
    const QByteArray golden = testsupport::ReadTestData(QStringLiteral("profiles.json"));
    ASSERT_FALSE(golden.isEmpty());
    const struct {
        const char* what;
        QByteArray contents;
    } cases[] = {
        {"truncated", golden.left(golden.size() - 20)},
        {"a string where a number belongs", R"([{"name": "a", "port": "23"}])"},
        {"an object at the top", R"({"name": "a"})"},
        {"a text in the array", R"(["a"])"},
        {"a language by name", R"([{"name": "a", "language": "Spanish"}])"},
        {"an empty file", ""},
        {"a name longer than any stored value", R"([{"name": ")" + QByteArray(10 * 1024 * 1024, 'n') + R"("}])"},
    };
    for (const auto& c : cases) {
        const QString path = PathOf(QStringLiteral("profiles.json"));
        // Each round uses the same path, so the .bad file of the round before has to go first;
        // otherwise the checks below could read old bytes.
        QFile::remove(path + QStringLiteral(".bad"));
        Write(path, c.contents);
        // A new store for each case, so that no list or notice is carried over from the last one.
        ProfileStore store(path);
        // Loading is the step that moves the file aside and sets the notice, so it has to come
        // before the checks on either.
        EXPECT_TRUE(store.LoadAll().isEmpty()) << c.what;
        EXPECT_EQ(Read(path + QStringLiteral(".bad")), c.contents) << c.what;
        EXPECT_EQ(store.LoadNotice(),
            platform::LocalizedMessage::Create(QStringLiteral("ProfileFileDamaged"), {path + QStringLiteral(".bad")}))
            << c.what;

        // The next save starts a new file; the damaged one stays in .bad.
        store.Upsert(ConnectionProfile().WithName(QStringLiteral("fresh")));
        EXPECT_EQ(NamesOf(store.LoadAll()), QStringList{QStringLiteral("fresh")}) << c.what;
        EXPECT_EQ(Read(path + QStringLiteral(".bad")), c.contents) << c.what;
    }

    // A file holding just the JSON value null counts as an empty list, not as damage, so it gives
    // no notice.
    const QString path = PathOf(QStringLiteral("null.json"));
    Write(path, "null");
    ProfileStore store(path);
    EXPECT_TRUE(store.LoadAll().isEmpty());
    EXPECT_TRUE(store.LoadNotice().IsEmpty());
}

// Here the path itself is unusable, whatever its contents. The store treats it like a damaged file
// and moves it to .bad as it is, so the moved entry must still be of the same kind.
TEST_F(ProfileStoreTest, AFileThatIsNoUsableFileIsSetAsideAndTheListStartsEmpty)
{
    for (const auto& c : testsupport::UnusableFileCases) {
        if (!testsupport::Applies(c.kind))
            continue;
        SCOPED_TRACE(c.name);
        // Each case has a folder named after it, which keeps the .bad entry of one case out of the
        // way of the next.
        const QString path = PathOf(QString::fromLatin1(c.name) + QStringLiteral("/profiles.json"));
        ASSERT_TRUE(testsupport::MakeUnusableFile(path, c.kind, "[]"));
        ProfileStore store(path);
        EXPECT_TRUE(store.LoadAll().isEmpty());
        EXPECT_EQ(store.LoadNotice(),
            platform::LocalizedMessage::Create(QStringLiteral("ProfileFileDamaged"), {path + QStringLiteral(".bad")}));
        EXPECT_TRUE(testsupport::IsUnusableFile(path + QStringLiteral(".bad"), c.kind));
        // Kept aside, nothing is lost by a new list.
        store.Upsert(ConnectionProfile().WithName(QStringLiteral("new")));
        // A second store reads the list from disk, which shows that the profile was really written
        // and not just held by the first store.
        EXPECT_EQ(ProfileStore(path).LoadAll().size(), 1);
    }
}

// The .bad folder has something in it, so it can't simply be removed or replaced to make room.
// Loading still returns an empty list, but the store must not take that as leave to write a new
// file.
TEST_F(ProfileStoreTest, AnUnusableFileThatCannotBeMovedIsNeverReplaced)
{
    const QString path = PathOf(QStringLiteral("profiles.json"));
    ASSERT_TRUE(QDir().mkpath(path));                                  // a folder where the file belongs
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral(".bad/earlier"))); // and a .bad that cannot go
    ProfileStore store(path);
    EXPECT_TRUE(store.LoadAll().isEmpty());
    // The notice has another key than after a successful move, and its first argument is the
    // original path, because that is where the entry still is.
    EXPECT_EQ(store.LoadNotice().Key(), QStringLiteral("ProfileFileUnreadable"));
    EXPECT_EQ(store.LoadNotice().Arguments().value(0).toString(), path);
    EXPECT_THROW(store.Upsert(ConnectionProfile().WithName(QStringLiteral("other"))), platform::IoError);
    // Delete throws even though no such profile was loaded. With a file that is merely missing it
    // returns false; here the true contents are unknown, so it can't say that the name isn't
    // there.
    EXPECT_THROW(store.Delete(QStringLiteral("other")), platform::IoError);
    // After both refused changes, the folder at the path and the earlier .bad contents must still
    // be in place.
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral(".bad/earlier")));
}

} // namespace
