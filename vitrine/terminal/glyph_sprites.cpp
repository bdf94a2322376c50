#include "vitrine/terminal/glyph_sprites.h"

#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vitrine {
namespace {

// Where a probe glyph is drawn to learn the placement: whole pixels with room around it.
constexpr int ProbeOrigin = 24;
constexpr int ProbeSize = 96;
// The room around a sprite's glyph: more than any glyph of a monospace font reaches beyond
// its cell.
constexpr int SpriteMargin = 16;

// A 1/64 pixel position as Qt takes a device coordinate (truncated toward zero).
qint64 ToFixed(double value)
{
    return qint64(value * 64.0);
}

QImage Canvas(int width, int height, QRgb fill)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

void DrawText(QImage& image, const QFont& font, QPointF at, QStringView text, QRgb color)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(color));
    painter.drawText(at, text.toString());
}

// The probe glyph drawn at ProbeOrigin plus the fraction, onto transparent pixels.
QImage Probe(const QFont& font, double dx, double dy)
{
    QImage image = Canvas(ProbeSize, ProbeSize, 0);
    DrawText(image, font, QPointF(ProbeOrigin + dx, ProbeOrigin + dy), u"@", qRgb(255, 255, 255));
    return image;
}

// Whether b is a moved by (sx, sy) whole pixels (0 or more), row by row: a learning
// compares some two hundred pictures, which a pixel-by-pixel read made a first paint's
// largest cost.
bool IsMoved(const QImage& a, const QImage& b, int sx, int sy)
{
    const int width = a.width();
    const int height = a.height();
    if (b.size() != a.size() || a.format() != QImage::Format_ARGB32_Premultiplied || b.format() != a.format())
        return false;
    const int kept = std::max(width - sx, 0);
    for (int y = 0; y < height; ++y) {
        const QRgb* to = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        const bool inside = y - sy >= 0 && y - sy < height;
        for (int x = 0; x < (inside ? std::min(sx, width) : width); ++x) {
            if (to[x] != 0)
                return false;
        }
        if (inside && kept > 0 && std::memcmp(to + sx, a.constScanLine(y - sy), size_t(kept) * sizeof(QRgb)) != 0)
            return false;
    }
    return true;
}

// A glyph's span: a few pixels, copied four at a time (the last four overlapping the ones
// before), which the compiler turns into wide moves without a call.
inline void CopyPixels(QRgb* to, const QRgb* from, int length)
{
    if (length < 4) {
        for (int k = 0; k < length; ++k)
            to[k] = from[k];
        return;
    }
    constexpr size_t Chunk = 4 * sizeof(QRgb);
    int k = 0;
    for (; k + 4 <= length; k += 4)
        std::memcpy(to + k, from + k, Chunk);
    if (k < length)
        std::memcpy(to + length - 4, from + length - 4, Chunk);
}

} // namespace

void GlyphSprites::FillPixels(QRgb* to, int count, QRgb color)
{
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(int(color));
    int k = 0;
    for (; k + 16 <= count; k += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), four);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k + 4), four);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k + 8), four);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k + 12), four);
    }
    for (; k + 4 <= count; k += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), four);
    for (; k < count; ++k)
        to[k] = color;
#else
    std::fill_n(to, count, color);
#endif
}

void GlyphSprites::Clear()
{
    m_sprites.clear();
    m_store.clear();
    m_tables.clear();
    m_groups.clear();
    m_simple.clear();
}

const GlyphSprites::ColorTable* GlyphSprites::TableOf(QRgb color, QRgb background) const
{
    for (const ColorTable& table : m_tables) {
        if (table.color == color && table.background == background)
            return &table;
    }
    return nullptr;
}

const GlyphSprites::Sprite* GlyphSprites::Find(
    char16_t character, int phase, QRgb color, QRgb background, const ColorTable* table) const
{
    if (character < TableCharacters)
        return table != nullptr ? table->sprites[size_t(phase) * TableCharacters + character] : nullptr;
    const auto found = m_sprites.constFind(Key{character, phase, color, background});
    return found != m_sprites.cend() ? *found : nullptr;
}

