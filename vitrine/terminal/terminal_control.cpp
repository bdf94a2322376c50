// The control's properties, its layout (the font fitted to the item, zoom and panning) and
// the cursor blink.

#include "vitrine/terminal/terminal_control.h"

#include "keel/terminal/screen_size.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethod>

#include <algorithm>
#include <cmath>

namespace vitrine {

namespace {

constexpr double DefaultFontSize = 14.0;

bool IsValidPosition(const keel::ScreenBuffer& screen, int offset)
{
    return offset >= 0 && offset < screen.Size().CellCount();
}

} // namespace

TerminalControl::TerminalControl(QQuickItem* parent)
    : QQuickPaintedItem(parent)
    , m_palette(&TerminalPalette::GreenPhosphor())
    , m_paletteName(TerminalPalette::GreenPhosphor().Name())
    , m_textInputClient(this, [this] { return CursorRect(); })
    , m_fontSize(DefaultFontSize)
{
    setFlag(ItemAcceptsInputMethod, true);
    setActiveFocusOnTab(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    // Every pixel is painted, with crisp cell edges; text keeps its own antialiasing.
    setOpaquePainting(true);
    setAntialiasing(false);
    // A parent given to the constructor attaches the item before itemChange can see it.
    m_attachedToWindow = window() != nullptr;
    m_blinkTimer.setInterval(BlinkInterval);
    connect(&m_blinkTimer, &QTimer::timeout, this, &TerminalControl::OnBlinkTick);
}

TerminalControl::~TerminalControl() = default;

// ---- properties ----

void TerminalControl::SetEmulator(keel::TerminalEmulator* emulator)
{
    if (m_emulator == emulator)
        return;
    m_emulator = emulator;
    m_tokens.clear();
    m_lastCursorOffset = -1;
    SetSelection(std::nullopt, std::nullopt);
    m_pointerPressed = false;
    m_panStart.reset();
    Q_EMIT emulatorChanged();
    Relayout();
    if (hasActiveFocus())
        QGuiApplication::inputMethod()->update(Qt::ImEnabled | Qt::ImReadOnly);
}

void TerminalControl::SetPaletteName(const QString& name)
{
    if (m_paletteName == name)
        return;
    m_paletteName = name;
    // Settings may name a palette this version does not have; the default still draws.
    const TerminalPalette* palette = TerminalPalette::Find(name);
    m_palette = palette != nullptr ? palette : TerminalPalette::All().front();
    Q_EMIT paletteNameChanged();
    update();
}

void TerminalControl::SetScreenVersion(int version)
{
    if (m_screenVersion == version)
        return;
    m_screenVersion = version;
    Q_EMIT screenVersionChanged();
    Relayout();
}

void TerminalControl::SetKeyCommand(QObject* command)
{
    if (m_keyCommand == command)
        return;
    m_keyCommand = command;
    Q_EMIT keyCommandChanged();
}

void TerminalControl::SetNotice(const QString& notice)
{
    if (m_notice == notice)
        return;
    m_notice = notice;
    Q_EMIT noticeChanged();
}

void TerminalControl::SetIsInsertMode(bool on)
{
    if (m_isInsertMode == on)
        return;
    m_isInsertMode = on;
    Q_EMIT isInsertModeChanged();
}

void TerminalControl::SetGuideMode(int mode)
{
    if (m_guideMode == mode)
        return;
    m_guideMode = mode;
    Q_EMIT guideModeChanged();
    update();
}

void TerminalControl::SetZoom(double zoom)
{
    if (m_zoom == zoom || (std::isnan(m_zoom) && std::isnan(zoom)))
        return;
    m_zoom = zoom;
    Q_EMIT zoomChanged();
    Relayout();
}

void TerminalControl::SetMinimumFontSize(double size)
{
    if (m_minimumFontSize == size || (std::isnan(m_minimumFontSize) && std::isnan(size)))
        return;
    m_minimumFontSize = size;
    Q_EMIT minimumFontSizeChanged();
    Relayout();
}

// ---- layout ----

const QFont& TerminalControl::BaseFont()
{
    static const QFont font = [] {
        QFont f;
        f.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
            QStringLiteral("Noto Sans Mono"), QStringLiteral("Cousine"), QStringLiteral("Courier New")});
        f.setStyleHint(QFont::Monospace, QFont::PreferAntialias);
        f.setFixedPitch(true);
        f.setStyle(QFont::StyleNormal);
        f.setWeight(QFont::Normal);
        f.setStretch(QFont::Unstretched);
        f.setKerning(false);
        return f;
    }();
    return font;
}

QSizeF TerminalControl::UnitCellSize()
{
    static const QSizeF unit = [] {
        QFont font = BaseFont();
        font.setPixelSize(100);
        const QFontMetricsF metrics(font);
        const double width = metrics.horizontalAdvance(QStringLiteral("0000000000")) / 10.0 / 100.0;
        const double height = metrics.height() / 100.0;
        return QSizeF(width, height);
    }();
    return unit;
}

int TerminalControl::UnderlineThickness(double fontSize)
{
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    return std::max(1, int(std::nearbyint(fontSize / 14.0)));
}

void TerminalControl::Relayout()
{
    ArrangeGrid(width(), height());
    update();
}

