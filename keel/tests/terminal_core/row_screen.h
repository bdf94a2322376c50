#pragma once
// Screens written the way a host screen looks: row texts from column 1 and input fields placed
// by their first data position. Also the screens of recorded sessions with a real host.

#include "screen_fixture.h"

#include <testsupport/recorded_sessions.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <optional>

namespace keel::testing {

class RowScreen : public ScreenFixture {
public:
    using ScreenFixture::ScreenFixture;

    // Each text from column 1 of its row, the first on `firstRow`; longer texts run on into
    // the next row as the host's writes do.
    RowScreen& Rows(const QStringList& rows, int firstRow = 1)
    {
        for (qsizetype i = 0; i < rows.size(); ++i)
            Put(firstRow + int(i), 1, rows[i]);
        return *this;
    }
    RowScreen& Put(int row, int column, const QString& text)
    {
        Text(screen.Size().ToOffset(row, column), text);
        return *this;
    }
    // An input field whose data starts at the row and column; its attribute byte takes the
    // position before, as on a host screen.
    ScreenFieldPtr Input(int row, int column, int length, uint8_t attribute = 0x20)
    {
        return Field(screen.Size().ToOffset(row, column) - 1, length, attribute);
    }
    // Text typed into a field: the field's positions from its start.
    void Type(const ScreenFieldPtr& field, const QString& text) { Text(field->DataStart(), text); }
};

// A screen of testing/fixtures/tn5250 (NAME.html): its text, with an input field for every
// editable part and a non-display one for a secret part. None when the file is missing.
inline std::optional<QString> RecordedScreenPath(const QString& name)
{
    const QString path = testsupport::RecordedSessionFile(name);
    if (!QFile::exists(path))
        return std::nullopt;
    return path;
}

inline void LoadRecordedScreen(RowScreen& target, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString html = QString::fromUtf8(file.readAll());
    const int columns = target.screen.Size().Columns();
    static const QRegularExpression segment(
        QStringLiteral("<pre([^>]*)>(.*?)</pre>"), QRegularExpression::DotMatchesEverythingOption);
    int row = 1, column = 1;
    for (auto it = segment.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        QString text = match.captured(2);
        text.replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        const bool editable = match.captured(1).contains(QStringLiteral("contenteditable"));
        const bool secret = match.captured(1).contains(QStringLiteral("secretcontent"));
        const int startRow = row, startColumn = column;
        int length = 0;
        for (QChar c : text) {
            if (c == u'\n') {
                ++row;
                column = 1;
                continue;
            }
            if (row <= target.screen.Size().Rows() && column <= columns)
                target.Put(row, column, QString(c));
            ++column;
            ++length;
        }
        if (editable)
            target.Input(startRow, startColumn, length, secret ? 0x27 : 0x24);
    }
}

} // namespace keel::testing
