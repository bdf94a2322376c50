/*
 * Lays lines of fixed-width text out on PDF pages and writes the file strictly forwards. The
 * constructor of PdfTextPageWriter derives font size, lines per page and page count from the
 * shape, because the page tree goes out before the pages it lists. BeginPage and AddLine then
 * gather lines in m_run, WritePdfPage turns a run into a page object and its content stream, and
 * Finish checks the count and writes the cross-reference table. Output goes through
 * PdfObjectWriter::WriteBytes, whose running position supplies the object offsets.
 * PdfTextDocumentWriter::Write drives this sequence for a document in memory.
 */
#include "keel/ftp/pdf_text_document_writer.h"

#include "platform/errors.h"

#include <QBuffer>
#include <QLocale>

#include <zlib.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>

namespace keel {
namespace {

// The fixed pieces of the file (PDF 1.4, ISO 32000-1 section 7). Every one is written as it
// stands; their lengths are part of the format's contract with stored files.
constexpr const char* Header = "%PDF-1.4\n";
constexpr const char* ObjectOpen = " 0 obj\n";
constexpr const char* ObjectClose = "\nendobj\n";
constexpr const char* Reference = " 0 R";
constexpr const char* CatalogOpen = "<< /Type /Catalog /Pages ";
constexpr const char* CatalogClose = " 0 R >>";
constexpr const char* PagesOpen = "<< /Type /Pages /Count ";
constexpr const char* PagesKids = " /Kids [ ";
constexpr const char* PagesClose = " ] >>";
constexpr const char* FontDictionary
    = "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>";
constexpr const char* InfoProducer = "<< /Producer (";
constexpr const char* ProducerText = "Bridge spooled-file PDF";
constexpr const char* InfoBetween = ") ";
constexpr const char* InfoTitle = "/Title (";
constexpr const char* InfoClose = ") >>";
constexpr const char* PageOpen = "<< /Type /Page /Parent ";
constexpr const char* PageParentClose = " 0 R ";
constexpr const char* PageMediaBox = "/MediaBox [ 0 0 ";
constexpr const char* PageBoxClose = " ] ";
constexpr const char* PageFont = "/Resources << /Font << /F1 ";
constexpr const char* PageContents = " 0 R >> >> /Contents ";
constexpr const char* PageClose = " 0 R >>";
constexpr const char* StreamLength = "<< /Length ";
constexpr const char* StreamFilter = " /Filter /FlateDecode";
constexpr const char* StreamOpen = " >>\nstream\n";
// The leading line feed separates the data from the keyword and is not counted in the stream's
// /Length.
constexpr const char* StreamClose = "\nendstream\nendobj\n";
constexpr const char* XrefOpen = "xref\n0 ";
constexpr const char* XrefFreeEntry = "0000000000 65535 f \n";
// Together with the ten-digit offset before it this makes an entry of exactly 20 bytes, the fixed
// size readers rely on to index the table; the space before the line feed is part of that size.
constexpr const char* XrefEntryTail = " 00000 n \n";
constexpr const char* TrailerSize = "trailer\n<< /Size ";
constexpr const char* TrailerRoot = " /Root ";
constexpr const char* TrailerInfo = " 0 R /Info ";
constexpr const char* TrailerClose = " 0 R >>\n";
constexpr const char* StartXref = "startxref\n";
constexpr const char* EndOfFile = "\n%%EOF\n";
constexpr const char* TextBegin = "BT\n";
constexpr const char* TextEnd = "ET\n";
// Tj shows the string and T* moves down by the leading that PageContent sets with TL.
constexpr const char* ShowLine = ") Tj T*\n";

constexpr int CatalogObject = 1;
constexpr int PagesObject = 2;
constexpr int FontObject = 3;
constexpr int InfoObject = 4;
// The kids list in the constructor and WritePdfPage both number pages from here in steps of two,
// so the two formulas have to change together.
constexpr int FirstPageObject = 5;
// Long texts (the kids of the page tree, the cross-reference table) go out in pieces of this
// many characters.
constexpr qsizetype TextPieceSize = 64 * 1024;

QString Latin(const char* text)
{
    return QString::fromLatin1(text);
}

QString Integer(qint64 value)
{
    return QString::number(value);
}

// ISO-8859-1 of a text whose characters are all below 256 (EscapeText made sure).
QByteArray Latin1Bytes(const QString& text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes[i] = text.at(i).unicode() > 255 ? '?' : char(text.at(i).unicode());
    return bytes;
}

QByteArray Deflate(const QByteArray& data)
{
    // The bound is the largest size the compressed data can take, so the buffer is big enough in
    // advance. compress2 then overwrites size with the real length, which the resize below uses.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray compressed(qsizetype(size), Qt::Uninitialized);
    const int result = compress2(reinterpret_cast<Bytef*>(compressed.data()), &size,
        reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()), Z_BEST_COMPRESSION);
    if (result != Z_OK)
        throw platform::IoError(QStringLiteral("zlib could not compress a page (%1).").arg(result));
    compressed.resize(qsizetype(size));
    return compressed;
}

} // namespace

