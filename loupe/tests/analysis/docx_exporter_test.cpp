// The Word document, checked by the programs people open it with: unzip, xmllint, python-docx
// and LibreOffice (with pdftotext on its PDF), plus a golden text of the document part.

#include "loupe/analysis/docx_exporter.h"

#include "platform/errors.h"
#include "platform/json.h"

#include <testsupport/fixed_texts.h>
#include <testsupport/golden_file.h>
#include <testsupport/xml_probe.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>

#include <gtest/gtest.h>

#include <zlib.h>

using namespace loupe;

namespace {

// What a finished run left behind. The exit code stays -1 unless the program ended by itself, so a
// check for 0 also fails when it could not start, timed out or crashed.
struct ProgramResult {
    int exitCode = -1;
    QString output;
};

// Runs a program to its end and blocks until then: up to 10 seconds for the start, then timeoutMs
// for the run. It reports no failure itself, so callers must check exitCode or the output.
ProgramResult RunProgram(const QString& program, const QStringList& arguments, int timeoutMs = 60000)
{
    QProcess process;
    // Error messages land in the same text as the normal output, which lets the tests print one
    // string on failure. Output that is parsed, such as the JSON of ReadWithPythonDocx, therefore
    // needs a program that writes nothing else.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ProgramResult result;
    if (!process.waitForStarted(10000))
        return result;
    if (!process.waitForFinished(timeoutMs)) {
        // The killed process is waited for once more, so that it is gone before the QProcess is
        // destroyed. Its partial output is dropped in favour of the fixed text.
        process.kill();
        process.waitForFinished(5000);
        result.output = QStringLiteral("timed out");
        return result;
    }
    // After a crash QProcess has no meaningful exit code, so -1 stands in for it.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // The output is decoded as UTF-8 text, which would damage binary data. That is why Part reads
    // extracted files instead of a program's output.
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test body and
// not in a helper. Whatever stands before it has already run. The name must be a string literal,
// because QStringLiteral takes nothing else.
#define REQUIRE_PROGRAM(name)                                                                                          \
    if (QStandardPaths::findExecutable(QStringLiteral(name)).isEmpty())                                                \
    GTEST_SKIP() << name << " is not installed (scripts/setup installs it)"

// A fixed time one hour (3600 seconds) ahead of UTC. The documents must show it as 09:26:
// converting to UTC would give 08:26, and rounding the 53 seconds would give 09:27.
const QDateTime CreatedAt(QDate(2026, 3, 14), QTime(9, 26, 53), QTimeZone(3600));

AnalysisFinding Finding(AnalysisSeverity severity, qint32 line, QString title, QString description,
    QString rationale = {}, QString fix = {}, QString member = {})
{
    return AnalysisFinding(severity, line, std::move(title), std::move(description), std::move(rationale),
        std::move(fix), std::move(member));
}

// Three findings, one for each form of heading. The first also has a line break in its
// description, the second a rationale of two blanks and the third no rationale at all, so only one
// rationale may show up in the document. The text "not written" is there to prove that it is left
// out.
AnalysisAnswer SampleAnswer()
{
    return AnalysisAnswer(QStringLiteral("Order entry reads and updates order headers."),
        {Finding(AnalysisSeverity::High, 42, QStringLiteral("Record lock held across the screen"),
             QStringLiteral("The header is read for update\nbefore EXFMT."), QStringLiteral("Other users wait."),
             QStringLiteral("Read without lock, then update."), QStringLiteral("ORDENT")),
            Finding(AnalysisSeverity::Medium, 0, QStringLiteral("Unchecked CALL"), QStringLiteral("PRICECHK may fail."),
                QStringLiteral("  "), QStringLiteral("Use CALLP(E)."), QStringLiteral("ORDENT")),
            Finding(AnalysisSeverity::Low, 7, QStringLiteral("Magic number"), QStringLiteral("Use a named constant."))},
        QStringLiteral("not written"), 1200, 800, QStringLiteral("claude-sonnet-4"));
}

// The request most tests share. Without an image the package has no picture part. The question
// holds an ampersand and angle brackets, so every document built from it needs escaping, and
// expected texts elsewhere in these tests depend on these exact values.
DocumentExportRequest SampleRequest(
    std::optional<DocumentImage> image = std::nullopt, AnalysisAnswer answer = SampleAnswer())
{
    return DocumentExportRequest(QualifiedObjectName(QStringLiteral("ORDLIB"), QStringLiteral("QRPGLESRC"),
                                     QStringLiteral("ORDENT"), QStringLiteral("RPGLE")),
        QualifiedObjectName(QStringLiteral("QTEMP"), QStringLiteral("QRPGLESRC"), QStringLiteral("ORDENT"), {}),
        QStringLiteral("Check the record locking & the <calls>."), QStringLiteral("40 users enter orders."),
        std::move(answer), {QStringLiteral("ORDHDR"), QStringLiteral("DATEDEF")},
        QStringLiteral("ILE RPG (RPG IV, fixed form)"), CreatedAt, std::move(image), QStringLiteral("Calls of ORDENT"));
}

// A valid grey PNG of the given size (8-bit greyscale, one deflated IDAT), so that LibreOffice
// has a real picture to decode.
QByteArray Png(int width, int height)
{
    // Lays out one PNG chunk: data length, type, data and checksum, with both numbers written
    // highest byte first. The length counts the data alone, 13 for IHDR (4 + 4 + 5), while the
    // checksum covers type and data together.
    const auto chunk = [](const char* type, const QByteArray& data) {
        QByteArray bytes;
        const quint32 length = quint32(data.size());
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += char((length >> shift) & 0xFF);
        const QByteArray typed = QByteArray(type) + data;
        bytes += typed;
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size())));
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += char((crc >> shift) & 0xFF);
        return bytes;
    };
    QByteArray header;
    for (quint32 value : {quint32(width), quint32(height)}) {
        for (int shift = 24; shift >= 0; shift -= 8)
            header += char((value >> shift) & 0xFF);
    }
    // The explicit length is needed because the bytes hold zeros: read as a C string, the literal
    // would end after its first byte.
    header += QByteArray("\x08\x00\x00\x00\x00", 5); // depth 8, greyscale, deflate, no filter, no interlace
    QByteArray rows;
    // Above four million pixels no rows are made, so the header states a size that the data does
    // not hold. That is enough for tests that only look at the stated size, such as 2000000000 x
    // 2000000000, and spares the memory. The product is taken in 64 bits, where 4 x 10^18 still
    // fits.
    if (qint64(width) * height <= 4000000) {
        // Each row is a filter byte of 0 followed by one grey byte a pixel, so 600 x 400 gives 400
        // x 601 = 240400 bytes.
        for (int y = 0; y < height; ++y)
            rows += char(0) + QByteArray(width, char(0xC0));
    }
    // compressBound gives the largest size the result can have. compress takes that capacity in
    // size and replaces it with the bytes really used, to which the buffer is then cut.
    QByteArray deflated(int(compressBound(uLong(rows.size()))), Qt::Uninitialized);
    uLongf size = uLongf(deflated.size());
    compress(reinterpret_cast<Bytef*>(deflated.data()), &size, reinterpret_cast<const Bytef*>(rows.constData()),
        uLong(rows.size()));
    deflated.resize(int(size));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", deflated) + chunk("IEND", {});
}

