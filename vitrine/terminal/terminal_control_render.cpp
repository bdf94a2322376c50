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
#include <QRegion>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

namespace vitrine {

namespace {

// At most this many threads help to paint the rows of a new screen.
constexpr int RowPainterThreads = 7;
// The margins around the grid are filled in pieces of this many pixel rows, one piece a task.
constexpr int MarginChunkRows = 48;

std::atomic<bool> g_spritesEnabled{true};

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

// What a cell shows: a non-display position outside an attribute byte is blank.
QChar CellText(const keel::ScreenCell& cell)
{
    return cell.Attribute().NonDisplay() && !cell.IsAttributePosition() ? QLatin1Char(' ') : cell.Character();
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

// The device pixels a fill of [from, to) covers when painted without antialiasing: those from
// the rounded start up to the rounded end, as the raster engine rounds.
std::pair<int, int> PixelSpan(double from, double to)
{
    return {qRound(from), qRound(to)};
}

// A run's underline, or one of its column separators.
QPen LinePen(const QBrush& brush, double width, bool separator)
{
    return separator ? OutlinePen(brush) : QPen(brush, width, Qt::SolidLine, Qt::FlatCap);
}

// The device pixels the painter covers drawing the line (device coordinates, a picture of the
// height, no antialiasing), when they are a rectangle, each pixel wholly the pen's colour; none
// when they are not. Learned by drawing the line once with Qt, moved by whole pixels to the
// left, and kept for lines of the same shape and fraction of a pixel; lines whose ends lie
// outside the picture's width (which Qt clips) are not learned.
class LineRects {
    struct Key;

public:
    // The last line found by one thread: the separators of a row share one shape and
    // fraction of a pixel, and are found without the lock.
    struct Recent {
        bool valid = false;
        bool separator = false;
        double width = 0;
        QLineF moved;
        int height = 0;
        std::optional<QRect> rect;
    };

    std::optional<QRect> Find(
        bool separator, double width, const QLineF& line, int pictureWidth, int height, Recent& recent)
    {
        const double left = std::min(line.x1(), line.x2());
        const double right = std::max(line.x1(), line.x2());
        // Written so that a line of no number is refused too.
        if (!(left - width >= 0 && right + width <= pictureWidth && height > 0))
            return std::nullopt;
        const int shift = std::max(0, int(std::floor(left)) - Margin);
        const QLineF moved(line.x1() - shift, line.y1(), line.x2() - shift, line.y2());
        const auto moveBack = [shift](const std::optional<QRect>& rect) {
            return rect ? std::optional<QRect>(rect->translated(shift, 0)) : std::nullopt;
        };
        if (recent.valid && recent.separator == separator && recent.width == width && recent.height == height
            && recent.moved.x1() == moved.x1() && recent.moved.y1() == moved.y1() && recent.moved.x2() == moved.x2()
            && recent.moved.y2() == moved.y2())
            return moveBack(recent.rect);
        const Key key{separator, width, moved.x1(), moved.y1(), moved.x2(), moved.y2(), height};
        const std::lock_guard<std::mutex> lock(m_lock);
        auto found = m_rects.find(key);
        if (found == m_rects.end()) {
            if (m_rects.size() >= MaxLines)
                m_rects.clear();
            found = m_rects.emplace(key, Learn(separator, width, moved, height)).first;
        }
        recent = {true, separator, width, moved, height, found->second};
        return moveBack(found->second);
    }

private:
    static constexpr int Margin = 4;
    static constexpr size_t MaxLines = 4096;
    struct Key {
        bool separator;
        double width;
        double x1;
        double y1;
        double x2;
        double y2;
        int height;
        bool operator<(const Key& other) const
        {
            return std::tie(separator, width, x1, y1, x2, y2, height)
                < std::tie(other.separator, other.width, other.x1, other.y1, other.x2, other.y2, other.height);
        }
    };

    static std::optional<QRect> Learn(bool separator, double width, const QLineF& line, int height)
    {
        const int pictureWidth = int(std::ceil(std::max(line.x1(), line.x2()) + width)) + Margin;
        QImage picture(pictureWidth, height, QImage::Format_ARGB32_Premultiplied);
        picture.fill(0);
        {
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setRenderHint(QPainter::TextAntialiasing, true);
            painter.setPen(LinePen(QBrush(Qt::white), width, separator));
            painter.drawLine(line);
        }
        QRect covered;
        for (int y = 0; y < height; ++y) {
            const QRgb* pixels = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            for (int x = 0; x < pictureWidth; ++x) {
                if (pixels[x] != 0)
                    covered |= QRect(x, y, 1, 1);
            }
        }
        for (int y = covered.top(); y <= covered.bottom(); ++y) {
            const QRgb* pixels = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            for (int x = covered.left(); x <= covered.right(); ++x) {
                if (pixels[x] != 0xFFFFFFFFu)
                    return std::nullopt;
            }
        }
        return covered;
    }

    std::mutex m_lock;
    std::map<Key, std::optional<QRect>> m_rects;
};

LineRects& KnownLineRects()
{
    static LineRects rects;
    return rects;
}

} // namespace

const QFont& TerminalControl::FontFor(QPaintDevice* device, double* ascent)
{
    // Point sizes convert at the device's resolution; asking for size x 72 / dpi points gives
    // `size` pixels on any device.
    const qreal dpi = device != nullptr ? device->logicalDpiY() : 96.0;
    if (m_runFont.size != m_fontSize || m_runFont.cellWidth != m_cellWidth || m_runFont.dpi != dpi) {
        QFont font = BaseFont();
        font.setPointSizeF(m_fontSize * 72.0 / dpi);
        // Hinted advances are whole pixels while a cell is not; spacing each character to the
        // cell's width keeps a long run on the grid.
        const QFontMetricsF metrics(font, device);
        const double spacing = m_cellWidth - metrics.horizontalAdvance(QLatin1Char('0'));
        font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
        m_runFont = {font, metrics.ascent(), m_fontSize, m_cellWidth, dpi, spacing};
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
    if (m_emulator == nullptr || m_cellWidth <= 0 || m_cellHeight <= 0) {
        painter.fillRect(QRectF(0, 0, width(), height()), m_palette->Background());
        painter.restore();
        return;
    }

    const keel::ScreenBuffer& screen = m_emulator->Screen();
    const QList<keel::ScreenCell>& cells = CurrentCells();
    const QTransform toDevice = painter.deviceTransform();
    // Rows are kept as pictures in device pixels; only a painter that scales and moves can
    // take them (the item's and the offscreen pictures' do). Any other draws them directly.
    if (toDevice.type() <= QTransform::TxScale && toDevice.m11() == toDevice.m22()) {
        const QPaintDevice* device = painter.device();
        const PictureGeometry geometry{toDevice, device->devicePixelRatio(), QSize(device->width(), device->height()),
            m_originX, m_originY, m_cellWidth, m_cellHeight, m_fontSize, m_palette, screen.Size()};
        PaintRows(painter, cells, geometry);
    } else {
        painter.fillRect(QRectF(0, 0, width(), height()), m_palette->Background());
        const int columns = screen.Size().Columns();
        double ascent = 0;
        const QFont font = FontFor(painter.device(), &ascent);
        for (int row = 0; row < screen.Size().Rows(); ++row)
            DrawRow(painter, cells, row, columns, font, ascent);
    }

    const bool focused = hasActiveFocus();
    const int cursor = screen.Cursor();
    m_paintedCursor = cursor;
    if (focused && m_cursorVisible && cursor >= 0 && cursor < int(cells.size()))
        DrawCursor(painter, cells, cursor);
    DrawOverlays(painter, focused);
    painter.restore();
}

// The background around the grid, then each row's picture, drawn anew where its cells or
// the geometry changed. Only the rows inside the painter's clip are touched.
void TerminalControl::PaintRows(
    QPainter& painter, const QList<keel::ScreenCell>& cells, const PictureGeometry& geometry)
{
    if (!(geometry == m_pictureGeometry)) {
        m_rowPictures.clear();
        m_pictureGeometry = geometry;
    }
    const int rows = geometry.screenSize.Rows();
    const int columns = geometry.screenSize.Columns();
    m_rowPictures.resize(size_t(rows));

    const QTransform& toDevice = geometry.deviceTransform;
    const QRect deviceRect(QPoint(0, 0), geometry.deviceSize);
    const auto [left, right] = PixelSpan(
        toDevice.map(QPointF(m_originX, 0)).x(), toDevice.map(QPointF(m_originX + columns * m_cellWidth, 0)).x());
    // A row's band, whole: a panned grid may have rows above or below the device.
    const auto bandOf = [&](int row) {
        const auto [top, bottom] = PixelSpan(toDevice.map(QPointF(0, m_originY + row * m_cellHeight)).y(),
            toDevice.map(QPointF(0, m_originY + (row + 1) * m_cellHeight)).y());
        return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    };
    const QRect grid = QRect(bandOf(0).topLeft(), bandOf(rows - 1).bottomRight());
    const QRect clip = painter.hasClipping()
        ? toDevice.mapRect(painter.clipBoundingRect()).toAlignedRect().intersected(deviceRect)
        : deviceRect;

    // Device pixels from here on: the world transform goes, the device's own ratio stays.
    const QTransform world = painter.worldTransform();
    painter.save();
    painter.setWorldTransform(QTransform());
    const qreal ratio = geometry.devicePixelRatio;
    const auto logical = [ratio](const QRect& r) {
        return QRectF(r.left() / ratio, r.top() / ratio, r.width() / ratio, r.height() / ratio);
    };
    const QColor background = m_palette->BackgroundColor();
    const QRect visibleGrid = grid.intersected(deviceRect);
    std::vector<int> stale;
    std::vector<QRect> staleBands;
    BandCopies copies;
    copies.target = DirectTarget(painter, deviceRect, background.alpha() == 255, &copies.clip);
    // On a plain picture the margins are the painting threads' work too: an opaque fill of
    // whole pixels is a copy of the background's pixels (a third of a full-HD window lies
    // outside a 27x132 grid).
    const bool fillsMargins = copies.target != nullptr && ratio == 1.0 && background.alpha() == 255
        && painter.compositionMode() == QPainter::CompositionMode_SourceOver;
    for (const QRect& margin : QRegion(clip).subtracted(QRegion(visibleGrid))) {
        if (!fillsMargins) {
            painter.fillRect(logical(margin), background);
            continue;
        }
        const QRect area = margin.intersected(copies.clip);
        for (int top = area.top(); top <= area.bottom(); top += MarginChunkRows)
            copies.margins.push_back(
                QRect(area.left(), top, area.width(), std::min(MarginChunkRows, area.bottom() + 1 - top)));
    }
    copies.background = background.rgba();
    for (int row = 0; row < rows; ++row) {
        const QRect band = bandOf(row).intersected(deviceRect);
        if (band.isEmpty() || !band.intersects(clip))
            continue;
        const RowPicture& picture = m_rowPictures[size_t(row)];
        const auto first = cells.cbegin() + qsizetype(row) * columns;
        if (picture.image.isNull() || picture.band != band
            || !std::equal(first, first + columns, picture.cells.cbegin(), picture.cells.cend())) {
            stale.push_back(row);
            staleBands.push_back(band);
        } else if (copies.target != nullptr) {
            copies.keptRows.push_back(row);
            copies.keptBands.push_back(band);
        }
    }
    PaintRowPictures(world, ratio, cells, stale, staleBands, copies);
    if (copies.target == nullptr) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (int row = 0; row < rows; ++row) {
            const QRect band = bandOf(row).intersected(deviceRect);
            if (band.isEmpty() || !band.intersects(clip))
                continue;
            painter.drawImage(QPointF(band.left() / ratio, band.top() / ratio), m_rowPictures[size_t(row)].image);
        }
    }
    painter.restore();
}

QImage* TerminalControl::DirectTarget(QPainter& painter, const QRect& deviceRect, bool opaque, QRect* clip)
{
    // A copy of the pixels is what drawing the picture with CompositionMode_Source gives: on
    // a picture of premultiplied ARGB32, or of RGB32 where every pixel is opaque (each row
    // picture starts as the background, and all drawn over an opaque pixel stays opaque).
    QPaintDevice* device = painter.device();
    if (device == nullptr || device->devType() != QInternal::Image || painter.opacity() != 1.0)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    if (image->format() != QImage::Format_ARGB32_Premultiplied && !(opaque && image->format() == QImage::Format_RGB32))
        return nullptr;
    *clip = deviceRect;
    if (painter.hasClipping()) {
        // One rectangle on whole device pixels, which every rounding of the painter's keeps.
        if (painter.clipRegion().rectCount() > 1)
            return nullptr;
        const QRectF mapped = painter.deviceTransform().mapRect(painter.clipBoundingRect());
        const QRect whole(QPoint(qRound(mapped.left()), qRound(mapped.top())),
            QPoint(qRound(mapped.right()) - 1, qRound(mapped.bottom()) - 1));
        constexpr double Tolerance = 1e-6;
        if (std::abs(mapped.left() - whole.left()) > Tolerance || std::abs(mapped.top() - whole.top()) > Tolerance
            || std::abs(mapped.right() - (whole.right() + 1)) > Tolerance
            || std::abs(mapped.bottom() - (whole.bottom() + 1)) > Tolerance)
            return nullptr;
        *clip = whole.intersected(deviceRect);
    }
    return image;
}

namespace {

// The threads that paint the rows of a new screen beside the painting thread and copy the
// rows' pictures into the painter's; a few, since a row is small.
QThreadPool& RowPainters()
{
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setObjectName(QStringLiteral("terminal rows"));
        made->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, RowPainterThreads));
        return made;
    }();
    return *pool;
}

