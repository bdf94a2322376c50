// The workspace's PDF report over a three-table model, read back with the PDF tools: the
// structure (qpdf), page sizes and metadata (pdfinfo), the pages and their text (pdftotext),
// no pictures and every font embedded, and page 1 drawn in colour and in monochrome.

#include "loupe/model/model_entry.h"
#include "loupe/model/relation_link.h"
#include "loupe/model/table_node.h"
#include "loupe/model/workspace_model.h"
#include "vitrine/workspace/pdf_report_exporter.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using loupe::DocumentSourceKind;
using vitrine::PdfPageFormat;
using vitrine::PdfReportExporter;
using vitrine::PdfReportOptions;

namespace {

// These tests export small workspace models as PDF reports and check the result from outside, by
// running command-line PDF tools on the written file and matching their output. A model from the
// builders goes through the fixture's writer, which exports to memory, saves a numbered file and
// has its structure checked before a test sees the path. The tests then probe that file for page
// sizes, metadata, text, fonts or rendered pixels. Expected values depend on the names, positions
// and colours set in the builders, so changing those can break checks further down.
std::shared_ptr<loupe::TableNode> Node(const QString& name, double x, double y)
{
    // A field is named by the table name's first three letters and its index, so ORDERS gets ORD0
    // to ORD3 at positions 1 to 4. The field pairs in ThreeTables spell these names out and have
    // to match them.
    QList<loupe::FieldDefinition> fields;
    for (int i = 0; i < 4; ++i)
        fields.append(loupe::FieldDefinition(
            QStringLiteral("%1%2").arg(name.left(3)).arg(i), QStringLiteral("A"), 10, 0, QString(), i + 1));
    return std::make_shared<loupe::TableNode>(loupe::TableDefinition(name, QString(), fields), x, y);
}

// ORDERS is joined to both other tables: ORD1 to CUS0 and ORD0 to ITE0. The kind matters to the
// page count, since an SQL view gets no model report page. The place and colour of CUSTOMERS
// matter to the pixel test, which probes that card's header.
loupe::WorkspaceModel ThreeTables(DocumentSourceKind kind = DocumentSourceKind::Join)
{
    auto orders = Node(QStringLiteral("ORDERS"), 0, 0);
    auto customers = Node(QStringLiteral("CUSTOMERS"), 320, 0);
    auto items = Node(QStringLiteral("ITEMS"), 320, 220);
    orders->SetIsPrimary(true);
    customers->SetColorIndex(2);
    items->SetColorIndex(3);
    auto toCustomers = std::make_shared<loupe::RelationLink>(
        orders, customers, loupe::FieldPair(QStringLiteral("ORD1"), QStringLiteral("CUS0")));
    auto toItems = std::make_shared<loupe::RelationLink>(
        orders, items, loupe::FieldPair(QStringLiteral("ORD0"), QStringLiteral("ITE0")));
    return loupe::WorkspaceModel(
        loupe::DocumentSource(QStringLiteral("ORDVIEW"), QStringLiteral("ORDVIEWR"), QStringLiteral("SALES"),
            QStringLiteral("QDDSSRC"), QStringLiteral("Orders by customer"), kind),
        {orders, customers, items}, {toCustomers, toItems}, {});
}

// Returns what the tool printed on standard output. Without exitCode a non-zero exit fails the
// test and shows the tool's error output; with it, the caller has to judge the code.
QString RunTool(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    // A tool that cannot be started ends up here too, as does one that runs past 30 seconds. The
    // test is marked failed, the result is empty and exitCode keeps the value the caller gave it.
    if (!process.waitForFinished(30000)) {
        ADD_FAILURE() << program.toStdString() << " did not finish";
        return {};
    }
    if (exitCode != nullptr)
        *exitCode = process.exitCode();
    else
        EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": "
                                         << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// GoogleTest builds a new fixture for each test, so each has its own folder, removed with the
// fixture, and its file numbers start again at 1.
class PdfReportTest : public ::testing::Test {
protected:
    // Returns the path of the saved report; pages, when given, receives the count the exporter
    // returned, not one read back from the file.
    QString Write(const loupe::WorkspaceModel& model, const PdfReportOptions& options, const QStringList& findings = {},
        int* pages = nullptr)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        const int count = PdfReportExporter::Export(buffer, model, options, findings);
        if (pages != nullptr)
            *pages = count;
        // The counter goes up before use, giving report1.pdf, then report2.pdf, so a test that
        // writes several reports never overwrites an earlier one.
        const QString path = m_folder.filePath(QStringLiteral("report%1.pdf").arg(++m_files));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(buffer.data());
        // Closing flushes the data to disk, which must happen before another process reads the
        // file.
        file.close();
        // Taking the exit code here lets the failure message name the command and the file. Any
        // non-zero code fails, and qpdf uses one for warnings as well as for errors.
        int status = 0;
        RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, &status);
        EXPECT_EQ(status, 0) << "qpdf --check " << path.toStdString();
        return path;
    }

