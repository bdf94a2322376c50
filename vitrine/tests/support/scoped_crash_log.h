#pragma once
// The crash log's hooks for the life of a test: installed on construction, and the handlers
// they replaced put back on destruction, so the tests after it in the same process take the
// platform's default paths again.

#include "vitrine/shell/crash_log.h"

namespace testsupport {

class ScopedCrashLog {
public:
    ScopedCrashLog() { vitrine::CrashLog::Install(); }
    ~ScopedCrashLog() { vitrine::CrashLog::Uninstall(); }
    ScopedCrashLog(const ScopedCrashLog&) = delete;
    ScopedCrashLog& operator=(const ScopedCrashLog&) = delete;
};

} // namespace testsupport
