/*
 * Holds the settings of one backup run and derives from them what its steps need: host names and
 * paths through BackupNaming, the local path, the time limit and the number of objects saved. The
 * constructor and the With functions store values unchecked, so Validate has to run before the
 * options are used. The fields keep their text as given; normalizing happens anew in each derived
 * name. No method alters the object it is called on.
 */
#include "keel/backup/backup_options.h"

#include "keel/backup/backup_naming.h"
#include "keel/backup/save_option_values.h"
#include "platform/text.h"

#include <QDir>

namespace keel {
namespace {

platform::LocalizedMessage Message(const char* key)
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key));
}

} // namespace

BackupOptions::BackupOptions(QString host, QString user, QString password, QString library, QString saveFileLibrary,
    QString saveFileName, QString localFolder, QDateTime timestamp, LibrarySaveOptions saveOptions, qint32 port,
    bool deleteSaveFileAfterDownload, bool clearExistingSaveFile, qint32 objectCheckLimit,
    std::optional<std::chrono::milliseconds> commandTimeout, qint32 libraryObjectCount)
    : m_host(std::move(host))
    , m_user(std::move(user))
    , m_password(std::move(password))
    , m_library(std::move(library))
    , m_saveFileLibrary(std::move(saveFileLibrary))
    , m_saveFileName(std::move(saveFileName))
    , m_localFolder(std::move(localFolder))
    , m_timestamp(std::move(timestamp))
    , m_saveOptions(std::move(saveOptions))
    , m_port(port)
    , m_deleteSaveFileAfterDownload(deleteSaveFileAfterDownload)
    , m_clearExistingSaveFile(clearExistingSaveFile)
    , m_objectCheckLimit(objectCheckLimit)
    , m_commandTimeout(commandTimeout)
    , m_libraryObjectCount(libraryObjectCount)
{
}

std::chrono::milliseconds BackupOptions::EffectiveCommandTimeout() const
{
    // An unset timeout means the default, two hours or 7,200,000 ms, and not an unlimited wait. A
    // timeout set to zero is passed on as zero.
    return m_commandTimeout ? *m_commandTimeout : std::chrono::milliseconds(DefaultCommandTimeout);
}

QString BackupOptions::QualifiedSaveFileName() const
{
    return BackupNaming::QualifiedName(m_saveFileLibrary, m_saveFileName);
}

QString BackupOptions::SaveFilePath() const
{
    return BackupNaming::SaveFilePath(m_saveFileLibrary, m_saveFileName);
}

HostFileLocation BackupOptions::SaveFileLocation() const
{
    return BackupNaming::SaveFileLocation(m_saveFileLibrary, m_saveFileName);
}

QString BackupOptions::LocalFilePath() const
{
    // The library is normalized inside the file name, but the folder is used as it stands. An
    // empty folder would give a path relative to the working directory; Validate refuses a blank
    // one.
    return QDir(m_localFolder).filePath(BackupNaming::LocalFileName(m_library, m_timestamp));
}

std::optional<qint32> BackupOptions::SavedObjectCount(qint32 notSavedCount) const
{
    // An unknown count has to stay apart from a real 0, which means that nothing was saved.
    if (m_libraryObjectCount <= 0)
        return std::nullopt;
    // With 120 objects and 3 not saved this gives 117. The count in the options can be lower than
    // the host's own tally, so 2 objects with 5 not saved give 0 instead of -3.
    return std::max(0, m_libraryObjectCount - notSavedCount);
}

platform::LocalizedMessage BackupOptions::Validate() const
{
    if (platform::IsNullOrWhiteSpace(m_host))
        return Message(HostRequiredKey);
    if (platform::IsNullOrWhiteSpace(m_user))
        return Message(UserRequiredKey);
    // Blanks can be part of a password, so only an empty one is refused, unlike host and user
    // above.
    if (m_password.isEmpty())
        return Message(PasswordRequiredKey);
    // The list is built before the loop starts, so all four checks run even if the first one
    // fails. Its order decides which problem is reported, and a new check here must cope with the
    // other fields still being invalid.
    for (const platform::LocalizedMessage& problem :
        {BackupNaming::ValidateLibraryName(m_library), BackupNaming::ValidateSaveFileLibrary(m_saveFileLibrary),
            BackupNaming::ValidateSaveFileName(m_saveFileName),
            BackupNaming::ValidateTargetRelease(m_saveOptions.TargetRelease())}) {
        if (!problem.IsEmpty())
            return problem;
    }
    if (platform::IsNullOrWhiteSpace(m_localFolder))
        return Message(FolderRequiredKey);
    return platform::LocalizedMessage::Empty();
}