// The same font as another, with a private copy of its data: a QFont is not to be used by
// two threads at once, and a plain copy shares its data with the original.
QFont PrivateCopy(const QFont& font)
{
    QFont copy = font;
    copy.setKerning(!font.kerning()); // detaches
    copy.setKerning(font.kerning());
    return copy;
}

// The band's pixels of the picture into the target, within the clip.
// The target's bits are reached once, before the threads share it.
void CopyBand(uchar* target, qsizetype stride, const QImage& picture, const QRect& band, const QRect& clip)
{
    const QRect area = band.intersected(clip);
    if (area.isEmpty())
        return;
    const size_t bytes = size_t(area.width()) * sizeof(QRgb);
    const int dx = area.left() - band.left();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* from = picture.constScanLine(y - band.top()) + size_t(dx) * sizeof(QRgb);
        std::memcpy(target + y * stride + qsizetype(area.left()) * qsizetype(sizeof(QRgb)), from, bytes);
    }
}

// One call's work, shared by the threads that take part: indices claimed by a counter, so a
// thread that starts late finds nothing left (the state it reads is its own).
struct ParallelWork {
    using Task = std::function<void(size_t, const QFont&)>;
    std::atomic<size_t> next{0};
    std::atomic<size_t> done{0};
    std::atomic<size_t> woken{0};
    size_t count = 0;
    const Task* task = nullptr; // reached only through an index claimed below the count
    std::vector<QFont> fonts;   // one a helper: a font is not used by two threads at once
    QSemaphore finished;
    std::mutex failureLock;
    std::exception_ptr failure;

