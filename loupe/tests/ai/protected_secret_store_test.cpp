/*
 * Checks that named secrets are stored sealed in a JSON file, and that damage, failed writes and
 * concurrent writers do not lose them. The fixture gives each test a temporary folder, opens a key
 * ring over it and builds stores on that ring; the tests then read or rewrite the files directly
 * to see what a store really wrote. Stores share nothing but these files, so a second store or the
 * helper process sees a change only once it is on disk. The keys have to be opened before a store
 * can seal anything; a store without a usable key reports a notice and refuses to write.
 */
#include "loupe/ai/ai_settings_store.h"
#include "loupe/ai/protected_secret_store.h"
#include "loupe/ai/secret_sealer.h"
#include "loupe/ai/secret_vault.h"

#include "platform/json.h"
#include "testsupport/tasks.h"
#include "testsupport/unusable_files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/resource.h>

using loupe::ProtectedSecretStore;
using loupe::SecretKeyRing;
using loupe::SecretVault;

namespace {

// Mixes ASCII with characters of two and three bytes, 21 bytes in UTF-8, so a wrong text encoding
// on either side would show.
const QString TestSecret = QStringLiteral("sk-test-\u00e9\u6f22\u5b57-1234");

// Each test gets a new folder, so no key or secret passes from one test to the next.
class ProtectedSecretStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString Folder() const { return m_dir.path(); }
    QString SecretsPath() const { return m_dir.filePath(QStringLiteral("secrets.json")); }
    QString KeyPath() const { return m_dir.filePath(QStringLiteral("secrets.key")); }

    // Opens a new ring at each call. With the platform key store switched off, the key comes from
    // the key file in the folder: the first call creates it and later calls read the same key,
    // which is why a second store can open what the first one sealed.
    std::shared_ptr<const SecretKeyRing> Keys() const
    {
        SecretVault::Options options;
        options.folder = Folder();
        options.usePlatformKeyStore = false;
        return testsupport::Run(SecretVault::OpenAsync(options));
    }
    // A new store with its own ring at each call. A value read through it must have come from the
    // disk, not from the memory of the store that set it.
    ProtectedSecretStore Store() const { return ProtectedSecretStore(SecretsPath(), Keys()); }