// The text of each paragraph of the document part: its w:t texts, a w:br as a line break.
QStringList ParagraphTexts(const QString& xml)
{
    // Works on the XML as text, so entities stay as written: an ampersand comes back as "&amp;".
    // Callers that compare with plain text must allow for that.
    QStringList paragraphs;
    // The lazy match ends at the nearest closing tag; a greedy one would run from the first
    // paragraph to the last. The full tag "<w:p>" keeps "<w:pPr>" from counting as an opening.
    const QRegularExpression paragraph(QStringLiteral("<w:p>(.*?)</w:p>"));
    const QRegularExpression piece(QStringLiteral("<w:br/>|<w:t xml:space=\"preserve\">(.*?)</w:t>"));
    for (auto p = paragraph.globalMatch(xml); p.hasNext();) {
        QString text;
        for (auto t = piece.globalMatch(p.next().captured(1)); t.hasNext();) {
            const auto match = t.next();
            text += match.captured(0) == QLatin1String("<w:br/>") ? QStringLiteral("\n") : match.captured(1);
        }
        paragraphs << text;
    }
    return paragraphs;
}

// GoogleTest makes a new fixture object for each test, so every test has an empty folder of its
// own, which QTemporaryDir removes when the object is destroyed. Within a test, files of the same
// name replace each other.
class DocxExporterTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the helpers can rely on the
    // folder.
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    // Exports under the fixture's folder and returns the full path. The default name is the same
    // for each call, so a second call without a name overwrites the first document.
    QString Write(const DocumentExportRequest& request, const QString& name = QStringLiteral("analysis.docx"))
    {
        const QString path = m_folder.filePath(name);
        DocxExporter::Export(path, request);
        return path;
    }

    // Lists the part names, one a line, in the order they have in the archive, so comparisons
    // check the order as well. The exit code is not looked at: a failed run shows as a list that
    // differs.
    QStringList Parts(const QString& path)
    {
        const ProgramResult listing = RunProgram(QStringLiteral("unzip"), {QStringLiteral("-Z1"), path});
        return listing.output.split(u'\n', Qt::SkipEmptyParts);
    }

    // The part as unzip extracts it (into a folder: part names hold unzip's wildcard brackets).
    QByteArray Part(const QString& path, const QString& part)
    {
        const QString folder = m_folder.filePath(QStringLiteral("extracted"));
        // The folder is emptied first. Otherwise a part missing from this package could be found
        // as a leftover of the package extracted before it.
        QDir(folder).removeRecursively();
        RunProgram(
            QStringLiteral("unzip"), {QStringLiteral("-qq"), QStringLiteral("-o"), path, QStringLiteral("-d"), folder});
        QFile file(QDir(folder).filePath(part));
        // A missing part gives an empty array, the same as an empty part.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The interpreter with the distribution's python-docx (a user's own python3 may lack it).
    static QString Python()
    {
        return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                 : QStringLiteral("python3");
    }

    // Has the script print what python-docx finds, as JSON with a list "paragraphs" of texts and a
    // list "pictures" of width and height pairs.
    platform::Json ReadWithPythonDocx(const QString& path)
    {
        const ProgramResult read
            = RunProgram(Python(), {testsupport::TestDataPath(QStringLiteral("read_docx.py")), path});
        // This cannot be an ASSERT, which needs a function without a return value. A failed run is
        // recorded here and the caller goes on with an empty object.
        EXPECT_EQ(read.exitCode, 0) << read.output.toStdString();
        return read.exitCode == 0 ? platform::ParseJson(read.output.toUtf8()) : platform::Json::object();
    }

    QTemporaryDir m_folder;
};

} // namespace

