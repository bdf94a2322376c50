#pragma once
// The user's agents as a folder of files, one per agent, named after the agent's identifier.
// Every call goes to the file system; saves replace a file whole (platform's atomic writer),
// so a failed save leaves the old file. Synchronous, for the UI thread.

#include "pilot/agents/agent_definition.h"
#include "pilot/agents/agent_file_format.h"
#include "pilot/pilot_export.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace pilot {

class PILOT_EXPORT AgentFolderLoadResult {
public:
    AgentFolderLoadResult(QList<AgentDefinition> definitions, QStringList failedFiles);

    // Newest ModifiedAt first.
    const QList<AgentDefinition>& Definitions() const { return m_definitions; }
    // Full paths of the agent files that could not be read, in the order met.
    const QStringList& FailedFiles() const { return m_failedFiles; }

    bool operator==(const AgentFolderLoadResult& other) const = default;

private:
    QList<AgentDefinition> m_definitions;
    QStringList m_failedFiles;
};

class PILOT_EXPORT AgentFileStore {
public:
    // Inside the application's folder; the run history lies inside this one.
    static constexpr const char* AgentsFolderName = "Agents";
    static constexpr const char* FileExtension = ".json";
    // The file name of an identifier that keeps no character.
    static constexpr const char* FallbackFileName = "agent";
    // An agent of many wide tables with long descriptions stays far below this; a file beyond
    // it is damage or not an agent, and reading it would hold the UI thread.
    static constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;

    // One argument: the identifier as passed.
    static constexpr const char* AgentNotFoundKey = "Agents.AgentNotFound";
    // One argument: the path.
    static constexpr const char* FileNotRegularKey = "Agents.FileNotRegular";
    // Two arguments: the path and the bound in MiB.
    static constexpr const char* FileTooLargeKey = "Agents.FileTooLarge";
    // {0}: path. Bytes that are no valid text: read with replacement characters, a save
    // would change the file silently.
    static constexpr const char* FileNotTextKey = "Agents.FileNotText";

    // An absent or empty folder means DefaultFolder(); any other text is used as given.
    // Creates nothing.
    explicit AgentFileStore(QString folder = QString());
    static QString DefaultFolder();

    const QString& Folder() const { return m_folder; }

    // Every readable agent of the folder; files of other extensions and subfolders are not
    // looked at. Throws IoError when the folder cannot be listed.
    AgentFolderLoadResult LoadAll() const;
    // Writes the agent's file (creating the folder) and returns its path. Throws
    // InvalidOperationError, leaving the file as it is, when the file holds another agent
    // (two identifiers with one safe file name); IoError when the save fails.
    QString Save(const AgentDefinition& definition) const;
    // The not-found message when there is no file. Throws IoError when it cannot be read.
    AgentLoadResult Load(const QString& id) const;
    // True when a file was deleted. Throws IoError when the deletion fails.
    bool Delete(const QString& id) const;
    QString PathFor(const QString& id) const;

    // Reads any agent file (an import too) through the same bounds as the store: not a regular
    // file or beyond MaxFileBytes gives its own message. Throws IoError when it cannot be read.
    static AgentLoadResult ReadFile(const QString& path);

    // The identifier's letters, decimal digits, '-' and '_', in order; FallbackFileName when
    // none is left.
    static QString SafeFileName(const QString& id);
    // A new random identifier (a version 4 UUID, lower case, with hyphens, no braces).
    static QString NewId();

private:
    QString m_folder;
};

} // namespace pilot
