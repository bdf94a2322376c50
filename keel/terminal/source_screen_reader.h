#pragma once
// Readers of the host's full-screen source editor and the screens around it: the
// sequence-numbered lines of an editor page (with the change-date column cut off), the top
// and bottom marker rows, the editor's command line and line-command fields, the rows of new
// input lines, the first column the editor shows, and the exit screen's answer rows.
// Stateless; every reader reads the screen through RowText (one row under the lock at a
// time) and Fields, and changes nothing. The session automation calls them between its own
// keystrokes to read and write source members.

#include "keel/terminal/screen_buffer.h"
#include "keel/terminal/terminal_core_export.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <optional>
#include <tuple>
#include <utility>

namespace keel {

// One source line as an editor page shows it.
class KEEL_TERMINAL_CORE_EXPORT SourceLine {
public:
    SourceLine(QString sequenceNumber, QString text)
        : m_sequenceNumber(std::move(sequenceNumber))
        , m_text(std::move(text))
    {
    }

    // The seven characters of the sequence number as shown ("0001.00").
    const QString& SequenceNumber() const { return m_sequenceNumber; }
    // The source text after it, trailing blanks removed.
    const QString& Text() const { return m_text; }

    bool operator==(const SourceLine&) const = default;
    QString ToString() const;

    // auto [sequenceNumber, text] = line;
    template <std::size_t I>
    QString get() const
    {
        static_assert(I < 2);
        if constexpr (I == 0)
            return m_sequenceNumber;
        else
            return m_text;
    }

private:
    QString m_sequenceNumber;
    QString m_text;
};

// What one editor page showed.
class KEEL_TERMINAL_CORE_EXPORT SourceCapture {
public:
    SourceCapture() = default;
    SourceCapture(QList<SourceLine> lines, bool topMarkerSeen, bool bottomMarkerSeen, qint32 width)
        : m_lines(std::move(lines))
        , m_topMarkerSeen(topMarkerSeen)
        , m_bottomMarkerSeen(bottomMarkerSeen)
        , m_width(width)
    {
    }

    // Top to bottom.
    const QList<SourceLine>& Lines() const { return m_lines; }
    // The start of the source is on the page.
    bool TopMarkerSeen() const { return m_topMarkerSeen; }
    // The end of the source is on the page.
    bool BottomMarkerSeen() const { return m_bottomMarkerSeen; }
    // Characters of a row kept as source (sequence number included); 0 when unknown.
    qint32 Width() const { return m_width; }
    bool HasContent() const { return !m_lines.isEmpty() || m_topMarkerSeen || m_bottomMarkerSeen; }

    SourceCapture WithLines(QList<SourceLine> v) const
    {
        auto c = *this;
        c.m_lines = std::move(v);
        return c;
    }
    SourceCapture WithTopMarkerSeen(bool v) const
    {
        auto c = *this;
        c.m_topMarkerSeen = v;
        return c;
    }
    SourceCapture WithBottomMarkerSeen(bool v) const
    {
        auto c = *this;
        c.m_bottomMarkerSeen = v;
        return c;
    }
    SourceCapture WithWidth(qint32 v) const
    {
        auto c = *this;
        c.m_width = v;
        return c;
    }

    bool operator==(const SourceCapture&) const = default;
    QString ToString() const;

private:
    QList<SourceLine> m_lines;
    bool m_topMarkerSeen = false;
    bool m_bottomMarkerSeen = false;
    qint32 m_width = 0;
};

class KEEL_TERMINAL_CORE_EXPORT SourceScreenReader {
public:
    // Spanish and English texts of the editor's screens; the lists are compared ignoring case.
    // Marker rows: "Principio de datos", "Beginning of data", "Comienzo de datos", "Top of data".
    static const QStringList& TopMarkerTexts();
    // "Final de datos", "Fin de datos", "End of data", "Bottom of data".
    static const QStringList& BottomMarkerTexts();
    // The exit screen's save row: "Cambiar/crear miembro", "Change/create member".
    static const QStringList& TitleTextsA();
    // Its return-to-editing row: "Volver a edita(r)", "Return to edit(ing)".
    static const QStringList& TitleTextsB();
    // Further rows that only the exit screen shows: "Print member", "Change/create", "Cambiar/".
    static const QStringList& TitleTextsC();
    // The label of the first column shown ("Columns . . . :    1  71"): "Columnas", "Columns".
    static const QStringList& NumberKeywords();
    // The start of a marker row after its blanks ("*****", exact).
    static const QString& MarkerRowPrefix();
    // The editor's command line ("SEU==>").
    static const QString& CommandLineMarker();
    // The command prompt of ordinary screens ("===>", exact).
    static const QString& MarkedRowText();

