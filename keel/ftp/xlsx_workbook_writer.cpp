/*
 * Builds a spreadsheet package, either from a complete list of sheets or row by row, and sends it
 * to an output device as zip parts. XlsxWorkbookWriter cleans the sheet names, checks the limits
 * and then writes; XlsxWorkbookStream writes the parts that list the sheets in its constructor,
 * then expects BeginSheet, AddRow and EndSheet for each sheet in turn and Finish at the end. Both
 * go through the same row and fragment helpers. Sheets are numbered from 1, and that number ties
 * together the part name, the content type, the sheet id and the relationship id.
 */
#include "keel/ftp/xlsx_workbook_writer.h"

#include "platform/errors.h"
#include "platform/text.h"
#include "platform/xml_text.h"
#include "platform/zip_package_writer.h"

#include <QBuffer>
#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace keel {
namespace {

// The fixed texts of the package: the Open Packaging Conventions (ECMA-376 part 2) and
// SpreadsheetML (part 1, section 18) elements and namespace names, written as they stand.
constexpr const char* Declaration = platform::XmlDeclaration;
constexpr const char* MainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Serves twice: as the namespace bound to the r prefix in the workbook, and as the front of each
// relationship type, completed by "/worksheet" or "/styles".
constexpr const char* RelationshipsNamespace = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

constexpr const char* TypesOpen = R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)";
constexpr const char* TypesRels
    = R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)";
constexpr const char* TypesXml = R"(<Default Extension="xml" ContentType="application/xml"/>)";
constexpr const char* TypesWorkbook
    = R"(<Override PartName="/xl/workbook.xml" )"
      R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)";
constexpr const char* TypesStyles
    = R"(<Override PartName="/xl/styles.xml" )"
      R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)";
// The sheet number goes between this piece and the next, so sheet 3 becomes
// /xl/worksheets/sheet3.xml.
constexpr const char* TypesSheetOpen = R"(<Override PartName="/xl/worksheets/sheet)";
constexpr const char* TypesSheetClose
    = R"(.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)";
constexpr const char* TypesClose = "</Types>";

constexpr const char* PackageRelationships
    = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" )"
      R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
      R"(Target="xl/workbook.xml"/></Relationships>)";

// The pieces from here on are cut inside attribute values: one ends with an opening quote and the
// next starts with the closing one. They only give well-formed XML when joined in the order the
// helpers use.
constexpr const char* WorkbookOpen = R"(<workbook xmlns=")";
constexpr const char* WorkbookRelationshipsPrefix = R"(" xmlns:r=")";
constexpr const char* WorkbookSheetsOpen = R"("><sheets>)";
constexpr const char* SheetOpen = R"(<sheet name=")";
constexpr const char* SheetId = R"(" sheetId=")";
// This id must match the one RelationshipOpen starts in the workbook's relationships, since the
// workbook finds a sheet's part through it.
constexpr const char* SheetRelationship = R"(" r:id="rId)";
constexpr const char* SheetClose = R"("/>)";
constexpr const char* WorkbookClose = "</sheets></workbook>";

constexpr const char* RelationshipsOpen
    = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
constexpr const char* RelationshipOpen = R"(<Relationship Id="rId)";
constexpr const char* RelationshipType = R"(" Type=")";
constexpr const char* WorksheetTarget = R"(/worksheet" Target="worksheets/sheet)";
constexpr const char* WorksheetTargetClose = R"(.xml"/>)";
constexpr const char* StylesTarget = R"(/styles" Target="styles.xml"/>)";
constexpr const char* RelationshipsClose = "</Relationships>";

// Cell format 0 is every cell's default; format 1 sets report lines in a fixed-width font.
constexpr const char* Stylesheet
    = R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
      R"(<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font>)"
      R"(<font><sz val="10"/><name val="Consolas"/></font></fonts>)"
      R"(<fills count="2"><fill><patternFill patternType="none"/></fill>)"
      R"(<fill><patternFill patternType="gray125"/></fill></fills>)"
      R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
      R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
      R"(<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
      R"(<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/></cellXfs>)"
      R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
      R"(</styleSheet>)";

