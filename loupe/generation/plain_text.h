#pragma once
// Text for the comments of generated source: accented letters become plain ones, so that a
// member text or a title reads the same in every code page of the host.

#include "loupe/loupe_export.h"

#include <QString>

namespace loupe::PlainText {

// Canonical decomposition, without the non-spacing marks, composed again.
LOUPE_EXPORT QString StripDiacritics(const QString& text);

} // namespace loupe::PlainText
