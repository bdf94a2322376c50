#pragma once
// Progress of a host file operation as messages to show. A relay never calls its receiver
// inline: it posts each message to the thread that made the relay, so a receiver may see the
// last reports after the operation's result (drain the event loop before counting them).

#include "platform/localized_message.h"

#include <functional>

namespace keel {

// An empty function receives nothing.
using TransferProgress = std::function<void(const platform::LocalizedMessage& message)>;

class ProgressRelay {
public:
    explicit ProgressRelay(TransferProgress receiver);

    // Posts the message to the receiver; nothing without one.
    void Report(const platform::LocalizedMessage& message) const;
    bool HasReceiver() const { return static_cast<bool>(m_receiver); }

private:
    TransferProgress m_receiver;
    // Where the reports are posted: an object of the thread that made the relay.
    QObject* m_context;
};

} // namespace keel