constexpr const char* WorksheetOpen = R"(<worksheet xmlns=")";
constexpr const char* SheetDataOpen = R"("><sheetData>)";
constexpr const char* RowOpen = R"(<row r=")";
constexpr const char* RowOpenClose = R"(">)";
constexpr const char* RowClose = "</row>";
constexpr const char* CellOpen = R"(<c r=")";
constexpr const char* CellReferenceClose = R"(")";
// The 1 is a position in the stylesheet's cellXfs list, so reordering the formats there changes
// the look of these cells.
constexpr const char* PlainTextStyle = R"( s="1")";
// Starts with ">" because the cell's opening tag is left open until the optional style has been
// added; InlineOpen closes it in the same way.
constexpr const char* ValueOpen = "><v>";
constexpr const char* ValueClose = "</v></c>";
// The text is stored in the cell itself, so the package needs no shared string part. The preserve
// attribute keeps leading and trailing spaces.
constexpr const char* InlineOpen = R"( t="inlineStr"><is><t xml:space="preserve">)";
constexpr const char* InlineClose = "</t></is></c>";
constexpr const char* WorksheetClose = "</sheetData></worksheet>";

constexpr const char* UniqueSuffixOpen = " (";
constexpr QChar UniqueSuffixClose = u')';
// Used for two limits in WriteNumber: the significant digits kept and the most decimals written.
constexpr int NumberDigits = 15;

// The seven characters SpreadsheetML refuses in a sheet name.
bool IsForbiddenInSheetName(QChar c)
{
    return c == u'\\' || c == u'/' || c == u'?' || c == u'*' || c == u'[' || c == u']' || c == u':';
}

QString Latin(const char* text)
{
    return QString::fromLatin1(text);
}

QString Integer(qsizetype value)
{
    return QString::number(value);
}

QString ContentTypesHead()
{
    return Latin(Declaration) + Latin(TypesOpen) + Latin(TypesRels) + Latin(TypesXml) + Latin(TypesWorkbook)
        + Latin(TypesStyles);
}

QString ContentTypesSheet(qsizetype number)
{
    return Latin(TypesSheetOpen) + Integer(number) + Latin(TypesSheetClose);
}

QString WorkbookHead()
{
    return Latin(Declaration) + Latin(WorkbookOpen) + Latin(MainNamespace) + Latin(WorkbookRelationshipsPrefix)
        + Latin(RelationshipsNamespace) + Latin(WorkbookSheetsOpen);
}

// The name is user text inside an attribute, so it has to be escaped; the numbers need no
// escaping.
QString WorkbookSheetEntry(qsizetype number, const QString& name)
{
    return Latin(SheetOpen) + XlsxWorkbookWriter::EscapeXml(name) + Latin(SheetId) + Integer(number)
        + Latin(SheetRelationship) + Integer(number) + Latin(SheetClose);
}

QString RelationshipsHead()
{
    return Latin(Declaration) + Latin(RelationshipsOpen);
}

QString WorksheetRelationship(qsizetype number)
{
    return Latin(RelationshipOpen) + Integer(number) + Latin(RelationshipType) + Latin(RelationshipsNamespace)
        + Latin(WorksheetTarget) + Integer(number) + Latin(WorksheetTargetClose);
}

// The sheets hold ids 1 to sheetCount, so the styles part takes the next one: with three sheets it
// is rId4.
QString RelationshipsTail(qsizetype sheetCount)
{
    return Latin(RelationshipOpen) + Integer(sheetCount + 1) + Latin(RelationshipType) + Latin(RelationshipsNamespace)
        + Latin(StylesTarget) + Latin(RelationshipsClose);
}

// Must give the same path as the content type entry and the relationship target, or the listed
// sheet points at no part. Write spells out the same name for itself.
QString SheetPartName(qsizetype number)
{
    return QStringLiteral("xl/worksheets/sheet") + Integer(number) + QStringLiteral(".xml");
}

// A part's text goes out in pieces of about this many characters.
constexpr qsizetype PartPieceSize = 64 * 1024;

