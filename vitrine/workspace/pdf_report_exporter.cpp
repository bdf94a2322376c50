/*
 * Writes a workspace model as a PDF: a diagram page, then optional pages for fields, model report,
 * query and findings. Export first collects one drawing function per page and only then opens the
 * writer, because each footer needs the total number of pages. The drawing loop puts the
 * background, header and footer on a page before calling that page's function. Positions are in
 * points from the page's top left corner throughout.
 */
#include "vitrine/workspace/pdf_report_exporter.h"

#include "loupe/model/model_entry.h"
#include "loupe/model/model_query_text.h"
#include "loupe/model/model_text_report.h"
#include "platform/errors.h"
#include "vitrine/toolkit/localization_service.h"
#include "vitrine/toolkit/program_version.h"
#include "vitrine/workspace/table_diagram_renderer.h"

#include <QIODevice>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <functional>

namespace vitrine {

namespace {

using PageDrawer = std::function<void(QPainter&, double, double)>;

constexpr double DiagramHeaderGap = 44;
const QString TitleSeparator = QStringLiteral("/");
const QString FooterSeparator = QStringLiteral(" \u00B7");
const QString OverflowMark = QStringLiteral("\u2026");
const QString DatePattern = QStringLiteral("yyyy-MM-dd HH:mm");

// Without a localization service the key itself is printed, so a report can still be made.
QString Text(const QString& key)
{
    const LocalizationService* texts = LocalizationService::Instance();
    return texts != nullptr ? texts->Get(key) : key;
}

QString Format(const QString& key, const QVariantList& arguments)
{
    const LocalizationService* texts = LocalizationService::Instance();
    return texts != nullptr ? texts->Format(key, arguments) : key;
}

QString Translated(const platform::LocalizedMessage& message)
{
    const LocalizationService* texts = LocalizationService::Instance();
    return texts != nullptr ? texts->Translate(message) : message.Key();
}

QString DocumentTitle(const loupe::DocumentSource& source)
{
    return source.Library() + TitleSeparator + source.Name();
}

// Titles and authors may hold characters such as & or <, which would break the XML packet if
// written as they are.
QString XmlEscaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// Qt writes no author or subject into the document info: they go into the XMP packet, with
// the title and the program that Qt also writes there.
QByteArray XmpMetadata(const QString& title, const QString& author, const QString& subject, const QString& creator)
{
    // The values are filled in by a single arg call, so a title that contains "%2" is not taken
    // for a place to fill. The program's name goes into both %4 places.
    const QString xmp = QStringLiteral(
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
        "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
        "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
        "xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmlns:pdf='http://ns.adobe.com/pdf/1.3/'>\n"
        "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>%1</rdf:li></rdf:Alt></dc:title>\n"
        "<dc:creator><rdf:Seq><rdf:li>%2</rdf:li></rdf:Seq></dc:creator>\n"
        "<dc:description><rdf:Alt><rdf:li xml:lang='x-default'>%3</rdf:li></rdf:Alt></dc:description>\n"
        "<xmp:CreatorTool>%4</xmp:CreatorTool>\n"
        "<pdf:Producer>%4</pdf:Producer>\n"
        "</rdf:Description>\n"
        "</rdf:RDF>\n"
        "</x:xmpmeta>\n"
        "<?xpacket end='w'?>")
                            .arg(XmlEscaped(title), XmlEscaped(author), XmlEscaped(subject), XmlEscaped(creator));
    return xmp.toUtf8();
}

// The text is measured with the size and weight it is drawn in, otherwise its end would miss the
// right edge. A text 60 wide with its edge at 555 starts at 495.
void DrawRightAligned(QPainter& painter, double right, double y, double size, const QString& text, const QColor& colour)
{
    TableDiagramRenderer::DrawText(
        painter, right - TableDiagramRenderer::MeasureText(size, text, false), y, size, text, colour, false);
}

// Title and lines are captured by value, as the page is drawn after the caller's local lists are
// gone.
PageDrawer TextPage(const QString& title, const QStringList& lines)
{
    return [title, lines](QPainter& painter, double, double h) {
        TableDiagramRenderer::DrawText(
            painter, PdfReportExporter::PageMargin, 98, 11, title, TableDiagramRenderer::Muted, true);
        double y = PdfReportExporter::TextTop;
        const double last = h - PdfReportExporter::PageMargin - PdfReportExporter::FooterHeight;
        for (const QString& line : lines) {
            // A section has one page and does not continue on another. The first line that falls
            // below the limit is replaced by the ellipsis, and the rest are left out.
            if (y > last) {
                TableDiagramRenderer::DrawText(painter, PdfReportExporter::PageMargin, y, 9, OverflowMark,
                    TableDiagramRenderer::Muted, false, PdfReportExporter::TextFamily);
                return;
            }
            TableDiagramRenderer::DrawText(painter, PdfReportExporter::PageMargin, y, 8.5, line,
                TableDiagramRenderer::Ink, false, PdfReportExporter::TextFamily);
            y += PdfReportExporter::LinePitch;
        }
    };
}

} // namespace

// Sizes are in points, 72 to the inch, so Letter's 8.5 by 11 inches are 612 by 792. Landscape
// swaps the sides: A4 becomes 842 by 595.
QSizeF PdfReportExporter::PageSize(PdfPageFormat format, bool landscape)
{
    QSizeF size;
    switch (format) {
    case PdfPageFormat::Letter:
        size = QSizeF(612, 792);
        break;
    case PdfPageFormat::Legal:
        size = QSizeF(612, 1008);
        break;
    case PdfPageFormat::Tabloid:
        size = QSizeF(792, 1224);
        break;
    // A format outside the listed ones is treated as A4.
    case PdfPageFormat::A4:
    default:
        size = QSizeF(595, 842);
        break;
    }
    return landscape ? size.transposed() : size;
}

// Columns are padded but never cut. The table starts at character 13, the type at 24 and the
// settings at 35, unless a longer text pushes what follows to the right.
QString PdfReportExporter::FieldLine(const loupe::ModelEntry& entry)
{
    // An entry without a node leaves the table column blank.
    const QString table = entry.Node() ? entry.Node()->Name() : QString();
    return entry.EffectiveName().leftJustified(12) + QLatin1Char(' ') + table.leftJustified(10) + QLatin1Char(' ')
        + entry.FieldTypeText().leftJustified(10) + QLatin1Char(' ') + entry.SettingsText();
}

int PdfReportExporter::Export(QIODevice& output, const loupe::WorkspaceModel& model, const PdfReportOptions& options,
    const QStringList& findingLines)
{
    if (!output.isWritable())
        throw platform::IoError(QStringLiteral("The report's output cannot be written."));
    const QSizeF page = PageSize(options.format, options.landscape);
    const double w = page.width();
    const double h = page.height();
    const loupe::DocumentSource& source = model.Source();
    const QString title = DocumentTitle(source);

    QList<PageDrawer> pages;
    // The model and options are captured by reference, which holds because the function runs
    // before Export returns.
    pages.append([&model, &options](QPainter& painter, double pw, double ph) {
        const double aw = pw - 2 * PageMargin;
        const double ah = ph - 2 * PageMargin - DiagramHeaderGap - FooterHeight;
        const DiagramSize size = TableDiagramRenderer::Measure(model.Tables());
        double scale = 1;
        // The tighter side decides, and 1.0 keeps a small diagram from being enlarged. With 500 by
        // 600 of room, a diagram of 1000 by 300 gives 0.5, 2 and 1, so it is drawn at half size.
        // Without fitting, what goes past the area is clipped.
        if (options.fitToPage)
            scale = std::min({aw / size.width(), ah / size.height(), 1.0});
        painter.save();
        painter.translate(PageMargin, HeaderBottom);
        // The clip is set before scaling so that it is measured in page points; set afterwards, it
        // would shrink with the diagram. The save and restore around it keep scale and clip off
        // the following pages.
        painter.setClipRect(QRectF(0, 0, aw, ah), Qt::IntersectClip);
        painter.scale(scale, scale);
        TableDiagramRenderer::Draw(painter, model, options.monochrome);
        painter.restore();
    });
    if (options.includeFields) {
        QStringList lines;
        for (const loupe::ModelEntryPtr& entry : model.IncludedFields())
            lines.append(FieldLine(*entry));
        pages.append(TextPage(Text(QStringLiteral("Workspace.Pdf.FieldsTitle")), lines));
    }
    // A source of kind SqlView gets no model report page, even when the option asks for one.
    if (options.includeModelReport && source.Kind() != loupe::DocumentSourceKind::SqlView) {
        QStringList lines;
        for (const platform::LocalizedMessage& line : loupe::ModelTextReport::BuildFullReport(model))
            lines.append(Translated(line));
        pages.append(TextPage(Text(QStringLiteral("Workspace.Pdf.ReportTitle")), lines));
    }
    if (options.includeQuery)
        pages.append(
            TextPage(Text(QStringLiteral("Workspace.Pdf.QueryTitle")), loupe::ModelQueryText::BuildLines(model)));
    // Findings without lines add no page, unlike the sections above, which then show just their
    // title.
    if (options.includeFindings && !findingLines.isEmpty())
        pages.append(TextPage(Text(QStringLiteral("Workspace.Pdf.FindingsTitle")), findingLines));

    QPdfWriter writer(&output);
    // At 72 dots per inch one painter unit is one point, which the sizes and positions here rely
    // on.
    writer.setResolution(72);
    // PageSize has already turned the sides, so the orientation stays Portrait; Landscape would
    // turn them again. The margins are zero because the drawing code adds PageMargin itself.
    writer.setPageLayout(QPageLayout(QPageSize(page, QPageSize::Point), QPageLayout::Portrait, QMarginsF()));
    writer.setTitle(title);
    writer.setCreator(QString::fromLatin1(ApplicationName));
    writer.setDocumentXmpMetadata(
        XmpMetadata(title, options.author, source.Text(), QString::fromLatin1(ApplicationName)));

    const QString footerLeft = options.author + FooterSeparator + QLatin1Char(' ')
        + QLocale().toString(options.EffectiveDate(), DatePattern);
    // Declared after the writer, so the painter is destroyed first, also when an exception leaves
    // the loop.
    QPainter painter;
    if (!painter.begin(&writer))
        throw platform::IoError(QStringLiteral("The report could not be started."));
    const int count = int(pages.size());
    for (int n = 1; n <= count; ++n) {
        // Beginning the painter already opens the first page, so a new one is asked for from the
        // second on.
        if (n > 1 && !writer.newPage())
            throw platform::IoError(QStringLiteral("The report's page could not be added."));
        // The fill must come first, since it would cover anything already drawn on the page.
        painter.fillRect(QRectF(0, 0, w, h), Qt::white);
        // Header.
        TableDiagramRenderer::DrawText(painter, PageMargin, 48, 13, title, TableDiagramRenderer::Ink, true);
        if (!source.Text().isEmpty())
            TableDiagramRenderer::DrawText(
                painter, PageMargin, 64, 9, source.Text(), TableDiagramRenderer::Muted, false);
        if (!options.headerNote.isEmpty())
            DrawRightAligned(painter, w - PageMargin, 48, 9, options.headerNote, TableDiagramRenderer::Muted);
        // A copy, so that the alpha of 64 in 255, about a quarter opaque, does not touch the
        // shared colour.
        QColor rule = TableDiagramRenderer::Muted;
        rule.setAlpha(0x40);
        painter.setPen(QPen(rule, 0.5));
        painter.drawLine(QPointF(PageMargin, 72), QPointF(w - PageMargin, 72));
        // Footer.
        const double footer = h - 32;
        TableDiagramRenderer::DrawText(painter, PageMargin, footer, 8, footerLeft, TableDiagramRenderer::Muted, false);
        DrawRightAligned(painter, w - PageMargin, footer, 8, Format(QStringLiteral("Workspace.Pdf.PageOf"), {n, count}),
            TableDiagramRenderer::Muted);
        // Pages are counted from 1 for the footer, but the list starts at 0.
        pages[n - 1](painter, w, h);
    }
    // Ending explicitly completes the document while a failure can still be reported; the
    // destructor could not tell the caller.
    if (!painter.end())
        throw platform::IoError(QStringLiteral("The report could not be finished."));
    return count;
}

} // namespace vitrine
