/*
 * Turns the text rows and input fields of a screen into facts about a source editor page: its
 * numbered lines, its marker rows, its command line and the fields to type into. Small row tests
 * in the unnamed namespace (sequence prefix, marker row, placeholder, date column) carry the
 * decisions, and the public readers scan the rows with them. Row numbers count from 1 and 0 stands
 * for no match, so a row found by one reader can go straight to a field reader, which answers null
 * for 0. No state is kept between calls beyond the constant text lists.
 */
#include "keel/terminal/source_screen_reader.h"

#include "keel/terminal/record_text.h"
#include "keel/terminal/screen_reading.h"

#include "platform/errors.h"

#include <QSet>

#include <algorithm>

namespace keel {
namespace {

using screen_reading::ContainsAnyIgnoreCase;
using screen_reading::ContainsIgnoreCase;

// The result is a view into the caller's text, so that text must outlive it; TryParseSourceLine
// copies it into a string before returning.
QStringView TrimEnd(QStringView text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

// QChar::isDigit would also accept the decimal digits of other scripts, which must not pass for a
// sequence number or a date.
bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// "0001.00 ": four digits, a period or comma, two digits, a blank.
bool HasSequencePrefix(const QString& t)
{
    // Indices up to 7 are read below, so the length comes first. A row cut to fewer than eight
    // characters is therefore never a source line.
    if (t.size() < 8)
        return false;
    for (int i : {0, 1, 2, 3, 5, 6}) {
        if (!IsAsciiDigit(t[i]))
            return false;
    }
    return (t[4] == u'.' || t[4] == u',') && t[7] == u' ';
}

// Both conditions must hold: the asterisks may follow leading blanks, and the text may stand
// anywhere in the row. A source line that merely mentions "End of data" fails the first, because
// it starts with a digit.
bool IsMarkerRow(const QString& t, const QStringList& texts)
{
    return t.trimmed().startsWith(SourceScreenReader::MarkerRowPrefix()) && ContainsAnyIgnoreCase(t, texts);
}

// The sequence area of a line the editor has just opened: quotation marks and apostrophes.
bool IsNewLinePlaceholder(const QString& t)
{
    if (HasSequencePrefix(t))
        return false;
    const QString area = t.left(7).trimmed();
    // Four marks are enough, since part of the area may be blank at either end. A blank between
    // the marks fails the test.
    return area.size() >= 4 && std::all_of(area.begin(), area.end(), [](QChar c) { return c == u'"' || c == u'\''; });
}

// A blank at the 1-based position w, six digits after it, and nothing but white space after
// those: the editor's YYMMDD change date.
bool HasDateColumn(const QString& t, int w)
{
    // With w = 74 the blank is index 73 and the digits are indices 74 to 79, so the row needs at
    // least 80 characters. The digits are not checked as a calendar date.
    if (w < 1 || t.size() < w + 6 || t[w - 1] != u' ')
        return false;
    for (int i = w; i < w + 6; ++i) {
        if (!IsAsciiDigit(t[i]))
            return false;
    }
    return TrimEnd(QStringView(t).mid(w + 6)).isEmpty();
}

int FirstRowWith(const QStringList& rows, const QStringList& texts)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // A source line shows the member's text, which may mention anything.
        if (!HasSequencePrefix(rows[i]) && ContainsAnyIgnoreCase(rows[i], texts))
            return int(i + 1);
    }
    return 0;
}

// Keeps the converted position beside the field, so that filtering and comparing by column need no
// second conversion.
struct PlacedField {
    ScreenFieldPtr field;
    int row;
    int column;
};

// The input fields whose first data position is on the row, in definition order.
QList<PlacedField> FieldsOnRow(const ScreenBuffer& screen, int row)
{
    QList<PlacedField> placed;
    for (const ScreenFieldPtr& field : screen.Fields()) {
        // A field belongs to the row where its data begins; one that starts on the row above and
        // runs on into this one is not listed.
        const auto [r, c] = screen.Size().ToRowColumn(field->DataStart());
        if (r == row)
            placed.append({field, r, c});
    }
    return placed;
}

// Filters by accept first and then takes the smallest column, so a rejected field further left
// does not hide an accepted one. Of fields in the same column the first defined wins.
template <typename Accept>
ScreenFieldPtr LeftmostOnRow(const ScreenBuffer& screen, int row, Accept accept)
{
    // Lets a caller pass on the 0 of a row search that found nothing.
    if (row < 1)
        return nullptr;
    QList<PlacedField> fields = FieldsOnRow(screen, row);
    fields.removeIf([&](const PlacedField& f) { return !accept(f); });
    const auto it = std::min_element(
        fields.begin(), fields.end(), [](const PlacedField& a, const PlacedField& b) { return a.column < b.column; });
    return it == fields.end() ? nullptr : it->field;
}

} // namespace