QString LimitMessage(const QString& sheet, qsizetype count, bool rows)
{
    // 'Report' holds 1048577 rows; the grid holds 1048576.
    // 'Report' has a row holding 16385 cells; a row holds only 16384.
    if (rows)
        return u'\'' + sheet + QStringLiteral("' holds ") + Integer(count) + QStringLiteral(" rows; the grid holds ")
            + Integer(XlsxWorkbookWriter::MaxRows) + u'.';
    return u'\'' + sheet + QStringLiteral("' has a row holding ") + Integer(count)
        + QStringLiteral(" cells; a row holds only ") + Integer(XlsxWorkbookWriter::MaxCellsPerRow) + u'.';
}

// Every part's time stamp: the start of the zip epoch, as a wall-clock time without a zone.
QDateTime PartTime()
{
    return QDateTime(QDate(1980, 1, 1), QTime(0, 0), Qt::UTC);
}

// The bytes of a sheet gathered before they go to the archive.
constexpr size_t SheetFlushBytes = 1 << 20;

// The same choices as in EscapeXml, so cell text and sheet names are treated alike; a change to
// one belongs in the other too.
constexpr platform::XmlTextRules CellTextRules{.forbidden = platform::XmlForbidden::Blank,
    .carriageReturn = platform::XmlAllowed::Blank,
    .deleteAndC1 = platform::XmlAllowed::Keep,
    .surrogatePair = platform::XmlAllowed::Blank,
    .escapeApostrophe = true};

// An empty result leaves the s attribute out, and the cell then takes format 0.
std::string_view CellStyle(bool plainText)
{
    return plainText ? std::string_view(PlainTextStyle) : std::string_view();
}

// Leaves worksheet and sheetData open; WorksheetClose has to follow the last row.
void AppendWorksheetHead(std::string& xml)
{
    xml += Declaration;
    xml += WorksheetOpen;
    xml += MainNamespace;
    xml += SheetDataOpen;
}

// Row `index` (from 0) of a sheet in UTF-8, as both writers write it; `letters` keeps the
// column names made so far, for the rows that follow.
void AppendRow(
    std::string& xml, qsizetype index, const SheetRow& row, std::string_view style, std::vector<std::string>& letters)
{
    // The longest signed 64-bit number takes 20 characters, so 24 are enough. to_chars adds no
    // terminator, hence the length taken from its end pointer.
    char rowDigits[24];
    const std::string_view rowNumber(rowDigits,
        size_t(std::to_chars(rowDigits, rowDigits + sizeof rowDigits, std::int64_t(index + 1)).ptr - rowDigits));
    xml += RowOpen;
    xml += rowNumber;
    xml += RowOpenClose;
    // Grows the cache only up to the widest row so far; the position in the vector is the column
    // index.
    while (qsizetype(letters.size()) < row.size())
        letters.push_back(XlsxWorkbookWriter::ColumnName(qsizetype(letters.size())).toStdString());
    for (qsizetype c = 0; c < row.size(); ++c) {
        const SheetCell& cell = row[c];
        // Empty text cells are left out, and the references keep the others in their columns: "a",
        // "", 5 in the first row gives A1 and C1. A row with nothing in it still gets its row
        // element.
        if (!cell.IsNumber() && cell.Text().isEmpty())
            continue;
        xml += CellOpen;
        xml += letters[size_t(c)];
        xml += rowNumber;
        xml += CellReferenceClose;
        xml += style;
        if (cell.IsNumber()) {
            xml += ValueOpen;
            char number[XlsxWorkbookWriter::MaxNumberLength];
            xml.append(number, XlsxWorkbookWriter::WriteNumber(*cell.Number(), number));
            xml += ValueClose;
        } else {
            xml += InlineOpen;
            platform::AppendXmlTextUtf8(xml, cell.Text(), CellTextRules);
            xml += InlineClose;
        }
    }
    xml += RowClose;
}

// The worksheet in UTF-8, handed to flush whenever a megabyte has gathered.
template <typename Flush>
void AppendWorksheet(std::string& xml, const WorkbookSheet& sheet, Flush flush)
{
    // The style belongs to the sheet, so it is worked out once and not for each cell.
    const std::string_view style = CellStyle(sheet.PlainText());
    AppendWorksheetHead(xml);
    std::vector<std::string> letters;
    for (qsizetype r = 0; r < sheet.Rows().size(); ++r) {
        AppendRow(xml, r, sheet.Rows()[r], style, letters);
        // Checked between rows only, so the buffer can pass the limit by up to one row and a row
        // is never split between two flushes.
        if (xml.size() >= SheetFlushBytes)
            flush();
    }
    // The closing tags, and the rows since the last flush, stay in xml; the caller has to write
    // them.
    xml += WorksheetClose;
}

} // namespace

