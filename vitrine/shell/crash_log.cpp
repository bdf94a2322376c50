#include "vitrine/shell/crash_log.h"

#include "platform/async.h"
#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/folders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define BRIDGE_HAVE_BACKTRACE 1
#endif

Q_LOGGING_CATEGORY(lcCrashLog, "vitrine.crashlog")

namespace vitrine {
namespace {

// Entries from several threads would otherwise interleave or lose one another. Timed, so a
// crash in a thread that holds it cannot hang the crash path; recursive, for a failure
// raised while an entry is being written.
std::recursive_timed_mutex g_writeMutex;

const QString ProcessSource = QStringLiteral("process");
const QString FatalMessageSource = QStringLiteral("fatal message");

// A fatal message of Qt, written as the entry's failure.
class FatalMessage : public platform::Error {
public:
    using Error::Error;
    const char* TypeName() const noexcept override { return "FatalMessage"; }
};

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

// The calling thread's stack, one frame a line; empty where the platform cannot tell.
QString CurrentStack()
{
#ifdef BRIDGE_HAVE_BACKTRACE
    void* frames[64];
    const int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    if (!symbols)
        return {};
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("   at ") + QString::fromLocal8Bit(symbols[i]) + u'\n';
    std::free(symbols);
    text.chop(1);
    return text;
#else
    return {};
#endif
}

// The longest prefix of at most `limit` bytes that does not split a UTF-8 sequence.
QByteArray CutUtf8(const QByteArray& bytes, qsizetype limit)
{
    qsizetype end = std::max<qsizetype>(0, limit);
    if (end >= bytes.size())
        return bytes;
    while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
        --end;
    return bytes.left(end);
}

void WriteEntry(const QString& path, qint64 maximumSize, QByteArray entry) noexcept
{
    try {
        static const QByteArray cutMark = QByteArrayLiteral("\n...\n\n");
        if (entry.size() > maximumSize)
            entry = CutUtf8(entry, maximumSize - cutMark.size()) + cutMark.left(std::max<qint64>(0, maximumSize));
        std::unique_lock<std::recursive_timed_mutex> lock(g_writeMutex, std::defer_lock);
        // Rather an interleaved entry than a hang while the process is going down.
        (void)lock.try_lock_for(std::chrono::seconds(2));
        const QFileInfo info(path);
        if (!QDir().mkpath(info.absolutePath()))
            return;
        if (info.exists() && info.size() > 0 && info.size() + entry.size() > maximumSize) {
            const QString old = path + QStringLiteral(".old");
            QFile::remove(old);
            // When the older file cannot be replaced, start over rather than pass the cap.
            if (!QFile::rename(path, old))
                QFile::resize(path, 0);
        }
        // Checked: an entry the disk cuts short is taken back rather than left half written.
        platform::AppendToFile(path, entry);
    } catch (...) {
        // Logging a crash must not raise a new one.
    }
}

void WriteWithStack(const QString& source, std::exception_ptr error) noexcept
{
    try {
        WriteEntry(CrashLog::LogFilePath(), CrashLog::MaximumSize,
            CrashLog::FormatEntry(source, error, CurrentStack()).toUtf8());
    } catch (...) {
    }
}

// What Install replaced, put back by Uninstall.
std::mutex g_installMutex;
bool g_installed = false;
std::terminate_handler g_previousTerminate = nullptr;
QtMessageHandler g_previousMessageHandler = nullptr;
platform::UnhandledExceptionHandler g_previousUnhandled;

[[noreturn]] void OnTerminate()
{
    WriteWithStack(ProcessSource, std::current_exception());
    if (g_previousTerminate)
        g_previousTerminate();
    std::abort();
}

void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        QString text = message;
        if (context.file)
            text
                += QStringLiteral(" (") + QString::fromUtf8(context.file) + u':' + QString::number(context.line) + u')';
        WriteWithStack(FatalMessageSource, std::make_exception_ptr(FatalMessage(text)));
    }
    if (g_previousMessageHandler)
        g_previousMessageHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qUtf8Printable(message));
}

void OnUnhandledException(const QString& context, std::exception_ptr error)
{
    qCWarning(lcCrashLog).noquote() << "Unhandled exception in" << context << ":" << platform::DescribeException(error);
    CrashLog::Write(context, error);
}

} // namespace

QString CrashLog::LogFilePath()
{
    static const QString path = QDir(platform::LocalApplicationDataFolder()).filePath(QStringLiteral("Logs/crash.log"));
    return path;
}

QString CrashLog::FormatEntry(const QString& source, std::exception_ptr error, const QString& stack)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString stamp = now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs);
    QString entry = stamp + QStringLiteral(" [") + source + QStringLiteral("]\n");
    entry += DescribeFully(error);
    if (!stack.isEmpty())
        entry += (error ? QStringLiteral("\n") : QString()) + stack;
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
        WriteEntry(path, maximumSize, FormatEntry(source, error).toUtf8());
    } catch (...) {
    }
}

void CrashLog::Install()
{
    std::lock_guard lock(g_installMutex);
    if (g_installed)
        return;
    // The path is fixed now, while the folders can still be asked for.
    (void)LogFilePath();
    g_previousUnhandled = platform::SetUnhandledExceptionHandler(&OnUnhandledException);
    g_previousTerminate = std::set_terminate(&OnTerminate);
    g_previousMessageHandler = qInstallMessageHandler(&OnMessage);
    g_installed = true;
}

void CrashLog::Uninstall()
{
    std::lock_guard lock(g_installMutex);
    if (!g_installed)
        return;
    // A hook someone set over ours since stays; only ours goes.
    const QtMessageHandler current = qInstallMessageHandler(g_previousMessageHandler);
    if (current != &OnMessage)
        qInstallMessageHandler(current);
    if (std::get_terminate() == &OnTerminate)
        std::set_terminate(g_previousTerminate);
    platform::SetUnhandledExceptionHandler(std::move(g_previousUnhandled));
    g_previousUnhandled = nullptr;
    g_previousMessageHandler = nullptr;
    g_previousTerminate = nullptr;
    g_installed = false;
}

bool CrashLog::IsInstalled()
{
    std::lock_guard lock(g_installMutex);
    return g_installed;
}

} // namespace vitrine
