#pragma once
// The secrets on disk: a JSON object of name -> Base64 of a sealed entry (SecretSealer), in
// the same folder as the AI settings, mode 0600. Read at construction; a read answers from
// memory unless the file has changed since (another store, here or in another process, saved
// a key), so a key saved in one panel is the key every panel uses. Each change re-reads the file under a lock, applies
// its one change and saves atomically, so stores in this and other processes keep each other's entries.
//
// Entries of the older unprotected form (Base64 of the text alone) are read at load and
// written back sealed at once; an entry under a key that is not open now reads as absent and
// stays as it is. A damaged file, or one that is no usable file, gives an empty store, with a
// notice, and is kept as NAME.bad before anything is written over it. Nothing here logs or shows a secret.

#include "loupe/ai/secret_key_ring.h"
#include "loupe/ai/secret_store.h"
#include "loupe/loupe_export.h"

#include "platform/errors.h"
#include "platform/localized_message.h"
#include "platform/message_source.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace loupe {

// A secret could not be stored because no key seals; the message says why.
class LOUPE_EXPORT SecretStoreError : public platform::InvalidOperationError, public platform::IMessageSource {
public:
    explicit SecretStoreError(platform::LocalizedMessage message);
    const char* TypeName() const noexcept override { return "SecretStoreError"; }
    platform::LocalizedMessage UserMessage() const override { return m_message; }

private:
    platform::LocalizedMessage m_message;
};

class LOUPE_EXPORT ProtectedSecretStore : public ISecretStore {
public:
    static constexpr const char* FileName = "secrets.json";
    // {0}: where the damaged file is kept (or will be, at the next change).
    static constexpr const char* FileDamagedKey = "Secrets.FileDamaged";
    // How long a change waits for another store's change to the same file.
    static constexpr std::chrono::seconds LockTimeout{10};

    // An empty path means DefaultPath(); without keys, SecretVault::Current(). Reads the file;
    // one that cannot be used (damaged, unreadable, no regular file, too large) gives an empty
    // store with the damaged notice, and is kept aside at the next change.
    explicit ProtectedSecretStore(QString filePath = {}, std::shared_ptr<const SecretKeyRing> keys = nullptr);

    std::optional<QString> Get(const QString& name) const override;
    // Names are case-sensitive; a value of blanks is stored as it is. Storing needs a sealing
    // key (else SecretStoreError); removing does not. A write that fails (IoError) leaves the
    // file and this store as they were.
    void Set(const QString& name, const std::optional<QString>& value) override;

    const QString& FilePath() const { return m_filePath; }
    // <application data>/Bridge/secrets.json, computed once.
    static const QString& DefaultPath();
    // Empty when all is well; else the damaged file, or why nothing can be stored.
    platform::LocalizedMessage Notice() const;

private:
    using Entries = QHash<QString, QString>;
    enum class FileState { Missing, Read, Damaged };
    // What tells one content of the file from another: its inode (every save is a rename),
    // modification time and size; all zero while the file is missing.
    struct FileStamp {
        quint64 inode = 0;
        qint64 modifiedNs = 0;
        qint64 size = 0;
        bool operator==(const FileStamp&) const = default;
    };

    FileState ReadFile(Entries& entries, QString* reason) const;
    FileStamp StampNow() const;
    // Under the mutex: reads the file again when its stamp moved since the last read or save.
    void RefreshIfChanged() const;
    void NoteOlderForm() const;
    // Under the lock: the file as it is now, the change, the save; then memory follows.
    void Change(const std::function<bool(Entries&)>& change);
    void ResealOlderEntries();

    QString m_filePath;
    std::shared_ptr<const SecretKeyRing> m_keys;
    mutable std::recursive_mutex m_mutex;
    mutable Entries m_entries;
    mutable FileStamp m_stamp;
    // Older-form entries read that are not sealed yet: name -> (stored, text). Read only while
    // the file still holds what was read.
    mutable QHash<QString, std::pair<QString, QString>> m_olderForm;
    platform::LocalizedMessage m_fileNotice;
};

// A secret store for those that must go on whatever the disk holds (the start-up, the panels):
// the store at the path (empty: the default path), or, should opening it fail, a store that
// reads nothing and refuses to store, saying why. The notice is empty when all is well, else
// what the user should be told.
struct OpenedSecretStore {
    std::shared_ptr<ISecretStore> store;
    platform::LocalizedMessage notice;
};
// {0}: the path, {1}: why.
inline constexpr const char* SecretsFileUnreadableKey = "Secrets.FileUnreadable";
LOUPE_EXPORT OpenedSecretStore OpenSecretStore(QString filePath = {});

} // namespace loupe