// --- Page size and options ------------------------------------------------------------------

PdfPageSize PdfPageSize::Landscape() const
{
    return {std::fmax(m_width, m_height), std::fmin(m_width, m_height)};
}

PdfPageSize PdfPageSize::Portrait() const
{
    return {std::fmin(m_width, m_height), std::fmax(m_width, m_height)};
}

PdfPageOptions::PdfPageOptions(PdfPageSize pageSize, double margin, double maxFontSize, QString title, bool compress)
    : m_pageSize(pageSize)
    , m_margin(margin)
    , m_maxFontSize(maxFontSize)
    , m_title(title.isNull() ? QStringLiteral("") : std::move(title))
    , m_compress(compress)
{
}

PdfPageSize PdfPageOptions::EffectiveSize() const
{
    // One missing side discards the other too: 500 x 0 gives Letter, not a page 500 points wide.
    if (m_pageSize.Width() > 0 && m_pageSize.Height() > 0)
        return m_pageSize;
    return PdfPageSize::Letter();
}

// Like the other With methods, this changes a copy and leaves the object it is called on as it
// was.
PdfPageOptions PdfPageOptions::WithPageSize(PdfPageSize v) const
{
    auto c = *this;
    c.m_pageSize = v;
    return c;
}

PdfPageOptions PdfPageOptions::WithMargin(double v) const
{
    auto c = *this;
    c.m_margin = v;
    return c;
}

PdfPageOptions PdfPageOptions::WithMaxFontSize(double v) const
{
    auto c = *this;
    c.m_maxFontSize = v;
    return c;
}

PdfPageOptions PdfPageOptions::WithTitle(QString v) const
{
    auto c = *this;
    c.m_title = v.isNull() ? QStringLiteral("") : std::move(v);
    return c;
}

PdfPageOptions PdfPageOptions::WithCompress(bool v) const
{
    auto c = *this;
    c.m_compress = v;
    return c;
}

QString PdfPageOptions::ToString() const
{
    // A single arg call with all the texts fills the places in one pass, so a title that itself
    // contains "%6" stays as it is; chained calls would replace inside it. The size shown is the
    // stored one, so a size not given reads 0 x 0.
    return QStringLiteral("PdfPageOptions { PageSize = %1 x %2, Margin = %3, MaxFontSize = %4, Title = %5, "
                          "Compress = %6 }")
        .arg(PdfTextDocumentWriter::FormatNumber(m_pageSize.Width()),
            PdfTextDocumentWriter::FormatNumber(m_pageSize.Height()), PdfTextDocumentWriter::FormatNumber(m_margin),
            PdfTextDocumentWriter::FormatNumber(m_maxFontSize), m_title,
            m_compress ? QStringLiteral("True") : QStringLiteral("False"));
}

