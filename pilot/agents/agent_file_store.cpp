/*
 * Keeps agents as JSON files in one folder and finds each by a path derived from its identifier.
 * Load, Save and LoadAll read through ReadFile, which bounds the size, decodes the bytes and
 * passes the text to AgentFileFormat::Parse. Bad content comes back as a failed result, while
 * faults of the file system are thrown as IoError; LoadAll catches that per file and throws it
 * only for the folder itself. The folder path is the only state.
 */
#include "pilot/agents/agent_file_store.h"

#include "pilot/agents/bounded_file.h"

#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>

namespace pilot {

AgentFolderLoadResult::AgentFolderLoadResult(QList<AgentDefinition> definitions, QStringList failedFiles)
    : m_definitions(std::move(definitions))
    , m_failedFiles(std::move(failedFiles))
{
}

AgentFileStore::AgentFileStore(QString folder)
    : m_folder(folder.isEmpty() ? DefaultFolder() : std::move(folder))
{
}

QString AgentFileStore::DefaultFolder()
{
    return QDir(platform::ApplicationDataFolder()).filePath(QString::fromLatin1(AgentsFolderName));
}

QString AgentFileStore::SafeFileName(const QString& id)
{
    QString safe;
    // Dropping dots and separators keeps the result one plain name inside the folder: "../a b"
    // becomes "ab". Letters of any script stay, but a character stored as a surrogate pair is
    // dropped, as each half is tested alone. Different identifiers can meet in one name, which
    // Save checks for.
    for (const QChar c : id) {
        if (c.isLetter() || c.isDigit() || c == u'-' || c == u'_')
            safe += c;
    }
    return safe.isEmpty() ? QString::fromLatin1(FallbackFileName) : safe;
}

QString AgentFileStore::NewId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString AgentFileStore::PathFor(const QString& id) const
{
    // The extension is added after the filter, which would drop its dot.
    return QDir(m_folder).filePath(SafeFileName(id) + QString::fromLatin1(FileExtension));
}

AgentLoadResult AgentFileStore::ReadFile(const QString& path)
{
    const detail::BoundedRead read = detail::ReadBoundedFile(path, MaxFileBytes);
    switch (read.state) {
    case detail::BoundedReadState::Read:
        // A parse failure is returned as it is; only bytes that do not decode get the message
        // below.
        if (const std::optional<QString> text = detail::DecodeFileText(read.bytes))
            return AgentFileFormat::Parse(*text);
        return AgentLoadResult::Failure(
            platform::LocalizedMessage::Create(QString::fromLatin1(FileNotTextKey), {path}));
    case detail::BoundedReadState::TooLarge:
        // The bound is divided down to MiB for the message: 16 * 1024 * 1024 bytes gives 16.
        return AgentLoadResult::Failure(platform::LocalizedMessage::Create(
            QString::fromLatin1(FileTooLargeKey), {path, qint32(MaxFileBytes / (1024 * 1024))}));
    // Missing still matters although Load and LoadAll look first: an import passes its path
    // directly, and a file can vanish between the look and the read.
    case detail::BoundedReadState::Missing:
    case detail::BoundedReadState::NotRegular:
        break;
    }
    return AgentLoadResult::Failure(platform::LocalizedMessage::Create(QString::fromLatin1(FileNotRegularKey), {path}));
}

AgentLoadResult AgentFileStore::Load(const QString& id) const
{
    const QString path = PathFor(id);
    const QFileInfo info(path);
    // Answered here so that the message names the identifier, where ReadFile would name the path.
    // A broken link counts as not found, since exists() follows links.
    if (!info.exists() || info.isDir())
        return AgentLoadResult::Failure(
            platform::LocalizedMessage::Create(QString::fromLatin1(AgentNotFoundKey), {id}));
    return ReadFile(path);
}

bool AgentFileStore::Delete(const QString& id) const
{
    const QString path = PathFor(id);
    const QFileInfo info(path);
    // exists() and isDir() look through a link at its target. Without the isSymLink test a broken
    // link would count as no file and could not be deleted, though LoadAll lists it as failed.
    if (!info.isSymLink() && (!info.exists() || info.isDir()))
        return false;
    QFile file(path);
    if (!file.remove())
        throw platform::IoError(QStringLiteral("Could not delete %1: %2").arg(path, file.errorString()));
    return true;
}

QString AgentFileStore::Save(const AgentDefinition& definition) const
{
    const QString path = PathFor(definition.Id());
    // Identifiers that differ only in characters a file name drops share one file: the second
    // save must not silently replace the other agent.
    if (QFileInfo(path).isFile()) {
        std::optional<AgentLoadResult> existing;
        try {
            existing = ReadFile(path);
        } catch (const platform::IoError&) {
            // The save below meets the same fault and reports it.
        }
        // Refused only when the present file parses and holds another identifier, as when "a b" is
        // saved over "ab". A file that does not parse names no agent, so the save goes on and
        // replaces it.
        if (existing && existing->Succeeded() && existing->Agent()->Id() != definition.Id())
            throw platform::InvalidOperationError(
                QStringLiteral("The agent file %1 holds the agent %2, not %3; it was left as it is.")
                    .arg(path, existing->Agent()->Id(), definition.Id()));
    }
    platform::SaveFileAtomically(path, AgentFileFormat::Serialize(definition).toUtf8());
    return path;
}

AgentFolderLoadResult AgentFileStore::LoadAll() const
{
    const QFileInfo folderInfo(m_folder);
    // A folder that does not exist yet means no agents, not a fault.
    if (!folderInfo.isDir())
        return AgentFolderLoadResult({}, {});
    const QDir folder(m_folder);
    // entryInfoList gives an empty list for an unreadable folder as well as for an empty one, so
    // the rights are checked first; otherwise a locked folder would look like one without agents.
    if (!folderInfo.isReadable() || !folderInfo.isExecutable())
        throw platform::IoError(QStringLiteral("Could not list the agents folder %1.").arg(m_folder));
    // Devices, pipes and broken links are listed too, so that they count as failed files.
    const QFileInfoList entries = folder.entryInfoList({QStringLiteral("*") + QString::fromLatin1(FileExtension)},
        QDir::Files | QDir::System | QDir::Hidden | QDir::CaseSensitive, QDir::Name);

    QList<AgentDefinition> definitions;
    QStringList failed;
    for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        // The try block sits inside the loop so that one bad file costs only itself. A success
        // continues past the end of the body; both kinds of failure reach the append there.
        try {
            const AgentLoadResult result = ReadFile(path);
            if (result.Succeeded()) {
                definitions.append(*result.Agent());
                continue;
            }
            qCInfo(lcAgents).noquote() << "Agent file" << path << "was not loaded:" << result.Error().ToString();
        } catch (const platform::IoError& e) {
            qCWarning(lcAgents).noquote() << e.Message();
        }
        failed.append(path);
    }
    // Equal instants in different offsets are equal here, and keep their listing order.
    std::stable_sort(definitions.begin(), definitions.end(), [](const AgentDefinition& a, const AgentDefinition& b) {
        // Compares instants, so 12:00 at +02:00 equals 10:00 UTC. The comparison must stay strict,
        // as the sort needs equal items to be neither before nor after each other.
        return a.ModifiedAt().toMSecsSinceEpoch() > b.ModifiedAt().toMSecsSinceEpoch();
    });
    return AgentFolderLoadResult(std::move(definitions), std::move(failed));
}

} // namespace pilot