    // A file that cannot be opened reads as empty, so a missing file and an empty one look alike
    // here; tests that need the difference ask for existence.
    QByteArray ReadFile(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Writes in place, past the store and its locking. The file is closed, and so flushed, when
    // the helper returns.
    void WriteFile(const QString& path, const QByteArray& bytes) const
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // The raw entries, still sealed and in Base64, as they stand in the file.
    platform::Json Entries() const { return platform::ParseJson(ReadFile(SecretsPath())); }
    void WriteEntries(const platform::Json& entries) const { WriteFile(SecretsPath(), platform::DumpJson(entries)); }

    // The tool in another process over the same folder.
    int Tool(
        const QStringList& arguments, QByteArray* output = nullptr, std::function<void()> childSetup = nullptr) const
    {
        // Returns the tool's exit code, -1 if it did not start or finish within a minute, and -2
        // if it crashed, so a test that expects 1 cannot mistake a crash for a reported failure.
        // The setup function runs in the child between fork and exec, where only async-signal-safe
        // calls are allowed.
        QProcess process;
        process.setProgram(QStringLiteral(SECRET_STORE_TOOL));
        process.setArguments(QStringList{Folder()} + arguments);
        if (childSetup)
            process.setChildProcessModifier(childSetup);
        process.start();
        if (!process.waitForFinished(60000))
            return -1;
        if (output)
            *output = process.readAllStandardOutput();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }

    // The permission bits in octal as text; 600 means that only the owner may read and write.
    QString Mode(const QString& path) const
    {
        QProcess stat;
        stat.start(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%a"), path});
        stat.waitForFinished(10000);
        return QString::fromLatin1(stat.readAllStandardOutput()).trimmed();
    }

    QTemporaryDir m_dir;
};

TEST_F(ProtectedSecretStoreTest, ASecretReadsBackThroughANewStoreAndNothingShowsItInTheClear)
{
    {
        // The inner scope ends this store before the next one opens, so the later reads cannot
        // rest on its memory.
        ProtectedSecretStore store = Store();
        EXPECT_EQ(store.Get(QStringLiteral("anthropic.key")), std::nullopt);
        EXPECT_FALSE(QFileInfo::exists(SecretsPath())); // nothing until the first change
        store.Set(QStringLiteral("anthropic.key"), TestSecret);
        // Names are case-sensitive: this must not overwrite the entry above.
        store.Set(QStringLiteral("Anthropic.Key"), QStringLiteral("other"));
        // Blanks are a value like any other; only an empty or absent value removes an entry.
        store.Set(QStringLiteral("blank"), QStringLiteral("   "));
        EXPECT_EQ(store.Get(QStringLiteral("anthropic.key")), TestSecret);
    }
    ProtectedSecretStore again = Store();
    EXPECT_EQ(again.Get(QStringLiteral("anthropic.key")), TestSecret);
    EXPECT_EQ(again.Get(QStringLiteral("Anthropic.Key")), QStringLiteral("other"));
    EXPECT_EQ(again.Get(QStringLiteral("blank")), QStringLiteral("   "));
    EXPECT_TRUE(again.Has(QStringLiteral("blank")));
    EXPECT_TRUE(again.Notice().IsEmpty());

    const QByteArray file = ReadFile(SecretsPath());
    EXPECT_FALSE(file.contains(TestSecret.toUtf8()));
    // Base64 alone would hide the text from the check above without protecting it, so that form is
    // looked for too.
    EXPECT_FALSE(file.contains(TestSecret.toUtf8().toBase64()));
    EXPECT_EQ(Mode(SecretsPath()), QStringLiteral("600"));
    EXPECT_EQ(Mode(KeyPath()), QStringLiteral("600"));
    EXPECT_EQ(ReadFile(KeyPath()).size(), SecretKeyRing::KeySize);

    // Removing: an empty value removes the entry; removing what is not there writes nothing.
    again.Set(QStringLiteral("anthropic.key"), QStringLiteral(""));
    EXPECT_FALSE(Entries().contains("anthropic.key"));
    // Compares the bytes of the whole file, so even a rewrite that kept the same entries but
    // changed their form would show.
    const QByteArray before = ReadFile(SecretsPath());
    again.Set(QStringLiteral("never-set"), std::nullopt);
    EXPECT_EQ(ReadFile(SecretsPath()), before);
}

TEST_F(ProtectedSecretStoreTest, EmptyingAMissingEntryOfAMissingFileWritesNothing)
{
    ProtectedSecretStore store = Store();
    store.Set(QStringLiteral("anthropic.key"), QStringLiteral(""));
    EXPECT_FALSE(QFileInfo::exists(SecretsPath()));
    // An empty name is refused as a caller's mistake, before anything is written.
    EXPECT_THROW(store.Set(QStringLiteral(""), QStringLiteral("x")), platform::ArgumentError);
}

TEST_F(ProtectedSecretStoreTest, ADifferentAesGcmImplementationOpensAnEntryWithTheKeyFile)
{
    Store().Set(QStringLiteral("anthropic.key"), TestSecret);
    // Spells out the sealed format: four marker bytes, one byte for the kind of key (2 is the key
    // file), a 12-byte nonce, then the ciphertext with its 16-byte tag. The 21-byte test secret
    // thus gives 5 + 12 + 21 + 16 = 54 bytes. The tag also covers a fixed text followed by the
    // entry's name. A change to any of these makes secrets already stored unreadable.
    const QString script = QStringLiteral(R"(
import base64, json, sys
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
key = open(sys.argv[1], 'rb').read()
blob = base64.b64decode(json.load(open(sys.argv[2]))['anthropic.key'])
assert blob[:4] == b'\0BS1' and blob[4] == 2, blob[:5]
aad = b'Bridge secret store v1' + 'anthropic.key'.encode()
sys.stdout.buffer.write(AESGCM(key).decrypt(blob[5:17], blob[17:], aad))
)");
    QProcess python;
    // With -c the script's own arguments start at sys.argv[1], here the key file and then the
    // secrets file. A failed assertion or a missing Python module gives an exit code other than 0.
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, KeyPath(), SecretsPath()});
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()), TestSecret);
}

