#pragma once
// A real FTP server for interoperability tests: Debian's pyftpdlib on loopback, one user with
// full rights over a temporary folder. Port() is 0 when python3-pyftpdlib is not installed
// (the test then skips itself); the server ends when it goes.

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace ftptest {

class PyFtpdServer {
public:
    static constexpr const char* User = "bridge";
    static constexpr const char* Password = "s3cret";

    explicit PyFtpdServer(const QString& script)
    {
        const QString python = QStringLiteral("/usr/bin/python3");
        if (!QFile::exists(python)
            || QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import pyftpdlib")}) != 0)
            return;
        m_process.setProgram(python);
        m_process.setArguments({script, m_folder.path(), QLatin1String(User), QLatin1String(Password)});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(10000) || !m_process.waitForReadyRead(10000))
            return;
        m_port = m_process.readLine().trimmed().toUShort();
    }
    ~PyFtpdServer()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    PyFtpdServer(const PyFtpdServer&) = delete;
    PyFtpdServer& operator=(const PyFtpdServer&) = delete;

    quint16 Port() const { return m_port; }
    QString Folder() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace ftptest