TEST_F(DocxExporterTest, DocumentPartMatchesItsGoldenText)
{
    // One paragraph a line, so that a difference reads as a paragraph.
    const QString xml = DocxExporter::BuildDocumentXml(SampleRequest(DocumentImage(Png(600, 400), 600, 400)));
    // The line feeds are put in for the comparison only and are not part of what the exporter
    // builds. The sample's fixed date keeps the text the same from run to run.
    EXPECT_TRUE(testsupport::MatchesGoldenFile(QStringLiteral("golden/analysis_document.xml"),
        QString(xml).replace(QStringLiteral("<w:p>"), QStringLiteral("\n<w:p>")).toUtf8() + '\n'));
}

// Checks the package from outside, once with and once without a picture: first the archive itself,
// then each XML part, then the exact list of parts.
TEST_F(DocxExporterTest, PackageIsAValidZipOfWellFormedParts)
{
    REQUIRE_PROGRAM("unzip");
    REQUIRE_PROGRAM("xmllint");
    const QString withImage = Write(SampleRequest(DocumentImage(Png(600, 400), 600, 400)), QStringLiteral("a.docx"));
    const QString without = Write(SampleRequest(), QStringLiteral("b.docx"));
    for (const QString& path : {withImage, without}) {
        const ProgramResult test = RunProgram(QStringLiteral("unzip"), {QStringLiteral("-t"), path});
        EXPECT_EQ(test.exitCode, 0) << test.output.toStdString();
        for (const QString& part : Parts(path)) {
            // The picture is the one kind of part that is not XML, so it is passed over here and
            // compared byte by byte further down.
            if (!part.endsWith(QLatin1String(".xml")) && !part.endsWith(QLatin1String(".rels")))
                continue;
            QFile file(m_folder.filePath(QStringLiteral("part.xml")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(Part(path, part));
            // Closing writes out what QFile still buffers; without it xmllint could see a
            // truncated part.
            file.close();
            const ProgramResult lint
                = RunProgram(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file.fileName()});
            EXPECT_EQ(lint.exitCode, 0) << part.toStdString() << ": " << lint.output.toStdString();
        }
    }
    EXPECT_EQ(Parts(withImage),
        (QStringList{QStringLiteral("[Content_Types].xml"), QStringLiteral("_rels/.rels"),
            QStringLiteral("word/document.xml"), QStringLiteral("word/_rels/document.xml.rels"),
            DocxExporter::PicturePartName()}));
    EXPECT_EQ(Part(withImage, DocxExporter::PicturePartName()), Png(600, 400));
    // Without a picture: three parts and no png default.
    EXPECT_EQ(Parts(without),
        (QStringList{QStringLiteral("[Content_Types].xml"), QStringLiteral("_rels/.rels"),
            QStringLiteral("word/document.xml")}));
    EXPECT_FALSE(Part(without, QStringLiteral("[Content_Types].xml")).contains("png"));
    EXPECT_TRUE(Part(withImage, QStringLiteral("[Content_Types].xml")).contains("Extension=\"png\""));
}

TEST_F(DocxExporterTest, PythonDocxReadsTheTextsAndThePicture)
{
    REQUIRE_PROGRAM("python3");
    const platform::Json read = ReadWithPythonDocx(Write(SampleRequest(DocumentImage(Png(600, 400), 600, 400))));
    QStringList paragraphs;
    for (const auto& p : read["paragraphs"])
        paragraphs << QString::fromStdString(p.get<std::string>());
    // These are plain texts, as python-docx has already resolved the entities. Only their presence
    // is checked here, not their order, which the golden text covers.
    for (const char* expected : {"AI analysis of a source member", "ORDLIB/QRPGLESRC(ORDENT)", "Member details",
             "Subject: ORDLIB/QRPGLESRC(ORDENT)", "Type: RPGLE", "Source language: ILE RPG (RPG IV, fixed form)",
             "Related name: QTEMP/QRPGLESRC(ORDENT)", "Dated: 2026-03-14 09:26", "Engine: claude-sonnet-4",
             "Members sent with it: ORDHDR, DATEDEF", "What the analysis looked for",
             "Check the record locking & the <calls>.", "Background supplied", "40 users enter orders.", "Summary",
             "1 serious, and 2 of other severity.", "Breakdown",
             "1 - SERIOUS: Record lock held across the screen - ORDENT at line 42",
             "Analysis: The header is read for update\nbefore EXFMT.", "Why it is an issue: Other users wait.",
             "Proposed change: Read without lock, then update.", "2 - MAJOR: Unchecked CALL - ORDENT",
             "3 - INFO: Magic number - Line #7", "Analysis diagram", "Calls of ORDENT", "Notes on this file",
             "Written by Bridge's source analysis, on 2026-03-14 09:26."}) {
        EXPECT_TRUE(paragraphs.contains(QString::fromUtf8(expected))) << expected;
    }
    // An empty rationale has no paragraph, and the recommendations are not written.
    EXPECT_FALSE(paragraphs.contains(QStringLiteral("Why it is an issue:   ")));
    // Three findings, but one paragraph: the second rationale is only blanks and the third is
    // empty, and neither may leave a bare label behind.
    EXPECT_EQ(paragraphs.filter(QStringLiteral("Why it is an issue")).size(), 1);
    EXPECT_FALSE(paragraphs.join(u'\n').contains(QStringLiteral("not written")));
    // Fatal, because the next lines index into the list.
    ASSERT_EQ(read["pictures"].size(), 1u);
    // Word measures in EMU, 914400 to the inch, which makes 9525 a pixel at 96 dpi: 600 x 9525 =
    // 5715000 and 400 x 9525 = 3810000.
    EXPECT_EQ(read["pictures"][0][0].get<qint64>(), 5715000);
    EXPECT_EQ(read["pictures"][0][1].get<qint64>(), 3810000);
}

TEST_F(DocxExporterTest, WidePicturesAreScaledToTheTextWidth)
{
    // The picture's size stands twice in the XML, on the drawing and on the shape inside it. Both
    // are read and must agree before the drawing's size is returned as width and height.
    const auto extent = [](int width, int height) {
        const QString xml
            = DocxExporter::BuildDocumentXml(SampleRequest(DocumentImage(Png(width, height), width, height)));
        const auto match = QRegularExpression(QStringLiteral("<wp:extent cx=\"(\\d+)\" cy=\"(\\d+)\"")).match(xml);
        const auto ext = QRegularExpression(QStringLiteral("<a:ext cx=\"(\\d+)\" cy=\"(\\d+)\"")).match(xml);
        EXPECT_EQ(match.captured(1), ext.captured(1)) << "extent and shape agree";
        EXPECT_EQ(match.captured(2), ext.captured(2)) << "extent and shape agree";
        return std::make_pair(match.captured(1).toLongLong(), match.captured(2).toLongLong());
    };
    // The widest picture allowed is 5900000 EMU. 600 pixels stay below it and keep their size.
    // 1000 pixels would be 9525000, so the width is cut to the limit and the height shrinks in
    // step: 4762500 x 5900000 / 9525000 = 2950000.
    EXPECT_EQ(extent(600, 400), std::make_pair(5715000LL, 3810000LL));
    EXPECT_EQ(extent(1000, 500), std::make_pair(5900000LL, 2950000LL));
    // A width of zero stays zero and must not upset the scaling; the height is simply 10 x 9525.
    EXPECT_EQ(extent(0, 10), std::make_pair(0LL, 95250LL));
    // Far beyond 64 bits in the product: still scaled, not overflowed.
    EXPECT_EQ(extent(2000000000, 2000000000), std::make_pair(5900000LL, 5900000LL));
}

TEST_F(DocxExporterTest, TextsThatXmlForbidsBecomeBlanks)
{
    REQUIRE_PROGRAM("xmllint");
    REQUIRE_PROGRAM("python3");
    // Holds a control character, a noncharacter and a high surrogate with no partner, each between
    // letters so that its blank can be located. The last two units form a proper surrogate pair,
    // U+1F600, and must survive.
    const QString hostile = QStringLiteral("a<b & c") + QChar(0x0001) + QStringLiteral("d") + QChar(0xFFFE)
        + QStringLiteral("e") + QChar(0xD800) + QStringLiteral("f\"g'h") + QChar(0xD83D) + QChar(0xDE00);
    const AnalysisAnswer answer(QStringLiteral("s"),
        {Finding(AnalysisSeverity::High, 0, hostile, QStringLiteral("x") + QChar(0xDC00) + QChar(0x000B))}, QString());
    const QString path = Write(SampleRequest(std::nullopt, answer));
    // The shell is needed for the pipe. The path goes in as "$1", with "sh" filling $0, so it
    // needs no quoting of its own. The exit code is that of xmllint, which also fails on empty
    // input if unzip yields nothing.
    const ProgramResult lint = RunProgram(QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("unzip -p \"$1\" word/document.xml | xmllint --noout -"),
            QStringLiteral("sh"), path});
    EXPECT_EQ(lint.exitCode, 0) << lint.output.toStdString();
    const platform::Json read = ReadWithPythonDocx(path);
    QStringList paragraphs;
    for (const auto& p : read["paragraphs"])
        paragraphs << QString::fromStdString(p.get<std::string>());
    // One blank for each forbidden unit: after "c" for U+0001, after "d" for U+FFFE and after "e"
    // for the lone U+D800. Markup characters come back unchanged, since the reader undoes the
    // entities.
    const QString expectedTitle = QStringLiteral("1 - SERIOUS: a<b & c d e f\"g'h") + QChar(0xD83D) + QChar(0xDE00);
    EXPECT_TRUE(paragraphs.contains(expectedTitle)) << paragraphs.join(u'|').toStdString();
    EXPECT_TRUE(paragraphs.contains(QStringLiteral("Analysis: x  ")));
}