// --- Objects --------------------------------------------------------------------------------

void PdfObjectWriter::BeginObject(int number)
{
    if (m_written == 0)
        WriteText(Latin(Header));
    if (number < 0)
        throw platform::ArgumentOutOfRangeError(QStringLiteral("number"), Integer(number));
    // Numbers skipped on the way keep -1, which Offset reports as not written.
    if (size_t(number) >= m_offsets.size())
        m_offsets.resize(size_t(number) + 1, -1);
    // A number begun a second time is not counted again, though its later offset replaces the
    // earlier one.
    if (m_offsets[size_t(number)] < 0)
        ++m_written;
    // Taken before the object's opening text is written, because a cross-reference entry must
    // point at the object number itself.
    m_offsets[size_t(number)] = m_position;
    WriteText(Integer(number) + Latin(ObjectOpen));
}

qint64 PdfObjectWriter::Offset(int number) const
{
    return number >= 0 && size_t(number) < m_offsets.size() ? m_offsets[size_t(number)] : -1;
}

void PdfObjectWriter::WriteObject(int number, const QString& dictionary)
{
    BeginObject(number);
    WriteText(dictionary + Latin(ObjectClose));
}

void PdfObjectWriter::WriteStreamObject(int number, const QByteArray& data, bool compress)
{
    // Compressed before the object begins: /Length needs the final size, and a zlib failure then
    // leaves no half-written object behind.
    const QByteArray bytes = compress ? Deflate(data) : data;
    BeginObject(number);
    WriteText(
        Latin(StreamLength) + Integer(bytes.size()) + (compress ? Latin(StreamFilter) : QString()) + Latin(StreamOpen));
    WriteBytes(bytes);
    WriteText(Latin(StreamClose));
}

void PdfObjectWriter::WriteTrailer(int root, int info)
{
    // One more than the objects written, for the free entry 0. The table relies on numbers running
    // from 1 without gaps: objects 1 to 6 give a size of 7, but with 1, 2 and 4 the size would be
    // 4 and object 4 would get no entry.
    const int size = m_written + 1;
    // Remembered before the table goes out, since startxref must give the position where the table
    // begins.
    const qint64 xref = m_position;
    WriteText(Latin(XrefOpen) + Integer(size) + u'\n' + Latin(XrefFreeEntry));
    // In pieces: a table of millions of entries is never held whole.
    QString text;
    for (int number = 1; number < size; ++number) {
        // An offset of 1234 becomes 0000001234. A number that was not written would get offset 0
        // instead of -1, which would break the fixed width.
        text += QString::number(std::max<qint64>(0, Offset(number))).rightJustified(10, u'0') + Latin(XrefEntryTail);
        if (text.size() >= TextPieceSize) {
            WriteText(text);
            text.clear();
        }
    }
    text += Latin(TrailerSize) + Integer(size) + Latin(TrailerRoot) + Integer(root) + Latin(TrailerInfo) + Integer(info)
        + Latin(TrailerClose) + Latin(StartXref) + Integer(xref) + Latin(EndOfFile);
    WriteText(text);
}

void PdfObjectWriter::WriteText(const QString& text)
{
    WriteBytes(Latin1Bytes(text));
}

void PdfObjectWriter::WriteBytes(const QByteArray& bytes)
{
    if (m_output.write(bytes) != bytes.size())
        throw platform::IoError(QStringLiteral("The PDF could not be written: %1").arg(m_output.errorString()));
    // Advanced only after a complete write, so that the offsets count bytes the device has
    // accepted.
    m_position += bytes.size();
}

// --- The document ---------------------------------------------------------------------------

void PdfTextDocumentWriter::Write(QIODevice& output, const SpoolDocument& document, const PdfPageOptions& options)
{
    PdfTextPageWriter writer(output, options, SpoolDocumentShape::Of(document));
    for (const SpoolPage& page : document.Pages()) {
        writer.BeginPage();
        for (const QString& line : page.Lines())
            writer.AddLine(line);
    }
    writer.Finish();
}

