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

} // namespace keel
