#pragma once
// Implemented by failures that carry a user-facing message, so that the user interface can
// show the translated message of any such failure in one way.

#include "keel/terminal/localized_message.h"
#include "keel/terminal/terminal_core_export.h"

namespace keel {

class KEEL_TERMINAL_CORE_EXPORT IMessageSource {
public:
    virtual ~IMessageSource() = default;
    // The message to show; may be the empty message.
    virtual LocalizedMessage UserMessage() const = 0;
};

} // namespace keel
