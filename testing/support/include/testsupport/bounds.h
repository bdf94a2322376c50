#pragma once
// For tests that bound what a peer can make us hold and how long it can keep us: the process's
// own account of its memory (the heap in use, from the sanitizer's allocator when it runs and
// glibc's otherwise, sampled while the event loop runs; the peak resident size of the children
// waited for), and the slack a time bound allows on top of its limit.

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>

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

#ifdef TESTSUPPORT_ASAN
inline constexpr bool UnderAddressSanitizer = true;
#else
inline constexpr bool UnderAddressSanitizer = false;
#endif

// What a time bound allows beyond its limit: a second, as the bounds are stated, and more in
// the sanitizer build, whose code runs several times slower on a machine shared with builds
// (a probe's 2 s run took 5.7 s there at a load of 29 on 15 cores).
inline constexpr std::chrono::milliseconds TimeSlack{UnderAddressSanitizer ? 6000 : 1000};

// What a resident-size bound allows beyond its limit: nothing in the build users run, and in the
// sanitizer build the shadow memory and allocator bookkeeping every process carries there,
// which grow with how the allocations of a busy run fall (a flooded probe that holds 20 MB in
// the optimized build reaches 210 MB there on a loaded machine).
inline constexpr qint64 ResidentSlack = UnderAddressSanitizer ? qint64(200) * 1024 * 1024 : 0;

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