    // Gives width and height in points, as in "595x842". If the line is not found, the whole
    // pdfinfo output comes back, so the caller's failed comparison shows what was printed.
    static QString PageSize(const QString& path)
    {
        const QString info = RunTool(QStringLiteral("pdfinfo"), {path});
        const QRegularExpressionMatch match
            = QRegularExpression(QStringLiteral("Page size:\\s+(\\S+) x (\\S+)")).match(info);
        return match.hasMatch() ? match.captured(1) + u'x' + match.captured(2) : info;
    }

    QTemporaryDir m_folder;
    int m_files = 0;
};

} // namespace

TEST_F(PdfReportTest, PageSizesFollowTheFormat)
{
    struct Case {
        PdfPageFormat format;
        bool landscape;
        const char* size;
    };
    // Sizes are in points, 72 to the inch: Letter's 8.5 by 11 inches make 612x792. Landscape swaps
    // the sides, so Legal's 612x1008 becomes 1008x612. The format cast from 7 is expected to give
    // the A4 size.
    for (const Case& c : {Case{PdfPageFormat::A4, false, "595x842"}, Case{PdfPageFormat::Tabloid, true, "1224x792"},
             Case{PdfPageFormat(7), false, "595x842"}, Case{PdfPageFormat::Letter, false, "612x792"},
             Case{PdfPageFormat::Legal, true, "1008x612"}}) {
        PdfReportOptions options;
        options.format = c.format;
        options.landscape = c.landscape;
        EXPECT_EQ(PageSize(Write(ThreeTables(), options)), QString::fromLatin1(c.size)) << int(c.format);
    }
}

TEST_F(PdfReportTest, ADiagramOnlyReportIsOnePageWithItsMetadataVectorAndEmbeddedFonts)
{
    PdfReportOptions options;
    options.author = QStringLiteral("QSECOFR");
    options.headerNote = QStringLiteral("as400.example");
    int pages = 0;
    const QString path = Write(ThreeTables(), options, {}, &pages);
    EXPECT_EQ(pages, 1);
    const QString info = RunTool(QStringLiteral("pdfinfo"), {path});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+SALES/ORDVIEW")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+Bridge")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b"))));
    // The author and the description are looked up in the XMP packet, which -meta prints, while
    // the title and creator above come from pdfinfo's ordinary listing.
    const QString meta = RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), path});
    EXPECT_TRUE(meta.contains(QStringLiteral("<rdf:li>QSECOFR</rdf:li>"))) << meta.toStdString();
    EXPECT_TRUE(meta.contains(QStringLiteral("Orders by customer")));
    const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Page 1 of 1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("CUSTOMERS")));
    EXPECT_TRUE(text.contains(QStringLiteral("as400.example")));
    // Nothing rasterised.
    const QStringList images
        = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}).trimmed().split(u'\n');
    // The listing opens with two heading lines, column names and dashes, so exactly two lines
    // means no images.
    EXPECT_EQ(images.size(), 2) << images.join(u'\n').toStdString();
    // Every font is embedded: "yes" in the first of the emb, sub, uni columns.
    const QStringList fonts = RunTool(QStringLiteral("pdffonts"), {path}).trimmed().split(u'\n');
    // Here too the first two lines are headings. Without a third line the loop below would check
    // nothing and pass.
    ASSERT_GT(fonts.size(), 2);
    // Font names and types can contain spaces, so the pattern is anchored at the line's end: three
    // yes/no columns, then the object number and generation. That ties the required "yes" to the
    // emb column.
    for (qsizetype i = 2; i < fonts.size(); ++i)
        EXPECT_TRUE(
            fonts[i].contains(QRegularExpression(QStringLiteral("\\syes\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+$"))))
            << fonts[i].toStdString();
}