QString SourceLine::ToString() const
{
    // The two-argument form of arg fills both places in one pass, so a "%2" inside the source text
    // stays as it is. Chained calls would replace it.
    return QStringLiteral("SourceLine { SequenceNumber = %1, Text = %2 }").arg(m_sequenceNumber, m_text);
}

QString SourceCapture::ToString() const
{
    using record_text::Bool;
    QStringList lines;
    for (const SourceLine& line : m_lines)
        lines.append(line.ToString());
    // One arg call for all four values, for the same reason: the joined lines hold arbitrary
    // source text.
    return QStringLiteral("SourceCapture { Lines = [%1], TopMarkerSeen = %2, BottomMarkerSeen = %3, Width = %4 }")
        .arg(lines.join(QStringLiteral(", ")), Bool(m_topMarkerSeen), Bool(m_bottomMarkerSeen),
            QString::number(m_width));
}

const QStringList& SourceScreenReader::TopMarkerTexts()
{
    static const QStringList texts{QStringLiteral("Principio de datos"), QStringLiteral("Beginning of data"),
        QStringLiteral("Comienzo de datos"), QStringLiteral("Top of data")};
    return texts;
}

const QStringList& SourceScreenReader::BottomMarkerTexts()
{
    static const QStringList texts{QStringLiteral("Final de datos"), QStringLiteral("Fin de datos"),
        QStringLiteral("End of data"), QStringLiteral("Bottom of data")};
    return texts;
}

const QStringList& SourceScreenReader::TitleTextsA()
{
    static const QStringList texts{QStringLiteral("Cambiar/crear miembro"), QStringLiteral("Change/create member")};
    return texts;
}

const QStringList& SourceScreenReader::TitleTextsB()
{
    static const QStringList texts{QStringLiteral("Volver a edita"), QStringLiteral("Return to edit")};
    return texts;
}

const QStringList& SourceScreenReader::TitleTextsC()
{
    // The last two open the texts of TitleTextsA, so a row that matches that list matches this one
    // too, but not the other way round.
    static const QStringList texts{
        QStringLiteral("Print member"), QStringLiteral("Change/create"), QStringLiteral("Cambiar/")};
    return texts;
}

const QStringList& SourceScreenReader::NumberKeywords()
{
    static const QStringList texts{QStringLiteral("Columnas"), QStringLiteral("Columns")};
    return texts;
}

const QString& SourceScreenReader::MarkerRowPrefix()
{
    static const QString text = QStringLiteral("*****");
    return text;
}

const QString& SourceScreenReader::CommandLineMarker()
{
    static const QString text = QStringLiteral("SEU==>");
    return text;
}

const QString& SourceScreenReader::MarkedRowText()
{
    static const QString text = QStringLiteral("===>");
    return text;
}

// Works in two passes, because the width can only be judged once all source rows of the page are
// known: the first sorts the rows, the second cuts and parses them.
SourceCapture SourceScreenReader::CaptureSourceLines(const ScreenBuffer& screen, qint32 defaultWidth)
{
    bool top = false, bottom = false;
    QStringList kept;
    for (const QString& row : screen.RowTexts()) {
        if (IsMarkerRow(row, TopMarkerTexts()))
            top = true;
        else if (IsMarkerRow(row, BottomMarkerTexts()))
            bottom = true;
        else if (HasSequencePrefix(row))
            kept.append(row);
    }

    qint32 width = 0;
    // A single row whose own text ends in a blank and six digits would look just like a dated one,
    // so one row is not taken as evidence.
    if (kept.size() >= 2) {
        qsizetype longest = 0;
        for (const QString& row : std::as_const(kept))
            longest = std::max(longest, TrimEnd(row).size());
        // The date ends the longest row: its blank stands 6 to 10 places before that end
        // (rows may end in a blank or two after the date).
        for (int w = int(longest) - 6; w >= int(longest) - 10 && w >= 9; --w) {
            // Every row must carry the date at the same place; one undated row is enough to fall
            // back on defaultWidth. With a longest row of 80 characters, w = 74 is tried first,
            // and a match gives width 73: the eight of the sequence prefix and 65 of text. The
            // lower bound of 9 for w keeps that prefix whole.
            if (std::all_of(kept.begin(), kept.end(), [w](const QString& row) { return HasDateColumn(row, w); })) {
                width = w - 1;
                break;
            }
        }
    }
    // A page without source rows keeps width 0 even when a default is given. A positive default
    // below 8 would cut into the prefix, and the parser would then drop every line.
    if (width == 0 && defaultWidth > 0 && !kept.isEmpty())
        width = defaultWidth;

    QList<SourceLine> lines;
    for (const QString& row : std::as_const(kept)) {
        const QString cut = width > 0 && row.size() > width ? row.left(width) : row;
        if (auto line = TryParseSourceLine(cut))
            lines.append(std::move(*line));
    }
    return SourceCapture(std::move(lines), top, bottom, width);
}

