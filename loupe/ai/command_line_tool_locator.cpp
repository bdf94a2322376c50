/*
 * Looks for the tool on disk without starting it. Find either judges the configured path alone or
 * walks CandidateFolders and tries each of CandidateNames there. Both lists also feed
 * DescribeSearch, so a new folder or name shows up in the failure's detail by itself. The folder
 * list is built anew at each call, from the given environment or the process's own.
 */
#include "loupe/ai/command_line_tool_locator.h"

#include <QDir>
#include <QFileInfo>

namespace loupe {

CommandLineToolLocator::CommandLineToolLocator(QProcessEnvironment environment)
    : m_environment(std::move(environment))
{
}

// A variable that is not set comes back as an empty text from either source, so callers test
// isEmpty().
QString CommandLineToolLocator::Variable(const char* name) const
{
    if (m_environment)
        return m_environment->value(QString::fromLatin1(name));
    return qEnvironmentVariable(name);
}

const QStringList& CommandLineToolLocator::CandidateNames()
{
#ifdef Q_OS_WIN
    // The order is the preference within one folder: the .exe is taken before the .cmd.
    static const QStringList names{
        QStringLiteral("claude.exe"),
        QStringLiteral("claude.cmd"),
        QStringLiteral("claude.bat"),
    };
#else
    static const QStringList names{QStringLiteral("claude")};
#endif
    return names;
}

bool CommandLineToolLocator::IsExecutableFile(const QString& path)
{
    // The isFile() test is needed because a folder can carry the execute permission too.
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

QStringList CommandLineToolLocator::CandidateFolders() const
{
    QStringList folders;
    const auto add = [&folders](QString folder) {
        // Only absolute folders: a relative one is whatever the current folder holds.
        if (folder.isEmpty() || QDir::isRelativePath(folder))
            return;
        // Cleaned before the comparison, so "/usr/bin/" and "/usr/bin" count as one folder. The
        // first occurrence keeps its place in the search order.
        folder = QDir::cleanPath(folder);
        if (!folders.contains(folder, Qt::CaseSensitive))
            folders.append(folder);
    };

    for (QString entry : Variable("PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts)) {
        entry = entry.trimmed();
        while (entry.startsWith(QLatin1Char('"')))
            entry.remove(0, 1);
        while (entry.endsWith(QLatin1Char('"')))
            entry.chop(1);
        // Trimmed again for blanks that stood inside the quotes.
        add(entry.trimmed());
    }

    const QString home = Variable("HOME");
#ifdef Q_OS_WIN
    const QString roaming = Variable("APPDATA");
    if (!roaming.isEmpty())
        add(roaming + QStringLiteral("/npm"));
    if (!home.isEmpty())
        add(home + QStringLiteral("/.claude/local"));
#else
    // With an empty HOME the result would be "/.claude/local", an absolute path that add() would
    // accept.
    if (!home.isEmpty()) {
        add(home + QStringLiteral("/.claude/local"));
        add(home + QStringLiteral("/.local/bin"));
    }
    add(QStringLiteral("/usr/local/bin"));
    add(QStringLiteral("/opt/homebrew/bin"));
#endif
    return folders;
}

std::optional<QString> CommandLineToolLocator::Find(const AiSettings& settings) const
{
    const AiSettings normal = settings.Normalized();
    if (const std::optional<QString>& path = normal.ToolPath()) {
        if (IsExecutableFile(*path))
            return QFileInfo(*path).absoluteFilePath();
        // A configured path that is no executable file ends the search; PATH is not tried in its
        // place.
        return std::nullopt;
    }
    // Folders form the outer loop, so an earlier folder wins even if a later one holds a preferred
    // name.
    for (const QString& folder : CandidateFolders()) {
        for (const QString& name : CandidateNames()) {
            const QString path = QDir(folder).filePath(name);
            if (IsExecutableFile(path))
                return path;
        }
    }
    return std::nullopt;
}

QString CommandLineToolLocator::DescribeSearch() const
{
    return QStringLiteral("Searched ") + CandidateNames().join(QStringLiteral(", ")) + QStringLiteral(" in folders ")
        + CandidateFolders().join(QStringLiteral(", "));
}

} // namespace loupe
