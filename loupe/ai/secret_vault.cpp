#include "loupe/ai/secret_vault.h"

#include "loupe/ai/ai_settings_store.h"
#include "loupe/ai/protected_secret_store.h"

#include "platform/crypto_library.h"
#include "platform/folders.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <qt6keychain/keychain.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace loupe {
namespace {

std::mutex& CurrentMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const SecretKeyRing>& CurrentSlot()
{
    static std::shared_ptr<const SecretKeyRing> keys = std::make_shared<const SecretKeyRing>();
    return keys;
}

bool& OpenedForProcess()
{
    static bool opened = false;
    return opened;
}

QByteArray RandomKey()
{
    QByteArray key(SecretKeyRing::KeySize, '\0');
    // The kernel's generator: the first key at start loads no cryptography library.
    if (!platform::RandomBytes(key.data(), size_t(key.size())))
        return {};
    return key;
}

platform::LocalizedMessage Problem(const char* key, QVariantList arguments = {})
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

QString ErrnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Writes the whole key to a private file beside the target, then links it in place: the key
// file appears complete or not at all, and an existing one is never replaced.
bool CreateKeyFileExclusively(const QString& path, const QByteArray& key, QString& reason)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        reason = QStringLiteral("the folder %1 could not be made").arg(folder);
        return false;
    }
    QByteArray temporary = QFile::encodeName(path + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(temporary.data()); // 0600
    if (fd < 0) {
        reason = ErrnoText();
        return false;
    }
    bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0
        && ::write(fd, key.constData(), size_t(key.size())) == ssize_t(key.size()) && ::fsync(fd) == 0;
    if (!written)
        reason = ErrnoText();
    ::close(fd);
    const bool linked = written && ::link(temporary.constData(), QFile::encodeName(path).constData()) == 0;
    if (written && !linked && errno != EEXIST)
        reason = ErrnoText();
    ::unlink(temporary.constData());
    return linked;
}

enum class KeyFileState { Missing, Good, WrongSize, Unreadable };

KeyFileState ReadKeyFile(const QString& path, QByteArray& key)
{
    QFile file(path);
    if (!file.exists())
        return KeyFileState::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return KeyFileState::Unreadable;
    key = file.read(SecretKeyRing::KeySize + 1);
    return key.size() == SecretKeyRing::KeySize ? KeyFileState::Good : KeyFileState::WrongSize;
}

// The key file's key into the ring: read it, or make it when there is none.
void UseKeyFile(SecretKeyRing& ring, const QString& path)
{
    QByteArray key;
    KeyFileState state = ReadKeyFile(path, key);
    if (state == KeyFileState::Missing) {
        QString reason;
        const QByteArray fresh = RandomKey();
        if (!fresh.isEmpty() && CreateKeyFileExclusively(path, fresh, reason)) {
            ring.Add(SecretKeyKind::KeyFile, fresh, true);
            return;
        }
        // Another process may have made it first.
        state = ReadKeyFile(path, key);
        if (state == KeyFileState::Missing) {
            qCWarning(lcAi).noquote() << "The secret key file" << path << "could not be made:" << reason;
            ring.SetProblem(Problem(SecretVault::KeyFileUnwritableKey, {path, reason}));
            return;
        }
    }
    switch (state) {
    case KeyFileState::Good:
        ring.Add(SecretKeyKind::KeyFile, key, true);
        return;
    case KeyFileState::WrongSize:
        // Never replaced: the entries sealed under it would be lost for good.
        qCWarning(lcAi).noquote() << "The secret key file" << path << "does not hold a key; secrets cannot be stored.";
        ring.SetProblem(Problem(SecretVault::KeyFileDamagedKey, {path}));
        return;
    default:
        qCWarning(lcAi).noquote() << "The secret key file" << path << "cannot be read.";
        ring.SetProblem(Problem(SecretVault::KeyFileUnwritableKey, {path, QStringLiteral("unreadable")}));
        return;
    }
}

// Whether a key store could answer at all. On the free desktops they live behind the session
// bus (the Secret Service, KWallet), which the bus libraries find by its address, by a socket in
// the runtime folder (GLib also in the cache folder) or by starting one for the X display with
// dbus-launch. Where none of these is there, asking fails all the same, only after QtKeychain
// has loaded libsecret with gio and the bus library has tried to start a bus (at start-up,
// while the window draws and the page's types load).
bool KeyStoreReachable()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString socket = QStringLiteral("/bus");
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo::exists(runtime + socket))
        return true;
    if (QFileInfo::exists(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + socket))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY")
        && !QStandardPaths::findExecutable(QStringLiteral("dbus-launch")).isEmpty();