// The Word export's table: &, <, > and " as entities, the apostrophe as it stands, what XML
// forbids as blanks; line endings (the carriage return, U+0085) never reach it, as every run
// breaks its text at them first.
TEST_F(DocxExporterTest, EscapesEachCharacterByItsTable)
{
    struct Case {
        const char* name;
        QString text;
        QString escaped;
    };
    // The lone halves are built from QChar because a string literal cannot hold them. Their order
    // matters: the low half comes first, as U+D800 followed by U+DC00 would be a valid pair and be
    // kept.
    const Case cases[] = {
        {"entities, apostrophe kept", QStringLiteral("a&b<c>\"d'"), QStringLiteral("a&amp;b&lt;c&gt;&quot;d'")},
        {"tab, line feed, carriage return", QStringLiteral("\t\n\r"), QStringLiteral("\t\n\r")},
        {"C0 controls", QStringLiteral("\u0001\u000B\u001F"), QStringLiteral("   ")},
        {"U+FFFE and U+FFFF", QStringLiteral("\uFFFE\uFFFF"), QStringLiteral("  ")},
        {"an emoji", QStringLiteral("\U0001F600"), QStringLiteral("\U0001F600")},
        {"lone halves", QString(QChar(0xDC00)) + QChar(0xD800), QStringLiteral("  ")},
        {"delete and C1 controls", QStringLiteral("\u007F\u0085"), QStringLiteral("\u007F\u0085")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DocxExporter::Escape(c.text), c.escaped) << c.name;
}

// The probe in the summary, as python-docx and LibreOffice read it: U+FFFF and the C0
// control as blanks, U+0085 and the carriage return as line breaks, the rest kept.
TEST_F(DocxExporterTest, ReadersFindTheProbeCharactersAsTheTableSays)
{
    REQUIRE_PROGRAM("python3");
    REQUIRE_PROGRAM("soffice");
    const QString readBack = QStringLiteral("1 2\n3\U0001F6004\n5 6'7");
    const QString path = Write(SampleRequest(std::nullopt, AnalysisAnswer(testsupport::XmlProbeText(), {}, QString())),
        QStringLiteral("probe.docx"));

    // Texts are compared as lists of code points, so that a failure shows characters that would be
    // invisible or look alike in print.
    const platform::Json read = ReadWithPythonDocx(path);
    QStringList codes;
    for (const auto& p : read["paragraphs"])
        codes << testsupport::CodePoints(QString::fromStdString(p.get<std::string>()));
    EXPECT_TRUE(codes.contains(testsupport::CodePoints(readBack))) << codes.join(u'\n').toStdString();

    // LibreOffice expects the profile folder as a file URL, not as a path.
    const QString profile = QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("profile"))).toString();
    // Given four minutes instead of the usual one, since LibreOffice has to set up the new profile
    // before it converts.
    const ProgramResult convert = RunProgram(QStringLiteral("soffice"),
        {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
            QStringLiteral("--norestore"), QStringLiteral("--convert-to"), QStringLiteral("txt:Text (encoded):UTF8"),
            QStringLiteral("--outdir"), m_folder.path(), path},
        240000);
    ASSERT_EQ(convert.exitCode, 0) << convert.output.toStdString();
    QFile text(m_folder.filePath(QStringLiteral("probe.txt")));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly)) << convert.output.toStdString();
    QStringList lines;
    // Makes the text export comparable: the byte order mark is removed and a carriage return at a
    // line's end is cut, so both kinds of line ending give the same lines.
    for (const QString& line : QString::fromUtf8(text.readAll()).remove(QChar(0xFEFF)).split(u'\n'))
        lines << testsupport::CodePoints(line.endsWith(u'\r') ? line.chopped(1) : line);
    // The probe's two line breaks spread it over three lines. Joining with a bar lets one search
    // prove that the three stand directly after one another and in order.
    const QString joined = lines.join(u'|');
    EXPECT_TRUE(joined.contains(QStringList{testsupport::CodePoints(QStringLiteral("1 2")),
        testsupport::CodePoints(QStringLiteral("3\U0001F6004")), testsupport::CodePoints(QStringLiteral("5 6'7"))}
                                    .join(u'|')))
        << joined.toStdString();
}

