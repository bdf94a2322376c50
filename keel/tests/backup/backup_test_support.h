#pragma once
// Shared pieces of the backup tests: readable failures, the loopback IBM i FTP host in this
// process with the backup sample, options that point at it, and a progress recorder.

#include "keel/backup/backup_options.h"
#include "keel/backup/backup_progress.h"
#include "platform/localized_message.h"
#include "testing/ftphost/ftp_host_server.h"
#include "testsupport/tasks.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace keel {

inline void PrintTo(const platform::LocalizedMessage& message, std::ostream* out)
{
    *out << message.ToString().toStdString();
}

} // namespace keel

namespace backuptest {

inline platform::LocalizedMessage Msg(const char* key, QVariantList arguments = {})
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

// 15 March 2024, 14:30:12 at UTC+01:00.
inline QDateTime Moment()
{
    return QDateTime(QDate(2024, 3, 15), QTime(14, 30, 12), Qt::OffsetFromUTC, 3600);
}

// MYLIB into QGPL/BMYLIB for TESTUSR, the panel's choices: delete after download, no clearing,
// 300 object checks, the listing of objects not saved.
inline keel::BackupOptions Options(quint16 port, const QString& folder)
{
    return keel::BackupOptions(QStringLiteral("127.0.0.1"), QStringLiteral("TESTUSR"), QStringLiteral("TESTPSW"),
        QStringLiteral("MYLIB"), QStringLiteral("QGPL"), QStringLiteral("BMYLIB"), folder, Moment(),
        keel::LibrarySaveOptions(keel::SaveActiveMode::SynchronizedLibraries, keel::SaveCompression::High,
            QStringLiteral("*CURRENT"), false, true),
        port, true, false, 300, std::nullopt, 0);
}

// The ftphost with its sample, listening on an ephemeral port.
class Host {
public:
    Host() { EXPECT_TRUE(m_server.Listen()); }

    ftphost::FtpHostServer& Server() { return m_server; }
    ftphost::FtpHostState& State() { return m_server.State(); }
    ftphost::BackupHost& Backup() { return m_server.State().backup; }
    quint16 Port() const { return m_server.Port(); }
    int Sessions() const { return m_server.AcceptedCount(); }
    // Every command of every session, in order.
    QStringList Commands() const
    {
        QStringList all;
        for (int i = 0; i < m_server.AcceptedCount(); ++i)
            all.append(m_server.Transcript(i));
        return all;
    }
    // The RCMD commands that begin with the CL command's name.
    QStringList RemoteCommands(const QString& name) const
    {
        QStringList matching;
        for (const QString& command : Commands()) {
            if (command.startsWith(QStringLiteral("RCMD ") + name + u' '))
                matching.append(command);
        }
        return matching;
    }
    // Each session ended with QUIT.
    bool EverySessionQuit() const
    {
        for (int i = 0; i < m_server.AcceptedCount(); ++i) {
            const QStringList transcript = m_server.Transcript(i);
            if (transcript.isEmpty() || transcript.back() != QLatin1String("QUIT"))
                return false;
        }
        return true;
    }
    const ibmi::HostSaveFile* SaveFile(const QString& library, const QString& name)
    {
        return m_server.State().library.FindSaveFile(library, name);
    }

private:
    ftphost::FtpHostServer m_server{ftphost::FtpHostState::Sample()};
};

struct ProgressLog {
    QList<keel::BackupProgress> reports;
    keel::BackupProgressSink Sink()
    {
        return [this](const keel::BackupProgress& progress) { reports.append(progress); };
    }
    QList<keel::BackupStage> Stages() const
    {
        QList<keel::BackupStage> stages;
        for (const auto& report : reports)
            stages.append(report.Stage());
        return stages;
    }
    bool Has(keel::BackupStage stage) const { return Stages().contains(stage); }
    bool HasKey(const char* key) const
    {
        for (const auto& report : reports) {
            if (report.Message().Key() == QLatin1String(key))
                return true;
        }
        return false;
    }
};

// The current culture for the tests' expected number texts (digit grouping with commas).
class EnglishNumbers {
public:
    EnglishNumbers()
        : m_previous(QLocale())
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    ~EnglishNumbers() { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

template <typename T>
T Await(QCoro::Task<T> task)
{
    return testsupport::Run(std::move(task));
}

} // namespace backuptest
