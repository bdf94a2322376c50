#pragma once
// The crash log: every exception that nobody caught (detached tasks, commands, posted
// actions) is appended with a time stamp and the place where it surfaced to
// <local application data>/Logs/crash.log. The file is capped: when an entry would take it
// past MaximumSize, the current file becomes crash.log.old (replacing the previous one).
// Writing never throws and never stops the application; an entry that cannot be written is
// lost.

#include <QString>

#include <exception>

namespace vitrine {

class CrashLog {
public:
    static constexpr qint64 MaximumSize = 1024 * 1024;

    // Full path of the log file.
    static QString LogFilePath();
    // Appends one entry; a null error gives an entry without exception text.
    static void Write(const QString& source, std::exception_ptr error) noexcept;
    // The same into a given file with a given cap.
    static void WriteTo(
        const QString& path, qint64 maximumSize, const QString& source, std::exception_ptr error) noexcept;
    // The entry text: "<time stamp> [<source>]", the exception with its inner errors, an
    // empty line.
    static QString FormatEntry(const QString& source, std::exception_ptr error);

    // Makes the crash log the target of platform::ReportUnhandledException. Called once by
    // the desktop start-up.
    static void InstallUnhandledExceptionHandler();
};

} // namespace vitrine