TEST_F(PdfReportTest, TextPagesFollowTheSwitchesAndALongPageEndsInTheOverflowMark)
{
    PdfReportOptions options;
    // A fixed date: the footer's time must not be mistaken for a line number.
    options.date = QDateTime(QDate(2026, 1, 2), QTime(10, 20));
    options.format = PdfPageFormat::Letter;
    options.includeModelReport = true;
    options.includeQuery = true;
    options.includeFindings = true;
    int pages = 0;
    Write(ThreeTables(), options, {}, &pages);
    // The three pages are the diagram, the model report and the query.
    EXPECT_EQ(pages, 3) << "no findings, no findings page";
    Write(ThreeTables(DocumentSourceKind::SqlView), options, {}, &pages);
    EXPECT_EQ(pages, 2) << "an SQL view has no model report page";

    QStringList findings;
    for (int i = 1; i <= 60; ++i)
        findings.append(QStringLiteral("! finding number %1").arg(i));
    options.includeModelReport = false;
    options.includeQuery = false;
    const QString path = Write(ThreeTables(), options, findings, &pages);
    // One diagram page and one findings page: the 60 findings are cut off and do not run on to a
    // third page.
    ASSERT_EQ(pages, 2);
    // The -bbox output gives each word its own element with coordinates, and -f 2 -l 2 limits it
    // to the findings page.
    const QString boxes = RunTool(QStringLiteral("pdftotext"),
        {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"), QStringLiteral("2"),
            path, QStringLiteral("-")});
    // One "number" word per body line; the last one's baseline near y 728.
    const QRegularExpression word(
        QStringLiteral("<word xMin=\"[^\"]+\" yMin=\"([^\"]+)\" xMax=\"[^\"]+\" yMax=\"([^\"]+)\">number</word>"));
    int lines = 0;
    double lastBottom = 0;
    for (const QRegularExpressionMatch& match : word.globalMatch(boxes)) {
        ++lines;
        lastBottom = match.captured(2).toDouble();
    }
    EXPECT_EQ(lines, 52);
    // The captured yMax is the bottom of the word's box, measured down from the top of the page.
    // On Letter, 792 points high, 728 leaves 64 points below the last line.
    EXPECT_NEAR(lastBottom, 728, 4);
    EXPECT_TRUE(boxes.contains(QStringLiteral("\u2026"))) << "the overflow mark";
    EXPECT_FALSE(boxes.contains(QStringLiteral(">53</word>")));
}

