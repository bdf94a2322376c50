/*
 * Renders the emulator's screen as text lines or as one JSON object. ScreenRows supplies the rows
 * for both reports and for the probe's text search, so what a step can match is what gets printed.
 */
#include "testing/probe5250/screen_report.h"

#include "platform/json.h"

#include <mutex>

namespace probe5250 {

// Rows are numbered from 1, hence the inclusive bound.
QStringList ScreenRows(const keel::TerminalEmulator& emulator)
{
    const keel::ScreenBuffer& screen = emulator.Screen();
    QStringList rows;
    for (int row = 1; row <= screen.Size().Rows(); ++row)
        rows.append(screen.RowText(row));
    return rows;
}

QByteArray PlainReport(const keel::TerminalEmulator& emulator)
{
    QByteArray text;
    for (const QString& row : ScreenRows(emulator))
        text.append(row.toUtf8()).append('\n');
    return text;
}

QByteArray JsonReport(const keel::TerminalEmulator& emulator)
{
    const keel::ScreenBuffer& screen = emulator.Screen();
    // Held until the report is built, so rows, cursor and fields are gathered under one lock.
    std::lock_guard guard(screen.Lock());
    platform::Json report = platform::Json::object();
    platform::Json rows = platform::Json::array();
    for (const QString& row : ScreenRows(emulator))
        rows.push_back(row);
    report["rows"] = std::move(rows);
    report["cursor"] = {{"row", emulator.CursorRow()}, {"col", emulator.CursorColumn()}};
    report["keyboardLocked"] = emulator.KeyboardLocked();
    platform::Json fields = platform::Json::array();
    for (const keel::ScreenFieldPtr& field : screen.AllFields()) {
        // Data can start one past the last cell when the field's attribute occupies that cell. On
        // 24 by 80, 1920 % 1920 gives 0, which is row 1, column 1.
        const auto [row, column] = screen.Size().ToRowColumn(field->DataStart() % screen.Size().CellCount());
        platform::Json entry = platform::Json::object();
        entry["row"] = row;
        entry["col"] = column;
        entry["length"] = field->Length();
        entry["input"] = field->IsInput();
        entry["nonDisplay"] = field->Attribute().NonDisplay();
        entry["text"] = screen.FieldText(*field);
        fields.push_back(std::move(entry));
    }
    report["fields"] = std::move(fields);
    // The line end is added here, as PrintReport writes the bytes unchanged.
    return platform::DumpJson(report) + '\n';
}

} // namespace probe5250
