/*
 * Reads a spooled file list from the text of a 5250 screen, where each view of the list shows
 * different columns. DetectListKind finds the view from the title and the view legend, and
 * ParsePage uses it to choose which columns to read from each entry row. MergePages then joins the
 * pages of three views, row by row, into entries that carry all the columns. The texts it searches
 * for are in Spanish and English and are compared without regard to case.
 */
#include "keel/terminal/host_object_list_parser.h"

#include "keel/terminal/screen_reading.h"

namespace keel {
namespace {

using screen_reading::ColumnNumber;
using screen_reading::ColumnText;

// The view number of one row: the first digit 1-4 after the marker, before the next legend.
int ViewNumber(const QString& row)
{
    // 0 means that the row shows no view number; callers rely on real ones being 1 to 4.
    const qsizetype marker = screen_reading::IndexOfIgnoreCase(row, HostObjectListParser::ViewMarker());
    if (marker < 0)
        return 0;
    QString rest = row.mid(marker + HostObjectListParser::ViewMarker().size());
    qsizetype cut = -1;
    // The cut goes at the earliest end word, whatever the order of the list. For "View 3
    // F12=Cancel" the rest becomes " 3  " and the result is 3; with no digit after the marker, the
    // 1 of "F12" would otherwise be taken for the view.
    for (const QString& word : HostObjectListParser::ViewEndWords()) {
        const qsizetype at = screen_reading::IndexOfIgnoreCase(rest, word);
        if (at >= 0 && (cut < 0 || at < cut))
            cut = at;
    }
    if (cut >= 0)
        rest.truncate(cut);
    for (QChar c : rest) {
        if (c >= u'1' && c <= u'4')
            return c.unicode() - u'0';
    }
    return 0;
}

bool IsEntryRow(int row)
{
    return row >= HostObjectListParser::FirstEntryRow && row <= HostObjectListParser::LastEntryRow;
}

// An IBM i object name: A-Z, $, # or @ first, then also digits, _ and the period.
bool IsObjectName(const QString& name)
{
    if (name.isEmpty())
        return false;
    // Each character is raised to upper case before the test, so lower-case names pass too. A
    // digit, underscore or period counts only after the first position: "A1" is a name, "1A" is
    // not.
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = platform::ToUpperInvariant(name[i]).unicode();
        const bool first = (c >= u'A' && c <= u'Z') || c == u'$' || c == u'#' || c == u'@';
        const bool later = (c >= u'0' && c <= u'9') || c == u'_' || c == u'.';
        if (!(first || (i > 0 && later)))
            return false;
    }
    return true;
}

// Fills only the columns that the given view shows and leaves the others as the default entry has
// them, for MergePages to supply. The default branch stands for kind 3, since ParsePage calls this
// for kinds 1 to 3 only.
HostObjectListEntry ReadEntry(qint32 kind, const QString& row, QString name)
{
    HostObjectListEntry entry = HostObjectListEntry().WithName(std::move(name));
    switch (kind) {
    case 1:
        return entry.WithColumn19(ColumnText(row, 19, 10))
            .WithView2Column31(ColumnText(row, 31, 10))
            .WithView2Column43(ColumnText(row, 43, 10))
            .WithView2Column55(ColumnText(row, 55, 4))
            .WithView2Count60(ColumnNumber(row, 60, 7))
            .WithView2Count76(ColumnNumber(row, 76, 5));
    case 2:
        return entry.WithColumn19(ColumnText(row, 19, 10))
            .WithView3Column31(ColumnText(row, 31, 10))
            .WithView3Column42(ColumnText(row, 42, 6))
            .WithView3Column49(ColumnText(row, 49, 8))
            .WithView3Column59(ColumnText(row, 59, 8));
    default:
        return entry.WithNumber(ColumnNumber(row, 18, 8))
            .WithJobName(ColumnText(row, 27, 10))
            .WithJobUser(ColumnText(row, 39, 10))
            .WithJobNumber(ColumnText(row, 51, 6));
    }
}

} // namespace

// The text lists below are function-local statics: built once, on first use, and valid for the
// rest of the program, so returning a reference is sound.
const QStringList& HostObjectListParser::TitleTexts()
{
    static const QStringList texts{QStringLiteral("Archivos en spool"), QStringLiteral("Spooled Files")};
    return texts;
}

const QStringList& HostObjectListParser::MoreTexts()
{
    static const QStringList texts{QStringLiteral("M\u00E1s..."), QStringLiteral("Mas..."), QStringLiteral("More...")};
    return texts;
}

const QStringList& HostObjectListParser::EndTexts()
{
    static const QStringList texts{QStringLiteral("Final"), QStringLiteral("Bottom")};
    return texts;
}

