// The control's properties, its layout (the font fitted to the item, zoom and panning) and
// the cursor blink.

#include "vitrine/terminal/terminal_control.h"

#include "keel/terminal/screen_size.h"
#include "vitrine/toolkit/localization_service.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethod>

#include <algorithm>
#include <cmath>

namespace vitrine {

namespace {

// The font size stands at this value until the first layout with an emulator and a real area
// replaces it; ArrangeGrid leaves it alone before that.
constexpr double DefaultFontSize = 14.0;

// Offsets count cells from 0, row after row, so on a 24 by 80 screen 0 to 1919 are valid and 1920
// is not. Callers check this before turning an offset into a row and column.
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
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this,
        &TerminalControl::RetranslateNotice);
    setActiveFocusOnTab(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    // Every pixel is painted, with crisp cell edges; text keeps its own antialiasing.
    setOpaquePainting(true);
    setAntialiasing(false);
    // A parent given to the constructor attaches the item before itemChange can see it.
    m_attachedToWindow = window() != nullptr;
    // Only the interval is set here; UpdateBlinkTimer starts the timer once the item is in a
    // window and has the focus.
    m_blinkTimer.setInterval(BlinkInterval);
    connect(&m_blinkTimer, &QTimer::timeout, this, &TerminalControl::OnBlinkTick);
}

TerminalControl::~TerminalControl() = default;

// ---- properties ----

void TerminalControl::SetSession(TerminalSessionViewModel* session)
{
    if (m_session == session)
        return;
    for (const QMetaObject::Connection& connection : m_sessionConnections)
        disconnect(connection);
    m_sessionConnections.clear();
    // Notice() reads from the session or from the control's own text, depending on m_session, so
    // the old text has to be taken before the pointer changes to tell whether the visible notice
    // did.
    const QString oldNotice = Notice();
    m_session = session;
    if (session != nullptr) {
        m_sessionConnections = {
            connect(session, &TerminalSessionViewModel::terminalChanged, this,
                [this] { SetEmulator(m_session->Terminal()); }),
            connect(session, &TerminalSessionViewModel::screenVersionChanged, this,
                [this] { SetScreenVersion(m_session->ScreenVersion()); }),
            connect(session, &TerminalSessionViewModel::noticeChanged, this, &TerminalControl::noticeChanged),
            // The emulator goes with the view model's session.
            connect(session, &QObject::destroyed, this, [this] { SetSession(nullptr); }),
        };
        // The connections report later changes only, so the present state is taken over once here.
        // The emulator goes first: a new screen version runs ScreenChanged, which must already
        // look at the new screen.
        SetEmulator(session->Terminal());
        SetScreenVersion(session->ScreenVersion());
        SetKeyCommand(session->SendKeyCommand());
    } else {
        SetEmulator(nullptr);
        SetKeyCommand(nullptr);
    }
    Q_EMIT sessionChanged();
    if (Notice() != oldNotice)
        Q_EMIT noticeChanged();
}

void TerminalControl::SetEmulator(keel::TerminalEmulator* emulator)
{
    if (m_emulator == emulator)
        return;
    m_emulator = emulator;
    m_tokens.clear();
    m_cells.clear();
    // A change count means something for one screen only. If the new screen happened to have the
    // old one's count, CurrentCells would take the list emptied above for an up-to-date snapshot.
    m_cellsChanges.reset();
    // The pictures' memory stays for the next screen; their cells no longer match.
    for (RowPicture& picture : m_rowPictures)
        picture.cells.clear();
    m_paintedCursor = -1;
    // No valid cursor has offset -1, so the next layout with a valid cursor treats it as moved: it
    // scrolls it into view when panning and tells the input client.
    m_lastCursorOffset = -1;
    SetSelection(std::nullopt, std::nullopt);
    m_pointerPressed = false;
    m_panStart.reset();
    Q_EMIT emulatorChanged();
    SyncInsertMode();
    Relayout();
    if (hasActiveFocus())
        QGuiApplication::inputMethod()->update(Qt::ImEnabled | Qt::ImReadOnly);
}

void TerminalControl::SetPaletteName(const QString& name)
{
    if (m_paletteName == name)
        return;
    // The name is kept as written even when no palette has it, so reading the property back
    // returns what was set, while m_palette points at the palette really drawn.
    m_paletteName = name;
    // Settings may name a palette this version does not have; the default still draws.
    const TerminalPalette* palette = TerminalPalette::Find(name);
    m_palette = palette != nullptr ? palette : TerminalPalette::All().front();
    Q_EMIT paletteNameChanged();
    update();
}

void TerminalControl::SetScreenVersion(int version)
{
    // The version is only a signal that the screen changed: a different number, higher or lower,
    // triggers the check for changed rows, and the same number does nothing.
    if (m_screenVersion == version)
        return;
    m_screenVersion = version;
    Q_EMIT screenVersionChanged();
    ScreenChanged();
}

void TerminalControl::SetKeyCommand(QObject* command)
{
    if (m_keyCommand == command)
        return;
    m_keyCommand = command;
    Q_EMIT keyCommandChanged();
}

QString TerminalControl::Notice() const
{
    // The control's own text is hidden, not lost, while a session is set; it shows again once the
    // session is taken away.
    return m_session ? m_session->Notice() : m_notice;
}

void TerminalControl::SetNotice(const QString& notice)
{
    if (m_session) {
        m_session->SetNotice(notice); // its change notifies ours
        return;
    }
    // This comes before the comparison on purpose. Plain text that equals the text on show must
    // still drop the message behind it, or the next language switch would replace the plain text
    // with that message.
    m_noticeMessage = platform::LocalizedMessage::Empty();
    if (m_notice == notice)
        return;
    m_notice = notice;
    Q_EMIT noticeChanged();
}

void TerminalControl::ShowNotice(const platform::LocalizedMessage& notice)
{
    if (m_session) {
        m_session->ShowNotice(notice);
        return;
    }
    SetNotice(ViewModelBase::MessageText(notice));
    // Stored after SetNotice, which empties m_noticeMessage; the other way round the message would
    // be lost and could not be translated again.
    m_noticeMessage = notice;
}

void TerminalControl::RetranslateNotice()
{
    // The session's notice is a message: its text is the new language's once read again.
    if (m_session != nullptr) {
        Q_EMIT noticeChanged();
        return;
    }
    if (!m_noticeMessage.IsEmpty()) {
        // The copy is needed because ShowNotice takes a reference and, through SetNotice, empties
        // m_noticeMessage before storing its argument. Passing the member itself would store an
        // empty message.
        const platform::LocalizedMessage message = m_noticeMessage;
        ShowNotice(message);
    }
}

void TerminalControl::SyncInsertMode()
{
    const bool on = m_emulator != nullptr && m_emulator->InsertMode();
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
    // NaN is not equal to itself, so without the second test writing NaN again would notify and
    // lay out each time.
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
        // Kerning would move pairs of characters closer together and so off the cell grid.
        f.setKerning(false);
        return f;
    }();
    return font;
}

