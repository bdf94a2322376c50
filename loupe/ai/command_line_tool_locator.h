#pragma once
// Finds the AI command-line tool's executable: the settings' tool path alone when one is set,
// else the first candidate name in the folders of PATH and then the tool's usual install
// folders. Only absolute folders are searched (a relative PATH entry would run whatever lies in
// the current folder) and only executable files count; folders compare case-sensitively, as
// the file system does.

#include "loupe/ai/ai_settings.h"
#include "loupe/loupe_export.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace loupe {

class LOUPE_EXPORT ICommandLineToolLocator {
public:
    virtual ~ICommandLineToolLocator() = default;
    // The executable's full path, or none.
    virtual std::optional<QString> Find(const AiSettings& settings) const = 0;
    // The names and folders searched, for the detail of the not-found failure.
    virtual QString DescribeSearch() const = 0;
};

class LOUPE_EXPORT CommandLineToolLocator : public ICommandLineToolLocator {
public:
    // Reads PATH and HOME of the process at each search.
    CommandLineToolLocator() = default;
    // Reads them from the given environment instead (tests).
    explicit CommandLineToolLocator(QProcessEnvironment environment);

    std::optional<QString> Find(const AiSettings& settings) const override;
    QString DescribeSearch() const override;

    // One name here; the tool's three executable names on Windows.
    static const QStringList& CandidateNames();
    // PATH's absolute entries (trimmed, quotes at both ends removed), then the install folders,
    // each once.
    QStringList CandidateFolders() const;
    // A file that the user may execute.
    static bool IsExecutableFile(const QString& path);

private:
    QString Variable(const char* name) const;

    std::optional<QProcessEnvironment> m_environment;
};

} // namespace loupe