TEST_F(ProtectedSecretStoreTest, AnEntryChangedOrMovedToAnotherNameReadsAsAbsent)
{
    Store().Set(QStringLiteral("anthropic.key"), TestSecret);
    const platform::Json original = Entries();
    const QByteArray sealed
        = QByteArray::fromBase64(QByteArray::fromStdString(original["anthropic.key"].get<std::string>()));

    // The whole content of the file for one case, and the name under which the store is asked for
    // it.
    struct Case {
        const char* name;
        platform::Json entries;
        const char* read;
    };
    std::vector<Case> cases;
    // Offset 5 is the first byte of the nonce, 17 the first of the ciphertext, and the last byte
    // belongs to the tag. Flipping one bit in any of them must make the authentication fail.
    for (const int offset : {5, 17, int(sealed.size()) - 1}) { // nonce, ciphertext, tag
        QByteArray flipped = sealed;
        flipped[offset] = char(flipped[offset] ^ 0x01);
        platform::Json entries = original;
        entries["anthropic.key"] = flipped.toBase64().toStdString();
        cases.push_back({"flipped byte", entries, "anthropic.key"});
    }
    // The sealed bytes are untouched, but the name is part of what the tag covers, so a value
    // cannot be passed off under another name.
    platform::Json renamed = platform::Json::object();
    renamed["anthropic.bearer"] = original["anthropic.key"];
    cases.push_back({"renamed", renamed, "anthropic.bearer"});
    platform::Json notBase64 = platform::Json::object();
    notBase64["anthropic.key"] = "%%% not base64 %%%";
    cases.push_back({"not Base64", notBase64, "anthropic.key"});
    // Only the byte naming the kind of key changes, so the store looks for a key that this ring
    // does not hold.
    QByteArray otherKey = sealed;
    otherKey[4] = char(1); // sealed under the key store's key, which is not open here
    platform::Json unavailable = platform::Json::object();
    unavailable["anthropic.key"] = otherKey.toBase64().toStdString();
    cases.push_back({"key not open", unavailable, "anthropic.key"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteEntries(c.entries);
        ProtectedSecretStore store = Store();
        EXPECT_EQ(store.Get(QString::fromLatin1(c.read)), std::nullopt);
        EXPECT_FALSE(store.Has(QString::fromLatin1(c.read)));
        // Another name's change leaves the entry that does not open as it was.
        store.Set(QStringLiteral("other"), QStringLiteral("x"));
        // A change rewrites the file, and an entry that does not open has to be carried over
        // unchanged. Dropping it would lose a secret whose key is merely not open at the moment.
        EXPECT_EQ(Entries()[c.read], c.entries[c.read]);
    }
}

TEST_F(ProtectedSecretStoreTest, AnOlderUnprotectedEntryIsReadOnceAndStoredSealed)
{
    // The older form is just the Base64 of the UTF-8 text, without marker, nonce or tag.
    platform::Json older = platform::Json::object();
    older["anthropic.key"] = TestSecret.toUtf8().toBase64().toStdString();
    WriteEntries(older);

    ProtectedSecretStore store = Store();
    // The read itself replaces the entry with a sealed one; no call to Set is needed.
    EXPECT_EQ(store.Get(QStringLiteral("anthropic.key")), TestSecret);
    const QByteArray stored
        = QByteArray::fromBase64(QByteArray::fromStdString(Entries()["anthropic.key"].get<std::string>()));
    EXPECT_TRUE(loupe::SecretSealer::LooksSealed(stored));
    EXPECT_FALSE(ReadFile(SecretsPath()).contains(TestSecret.toUtf8().toBase64()));
    // Reads the sealed form back through a new store, so the conversion is shown to have kept the
    // value.
    EXPECT_EQ(Store().Get(QStringLiteral("anthropic.key")), TestSecret);
}

TEST_F(ProtectedSecretStoreTest, ADamagedFileGivesAnEmptyStoreAndIsKeptAsideBeforeTheNextWrite)
{
    // An empty file, an entry that is not a string, an array instead of an object, and broken
    // JSON. The same folder serves all four, so each round also has to replace the .bad file of
    // the round before.
    for (const QByteArray& damaged :
        {QByteArray(""), QByteArray("{\"a\": 1}"), QByteArray("[\"a\"]"), QByteArray("{oops")}) {
        SCOPED_TRACE(damaged.toStdString());
        WriteFile(SecretsPath(), damaged);
        ProtectedSecretStore store = Store();
        EXPECT_EQ(store.Get(QStringLiteral("a")), std::nullopt);
        EXPECT_EQ(store.Notice().Key(), QString::fromLatin1(ProtectedSecretStore::FileDamagedKey));
        EXPECT_EQ(ReadFile(SecretsPath()), damaged); // reading moves nothing
        // The first change moves the damaged file aside and starts a new one, so its content can
        // still be recovered by hand.
        store.Set(QStringLiteral("b"), QStringLiteral("x"));
        EXPECT_EQ(ReadFile(SecretsPath() + QStringLiteral(".bad")), damaged);
        EXPECT_EQ(Store().Get(QStringLiteral("b")), QStringLiteral("x"));
    }
    // A JSON null counts as a file without entries, not as damage.
    WriteFile(SecretsPath(), "null");
    EXPECT_TRUE(Store().Notice().IsEmpty());
}

// What cannot be the secrets file gives an empty store with the notice, never a failure, and
// is kept aside before a secret is stored.
TEST_F(ProtectedSecretStoreTest, AFileThatIsNoUsableFileGivesAnEmptyStoreAndIsKeptAside)
{
    for (const auto& c : testsupport::UnusableFileCases) {
        if (!testsupport::Applies(c.kind))
            continue;
        SCOPED_TRACE(c.name);
        // What the last case left aside may be a file or a directory, and each of these calls
        // removes only one of the two. Without them the check below could meet the remains of
        // another case.
        QFile::remove(SecretsPath() + QStringLiteral(".bad"));
        QDir(SecretsPath() + QStringLiteral(".bad")).removeRecursively();
        ASSERT_TRUE(testsupport::MakeUnusableFile(SecretsPath(), c.kind));
        ProtectedSecretStore store = Store();
        EXPECT_EQ(store.Get(QStringLiteral("a")), std::nullopt);
        EXPECT_EQ(store.Notice().Key(), QString::fromLatin1(ProtectedSecretStore::FileDamagedKey));
        store.Set(QStringLiteral("b"), QStringLiteral("x"));
        EXPECT_TRUE(testsupport::IsUnusableFile(SecretsPath() + QStringLiteral(".bad"), c.kind));
        EXPECT_EQ(Store().Get(QStringLiteral("b")), QStringLiteral("x"));
        // Frees the path of the good file just written, so the next case can put its own unusable
        // file there.
        QFile::remove(SecretsPath());
    }
}

TEST_F(ProtectedSecretStoreTest, AKeyFileOfTheWrongSizeIsNeverReplacedAndNothingIsStored)
{
    // AES keys have 16, 24 or 32 bytes, so 31 can be no key.
    WriteFile(KeyPath(), QByteArray(31, 'k'));
    ProtectedSecretStore store = Store();
    EXPECT_EQ(store.Notice().Key(), QString::fromLatin1(SecretVault::KeyFileDamagedKey));
    // Caught by hand rather than with EXPECT_THROW, to look at the error itself: it has to name
    // the cause, and its text must not contain the secret.
    try {
        store.Set(QStringLiteral("anthropic.key"), TestSecret);
        ADD_FAILURE() << "stored without a key";
    } catch (const loupe::SecretStoreError& e) {
        EXPECT_EQ(e.UserMessage().Key(), QString::fromLatin1(SecretVault::KeyFileDamagedKey));
        EXPECT_FALSE(e.Message().contains(TestSecret));
    }
    // The key file stays as it was. Writing a new key over it would make every entry sealed under
    // the old one unreadable, even if the right file could still be restored.
    EXPECT_EQ(ReadFile(KeyPath()), QByteArray(31, 'k'));
    EXPECT_FALSE(QFileInfo::exists(SecretsPath()));
    // Before start-up opens the keys, stores refuse too.
    EXPECT_EQ(ProtectedSecretStore(SecretsPath(), std::make_shared<SecretKeyRing>()).Notice().Key(),
        QString::fromLatin1(SecretKeyRing::KeyNotOpenKey));
}

// Where no session bus can be reached, the key store is not asked: the bus libraries would only
// fork a process to try to start one, and the key file would seal all the same.
TEST_F(ProtectedSecretStoreTest, WithoutASessionBusTheKeyFileSealsAndTheKeyStoreIsNotAsked)
{
    // Looks for the library in this process's memory map, which on Linux lists every shared
    // library loaded so far.
    const auto mapped = [](const char* library) {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
    };
    // The environment belongs to the whole process, so it is saved and put back for later tests. A
    // nullopt marks a variable that was not set, which is not the same as one set to an empty
    // value.
    const QList<QByteArray> names{"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "DISPLAY"};
    QList<std::optional<QByteArray>> saved;
    for (const QByteArray& name : names)
        saved.append(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    // Without an address, the bus libraries look for a socket in the runtime folder, which is
    // pointed at a new empty one below; without DISPLAY they cannot find a bus through the X
    // server either.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DISPLAY");
    ASSERT_TRUE(QDir().mkpath(Folder() + QStringLiteral("/run")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Folder() + QStringLiteral("/run")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(Folder() + QStringLiteral("/cache")));
    // An earlier test in this process may have loaded the library already. The map then proves
    // nothing, and the last check is left out.
    const bool loadedBefore = mapped("libsecret");

    // Unlike Keys(), this leaves usePlatformKeyStore at its default, so the vault itself has to
    // decide not to ask.
    SecretVault::Options options;
    options.folder = Folder();
    const auto keys = testsupport::Run(SecretVault::OpenAsync(options));
    // Restored before the checks, so a failed one cannot leave the changed environment behind.
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (saved[i])
            qputenv(names[i], *saved[i]);
        else
            qunsetenv(names[i]);
    }
    EXPECT_EQ(keys->SealingKind(), loupe::SecretKeyKind::KeyFile);
    EXPECT_EQ(ReadFile(KeyPath()).size(), SecretKeyRing::KeySize);
    if (!loadedBefore) {
        EXPECT_FALSE(mapped("libsecret")) << "the key store was asked";
    }
}

TEST_F(ProtectedSecretStoreTest, StoresAndProcessesKeepEachOthersEntries)
{
    // Both stores are open before either writes. The second must therefore merge its change into
    // the file as it is now; writing back only what it knew at the start would drop the first
    // one's entry.
    ProtectedSecretStore first = Store();
    ProtectedSecretStore second = Store();
    first.Set(QStringLiteral("one"), QStringLiteral("1"));
    second.Set(QStringLiteral("two"), QStringLiteral("2"));
    EXPECT_EQ(Store().Get(QStringLiteral("one")), QStringLiteral("1"));
    EXPECT_EQ(second.Get(QStringLiteral("one")), QStringLiteral("1"));

    // A secret set by another process reads back here, and ours there.
    ASSERT_EQ(Tool({QStringLiteral("set"), QStringLiteral("three"), TestSecret}), 0);
    EXPECT_EQ(Store().Get(QStringLiteral("three")), TestSecret);
    QByteArray output;
    ASSERT_EQ(Tool({QStringLiteral("get"), QStringLiteral("one")}, &output), 0);
    EXPECT_EQ(output, QByteArray("1"));

    // Two processes setting 100 names each, at the same time.
    QList<QProcess*> writers;
    // Both processes are started before either is waited for, so their writes overlap. Each Set
    // reads the file, changes it and writes it back; without a lock held across all three steps,
    // one process would overwrite names the other had just added.
    for (const char* prefix : {"a", "b"}) {
        auto* process = new QProcess;
        process->start(QStringLiteral(SECRET_STORE_TOOL),
            {Folder(), QStringLiteral("set-many"), QString::fromLatin1(prefix), QStringLiteral("100")});
        writers << process;
    }
    for (QProcess* process : writers) {
        EXPECT_TRUE(process->waitForFinished(120000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
        delete process;
    }
    // The names one, two and three from above, and 100 from each process: 203 entries, none lost.
    EXPECT_EQ(Entries().size(), 3u + 200u);
    EXPECT_EQ(Store().Get(QStringLiteral("b99")), QStringLiteral("value-99"));
}

// A store made at start-up (the analysis panels' own) reads what another store saved later,
// with no restart: a key saved and then emptied, here and in another process.
TEST_F(ProtectedSecretStoreTest, AStoreOpenedEarlierReadsWhatAnotherSavedSince)
{
    // Const, so Get has to notice a changed file without any call that modifies the store.
    const ProtectedSecretStore early = Store();
    EXPECT_EQ(early.Get(QStringLiteral("anthropic.key")), std::nullopt);
    ProtectedSecretStore panel = Store();
    panel.Set(QStringLiteral("anthropic.key"), TestSecret);
    EXPECT_EQ(early.Get(QStringLiteral("anthropic.key")), TestSecret);
    // A removal has to reach the earlier store as well; a value it remembers must not outlive the
    // entry.
    panel.Set(QStringLiteral("anthropic.key"), std::nullopt);
    EXPECT_EQ(early.Get(QStringLiteral("anthropic.key")), std::nullopt);
    ASSERT_EQ(Tool({QStringLiteral("set"), QStringLiteral("anthropic.key"), QStringLiteral("sk-other")}), 0);
    EXPECT_EQ(early.Get(QStringLiteral("anthropic.key")), QStringLiteral("sk-other"));

    // Damaged since: what was read stays readable until a change sets the file aside.
    WriteFile(SecretsPath(), "{ not json");
    EXPECT_EQ(early.Get(QStringLiteral("anthropic.key")), QStringLiteral("sk-other"));
}

TEST_F(ProtectedSecretStoreTest, AWriteThatFailsLeavesBothFilesAsTheyWere)
{
    // Both files are first written without a limit, so there is something good to lose when the
    // later saves fail.
    ASSERT_EQ(Tool({QStringLiteral("save-settings"), QStringLiteral("claude-opus-4")}), 0);
    ASSERT_EQ(Tool({QStringLiteral("set"), QStringLiteral("anthropic.key"), TestSecret}), 0);
    const QString settingsPath = m_dir.filePath(QString::fromLatin1(loupe::AiSettingsStore::FileName));
    const QByteArray settingsBefore = ReadFile(settingsPath);
    const QByteArray secretsBefore = ReadFile(SecretsPath());
    // The settings have to be larger than the limit set below; a smaller file could be saved
    // within it and the failure would not happen.
    ASSERT_GT(settingsBefore.size(), 300);

    // The child may write files of at most 300 bytes: enough for the lock, not for the saves.
    const auto limited = [] {
        ::signal(SIGXFSZ, SIG_IGN);
        // The limit and the ignored signal both survive the exec into the tool. With SIGXFSZ
        // ignored, a write beyond 300 bytes fails with an error the tool can handle instead of
        // killing it.
        const rlimit limit{300, 300};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    // 400 characters cannot fit into 300 bytes in any encoding, so this save must fail. Exit code
    // 1 is the tool reporting that; a crash would give -2.
    EXPECT_EQ(Tool({QStringLiteral("set"), QStringLiteral("anthropic.key"), QString(400, QLatin1Char('z'))}, nullptr,
                  limited),
        1);
    EXPECT_EQ(Tool({QStringLiteral("save-settings"), QString(400, QLatin1Char('m'))}, nullptr, limited), 1);
    EXPECT_EQ(ReadFile(SecretsPath()), secretsBefore);
    EXPECT_EQ(ReadFile(settingsPath), settingsBefore);
    // The settings, the secrets and the key: the failed saves leave no half-written file listed
    // beside them.
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files).size(), 3)
        << QDir(Folder()).entryList(QDir::Files).join(' ').toStdString();
    // The old secret still opens, so the key file came through as well.
    EXPECT_EQ(Store().Get(QStringLiteral("anthropic.key")), TestSecret);
}

} // namespace
