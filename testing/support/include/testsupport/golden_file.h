#pragma once
// Golden-file comparison: the expected bytes live in the test's data/ folder. On a mismatch
// the actual bytes are written beside the golden file as NAME.fail and a diff is printed, so
// that accepting a new reference is a reviewed rename.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

namespace testsupport {

inline QString TestDataPath(const QString& name)
{
#ifdef BRIDGE_TEST_DATA_DIR
    return QDir(QStringLiteral(BRIDGE_TEST_DATA_DIR)).filePath(name);
#else
    return name;
#endif
}

inline QByteArray ReadTestData(const QString& name)
{
    QFile file(TestDataPath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Succeeds when the bytes equal data/NAME.
inline ::testing::AssertionResult MatchesGoldenFile(const QString& name, const QByteArray& actual)
{
    const QString goldenPath = TestDataPath(name);
    QFile golden(goldenPath);
    const bool present = golden.open(QIODevice::ReadOnly);
    const QByteArray expected = present ? golden.readAll() : QByteArray();
    if (present && expected == actual) {
        QFile::remove(goldenPath + QStringLiteral(".fail"));
        return ::testing::AssertionSuccess();
    }
    const QString failPath = goldenPath + QStringLiteral(".fail");
    QDir().mkpath(QFileInfo(failPath).absolutePath());
    QFile fail(failPath);
    if (fail.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail.write(actual);
    fail.close();
    QString diff;
    QProcess process;
    process.start(QStringLiteral("diff"), {QStringLiteral("-u"), goldenPath, failPath});
    if (process.waitForFinished(10000))
        diff = QString::fromUtf8(process.readAllStandardOutput());
    else
        diff = QStringLiteral("--- expected\n") + QString::fromUtf8(expected) + QStringLiteral("\n+++ actual\n")
            + QString::fromUtf8(actual);
    return ::testing::AssertionFailure() << (present ? "" : "golden file missing; ") << "actual output written to "
                                         << failPath.toStdString() << "\n"
                                         << diff.toStdString();
}

} // namespace testsupport