TEST_F(DocxExporterTest, AnAnswerWithoutFindingsSaysSo)
{
    // ParagraphTexts leaves entities as they are, so ampersands are turned back before the
    // comparison with plain texts.
    const QStringList paragraphs = ParagraphTexts(DocxExporter::BuildDocumentXml(
        SampleRequest(std::nullopt, AnalysisAnswer(QStringLiteral("Nothing to report."), {}, QString())))
                                                      .replace(QStringLiteral("&amp;"), QStringLiteral("&")));
    EXPECT_TRUE(paragraphs.contains(AnalysisAnswer::FindingsSummary(0)));
    EXPECT_TRUE(paragraphs.contains(QStringLiteral("The answer does not report any findings.")));
    // No model: no engine line; a blank background: no background heading.
    const DocumentExportRequest bare(QualifiedObjectName::ForMember(QStringLiteral("X"), {}),
        QualifiedObjectName(QStringLiteral("QTEMP"), QStringLiteral("QRPGLESRC"), QStringLiteral("X"), {}),
        QStringLiteral("Review"), QStringLiteral(" \n "), AnalysisAnswer(QString(), {}, QString()), {}, QString(),
        CreatedAt);
    // This request also has no object type, no language and no members sent along. Each such line
    // must vanish entirely, label included.
    const QStringList bareParagraphs = ParagraphTexts(DocxExporter::BuildDocumentXml(bare));
    EXPECT_FALSE(bareParagraphs.contains(QStringLiteral("Background supplied")));
    EXPECT_TRUE(bareParagraphs.filter(QStringLiteral("Engine")).isEmpty());
    EXPECT_TRUE(bareParagraphs.filter(QStringLiteral("Type:")).isEmpty());
    EXPECT_TRUE(bareParagraphs.filter(QStringLiteral("Members sent")).isEmpty());
}

