#pragma once
// Process-wide hooks a test installs for a while: each guard puts back what was there before,
// so tests pass in one process, in any order, as well as one per process.

#include "platform/async.h"

namespace testsupport {

// Routes unhandled exceptions to the given handler while it lives.
class ScopedUnhandledExceptionHandler {
public:
    explicit ScopedUnhandledExceptionHandler(platform::UnhandledExceptionHandler handler)
        : m_previous(platform::SetUnhandledExceptionHandler(std::move(handler)))
    {
    }
    ~ScopedUnhandledExceptionHandler() { platform::SetUnhandledExceptionHandler(std::move(m_previous)); }
    ScopedUnhandledExceptionHandler(const ScopedUnhandledExceptionHandler&) = delete;
    ScopedUnhandledExceptionHandler& operator=(const ScopedUnhandledExceptionHandler&) = delete;

private:
    platform::UnhandledExceptionHandler m_previous;
};

} // namespace testsupport