const QString& HostObjectListParser::ViewMarker()
{
    static const QString marker = QStringLiteral("View");
    return marker;
}

const QStringList& HostObjectListParser::ViewEndWords()
{
    static const QStringList words{QStringLiteral("F1"), QStringLiteral("F2")};
    return words;
}

const QString& HostObjectListParser::MergeErrorText()
{
    static const QString text = QStringLiteral("The list views do not match: the list changed while being read.");
    return text;
}

// Needs two signs: a title in the first three rows and a view number in a row outside the entries.
// If either is missing the result is NoList.
qint32 HostObjectListParser::DetectListKind(const ScreenBuffer& screen)
{
    const int rows = screen.Size().Rows();
    bool titled = false;
    // The bound is the smaller of 3 and the row count, and the loop stops at the first title
    // found.
    for (int row = 1; row <= std::min(3, rows) && !titled; ++row)
        titled = screen_reading::ContainsAnyIgnoreCase(screen.RowText(row), TitleTexts());
    if (!titled)
        return NoList;
    // The entry rows hold names and user data ("PREVIEW1"), never the view legend.
    for (int row = 1; row <= rows; ++row) {
        if (IsEntryRow(row))
            continue;
        const int view = ViewNumber(screen.RowText(row));
        // The kind is one less than the number in the legend, wrapping round at the start: 2, 3
        // and 4 give kinds 1, 2 and 3, and 1 gives kind 4. The first row with a number decides.
        if (view > 0)
            return view == 1 ? 4 : view - 1;
    }
    return NoList;
}

HostObjectListPage HostObjectListParser::ParsePage(const ScreenBuffer& screen)
{
    const qint32 kind = DetectListKind(screen);
    const int rows = screen.Size().Rows();
    QList<HostObjectListEntry> entries;
    // Kind 4 and NoList produce no entries, but the markers below are still read for them.
    if (kind >= 1 && kind <= 3) {
        for (int row = FirstEntryRow; row <= std::min(LastEntryRow, rows); ++row) {
            const QString text = screen.RowText(row);
            QString name = ColumnText(text, 7, 10);
            // The first row without a valid name, such as a blank one, ends the list; rows after
            // it are not looked at.
            if (!IsObjectName(name))
                break;
            entries.append(ReadEntry(kind, text, std::move(name)));
        }
    }
    // The markers stand at the right end of their row; a name or user data that merely holds
    // the word ("FINAL") is no marker.
    bool more = false, end = false;
    // Runs to the bottom of the screen, past LastEntryRow, so a marker below the entries is found
    // as well. Each flag stays set once a row has matched.
    for (int row = FirstEntryRow; row <= rows; ++row) {
        const QString text = screen.RowText(row);
        more = more || screen_reading::EndsWithAnyIgnoreCase(text, MoreTexts());
        end = end || screen_reading::EndsWithAnyIgnoreCase(text, EndTexts());
    }
    return HostObjectListPage(kind, std::move(entries), more, end);
}

// Joins the same rows as seen in three views. Pass the pages in the order of the parameters: view2
// supplies Column19 and the View2 columns, view3 the View3 columns, and view4 the rest. Any
// mismatch gives an empty list with the error text, never a partly merged one.
HostObjectList HostObjectListParser::MergePages(
    const HostObjectListPage& view2, const HostObjectListPage& view3, const HostObjectListPage& view4)
{
    const auto& a = view2.Entries();
    const auto& b = view3.Entries();
    const auto& c = view4.Entries();
    // Equal sizes let one index serve all three lists below. Three empty pages are equal too and
    // merge into an empty list without an error.
    if (a.size() != c.size() || b.size() != c.size())
        return HostObjectList({}, MergeErrorText());
    QList<HostObjectListEntry> merged;
    merged.reserve(c.size());
    for (qsizetype i = 0; i < c.size(); ++i) {
        // Rows are paired by position and the name only confirms the pair, so several entries with
        // the same name stay separate.
        if (a[i].Name() != c[i].Name() || b[i].Name() != c[i].Name())
            return HostObjectList({}, MergeErrorText());
        // The view4 entry is the base because it already holds the number and the job columns; the
        // other two views add theirs.
        merged.append(c[i].WithColumn19(a[i].Column19())
                          .WithView2Column31(a[i].View2Column31())
                          .WithView2Column43(a[i].View2Column43())
                          .WithView2Column55(a[i].View2Column55())
                          .WithView2Count60(a[i].View2Count60())
                          .WithView2Count76(a[i].View2Count76())
                          .WithView3Column31(b[i].View3Column31())
                          .WithView3Column42(b[i].View3Column42())
                          .WithView3Column49(b[i].View3Column49())
                          .WithView3Column59(b[i].View3Column59()));
    }
    return HostObjectList(std::move(merged), std::nullopt);
}

} // namespace keel