TEST_F(PdfReportTest, PageOneDrawsInColourAndInMonochrome)
{
    PdfReportOptions options;
    options.fitToPage = true;
    // Sets the shared options, writes a new report and returns its first page as an image. At 72
    // dpi a point is one pixel, so an A4 page becomes 595 by 842.
    const auto draw = [&](bool monochrome) {
        options.monochrome = monochrome;
        const QString path = Write(ThreeTables(), options);
        // Dropping the four characters of ".pdf" turns report1.pdf into report1-colour. With
        // -singlefile, pdftoppm adds just ".png" and no page number, which is the name loaded
        // below.
        const QString stem = path.chopped(4) + (monochrome ? QStringLiteral("-mono") : QStringLiteral("-colour"));
        RunTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-singlefile"), path,
                stem});
        return QImage(stem + QStringLiteral(".png"));
    };
    const QImage colour = draw(false);
    const QImage mono = draw(true);
    // A missing picture loads as a null image of size 0 by 0, so these checks stop the test before
    // any pixel is read.
    ASSERT_EQ(colour.size(), QSize(595, 842));
    ASSERT_EQ(mono.size(), QSize(595, 842));
    // The header band of the second card (at 320 + margins): a tint in colour, grey in mono.
    const QPoint band(36 + 24 + 320 + 100, 80 + 24 + 20);
    // The probe works out to (480, 124), inside the CUSTOMERS card's header. If it hit bare paper,
    // both pixels would be white and the comparison below would fail.
    const QColor tinted = colour.pixelColor(band);
    const QColor grey = mono.pixelColor(band);
    EXPECT_NE(tinted, grey);
    EXPECT_TRUE(tinted.red() != tinted.green() || tinted.green() != tinted.blue()) << tinted.name().toStdString();
    EXPECT_EQ(grey.red(), grey.green());
    EXPECT_EQ(grey.green(), grey.blue());
    // With this variable set to a folder, both renderings are saved there side by side, 595 pixels
    // each in a picture 1190 wide.
    const QString keep = qEnvironmentVariable("BRIDGE_SCREENSHOT_DIR");
    if (!keep.isEmpty()) {
        QImage both(1190, 842, QImage::Format_RGB32);
        both.fill(Qt::white);
        QPainter painter(&both);
        painter.drawImage(0, 0, colour);
        painter.drawImage(595, 0, mono);
        painter.end();
        both.save(keep + QStringLiteral("/workspace-report.png"));
    }
}

namespace {

// The text layer keeps every character a page draws (pdftotext reads them back), and the fields
// page's last column says what is set on the entry, not the row again.
TEST_F(PdfReportTest, TheTextLayerKeepsEveryCharacterAndTheFieldsColumnsDiffer)
{
    PdfReportOptions options;
    options.includeFindings = true;
    const QString line = QStringLiteral("ORDERS-2: A-B joined \u2192 CUSTOMERS 10:20");
    const loupe::WorkspaceModel model = ThreeTables();
    // The same line enters twice, as the source's text for the header on page 1 and as a finding
    // on page 2.
    const QString path = Write(model.WithSource(model.Source().WithText(line)), options, {QStringLiteral("! ") + line});
    // The header (the cards' font) and the findings page (the text pages' font).
    for (const char* page : {"1", "2"}) {
        // Reading one page at a time keeps a match on one page from hiding a loss on the other.
        const QString text = RunTool(QStringLiteral("pdftotext"),
            {QStringLiteral("-f"), QString::fromLatin1(page), QStringLiteral("-l"), QString::fromLatin1(page), path,
                QStringLiteral("-")});
        EXPECT_TRUE(text.contains(line)) << page << ": " << text.toStdString();
    }

    const auto orders = Node(QStringLiteral("ORDERS"), 0, 0);
    loupe::ModelEntry entry(orders, orders->Fields().first());
    entry.SetKeyPosition(1);
    entry.SetHeading(QStringLiteral("Order"));
    const QString fields = PdfReportExporter::FieldLine(entry);
    // The field is ORD0, which does not contain the table's name, so a second ORDERS could only be
    // a repeat of the table.
    EXPECT_EQ(fields.count(QStringLiteral("ORDERS")), 1) << fields.toStdString();
    EXPECT_TRUE(fields.endsWith(entry.SettingsText())) << fields.toStdString();
    // Also proves the settings text is not empty; an empty one would satisfy the endsWith check
    // above whatever the line held.
    EXPECT_TRUE(entry.SettingsText().contains(QStringLiteral("COLHDG('Order')")));
}

} // namespace