QSizeF TerminalControl::UnitCellSize()
{
    static const QSizeF unit = [] {
        QFont font = BaseFont();
        // Measuring at 100 pixels over ten digits keeps rounding small in the unit size. An
        // advance of 600 pixels for the ten gives 600 / 10 / 100 = 0.6 of the font size per cell.
        font.setPixelSize(100);
        const QFontMetricsF metrics(font);
        const double width = metrics.horizontalAdvance(QStringLiteral("0000000000")) / 10.0 / 100.0;
        const double height = metrics.height() / 100.0;
        return QSizeF(width, height);
    }();
    return unit;
}

// Size 14 gives 1, size 21 gives 1.5 and so 2, size 35 gives 2.5 and so also 2. Size 7 gives 0.5,
// which rounds to 0 and is raised to 1.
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

void TerminalControl::ScreenChanged()
{
    SyncInsertMode();
    // The layout is remembered before ArrangeGrid runs, because a new font size, cell width or
    // origin moves the whole grid. Then comparing rows is pointless and the item is repainted
    // entirely; a cursor move that scrolls a zoomed screen ends here too.
    const double fontSize = m_fontSize;
    const QPointF origin = Origin();
    const double cellWidth = m_cellWidth;
    const bool wasShown = m_cellWidth > 0;
    ArrangeGrid(width(), height());
    if (m_emulator == nullptr || !wasShown || m_fontSize != fontSize || Origin() != origin || m_cellWidth != cellWidth
        || m_rowPictures.empty()) {
        update();
        return;
    }
    const keel::ScreenBuffer& screen = m_emulator->Screen();
    const keel::ScreenSize size = screen.Size();
    if (int(m_rowPictures.size()) != size.Rows()) {
        update();
        return;
    }
    // A change already seen has had its rows marked for repainting.
    if (screen.ChangeCount() != m_cellsChanges) {
        const QList<keel::ScreenCell>& cells = CurrentCells();
        const int columns = size.Columns();
        for (int row = 0; row < size.Rows(); ++row) {
            // Rows count from 0 here, so with 80 columns row 2 covers cells 160 to 239. The
            // comparison is with the cells last painted, not with the previous snapshot, so
            // several changes before one paint still mark the right rows.
            const RowPicture& picture = m_rowPictures[size_t(row)];
            const auto first = cells.cbegin() + qsizetype(row) * columns;
            if ((picture.image.isNull() && !picture.onTarget)
                || !std::equal(first, first + columns, picture.cells.cbegin(), picture.cells.cend()))
                update(RowUpdateRect(row));
        }
    }
    const int cursor = screen.Cursor();
    if (cursor != m_paintedCursor) {
        // The ruler crosses the whole control through the cursor.
        if (m_guideMode == 1) {
            update();
            return;
        }
        update(CellUpdateRect(m_paintedCursor));
        update(CellUpdateRect(cursor));
    }
}

