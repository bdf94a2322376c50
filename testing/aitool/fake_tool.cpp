/*
 * Makes the fake reachable under a tool's name through a link in a temporary folder, and exchanges
 * files with it there: Configure writes the settings a run reads at its start, and Runs parses the
 * lines that runs append. The fake finds both files by the name it was started under, so it must
 * be started through Path().
 */
#include "testing/aitool/fake_tool.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <cerrno>
#include <csignal>

namespace aitool {

QString HostileToolScript()
{
    return QStringLiteral(AITOOL_HOSTILE_SCRIPT);
}

QString FakeTool::Executable()
{
    return QStringLiteral(AITOOL_EXECUTABLE);
}

FakeTool::FakeTool(const QString& name)
    : m_name(name)
{
    if (!m_root.isValid())
        return;
    m_folder = m_root.path() + QStringLiteral("/bin");
    m_ok = QDir().mkpath(m_folder) && QFile::link(Executable(), Path());
}

QString FakeTool::Path() const
{
    return m_folder + QLatin1Char('/') + m_name;
}

void FakeTool::Configure(const QJsonObject& config) const
{
    QFile file(m_folder + QStringLiteral("/aitool.json"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QJsonDocument(config).toJson());
}

QList<QJsonObject> FakeTool::Runs() const
{
    QList<QJsonObject> runs;
    QFile file(m_folder + QStringLiteral("/aitool-runs.jsonl"));
    // No run has made the file yet, which counts as no runs.
    if (!file.open(QIODevice::ReadOnly))
        return runs;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            runs.append(QJsonDocument::fromJson(line).object());
    }
    return runs;
}

bool ProcessIsGone(qint64 pid)
{
    // Signal 0 only asks whether the process exists; an error other than ESRCH still means that it
    // does.
    if (::kill(static_cast<pid_t>(pid), 0) != 0)
        return errno == ESRCH;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // "pid (name) S ...": the state follows the name's closing parenthesis.
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    // The name may itself hold parentheses, so the last one counts: in "7 (a) b) Z 1" the state is
    // two characters after it.
    return close >= 0 && text.mid(close + 2, 1) == "Z";
}

} // namespace aitool