TEST_F(DocxExporterTest, LibreOfficeConvertsItToPdf)
{
    REQUIRE_PROGRAM("soffice");
    REQUIRE_PROGRAM("pdftotext");
    const QString path = Write(SampleRequest(DocumentImage(Png(600, 400), 600, 400)));
    // A profile folder of its own, so that no user profile is touched or locks the run.
    const QString profile = QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("profile"))).toString();
    const ProgramResult convert = RunProgram(QStringLiteral("soffice"),
        {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
            QStringLiteral("--norestore"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
            QStringLiteral("--outdir"), m_folder.path(), path},
        240000);
    ASSERT_EQ(convert.exitCode, 0) << convert.output.toStdString();
    // The converter takes the name from the input file and changes only the ending, so
    // analysis.docx becomes analysis.pdf in the output folder.
    const QString pdf = m_folder.filePath(QStringLiteral("analysis.pdf"));
    ASSERT_TRUE(QFile::exists(pdf)) << convert.output.toStdString();
    const ProgramResult text = RunProgram(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_TRUE(text.output.contains(QStringLiteral("Record lock held across the screen")))
        << text.output.toStdString();
    // The picture was decoded and placed: the PDF carries a 600 x 400 image.
    const ProgramResult images = RunProgram(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    // Matches the width and height columns of the listing. The white space around the numbers
    // keeps 1600 from passing as 600.
    EXPECT_TRUE(images.output.contains(QRegularExpression(QStringLiteral("\\s600\\s+400\\s"))))
        << images.output.toStdString();
}

TEST_F(DocxExporterTest, ExportReplacesAFileAndReportsAFolderThatIsMissing)
{
    const QString path = Write(SampleRequest());
    // Read inside a lambda so that the file is closed again before the next export replaces it.
    const QByteArray first = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // Uses the same default name but adds a picture, so the bytes must differ if the file was
    // really replaced.
    Write(SampleRequest(DocumentImage(Png(10, 10), 10, 10)));
    QFile second(path);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_NE(second.readAll(), first);
    // The exporter does not create missing folders; it reports the failure as an IoError.
    EXPECT_THROW(
        DocxExporter::Export(m_folder.filePath(QStringLiteral("missing/x.docx")), SampleRequest()), platform::IoError);
}

// Pins the fixed texts by length as well as by wording. Lengths are written as sums, fixed part
// plus value, so a deliberate change to a text means changing its number here and the golden file
// together.
TEST_F(DocxExporterTest, FixedTextsAndPartsKeepTheirWordsAndLengths)
{
    const DocumentExportRequest request = SampleRequest(DocumentImage(Png(600, 400), 600, 400));
    const QString xml = DocxExporter::BuildDocumentXml(request);
    // The opening of the part, up to and including the body tag, is exactly 488 characters, and
    // the first paragraph follows at once.
    EXPECT_TRUE(xml.left(488).endsWith(QLatin1String("<w:body>")));
    EXPECT_TRUE(xml.mid(488).startsWith(QLatin1String("<w:p>")));
    // The closing tags take 9 + 13 = 22 characters, and the 122 characters before them are the
    // section properties.
    EXPECT_EQ(xml.right(22), QStringLiteral("</w:body></w:document>"));
    EXPECT_TRUE(xml.right(22 + 122).startsWith(QLatin1String("<w:sectPr>")));

    // Paragraph openings: the label/value line, the labelled paragraph and the picture.
    const auto paragraphWith = [&](const QString& text) {
        // Finds the text, goes back to the nearest paragraph opening and forward to the next
        // closing tag, whose 6 characters are included. The text has to occur in the document.
        const qsizetype at = xml.indexOf(text);
        const qsizetype start = xml.lastIndexOf(QLatin1String("<w:p>"), at);
        return xml.mid(start, xml.indexOf(QLatin1String("</w:p>"), at) + 6 - start);
    };
    // The angle brackets make the label the whole text of its run, so the value must sit in a run
    // of its own. The position of the first run is then the length of the paragraph's opening.
    const QString line = paragraphWith(QStringLiteral(">Subject: <"));
    EXPECT_EQ(line.indexOf(QLatin1String("<w:r>")), 45);
    const QString labelled = paragraphWith(QStringLiteral(">Analysis: <"));
    EXPECT_EQ(labelled.indexOf(QLatin1String("<w:r>")), 66);
    // The width occurs twice, as the scaling test shows, so splitting at it leaves three pieces of
    // known length.
    const QStringList picture = paragraphWith(QStringLiteral("<w:drawing>")).split(QStringLiteral("5715000"));
    ASSERT_EQ(picture.size(), 3);
    EXPECT_EQ(picture[0].size(), 152);
    // The 6 is the text between width and height, a closing quote, a blank and the opening of cy,
    // and the 7 is the height 3810000. With an id of 5 characters the piece comes to 416.
    EXPECT_EQ(picture[1].size(), 6 + 7 + 294 + DocxExporter::PictureRelationshipId().size() + 104);
    EXPECT_EQ(picture[2].size(), 6 + 7 + 149);
    EXPECT_EQ(DocxExporter::PictureRelationshipId().size(), 5);
    EXPECT_EQ(DocxExporter::PicturePartName().size(), 19);

    // The document's texts by paragraph: fixed parts plus the values the request put in.
    const QString member = request.Member().Format();
    const QString related = request.RelatedObject().Format();
    const QString date = QStringLiteral("2026-03-14 09:26");
    const QStringList p = ParagraphTexts(xml);
    // Pairs of a paragraph's index and its expected length. A label line counts label, colon with
    // blank, and value: "Type: RPGLE" is 4 + 2 + 5 = 11. A text that is not found gives index -1.
    const std::pair<qsizetype, qsizetype> lengths[] = {
        {p.indexOf(QStringLiteral("AI analysis of a source member")), 30},
        {p.indexOf(QStringLiteral("Member details")), 14},
        {p.indexOf(QStringLiteral("Subject: ") + member), 7 + 2 + member.size()},
        {p.indexOf(QStringLiteral("Type: RPGLE")), 4 + 2 + 5},
        {p.indexOf(QStringLiteral("Source language: ") + request.Language()), 15 + 2 + request.Language().size()},
        {p.indexOf(QStringLiteral("Related name: ") + related), 12 + 2 + related.size()},
        {p.indexOf(QStringLiteral("Dated: ") + date), 5 + 2 + 16},
        {p.indexOf(QStringLiteral("Engine: claude-sonnet-4")), 6 + 2 + 15},
        {p.indexOf(QStringLiteral("Members sent with it: ORDHDR, DATEDEF")), 20 + 2 + 6 + 2 + 7},
        {p.indexOf(QStringLiteral("What the analysis looked for")), 28},
        {p.indexOf(QStringLiteral("Background supplied")), 19},
        {p.indexOf(QStringLiteral("Summary")), 7},
        {p.indexOf(QStringLiteral("1 serious, and 2 of other severity.")), 1 + 14 + 1 + 19},
        {p.indexOf(QStringLiteral("Breakdown")), 9},
        {p.indexOf(QStringLiteral("2 - MAJOR: Unchecked CALL - ORDENT")), 1 + 3 + 5 + 2 + 14 + 3 + 6},
        {p.indexOf(QStringLiteral("Analysis: PRICECHK may fail.")), 8 + 2 + 18},
        {p.indexOf(QStringLiteral("Why it is an issue: Other users wait.")), 18 + 2 + 17},
        {p.indexOf(QStringLiteral("Proposed change: Use CALLP(E).")), 15 + 2 + 13},
        {p.indexOf(QStringLiteral("Analysis diagram")), 16},
        {p.indexOf(QStringLiteral("Notes on this file")), 18},
        {p.indexOf(QStringLiteral("Written by Bridge's source analysis, on ") + date + u'.'), 40 + 16 + 1},
    };
    // The words too, in a golden file: a same-length typo fails.
    testsupport::FixedTextTable table;
    // The index is checked before it is used, so a missing paragraph ends the test instead of
    // reading outside the list.
    for (const auto& [index, length] : lengths) {
        ASSERT_GE(index, 0);
        table.Add(QStringLiteral("paragraph %1").arg(index), p[index], length);
    }
    // The note's text is the paragraph right after its heading. It has 212 fixed characters plus
    // the related name, here 23, so 235 in all.
    const qsizetype notes = p.indexOf(QStringLiteral("Notes on this file")) + 1;
    EXPECT_TRUE(p[notes].contains(related));
    table.Add(QStringLiteral("notes"), p[notes], 31 + related.size() + 181);
    const QStringList empty
        = ParagraphTexts(DocxExporter::BuildDocumentXml(SampleRequest(std::nullopt, AnalysisAnswer({}, {}, {}))));
    // The sentence for no findings follows the "Breakdown" heading directly. Using value instead
    // of an index gives an empty string, not a crash, if nothing follows.
    table.Add(QStringLiteral("no findings"), empty.value(empty.indexOf(QStringLiteral("Breakdown")) + 1), 40);

    // The fixed parts of the package.
    const QByteArray withImage = DocxExporter::BuildPackage(request);
    const QString path = m_folder.filePath(QStringLiteral("sizes.docx"));
    DocxExporter::Export(path, request);
    const QString plain = m_folder.filePath(QStringLiteral("plain.docx"));
    DocxExporter::Export(plain, SampleRequest());
    // Only the parts below need unzip. Without it the test is skipped from here, so the table is
    // not compared with its golden file either.
    REQUIRE_PROGRAM("unzip");
    const auto part
        = [&](const QString& file, const char* name) { return QString::fromUtf8(Part(file, QLatin1String(name))); };
    // The picture adds exactly 50 characters, the default entry for png: 493 with it against 443
    // without.
    table.Add(QStringLiteral("[Content_Types].xml with a picture"), part(path, "[Content_Types].xml"), 295 + 50 + 148);
    table.Add(QStringLiteral("[Content_Types].xml"), part(plain, "[Content_Types].xml"), 295 + 148);
    table.Add(QStringLiteral("_rels/.rels"), part(path, "_rels/.rels"), 302);
    table.Add(QStringLiteral("word/_rels/document.xml.rels"), part(path, "word/_rels/document.xml.rels"), 291);
    // Has to come after the last Add, since it compares the table as collected so far.
    EXPECT_TRUE(table.MatchesGoldenFile(QStringLiteral("golden/docx_fixed_texts.txt")));
    EXPECT_FALSE(withImage.isEmpty());
}
