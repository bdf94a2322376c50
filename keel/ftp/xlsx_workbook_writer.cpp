#include "keel/ftp/xlsx_workbook_writer.h"

#include "platform/errors.h"
#include "platform/text.h"
#include "platform/xml_text.h"
#include "platform/zip_package_writer.h"

#include <QBuffer>
#include <QDateTime>
#include <QLocale>
#include <QSet>

#include <cmath>

namespace keel {
namespace {

// The fixed texts of the package: the Open Packaging Conventions (ECMA-376 part 2) and
// SpreadsheetML (part 1, section 18) elements and namespace names, written as they stand.
constexpr const char* Declaration = platform::XmlDeclaration;
constexpr const char* MainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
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
constexpr const char* TypesSheetOpen = R"(<Override PartName="/xl/worksheets/sheet)";
constexpr const char* TypesSheetClose
    = R"(.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)";
constexpr const char* TypesClose = "</Types>";

constexpr const char* PackageRelationships
    = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" )"
      R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
      R"(Target="xl/workbook.xml"/></Relationships>)";

constexpr const char* WorkbookOpen = R"(<workbook xmlns=")";
constexpr const char* WorkbookRelationshipsPrefix = R"(" xmlns:r=")";
constexpr const char* WorkbookSheetsOpen = R"("><sheets>)";
constexpr const char* SheetOpen = R"(<sheet name=")";
constexpr const char* SheetId = R"(" sheetId=")";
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
constexpr const char* PlainTextStyle = R"( s="1")";
constexpr const char* ValueOpen = "><v>";
constexpr const char* ValueClose = "</v></c>";
constexpr const char* InlineOpen = R"( t="inlineStr"><is><t xml:space="preserve">)";
constexpr const char* InlineClose = "</t></is></c>";
constexpr const char* WorksheetClose = "</sheetData></worksheet>";

constexpr const char* UniqueSuffixOpen = " (";
constexpr QChar UniqueSuffixClose = u')';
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

} // namespace