// Needs room for MaxNumberLength characters at out and returns the position after the last one,
// with no terminator. The digits use a point whatever the locale, since to_chars ignores it.
char* XlsxWorkbookWriter::WriteNumber(double number, char* out)
{
    // A cell value cannot hold NaN or an infinity, so they are written as 0.
    if (!std::isfinite(number)) {
        *out = '0';
        return out + 1;
    }
    // Fifteen significant digits, as the spreadsheet keeps them, then the shortest plain
    // notation of that value; at most fifteen decimals.
    char rounding[32];
    // Going through text drops binary noise: 0.1 + 0.2 is 0.30000000000000004, prints as 0.3 at
    // fifteen digits and is read back as 0.3. The start value matters for the largest doubles:
    // 1.7976931348623157e308 rounds up out of range, from_chars then leaves the variable alone,
    // and the number itself is used.
    double rounded = number;
    std::from_chars(rounding,
        std::to_chars(rounding, rounding + sizeof rounding, number, std::chars_format::general, NumberDigits).ptr,
        rounded);
    char* end = std::to_chars(out, out + MaxNumberLength, rounded, std::chars_format::fixed).ptr;
    const char* point = std::find(out, end, '.');
    // Small numbers need many decimals in plain notation: 1.23456789e-10 has 18 and is cut to
    // 0.000000000123457.
    if (point != end && end - point - 1 > NumberDigits) {
        end = std::to_chars(out, out + MaxNumberLength, rounded, std::chars_format::fixed, NumberDigits).ptr;
        // Stops at the point at the latest, so zeros of the whole part are not touched. 1e-16
        // becomes 0.000000000000000, then "0." and finally "0".
        while (end[-1] == '0')
            --end;
        if (end[-1] == '.')
            --end;
    }
    // Both negative zero and a tiny negative number such as -1e-16 arrive here as "-0" and are
    // written as "0".
    if (end - out == 2 && out[0] == '-' && out[1] == '0') {
        out[0] = '0';
        end = out + 1;
    }
    return end;
}

void XlsxWorkbookWriter::Write(QIODevice& output, const QList<WorkbookSheet>& source)
{
    QList<WorkbookSheet> sheets = UniqueSheetNames(source);
    // A workbook has to contain at least one sheet, so an empty list gets one without rows.
    if (sheets.isEmpty())
        sheets.append(WorkbookSheet(Latin(EmptyWorkbookSheetName), {}, false));
    // Every sheet is checked before the archive is created, so going over a limit throws before
    // this method has written to the output.
    for (const WorkbookSheet& sheet : std::as_const(sheets)) {
        if (sheet.Rows().size() > MaxRows)
            throw platform::ArgumentError(LimitMessage(sheet.Name(), sheet.Rows().size(), true));
        for (const SheetRow& row : sheet.Rows()) {
            if (row.size() > MaxCellsPerRow)
                throw platform::ArgumentError(LimitMessage(sheet.Name(), row.size(), false));
        }
    }

    // Straight into the output, each sheet streamed in pieces (the output need not be
    // seekable). A fixed time on every part: the same sheets give the same bytes.
    platform::ZipPackageWriter archive(
        output, platform::ZipPackageWriter::Options{.packageNoun = QStringLiteral("workbook"), .partTime = PartTime()});
    // These parts name all the sheets by number, so they must be built from the same final list,
    // in the same order, as the loop below.
    AddEntry(archive, QStringLiteral("[Content_Types].xml"), ContentTypesXml(sheets.size()));
    AddEntry(archive, QStringLiteral("_rels/.rels"), RootRelationshipsXml());
    AddEntry(archive, QStringLiteral("xl/workbook.xml"), WorkbookXml(sheets));
    AddEntry(archive, QStringLiteral("xl/_rels/workbook.xml.rels"), WorkbookRelationshipsXml(sheets.size()));
    AddEntry(archive, QStringLiteral("xl/styles.xml"), StylesXml());
    std::string xml;
    // Room for 1310720 bytes, a quarter more than the flush limit, because a flush comes only
    // after the row that crosses the limit; ordinary rows then cause no reallocation.
    xml.reserve(SheetFlushBytes + (SheetFlushBytes >> 2));
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        archive.BeginPart(QStringLiteral("xl/worksheets/sheet") + Integer(i + 1) + QStringLiteral(".xml"));
        AppendWorksheet(xml, sheets[i], [&] {
            archive.Write(xml.data(), qsizetype(xml.size()));
            xml.clear();
        });
        // Writes what AppendWorksheet left behind, at least the closing tags. Clearing afterwards
        // is needed because the next sheet appends to the same buffer.
        archive.Write(xml.data(), qsizetype(xml.size()));
        xml.clear();
        archive.EndPart();
    }
    archive.Finish();
}

