/*
 * Writes an agent's answer as an Office Open XML workbook, with the result rows on one sheet and
 * the facts about the question on another. BuildWorkbook derives headers from the columns and
 * comments from the headers, then hands them to functions that each return one part's XML as a
 * string. Whether there are comments decides several parts at once, and these must agree. Part
 * names and relationship ids in the constants refer to one another and to the entry names in
 * BuildWorkbook, so they have to change together. SaveWorkbook wraps the same build in an atomic
 * file write.
 */
#include "pilot/runtime/agent_workbook_export.h"

#include "ledger/query_result_exporter.h"
#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/xml_text.h"
#include "platform/zip_package_writer.h"

#include <QLocale>

#include <algorithm>

namespace pilot {
namespace {

using ledger::QueryResultExporter;

constexpr const char* MainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Gives each part a content type, by extension or by path. The vml default can stay without
// comments, because a default names an extension and no part.
QString ContentTypes(bool comments)
{
    QString text = QString::fromLatin1(platform::XmlDeclaration)
        + QStringLiteral(
            R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
            R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
            R"(<Default Extension="xml" ContentType="application/xml"/>)"
            R"(<Default Extension="vml" ContentType="application/vnd.openxmlformats-officedocument.vmlDrawing"/>)"
            R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
            R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
            R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
            R"(<Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)");
    // A part the package does not hold is not named: readers look for every part named here.
    if (comments)
        text += QStringLiteral(
            R"(<Override PartName="/xl/comments1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml"/>)");
    return text + QStringLiteral("</Types>");
}

// The entry point of the package: a reader follows this relationship to find the workbook part.
// The target is relative to the package root.
const QString PackageRelationships = QString::fromLatin1(platform::XmlDeclaration)
    + QStringLiteral(
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
        R"(</Relationships>)");

// Each r:id must exist in WorkbookRelationships, which leads on to the sheet file: Result goes by
// rId1 to sheet1.xml, Answer by rId2 to sheet2.xml.
const QString Workbook = QString::fromLatin1(platform::XmlDeclaration)
    + QStringLiteral(
        R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
        R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
        R"(<sheets><sheet name="Result" sheetId="1" r:id="rId1"/><sheet name="Answer" sheetId="2" r:id="rId2"/></sheets>)"
        R"(</workbook>)");

// Targets are relative to xl/, the folder of the workbook part. The workbook XML never mentions
// rId3; readers find the styles by the relationship type.
const QString WorkbookRelationships = QString::fromLatin1(platform::XmlDeclaration)
    + QStringLiteral(
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
        R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/>)"
        R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
        R"(</Relationships>)");

// Styles by index: 0 numbers, 1 header and label cells (bold), 2 dates, 3 dates with a time.
const QString Styles = QString::fromLatin1(platform::XmlDeclaration)
    + QStringLiteral(
        R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        R"(<numFmts count="2"><numFmt numFmtId="164" formatCode="yyyy\-mm\-dd"/>)"
        R"(<numFmt numFmtId="165" formatCode="yyyy\-mm\-dd\ hh:mm:ss"/></numFmts>)"
        R"(<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font>)"
        R"(<font><b/><sz val="11"/><name val="Calibri"/></font></fonts>)"
        R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
        R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
        R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
        R"(<cellXfs count="4"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
        R"(<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/>)"
        R"(<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>)"
        R"(<xf numFmtId="165" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>)"
        R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
        R"(</styleSheet>)");

// The legacyDrawing element in ResultSheet names rId1, so that id must stay with the drawing.
// Targets are relative to xl/worksheets/, hence the leading dots.
const QString SheetRelationships = QString::fromLatin1(platform::XmlDeclaration)
    + QStringLiteral(
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/vmlDrawing" Target="../drawings/vmlDrawing1.vml"/>)"
        R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments" Target="../comments1.xml"/>)"
        R"(</Relationships>)");

// The single entry of the author list, to which authorId 0 of each comment points.
constexpr const char* CommentAuthor = "Agent";

// Free text passes through here on its way into the XML, so a value such as A&B cannot break the
// markup. Cell references, style indexes and numbers are generated and do without it.
QString Escape(const QString& text)
{
    return QueryResultExporter::EscapeXml(text);
}

// Puts the text into the cell itself, so the package needs no shared strings part. The inlineStr
// type also keeps text such as 00123 or =A1 as text, not as a number or a formula.
void InlineCell(QString& xml, const QString& reference, const QString& text, int style)
{
    xml += QStringLiteral("<c r=\"") + reference + u'"';
    // A cell without the attribute has style 0, so it is written only for the others.
    if (style > 0)
        xml += QStringLiteral(" s=\"") + QString::number(style) + u'"';
    // Without xml:space a reader may drop leading and trailing blanks of the value.
    xml += QStringLiteral(" t=\"inlineStr\"><is><t xml:space=\"preserve\">") + Escape(text)
        + QStringLiteral("</t></is></c>");
}

// A date and time as written, whatever its offset.
std::optional<QDateTime> DateValue(const ledger::DataValue& value)
{
    // The clock time is relabelled as UTC, not converted: 14:30 at +02:00 stays 14:30. UTC has no
    // daylight saving gaps, so each time of day exists on each date.
    if (value.metaType().id() == QMetaType::QDateTime) {
        const QDateTime at = value.toDateTime();
        return QDateTime(at.date(), at.time(), Qt::UTC);
    }
    // Midnight makes ResultSheet choose the style without a time.
    if (value.metaType().id() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0), Qt::UTC);
    // Other types, a time without a date among them, are left to the number and text branches of
    // ResultSheet.
    return std::nullopt;
}