    void Drain(const QFont& f)
    {
        for (size_t i = next++; i < count; i = next++) {
            try {
                (*task)(i, f);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failureLock);
                if (!failure)
                    failure = std::current_exception();
            }
            if (++done == count)
                finished.release();
        }
    }
    // A helper's part: two more helpers woken while work is left, then the work.
    static void Help(const std::shared_ptr<ParallelWork>& work, size_t helper)
    {
        Wake(work);
        Wake(work);
        work->Drain(work->fonts[helper]);
    }
    static void Wake(const std::shared_ptr<ParallelWork>& work);
};

void ParallelWork::Wake(const std::shared_ptr<ParallelWork>& work)
{
    if (work->next.load() >= work->count)
        return;
    const size_t helper = work->woken++;
    if (helper >= work->fonts.size())
        return;
    RowPainters().start([work, helper] { Help(work, helper); });
}

// Runs work(0) .. work(count - 1) on the row painters and this thread, each thread with a
// font of its own; the first exception thrown is thrown here once all have ended. This thread
// waits for the work, not for the helpers: on a busy machine a helper may start only after
// the others have done it all. It wakes one helper, and each helper two more while work is
// left: a wake costs the waker 0.15-0.35 ms at load 16 (the woken thread takes its core), and
// this thread has rows to paint.
template <typename Work>
void InParallel(size_t count, const QFont& font, QFont& helperFontsOf, std::vector<QFont>& helperFonts, Work&& work)
{
    if (count == 0)
        return;
    const ParallelWork::Task task = [&work](size_t i, const QFont& f) { work(i, f); };
    auto shared = std::make_shared<ParallelWork>();
    shared->count = count;
    shared->task = &task;
    const size_t helpers = std::min<size_t>(count - 1, size_t(RowPainters().maxThreadCount()));
    // The helpers' fonts, copied once for the control's calls: one call's helpers have ended
    // their work before the next call hands the copies on.
    if (!(helperFontsOf == font) || helperFonts.size() < helpers) {
        helperFonts.clear();
        for (size_t h = 0; h < helpers; ++h)
            helperFonts.push_back(PrivateCopy(font));
        helperFontsOf = font;
    }
    shared->fonts.assign(helperFonts.cbegin(), helperFonts.cbegin() + qsizetype(helpers));
    ParallelWork::Wake(shared);
    shared->Drain(font);
    shared->finished.acquire();
    if (shared->failure)
        std::rethrow_exception(shared->failure);
}

} // namespace

