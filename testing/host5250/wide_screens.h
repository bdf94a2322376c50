#pragma once
// The wide display session: a 27x132 sign-on, a main menu and a list 132 columns wide, served
// to a client whose terminal type has the wide screen (IBM-3477-FC, IBM-3180-2). A client of
// a 24x80 type gets one screen that says it needs the wide display, as a host program coded
// for 27x132 only does.
//
// Sign on as the options' user; on the menu, option 1 (or WRKWIDE) shows the list, Roll Up
// and Roll Down page it, F3 or F12 go back; F3 or option 90 on the menu signs off.

#include "testing/host5250/host_options.h"
#include "testing/host5250/scenario.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace host5250 {

namespace wide {
inline constexpr int Rows = 27;
inline constexpr int Columns = 132;
inline constexpr int SignOnFieldColumn = 70;
inline constexpr int UserRow = 8;
inline constexpr int PasswordRow = 9;
inline constexpr int CommandRow = 24;
inline constexpr int CommandColumn = 7;
inline constexpr int MessageRow = 27;
// The list: its heading row and first line, the lines a page shows.
inline constexpr int ListHeadingRow = 5;
inline constexpr int ListFirstRow = 6;
inline constexpr int ListPageSize = 17;

// The terminal types whose display is 27x132.
bool IsWideTerminalType(const QString& type);
QByteArray SignOnScreen(
    const HostOptions& options, const QString& deviceName, const QString& user, const QString& message);
QByteArray MainMenuScreen(const HostOptions& options, const QString& command, const QString& message);
// Page `page` (0-based) of the list, with its message (or the "More..."/"Bottom" mark).
QByteArray ListScreen(const HostOptions& options, int page, const QString& message);
// The 24x80 screen for a client without the wide display.
QByteArray NeedsWideDisplayScreen(const HostOptions& options, const QString& terminalType);
// The list's lines, each exactly Columns - 1 characters (the first position holds the
// attribute of the line).
QStringList ListLines();
QString ListHeading();
} // namespace wide

// "wide", or null.
std::unique_ptr<Scenario> WideSessionScenario(const QString& name, const HostOptions& options);
QStringList WideSessionScenarioNames();

} // namespace host5250