// Builds the sheet with the result rows. The schema fixes the order of the elements: sheetViews,
// cols, sheetData, autoFilter, legacyDrawing. A new element has to go into its place in that
// order, or a spreadsheet program may refuse the file. The headers are indexed by column without a
// check, so there must be one per column, as ColumnHeaders returns them.
QString ResultSheet(
    const QList<QueryColumn>& columns, const QStringList& headers, const QList<ledger::DataRow>& rows, bool comments)
{
    QString xml;
    xml.reserve(4096);
    xml += QString::fromLatin1(platform::XmlDeclaration);
    xml += QStringLiteral("<worksheet xmlns=\"") + QString::fromLatin1(MainNamespace)
        + QStringLiteral("\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">");
    // Freezes the header row so that it stays in view while scrolling: ySplit counts the frozen
    // rows, and A2 is the first cell below them.
    xml += QStringLiteral(
        "<sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" "
        "activePane=\"bottomLeft\" state=\"frozen\"/><selection pane=\"bottomLeft\"/></sheetView></sheetViews>");
    // The schema wants at least one col inside cols, so the element is left out when there are no
    // columns.
    if (!columns.isEmpty()) {
        xml += QStringLiteral("<cols>");
        for (int c = 0; c < columns.size(); ++c) {
            // The width is the longest text of the column in characters plus 2, within the two
            // bounds. A header of 8 characters over a longest cell of 20 gives 22, if the bounds
            // allow it.
            qsizetype width = std::max(AgentWorkbookExport::MinColumnWidth, headers[c].size() + 2);
            for (const ledger::DataRow& row : rows) {
                // A row may hold fewer values than there are columns; missing and null values do
                // not count towards the width.
                if (c < row.size() && row[c].isValid() && !row[c].isNull())
                    width = std::max(width, QueryResultExporter::FormatCell(row[c]).size() + 2);
            }
            // The upper bound is applied after all rows, so one long text cannot stretch the
            // column beyond it.
            width = std::min(width, AgentWorkbookExport::MaxColumnWidth);
            // The first argument fills both min and max, so each element describes one column.
            // Column numbers start at 1 here, while c starts at 0.
            xml += QStringLiteral("<col min=\"%1\" max=\"%1\" width=\"%2\" customWidth=\"1\"/>").arg(c + 1).arg(width);
        }
        xml += QStringLiteral("</cols>");
    }
    xml += QStringLiteral("<sheetData><row r=\"1\">");
    // Style 1 sets the headers in bold. CellReference takes a column from 0 and a row from 1.
    for (int c = 0; c < columns.size(); ++c)
        InlineCell(xml, QueryResultExporter::CellReference(c, 1), headers[c], 1);
    xml += QStringLiteral("</row>");
    for (qsizetype r = 0; r < rows.size(); ++r) {
        // Sheet rows count from 1 and the headers take the first, so data row 0 becomes sheet row
        // 2.
        const qint64 number = r + 2;
        xml += QStringLiteral("<row r=\"") + QString::number(number) + QStringLiteral("\">");
        for (int c = 0; c < columns.size(); ++c) {
            // No cell is written for a missing or null value. The cells after it stay in their
            // columns because each one carries its own reference.
            if (c >= rows[r].size() || !rows[r][c].isValid() || rows[r][c].isNull())
                continue;
            const ledger::DataValue& value = rows[r][c];
            const QString reference = QueryResultExporter::CellReference(c, number);
            // The first branch that accepts the value wins: date, then number, then text.
            if (const std::optional<QDateTime> date = DateValue(value)) {
                // Midnight is shown as a date alone: 2024-03-05 00:00:00 gets style 2 and reads
                // 2024-03-05, while 00:00:01 on that day gets style 3 and shows its time.
                const int style = date->time() == QTime(0, 0) ? 2 : 3;
                // The shortest form that reads back as the same double. QString::number writes a
                // decimal point in any locale, as the file format requires.
                xml += QStringLiteral("<c r=\"%1\" s=\"%2\"><v>%3</v></c>")
                           .arg(reference)
                           .arg(style)
                           .arg(QString::number(
                               AgentWorkbookExport::DateSerial(*date), 'g', QLocale::FloatingPointShortest));
            } else if (const std::optional<platform::Decimal> decimal = QueryResultExporter::TryGetNumber(value)) {
                // Written from the decimal's own text, without a detour through double that could
                // change its digits.
                xml += QStringLiteral("<c r=\"%1\"><v>%2</v></c>").arg(reference, decimal->ToString());
            } else {
                // The same text that the column width was measured with.
                InlineCell(xml, reference, QueryResultExporter::FormatCell(value), 0);
            }
        }
        xml += QStringLiteral("</row>");
    }
    xml += QStringLiteral("</sheetData>");
    // The filter range takes in the header row: 3 columns and 10 rows give A1:C11, and no rows
    // give A1:C1.
    if (!columns.isEmpty())
        xml += QStringLiteral("<autoFilter ref=\"A1:")
            + QueryResultExporter::CellReference(int(columns.size()) - 1, std::max<qint64>(1, rows.size() + 1))
            + QStringLiteral("\"/>");
    // The id is resolved through SheetRelationships, which BuildWorkbook writes under the same
    // condition.
    if (comments)
        xml += QStringLiteral("<legacyDrawing r:id=\"rId1\"/>");
    xml += QStringLiteral("</worksheet>");
    return xml;
}

// Builds the second sheet, with one row per fact: a bold label in column A and its value in column
// B. Without a result table it reports 0 rows and a result that was not cut off.
QString InfoSheet(const AgentExportRequest& request)
{
    // The application's default locale, used for the time and the row count. Both end up as text
    // cells, so the reading program does not format them again.
    const QLocale culture;
    const std::optional<QueryResultTable>& table = request.ResultTable();
    // The order here is the order of the rows. The answer time is rebuilt from its date and time
    // alone, so it shows the clock time as given, without its zone.
    const QString facts[][2] = {
        {QStringLiteral("Agent"), request.Definition().Name()},
        {QStringLiteral("Description"), request.Definition().Description()},
        {QStringLiteral("Question"), request.Question()},
        {QStringLiteral("Answer"), request.Answer()},
        {QStringLiteral("Explanation"), request.Explanation()},
        {QStringLiteral("SQL statement"), request.Statement()},
        {QStringLiteral("Answered at"),
            culture.toString(QDateTime(request.Timestamp().date(), request.Timestamp().time()), QLocale::ShortFormat)},
        {QStringLiteral("User"), request.UserName()},
        {QStringLiteral("Host"), request.HostName()},
        {QStringLiteral("Rows"), culture.toString(table ? table->RowCount() : 0)},
        {QStringLiteral("Result was cut off"),
            table && table->Truncated() ? QStringLiteral("Yes") : QStringLiteral("No")},
    };
    QString xml;
    xml.reserve(2048);
    xml += QString::fromLatin1(platform::XmlDeclaration);
    xml += QStringLiteral("<worksheet xmlns=\"") + QString::fromLatin1(MainNamespace) + QStringLiteral("\">");
    xml += QStringLiteral("<cols><col min=\"1\" max=\"1\" width=\"22\" customWidth=\"1\"/>"
                          "<col min=\"2\" max=\"2\" width=\"100\" customWidth=\"1\"/></cols><sheetData>");
    int number = 1;
    for (const auto& fact : facts) {
        xml += QStringLiteral("<row r=\"") + QString::number(number) + QStringLiteral("\">");
        InlineCell(xml, QueryResultExporter::CellReference(0, number), fact[0], 1);
        InlineCell(xml, QueryResultExporter::CellReference(1, number), fact[1], 0);
        xml += QStringLiteral("</row>");
        ++number;
    }
    xml += QStringLiteral("</sheetData></worksheet>");
    return xml;
}

// Builds the comments part. Each pair holds a column index from 0 and the column's name in the
// result, and becomes a comment on that column's header cell in row 1.
QString Comments(const QList<std::pair<int, QString>>& comments)
{
    QString xml;
    xml.reserve(512);
    xml += QString::fromLatin1(platform::XmlDeclaration);
    xml += QStringLiteral("<comments xmlns=\"") + QString::fromLatin1(MainNamespace)
        + QStringLiteral("\"><authors><author>") + QString::fromLatin1(CommentAuthor)
        + QStringLiteral("</author></authors><commentList>");
    // The reference must name the same cell as the Row and Column of the matching shape in
    // CommentDrawing.
    for (const auto& [index, name] : comments) {
        xml += QStringLiteral("<comment ref=\"") + QueryResultExporter::CellReference(index, 1)
            + QStringLiteral("\" authorId=\"0\"><text><r><t xml:space=\"preserve\">") + Escape(name)
            + QStringLiteral("</t></r></text></comment>");
    }
    xml += QStringLiteral("</commentList></comments>");
    return xml;
}

// The legacy drawing that spreadsheet programs need to show a comment: one hidden note shape
// per comment, anchored beside its header cell.
QString CommentDrawing(const QList<std::pair<int, QString>>& comments)
{
    QString xml;
    xml.reserve(1024);
    // The shape type is declared once, and each note below refers to it by its id.
    xml += QStringLiteral(
        R"(<xml xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office" )"
        R"(xmlns:x="urn:schemas-microsoft-com:office:excel">)"
        R"(<o:shapelayout v:ext="edit"><o:idmap v:ext="edit" data="1"/></o:shapelayout>)"
        R"(<v:shapetype id="_x0000_t202" coordsize="21600,21600" o:spt="202" path="m,l,21600r21600,l21600,xe">)"
        R"(<v:stroke joinstyle="miter"/><v:path gradientshapeok="t" o:connecttype="rect"/></v:shapetype>)");
    // Shape ids must differ within the drawing, so they count up: _x0000_s1025, _x0000_s1026 and
    // so on.
    int id = 1025;
    for (const auto& comment : comments) {
        const int index = comment.first;
        // The anchor gives left column, top row, right column and bottom row, each followed by an
        // offset, all counted from 0. For column 0 the note spans from column 1 to column 3, which
        // leaves the header itself uncovered. Row and Column tie the shape to its cell; the text
        // of the note comes from the comments part.
        xml += QStringLiteral(
            R"(<v:shape id="_x0000_s%1" type="#_x0000_t202" style="position:absolute;margin-left:60pt;margin-top:2pt;)"
            R"(width:120pt;height:40pt;z-index:1;visibility:hidden" fillcolor="#ffffe1" o:insetmode="auto">)"
            R"(<v:fill color2="#ffffe1"/><v:shadow on="t" color="black" obscured="t"/><v:path o:connecttype="none"/>)"
            R"(<v:textbox style="mso-direction-alt:auto"><div style="text-align:left"></div></v:textbox>)"
            R"(<x:ClientData ObjectType="Note"><x:MoveWithCells/><x:SizeWithCells/>)"
            R"(<x:Anchor>%2, 15, 0, 2, %3, 15, 3, 16</x:Anchor><x:AutoFill>False</x:AutoFill>)"
            R"(<x:Row>0</x:Row><x:Column>%4</x:Column></x:ClientData></v:shape>)")
                   .arg(id++)
                   .arg(index + 1)
                   .arg(index + 3)
                   .arg(index);
    }
    xml += QStringLiteral("</xml>");
    return xml;
}

} // namespace

