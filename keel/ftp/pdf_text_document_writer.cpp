#include "keel/ftp/pdf_text_document_writer.h"

#include "platform/errors.h"

#include <QBuffer>
#include <QLocale>

#include <zlib.h>

#include <algorithm>
#include <cfenv>
#include <cmath>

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
constexpr const char* StreamClose = "\nendstream\nendobj\n";
constexpr const char* XrefOpen = "xref\n0 ";
constexpr const char* XrefFreeEntry = "0000000000 65535 f \n";
constexpr const char* XrefEntryTail = " 00000 n \n";
constexpr const char* TrailerSize = "trailer\n<< /Size ";
constexpr const char* TrailerRoot = " /Root ";
constexpr const char* TrailerInfo = " 0 R /Info ";
constexpr const char* TrailerClose = " 0 R >>\n";
constexpr const char* StartXref = "startxref\n";
constexpr const char* EndOfFile = "\n%%EOF\n";
constexpr const char* TextBegin = "BT\n";
constexpr const char* TextEnd = "ET\n";
constexpr const char* ShowLine = ") Tj T*\n";

constexpr int CatalogObject = 1;
constexpr int PagesObject = 2;
constexpr int FontObject = 3;
constexpr int InfoObject = 4;
constexpr int FirstPageObject = 5;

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
    if (m_pageSize.Width() > 0 && m_pageSize.Height() > 0)
        return m_pageSize;
    return PdfPageSize::Letter();
}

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
    if (m_offsets.isEmpty())
        WriteText(Latin(Header));
    m_offsets.insert(number, m_position);
    WriteText(Integer(number) + Latin(ObjectOpen));
}

void PdfObjectWriter::WriteObject(int number, const QString& dictionary)
{
    BeginObject(number);
    WriteText(dictionary + Latin(ObjectClose));
}

void PdfObjectWriter::WriteStreamObject(int number, const QByteArray& data, bool compress)
{
    const QByteArray bytes = compress ? Deflate(data) : data;
    BeginObject(number);
    WriteText(
        Latin(StreamLength) + Integer(bytes.size()) + (compress ? Latin(StreamFilter) : QString()) + Latin(StreamOpen));
    WriteBytes(bytes);
    WriteText(Latin(StreamClose));
}

void PdfObjectWriter::WriteTrailer(int root, int info)
{
    const int size = int(m_offsets.size()) + 1;
    const qint64 xref = m_position;
    QString text = Latin(XrefOpen) + Integer(size) + u'\n' + Latin(XrefFreeEntry);
    for (int number = 1; number < size; ++number)
        text += QString::number(m_offsets.value(number, 0)).rightJustified(10, u'0') + Latin(XrefEntryTail);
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
    m_position += bytes.size();
}

// --- The document ---------------------------------------------------------------------------

void PdfTextDocumentWriter::Write(QIODevice& output, const SpoolDocument& document, const PdfPageOptions& options)
{
    const PdfPageSize size = options.EffectiveSize();
    const double fontSize = FitFontSize(document, options);
    const QList<QStringList> pdfPages = Paginate(document, options, fontSize);
    const int pageCount = std::max(1, int(pdfPages.size()));

    PdfObjectWriter writer(output);
    writer.WriteObject(CatalogObject, Latin(CatalogOpen) + Integer(PagesObject) + Latin(CatalogClose));
    QStringList kids;
    for (int i = 0; i < pageCount; ++i)
        kids.append(Integer(FirstPageObject + 2 * i) + Latin(Reference));
    writer.WriteObject(
        PagesObject, Latin(PagesOpen) + Integer(pageCount) + Latin(PagesKids) + kids.join(u' ') + Latin(PagesClose));
    writer.WriteObject(FontObject, Latin(FontDictionary));
    writer.WriteObject(InfoObject,
        Latin(InfoProducer) + EscapeText(Latin(ProducerText)) + Latin(InfoBetween) + Latin(InfoTitle)
            + EscapeText(options.Title()) + Latin(InfoClose));
    for (int i = 0; i < pageCount; ++i) {
        const QStringList lines = i < pdfPages.size() ? pdfPages[i] : QStringList();
        const int contentObject = FirstPageObject + 1 + 2 * i;
        writer.WriteObject(FirstPageObject + 2 * i,
            Latin(PageOpen) + Integer(PagesObject) + Latin(PageParentClose) + Latin(PageMediaBox)
                + FormatNumber(size.Width()) + u' ' + FormatNumber(size.Height()) + Latin(PageBoxClose)
                + Latin(PageFont) + Integer(FontObject) + Latin(PageContents) + Integer(contentObject)
                + Latin(PageClose));
        writer.WriteStreamObject(contentObject, PageContent(lines, options, fontSize), options.Compress());
    }
    writer.WriteTrailer(CatalogObject, InfoObject);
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
    const PdfPageSize size = options.EffectiveSize();
    const double usableWidth = size.Width() - 2 * options.Margin();
    const double usableHeight = size.Height() - 2 * options.Margin();
    const double characters = double(std::max<qsizetype>(1, document.MaxLineLength()));
    qsizetype lines = 1;
    for (const SpoolPage& page : document.Pages())
        lines = std::max(lines, page.Lines().size());
    const double byWidth = usableWidth / (characters * GlyphWidth);
    const double byHeight = usableHeight / (double(lines) * LineHeight);
    double fitted = std::min({options.MaxFontSize(), byWidth, byHeight});
    fitted = std::floor(fitted * 10) / 10;
    return std::max(fitted, MinimumFontSize);
}

QList<QStringList> PdfTextDocumentWriter::Paginate(
    const SpoolDocument& document, const PdfPageOptions& options, double fontSize)
{
    const double usableHeight = options.EffectiveSize().Height() - 2 * options.Margin();
    const qsizetype perPage = std::max<qsizetype>(1, qsizetype(std::floor(usableHeight / (fontSize * LineHeight))));
    QList<QStringList> pages;
    for (const SpoolPage& page : document.Pages()) {
        const QStringList& lines = page.Lines();
        if (lines.isEmpty()) {
            pages.append(QStringList());
            continue;
        }
        for (qsizetype start = 0; start < lines.size(); start += perPage)
            pages.append(lines.mid(start, perPage));
    }
    return pages;
}

QByteArray PdfTextDocumentWriter::PageContent(const QStringList& lines, const PdfPageOptions& options, double fontSize)
{
    const PdfPageSize size = options.EffectiveSize();
    const double top = size.Height() - options.Margin() - fontSize;
    QString text = Latin(TextBegin);
    text += u'/' + Latin(FontResource) + u' ' + FormatNumber(fontSize) + QStringLiteral(" Tf\n");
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
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(number * 100) / 100;
    std::fesetround(previous);
    QString text = QLocale::c().toString(rounded, 'f', 2);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

} // namespace keel
