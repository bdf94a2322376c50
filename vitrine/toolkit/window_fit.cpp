/*
 * Shrinks a window whose frame would stick out of its screen's available area, then centres it
 * there. A window that already fits is left untouched, position included.
 */
#include "vitrine/toolkit/window_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace vitrine {

bool FitWindowToWorkingArea(QWindow& window, int margin)
{
    QScreen* screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return false;
    const QRect area = screen->availableGeometry();
    const QMargins frame = window.frameMargins();
    const int dx = std::max(frame.left() + frame.right(), 0);
    const int dy = std::max(frame.top() + frame.bottom(), 0);
    const int free = std::max(margin, 0);
    // A 1200 wide window with 16 of frame on a 1000 wide area gets 984; a dimension that fits
    // keeps its size.
    const int maxWidth = std::min(window.width(), area.width() - dx - free);
    const int maxHeight = std::min(window.height(), area.height() - dy - free);
    if (window.width() <= maxWidth && window.height() <= maxHeight)
        return false;
    const int width = std::max(window.minimumWidth(), maxWidth);
    const int height = std::max(window.minimumHeight(), maxHeight);
    window.resize(width, height);
    const auto offset = [](int room, int outer) {
        // The minimum size can leave the window larger than the room; 0 then puts its frame at the
        // area's edge.
        const int half = (room - outer) / 2;
        return half < 1 ? 0 : half;
    };
    window.setFramePosition(
        QPoint(area.x() + offset(area.width(), width + dx), area.y() + offset(area.height(), height + dy)));
    return true;
}

} // namespace vitrine
