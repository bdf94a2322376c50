#pragma once
// Secrets that a tool or a service may echo in its own words, masked before those words are
// shown or kept: an Anthropic key, a bearer token, and the value after a key, token, password
// or secret named as such ("api_key=...", "Authorization: Bearer ..."). Each keeps what names
// it and loses its value to Mask. A phrase without a value ("invalid API key") stays.

#include "loupe/loupe_export.h"

#include <QString>

namespace loupe {

class LOUPE_EXPORT SecretMasking {
public:
    static constexpr const char* Mask = "********";

    static QString Apply(const QString& text);
};

} // namespace loupe