QByteArray XlsxWorkbookWriter::ToBytes(const QList<WorkbookSheet>& sheets)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Write(buffer, sheets);
    buffer.close();
    return bytes;
}

void XlsxWorkbookWriter::AddEntry(platform::ZipPackageWriter& archive, const QString& partName, const QString& text)
{
    archive.AddText(partName, text);
}

// Trims first, then replaces each forbidden character with a hyphen and stops at the length limit,
// counted in UTF-16 units: " Q1/Q2 " gives "Q1-Q2". A name of nothing but blanks gets the fallback
// name.
QString XlsxWorkbookWriter::SheetName(const QString& name)
{
    const QString trimmed = name.trimmed();
    QString valid;
    for (const QChar c : trimmed) {
        if (valid.size() >= MaxSheetNameLength)
            break;
        valid.append(IsForbiddenInSheetName(c) ? QChar(u'-') : c);
    }
    return valid.isEmpty() ? Latin(FallbackSheetName) : valid;
}

// Keeps the order of the sheets and gives the first holder of a name precedence: "Data", "data",
// "DATA" become "Data", "data (2)", "DATA (3)".
QList<WorkbookSheet> XlsxWorkbookWriter::UniqueSheetNames(const QList<WorkbookSheet>& sheets)
{
    QSet<QString> used; // upper-cased: ordinal, ignoring case
    QList<WorkbookSheet> unique;
    unique.reserve(sheets.size());
    for (const WorkbookSheet& sheet : sheets) {
        const QString name = SheetName(sheet.Name());
        QString taken = name;
        // Counting restarts at 2 for each sheet and goes on until a candidate is free. Every
        // candidate is built from the cleaned name, not from the previous candidate, so suffixes
        // do not pile up.
        for (int n = 2; used.contains(platform::ToUpperInvariant(taken)); ++n) {
            const QString suffix = Latin(UniqueSuffixOpen) + QString::number(n) + UniqueSuffixClose;
            // Where name and suffix are too long together, the name is shortened and the suffix
            // kept whole, as the number is what makes it unique.
            taken = name.size() + suffix.size() <= MaxSheetNameLength
                ? name + suffix
                : name.left(MaxSheetNameLength - suffix.size()) + suffix;
        }
        // The final name is recorded, suffix included, so a later sheet that is itself called
        // "data (2)" has to give way as well.
        used.insert(platform::ToUpperInvariant(taken));
        unique.append(sheet.WithName(taken));
    }
    return unique;
}

// Counts from 0 in letters without a zero digit: 0 is A, 25 is Z, 26 is AA, 702 is AAA.
QString XlsxWorkbookWriter::ColumnName(qsizetype index)
{
    QString letters;
    qsizetype n = index;
    for (;;) {
        letters.prepend(QChar(u'A' + int(n % 26)));
        if (n < 26)
            break;
        // The minus one is there because A stands for 0 in the last place but for one full round
        // in the places before it. For 26, A is written, 26 / 26 - 1 is 0, and a second A goes in
        // front; without it the result would be BA.
        n = n / 26 - 1;
    }
    return letters;
}

QString XlsxWorkbookWriter::EscapeXml(const QString& text)
{
    static constexpr platform::XmlTextRules rules{.forbidden = platform::XmlForbidden::Blank,
        .carriageReturn = platform::XmlAllowed::Blank,
        .deleteAndC1 = platform::XmlAllowed::Keep,
        .surrogatePair = platform::XmlAllowed::Blank,
        .escapeApostrophe = true};
    return platform::EscapeXmlText(text, rules);
}