void XlsxWorkbookWriter::Write(QIODevice& output, const QList<WorkbookSheet>& source)
{
    QList<WorkbookSheet> sheets = UniqueSheetNames(source);
    if (sheets.isEmpty())
        sheets.append(WorkbookSheet(Latin(EmptyWorkbookSheetName), {}, false));
    for (const WorkbookSheet& sheet : std::as_const(sheets)) {
        if (sheet.Rows().size() > MaxRows)
            throw platform::ArgumentError(LimitMessage(sheet.Name(), sheet.Rows().size(), true));
        for (const SheetRow& row : sheet.Rows()) {
            if (row.size() > MaxCellsPerRow)
                throw platform::ArgumentError(LimitMessage(sheet.Name(), row.size(), false));
        }
    }

    // The archive is made in memory and then copied: the output need not be seekable. A fixed
    // time on every part: the same sheets give the same bytes.
    platform::ZipPackageWriter archive(platform::ZipPackageWriter::Options{
        .packageNoun = QStringLiteral("workbook"), .partTime = QDateTime(QDate(1980, 1, 1), QTime(0, 0))});
    AddEntry(archive, QStringLiteral("[Content_Types].xml"), ContentTypesXml(sheets.size()));
    AddEntry(archive, QStringLiteral("_rels/.rels"), RootRelationshipsXml());
    AddEntry(archive, QStringLiteral("xl/workbook.xml"), WorkbookXml(sheets));
    AddEntry(archive, QStringLiteral("xl/_rels/workbook.xml.rels"), WorkbookRelationshipsXml(sheets.size()));
    AddEntry(archive, QStringLiteral("xl/styles.xml"), StylesXml());
    for (qsizetype i = 0; i < sheets.size(); ++i)
        AddEntry(archive, QStringLiteral("xl/worksheets/sheet") + Integer(i + 1) + QStringLiteral(".xml"),
            WorksheetXml(sheets[i]));
    archive.Finish();
    const QByteArray bytes = archive.Bytes();
    if (output.write(bytes) != bytes.size())
        throw platform::IoError(QStringLiteral("The workbook could not be written: %1").arg(output.errorString()));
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

QList<WorkbookSheet> XlsxWorkbookWriter::UniqueSheetNames(const QList<WorkbookSheet>& sheets)
{
    QSet<QString> used; // upper-cased: ordinal, ignoring case
    QList<WorkbookSheet> unique;
    unique.reserve(sheets.size());
    for (const WorkbookSheet& sheet : sheets) {
        const QString name = SheetName(sheet.Name());
        QString taken = name;
        for (int n = 2; used.contains(platform::ToUpperInvariant(taken)); ++n) {
            const QString suffix = Latin(UniqueSuffixOpen) + QString::number(n) + UniqueSuffixClose;
            taken = name.size() + suffix.size() <= MaxSheetNameLength
                ? name + suffix
                : name.left(MaxSheetNameLength - suffix.size()) + suffix;
        }
        used.insert(platform::ToUpperInvariant(taken));
        unique.append(sheet.WithName(taken));
    }
    return unique;
}

QString XlsxWorkbookWriter::ColumnName(qsizetype index)
{
    QString letters;
    qsizetype n = index;
    for (;;) {
        letters.prepend(QChar(u'A' + int(n % 26)));
        if (n < 26)
            break;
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

QString XlsxWorkbookWriter::FormatNumber(double number)
{
    if (!std::isfinite(number))
        return QStringLiteral("0");
    // Fifteen significant digits, as the spreadsheet keeps them, then the shortest plain
    // notation of that value; at most fifteen decimals.
    const double rounded = QLocale::c().toDouble(QLocale::c().toString(number, 'g', NumberDigits));
    QString text = QLocale::c().toString(rounded, 'f', QLocale::FloatingPointShortest);
    const qsizetype point = text.indexOf(u'.');
    if (point >= 0 && text.size() - point - 1 > NumberDigits) {
        text = QLocale::c().toString(rounded, 'f', NumberDigits);
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QString XlsxWorkbookWriter::ContentTypesXml(qsizetype sheetCount)
{
    QString xml = Latin(Declaration) + Latin(TypesOpen) + Latin(TypesRels) + Latin(TypesXml) + Latin(TypesWorkbook)
        + Latin(TypesStyles);
    for (qsizetype i = 1; i <= sheetCount; ++i)
        xml += Latin(TypesSheetOpen) + Integer(i) + Latin(TypesSheetClose);
    return xml + Latin(TypesClose);
}

QString XlsxWorkbookWriter::RootRelationshipsXml()
{
    return Latin(Declaration) + Latin(PackageRelationships);
}

QString XlsxWorkbookWriter::WorkbookXml(const QList<WorkbookSheet>& sheets)
{
    QString xml = Latin(Declaration) + Latin(WorkbookOpen) + Latin(MainNamespace) + Latin(WorkbookRelationshipsPrefix)
        + Latin(RelationshipsNamespace) + Latin(WorkbookSheetsOpen);
    for (qsizetype i = 0; i < sheets.size(); ++i)
        xml += Latin(SheetOpen) + EscapeXml(sheets[i].Name()) + Latin(SheetId) + Integer(i + 1)
            + Latin(SheetRelationship) + Integer(i + 1) + Latin(SheetClose);
    return xml + Latin(WorkbookClose);
}

QString XlsxWorkbookWriter::WorkbookRelationshipsXml(qsizetype sheetCount)
{
    QString xml = Latin(Declaration) + Latin(RelationshipsOpen);
    for (qsizetype i = 1; i <= sheetCount; ++i)
        xml += Latin(RelationshipOpen) + Integer(i) + Latin(RelationshipType) + Latin(RelationshipsNamespace)
            + Latin(WorksheetTarget) + Integer(i) + Latin(WorksheetTargetClose);
    xml += Latin(RelationshipOpen) + Integer(sheetCount + 1) + Latin(RelationshipType) + Latin(RelationshipsNamespace)
        + Latin(StylesTarget);
    return xml + Latin(RelationshipsClose);
}

QString XlsxWorkbookWriter::StylesXml()
{
    return Latin(Declaration) + Latin(Stylesheet);
}

QString XlsxWorkbookWriter::WorksheetXml(const WorkbookSheet& sheet)
{
    const QString style = sheet.PlainText() ? Latin(PlainTextStyle) : QString();
    QString xml = Latin(Declaration) + Latin(WorksheetOpen) + Latin(MainNamespace) + Latin(SheetDataOpen);
    for (qsizetype r = 0; r < sheet.Rows().size(); ++r) {
        const QString rowNumber = Integer(r + 1);
        xml += Latin(RowOpen) + rowNumber + Latin(RowOpenClose);
        const SheetRow& row = sheet.Rows()[r];
        for (qsizetype c = 0; c < row.size(); ++c) {
            const SheetCell& cell = row[c];
            if (!cell.IsNumber() && cell.Text().isEmpty())
                continue;
            xml += Latin(CellOpen) + ColumnName(c) + rowNumber + Latin(CellReferenceClose) + style;
            if (cell.IsNumber())
                xml += Latin(ValueOpen) + FormatNumber(*cell.Number()) + Latin(ValueClose);
            else
                xml += Latin(InlineOpen) + EscapeXml(cell.Text()) + Latin(InlineClose);
        }
        xml += Latin(RowClose);
    }
    return xml + Latin(WorksheetClose);
}

} // namespace keel