void TerminalControl::PaintRowPictures(const QTransform& world, qreal ratio, const QList<keel::ScreenCell>& cells,
    const std::vector<int>& rows, const std::vector<QRect>& bands, const BandCopies& copies)
{
    if (rows.empty() && copies.keptRows.empty() && copies.margins.empty())
        return;
    // Pictures and the font are made here; each painting thread then draws with a painter
    // and a copy of the font of its own, into pictures no other thread touches, and copies
    // them into bands of the target no other thread touches.
    // A new row whose band lies wholly in the target's clip is drawn straight into the
    // target: its picture is a view of the target's pixels, and no copy follows (a row
    // picture's fill and its copy into the target were two thirds of the pixels a new screen
    // moved). Such a row keeps no picture; when a paint needs the same row again (a repaint),
    // it is drawn into a picture of its own, which later paints copy.
    // A row's old picture of the same size is painted over: a new one costs the system's
    // fresh pages on every new screen.
    uchar* target = copies.target != nullptr ? copies.target->bits() : nullptr;
    const qsizetype stride = copies.target != nullptr ? copies.target->bytesPerLine() : 0;
    const QRect clip = copies.target != nullptr ? copies.clip.intersected(copies.target->rect()) : QRect();
    std::vector<QImage> images;
    std::vector<char> direct(rows.size(), 0);
    images.reserve(rows.size());
    const int columns = m_emulator->Screen().Size().Columns();
    for (size_t i = 0; i < rows.size(); ++i) {
        const RowPicture& before = m_rowPictures[size_t(rows[i])];
        const auto first = cells.cbegin() + qsizetype(rows[i]) * columns;
        const bool again = before.onTarget && before.band == bands[i]
            && std::equal(first, first + columns, before.cells.cbegin(), before.cells.cend());
        QImage& old = m_rowPictures[size_t(rows[i])].image;
        if (target != nullptr && clip.contains(bands[i]) && !again) {
            // The same pixels whatever the target's own format: every one of them is opaque.
            images.emplace_back(target + bands[i].top() * stride + qsizetype(bands[i].left()) * qsizetype(sizeof(QRgb)),
                bands[i].width(), bands[i].height(), stride, QImage::Format_ARGB32_Premultiplied);
            images.back().setDevicePixelRatio(ratio);
            direct[i] = 1;
            old = QImage();
        } else if (!old.isNull() && old.size() == bands[i].size() && old.devicePixelRatio() == ratio
            && old.isDetached()) {
            images.push_back(std::move(old));
            old = QImage();
        } else {
            images.emplace_back(bands[i].size(), QImage::Format_ARGB32_Premultiplied);
            images.back().setDevicePixelRatio(ratio);
        }
    }
    double ascent = 0;
    // The pictures' resolution, without a painter (making one costs more than a row).
    if (!images.empty())
        FontFor(&images.front(), &ascent);
    const QFont font = m_runFont.font;
    // Sprites on pictures of device pixels only, learned once for each font. The threads
    // copy those made; a row that needs one not made yet is painted again once this thread
    // has made them.
    bool withSprites = false;
    if (!rows.empty() && g_spritesEnabled && ratio == 1.0 && world.type() <= QTransform::TxTranslate) {
        if (m_spritesFont.size != m_runFont.size || m_spritesFont.cellWidth != m_runFont.cellWidth
            || m_spritesFont.dpi != m_runFont.dpi) {
            m_sprites.Learn(font);
            m_spritesFont = m_runFont;
        }
        withSprites = m_sprites.IsOn();
    }
    const auto copy = [&](const QImage& picture, const QRect& band) {
        if (target != nullptr)
            CopyBand(target, stride, picture, band, clip);
    };
    std::vector<char> missing(rows.size(), 0);
    const size_t margins = rows.size() + copies.margins.size();
    InParallel(
        margins + copies.keptRows.size(), font, m_helperFontsOf, m_helperFonts, [&](size_t i, const QFont& rowFont) {
            if (i >= margins) {
                const size_t k = i - margins;
                copy(m_rowPictures[size_t(copies.keptRows[k])].image, copies.keptBands[k]);
                return;
            }
            if (i >= rows.size()) {
                const QRect& area = copies.margins[i - rows.size()];
                for (int y = area.top(); y <= area.bottom(); ++y)
                    GlyphSprites::FillPixels(
                        reinterpret_cast<QRgb*>(target + y * stride) + area.left(), area.width(), copies.background);
                return;
            }
            if (!PaintRowPicture(images[i], world, ratio, cells, rows[i], bands[i], rowFont, ascent,
                    withSprites ? &m_sprites : nullptr, true)) {
                missing[i] = 1;
                return;
            }
            if (direct[i] == 0)
                copy(images[i], bands[i]);
        });
    std::vector<size_t> again;
    std::vector<char> madeSprites;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (missing[i] == 0)
            continue;
        const QTransform toDevice = world * QTransform::fromTranslate(-bands[i].left(), -bands[i].top());
        again.push_back(i);
        madeSprites.push_back(MakeRowSprites(toDevice, cells, rows[i], ascent) ? 1 : 0);
    }
    InParallel(again.size(), font, m_helperFontsOf, m_helperFonts, [&](size_t j, const QFont& rowFont) {
        const size_t i = again[j];
        PaintRowPicture(images[i], world, ratio, cells, rows[i], bands[i], rowFont, ascent,
            madeSprites[j] != 0 ? &m_sprites : nullptr, false);
        if (direct[i] == 0)
            copy(images[i], bands[i]);
    });
    for (size_t i = 0; i < rows.size(); ++i) {
        RowPicture& picture = m_rowPictures[size_t(rows[i])];
        picture.cells = cells.mid(qsizetype(rows[i]) * columns, columns);
        picture.image = direct[i] != 0 ? QImage() : std::move(images[i]);
        picture.onTarget = direct[i] != 0;
        picture.band = bands[i];
    }
}