#else
    return true;
#endif
}

struct KeyStoreAnswer {
    QKeychain::Error error = QKeychain::OtherError;
    QString errorText;
    QByteArray data;
};

QCoro::Task<KeyStoreAnswer> ReadKeyStore(const SecretVault::Options& options)
{
    auto* job = new QKeychain::ReadPasswordJob(options.service);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(options.item);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    KeyStoreAnswer answer{
        job->error(), job->errorString(), job->error() == QKeychain::NoError ? job->binaryData() : QByteArray()};
    job->deleteLater();
    co_return answer;
}

QCoro::Task<KeyStoreAnswer> WriteKeyStore(const SecretVault::Options& options, const QByteArray& key)
{
    auto* job = new QKeychain::WritePasswordJob(options.service);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(options.item);
    job->setBinaryData(key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    KeyStoreAnswer answer{job->error(), job->errorString(), {}};
    job->deleteLater();
    co_return answer;
}

} // namespace

QCoro::Task<std::shared_ptr<const SecretKeyRing>> SecretVault::OpenAsync(Options options)
{
    auto ring = std::make_shared<SecretKeyRing>();
    const QString keyFile = QDir(options.folder).filePath(QString::fromLatin1(KeyFileName));

    bool useKeyFile = !options.usePlatformKeyStore;
    if (options.usePlatformKeyStore) {
        KeyStoreAnswer read{QKeychain::NoBackendAvailable, QStringLiteral("no session bus to reach one"), {}};
        if (KeyStoreReachable())
            read = co_await ReadKeyStore(options);
        if (read.error == QKeychain::NoError) {
            if (read.data.size() == SecretKeyRing::KeySize) {
                ring->Add(SecretKeyKind::PlatformKeyStore, read.data, true);
            } else {
                qCWarning(lcAi).noquote()
                    << "The key store's secret key item does not hold a key; secrets cannot be stored.";
                ring->SetProblem(Problem(KeyStoreDamagedKey));
            }
        } else if (read.error == QKeychain::EntryNotFound) {
            const QByteArray fresh = RandomKey();
            const KeyStoreAnswer written = co_await WriteKeyStore(options, fresh);
            if (!fresh.isEmpty() && written.error == QKeychain::NoError) {
                ring->Add(SecretKeyKind::PlatformKeyStore, fresh, true);
            } else {
                qCWarning(lcAi).noquote() << "The key store did not take the secret key:" << written.errorText;
                useKeyFile = true;
            }
        } else if (read.error == QKeychain::AccessDeniedByUser || read.error == QKeychain::AccessDenied) {
            // It answered, and said no: a key file would go around the user's choice.
            qCWarning(lcAi).noquote() << "The key store refused the secret key:" << read.errorText;
            ring->SetProblem(Problem(KeyStoreRefusedKey));
        } else {
            qCWarning(lcAi).noquote() << QStringLiteral("No key store answered (%1); secrets are sealed with the key "
                                                        "file %2, which protects them only from someone who copies "
                                                        "the secrets file alone.")
                                             .arg(read.errorText, keyFile);
            useKeyFile = true;
        }
    }
    if (useKeyFile) {
        UseKeyFile(*ring, keyFile);
    } else if (QByteArray key; ReadKeyFile(keyFile, key) == KeyFileState::Good) {
        // Entries sealed while no key store answered still open.
        ring->Add(SecretKeyKind::KeyFile, key, false);
    }
    co_return ring;
}

QCoro::Task<void> SecretVault::OpenForProcessAsync()
{
    if (OpenedForProcess())
        co_return;
    Options options;
    options.folder = QFileInfo(ProtectedSecretStore::DefaultPath()).absolutePath();
    std::shared_ptr<const SecretKeyRing> keys = co_await OpenAsync(options);
    if (OpenedForProcess())
        co_return;
    OpenedForProcess() = true;
    SetCurrent(std::move(keys));
}

std::shared_ptr<const SecretKeyRing> SecretVault::Current()
{
    std::lock_guard lock(CurrentMutex());
    return CurrentSlot();
}

std::shared_ptr<const SecretKeyRing> SecretVault::SetCurrent(std::shared_ptr<const SecretKeyRing> keys)
{
    std::lock_guard lock(CurrentMutex());
    std::shared_ptr<const SecretKeyRing> previous = CurrentSlot();
    CurrentSlot() = keys ? std::move(keys) : std::make_shared<const SecretKeyRing>();
    return previous;
}

} // namespace loupe
