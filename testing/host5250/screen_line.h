#pragma once
// One row of a host screen composed from texts at 1-based columns.

#include <QString>

namespace host5250 {

class ScreenLine {
public:
    explicit ScreenLine(int columns = 80)
        : m_columns(columns)
        , m_text(columns, u' ')
    {
    }
    ScreenLine& At(int column, const QString& text)
    {
        m_text.replace(column - 1, text.size(), text);
        m_text.truncate(m_columns);
        return *this;
    }
    // The text ends at the column.
    ScreenLine& Right(int lastColumn, const QString& text) { return At(lastColumn - int(text.size()) + 1, text); }
    // Without trailing blanks.
    QString Text() const
    {
        QString text = m_text;
        while (!text.isEmpty() && text.back() == u' ')
            text.chop(1);
        return text;
    }

private:
    int m_columns;
    QString m_text;
};

} // namespace host5250
