#pragma once
// A minimal SpreadsheetML workbook (ECMA-376, Office Open XML) of text and number cells: a zip
// package of the content types, the package relationships, the workbook and its relationships,
// one fixed stylesheet and a worksheet per sheet. Strings are written inline in their cells
// (no shared-string table); no column widths, formulas or dates.
//
//   QByteArray xlsx = XlsxWorkbookWriter::ToBytes({WorkbookSheet(QStringLiteral("Report"), rows, false)});
//
// Sheet names are made valid and unique (ignoring case) by the writer; the grid's limits are
// checked for every sheet before a byte is written. Sheets too long to hold go through
// XlsxWorkbookStream, row by row.

#include "keel/ftp/ftp_export.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class ZipPackageWriter;
}

namespace keel {

class KEEL_FTP_EXPORT SheetCell {
public:
    SheetCell() = default;
    explicit SheetCell(QString text, std::optional<double> number = std::nullopt)
        : m_text(std::move(text))
        , m_number(number)
    {
    }

    const QString& Text() const { return m_text; }
    // Present: the cell is written as a number.
    const std::optional<double>& Number() const { return m_number; }
    bool IsNumber() const { return m_number.has_value(); }

    // The text trimmed; with recogniseNumbers, a number too when TryParseNumber reads one
    // (the cell keeps its text either way). The decimal hint: 0 none, 1 the period is the
    // decimal separator, 2 the comma is.
    static SheetCell FromText(const QString& text, bool recogniseNumbers, int decimalHint);
    // Report numbers: grouping separators, a leading or trailing minus, a leading plus, and a
    // decimal period or comma; codes with a leading zero (007) and ambiguous texts (1,234
    // without a hint) are no numbers. The number is 0 whenever false is returned.
    static bool TryParseNumber(const QString& text, int decimalHint, double& number);
    // The ASCII digits of the text in order, the grouping character (when there is one)
    // skipped; false for any other character.
    static bool KeepDigits(const QString& text, std::optional<QChar> grouping, QString& digits);

    bool operator==(const SheetCell&) const = default;

private:
    QString m_text = QStringLiteral("");
    std::optional<double> m_number;
};

using SheetRow = QList<SheetCell>;

class KEEL_FTP_EXPORT WorkbookSheet {
public:
    WorkbookSheet() = default;
    WorkbookSheet(QString name, QList<SheetRow> rows, bool plainText)
        : m_name(std::move(name))
        , m_rows(std::move(rows))
        , m_plainText(plainText)
    {
    }

    // As given; the writer makes it valid and unique.
    const QString& Name() const { return m_name; }
    // Row r, cell c is the worksheet cell at row r + 1, column c + 1.
    const QList<SheetRow>& Rows() const { return m_rows; }
    // Every written cell gets the stylesheet's cell format 1 (report lines in a fixed-width font).
    bool PlainText() const { return m_plainText; }

    WorkbookSheet WithName(QString v) const
    {
        auto c = *this;
        c.m_name = std::move(v);
        return c;
    }
    WorkbookSheet WithRows(QList<SheetRow> v) const
    {
        auto c = *this;
        c.m_rows = std::move(v);
        return c;
    }
    WorkbookSheet WithPlainText(bool v) const
    {
        auto c = *this;
        c.m_plainText = v;
        return c;
    }

    bool operator==(const WorkbookSheet&) const = default;

private:
    QString m_name = QStringLiteral("");
    QList<SheetRow> m_rows;
    bool m_plainText = false;
};

class KEEL_FTP_EXPORT XlsxWorkbookWriter {
public:
    // The SpreadsheetML grid, and the longest sheet name.
    static constexpr qsizetype MaxRows = 1048576;
    static constexpr qsizetype MaxCellsPerRow = 16384;
    static constexpr qsizetype MaxSheetNameLength = 31;
    // The sheet of a workbook given no sheets, and the name of a sheet whose name is blank.
    static constexpr const char* EmptyWorkbookSheetName = "Contents";
    static constexpr const char* FallbackSheetName = "Data";

    // Writes the package; the device stays open. A sheet beyond the grid is an ArgumentError
    // raised before anything is written.
    static void Write(QIODevice& output, const QList<WorkbookSheet>& sheets);
    static QByteArray ToBytes(const QList<WorkbookSheet>& sheets);

    // Trimmed, the seven characters sheet names may not hold (\ / ? * [ ] :) made hyphens,
    // at most 31 characters; FallbackSheetName when nothing is left.
    static QString SheetName(const QString& name);
    // Copies with valid names, unique ignoring case: a taken name gets " (2)", " (3)", ...,
    // shortened to leave room for it.
    static QList<WorkbookSheet> UniqueSheetNames(const QList<WorkbookSheet>& sheets);
    // Bijective base 26: 0 A, 25 Z, 26 AA, 16383 XFD.
    static QString ColumnName(qsizetype index);
    // Safe in XML content and attribute values: the five entities; controls other than tab
    // and line feed (carriage return included), surrogate halves (so a character beyond the
    // BMP becomes two), U+FFFE and U+FFFF become blanks.
    static QString EscapeXml(const QString& text);
    // The number in plain decimal notation with a period, at most 15 significant digits.
    static QString FormatNumber(double number);
    // The same written as ASCII at out, which has room for MaxNumberLength characters;
    // returns the end (the writer writes bytes).
    static constexpr int MaxNumberLength = 352;
    static char* WriteNumber(double number, char* out);

    // The parts of the package.
    static QString ContentTypesXml(qsizetype sheetCount);
    static QString RootRelationshipsXml();
    static QString WorkbookXml(const QList<WorkbookSheet>& sheets);
    static QString WorkbookRelationshipsXml(qsizetype sheetCount);
    static QString StylesXml();
    static QString WorksheetXml(const WorkbookSheet& sheet);
    // One deflated entry holding the text as UTF-8 without a byte-order mark.
    static void AddEntry(platform::ZipPackageWriter& archive, const QString& partName, const QString& text);
};

// A workbook written while its rows come: the parts before the sheets at once (the workbook
// lists the sheets by name), then each sheet's rows, deflated as they go, so a sheet of a
// million rows is never held. The names come valid and unique (UniqueSheetNames makes them
// so); the sheets are written in order, each between BeginSheet and EndSheet.
class KEEL_FTP_EXPORT XlsxWorkbookStream {
public:
    using SheetNames = std::function<QString(qsizetype index)>;

    // At least one sheet.
    XlsxWorkbookStream(QIODevice& output, qsizetype sheetCount, const SheetNames& names);
    ~XlsxWorkbookStream();
    XlsxWorkbookStream(const XlsxWorkbookStream&) = delete;
    XlsxWorkbookStream& operator=(const XlsxWorkbookStream&) = delete;

    void BeginSheet(bool plainText);
    // A row beyond the grid, or the sheet's 1048577th, is an ArgumentError.
    void AddRow(const SheetRow& row);
    void EndSheet();
    // Writes the zip directory once every sheet was written.
    void Finish();

private:
    void Flush();
    void FlushSheet();

    std::unique_ptr<platform::ZipPackageWriter> m_archive;
    qsizetype m_sheetCount;
    SheetNames m_names;
    qsizetype m_sheetsBegun = 0;
    bool m_inSheet = false;
    QString m_sheetName;
    std::string m_style;
    qsizetype m_rows = 0;
    // The parts before the sheets as text, a sheet's rows as UTF-8.
    QString m_pending;
    std::string m_sheetXml;
    std::vector<std::string> m_letters;
};

} // namespace keel
