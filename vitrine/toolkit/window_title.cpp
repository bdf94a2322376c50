/*
 * Builds the window title from the fixed application name, adding a separator and the display name
 * unless that is blank.
 */
#include "vitrine/toolkit/window_title.h"

#include "platform/text.h"
#include "vitrine/toolkit/program_version.h"

namespace vitrine {

QString WindowTitle::Compose(const QString& displayName)
{
    const QString title = QString::fromLatin1(ApplicationName);
    if (platform::IsNullOrWhiteSpace(displayName))
        return title;
    return title + QStringLiteral(" - ") + displayName;
}

} // namespace vitrine
