#pragma once
// How the terminal view model sounds the host's alarm. Sound is called on the UI thread and
// must return at once.

namespace vitrine {

class ITerminalAlarm {
public:
    virtual ~ITerminalAlarm() = default;
    virtual void Sound() = 0;
};

// Does nothing; the alarm of a terminal view model that was given none.
class SilentAlarm final : public ITerminalAlarm {
public:
    void Sound() override { }
    static SilentAlarm& Instance();
};

// Rings the bell of the console the process runs in, from a pool thread. A process without a
// console terminal (a desktop launch, Android) stays silent. Never throws.
class ConsoleBeepAlarm final : public ITerminalAlarm {
public:
    void Sound() noexcept override;
};

} // namespace vitrine