// The row drawn alone into a picture of its band, through the target painter's world mapping
// moved by the band's corner, so that every glyph lands on the same subpixel as on the target.
bool TerminalControl::PaintRowPicture(QImage& image, const QTransform& world, qreal ratio,
    const QList<keel::ScreenCell>& cells, int row, const QRect& band, const QFont& font, double ascent,
    const GlyphSprites* sprites, bool sparesMissing) const
{
    const int columns = m_emulator->Screen().Size().Columns();
    const QTransform toPicture = world * QTransform::fromTranslate(-band.left() / ratio, -band.top() / ratio);
    const auto paint = [&](SpriteTarget* target) {
        if (target == nullptr || target->placedRuns == nullptr)
            image.fill(m_palette->BackgroundColor());
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setWorldTransform(toPicture);
        DrawRow(painter, cells, row, columns, font, ascent, target);
    };
    if (sprites != nullptr) {
        // The picture's memory, reached before a painter works on it (no copy is made then).
        image.bits();
        SpriteTarget target{sprites, &image};
        std::vector<char> placedRuns;
        GlyphSprites::Drawn placing = GlyphSprites::Drawn::Copied;
        bool whole = false;
        if (PlaceRowGlyphs(image, toPicture, cells, row, ascent, *sprites, placedRuns, &placing, &whole)) {
            // Everything written in the pass: no painter is needed.
            if (whole)
                return true;
            target.placedRuns = &placedRuns;
        } else if (placing == GlyphSprites::Drawn::Missing && sparesMissing) {
            return false;
        }
        paint(&target);
        if (target.drawn == GlyphSprites::Drawn::Copied)
            return true;
        if (target.drawn == GlyphSprites::Drawn::Missing && sparesMissing)
            return false;
    }
    paint(nullptr);
    return true;
}

