#pragma once
// How the terminal view model sounds the host's alarm. Sound is called on the UI thread and
// must return at once.

#include "vitrine/vitrine_export.h"

namespace vitrine {

class VITRINE_EXPORT ITerminalAlarm {
public:
    virtual ~ITerminalAlarm() = default;
    virtual void Sound() = 0;
};

// Does nothing; the alarm of a terminal view model that was given none.
class VITRINE_EXPORT SilentAlarm final : public ITerminalAlarm {
public:
    void Sound() override { }
    static SilentAlarm& Instance();
};

// Rings the bell of the console the process runs in, from a pool thread. A process without a
// console terminal (a desktop launch, Android) stays silent. Never throws.
class VITRINE_EXPORT ConsoleBeepAlarm final : public ITerminalAlarm {
public:
    void Sound() noexcept override;
};

} // namespace vitrine
