#pragma once
// Installs the fake AI command-line tool for one test: a folder of its own holding the fake
// under the tool's name, its configuration and the record of its runs. See main.cpp for the
// modes and what each run records.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTemporaryDir>

namespace aitool {

class FakeTool {
public:
    // The fake as `name` in a new folder; Ok() tells whether that worked.
    explicit FakeTool(const QString& name = QStringLiteral("claude"));

    bool Ok() const { return m_ok; }
    const QString& Folder() const { return m_folder; }
    // The installed executable.
    QString Path() const;
    // {"mode": ..., "result": ..., "stdout": ..., "stderr": ..., "exit": ..., "version": ...}
    void Configure(const QJsonObject& config) const;
    void SetMode(const QString& mode) const { Configure(QJsonObject{{"mode", mode}}); }
    // Each run's record, oldest first.
    QList<QJsonObject> Runs() const;

    // The built fake itself.
    static QString Executable();

private:
    QTemporaryDir m_root;
    QString m_folder;
    QString m_name;
    bool m_ok = false;
};

// The process is gone: no such process, or one that has ended and waits to be reaped.
bool ProcessIsGone(qint64 pid);

// hostile_tool.sh: a tool that leaves processes behind or floods an output (see the script).
QString HostileToolScript();

} // namespace aitool