bool GlyphSprites::Learn(const QFont& font)
{
    Clear();
    m_on = false;
    m_font = font;
    m_phasePositions.clear();

    // The advance of a cell, as Qt lays text out.
    QTextLayout layout(QStringLiteral("00"), m_font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1 || runs[0].positions().size() != 2)
        return false;
    const double advance = (runs[0].positions()[1].x() - runs[0].positions()[0].x()) * 64.0;
    if (std::abs(advance - std::round(advance)) > 1e-6 || advance <= 0)
        return false;
    m_advance = qint64(std::round(advance));

    // Horizontally: for each 1/64 of a pixel, the image of one of the classes Qt draws
    // within a pixel, moved by whole pixels. Vertically: the image of a whole pixel, moved.
    std::vector<QImage> classes;
    for (int f = 0; f < 64; ++f) {
        const QImage image = Probe(m_font, f / 64.0, 0);
        bool found = false;
        for (size_t c = 0; c < classes.size() && !found; ++c) {
            for (int shift = 0; shift <= 1 && !found; ++shift) {
                if (IsMoved(classes[c], image, shift, 0)) {
                    m_phaseOf[f] = int(c);
                    m_shiftX[f] = shift;
                    found = true;
                }
            }
        }
        if (!found) {
            if (classes.size() >= MaxPhases)
                return false;
            m_phaseOf[f] = int(classes.size());
            m_shiftX[f] = 0;
            m_phasePositions.push_back(f);
            classes.push_back(image);
        }
    }
    const QImage level = Probe(m_font, 0, 0);
    for (int f = 0; f < 64; ++f) {
        const QImage image = Probe(m_font, 0, f / 64.0);
        if (IsMoved(level, image, 0, 0))
            m_shiftY[f] = 0;
        else if (IsMoved(level, image, 0, 1))
            m_shiftY[f] = 1;
        else
            return false;
    }

    // The model on a run: spaced glyphs at an uneven point, drawn by Qt and as sprites.
    m_on = true;
    const QString run = QStringLiteral("@ W . g | i : H _ ' , Q y # 0 Z ^ ~ ` j m %");
    const QPointF origin(5.3712, 31.77);
    const QRgb color = qRgb(62, 240, 122);
    const QRgb background = qRgb(4, 19, 11);
    QImage byQt = Canvas(int(run.size() * advance / 64.0) + 40, 64, background);
    DrawText(byQt, m_font, origin, run, color);
    QImage bySprites = Canvas(byQt.width(), byQt.height(), background);
    m_on = Make(origin, run, color, background) && Draw(bySprites, origin, run, color, background) == Drawn::Copied
        && bySprites == byQt;
    Clear();
    return m_on;
}

