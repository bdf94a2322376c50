#pragma once
// Allocations the leak checker leaves out: Qt's own file dialog keeps the textures of its icons
// past the window that showed them, which no code of ours can free. Held only around what opens
// that dialog, so a leak of ours elsewhere in the test is still found.

#include <testsupport/bounds.h>

#ifdef TESTSUPPORT_ASAN
// Declared here rather than through the sanitizer's header, which the clang tools that read our
// sources do not all find.
extern "C" void __lsan_disable();
extern "C" void __lsan_enable();
#endif

namespace testsupport {

class ForeignLeaksPause {
public:
    ForeignLeaksPause()
    {
#ifdef TESTSUPPORT_ASAN
        __lsan_disable();
#endif
    }
    ~ForeignLeaksPause()
    {
#ifdef TESTSUPPORT_ASAN
        __lsan_enable();
#endif
    }
    ForeignLeaksPause(const ForeignLeaksPause&) = delete;
    ForeignLeaksPause& operator=(const ForeignLeaksPause&) = delete;
};

} // namespace testsupport