bool TerminalControl::PlaceRowGlyphs(QImage& image, const QTransform& toPicture, const QList<keel::ScreenCell>& cells,
    int row, double ascent, const GlyphSprites& sprites, std::vector<char>& placedRuns, GlyphSprites::Drawn* drawn,
    bool* whole) const
{
    // Qt's order is each run's fill, glyphs and marks, run after run, and the pass writes
    // them in that order. A plain run's glyphs written in the pass give the same pixels when
    // no earlier run drew where they lie: every fill, underline and separator of a run stays
    // within its cells' pixels (up to the ceiling of its right edge), and every glyph within
    // its covered box. Runs drawn by Qt after the pass draw over them as Qt would; glyphs
    // written in the pass may not overlap (FillWith checks it). Only when every run's fill
    // and glyphs are in the pass do its marks go there too (then nothing is drawn after it).
    const double y = m_originY + row * m_cellHeight;
    std::vector<GlyphSprites::Fill> fills;
    std::vector<char> lineFills; // per fill: whether it is a mark's line
    std::vector<GlyphSprites::Placed> placed;
    std::vector<GlyphSprites::Placed> glyphs;
    int drawnRight = std::numeric_limits<int>::min();
    *drawn = GlyphSprites::Drawn::Copied;
    *whole = true;
    LineRects& lineRects = KnownLineRects();
    LineRects::Recent recentLine;
    const int imageWidth = image.width();
    const int imageHeight = image.height();
    ForEachRun(cells, row, m_emulator->Screen().Size().Columns(),
        [&](int column, const QString& text, keel::DisplayAttribute attribute, bool inverted, bool underline) {
            placedRuns.push_back(0);
            const double x = m_originX + column * m_cellWidth;
            const QRgb brush = m_palette->Brush(attribute.Color()).color().rgba();
            // A reverse-image run's fill, as the painter's fillRect covers device pixels.
            std::optional<GlyphSprites::Fill> fill;
            if (inverted) {
                const QPointF from = toPicture.map(QPointF(x, y));
                const QPointF to = toPicture.map(QPointF(x + text.size() * m_cellWidth, y + m_cellHeight));
                const auto [left, right] = PixelSpan(from.x(), to.x());
                const auto [top, bottom] = PixelSpan(from.y(), to.y());
                if (left >= drawnRight && left >= 0 && right <= imageWidth) {
                    fill = GlyphSprites::Fill{
                        left, right, std::max(top, 0), std::min(bottom, imageHeight), brush, placed.size()};
                    fills.push_back(*fill);
                    lineFills.push_back(0);
                    placedRuns.back() |= PlacedFill;
                } else {
                    *whole = false;
                }
            }
            if (!IsBlank(text)) {
                const auto [color, background] = RunColors(attribute, inverted);
                glyphs.clear();
                *drawn = sprites.Collect(toPicture.map(QPointF(x, y + ascent)), text, color, background, glyphs);
                if (*drawn != GlyphSprites::Drawn::Copied)
                    return false;
                // Over a fill in the pass, only glyphs wholly inside it.
                const bool first = (!inverted || fill)
                    && std::all_of(glyphs.cbegin(), glyphs.cend(), [&](const GlyphSprites::Placed& glyph) {
                           if (glyph.left < drawnRight)
                               return false;
                           return !fill
                               || (glyph.left >= fill->left && glyph.right <= fill->right
                                   && glyph.y + glyph.sprite->top >= fill->top
                                   && glyph.y + glyph.sprite->bottom <= fill->bottom);
                       });
                if (first) {
                    placed.insert(placed.end(), glyphs.cbegin(), glyphs.cend());
                    placedRuns.back() |= PlacedGlyphs;
                } else {
                    *whole = false;
                    for (const GlyphSprites::Placed& glyph : glyphs)
                        drawnRight = std::max(drawnRight, glyph.right);
                }
            }
            if (inverted || underline || ShowsColumnSeparators(attribute)) {
                const double right = toPicture.map(QPointF(x + text.size() * m_cellWidth, 0)).x();
                drawnRight = std::max(drawnRight, int(std::ceil(right)));
            }
            if (*whole) {
                // The marks' lines as rectangles, in the colours DrawRun gives them; the
                // separators of a run share one shape and fraction of a pixel.
                const QRgb separatorColor = inverted ? m_palette->BackgroundColor().rgba() : brush;
                ForEachRunLine(
                    text.size(), x, y, attribute, underline, [&](bool separator, double width, const QLineF& line) {
                        // An opaque colour is what the painter writes.
                        if (!*whole || qAlpha(separator ? separatorColor : brush) != 255) {
                            *whole = false;
                            return;
                        }
                        const std::optional<QRect> rect = lineRects.Find(
                            separator, width, toPicture.map(line), imageWidth, imageHeight, recentLine);
                        if (!rect) {
                            *whole = false;
                            return;
                        }
                        const QRect r = rect->intersected(QRect(0, 0, imageWidth, imageHeight));
                        if (r.isEmpty())
                            return;
                        fills.push_back({r.left(), r.right() + 1, r.top(), r.bottom() + 1,
                            separator ? separatorColor : brush, placed.size()});
                        lineFills.push_back(1);
                    });
            }
            return true;
        });
    if (*drawn != GlyphSprites::Drawn::Copied)
        return false;
    if (!*whole) {
        // The marks are drawn by Qt after the pass.
        size_t kept = 0;
        for (size_t f = 0; f < fills.size(); ++f) {
            if (lineFills[f] == 0)
                fills[kept++] = fills[f];
        }
        fills.resize(kept);
    }
    return GlyphSprites::FillWith(image, m_palette->BackgroundColor().rgba(), fills, placed);
}

