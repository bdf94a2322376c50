// A worker for the kill -9 tests: it runs one operation that replaces a file, over and over,
// until it is killed, each time with the other of two contents (A, then B, then A...).
//
//   crash_worker text-download TARGET [a|b]     a text download (converted in pieces)
//   crash_worker binary-download TARGET [a|b]   a binary download
//   crash_worker settings TARGET [a|b]          a settings save
//   crash_worker backup FOLDER                  save-file downloads into the folder
//   crash_worker spool-export FOLDER [a|b]      a spooled file exported as PDF into the folder
//
// With a or b it does it once with that content and exits: the whole result to compare with.
// Without, it prints "ready" once the first is done, and goes on until it is killed.
// The FTP host runs in this process, so what is killed is the client and the host alike.

#include "keel/backup/library_backup_service.h"
#include "keel/ftp/host_file_transfer_service.h"
#include "keel/ftp/spool_command_text.h"
#include "keel/ftp/spooled_file_exporter.h"
#include "keel/settings/settings_store.h"
#include "testing/ftphost/backup_host.h"
#include "testing/ftphost/ftp_host_server.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QTimer>

#include <cstdio>

namespace {

constexpr qint64 TextSize = 8 * 1024 * 1024;
constexpr qint64 BinarySize = 16 * 1024 * 1024;

QCoro::Task<bool> Download(quint16 port, QString target, bool text, bool second)
{
    const QString path = QStringLiteral("/home/TESTUSR/%1.%2").arg(second ? 'b' : 'a').arg(text ? "txt" : "bin");
    const keel::FileTransferRequest request(QStringLiteral("127.0.0.1"), port, QStringLiteral("TESTUSR"),
        QStringLiteral("TESTPSW"), keel::HostFileLocation::ForStreamFile(path), target,
        text ? keel::TransferMode::Text : keel::TransferMode::Binary, true);
    keel::HostFileTransferService service;
    const keel::TransferProgress none;
    const keel::FileTransferResult result = co_await service.DownloadAsync(request, none, {});
    if (!result.Success())
        std::fprintf(stderr, "crash_worker: %s\n", qPrintable(result.Detail()));
    co_return result.Success();
}

QCoro::Task<bool> Backup(quint16 port, QString folder, int run)
{
    // A moment of its own for each run: a backup is never written over.
    const QDateTime moment = QDateTime(QDate(2024, 3, 15), QTime(0, 0), Qt::UTC).addSecs(run);
    const keel::BackupOptions options(QStringLiteral("127.0.0.1"), QStringLiteral("TESTUSR"), QStringLiteral("TESTPSW"),
        QStringLiteral("MYLIB"), QStringLiteral("QGPL"), QStringLiteral("BMYLIB"), folder, moment,
        keel::LibrarySaveOptions(keel::SaveActiveMode::SynchronizedLibraries, keel::SaveCompression::High,
            QStringLiteral("*CURRENT"), false, true),
        port, true, false, 300, std::nullopt, 0);
    keel::LibraryBackupService service;
    const keel::BackupProgressSink none;
    const keel::SaveFileDownloadResult result = co_await service.DownloadSaveFileAsync(options, none, {});
    co_return result.Succeeded();
}

// The first spooled file of the sample, whose host copy is a generated report of the size.
keel::HostObjectListEntry SpooledFile(ftphost::FtpHostState& state, qint64 size)
{
    const ibmi::HostSpooledFile& file = state.library.spooledFiles.front();
    const keel::HostObjectListEntry entry = keel::HostObjectListEntry()
                                                .WithName(file.name)
                                                .WithNumber(file.number)
                                                .WithJobName(file.jobName)
                                                .WithJobUser(file.jobUser)
                                                .WithJobNumber(file.jobNumber);
    state.generatedFiles.insert(
        keel::SpoolCommandText::HostPath(entry, false), ftphost::FtpHostState::ReportLines(size));
    return entry;
}

QCoro::Task<bool> ExportSpooledFile(ftphost::FtpHostServer& host, QString folder, bool second)
{
    const keel::HostObjectListEntry entry = SpooledFile(host.State(), second ? TextSize + 4000 : TextSize);
    const keel::SpooledFileExportRequest request(QStringLiteral("127.0.0.1"), host.Port(), QStringLiteral("TESTUSR"),
        QStringLiteral("TESTPSW"), {entry}, folder,
        keel::SpooledFileExportOptions().WithFormat(keel::SpoolExportFormat::Pdf).WithOverwrite(true));
    keel::SpooledFileExporter exporter;
    const keel::SpooledFileExportResult result = co_await exporter.ExportAsync(request, {}, {});
    if (result.Exported().isEmpty())
        std::fprintf(stderr, "crash_worker: %s\n", qPrintable(result.ToString()));
    co_return !result.Exported().isEmpty();
}

QCoro::Task<int> Work(QString mode, QString target, QString only)
{
    ftphost::FtpHostServer host(ftphost::FtpHostState::Sample());
    if (!host.Listen())
        co_return 2;
    auto& state = host.State();
    state.generatedFiles.insert(QStringLiteral("/home/TESTUSR/a.txt"), ftphost::FtpHostState::TextLines(TextSize));
    state.generatedFiles.insert(
        QStringLiteral("/home/TESTUSR/b.txt"), ftphost::FtpHostState::TextLines(TextSize + 4000));
    state.generatedFiles.insert(QStringLiteral("/home/TESTUSR/a.bin"), ftphost::FtpHostState::Pattern(BinarySize));
    state.generatedFiles.insert(
        QStringLiteral("/home/TESTUSR/b.bin"), ftphost::FtpHostState::Pattern(BinarySize + 4000));
    state.library.AddSaveFile(QStringLiteral("QGPL"), QStringLiteral("BMYLIB")).content
        = ftphost::SaveFileContent(QStringLiteral("MYLIB"), 4 * 1024 * 1024);
    const bool once = !only.isEmpty();
    // A moment of its own for every backup, across the workers of a test too: workers that start
    // within one second must not share their moments, so they are a thousand apart for each
    // millisecond.
    const int firstMoment = int(QDateTime::currentMSecsSinceEpoch() % 1000000) * 1000;
    for (int run = 0; !once || run < 1; ++run) {
        const bool second = once ? only == QLatin1String("b") : run % 2 == 1;
        bool done = false;
        if (mode == QLatin1String("text-download") || mode == QLatin1String("binary-download")) {
            done = co_await Download(host.Port(), target, mode == QLatin1String("text-download"), second);
        } else if (mode == QLatin1String("backup")) {
            done = co_await Backup(host.Port(), target, firstMoment + run);
            // Only the latest is kept, so the folder stays small to look at.
            QDir folder(target);
            const QStringList made = folder.entryList({QStringLiteral("*.savf")}, QDir::Files, QDir::Name);
            for (qsizetype i = 0; i + 1 < made.size(); ++i)
                folder.remove(made[i]);
        } else if (mode == QLatin1String("spool-export")) {
            done = co_await ExportSpooledFile(host, target, second);
        } else if (mode == QLatin1String("settings")) {
            keel::AppSettings settings;
            // Long enough for a save to take a moment.
            settings = settings.WithTransferLocalFolder(QString(2 * 1024 * 1024, second ? u'b' : u'a'));
            keel::SettingsStore(target).Save(settings);
            done = true;
        } else {
            co_return 2;
        }
        if (!done)
            co_return 1;
        if (!once && run == 0) {
            // The parent starts its kills once the first whole file is there.
            std::printf("ready\n");
            std::fflush(stdout);
        }
    }
    co_return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() < 2)
        return 2;
    int exitCode = 2;
    auto work = [](QString mode, QString target, QString only, int& code) -> QCoro::Task<void> {
        code = co_await Work(std::move(mode), std::move(target), std::move(only));
        QCoreApplication::exit(code);
    };
    QTimer::singleShot(0, [&] {
        auto task = work(arguments[0], arguments[1], arguments.value(2), exitCode);
        Q_UNUSED(task);
    });
    app.exec();
    return exitCode;
}