void TerminalControl::ArrangeGrid(double width, double height)
{
    const double oldFontSize = m_fontSize;
    const bool oldPanMode = m_isPanMode;
    const QPointF oldOffset = m_offset;
    const auto notifyChanges = [&] {
        if (m_fontSize != oldFontSize || m_isPanMode != oldPanMode || m_offset != oldOffset)
            Q_EMIT layoutChanged();
    };

    if (m_emulator == nullptr || !(width > 0) || !(height > 0)) {
        m_cellWidth = 0;
        m_cellHeight = 0;
        notifyChanges();
        return;
    }
    const keel::ScreenBuffer& screen = m_emulator->Screen();
    const keel::ScreenSize size = screen.Size();
    const QSizeF unit = UnitCellSize();
    const double fit = std::min(width / (size.Columns() * unit.width()), height / (size.Rows() * unit.height()));
    // A zoom or minimum that is not a number must not turn the font into one.
    const double zoom = std::isfinite(m_zoom) ? m_zoom : 1.0;
    double fontSize = std::floor(fit * zoom * 2.0) / 2.0;
    if (std::isfinite(m_minimumFontSize))
        fontSize = std::max(fontSize, m_minimumFontSize);
    fontSize = std::max(fontSize, 1.0);

    m_fontSize = fontSize;
    m_cellWidth = fontSize * unit.width();
    m_cellHeight = fontSize * unit.height();
    const double gridWidth = size.Columns() * m_cellWidth;
    const double gridHeight = size.Rows() * m_cellHeight;
    // One pixel of tolerance, so that rounding alone never switches to panning.
    const bool overflowsX = gridWidth > width + 1;
    const bool overflowsY = gridHeight > height + 1;
    m_isPanMode = overflowsX || overflowsY;

    const int cursor = screen.Cursor();
    if (cursor != m_lastCursorOffset) {
        m_lastCursorOffset = cursor;
        if (m_isPanMode && IsValidPosition(screen, cursor))
            ScrollCursorIntoView(cursor, width, height);
        m_textInputClient.NotifyCursorRectangleChanged();
    }

    const double offsetX = overflowsX ? std::clamp(m_offset.x(), width - gridWidth, 0.0) : 0.0;
    const double offsetY = overflowsY ? std::clamp(m_offset.y(), height - gridHeight, 0.0) : 0.0;
    m_offset = QPointF(offsetX, offsetY);
    m_originX = overflowsX ? std::floor(offsetX) : std::floor((width - gridWidth) / 2.0);
    m_originY = overflowsY ? std::floor(offsetY) : std::floor((height - gridHeight) / 2.0);
    notifyChanges();
}

void TerminalControl::ScrollCursorIntoView(int cursorOffset, double width, double height)
{
    const auto [row, column] = m_emulator->Screen().Size().ToRowColumn(cursorOffset);
    const double cx = (column - 1) * m_cellWidth;
    const double cy = (row - 1) * m_cellHeight;
    double x = m_offset.x();
    double y = m_offset.y();
    if (cx + x < 0)
        x = -cx;
    else if (cx + m_cellWidth + x > width)
        x = width - cx - m_cellWidth;
    if (cy + y < 0)
        y = -cy;
    else if (cy + m_cellHeight + y > height)
        y = height - cy - m_cellHeight;
    m_offset = QPointF(x, y);
}

QRectF TerminalControl::CellRect(int row, int column) const
{
    if (m_cellWidth <= 0)
        return {};
    return QRectF(
        m_originX + (column - 1) * m_cellWidth, m_originY + (row - 1) * m_cellHeight, m_cellWidth, m_cellHeight);
}

QRectF TerminalControl::CursorRect() const
{
    if (m_emulator == nullptr)
        return {};
    const keel::ScreenBuffer& screen = m_emulator->Screen();
    const int cursor = screen.Cursor();
    if (!IsValidPosition(screen, cursor))
        return {};
    const auto [row, column] = screen.Size().ToRowColumn(cursor);
    return CellRect(row, column);
}

void TerminalControl::ResetZoom()
{
    m_offset = QPointF();
    if (m_zoom != 1.0) {
        m_zoom = 1.0;
        Q_EMIT zoomChanged();
    }
    Relayout();
}

void TerminalControl::PanBy(QPointF delta)
{
    m_offset += delta;
    Relayout();
}

void TerminalControl::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        Relayout();
}

// ---- the cursor blink ----

void TerminalControl::UpdateBlinkTimer()
{
    const bool run = m_attachedToWindow && hasActiveFocus();
    if (run && !m_blinkTimer.isActive())
        m_blinkTimer.start();
    else if (!run)
        m_blinkTimer.stop();
}

void TerminalControl::RestartBlink()
{
    m_cursorVisible = true;
    if (m_blinkTimer.isActive())
        m_blinkTimer.start(); // from zero again
    update();
}

void TerminalControl::OnBlinkTick()
{
    m_cursorVisible = !m_cursorVisible;
    update();
}

void TerminalControl::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        m_attachedToWindow = value.window != nullptr;
        UpdateBlinkTimer();
    }
}

void TerminalControl::focusInEvent(QFocusEvent* event)
{
    QQuickPaintedItem::focusInEvent(event);
    UpdateBlinkTimer();
    RestartBlink();
    m_textInputClient.NotifyCursorRectangleChanged();
}

void TerminalControl::focusOutEvent(QFocusEvent* event)
{
    QQuickPaintedItem::focusOutEvent(event);
    UpdateBlinkTimer();
    m_cursorVisible = true;
    update();
}

} // namespace vitrine