QByteArray PdfTextDocumentWriter::ToBytes(const SpoolDocument& document, const PdfPageOptions& options)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Write(buffer, document, options);
    buffer.close();
    return bytes;
}

double PdfTextDocumentWriter::FitFontSize(const SpoolDocument& document, const PdfPageOptions& options)
{
    return FitFontSize(SpoolDocumentShape::Of(document), options);
}

// Takes the smallest of the three limits. On Letter with a margin of 36, 540 x 720 points are
// usable; 132 characters and 66 lines allow 540 / 79.2 = 6.81 by width and 720 / 75.9 = 9.48 by
// height, so the size is 6.8.
double PdfTextDocumentWriter::FitFontSize(const SpoolDocumentShape& shape, const PdfPageOptions& options)
{
    const PdfPageSize size = options.EffectiveSize();
    const double usableWidth = size.Width() - 2 * options.Margin();
    const double usableHeight = size.Height() - 2 * options.Margin();
    // An empty document counts as one character and one line, which keeps the divisions below away
    // from zero.
    const double characters = double(std::max<qsizetype>(1, shape.MaxLineLength()));
    const qint64 lines = std::max<qint64>(1, shape.MaxPageLineCount());
    const double byWidth = usableWidth / (characters * GlyphWidth);
    const double byHeight = usableHeight / (double(lines) * LineHeight);
    double fitted = std::min({options.MaxFontSize(), byWidth, byHeight});
    // Rounded down and not to the nearest tenth, because 6.87 raised to 6.9 would no longer fit.
    fitted = std::floor(fitted * 10) / 10;
    // The minimum comes last and wins over the fit and over MaxFontSize. At 5 points a line of 250
    // characters is 750 points wide and runs past the margin, as lines are not wrapped; surplus
    // lines move to further PDF pages.
    return std::max(fitted, MinimumFontSize);
}

qint64 PdfTextDocumentWriter::LinesPerPage(const PdfPageOptions& options, double fontSize)
{
    const double usableHeight = options.EffectiveSize().Height() - 2 * options.Margin();
    // At 6.8 points on the same Letter page, 720 / 7.82 gives 92 lines. The result is at least 1,
    // as PageCount divides by it and Paginate steps by it.
    return std::max<qint64>(1, qint64(std::floor(usableHeight / (fontSize * LineHeight))));
}

qint64 PdfTextDocumentWriter::PageCount(const SpoolDocumentShape& shape, const PdfPageOptions& options)
{
    const qint64 perPage = LinesPerPage(options, FitFontSize(shape, options));
    qint64 pages = 0;
    // Rounds up per report page, because a new report page starts a new PDF page: at 92 lines per
    // page, 92 lines give 1 and 93 give 2. This has to agree with what AddLine and EndReportPage
    // write, or the page writer throws.
    for (const qint64 lines : shape.PageLineCounts())
        pages += lines == 0 ? 1 : (lines + perPage - 1) / perPage;
    return std::max<qint64>(1, pages);
}

QList<QStringList> PdfTextDocumentWriter::Paginate(
    const SpoolDocument& document, const PdfPageOptions& options, double fontSize)
{
    const qsizetype perPage = qsizetype(LinesPerPage(options, fontSize));
    QList<QStringList> pages;
    for (const SpoolPage& page : document.Pages()) {
        const QStringList& lines = page.Lines();
        if (lines.isEmpty()) {
            pages.append(QStringList());
            continue;
        }
        // The last run may be shorter, as mid stops at the end of the list. A document without
        // pages skips the outer loop and gives an empty list, although PageCount reports 1 for it.
        for (qsizetype start = 0; start < lines.size(); start += perPage)
            pages.append(lines.mid(start, perPage));
    }
    return pages;
}

