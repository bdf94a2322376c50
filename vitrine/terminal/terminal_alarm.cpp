#include "vitrine/terminal/terminal_alarm.h"

#include <QRunnable>
#include <QThreadPool>

#include <unistd.h>

namespace vitrine {
namespace {

// One work item for every call. Writing BEL to a terminal may block (a stopped tty), which
// is why it runs on the pool and never on the UI thread.
class ConsoleBeep final : public QRunnable {
public:
    ConsoleBeep() { setAutoDelete(false); }
    void run() override
    {
        if (::isatty(STDERR_FILENO) != 1)
            return;
        const char bell = '\a';
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, &bell, 1);
    }
};

ConsoleBeep& SharedBeep()
{
    // Never destroyed: the pool may still hold it while the process exits.
    static ConsoleBeep* const beep = new ConsoleBeep;
    return *beep;
}

} // namespace

SilentAlarm& SilentAlarm::Instance()
{
    static SilentAlarm instance;
    return instance;
}

void ConsoleBeepAlarm::Sound() noexcept
{
    try {
        QThreadPool::globalInstance()->start(&SharedBeep());
    } catch (...) {
        // A missing beep is no reason to disturb the session.
    }
}

} // namespace vitrine