// Sequence numbers are compared as shown, so "0001.00" and "0001,00" count as two lines. Pages
// holding 0001.00, 0002.00 and then 0002.00, 0003.00 give three texts, with the second taken from
// the first page.
QStringList SourceScreenReader::DistinctValues(const QList<SourceCapture>& captures)
{
    QStringList texts;
    QSet<QString> seen;
    for (const SourceCapture& capture : captures) {
        for (const SourceLine& line : capture.Lines()) {
            if (!seen.contains(line.SequenceNumber())) {
                seen.insert(line.SequenceNumber());
                texts.append(line.Text());
            }
        }
    }
    return texts;
}

bool SourceScreenReader::IsSourceEditScreen(const ScreenBuffer& screen)
{
    // Only the presence of lines or markers matters here, so no default width is needed.
    if (CaptureSourceLines(screen, 0).HasContent() || !InsertedLineRows(screen).isEmpty())
        return true;
    const QStringList rows = screen.RowTexts();
    return std::any_of(
        rows.begin(), rows.end(), [](const QString& row) { return ContainsIgnoreCase(row, CommandLineMarker()); });
}

bool SourceScreenReader::IsKnownTitleScreen(const ScreenBuffer& screen)
{
    // The rows are fetched once, so that the three searches judge the same texts.
    const QStringList rows = screen.RowTexts();
    return FirstRowWith(rows, TitleTextsA()) > 0 || FirstRowWith(rows, TitleTextsB()) > 0
        || FirstRowWith(rows, TitleTextsC()) > 0;
}

int SourceScreenReader::TitleRowA(const ScreenBuffer& screen)
{
    return FirstRowWith(screen.RowTexts(), TitleTextsA());
}

int SourceScreenReader::TitleRowB(const ScreenBuffer& screen)
{
    return FirstRowWith(screen.RowTexts(), TitleTextsB());
}

int SourceScreenReader::FindHeaderRow(const ScreenBuffer& screen)
{
    const QStringList rows = screen.RowTexts();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (IsMarkerRow(rows[i], TopMarkerTexts()))
            return int(i + 1);
    }
    return 0;
}

int SourceScreenReader::LastSourceLineRow(const ScreenBuffer& screen)
{
    const QStringList rows = screen.RowTexts();
    // Searches upward, so the first hit is the lowest source line and the rest need not be tested.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        if (HasSequencePrefix(rows[i]))
            return int(i + 1);
    }
    return 0;
}

// A member without lines still has its top marker to work from. With neither on the screen the
// result is 0, which LeadingFieldOnRow turns into null.
int SourceScreenReader::SourceAnchorRow(const ScreenBuffer& screen)
{
    const int row = LastSourceLineRow(screen);
    return row > 0 ? row : FindHeaderRow(screen);
}

QList<int> SourceScreenReader::InsertedLineRows(const ScreenBuffer& screen)
{
    QList<int> found;
    const QStringList rows = screen.RowTexts();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i].size() > 7 && IsNewLinePlaceholder(rows[i]))
            found.append(int(i + 1));
    }
    return found;
}

QList<int> SourceScreenReader::MarkedRows(const ScreenBuffer& screen)
{
    QList<int> found;
    const QStringList rows = screen.RowTexts();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (IsMarkedRow(rows[i]))
            found.append(int(i + 1));
    }
    return found;
}

bool SourceScreenReader::IsMarkedRow(const QString& rowText)
{
    // The editor's command line is excluded explicitly, so a row that shows both texts does not
    // count as an ordinary prompt.
    return rowText.contains(MarkedRowText()) && !rowText.contains(CommandLineMarker());
}