bool GlyphSprites::IsSimple(char16_t character)
{
    const auto known = m_simple.constFind(character);
    if (known != m_simple.cend())
        return *known;
    // One glyph of the font's own, an advance of one cell, between two zeros.
    bool simple = false;
    if (!QChar::isSurrogate(character)) {
        QTextLayout layout(QStringLiteral("0") + QChar(character) + u'0', m_font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        if (runs.size() == 1 && runs[0].positions().size() == 3) {
            const QList<QPointF> positions = runs[0].positions();
            simple = ToFixed(positions[1].x() - positions[0].x()) == m_advance
                && std::round((positions[2].x() - positions[0].x()) * 64.0) == double(2 * m_advance)
                && positions[1].y() == positions[0].y();
        }
    }
    m_simple.insert(character, simple);
    return simple;
}

bool GlyphSprites::Place(QPointF origin, QStringView text, std::vector<Placement>& placements) const
{
    // Qt's own truncation is the model only for points right and below of the device's corner.
    if (origin.x() < 0 || origin.y() < 0)
        return false;
    const qint64 x0 = ToFixed(origin.x());
    const qint64 y = ToFixed(origin.y());
    const int py = int(y / 64) + m_shiftY[y % 64];
    placements.resize(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qint64 x = x0 + i * m_advance;
        const int f = int(x % 64);
        placements[size_t(i)] = {int(x / 64) + m_shiftX[f], py, m_phaseOf[f], f};
    }
    return true;
}

GlyphSprites::Sprite GlyphSprites::Render(QStringView text, int position, QRgb color, QRgb background) const
{
    // Drawn at a whole pixel plus the position, once over transparent pixels (which pixels
    // the glyphs cover) and once over the background (what they become). The spans are
    // relative to the first glyph's placement.
    const int width = int(text.size() * m_advance / 64) + 2 * SpriteMargin;
    const int height = 4 * SpriteMargin + int(m_advance / 32);
    const int ox = SpriteMargin;
    const int oy = height / 2;
    const QPointF at(ox + position / 64.0, oy);
    QImage coverage = Canvas(width, height, 0);
    DrawText(coverage, m_font, at, text, color);
    QImage blended = Canvas(width, height, background);
    DrawText(blended, m_font, at, text, color);
    const int px = ox + m_shiftX[position];
    Sprite sprite;
    sprite.left = width;
    sprite.top = height;
    sprite.right = -width;
    sprite.bottom = -height;
    // One span a pixel row, from its first covered pixel to its last: the pixels between
    // that no glyph covers are the background in the blended picture, so copying them changes
    // nothing, and a row's span is checked and copied in one go.
    for (int y = 0; y < height; ++y) {
        const QRgb* covered = reinterpret_cast<const QRgb*>(coverage.constScanLine(y));
        const QRgb* result = reinterpret_cast<const QRgb*>(blended.constScanLine(y));
        int x = 0;
        while (x < width && qAlpha(covered[x]) == 0)
            ++x;
        if (x == width)
            continue;
        int end = width;
        while (qAlpha(covered[end - 1]) == 0)
            --end;
        sprite.spans.push_back({x - px, y - oy, end - x, qsizetype(sprite.pixels.size())});
        sprite.pixels.insert(sprite.pixels.end(), result + x, result + end);
        sprite.left = std::min(sprite.left, x - px);
        sprite.right = std::max(sprite.right, end - px);
        sprite.top = std::min(sprite.top, y - oy);
        sprite.bottom = std::max(sprite.bottom, y - oy + 1);
    }
    return sprite;
}

bool GlyphSprites::Touch(const Sprite& a, const Placement& at, const Sprite& b, const Placement& bt)
{
    if (a.spans.empty() || b.spans.empty() || at.x + a.right <= bt.x + b.left || bt.x + b.right <= at.x + a.left
        || at.y + a.bottom <= bt.y + b.top || bt.y + b.bottom <= at.y + a.top)
        return false;
    for (const Span& p : a.spans) {
        for (const Span& q : b.spans) {
            if (at.y + p.dy == bt.y + q.dy && at.x + p.dx < bt.x + q.dx + q.length
                && bt.x + q.dx < at.x + p.dx + p.length)
                return true;
        }
    }
    return false;
}

bool GlyphSprites::Groups(QStringView text, const std::vector<Placement>& placements, QRgb color, QRgb background,
    std::vector<Group>& groups) const
{
    groups.clear();
    const ColorTable* table = TableOf(color, background);
    const Sprite* previous = nullptr;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u' ') {
            previous = nullptr;
            continue;
        }
        const Placement& at = placements[size_t(i)];
        const Sprite* sprite = Find(c, at.phase, color, background, table);
        if (sprite == nullptr)
            return false;
        // A glyph joins the group of the one before when their pixels touch (a monospace
        // glyph reaches no further than its neighbours); most boxes do not even meet.
        const Placement* before = previous != nullptr ? &placements[size_t(i - 1)] : nullptr;
        if (before != nullptr && before->x + previous->right > at.x + sprite->left
            && Touch(*previous, *before, *sprite, at))
            groups.back().end = i + 1;
        else
            groups.push_back({i, i + 1, sprite});
        previous = sprite;
    }
    return true;
}