BackupOptions BackupOptions::WithPassword(QString password) const
{
    // Every With function works this way: it copies all fields, replaces one and returns the copy
    // unvalidated.
    auto copy = *this;
    copy.m_password = std::move(password);
    return copy;
}

BackupOptions BackupOptions::WithTimestamp(QDateTime timestamp) const
{
    auto copy = *this;
    // The new moment also changes LocalFilePath, so a caller that keeps the path from the earlier
    // options would look for a different file.
    copy.m_timestamp = std::move(timestamp);
    return copy;
}

BackupOptions BackupOptions::WithSaveOptions(LibrarySaveOptions saveOptions) const
{
    auto copy = *this;
    copy.m_saveOptions = std::move(saveOptions);
    return copy;
}

BackupOptions BackupOptions::WithDeleteSaveFileAfterDownload(bool flag) const
{
    auto copy = *this;
    copy.m_deleteSaveFileAfterDownload = flag;
    return copy;
}

BackupOptions BackupOptions::WithClearExistingSaveFile(bool flag) const
{
    auto copy = *this;
    copy.m_clearExistingSaveFile = flag;
    return copy;
}

BackupOptions BackupOptions::WithObjectCheckLimit(qint32 limit) const
{
    auto copy = *this;
    copy.m_objectCheckLimit = limit;
    return copy;
}

BackupOptions BackupOptions::WithCommandTimeout(std::optional<std::chrono::milliseconds> timeout) const
{
    auto copy = *this;
    // Passing no value brings back the default limit of EffectiveCommandTimeout.
    copy.m_commandTimeout = timeout;
    return copy;
}

BackupOptions BackupOptions::WithLibraryObjectCount(qint32 count) const
{
    auto copy = *this;
    copy.m_libraryObjectCount = count;
    return copy;
}

QString BackupOptions::ToString() const
{
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    // The text is built from two templates, each numbered from %1 and filled by its own call
    // before they are joined. One call with several strings replaces the markers in a single pass,
    // so a folder named "a%2" appears unchanged; chained calls would put a later value into it.
    return QStringLiteral("BackupOptions { Host = %1, User = %2, Library = %3, SaveFileLibrary = %4, "
                          "SaveFileName = %5, LocalFolder = %6, Timestamp = %7, SaveActive = %8, Compression = %9, ")
               .arg(m_host, m_user, m_library, m_saveFileLibrary, m_saveFileName, m_localFolder,
                   m_timestamp.toString(Qt::ISODate), SaveActiveModeName(m_saveOptions.SaveActive()),
                   SaveCompressionName(m_saveOptions.Compression()))
        + QStringLiteral("TargetRelease = %1, ExtraSaveParameter = %2, CollectNotSaved = %3, Port = %4, "
                         "DeleteSaveFileAfterDownload = %5, ClearExistingSaveFile = %6, ObjectCheckLimit = %7, "
                         "CommandTimeout = %8, LibraryObjectCount = %9 }")
              .arg(m_saveOptions.TargetRelease(), flag(m_saveOptions.ExtraSaveParameter()),
                  flag(m_saveOptions.CollectNotSaved()), QString::number(m_port), flag(m_deleteSaveFileAfterDownload),
                  flag(m_clearExistingSaveFile), QString::number(m_objectCheckLimit),
                  m_commandTimeout ? QString::number(m_commandTimeout->count()) + QStringLiteral(" ms")
                                   : QStringLiteral("none"),
                  QString::number(m_libraryObjectCount));
}

} // namespace keel
