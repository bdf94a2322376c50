#pragma once
// Reads the host's list of spooled files (the Work with Spooled Files screens): which view
// the screen shows, the entries of one page in one view, and three views of a page merged
// into complete entries. Stateless; the session automation switches views (F11, F10 back to
// the first) and pages (PageDown) and calls these between keystrokes.
//
// List kinds: 0 no list screen; otherwise the host's view. The view is read from the first
// "View n" text outside the entry rows, which is the F11 legend naming the next view: view 1
// shows "F11=View 2" and is kind 1, views 2 and 3 are kinds 2 and 3, and view 4, whose legend
// offers "View 1", is kind 4. Kinds 1-3 carry entries; kind 4 shows columns nobody reads.

#include "keel/spool/host_object_list.h"
#include "keel/terminal/screen_buffer.h"
#include "keel/terminal/terminal_core_export.h"

#include <QStringList>

namespace keel {

class KEEL_TERMINAL_CORE_EXPORT HostObjectListParser {
public:
    // English and Spanish texts of the host's list screens, compared ignoring case.
    // The titles, looked for in rows 1-3: "Archivos en spool" (17), "Spooled Files" (13).
    static const QStringList& TitleTexts();
    // Continuation texts: "Más..." (6), "Mas..." (6, the accent lost), "More..." (7).
    static const QStringList& MoreTexts();
    // End-of-list texts: "Final" (5), "Bottom" (6).
    static const QStringList& EndTexts();
    // The view marker, "View" (4), and the words that end a view legend: the next legends
    // begin with "F1" or "F2" (F12=Cancel, F22=Printers), whose digits are no view number.
    static const QString& ViewMarker();
    static const QStringList& ViewEndWords();
    // The fixed text of a failed merge (63 characters).
    static const QString& MergeErrorText();

    static constexpr qint32 NoList = 0;
    // The rows that hold one entry each.
    static constexpr int FirstEntryRow = 10;
    static constexpr int LastEntryRow = 18;

    static bool IsListScreen(const ScreenBuffer& screen) { return DetectListKind(screen) > 0; }
    static qint32 DetectListKind(const ScreenBuffer& screen);
    // The entries from row 10 down to the first row without a name (at most to row 18) and the
    // two markers. A row whose name column is blank or holds no object name (the host's
    // "(No spooled output files)" line) ends the entries.
    static HostObjectListPage ParsePage(const ScreenBuffer& screen);
    // Pages of kinds 1, 2 and 3 of the same page of the list: the entries of the kind-3 page
    // with the columns of the other two. Lists of different lengths, or names that differ at
    // the same index (exact comparison), give no entries and MergeErrorText.
    static HostObjectList MergePages(
        const HostObjectListPage& view2, const HostObjectListPage& view3, const HostObjectListPage& view4);
};

} // namespace keel
