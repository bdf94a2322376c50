/*
 * Keeps named secrets in a JSON file whose values are Base64 text, sealed with a key ring, and
 * serves them from a copy in memory. A read compares the file's stamp with the remembered one and
 * parses the file again when they differ. A write goes through one path that takes a lock file,
 * reads the file afresh, applies the edit and replaces the file atomically, so several stores on
 * one path do not lose each other's entries. Entries in the older unsealed form are decoded into a
 * side table at reading and sealed at construction once a key allows it.
 */
#include "loupe/ai/protected_secret_store.h"

#include "loupe/ai/ai_settings_store.h"
#include "loupe/ai/secret_sealer.h"
#include "loupe/ai/secret_vault.h"

#include "keel/settings/stored_file.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStringDecoder>

#include <sys/stat.h>

namespace loupe {
namespace {

// Passed at each save, so a rewritten file comes out as mode 0600 whatever it had before.
constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

std::optional<QByteArray> DecodeBase64(const QString& text)
{
    // Strict decoding: a stray character rejects the whole text instead of being skipped. Empty
    // text would decode without error to no bytes, so it is turned away separately below.
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || text.isEmpty())
        return std::nullopt;
    return *decoded;
}

std::optional<QString> DecodeUtf8(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end count as an error; a stateful decoder would
    // hold it back, waiting for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The type has to be QString: decode() returns a lazy object, and hasError() means something
    // only after the conversion has run.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The text of an entry in the older unprotected form, or none.
std::optional<QString> OlderFormText(const QString& stored)
{
    // For example, "aGk=" decodes to "hi" and counts as older form if those bytes do not look
    // sealed. Bytes that are not valid UTF-8 yield none, so such an entry is never resealed.
    const std::optional<QByteArray> bytes = DecodeBase64(stored);
    if (!bytes || SecretSealer::LooksSealed(*bytes))
        return std::nullopt;
    return DecodeUtf8(*bytes);
}

// The inverse of what Get does: UTF-8, seal under the entry's name, then Base64 so that a JSON
// string can hold the bytes.
QString SealText(const SecretKeyRing& keys, const QString& name, const QString& value)
{
    return QString::fromLatin1(SecretSealer::Seal(keys, name, value.toUtf8()).toBase64());
}

} // namespace

// The base class is initialised before m_message, so the key is read while the message has not yet
// been moved from.
SecretStoreError::SecretStoreError(platform::LocalizedMessage message)
    : platform::InvalidOperationError(QStringLiteral("The secret cannot be stored: %1").arg(message.Key()))
    , m_message(std::move(message))
{
}

// An empty path means the default file and a null ring the current vault's. A damaged file does
// not fail construction: the store starts empty with a notice, and the file stays in place until
// the first change.
ProtectedSecretStore::ProtectedSecretStore(QString filePath, std::shared_ptr<const SecretKeyRing> keys)
    : m_filePath(filePath.isEmpty() ? DefaultPath() : std::move(filePath))
    , m_keys(keys ? std::move(keys) : SecretVault::Current())
{
    QString reason;
    m_stamp = StampNow();
    if (ReadFile(m_entries, &reason) == FileState::Damaged) {
        qCWarning(lcAi).noquote() << "The secrets file" << m_filePath
                                  << "is damaged and is kept as .bad at the next change:" << reason;
        m_fileNotice = platform::LocalizedMessage::Create(
            QString::fromLatin1(FileDamagedKey), {m_filePath + QStringLiteral(".bad")});
        m_entries.clear();
        return;
    }
    NoteOlderForm();
    if (!m_olderForm.isEmpty())
        ResealOlderEntries();
}

void ProtectedSecretStore::NoteOlderForm() const
{
    m_olderForm.clear();
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        // The stored text is kept beside the decoded one, so that later code can tell whether the
        // entry is still the one decoded here.
        if (std::optional<QString> text = OlderFormText(it.value()))
            m_olderForm.insert(it.key(), {it.value(), *text});
    }
}

// Identifies a state of the file by inode, modification time in nanoseconds (2 s and 5 ns give
// 2000000005) and size. The inode tells apart a file swapped in with equal time and size. A file
// that cannot be examined gives the default stamp, so a missing file compares equal to itself.
ProtectedSecretStore::FileStamp ProtectedSecretStore::StampNow() const
{
    struct stat status { };
    if (::stat(QFile::encodeName(m_filePath).constData(), &status) != 0)
        return {};
    return {quint64(status.st_ino), qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
        qint64(status.st_size)};
}

