#pragma once
// The crash log: every failure nobody caught is appended, with a time stamp and the place
// where it surfaced, to <local application data>/Logs/crash.log. Entries are separated by an
// empty line. The file is capped: when an entry would take it past MaximumSize, the current
// file becomes crash.log.old (replacing the previous one), and an entry larger than the cap
// is cut to fit. Writing never throws and never stops the application; an entry that cannot
// be written is lost.

#include "vitrine/vitrine_export.h"
#include <QString>

#include <exception>

namespace vitrine {

class VITRINE_EXPORT CrashLog {
public:
    static constexpr qint64 MaximumSize = 1024 * 1024;

    // Full path of the log file.
    static QString LogFilePath();

    // Hooks the process-wide failure paths; a second call while they are hooked does nothing.
    // Only the desktop start-up calls it; elsewhere failures take the platform's default path.
    //  - failures reported through platform::ReportUnhandledException (detached tasks,
    //    commands, posted actions), with the place they name as the source;
    //  - std::terminate (an exception that left a thread or a noexcept function), source
    //    "process", with the stack where it stopped; the previous handler then ends the process;
    //  - Qt's fatal messages, source "fatal message", with the stack; Qt then aborts as usual.
    static void Install();
    // Puts back the handlers Install replaced (a host that ends, a test that is done); nothing
    // when they are not hooked.
    static void Uninstall();
    static bool IsInstalled();

    // Appends one entry; a null error gives an entry without exception text.
    static void Write(const QString& source, std::exception_ptr error) noexcept;
    // The same into a given file with a given cap.
    static void WriteTo(
        const QString& path, qint64 maximumSize, const QString& source, std::exception_ptr error) noexcept;
    // The entry text: "<time stamp with offset> [<source>]", a line break, the exception with
    // its inner errors, then the stack when one is given, and two line breaks.
    static QString FormatEntry(const QString& source, std::exception_ptr error, const QString& stack = {});
};

} // namespace vitrine