    // The source lines of the page. With two or more lines the change-date column (a blank and
    // six digits ending each row at the same place) is found and cut off; otherwise, or when
    // no such column is found, rows are cut to defaultWidth when it is positive.
    static SourceCapture CaptureSourceLines(const ScreenBuffer& screen, qint32 defaultWidth);
    // The line texts of the captures in order, each sequence number once (the first seen), so
    // that overlapping pages give each line once.
    static QStringList DistinctValues(const QList<SourceCapture>& captures);

    // An editor page: lines or a marker row, new input lines, or the editor's command line.
    static bool IsSourceEditScreen(const ScreenBuffer& screen);
    // The editor's exit screen (title rows A, B or C). Rows that show a source line are not
    // looked at: a member may well mention these words.
    static bool IsKnownTitleScreen(const ScreenBuffer& screen);
    static bool IsSupportedScreen(const ScreenBuffer& screen)
    {
        return IsKnownTitleScreen(screen) || IsSourceEditScreen(screen);
    }
    // The first row (1-based) that shows a text of the group, or 0; source lines excepted.
    static int TitleRowA(const ScreenBuffer& screen);
    static int TitleRowB(const ScreenBuffer& screen);
    // The first top-marker row, or 0.
    static int FindHeaderRow(const ScreenBuffer& screen);
    // The last row holding a source line, or 0.
    static int LastSourceLineRow(const ScreenBuffer& screen);
    // LastSourceLineRow, or FindHeaderRow when there is no source line.
    static int SourceAnchorRow(const ScreenBuffer& screen);
    // Rows whose sequence area shows a new line's placeholder ("'''''''").
    static QList<int> InsertedLineRows(const ScreenBuffer& screen);
    // Rows with the command prompt of an ordinary screen and not the editor's command line.
    static QList<int> MarkedRows(const ScreenBuffer& screen);
    // Whether one row's text is such a row.
    static bool IsMarkedRow(const QString& rowText);

    // The editor's command line: the longest input field on the first row with the
    // command-line marker, or null.
    static ScreenFieldPtr HeaderField(const ScreenBuffer& screen);
    // The leftmost input field on the row shorter than 3 (an exit screen answer); null for
    // a row below 1 or without one.
    static ScreenFieldPtr ShortFieldOnRow(const ScreenBuffer& screen, int row);
    // The leftmost input field on the row shorter than 9 that starts before column 13 (the
    // line-command field over a sequence number); null for a row below 1 or without one.
    static ScreenFieldPtr LeadingFieldOnRow(const ScreenBuffer& screen, int row);

    // The number after the first keyword that has one: after the keyword the first colon, then
    // the first word, a number 1-200. 1 when no row gives one.
    static int KeywordNumber(const ScreenBuffer& screen);
    // How many source columns the window shows: the first and the last number after the same
    // keyword ("Columns . . . :    1  71" shows 71). 0 when no row gives both.
    static int WindowWidth(const ScreenBuffer& screen);
    // The highest column a source window shows (a record holds at most 240 characters).
    static constexpr int MaxShownColumn = 240;
    // The editor's two spellings of the command that shows column n: "W n" and "Wn".
    static std::array<QString, 2> NumberLabels(qint32 n);

    // A row text that starts with a sequence number ("0001.00 " or "0001,00 "): the number and
    // the text after it. ArgumentNullError for a null text.
    static std::optional<SourceLine> TryParseSourceLine(const QString& rowText);
};

} // namespace keel

template <>
struct std::tuple_size<keel::SourceLine> : std::integral_constant<std::size_t, 2> {
};
template <std::size_t I>
struct std::tuple_element<I, keel::SourceLine> {
    using type = QString;
};
