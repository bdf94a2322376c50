#pragma once
// What a connection may name as its host: a DNS name (labels of letters, digits, hyphens and
// underscores, 1 to 63 characters each, no hyphen at either end, at most 253 in all), an IPv4
// address or an IPv6 address (bare or in brackets, with an optional zone). Blanks around the
// name are ignored, as the form trims them; blanks inside, and every other character, are
// refused before a connect attempt is made.

#include "keel/terminal/terminal_core_export.h"
#include "platform/localized_message.h"

#include <QString>

namespace keel {

class KEEL_TERMINAL_CORE_EXPORT HostNameRules {
public:
    static constexpr int MaximumLength = 253;
    static constexpr int MaximumLabelLength = 63;

    static bool IsValid(const QString& host);
    // Empty for a valid name and for a blank one (which the form reports as missing), else
    // InvalidKey with the name as given, trimmed.
    static platform::LocalizedMessage Validate(const QString& host);

    static constexpr const char* InvalidKey = "ConnectionHostInvalid"; // {0}: the name
};

} // namespace keel
