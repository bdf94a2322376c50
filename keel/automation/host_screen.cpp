// The host command line and the screen report, read off a screen under its lock.

#include "keel/automation/host_screen.h"

#include "keel/terminal/source_screen_reader.h"

#include <QList>
#include <QStringList>

#include <algorithm>
#include <mutex>

namespace keel {
namespace {

// A command line is at least this long; without a prompt row it is looked for in the rows
// this far above the last one and below.
constexpr int CommandLineMinimumLength = 20;
constexpr int CommandLineRowsFromBottom = 6;

// The fixed texts of the screen report (not translated: the report is for files and support).
constexpr const char* ReportLineEnd = "\n";
constexpr const char* ReportSizeLabel = "Screen: "; // then "24x80"
constexpr char16_t ReportSizeSeparator = u'x';
constexpr const char* ReportRowsTitle = "Display:";
constexpr char16_t ReportRowSeparator = u'|';
constexpr const char* ReportFieldsTitle = "Input fields list";
constexpr const char* ReportFieldRowLabel = "Row: ";
constexpr const char* ReportFieldColumnLabel = " Col:";
constexpr const char* ReportFieldLengthLabel = " Width:";
constexpr char16_t ReportFieldOpen = u'[';
constexpr char16_t ReportFieldClose = u']';
constexpr const char* ReportInsertedTitle = "Source editor inserted lines:";
constexpr const char* ReportInsertedSeparator = ", ";
constexpr const char* ReportNone = "(empty)";

QString Digits(int value, int width)
{
    return QString::number(value).rightJustified(width, u'0');
}

} // namespace

ScreenFieldPtr HostScreen::FindCommandLineField(const ScreenBuffer& screen)
{
    const std::lock_guard lock(screen.Lock());
    struct Candidate {
        ScreenFieldPtr field;
        int row;
        int column;
    };
    QList<Candidate> candidates;
    for (const ScreenFieldPtr& field : screen.Fields()) {
        if (field->Length() < CommandLineMinimumLength)
            continue;
        const auto [row, column] = screen.Size().ToRowColumn(field->DataStart());
        candidates.append({field, row, column});
    }
    // Most screens have no field that long; then the rows need not be read at all.
    if (candidates.isEmpty())
        return nullptr;

    // Only the candidates' rows are read, each on its own: this runs after every host record.
    const Candidate* best = nullptr;
    for (const Candidate& c : std::as_const(candidates)) {
        if (!SourceScreenReader::IsMarkedRow(screen.RowText(c.row)))
            continue;
        if (best == nullptr || c.row < best->row || (c.row == best->row && c.column < best->column))
            best = &c;
    }
    if (best != nullptr)
        return best->field;

    const int lowestRow = std::max(1, screen.Size().Rows() - CommandLineRowsFromBottom);
    for (const Candidate& c : std::as_const(candidates)) {
        if (c.row >= lowestRow && (best == nullptr || c.row > best->row))
            best = &c;
    }
    return best != nullptr ? best->field : nullptr;
}

QString HostScreen::Report(const ScreenBuffer& screen)
{
    // One consistent screen, even should a record be applied elsewhere meanwhile.
    const std::lock_guard lock(screen.Lock());
    const ScreenSize size = screen.Size();
    const QString end = QString::fromLatin1(ReportLineEnd);

    QString report;
    report += QString::fromLatin1(ReportSizeLabel) + QString::number(size.Rows()) + ReportSizeSeparator
        + QString::number(size.Columns()) + end;
    report += end + QString::fromLatin1(ReportRowsTitle) + end + end;
    const QStringList rows = screen.RowTexts();
    for (int row = 1; row <= size.Rows(); ++row)
        report += Digits(row, 2) + ReportRowSeparator + rows[row - 1] + end;

    report += end + QString::fromLatin1(ReportFieldsTitle) + end + end;
    for (const ScreenFieldPtr& field : screen.Fields()) {
        const auto [row, column] = size.ToRowColumn(field->DataStart());
        report += QString::fromLatin1(ReportFieldRowLabel) + Digits(row, 2)
            + QString::fromLatin1(ReportFieldColumnLabel) + Digits(column, 3)
            + QString::fromLatin1(ReportFieldLengthLabel) + Digits(field->Length(), 3) + u' ' + ReportFieldOpen
            + screen.FieldText(*field) + ReportFieldClose + end;
    }

    report += end + QString::fromLatin1(ReportInsertedTitle) + end + end;
    QStringList inserted;
    for (int row : SourceScreenReader::InsertedLineRows(screen))
        inserted.append(QString::number(row));
    report += (inserted.isEmpty() ? QString::fromLatin1(ReportNone)
                                  : inserted.join(QString::fromLatin1(ReportInsertedSeparator)))
        + end;
    return report;
}

} // namespace keel
