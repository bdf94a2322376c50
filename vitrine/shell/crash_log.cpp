#include "vitrine/shell/crash_log.h"

#include "platform/async.h"
#include "platform/errors.h"
#include "platform/folders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>

Q_LOGGING_CATEGORY(lcCrashLog, "vitrine.crashlog")

namespace vitrine {
namespace {

// Entries from several threads would otherwise interleave or lose one another.
QMutex g_writeMutex;

void AppendError(QString& text, const platform::Error& error)
{
    text += error.TechnicalText();
    for (const platform::Error* inner = error.Inner().get(); inner; inner = inner->Inner().get()) {
        text += QStringLiteral("\n ---> ");
        text += inner->TechnicalText();
    }
}

QString DescribeFully(std::exception_ptr error)
{
    if (!error)
        return {};
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const platform::Error& e) {
        AppendError(text, e);
    } catch (...) {
        text = platform::DescribeException(error);
    }
    return text;
}

} // namespace

QString CrashLog::LogFilePath()
{
    static const QString path = QDir(platform::LocalApplicationDataFolder()).filePath(QStringLiteral("Logs/crash.log"));
    return path;
}

QString CrashLog::FormatEntry(const QString& source, std::exception_ptr error)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString stamp = now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs);
    QString entry = stamp + QStringLiteral(" [") + source + QStringLiteral("]\n");
    entry += DescribeFully(error);
    entry += QStringLiteral("\n\n");
    return entry;
}

void CrashLog::Write(const QString& source, std::exception_ptr error) noexcept
{
    try {
        WriteTo(LogFilePath(), MaximumSize, source, error);
    } catch (...) {
    }
}

void CrashLog::WriteTo(
    const QString& path, qint64 maximumSize, const QString& source, std::exception_ptr error) noexcept
{
    try {
        const QByteArray entry = FormatEntry(source, error).toUtf8();
        QMutexLocker lock(&g_writeMutex);
        const QFileInfo info(path);
        if (!QDir().mkpath(info.absolutePath()))
            return;
        if (info.exists() && info.size() > 0 && info.size() + entry.size() > maximumSize) {
            const QString old = path + QStringLiteral(".old");
            QFile::remove(old);
            QFile::rename(path, old);
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        file.write(entry);
    } catch (...) {
        // Logging a crash must not raise a new one.
    }
}

void CrashLog::InstallUnhandledExceptionHandler()
{
    platform::SetUnhandledExceptionHandler([](const QString& context, std::exception_ptr error) {
        qCWarning(lcCrashLog).noquote() << "Unhandled exception in" << context << ":"
                                        << platform::DescribeException(error);
        Write(context, error);
    });
}

} // namespace vitrine
