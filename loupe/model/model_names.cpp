/*
 * Brings names into one spelling, with NormalizeObjectName building on Normalize before it
 * replaces periods.
 */
#include "loupe/model/model_names.h"

#include "platform/text.h"

namespace loupe {

QString ModelNames::Normalize(const QString& name)
{
    return platform::ToUpperInvariant(name.trimmed());
}

QString ModelNames::NormalizeObjectName(const QString& name)
{
    return Normalize(name).replace(u'.', u'/');
}

} // namespace loupe