void ProtectedSecretStore::RefreshIfChanged() const
{
    const FileStamp now = StampNow();
    if (now == m_stamp)
        return;
    // Taken before the read, so a write landing in between makes the next call read again. Storing
    // it even for a damaged file avoids parsing the same damage on every Get.
    m_stamp = now;
    Entries read;
    // A file damaged since keeps what was read before; the next change sets it aside.
    if (ReadFile(read, nullptr) == FileState::Damaged)
        return;
    m_entries = std::move(read);
    NoteOlderForm();
}

const QString& ProtectedSecretStore::DefaultPath()
{
    static const QString path = QDir(platform::ApplicationDataFolder()).filePath(QString::fromLatin1(FileName));
    return path;
}

// A problem with the file goes before one with the keys.
platform::LocalizedMessage ProtectedSecretStore::Notice() const
{
    if (!m_fileNotice.IsEmpty())
        return m_fileNotice;
    return m_keys->Problem();
}

ProtectedSecretStore::FileState ProtectedSecretStore::ReadFile(Entries& entries, QString* reason) const
{
    entries.clear();
    const keel::detail::StoredFileRead read = keel::detail::ReadStoredFile(m_filePath);
    if (read.state == keel::detail::StoredFileRead::State::Missing)
        return FileState::Missing;
    // A file that cannot be used is kept aside like a damaged one before anything is written.
    if (read.state == keel::detail::StoredFileRead::State::Unusable) {
        if (reason != nullptr)
            *reason = read.reason;
        return FileState::Damaged;
    }
    try {
        const platform::Json root = platform::ParseJson(read.bytes);
        if (root.is_null())
            return FileState::Read;
        platform::RequireObject(root, "secrets");
        for (auto it = root.begin(); it != root.end(); ++it)
            entries.insert(QString::fromStdString(it.key()), platform::AsString(it.value(), it.key().c_str()));
        return FileState::Read;
    } catch (const platform::FormatError& e) {
        // Entries inserted before the error are dropped too, so the caller gets the whole file or
        // nothing.
        entries.clear();
        if (reason != nullptr)
            *reason = e.Message();
        return FileState::Damaged;
    }
}

// The callback edits what the file holds now, not the copy in memory, and returns whether to
// write. Memory and stamp are updated after the save, so a throw leaves the old entries in force.
void ProtectedSecretStore::Change(const std::function<bool(Entries&)>& change)
{
    QLockFile lock(m_filePath + QStringLiteral(".lock"));
    // The folder comes first because the lock file is created in it; tryLock counts in
    // milliseconds.
    if (!QDir().mkpath(QFileInfo(m_filePath).absolutePath()) || !lock.tryLock(int(LockTimeout.count() * 1000)))
        throw platform::IoError(QStringLiteral("The secrets file %1 is locked by another program.").arg(m_filePath));

    Entries current;
    QString reason;
    const FileStamp read = StampNow();
    if (ReadFile(current, &reason) == FileState::Damaged) {
        const QString kept = keel::detail::SetDamagedFileAside(m_filePath, reason);
        // An unchanged path means the file was not moved, and going on would overwrite the damaged
        // original.
        if (kept == m_filePath)
            throw platform::IoError(
                QStringLiteral("The damaged secrets file %1 could not be kept aside; nothing was written.")
                    .arg(m_filePath));
        m_fileNotice = platform::LocalizedMessage::Create(QString::fromLatin1(FileDamagedKey), {kept});
    }
    if (!change(current)) {
        // Nothing to write, but this read may be newer than memory, so it is adopted with the
        // stamp taken before it.
        m_entries = current;
        m_stamp = read;
        return;
    }
    platform::Json root = platform::Json::object();
    for (auto it = current.cbegin(); it != current.cend(); ++it)
        root[it.key().toStdString()] = platform::ToJson(it.value());
    platform::SaveFileAtomically(m_filePath, platform::DumpJson(root), OwnerOnly);
    m_entries = current;
    // Taken while the lock is still held, so the next Get does not read back our own write.
    m_stamp = StampNow();
}

