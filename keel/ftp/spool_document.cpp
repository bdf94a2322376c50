/*
 * Turns the records of a spooled file into pages of lines, and pages back into text.
 * SpoolLineParser holds back the newest line, since the next record may print over it, and hands
 * it to the receiver once another line follows. Parse collects these lines into pages, while
 * SpoolDocumentShape gathers counts and lengths either from a whole document or line by line,
 * without keeping the pages. Finish must follow the last record, or the line still held back is
 * lost.
 */
#include "keel/ftp/spool_document.h"

#include "platform/text.h"

#include <algorithm>

namespace keel {
namespace {

// The ASA carriage-control characters of the first column.
constexpr QChar NewPage = u'1';
constexpr QChar SkipOne = u'0';
constexpr QChar SkipTwo = u'-';
constexpr QChar OverprintControl = u'+';
constexpr QChar FormFeed = u'\f';
constexpr QChar LineBreak = u'\n';

} // namespace

qsizetype SpoolPage::MaxLineLength() const
{
    qsizetype longest = 0;
    for (const QString& line : m_lines)
        longest = std::max(longest, line.size());
    return longest;
}

qsizetype SpoolDocument::LineCount() const
{
    qsizetype count = 0;
    for (const SpoolPage& page : m_pages)
        count += page.Lines().size();
    return count;
}

qsizetype SpoolDocument::MaxLineLength() const
{
    qsizetype longest = 0;
    for (const SpoolPage& page : m_pages)
        longest = std::max(longest, page.MaxLineLength());
    return longest;
}

QStringList SpoolDocument::AllLines() const
{
    QStringList lines;
    lines.reserve(LineCount());
    for (const SpoolPage& page : m_pages)
        lines.append(page.Lines());
    return lines;
}

// CR, LF and CR LF each end one line. An end at the very end of the text adds no empty line, but
// one in between does: "a", CR LF, LF, "b" gives a, an empty line and b.
QStringList SpoolDocument::SplitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

QString SpoolDocument::Overprint(const QString& line, const QString& overlay)
{
    if (overlay.isEmpty())
        return line;
    QString merged = line;
    if (merged.size() < overlay.size())
        merged.append(QString(overlay.size() - merged.size(), u' '));
    // A blank in the overlay lets the line below show through; any other character replaces it.
    // "AB" under two blanks and "CD" becomes "ABCD".
    for (qsizetype i = 0; i < overlay.size(); ++i) {
        if (overlay.at(i) != u' ')
            merged[i] = overlay.at(i);
    }
    return platform::TrimEnd(merged);
}

SpoolDocument SpoolDocument::Parse(const QString& text, bool formsControl)
{
    QList<SpoolPage> pages;
    QStringList current;
    SpoolLineParser parser(formsControl, [&](const QString& line, bool startsPage) {
        // The first line also arrives with startsPage set, and the check for an empty list keeps
        // it from producing a page without lines.
        if (startsPage && !current.isEmpty()) {
            pages.append(SpoolPage(std::move(current)));
            // A moved-from list has no promised content, so it is replaced before the next line
            // goes in.
            current = QStringList();
        }
        current.append(line);
    });
    for (const QString& line : SplitLines(text))
        parser.Add(line);
    // This delivers the last line into current, so it must run before the final page is closed
    // below.
    parser.Finish();
    if (!current.isEmpty())
        pages.append(SpoolPage(std::move(current)));
    return SpoolDocument(std::move(pages));
}

QString SpoolDocument::ToText(const SpoolDocument& document, bool formFeeds)
{
    QString text;
    for (qsizetype p = 0; p < document.m_pages.size(); ++p) {
        // Pages are separated, not ended: the form feed stands on a line of its own between two
        // pages, and without form feeds an empty line takes its place.
        if (p > 0) {
            if (formFeeds)
                text.append(FormFeed);
            text.append(LineBreak);
        }
        for (const QString& line : document.m_pages[p].Lines()) {
            text.append(line);
            text.append(LineBreak);
        }
    }
    return text;
}

// --- One record at a time ------------------------------------------------------------------

SpoolLineParser::SpoolLineParser(bool formsControl, LineReceiver receiver)
    : m_formsControl(formsControl)
    , m_receiver(std::move(receiver))
{
}

void SpoolLineParser::Append(QString line, bool newPage)
{
    if (m_pending)
        m_receiver(*m_pending, m_pendingStartsPage);
    // The first line of all opens the first page.
    m_pendingStartsPage = newPage || !m_pending;
    // Stored last, because the statement above still has to see whether an earlier line was
    // pending.
    m_pending = std::move(line);
}

void SpoolLineParser::Add(QStringView record)
{
    QChar control = u' ';
    QStringView content = record;
    // An empty record, or one read without forms control, keeps the blank as its control and
    // becomes one ordinary line.
    if (m_formsControl && !record.isEmpty()) {
        control = record.front();
        content = record.mid(1);
    }
    QString line = platform::TrimEnd(content);
    if (control == NewPage) {
        Append(std::move(line), true);
    } else if (control == SkipOne) {
        // The control acts before its own line is printed, so the empty line goes first: "0TOTAL"
        // gives an empty line and then TOTAL.
        Append(QString(), false);
        Append(std::move(line), false);
    } else if (control == SkipTwo) {
        Append(QString(), false);
        Append(QString(), false);
        Append(std::move(line), false);
    } else if (control == OverprintControl && m_pending) {
        // The merged line stays pending, so several overprint records in a row pile up on it. With
        // nothing pending, the record falls through to the last branch and becomes a line.
        m_pending = SpoolDocument::Overprint(*m_pending, line);
    } else {
        Append(std::move(line), false);
    }
}

void SpoolLineParser::Finish()
{
    if (m_pending)
        m_receiver(*m_pending, m_pendingStartsPage);
    // Clearing it makes a second Finish deliver nothing, and a record added afterwards starts a
    // page again.
    m_pending.reset();
}

// --- Its shape ------------------------------------------------------------------------------

SpoolDocumentShape SpoolDocumentShape::Of(const SpoolDocument& document)
{
    SpoolDocumentShape shape;
    for (const SpoolPage& page : document.Pages()) {
        shape.m_pageLineCounts.append(page.Lines().size());
        ++shape.m_pageCount;
        shape.m_lineCount += page.Lines().size();
        shape.m_maxPageLineCount = std::max<qint64>(shape.m_maxPageLineCount, page.Lines().size());
        shape.m_maxLineLength = std::max(shape.m_maxLineLength, page.MaxLineLength());
    }
    if (!document.Pages().isEmpty() && !document.Pages().front().Lines().isEmpty())
        shape.m_firstLine = document.Pages().front().Lines().front();
    return shape;
}

void SpoolDocumentShape::Add(const QString& line, bool startsPage)
{
    // The test for zero pages opens the first page even if the caller did not flag it, so a page
    // count entry exists before back() is used below.
    if (startsPage || m_pageCount == 0) {
        ++m_pageCount;
        m_linesOnPage = 0;
        if (m_keepPageLineCounts)
            m_pageLineCounts.append(0);
    }
    ++m_linesOnPage;
    if (m_keepPageLineCounts)
        m_pageLineCounts.back() = m_linesOnPage;
    m_maxPageLineCount = std::max(m_maxPageLineCount, m_linesOnPage);
    ++m_lineCount;
    m_maxLineLength = std::max(m_maxLineLength, line.size());
    // Tests whether a first line was set, not whether it has text, so an empty first line is kept
    // as well.
    if (!m_firstLine)
        m_firstLine = line;
}

} // namespace keel
