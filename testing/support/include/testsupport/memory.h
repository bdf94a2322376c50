#pragma once
// The process's own account of its memory, for tests that bound what a peer can make us hold:
// the heap in use (the sanitizer's allocator when it runs, glibc's otherwise), sampled while
// the event loop runs, and the peak resident size of the children waited for.

#include <QObject>
#include <QTimer>

#include <algorithm>

#include <malloc.h>
#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__)
#define TESTSUPPORT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESTSUPPORT_ASAN 1
#endif
#endif
#ifdef TESTSUPPORT_ASAN
// The sanitizer runtime's count of the bytes its allocator hands out and has not had back.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace testsupport {

inline qint64 HeapInUse()
{
#ifdef TESTSUPPORT_ASAN
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#endif
}

// The largest heap seen above the heap at construction, sampled every few milliseconds.
class PeakHeapGrowth {
public:
    PeakHeapGrowth()
        : m_start(HeapInUse())
    {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { Sample(); });
        m_timer.start(2);
    }
    qint64 Bytes()
    {
        Sample();
        return std::max<qint64>(0, m_peak - m_start);
    }

private:
    void Sample() { m_peak = std::max(m_peak, HeapInUse()); }

    qint64 m_start;
    qint64 m_peak = 0;
    QTimer m_timer;
};

// The peak resident size of the largest child process waited for so far.
inline qint64 ChildrenPeakResidentBytes()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

} // namespace testsupport
