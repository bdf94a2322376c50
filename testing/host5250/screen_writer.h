#pragma once
// Composes one full screen as a host program sends it: clear unit, write to display, the
// protected texts, then each input field (start of field, which blanks the field, then its
// content, then an attribute that ends it), the cursor and a read MDT fields command.
// Positions are 1-based; an input field's attribute byte takes the position before its data.

#include "testing/host5250/record_builder.h"

#include <QList>

namespace host5250 {

class ScreenWriter {
public:
    // 132 columns writes the 27x132 display (clear unit alternate), any other width 24x80.
    static constexpr int WideColumns = 132;
    static constexpr int WideRows = 27;

    explicit ScreenWriter(int ccsid = 37, int columns = 80);

    ScreenWriter& Text(int row, int column, const QString& text);
    // Text between two attribute bytes: `attribute` before it, Normal after it.
    ScreenWriter& Highlighted(int row, int column, const QString& text, quint8 attribute = attribute::High);
    ScreenWriter& Input(int row, int column, int length, const QString& content = QString(),
        quint8 fieldAttribute = attribute::Underline);
    ScreenWriter& Cursor(int row, int column);
    // An attribute byte alone (ends a field's look, or stands before data written later).
    ScreenWriter& AttributeAt(int row, int column, quint8 attribute);

    QByteArray Build() const;

private:
    std::pair<int, int> Before(int row, int column) const;
    std::pair<int, int> After(int row, int column, int length) const;

    struct TextItem {
        int row;
        int column;
        QString text;
        int attribute = -1; // an attribute byte instead of text
    };
    struct InputItem {
        int row;
        int column;
        int length;
        QString content;
        quint8 attribute;
    };
    int m_ccsid;
    int m_columns;
    QList<TextItem> m_texts;
    QList<InputItem> m_inputs;
    int m_cursorRow = 0;
    int m_cursorColumn = 0;
};

} // namespace host5250