bool GlyphSprites::Make(QPointF origin, QStringView text, QRgb color, QRgb background)
{
    if (!m_on)
        return false;
    std::vector<Placement> placements;
    if (!Place(origin, text, placements))
        return false;
    if (m_sprites.size() > MaxSprites || m_groups.size() > MaxSprites) {
        m_sprites.clear();
        m_store.clear();
        m_tables.clear();
        m_groups.clear();
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u' ')
            continue;
        if (!IsSimple(c))
            return false;
        const Placement& at = placements[size_t(i)];
        const Key key{c, at.phase, color, background};
        if (m_sprites.contains(key))
            continue;
        const Sprite* made
            = &m_store.emplace_back(Render(QStringView(&c, 1), m_phasePositions[size_t(at.phase)], color, background));
        m_sprites.insert(key, made);
        if (c < TableCharacters) {
            auto table = std::find_if(m_tables.begin(), m_tables.end(),
                [&](const ColorTable& t) { return t.color == color && t.background == background; });
            if (table == m_tables.end()) {
                table = m_tables.insert(m_tables.end(), ColorTable{color, background, {}});
                table->sprites.assign(MaxPhases * TableCharacters, nullptr);
            }
            table->sprites[size_t(at.phase) * TableCharacters + c] = made;
        }
    }
    std::vector<Group> groups;
    if (!Groups(text, placements, color, background, groups))
        return false;
    for (const Group& group : groups) {
        if (group.end - group.first < 2)
            continue;
        GroupKey key{text.sliced(group.first, group.end - group.first).toString(),
            placements[size_t(group.first)].position, color, background};
        if (!m_groups.contains(key)) {
            Sprite sprite = Render(key.text, key.position, color, background);
            m_groups.insert(std::move(key), std::move(sprite));
        }
    }
    return true;
}

bool GlyphSprites::Copy(QImage& image, const Sprite& sprite, int atX, int atY, QRgb background)
{
    // Checked and copied in one pass: every covered pixel must still be the background Qt
    // would have blended onto, and a caller told otherwise paints the row anew. The image
    // clips the glyphs as Qt's painter does.
    const int width = image.width();
    const int height = image.height();
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const bool inside = atX + sprite.left >= 0 && atX + sprite.right <= width && atY + sprite.top >= 0
        && atY + sprite.bottom <= height;
    const QRgb* pixels = sprite.pixels.data();
    for (const Span& span : sprite.spans) {
        const int y = atY + span.dy;
        int from = atX + span.dx;
        int to = from + span.length;
        const QRgb* source = pixels + span.first;
        if (!inside) {
            if (y < 0 || y >= height)
                continue;
            if (from < 0) {
                source -= from;
                from = 0;
            }
            to = std::min(width, to);
        }
        QRgb* line = reinterpret_cast<QRgb*>(bits + y * stride) + from;
        const int length = to - from;
        // Checked whole, without a branch a pixel, then copied.
        QRgb differs = 0;
        for (int x = 0; x < length; ++x)
            differs |= line[x] ^ background;
        if (differs != 0)
            return false;
        std::memcpy(line, source, size_t(std::max(length, 0)) * sizeof(QRgb));
    }
    return true;
}

GlyphSprites::Drawn GlyphSprites::Collect(
    QPointF origin, QStringView text, QRgb color, QRgb background, std::vector<Placed>& placed) const
{
    if (!m_on)
        return Drawn::Refused;
    // Each painting thread's own, kept for its next run.
    thread_local std::vector<Placement> placementsOf;
    thread_local std::vector<Group> groupsOf;
    std::vector<Placement>& placements = placementsOf;
    std::vector<Group>& groups = groupsOf;
    if (!Place(origin, text, placements))
        return Drawn::Refused;
    if (!Groups(text, placements, color, background, groups))
        return Drawn::Missing;
    const size_t start = placed.size();
    for (const Group& group : groups) {
        const Placement& at = placements[size_t(group.first)];
        const Sprite* sprite = group.single;
        if (group.end - group.first > 1) {
            const auto found = m_groups.constFind(
                GroupKey{text.sliced(group.first, group.end - group.first).toString(), at.position, color, background});
            if (found == m_groups.cend()) {
                placed.resize(start);
                return Drawn::Missing;
            }
            sprite = &*found;
        }
        placed.push_back({sprite, at.x, at.y, at.x + sprite->left, at.x + sprite->right});
    }
    return Drawn::Copied;
}