QByteArray PdfTextDocumentWriter::PageContent(const QStringList& lines, const PdfPageOptions& options, double fontSize)
{
    const PdfPageSize size = options.EffectiveSize();
    // PDF coordinates grow upwards from the bottom edge, and this is the baseline of the first
    // line, one font size below the top margin: 792 - 36 - 6.8 = 749.2.
    const double top = size.Height() - options.Margin() - fontSize;
    QString text = Latin(TextBegin);
    text += u'/' + Latin(FontResource) + u' ' + FormatNumber(fontSize) + QStringLiteral(" Tf\n");
    // The leading has to be set before the first T*, which moves by it; 6.8 points give 7.82.
    text += FormatNumber(fontSize * LineHeight) + QStringLiteral(" TL\n");
    text += FormatNumber(options.Margin()) + u' ' + FormatNumber(top) + QStringLiteral(" Td\n");
    for (const QString& line : lines)
        text += u'(' + EscapeText(line) + Latin(ShowLine);
    text += Latin(TextEnd);
    return Latin1Bytes(text);
}

QString PdfTextDocumentWriter::EscapeText(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    // Works on UTF-16 units, so a character beyond the basic plane becomes two question marks.
    // Other characters keep one column each, since an escaping backslash is not shown: a(b
    // followed by a tab becomes a\(b and a blank.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u > 255)
            escaped.append(u'?');
        else if (u < 32 || (u >= 0x80 && u <= 0x9F))
            // C1 controls too: WinAnsiEncoding would show them as typographic glyphs.
            escaped.append(u' ');
        else if (u == u'(' || u == u')' || u == u'\\')
            escaped.append(u'\\').append(c);
        else
            escaped.append(c);
    }
    return escaped;
}