// The row counts from 0, unlike CellRect's. With the grid at y 10 and cells 16.5 high, row 2 spans
// 43 to 59.5, which aligns to 43 to 60 and grows to 41 to 62.
QRect TerminalControl::RowUpdateRect(int row) const
{
    const double top = m_originY + row * m_cellHeight;
    return QRectF(0, top, width(), m_cellHeight).toAlignedRect().adjusted(0, -2, 0, 2);
}

QRect TerminalControl::CellUpdateRect(int offset) const
{
    // The remembered cursor may be -1 before a paint, or lie beyond a screen that has since become
    // smaller; neither may reach ToRowColumn.
    if (m_emulator == nullptr || offset < 0 || offset >= m_emulator->Screen().Size().CellCount())
        return {};
    const auto [row, column] = m_emulator->Screen().Size().ToRowColumn(offset);
    return CellRect(row, column).toAlignedRect().adjusted(-2, -2, 2, 2);
}

const QList<keel::ScreenCell>& TerminalControl::CurrentCells()
{
    const keel::ScreenBuffer& screen = m_emulator->Screen();
    // The lock is held across all three reads so that the cells, their change count and the
    // legends describe the same state of the screen.
    const std::lock_guard lock(screen.Lock());
    if (screen.ChangeCount() != m_cellsChanges) {
        m_cells = screen.Snapshot();
        m_cellsChanges = screen.ChangeCount();
        m_tokens = m_emulator->FindScreenTokens();
    }
    return m_cells;
}