GlyphSprites::Drawn GlyphSprites::Draw(
    QImage& image, QPointF origin, QStringView text, QRgb color, QRgb background) const
{
    std::vector<Placed> placed;
    const Drawn collected = Collect(origin, text, color, background, placed);
    if (collected != Drawn::Copied)
        return collected;
    for (const Placed& glyph : placed) {
        if (!Copy(image, *glyph.sprite, glyph.x, glyph.y, background))
            return Drawn::Refused;
    }
    return Drawn::Copied;
}

bool GlyphSprites::FillWith(
    QImage& image, QRgb background, const std::vector<Fill>& fills, const std::vector<Placed>& placed)
{
    const int width = image.width();
    const int height = image.height();
    size_t order = 0;
    for (const Fill& fill : fills) {
        if (fill.left < 0 || fill.right > width || fill.left > fill.right || fill.before < order
            || fill.before > placed.size())
            return false;
        order = fill.before;
    }
    for (const Placed& glyph : placed) {
        const Sprite& sprite = *glyph.sprite;
        if (glyph.x + sprite.left < 0 || glyph.x + sprite.right > width || glyph.y + sprite.top < 0
            || glyph.y + sprite.bottom > height)
            return false;
    }
    // Kept by each painting thread for its next row: a row's worth of allocations cost more
    // than the filling (and a library reaches its thread's own data through a call).
    thread_local std::vector<int> filledOf;
    std::vector<int>& filledRows = filledOf;
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const auto fillRow = [&](size_t f, int y) {
        const Fill& fill = fills[f];
        FillPixels(reinterpret_cast<QRgb*>(bits + y * stride) + fill.left, fill.right - fill.left, fill.color);
    };
    const auto fillWhole = [&](size_t f) {
        for (int y = std::max(fills[f].top, 0); y < std::min(fills[f].bottom, height); ++y)
            fillRow(f, y);
    };
    // Each pixel row is written whole with the background in wide stores, the fills before
    // every glyph over it while it is in the cache.
    size_t leading = 0;
    while (leading < fills.size() && fills[leading].before == 0)
        ++leading;
    for (int y = 0; y < height; ++y) {
        FillPixels(reinterpret_cast<QRgb*>(bits + y * stride), width, background);
        for (size_t f = 0; f < leading; ++f) {
            if (y >= fills[f].top && y < fills[f].bottom)
                fillRow(f, y);
        }
    }
    // Then the glyphs, one after the other, and the fills between them: a row's band is
    // small enough to stay in the cache, so their pixels still reach the memory once. In
    // every pixel row a glyph must start at or after the end of the one before.
    filledRows.assign(size_t(height), 0);
    int* filled = filledRows.data();
    size_t next = leading;
    for (size_t g = 0; g < placed.size(); ++g) {
        for (; next < fills.size() && fills[next].before == g; ++next)
            fillWhole(next);
        const Placed& glyph = placed[g];
        const Sprite& sprite = *glyph.sprite;
        const QRgb* pixels = sprite.pixels.data();
        for (const Span& span : sprite.spans) {
            const int y = glyph.y + span.dy;
            const int x = glyph.x + span.dx;
            int& end = filled[y];
            if (x < end)
                return false;
            CopyPixels(reinterpret_cast<QRgb*>(bits + y * stride) + x, pixels + span.first, span.length);
            end = x + span.length;
        }
    }
    for (; next < fills.size(); ++next)
        fillWhole(next);
    return true;
}

} // namespace vitrine
