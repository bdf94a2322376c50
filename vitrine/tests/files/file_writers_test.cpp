// Every writer of the program under a disk that fills part-way: each runs in a second process
// with a file size limit a little above the old file, so that the new one is cut short where
// the disk would be full. The old file must stay byte for byte, nothing else may be left in
// its folder, and the writer must say it failed, in its own words.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

namespace {

// Every file under the folder, by its path there, with its bytes.
QMap<QString, QByteArray> Snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files.insert(QDir(folder).relativeFilePath(path), file.open(QIODevice::ReadOnly) ? file.readAll() : "?");
    }
    return files;
}

struct Outcome {
    int exitCode = -1;
    QString said;
};

Outcome RunWriter(const char* writer, const QString& folder, const char* size, bool limited)
{
    QProcess tool;
    if (limited) {
        tool.setChildProcessModifier([] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    tool.start(QStringLiteral(FILE_WRITER_TOOL), {QString::fromLatin1(writer), folder, QString::fromLatin1(size)});
    EXPECT_TRUE(tool.waitForFinished(120000)) << writer;
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
        QString::fromUtf8(tool.readAllStandardError())};
}

} // namespace

TEST(FileWriters, ADiskThatFillsPartWayLeavesTheOldFileAndTheWriterSaysSo)
{
    struct Row {
        const char* writer;
        // What the writer says, in its own words (a pattern).
        const char* words;
    };
    // clang-format off
    const Row rows[] = {
        {"result-text",    "Could not write"},          // the analysis' source and report files
        {"word-document",  "could not be written"},     // the analysis' Word document
        {"download",       "could not be written"},     // a file transfer's download
        {"spool-export-pdf",       "SpoolExport.WriteFailed"},  // the spooled-file exports, cut while
        {"spool-export-workbook",  "SpoolExport.WriteFailed"},  // the report downloads
        {"spool-export-text",      "SpoolExport.WriteFailed"},
        {"spool-export-pdf-pages", "SpoolExport.WriteFailed"},  // and while its PDF is written
        {"backup-log",         "backup log could not be written"},  // a library backup's log
        {"agent-workbook",     "could not be written"},             // an agent's answer as a workbook
        {"workspace-document", "Could not write|Window.WriteFailed"},  // the workspace's document
        {"agent-file",     "Could not write"},          // an agent's file
        {"history-rating", "could not be rewritten"},   // the run history's rewrite for a rating
        {"history-append", "could not be written"},     // the run history's append
        {"settings",       "Could not write"},          // the settings
        {"voice-settings", "voice settings could not be saved"},  // the voice settings window's save
        {"profiles",       "Could not write"},          // the connection profiles
        {"ai-settings",    "Could not write"},          // the AI settings
        {"secrets",        "Could not write"},          // the secrets
        {"data-export-json",     "export could not be written|ExportFailed"},  // the data access panel's
        {"data-export-workbook", "export could not be written|ExportFailed"},  // exports
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.writer);
        QTemporaryDir folder;
        const Outcome small = RunWriter(row.writer, folder.path(), "small", false);
        ASSERT_EQ(small.exitCode, 0) << small.said.toStdString();
        const QMap<QString, QByteArray> before = Snapshot(folder.path());
        ASSERT_FALSE(before.isEmpty());

        const Outcome cut = RunWriter(row.writer, folder.path(), "large", true);
        EXPECT_EQ(cut.exitCode, 1) << "the writer took the cut file for saved: " << cut.said.toStdString();
        EXPECT_TRUE(cut.said.contains(QRegularExpression(QString::fromLatin1(row.words)))) << cut.said.toStdString();
        EXPECT_EQ(Snapshot(folder.path()), before);

        // Without the limit the same write goes through: the limit was what failed it.
        const Outcome whole = RunWriter(row.writer, folder.path(), "large", false);
        EXPECT_EQ(whole.exitCode, 0) << whole.said.toStdString();
        EXPECT_NE(Snapshot(folder.path()), before);
    }
}
