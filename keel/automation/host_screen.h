#pragma once
// What the automation and the terminal's view read off a screen: the host command line and the
// screen report kept when a step fails. Both take the screen's lock themselves.

#include "keel/automation/automation_export.h"
#include "keel/terminal/screen_buffer.h"
#include "keel/terminal/screen_field.h"

#include <QString>

namespace keel {

class KEEL_AUTOMATION_EXPORT HostScreen {
public:
    // The host command line (the input field of at least 20 positions on the first row with
    // the command prompt, else the lowest one near the bottom), or null.
    static ScreenFieldPtr FindCommandLineField(const ScreenBuffer& screen);
    // The screen as text for a file or a failure report: size, rows, input fields, the rows of
    // new source-editor lines. Non-display fields read as blanks.
    static QString Report(const ScreenBuffer& screen);
};

} // namespace keel