template <typename RunFunction>
void TerminalControl::ForEachRun(
    const QList<keel::ScreenCell>& cells, int row, int columns, RunFunction&& function) const
{
    const int rowStart = row * columns;
    int column = 0;
    QString text; // one buffer for the row's runs
    text.reserve(columns);
    while (column < columns) {
        const int first = rowStart + column;
        const keel::ScreenCell& head = cells[first];
        const keel::DisplayAttribute attribute = head.Attribute();
        const bool runInverted = attribute.Reverse();
        int end = column + 1;
        while (end < columns) {
            const int i = rowStart + end;
            const keel::DisplayAttribute a = cells[i].Attribute();
            if (a.Color() != attribute.Color() || cells[i].Underline() != head.Underline() || a.Reverse() != runInverted
                || ShowsColumnSeparators(a) != ShowsColumnSeparators(attribute))
                break;
            ++end;
        }
        text.resize(0);
        for (int i = rowStart + column; i < rowStart + end; ++i)
            text.append(CellText(cells[i]));
        if (!function(column, text, attribute, runInverted, head.Underline()))
            return;
        column = end;
    }
}

bool TerminalControl::MakeRowSprites(
    const QTransform& toDevice, const QList<keel::ScreenCell>& cells, int row, double ascent)
{
    const double y = m_originY + row * m_cellHeight;
    bool made = true;
    ForEachRun(cells, row, m_emulator->Screen().Size().Columns(),
        [&](int column, const QString& text, keel::DisplayAttribute attribute, bool inverted, bool) {
            if (IsBlank(text))
                return true;
            const auto [color, background] = RunColors(attribute, inverted);
            made = m_sprites.Make(
                toDevice.map(QPointF(m_originX + column * m_cellWidth, y + ascent)), text, color, background);
            return made;
        });
    return made;
}

std::pair<QRgb, QRgb> TerminalControl::RunColors(keel::DisplayAttribute attribute, bool inverted) const
{
    const QRgb brush = m_palette->Brush(attribute.Color()).color().rgba();
    const QRgb background = m_palette->BackgroundColor().rgba();
    return inverted ? std::pair{background, brush} : std::pair{brush, background};
}

void TerminalControl::SetGlyphSpritesEnabled(bool enabled)
{
    g_spritesEnabled = enabled;
}

