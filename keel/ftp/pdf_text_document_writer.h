#pragma once
// A spooled report as a self-contained PDF 1.4 file written by hand (ISO 32000-1): every report
// line one line of text in the standard Type 1 font Courier, at one size fitted so that the
// widest line and the longest page fit the page. The objects: 1 catalog, 2 page tree, 3 font,
// 4 document information, then per PDF page i its page (5 + 2i) and its content stream
// (6 + 2i), and a classic cross-reference table whose offsets the writer counts itself, so
// any output device works, seekable or not.
//
//   QByteArray pdf = PdfTextDocumentWriter::ToBytes(document, PdfPageOptions().WithTitle(title));
//
// A document too long to hold is written by PdfTextPageWriter while its lines come, from its
// shape counted before: the same bytes, holding one PDF page at a time.

#include "keel/ftp/ftp_export.h"
#include "keel/ftp/spool_document.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

namespace keel {

// A page size in points (1/72 inch). 0 x 0 stands for a size that was not given.
class KEEL_FTP_EXPORT PdfPageSize {
public:
    constexpr PdfPageSize() = default;
    constexpr PdfPageSize(double width, double height)
        : m_width(width)
        , m_height(height)
    {
    }

    constexpr double Width() const { return m_width; }
    constexpr double Height() const { return m_height; }
    static PdfPageSize Letter() { return {612, 792}; }
    static PdfPageSize A4() { return {595.28, 841.89}; }
    // The larger side as the width, or as the height.
    PdfPageSize Landscape() const;
    PdfPageSize Portrait() const;

    bool operator==(const PdfPageSize&) const = default;

private:
    double m_width = 0;
    double m_height = 0;
};

class KEEL_FTP_EXPORT PdfPageOptions {
public:
    // Letter (through a size not given), a margin of 36 points, at most 10-point text, no
    // title, compressed page contents.
    PdfPageOptions() = default;
    PdfPageOptions(PdfPageSize pageSize, double margin, double maxFontSize, QString title, bool compress);

    PdfPageSize PageSize() const { return m_pageSize; }
    // On all four sides, in points.
    double Margin() const { return m_margin; }
    double MaxFontSize() const { return m_maxFontSize; }
    const QString& Title() const { return m_title; }
    bool Compress() const { return m_compress; }
    // The page size when both its sides are positive, else Letter.
    PdfPageSize EffectiveSize() const;

    PdfPageOptions WithPageSize(PdfPageSize v) const;
    PdfPageOptions WithMargin(double v) const;
    PdfPageOptions WithMaxFontSize(double v) const;
    PdfPageOptions WithTitle(QString v) const;
    PdfPageOptions WithCompress(bool v) const;

    bool operator==(const PdfPageOptions&) const = default;
    QString ToString() const;

private:
    PdfPageSize m_pageSize;
    double m_margin = 36;
    double m_maxFontSize = 10;
    QString m_title = QStringLiteral("");
    bool m_compress = true;
};

// Writes numbered objects and remembers where each begins, relative to its own first byte.
class KEEL_FTP_EXPORT PdfObjectWriter {
public:
    explicit PdfObjectWriter(QIODevice& output)
        : m_output(output)
    {
    }

    // Before the first object, the file header line.
    void BeginObject(int number);
    void WriteObject(int number, const QString& dictionary);
    // The data zlib-compressed (RFC 1950, the smallest size) with a FlateDecode filter, or as it is.
    void WriteStreamObject(int number, const QByteArray& data, bool compress);
    // The cross-reference table of every object number up to the count written, the
    // trailer naming the catalog and the information dictionary, and the end-of-file marker.
    void WriteTrailer(int root, int info);
    // ISO-8859-1.
    void WriteText(const QString& text);
    // An IoError when the device takes fewer bytes.
    void WriteBytes(const QByteArray& bytes);

    qint64 Position() const { return m_position; }
    // Where object n begins, or -1 when it was not written.
    qint64 Offset(int number) const;
    int WrittenCount() const { return m_written; }

private:
    QIODevice& m_output;
    // By object number; -1 where none was written. Eight bytes an object, however many pages.
    std::vector<qint64> m_offsets;
    int m_written = 0;
    qint64 m_position = 0;
};

class KEEL_FTP_EXPORT PdfTextDocumentWriter {
public:
    // Courier's glyphs are all 0.6 em wide; lines are 1.15 em apart.
    static constexpr double GlyphWidth = 0.6;
    static constexpr double LineHeight = 1.15;
    static constexpr double MinimumFontSize = 5;
    // The name of the one font resource of every page.
    static constexpr const char* FontResource = "F1";

    // Writes the whole PDF; the device stays open. Default options when none are given.
    static void Write(QIODevice& output, const SpoolDocument& document, const PdfPageOptions& options = {});
    static QByteArray ToBytes(const SpoolDocument& document, const PdfPageOptions& options = {});

    // The size that fits the widest line and the longest page into the margins, at most the
    // options' largest, rounded down to a tenth of a point, at least 5.
    static double FitFontSize(const SpoolDocument& document, const PdfPageOptions& options);
    static double FitFontSize(const SpoolDocumentShape& shape, const PdfPageOptions& options);
    // The report lines one PDF page holds at the font size.
    static qint64 LinesPerPage(const PdfPageOptions& options, double fontSize);
    // The PDF pages a document of that shape is written with (at least 1).
    static qint64 PageCount(const SpoolDocumentShape& shape, const PdfPageOptions& options);
    // The lines of each PDF page: every report page cut into runs that fit; a page without
    // lines gives one PDF page without lines.
    static QList<QStringList> Paginate(const SpoolDocument& document, const PdfPageOptions& options, double fontSize);
    // The content stream of one page: one text object, a line per report line.
    static QByteArray PageContent(const QStringList& lines, const PdfPageOptions& options, double fontSize);
    // For a literal string in Courier with WinAnsiEncoding: parentheses and backslashes
    // escaped, control characters (C0 and C1, tab included) blank, beyond Latin-1 '?'.
    static QString EscapeText(const QString& text);
    // Rounded half to even to two decimals, without trailing zeros: 612, 841.89, 11.5.
    static QString FormatNumber(double number);
};

// A document's PDF written while its lines come: the objects before the pages at once, then
// each PDF page as soon as it is full, then the cross-reference table. The shape says what
// the pages will hold; the lines must be the document's, in order, or Finish refuses.
class KEEL_FTP_EXPORT PdfTextPageWriter {
public:
    PdfTextPageWriter(QIODevice& output, const PdfPageOptions& options, const SpoolDocumentShape& shape);

    // Starts a report page (the first line of a document starts one too).
    void BeginPage();
    void AddLine(const QString& line);
    // The last page and the cross-reference table. InvalidOperationError when the pages came
    // out other than the shape said.
    void Finish();

    double FontSize() const { return m_fontSize; }
    qint64 PageCount() const { return m_pageCount; }

private:
    void EndReportPage();
    void WritePdfPage(const QStringList& lines);

    PdfObjectWriter m_writer;
    PdfPageOptions m_options;
    double m_fontSize;
    qint64 m_linesPerPage;
    qint64 m_pageCount;
    qint64 m_written = 0;
    QStringList m_run;
    bool m_inPage = false;
    bool m_pageHasLines = false;
};

} // namespace keel