ScreenFieldPtr SourceScreenReader::HeaderField(const ScreenBuffer& screen)
{
    const QStringList rows = screen.RowTexts();
    int headerRow = 0;
    // The search stops at the first row with the marker; if that row has no input field the result
    // is null, and later rows are not tried.
    for (qsizetype i = 0; i < rows.size() && headerRow == 0; ++i) {
        if (rows[i].contains(CommandLineMarker()))
            headerRow = int(i + 1);
    }
    if (headerRow == 0)
        return nullptr;
    const QList<PlacedField> fields = FieldsOnRow(screen, headerRow);
    // The longest; the first defined of equally long ones.
    const auto it = std::max_element(fields.begin(), fields.end(),
        [](const PlacedField& a, const PlacedField& b) { return a.field->Length() < b.field->Length(); });
    return it == fields.end() ? nullptr : it->field;
}

ScreenFieldPtr SourceScreenReader::ShortFieldOnRow(const ScreenBuffer& screen, int row)
{
    return LeftmostOnRow(screen, row, [](const PlacedField& f) { return f.field->Length() < 3; });
}

ScreenFieldPtr SourceScreenReader::LeadingFieldOnRow(const ScreenBuffer& screen, int row)
{
    // Lengths up to 8 and columns up to 12 pass. The length limit keeps out a longer field that
    // starts just as far to the left.
    return LeftmostOnRow(screen, row, [](const PlacedField& f) { return f.field->Length() < 9 && f.column < 13; });
}

int SourceScreenReader::KeywordNumber(const ScreenBuffer& screen)
{
    for (const QString& row : screen.RowTexts()) {
        for (const QString& keyword : NumberKeywords()) {
            const qsizetype at = screen_reading::IndexOfIgnoreCase(row, keyword);
            if (at < 0)
                continue;
            // The colon is looked for behind the keyword, so one earlier in the row does no harm.
            // "Columns . . . :   72 142" gives the words "72" and "142", and the result is 72.
            const qsizetype colon = row.indexOf(u':', at + keyword.size());
            if (colon < 0)
                continue;
            const QStringList words = row.mid(colon + 1).split(u' ', Qt::SkipEmptyParts);
            if (words.isEmpty())
                continue;
            bool ok = false;
            const int number = words.first().toInt(&ok, 10);
            if (ok && number >= 1 && number <= 200)
                return number;
        }
    }
    // This default looks the same as a shown column 1; WindowWidth's 0 is what tells that no
    // usable numbers were found.
    return 1;
}

int SourceScreenReader::WindowWidth(const ScreenBuffer& screen)
{
    // The same row as KeywordNumber: "Columns . . . :    1  71", the first and last shown.
    for (const QString& row : screen.RowTexts()) {
        for (const QString& keyword : NumberKeywords()) {
            const qsizetype at = screen_reading::IndexOfIgnoreCase(row, keyword);
            const qsizetype colon = at < 0 ? -1 : row.indexOf(u':', at + keyword.size());
            if (colon < 0)
                continue;
            const QStringList words = row.mid(colon + 1).split(u' ', Qt::SkipEmptyParts);
            if (words.size() < 2)
                continue;
            bool firstOk = false, lastOk = false;
            const int first = words[0].toInt(&firstOk, 10);
            const int last = words[1].toInt(&lastOk, 10);
            // Both ends count: 72 and 142 give 71 columns. Numbers that are reversed or out of
            // range make the search go on with the next keyword or row.
            if (firstOk && lastOk && first >= 1 && last >= first && last <= MaxShownColumn)
                return last - first + 1;
        }
    }
    return 0;
}

std::array<QString, 2> SourceScreenReader::NumberLabels(qint32 n)
{
    const QString number = QString::number(n);
    return {QStringLiteral("W ") + number, QStringLiteral("W") + number};
}

std::optional<SourceLine> SourceScreenReader::TryParseSourceLine(const QString& rowText)
{
    // Null and empty differ here: a null string is a caller's error, while an empty one is merely
    // not a source line.
    if (rowText.isNull())
        throw platform::ArgumentNullError(QStringLiteral("rowText"));
    if (!HasSequencePrefix(rowText))
        return std::nullopt;
    // "0012.00 DCL X  " gives "0012.00" and "DCL X". The blank at index 7 belongs to neither part,
    // and blanks that indent the text are kept.
    return SourceLine(rowText.left(7), TrimEnd(QStringView(rowText).mid(8)).toString());
}

} // namespace keel