AgentExportRequest::AgentExportRequest(AgentDefinition definition, QString question, QString answer,
    QString explanation, QString statement, std::optional<QueryResultTable> resultTable, QDateTime timestamp,
    QString userName, QString hostName)
    : m_definition(std::move(definition))
    , m_question(std::move(question))
    , m_answer(std::move(answer))
    , m_explanation(std::move(explanation))
    , m_statement(std::move(statement))
    , m_resultTable(std::move(resultTable))
    , m_timestamp(std::move(timestamp))
    , m_userName(std::move(userName))
    , m_hostName(std::move(hostName))
{
}

// Returns one header per result column, in the same order; HeaderComments and ResultSheet rely on
// that when they index the list.
QStringList AgentWorkbookExport::ColumnHeaders(const AgentDefinition& definition, const QList<QueryColumn>& columns)
{
    QHash<QString, QString> descriptions;
    for (const AgentTable& table : definition.TableList()) {
        for (const AgentColumn& column : table.ColumnList()) {
            const QString key = column.Name().toUpper();
            // The first description that is not blank wins. If two tables both list STATUS, the
            // table that comes first supplies the header, whichever table the result was read
            // from.
            if (!column.Description().trimmed().isEmpty() && !descriptions.contains(key))
                descriptions.insert(key, column.Description());
        }
    }
    QStringList headers;
    // Matched by name without regard to case. A column that no table describes, such as a computed
    // one with its own alias, keeps its name as the header.
    for (const QueryColumn& column : columns)
        headers.append(descriptions.value(column.Name().toUpper(), column.Name()));
    return headers;
}