QString PdfTextDocumentWriter::FormatNumber(double number)
{
    // std::nearbyint rounds half to even in the default rounding mode.
    const int previous = std::fegetround();
    // The rounding mode belongs to the thread and a caller may have changed it, so it is set here
    // and put back below. Ties go to the even digit: 0.125 gives 0.12 and 0.375 gives 0.38.
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(number * 100) / 100;
    std::fesetround(previous);
    // The C locale guarantees a decimal point, which PDF syntax requires whatever the user's
    // locale is.
    QString text = QLocale::c().toString(rounded, 'f', 2);
    // The two decimals put a point in the text, so trimming stops there and spares the zeros of
    // whole numbers: 100.00 becomes 100. and then 100.
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    // A small negative value such as -0.001 rounds to minus zero.
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

// --- Page by page --------------------------------------------------------------------------

PdfTextPageWriter::PdfTextPageWriter(QIODevice& output, const PdfPageOptions& options, const SpoolDocumentShape& shape)
    : m_writer(output)
    , m_options(options)
    , m_fontSize(PdfTextDocumentWriter::FitFontSize(shape, options))
    , m_linesPerPage(PdfTextDocumentWriter::LinesPerPage(options, m_fontSize))
    , m_pageCount(PdfTextDocumentWriter::PageCount(shape, options))
{
    // For n pages the last object is 4 + 2n and the table size 5 + 2n. Keeping the latter within
    // int lets WritePdfPage narrow its object numbers without overflow, and the check runs before
    // the first byte is written.
    if (m_pageCount > (std::numeric_limits<int>::max() - FirstPageObject) / 2)
        throw platform::ArgumentOutOfRangeError(QStringLiteral("shape"), Integer(m_pageCount),
            QStringLiteral("A PDF holds too many pages for its object numbers."));
    m_writer.WriteObject(CatalogObject, Latin(CatalogOpen) + Integer(PagesObject) + Latin(CatalogClose));
    // The kids, one reference per page, in pieces.
    m_writer.BeginObject(PagesObject);
    // The count is now fixed in the output and cannot be corrected later, which is why
    // WritePdfPage and Finish hold the caller to it.
    m_writer.WriteText(Latin(PagesOpen) + Integer(m_pageCount) + Latin(PagesKids));
    QString kids;
    for (qint64 i = 0; i < m_pageCount; ++i) {
        // The separator depends on the page index and not on whether kids is empty, so the blank
        // survives a cut between two pieces. Three pages give 5 0 R 7 0 R 9 0 R.
        if (i > 0)
            kids += u' ';
        kids += Integer(FirstPageObject + 2 * i) + Latin(Reference);
        if (kids.size() >= TextPieceSize) {
            m_writer.WriteText(kids);
            kids.clear();
        }
    }
    m_writer.WriteText(kids + Latin(PagesClose) + Latin(ObjectClose));
    m_writer.WriteObject(FontObject, Latin(FontDictionary));
    // The title is escaped because a bare parenthesis or backslash in it could end or alter the
    // PDF string.
    m_writer.WriteObject(InfoObject,
        Latin(InfoProducer) + PdfTextDocumentWriter::EscapeText(Latin(ProducerText)) + Latin(InfoBetween)
            + Latin(InfoTitle) + PdfTextDocumentWriter::EscapeText(options.Title()) + Latin(InfoClose));
}

void PdfTextPageWriter::BeginPage()
{
    // Starting a report page closes the one before, so callers need no separate end call.
    if (m_inPage)
        EndReportPage();
    m_inPage = true;
    m_pageHasLines = false;
}

void PdfTextPageWriter::AddLine(const QString& line)
{
    if (!m_inPage)
        BeginPage();
    m_run.append(line);
    // An empty m_run cannot tell a page without lines from one whose last run has just been
    // written; this flag can.
    m_pageHasLines = true;
    if (m_run.size() >= m_linesPerPage) {
        WritePdfPage(m_run);
        m_run.clear();
    }
}

// Writes what AddLine left over. At 92 lines per page, a report page of 93 lines leaves one line
// to write here, one of 92 leaves nothing, and one of 0 still gets its blank page.
void PdfTextPageWriter::EndReportPage()
{
    // A report page without lines is a PDF page without lines.
    if (!m_pageHasLines || !m_run.isEmpty())
        WritePdfPage(m_run);
    m_run.clear();
    m_inPage = false;
}

void PdfTextPageWriter::Finish()
{
    if (m_inPage)
        EndReportPage();
    // A document without pages gives one empty page.
    if (m_written == 0)
        WritePdfPage({});
    // Catches too few pages, as WritePdfPage already refuses too many. It comes before the
    // trailer, so a file whose page tree lists unwritten pages is not completed.
    if (m_written != m_pageCount)
        throw platform::InvalidOperationError(
            QStringLiteral("The PDF got %1 pages of the %2 its shape announced.").arg(m_written).arg(m_pageCount));
    m_writer.WriteTrailer(CatalogObject, InfoObject);
}

void PdfTextPageWriter::WritePdfPage(const QStringList& lines)
{
    // Refused before anything is written, since the page tree is already out and has no reference
    // for another page.
    if (m_written >= m_pageCount)
        throw platform::InvalidOperationError(
            QStringLiteral("The PDF got more pages than the %1 its shape announced.").arg(m_pageCount));
    const PdfPageSize size = m_options.EffectiveSize();
    const int pageObject = int(FirstPageObject + 2 * m_written);
    const int contentObject = pageObject + 1;
    m_writer.WriteObject(pageObject,
        Latin(PageOpen) + Integer(PagesObject) + Latin(PageParentClose) + Latin(PageMediaBox)
            + PdfTextDocumentWriter::FormatNumber(size.Width()) + u' '
            + PdfTextDocumentWriter::FormatNumber(size.Height()) + Latin(PageBoxClose) + Latin(PageFont)
            + Integer(FontObject) + Latin(PageContents) + Integer(contentObject) + Latin(PageClose));
    m_writer.WriteStreamObject(
        contentObject, PdfTextDocumentWriter::PageContent(lines, m_options, m_fontSize), m_options.Compress());
    // Raised last, because the object numbers above use it as the zero-based index of the current
    // page.
    ++m_written;
}

} // namespace keel
