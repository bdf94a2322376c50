#pragma once
// Implemented by failures that carry a user-facing message, so that the user interface can
// show the translated message of any such failure in one way.

#include "platform/localized_message.h"
#include "platform/platform_export.h"

namespace platform {

class PLATFORM_EXPORT IMessageSource {
public:
    virtual ~IMessageSource() = default;
    // The message to show; may be the empty message.
    virtual LocalizedMessage UserMessage() const = 0;
};

} // namespace platform