void ProtectedSecretStore::ResealOlderEntries()
{
    if (!m_keys->SealingKind())
        return; // read from memory until a key seals; the file stays as it is
    const auto older = m_olderForm;
    try {
        Change([&](Entries& entries) {
            bool changed = false;
            for (auto it = older.cbegin(); it != older.cend(); ++it) {
                // Only what this store read: another store may have sealed it since.
                const auto found = entries.find(it.key());
                if (found == entries.end() || found.value() != it.value().first)
                    continue;
                found.value() = SealText(*m_keys, it.key(), it.value().second);
                changed = true;
            }
            return changed;
        });
        // Entries skipped above can go as well: their stored text has changed, so the decoded copy
        // no longer applies.
        m_olderForm.clear();
    } catch (const platform::Error& e) {
        // Not fatal: m_olderForm is kept, and Get goes on answering from it.
        qCWarning(lcAi).noquote() << "Older secrets could not be sealed yet:" << e.Message();
    }
}

std::optional<QString> ProtectedSecretStore::Get(const QString& name) const
{
    // Needed although the method is const, because the refresh below may replace the entries and
    // the older-form table.
    const std::lock_guard guard(m_mutex);
    RefreshIfChanged();
    const auto it = m_entries.constFind(name);
    if (it == m_entries.cend())
        return std::nullopt;
    // The decoded copy counts only while the stored text is the one it came from; an entry
    // replaced since is opened as a sealed one.
    if (const auto older = m_olderForm.constFind(name);
        older != m_olderForm.cend() && older.value().first == it.value())
        return older.value().second;
    const std::optional<QByteArray> bytes = DecodeBase64(it.value());
    if (!bytes)
        return std::nullopt;
    const std::optional<QByteArray> plain = SecretSealer::Open(*m_keys, name, *bytes);
    if (!plain)
        return std::nullopt;
    return DecodeUtf8(*plain);
}

// An empty or absent value removes the entry, which needs no sealing key. Storing needs one and
// throws SecretStoreError otherwise, before the file is touched.
void ProtectedSecretStore::Set(const QString& name, const std::optional<QString>& value)
{
    if (name.isEmpty())
        throw platform::ArgumentError(QStringLiteral("A secret needs a name (parameter 'name')."));
    const std::lock_guard guard(m_mutex);
    if (!value || value->isEmpty()) {
        // Memory alone does not settle it: another store may have added the name. With no file
        // either, returning here avoids creating a folder and a lock file for nothing.
        if (!m_entries.contains(name) && !QFileInfo::exists(m_filePath))
            return;
        Change([&name](Entries& entries) { return entries.remove(name) > 0; });
        m_olderForm.remove(name);
        return;
    }
    if (!m_keys->SealingKind())
        throw SecretStoreError(m_keys->Problem());
    const QString sealed = SealText(*m_keys, name, *value);
    Change([&](Entries& entries) {
        entries.insert(name, sealed);
        return true;
    });
    m_olderForm.remove(name);
}

namespace {

// Where the secrets file could not be opened at all: nothing reads, and storing says why.
class UnreadableSecretStore : public ISecretStore {
public:
    explicit UnreadableSecretStore(platform::LocalizedMessage problem)
        : m_problem(std::move(problem))
    {
    }
    std::optional<QString> Get(const QString&) const override { return std::nullopt; }
    // Throws for a removal too, since the file cannot be changed either way.
    void Set(const QString&, const std::optional<QString>&) override { throw SecretStoreError(m_problem); }

private:
    platform::LocalizedMessage m_problem;
};

} // namespace

// Turns a platform error during opening into a store that reads nothing, so the caller gets a
// usable object together with the notice to show. A damaged file does not end up in the catch, as
// the constructor handles it.
OpenedSecretStore OpenSecretStore(QString filePath)
{
    const QString path = filePath.isEmpty() ? ProtectedSecretStore::DefaultPath() : filePath;
    try {
        auto store = std::make_shared<ProtectedSecretStore>(path);
        // Read before the store is moved into the result.
        platform::LocalizedMessage notice = store->Notice();
        return {std::move(store), std::move(notice)};
    } catch (const platform::Error& e) {
        qCWarning(lcAi).noquote() << "The secrets file" << path << "could not be opened:" << e.Message();
        platform::LocalizedMessage problem
            = platform::LocalizedMessage::Create(QString::fromLatin1(SecretsFileUnreadableKey), {path, e.Message()});
        return {std::make_shared<UnreadableSecretStore>(problem), problem};
    }
}

} // namespace loupe
