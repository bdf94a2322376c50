// The render pass: the screen in runs of equal colour, underline and inversion (one text draw
// per run, none for a blank run), then the control's own marks: the guide ruler, the cursor
// outline of an unfocused control, the legend outlines and the selection. The same routine
// paints the item and offscreen pictures.

#include "vitrine/terminal/terminal_control.h"

#include "platform/async.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace vitrine {

namespace {

// Outlines and rulers: 1 pixel, flat caps, the default join, miter limit 10.
QPen OutlinePen(const QBrush& brush, Qt::PenStyle style = Qt::SolidLine)
{
    QPen pen(brush, 1.0, style, Qt::FlatCap);
    pen.setMiterLimit(10.0);
    return pen;
}

QRectF Inset(const QRectF& rect)
{
    return rect.adjusted(0.5, 0.5, -0.5, -0.5);
}

bool IsBlank(const QString& text)
{
    for (QChar c : text) {
        if (c != QLatin1Char(' '))
            return false;
    }
    return true;
}

// Column separators mark each position of a field; the content of a non-display field stays
// hidden, and so do its positions.
bool ShowsColumnSeparators(keel::DisplayAttribute attribute)
{
    return attribute.ColumnSeparator() && !attribute.NonDisplay();
}

} // namespace

const QFont& TerminalControl::FontFor(QPainter& painter, double* ascent)
{
    // Point sizes convert at the device's resolution; asking for size x 72 / dpi points gives
    // `size` pixels on any device.
    const qreal dpi = painter.device() != nullptr ? painter.device()->logicalDpiY() : 96.0;
    if (m_runFont.size != m_fontSize || m_runFont.cellWidth != m_cellWidth || m_runFont.dpi != dpi) {
        QFont font = BaseFont();
        font.setPointSizeF(m_fontSize * 72.0 / dpi);
        // Hinted advances are whole pixels while a cell is not; spacing each character to the
        // cell's width keeps a long run on the grid.
        const QFontMetricsF metrics(font, painter.device());
        font.setLetterSpacing(QFont::AbsoluteSpacing, m_cellWidth - metrics.horizontalAdvance(QLatin1Char('0')));
        m_runFont = {font, metrics.ascent(), m_fontSize, m_cellWidth, dpi};
    }
    *ascent = m_runFont.ascent;
    return m_runFont.font;
}

void TerminalControl::paint(QPainter* painter)
{
    try {
        Render(*painter);
    } catch (...) {
        platform::ReportUnhandledException(QStringLiteral("TerminalControl paint"), std::current_exception());
    }
}

QImage TerminalControl::RenderToImage(qreal devicePixelRatio)
{
    const QSize pixels(int(std::ceil(width() * devicePixelRatio)), int(std::ceil(height() * devicePixelRatio)));
    if (pixels.isEmpty())
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&image);
    Render(painter);
    return image;
}

void TerminalControl::Render(QPainter& painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(QRectF(0, 0, width(), height()), m_palette->Background());
    if (m_emulator == nullptr || m_cellWidth <= 0 || m_cellHeight <= 0) {
        painter.restore();
        return;
    }

    const keel::ScreenBuffer& screen = m_emulator->Screen();
    const QList<keel::ScreenCell> cells = screen.Snapshot();
    m_tokens = m_emulator->FindScreenTokens();
    const bool focused = hasActiveFocus();
    const int cursorOffset = focused && m_cursorVisible ? screen.Cursor() : -1;
    const int columns = screen.Size().Columns();
    const int rows = columns > 0 ? int(cells.size()) / columns : 0;
    for (int row = 0; row < rows; ++row)
        DrawRow(painter, cells, row, columns, cursorOffset);
    DrawOverlays(painter, focused);
    painter.restore();
}

void TerminalControl::DrawRow(
    QPainter& painter, const QList<keel::ScreenCell>& cells, int row, int columns, int cursorOffset)
{
    const double y = m_originY + row * m_cellHeight;
    const int rowStart = row * columns;
    const auto inverted = [&](int offset) { return cells[offset].Attribute().Reverse() || offset == cursorOffset; };
    int column = 0;
    while (column < columns) {
        const int first = rowStart + column;
        const keel::ScreenCell& head = cells[first];
        const keel::DisplayAttribute attribute = head.Attribute();
        const bool runInverted = inverted(first);
        int end = column + 1;
        while (end < columns) {
            const int i = rowStart + end;
            const keel::DisplayAttribute a = cells[i].Attribute();
            if (a.Color() != attribute.Color() || cells[i].Underline() != head.Underline() || inverted(i) != runInverted
                || ShowsColumnSeparators(a) != ShowsColumnSeparators(attribute))
                break;
            ++end;
        }
        QString text;
        text.reserve(end - column);
        for (int i = rowStart + column; i < rowStart + end; ++i) {
            const keel::ScreenCell& cell = cells[i];
            const bool hidden = cell.Attribute().NonDisplay() && !cell.IsAttributePosition();
            text.append(hidden ? QLatin1Char(' ') : cell.Character());
        }
        DrawRun(painter, text, m_originX + column * m_cellWidth, y, attribute, runInverted, head.Underline());
        column = end;
    }
}