// Gives the same digits as a number cell, since both come from WriteNumber.
QString XlsxWorkbookWriter::FormatNumber(double number)
{
    char text[MaxNumberLength];
    return QString::fromLatin1(text, WriteNumber(number, text) - text);
}

QString XlsxWorkbookWriter::ContentTypesXml(qsizetype sheetCount)
{
    QString xml = ContentTypesHead();
    for (qsizetype i = 1; i <= sheetCount; ++i)
        xml += ContentTypesSheet(i);
    return xml + Latin(TypesClose);
}

QString XlsxWorkbookWriter::RootRelationshipsXml()
{
    return Latin(Declaration) + Latin(PackageRelationships);
}

QString XlsxWorkbookWriter::WorkbookXml(const QList<WorkbookSheet>& sheets)
{
    QString xml = WorkbookHead();
    for (qsizetype i = 0; i < sheets.size(); ++i)
        xml += WorkbookSheetEntry(i + 1, sheets[i].Name());
    return xml + Latin(WorkbookClose);
}

QString XlsxWorkbookWriter::WorkbookRelationshipsXml(qsizetype sheetCount)
{
    QString xml = RelationshipsHead();
    for (qsizetype i = 1; i <= sheetCount; ++i)
        xml += WorksheetRelationship(i);
    return xml + RelationshipsTail(sheetCount);
}

QString XlsxWorkbookWriter::StylesXml()
{
    return Latin(Declaration) + Latin(Stylesheet);
}

// The flush does nothing here, so the whole sheet gathers in one string whatever its size.
QString XlsxWorkbookWriter::WorksheetXml(const WorkbookSheet& sheet)
{
    std::string xml;
    AppendWorksheet(xml, sheet, [] {});
    return QString::fromStdString(xml);
}

// --- Row by row -----------------------------------------------------------------------------

XlsxWorkbookStream::XlsxWorkbookStream(QIODevice& output, qsizetype sheetCount, const SheetNames& names)
    : m_sheetCount(sheetCount)
    , m_names(names)
{
    // Unlike Write, which adds a sheet to an empty workbook, the stream refuses a count below one,
    // and does so before it creates the archive.
    if (sheetCount < 1)
        throw platform::ArgumentOutOfRangeError(QStringLiteral("sheetCount"), Integer(sheetCount));
    // Straight into the output. A fixed time on every part: the same sheets give the same bytes.
    m_archive = std::make_unique<platform::ZipPackageWriter>(
        output, platform::ZipPackageWriter::Options{.packageNoun = QStringLiteral("workbook"), .partTime = PartTime()});
    platform::ZipPackageWriter& archive = *m_archive;
    // The parts that list every sheet, in pieces: a workbook of many sheets is never held.
    archive.BeginPart(QStringLiteral("[Content_Types].xml"));
    // m_pending holds the unwritten text of the open part. Each part has to be flushed before
    // EndPart, or its tail would end up outside it.
    m_pending = ContentTypesHead();
    for (qsizetype i = 1; i <= sheetCount; ++i) {
        m_pending += ContentTypesSheet(i);
        if (m_pending.size() >= PartPieceSize)
            Flush();
    }
    m_pending += Latin(TypesClose);
    Flush();
    archive.EndPart();
    XlsxWorkbookWriter::AddEntry(archive, QStringLiteral("_rels/.rels"), XlsxWorkbookWriter::RootRelationshipsXml());
    archive.BeginPart(QStringLiteral("xl/workbook.xml"));
    m_pending = WorkbookHead();
    for (qsizetype i = 0; i < sheetCount; ++i) {
        // Names go in as the callback gives them, only escaped: SheetName and UniqueSheetNames are
        // not applied here, so the caller has to supply valid, distinct names. The callback counts
        // from 0, the sheet numbers from 1.
        m_pending += WorkbookSheetEntry(i + 1, m_names(i));
        if (m_pending.size() >= PartPieceSize)
            Flush();
    }
    m_pending += Latin(WorkbookClose);
    Flush();
    archive.EndPart();
    archive.BeginPart(QStringLiteral("xl/_rels/workbook.xml.rels"));
    m_pending = RelationshipsHead();
    for (qsizetype i = 1; i <= sheetCount; ++i) {
        m_pending += WorksheetRelationship(i);
        if (m_pending.size() >= PartPieceSize)
            Flush();
    }
    // Adds the styles entry after all the sheets, so its id does not collide with theirs, and
    // closes the element.
    m_pending += RelationshipsTail(sheetCount);
    Flush();
    archive.EndPart();
    XlsxWorkbookWriter::AddEntry(archive, QStringLiteral("xl/styles.xml"), XlsxWorkbookWriter::StylesXml());
}