// The focused cursor: its cell in inverse, over the row's picture and inside the cell's own
// pixels, so that a blink repaints the cell alone.
void TerminalControl::DrawCursor(QPainter& painter, const QList<keel::ScreenCell>& cells, int cursorOffset)
{
    const int columns = m_emulator->Screen().Size().Columns();
    const int row = cursorOffset / columns;
    const int column = cursorOffset % columns;
    const double x = m_originX + column * m_cellWidth;
    const double y = m_originY + row * m_cellHeight;
    const QTransform& toDevice = painter.deviceTransform();
    const QPointF topLeft = toDevice.map(QPointF(x, y));
    const QPointF bottomRight = toDevice.map(QPointF(x + m_cellWidth, y + m_cellHeight));
    const auto [left, right] = PixelSpan(topLeft.x(), bottomRight.x());
    const auto [top, bottom] = PixelSpan(topLeft.y(), bottomRight.y());
    const keel::ScreenCell& cell = cells[cursorOffset];
    painter.save();
    painter.setClipRect(toDevice.inverted().mapRect(QRectF(left, top, right - left, bottom - top)), Qt::IntersectClip);
    double ascent = 0;
    const QFont font = FontFor(painter.device(), &ascent);
    DrawRun(painter, CellText(cell), x, y, cell.Attribute(), true, cell.Underline(), font, ascent);
    painter.restore();
}

void TerminalControl::DrawRow(QPainter& painter, const QList<keel::ScreenCell>& cells, int row, int columns,
    const QFont& font, double ascent, SpriteTarget* sprites) const
{
    const double y = m_originY + row * m_cellHeight;
    ForEachRun(cells, row, columns,
        [&](int column, const QString& text, keel::DisplayAttribute attribute, bool inverted, bool underline) {
            DrawRun(painter, text, m_originX + column * m_cellWidth, y, attribute, inverted, underline, font, ascent,
                sprites);
            if (sprites == nullptr)
                return true;
            ++sprites->run;
            return sprites->drawn == GlyphSprites::Drawn::Copied;
        });
}

void TerminalControl::DrawRun(QPainter& painter, const QString& text, double x, double y,
    keel::DisplayAttribute attribute, bool inverted, bool underline, const QFont& font, double ascent,
    SpriteTarget* sprites) const
{
    const double runWidth = text.size() * m_cellWidth;
    const QBrush& brush = m_palette->Brush(attribute.Color());
    QColor textColor = brush.color();
    const char placedParts
        = sprites != nullptr && sprites->placedRuns != nullptr && sprites->run < sprites->placedRuns->size()
        ? (*sprites->placedRuns)[sprites->run]
        : char(0);
    const bool placed = (placedParts & PlacedGlyphs) != 0;
    if (inverted) {
        if ((placedParts & PlacedFill) == 0)
            painter.fillRect(QRectF(x, y, runWidth, m_cellHeight), brush);
        textColor = m_palette->BackgroundColor();
    }
    if (!IsBlank(text) && sprites != nullptr && !placed) {
        // Copied where every glyph falls on the run's own background, in the same order as
        // the painter's fills and lines.
        const auto [color, background] = RunColors(attribute, inverted);
        sprites->drawn = sprites->sprites->Draw(
            *sprites->image, painter.deviceTransform().map(QPointF(x, y + ascent)), text, color, background);
        if (sprites->drawn != GlyphSprites::Drawn::Copied)
            return;
    } else if (!IsBlank(text) && sprites == nullptr) {
        painter.setFont(font);
        painter.setPen(textColor);
        painter.drawText(QPointF(x, y + ascent), text);
    }
    bool separatorPen = false;
    ForEachRunLine(text.size(), x, y, attribute, underline, [&](bool separator, double width, const QLineF& line) {
        if (!separator)
            painter.setPen(LinePen(brush, width, false));
        else if (!separatorPen)
            painter.setPen(LinePen(QBrush(textColor), width, true));
        separatorPen = separator;
        painter.drawLine(line);
    });
}

template <typename LineFunction>
void TerminalControl::ForEachRunLine(
    qsizetype length, double x, double y, keel::DisplayAttribute attribute, bool underline, LineFunction&& line) const
{
    const double runWidth = length * m_cellWidth;
    if (underline) {
        const int thickness = UnderlineThickness(m_fontSize);
        const double ly = y + m_cellHeight - thickness / 2.0 - 1;
        line(false, double(thickness), QLineF(QPointF(x, ly), QPointF(x + runWidth, ly)));
    }
    if (ShowsColumnSeparators(attribute)) {
        // A hairline on the first pixel of every cell of the run and on the last pixel of
        // the run, in the colour of the characters.
        const auto separator
            = [&](double sx) { line(true, 1.0, QLineF(QPointF(sx, y), QPointF(sx, y + m_cellHeight))); };
        for (qsizetype i = 0; i < length; ++i)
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
