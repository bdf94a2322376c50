#pragma once
// The programs our users open exported files with, run on files the tests wrote: qpdf,
// pdftotext and pdftoppm (poppler-utils), unzip, xmllint (libxml2-utils), python3 with
// openpyxl and LibreOffice. scripts/setup installs them; a test whose tool is missing skips.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace doctools {

struct ToolRun {
    int exitCode = -1;
    QString output; // standard output
    QString errors; // standard error
};

inline bool HasTool(const QString& program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

inline ToolRun RunTool(const QString& program, const QStringList& arguments, int timeoutMs = 60000,
    const QByteArray& input = {}, const QString& workingFolder = {})
{
    QProcess process;
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForStarted(10000))
        return run;
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        run.errors = QStringLiteral("timed out");
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

inline void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The interpreter with the distribution's openpyxl (a user's own python3 may lack it).
inline QString Python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

// python3 with openpyxl, given a script on standard input and the file as its argument.
inline ToolRun RunOpenpyxl(const QString& workbook, const QByteArray& script)
{
    return RunTool(Python(), {QStringLiteral("-"), workbook}, 60000, script);
}

inline bool HasOpenpyxl()
{
    return RunTool(Python(), {QStringLiteral("-c"), QStringLiteral("import openpyxl")}).exitCode == 0;
}

// Where pictures kept from the tests go: the build tree's test-artifacts/ folder.
inline QString ArtifactPath(const QString& relativePath)
{
    const QString path = QStringLiteral(BRIDGE_BINARY_DIR "/test-artifacts/") + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

} // namespace doctools