// Does not call Finish, so the caller has to do that to complete the workbook.
XlsxWorkbookStream::~XlsxWorkbookStream() = default;

// Can be called with nothing pending, as happens when a piece filled up exactly at the end; the
// part then gets no empty write.
void XlsxWorkbookStream::Flush()
{
    if (!m_pending.isEmpty())
        m_archive->WriteText(m_pending);
    m_pending.clear();
}

void XlsxWorkbookStream::BeginSheet(bool plainText)
{
    // One sheet is open at a time, and no more can be begun than the constructor was told, because
    // the listing parts are already written by then.
    if (m_inSheet || m_sheetsBegun >= m_sheetCount)
        throw platform::InvalidOperationError(QStringLiteral("A sheet is open, or every sheet was written."));
    // Asks the callback a second time, after the constructor did; here the name only serves the
    // limit messages in AddRow.
    m_sheetName = m_names(m_sheetsBegun);
    // Raised before the part is named, as part numbers start at 1: the first sheet goes to
    // sheet1.xml.
    ++m_sheetsBegun;
    m_inSheet = true;
    m_rows = 0;
    m_style = std::string(CellStyle(plainText));
    m_archive->BeginPart(SheetPartName(m_sheetsBegun));
    m_sheetXml.clear();
    AppendWorksheetHead(m_sheetXml);
}

void XlsxWorkbookStream::FlushSheet()
{
    if (!m_sheetXml.empty())
        m_archive->Write(m_sheetXml.data(), qsizetype(m_sheetXml.size()));
    m_sheetXml.clear();
}

void XlsxWorkbookStream::AddRow(const SheetRow& row)
{
    if (!m_inSheet)
        throw platform::InvalidOperationError(QStringLiteral("No sheet is open."));
    // m_rows is both the number of rows written and the index of the next one. At the limit of
    // 1048576 the new row would be number 1048577, which is the count the message reports.
    if (m_rows >= XlsxWorkbookWriter::MaxRows)
        throw platform::ArgumentError(LimitMessage(m_sheetName, m_rows + 1, true));
    if (row.size() > XlsxWorkbookWriter::MaxCellsPerRow)
        throw platform::ArgumentError(LimitMessage(m_sheetName, row.size(), false));
    // m_letters outlives the sheet, since column names are the same in all of them. A row that
    // breaks a limit throws before this point and leaves the buffer and the count unchanged.
    AppendRow(m_sheetXml, m_rows, row, m_style, m_letters);
    ++m_rows;
    if (m_sheetXml.size() >= SheetFlushBytes)
        FlushSheet();
}

void XlsxWorkbookStream::EndSheet()
{
    if (!m_inSheet)
        throw platform::InvalidOperationError(QStringLiteral("No sheet is open."));
    // The closing tags have to be flushed before EndPart closes the part. A sheet without rows
    // still gets its head and these tags.
    m_sheetXml += WorksheetClose;
    FlushSheet();
    m_archive->EndPart();
    m_inSheet = false;
}

void XlsxWorkbookStream::Finish()
{
    // The listing parts already name every sheet, so ending early would leave entries without a
    // part. After two of three sheets the message reads "2 of the workbook's 3 sheets were
    // written."
    if (m_inSheet || m_sheetsBegun != m_sheetCount)
        throw platform::InvalidOperationError(
            QStringLiteral("%1 of the workbook's %2 sheets were written.").arg(m_sheetsBegun).arg(m_sheetCount));
    m_archive->Finish();
}

} // namespace keel