void TerminalControl::UpdateCursorCell()
{
    if (m_emulator != nullptr)
        update(CellUpdateRect(m_emulator->Screen().Cursor()));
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

    // Written as negated comparisons so that a NaN size is caught along with zero and negative
    // ones. A cell width of 0 then marks the grid as not laid out, which CellRect and
    // ScreenChanged test for.
    if (m_emulator == nullptr || !(width > 0) || !(height > 0)) {
        m_cellWidth = 0;
        m_cellHeight = 0;
        notifyChanges();
        return;
    }
    const keel::ScreenBuffer& screen = m_emulator->Screen();
    const keel::ScreenSize size = screen.Size();
    const QSizeF unit = UnitCellSize();
    // The smaller ratio lets both directions fit. With a unit cell of 0.6 by 1.2, an 80 by 24
    // screen in 960 by 480 gives min(20, 16.67) = 16.67, which at zoom 1 is cut to 16.5 below.
    const double fit = std::min(width / (size.Columns() * unit.width()), height / (size.Rows() * unit.height()));
    // A zoom or minimum that is not a number must not turn the font into one.
    const double zoom = std::isfinite(m_zoom) ? m_zoom : 1.0;
    double fontSize = std::floor(fit * zoom * 2.0) / 2.0;
    // The minimum applies after the zoom, so in a small item it can make the grid larger than the
    // item and switch to panning even at zoom 1.
    if (std::isfinite(m_minimumFontSize))
        fontSize = std::max(fontSize, m_minimumFontSize);
    // Keeps the cell size above zero whatever the zoom and minimum are, for instance with a zoom
    // of 0.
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
    // Scrolling only when the cursor has moved lets the user pan away from it; otherwise the next
    // layout would pull the view straight back.
    if (cursor != m_lastCursorOffset) {
        m_lastCursorOffset = cursor;
        if (m_isPanMode && IsValidPosition(screen, cursor))
            ScrollCursorIntoView(cursor, width, height);
        m_textInputClient.NotifyCursorRectangleChanged();
    }

    // A 1000 pixel grid in an 800 pixel item may shift between -200 and 0, so no gap opens at
    // either edge. The overflow test also guarantees that the lower limit is below the upper one,
    // as std::clamp requires.
    const double offsetX = overflowsX ? std::clamp(m_offset.x(), width - gridWidth, 0.0) : 0.0;
    const double offsetY = overflowsY ? std::clamp(m_offset.y(), height - gridHeight, 0.0) : 0.0;
    m_offset = QPointF(offsetX, offsetY);
    // The origin is cut to whole pixels in both cases; a grid that fits is centred, so 792 pixels
    // in 800 start at 4.
    m_originX = overflowsX ? std::floor(offsetX) : std::floor((width - gridWidth) / 2.0);
    m_originY = overflowsY ? std::floor(offsetY) : std::floor((height - gridHeight) / 2.0);
    notifyChanges();
}

// Moves the offset just far enough to show the whole cell. With cells 20 wide in an 800 pixel
// item, column 60 starts at 1180, so from offset 0 x becomes 800 - 1180 - 20 = -400 and the cell
// touches the right edge. ArrangeGrid limits the result afterwards.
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
    // The sum may go past an edge; the layout that follows writes the limited value back, so
    // dragging too far does not build up a distance to be dragged back.
    m_offset += delta;
    Relayout();
}

void TerminalControl::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // The layout is in item coordinates, so moving the item without resizing it changes nothing
    // here.
    if (newGeometry.size() != oldGeometry.size())
        Relayout();
}

// ---- the cursor blink ----

void TerminalControl::UpdateBlinkTimer()
{
    const bool run = m_attachedToWindow && hasActiveFocus();
    // A running timer is left alone, because starting it again would restart its interval;
    // RestartBlink does that on purpose.
    if (run && !m_blinkTimer.isActive())
        m_blinkTimer.start();
    else if (!run)
        m_blinkTimer.stop();
}

void TerminalControl::RestartBlink()
{
    // Shows the cursor at once and gives it a full interval before it next disappears. A stopped
    // timer stays stopped, so this never makes an unfocused control blink.
    if (!m_cursorVisible) {
        m_cursorVisible = true;
        UpdateCursorCell();
    }
    if (m_blinkTimer.isActive())
        m_blinkTimer.start(); // from zero again
}

// Only the cursor's cell changes, so only it is painted again.
void TerminalControl::OnBlinkTick()
{
    m_cursorVisible = !m_cursorVisible;
    UpdateCursorCell();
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
    UpdateCursorCell(); // the outline becomes a block
    m_textInputClient.NotifyCursorRectangleChanged();
}

void TerminalControl::focusOutEvent(QFocusEvent* event)
{
    QQuickPaintedItem::focusOutEvent(event);
    UpdateBlinkTimer();
    // The blink may have stopped in its hidden half, and with the timer off nothing else would
    // bring the cursor back.
    m_cursorVisible = true;
    UpdateCursorCell();
}

} // namespace vitrine
