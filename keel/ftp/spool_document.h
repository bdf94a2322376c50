#pragma once
// A spooled report as pages of plain lines. A spooled file copied to a stream file with
// first-character forms control (CTLCHAR(*FCFC)) arrives as one record per line, each led by
// its ASA carriage-control character:
//
//   '1' start a new page   ' ' next line   '0' one empty line first   '-' two empty lines first
//   '+' print over the line before
//
// Parse turns that text into pages; the PDF writer, the table extraction of workbooks and the
// plain-text output (ToText) all read the same document.

#include "keel/ftp/ftp_export.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace keel {

class KEEL_FTP_EXPORT SpoolPage {
public:
    SpoolPage() = default;
    explicit SpoolPage(QStringList lines)
        : m_lines(std::move(lines))
    {
    }

    // In order; no line ends with white space.
    const QStringList& Lines() const { return m_lines; }
    // Characters of the longest line; 0 without lines.
    qsizetype MaxLineLength() const;

    bool operator==(const SpoolPage&) const = default;

private:
    QStringList m_lines;
};

class KEEL_FTP_EXPORT SpoolDocument {
public:
    SpoolDocument() = default;
    explicit SpoolDocument(QList<SpoolPage> pages)
        : m_pages(std::move(pages))
    {
    }

    // A parsed document has no page without lines; an empty text gives none.
    const QList<SpoolPage>& Pages() const { return m_pages; }
    qsizetype PageCount() const { return m_pages.size(); }
    qsizetype LineCount() const;
    qsizetype MaxLineLength() const;
    // The lines of every page, in page order.
    QStringList AllLines() const;

    // With forms control the first character of every non-empty line is its control (and
    // is consumed even when it is none of the five); without, the whole text is one page.
    // Trailing white space is removed from every line.
    static SpoolDocument Parse(const QString& text, bool formsControl);
    // Each page's lines followed by LF; pages apart by an empty line, or by a line holding
    // only a form feed when formFeeds is set.
    static QString ToText(const SpoolDocument& document, bool formFeeds);
    // Lines end at CR, LF or CR LF; a final break adds no empty line, two in a row make one.
    static QStringList SplitLines(const QString& text);
    // The line with every non-blank character of the overlay put at its position (the line
    // padded as far as the overlay reaches), trailing white space removed.
    static QString Overprint(const QString& line, const QString& overlay);

    bool operator==(const SpoolDocument&) const = default;

private:
    QList<SpoolPage> m_pages;
};

// Parse one record at a time: each line is handed on once no overprint can change it any
// more, so a report of any length is read holding one line.
class KEEL_FTP_EXPORT SpoolLineParser {
public:
    // Every line of the document in order; the first line of each page with startsPage set.
    using LineReceiver = std::function<void(const QString& line, bool startsPage)>;

    SpoolLineParser(bool formsControl, LineReceiver receiver);
    void Add(QStringView record);
    // Hands on the last line.
    void Finish();

private:
    void Append(QString line, bool newPage);

    bool m_formsControl;
    LineReceiver m_receiver;
    // The page's last line, which an overprint record may still change.
    std::optional<QString> m_pending;
    bool m_pendingStartsPage = false;
};

// What the writers of a document must know before its first line, counted in a pass of its
// own: the lines, the widest line, the lines of each page and the first line.
class KEEL_FTP_EXPORT SpoolDocumentShape {
public:
    // Without keepPageLineCounts only the totals are kept (eight bytes a page less).
    explicit SpoolDocumentShape(bool keepPageLineCounts = true)
        : m_keepPageLineCounts(keepPageLineCounts)
    {
    }
    static SpoolDocumentShape Of(const SpoolDocument& document);

    // Counts one line, as SpoolLineParser hands it on.
    void Add(const QString& line, bool startsPage);

    qint64 LineCount() const { return m_lineCount; }
    qint64 PageCount() const { return m_pageCount; }
    qsizetype MaxLineLength() const { return m_maxLineLength; }
    // The longest page's line count; 0 without pages.
    qint64 MaxPageLineCount() const { return m_maxPageLineCount; }
    // Empty unless kept.
    const QList<qint64>& PageLineCounts() const { return m_pageLineCounts; }
    // The first line of the first page, where there is one.
    const std::optional<QString>& FirstLine() const { return m_firstLine; }

    // What it says of the document, not how it counted.
    bool operator==(const SpoolDocumentShape& other) const
    {
        return m_lineCount == other.m_lineCount && m_pageCount == other.m_pageCount
            && m_maxLineLength == other.m_maxLineLength && m_maxPageLineCount == other.m_maxPageLineCount
            && m_pageLineCounts == other.m_pageLineCounts && m_firstLine == other.m_firstLine;
    }

private:
    bool m_keepPageLineCounts;
    qint64 m_lineCount = 0;
    qint64 m_pageCount = 0;
    qint64 m_linesOnPage = 0;
    qsizetype m_maxLineLength = 0;
    qint64 m_maxPageLineCount = 0;
    QList<qint64> m_pageLineCounts;
    std::optional<QString> m_firstLine;
};

} // namespace keel