QList<std::pair<int, QString>> AgentWorkbookExport::HeaderComments(
    const QList<QueryColumn>& columns, const QStringList& headers)
{
    QList<std::pair<int, QString>> comments;
    for (int c = 0; c < columns.size(); ++c) {
        // A header that differs from the name only in case gets no comment: "Status" over STATUS
        // has none, while "Order status" gets one that says STATUS.
        if (headers[c].compare(columns[c].Name(), Qt::CaseInsensitive) != 0)
            comments.append({c, columns[c].Name()});
    }
    return comments;
}

double AgentWorkbookExport::DateSerial(const QDateTime& value)
{
    // Counting from 1899-12-30 gives the serials of the 1900 date system for dates from 1900-03-01
    // on; 2024-01-01 is 45292.
    const qint64 days = QDate(1899, 12, 30).daysTo(value.date());
    // The time is the fraction of a day, in milliseconds over 86400000: noon adds 0.5 and 18:00
    // adds 0.75.
    return double(days) + double(value.time().msecsSinceStartOfDay()) / 86400000.0;
}

void AgentWorkbookExport::BuildWorkbook(QIODevice* output, const AgentExportRequest* request)
{
    platform::ThrowIfNull(output, "output");
    platform::ThrowIfNull(request, "request");
    const std::optional<QueryResultTable>& table = request->ResultTable();
    // Without a result table both lists are empty. The Result sheet is then written with an empty
    // header row, and the Answer sheet as usual.
    const QList<QueryColumn> columns = table ? table->Columns() : QList<QueryColumn>();
    const QList<ledger::DataRow> rows = table ? table->Rows() : QList<ledger::DataRow>();
    const QStringList headers = ColumnHeaders(request->Definition(), columns);
    // Needed before the first entry is written, because the content types already depend on
    // whether there are comments.
    const QList<std::pair<int, QString>> comments = HeaderComments(columns, headers);

    platform::ZipPackageWriter::Options options;
    options.packageNoun = QStringLiteral("workbook");
    platform::ZipPackageWriter archive(*output, options);
    QueryResultExporter::WriteZipEntry(
        archive, QStringLiteral("[Content_Types].xml"), ContentTypes(!comments.isEmpty()));
    QueryResultExporter::WriteZipEntry(archive, QStringLiteral("_rels/.rels"), PackageRelationships);
    QueryResultExporter::WriteZipEntry(archive, QStringLiteral("xl/workbook.xml"), Workbook);
    QueryResultExporter::WriteZipEntry(archive, QStringLiteral("xl/_rels/workbook.xml.rels"), WorkbookRelationships);
    QueryResultExporter::WriteZipEntry(archive, QStringLiteral("xl/styles.xml"), Styles);
    QueryResultExporter::WriteZipEntry(
        archive, QStringLiteral("xl/worksheets/sheet1.xml"), ResultSheet(columns, headers, rows, !comments.isEmpty()));
    QueryResultExporter::WriteZipEntry(archive, QStringLiteral("xl/worksheets/sheet2.xml"), InfoSheet(*request));
    // The same test that ContentTypes and ResultSheet were given. The three entries belong
    // together: the relationships name the other two, and the sheet refers to the relationships.
    if (!comments.isEmpty()) {
        QueryResultExporter::WriteZipEntry(
            archive, QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"), SheetRelationships);
        QueryResultExporter::WriteZipEntry(archive, QStringLiteral("xl/comments1.xml"), Comments(comments));
        QueryResultExporter::WriteZipEntry(
            archive, QStringLiteral("xl/drawings/vmlDrawing1.vml"), CommentDrawing(comments));
    }
    // Has to follow the last entry, since a zip archive closes with the directory of its entries.
    archive.Finish();
}

void AgentWorkbookExport::SaveWorkbook(const QString& path, const AgentExportRequest& request)
{
    platform::AtomicFileWriter file(path);
    if (!file.Open())
        throw platform::IoError(file.Describe());
    // An exception from the build leaves this method before Commit() is reached.
    BuildWorkbook(&file.Device(), &request);
    if (!file.Commit())
        throw platform::IoError(file.Describe());
}

// Turns free text into part of a file name: letters and digits stay, and each run of other
// characters becomes one hyphen. "Open orders, by day?" gives "Open-orders-by-day".
QString AgentWorkbookExport::FileNamePart(const QString& text, qsizetype maxLength)
{
    QString out;
    for (const QChar c : text.trimmed()) {
        // Tested before each character, so the cut may fall inside a word. If it falls right after
        // a hyphen, that one is removed below and the result is shorter than maxLength.
        if (out.size() >= maxLength)
            break;
        // Letters outside ASCII, such as an umlaut, are kept as well.
        if (c.isLetterOrNumber())
            out += c;
        else if (!out.isEmpty() && !out.endsWith(u'-'))
            out += u'-';
    }
    while (out.endsWith(u'-'))
        out.chop(1);
    while (out.startsWith(u'-'))
        out.remove(0, 1);
    return out.isEmpty() ? QStringLiteral("workbook") : out;
}

QString AgentWorkbookExport::SuggestFileName(
    const QString& agentName, const QString& question, const QDateTime& timestamp)
{
    // Agent "Stock" and question "What is low?" at 14:07 on 2024-03-05 give
    // Stock_What-is-low_20240305-1407.xlsx. Underscores part the three pieces, because the pieces
    // themselves contain only hyphens. The C locale keeps the digits independent of the user's
    // settings.
    return FileNamePart(agentName, 24) + u'_' + FileNamePart(question, 40) + u'_'
        + QLocale::c().toString(timestamp, QStringLiteral("yyyyMMdd-HHmm")) + QStringLiteral(".xlsx");
}

} // namespace pilot