void TerminalControl::DrawRun(QPainter& painter, const QString& text, double x, double y,
    keel::DisplayAttribute attribute, bool inverted, bool underline)
{
    const double runWidth = text.size() * m_cellWidth;
    const QBrush& brush = m_palette->Brush(attribute.Color());
    QColor textColor = brush.color();
    if (inverted) {
        painter.fillRect(QRectF(x, y, runWidth, m_cellHeight), brush);
        textColor = m_palette->BackgroundColor();
    }
    if (!IsBlank(text)) {
        double ascent = 0;
        painter.setFont(FontFor(painter, &ascent));
        painter.setPen(textColor);
        painter.drawText(QPointF(x, y + ascent), text);
    }
    if (underline) {
        const int thickness = UnderlineThickness(m_fontSize);
        const double ly = y + m_cellHeight - thickness / 2.0 - 1;
        painter.setPen(QPen(brush, thickness, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(x, ly), QPointF(x + runWidth, ly));
    }
    if (ShowsColumnSeparators(attribute)) {
        // A hairline on the first pixel of every cell of the run and on the last pixel of
        // the run, in the colour of the characters.
        painter.setPen(OutlinePen(QBrush(textColor)));
        const auto separator = [&](double sx) { painter.drawLine(QPointF(sx, y), QPointF(sx, y + m_cellHeight)); };
        for (qsizetype i = 0; i < text.size(); ++i)
            separator(std::floor(x + i * m_cellWidth) + 0.5);
        separator(std::ceil(x + runWidth) - 0.5);
    }
}

void TerminalControl::DrawOverlays(QPainter& painter, bool focused)
{
    const QRectF cursor = CursorRect();
    if (m_guideMode == 1 && cursor.width() > 0) {
        painter.save();
        painter.setOpacity(0.45);
        painter.setPen(OutlinePen(m_palette->Brush(keel::ScreenColor::Green)));
        const double ry = std::floor(cursor.bottom()) + 0.5;
        const double rx = std::floor(cursor.left()) + 0.5;
        painter.drawLine(QPointF(0, ry), QPointF(width(), ry));
        painter.drawLine(QPointF(rx, 0), QPointF(rx, height()));
        painter.restore();
    }

    painter.setBrush(Qt::NoBrush);
    if (!focused && cursor.width() > 0) {
        painter.setPen(OutlinePen(m_palette->Brush(keel::ScreenColor::White)));
        painter.drawRect(Inset(cursor));
    }

    if (!m_tokens.isEmpty()) {
        painter.setPen(OutlinePen(m_palette->Brush(keel::ScreenColor::Blue), Qt::DashLine));
        for (const keel::ScreenToken& token : m_tokens) {
            QRectF cells = CellRect(token.Row(), token.Column());
            cells.setWidth(token.Length() * m_cellWidth);
            painter.drawRect(Inset(cells));
        }
    }

    if (m_selectionAnchor && m_selectionEnd) {
        const int top = std::min(m_selectionAnchor->row, m_selectionEnd->row);
        const int left = std::min(m_selectionAnchor->column, m_selectionEnd->column);
        const int rowCount = std::abs(m_selectionAnchor->row - m_selectionEnd->row) + 1;
        const int columnCount = std::abs(m_selectionAnchor->column - m_selectionEnd->column) + 1;
        const QRectF block(CellRect(top, left).topLeft(), QSizeF(columnCount * m_cellWidth, rowCount * m_cellHeight));
        const QBrush& white = m_palette->Brush(keel::ScreenColor::White);
        painter.save();
        painter.setOpacity(0.25);
        painter.fillRect(block, white);
        painter.restore();
        painter.setBrush(Qt::NoBrush);
        painter.setPen(OutlinePen(white));
        painter.drawRect(Inset(block));
    }
}

} // namespace vitrine
