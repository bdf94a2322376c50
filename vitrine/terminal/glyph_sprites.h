#pragma once
// Glyphs drawn once by Qt and then copied: the terminal control's row pictures get their text
// as QPainter::drawText would blend it, pixel for pixel, at the cost of a copy. A sprite is a
// glyph drawn by Qt in one text colour onto one background colour at one of the positions
// Qt distinguishes within a pixel; copying its covered pixels onto pixels of that background
// gives what Qt's own blend gives there. Where that cannot be shown (a pixel under a glyph is
// not the background: glyphs that touch, a glyph over another run's fill or marks; a
// character Qt shapes or places otherwise), drawing stops and says so, and the caller draws
// the row with Qt.
//
// Before use, Learn finds out how Qt places glyphs of the font within a pixel and checks the
// model on a row of test glyphs; where it does not hold (a transformed device, another
// placement), the sprites stay off. Sprites are made on the thread that owns the font (Make);
// Draw only reads them and may run on several threads at once, and says when a run needs a
// sprite not made yet.

#include "vitrine/vitrine_export.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QStringView>

#include <deque>
#include <optional>
#include <vector>

namespace vitrine {

class VITRINE_EXPORT GlyphSprites {
public:
    // The sprites kept at most; past it they are made anew.
    static constexpr qsizetype MaxSprites = 4096;
    // The positions within a pixel Qt may tell apart (it draws at quarters of a pixel where
    // it positions glyphs finer than whole pixels).
    static constexpr size_t MaxPhases = 8;

    // For the font as it draws on pictures of device pixels (a device pixel ratio of 1):
    // learns where Qt puts a glyph for each 1/64 of a pixel, horizontally and vertically, and
    // the advance of a cell. Clears the sprites. False (sprites off) when Qt's placement is
    // not the model's.
    bool Learn(const QFont& font);
    bool IsOn() const { return m_on; }
    void Clear();

    // The glyph positions of a run's text drawn at the device point: per character, the
    // sprite's placement. None when a character cannot be a sprite.
    struct Placement {
        int x = 0; // the sprite's origin in device pixels
        int y = 0;
        int phase = 0;    // Qt's position within the pixel, as a class
        int position = 0; // the position within the pixel, in 1/64 pixel
    };
    // Makes the sprites the run needs (on the font's thread); false when a character cannot
    // be one (not the font's own glyph, or another advance) or the point is outside the model.
    bool Make(QPointF origin, QStringView text, QRgb color, QRgb background);
    // Copies the run's glyphs into the image (device pixels). Other than Copied, the image may
    // be partly written (the caller paints it anew): Missing when a sprite the run needs has
    // not been made, Refused when a glyph cannot be copied exactly.
    enum class Drawn { Copied, Missing, Refused };
    Drawn Draw(QImage& image, QPointF origin, QStringView text, QRgb color, QRgb background) const;

    // The covered pixels of a glyph: in each pixel row one span from its first covered pixel
    // to its last, relative to the placement, top to bottom.
    struct Span {
        int dx;
        int dy;
        int length;
        qsizetype first; // index of its first pixel in pixels
    };
    struct Sprite {
        std::vector<Span> spans;
        std::vector<QRgb> pixels;
        int left = 0; // the covered box, relative to the placement
        int right = 0;
        int top = 0;
        int bottom = 0;
    };
    // A sprite where a run puts it, and its covered box in device pixels.
    struct Placed {
        const Sprite* sprite;
        int x;
        int y;
        int left;
        int right;
    };
    // The sprites of the run's text where Draw would copy them, appended in order; Missing and
    // Refused as Draw says them (then nothing is appended).
    Drawn Collect(QPointF origin, QStringView text, QRgb color, QRgb background, std::vector<Placed>& placed) const;
    // Fills the image with the background and writes the fills and the glyphs over it in the
    // painter's order while the image is in the cache: what filling and then drawing them one
    // after the other gives, without reading a pixel of the image. The glyphs must lie wholly
    // inside the image and, pixel row by pixel row, left to right without overlapping in the
    // order given; false when they do not (the image partly written).
    // A rectangle of one colour ([left, right) x [top, bottom) in device pixels, within the
    // image's width), written before the glyph numbered `before` in the placed ones (after
    // them all when it is their count); fills come in the painter's order.
    struct Fill {
        int left;
        int right;
        int top;
        int bottom;
        QRgb color;
        size_t before = 0;
    };
    static bool FillWith(
        QImage& image, QRgb background, const std::vector<Fill>& fills, const std::vector<Placed>& placed);

    // Writes count pixels of one colour from `to` on, in wide stores.
    static void FillPixels(QRgb* to, int count, QRgb color);

private:
    struct Key {
        char16_t character;
        int phase;
        QRgb color;
        QRgb background;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) noexcept
    {
        return qHashMulti(seed, key.character, key.phase, key.color, key.background);
    }
    // Glyphs whose covered pixels touch, drawn together: Qt blends the later over the
    // earlier, and so does the sprite of the group. Keyed by their text and the first one's
    // position within its pixel, in 1/64 pixel (which gives every glyph's).
    struct GroupKey {
        QString text;
        int position;
        QRgb color;
        QRgb background;
        bool operator==(const GroupKey&) const = default;
    };
    friend size_t qHash(const GroupKey& key, size_t seed) noexcept
    {
        return qHashMulti(seed, key.text, key.position, key.color, key.background);
    }

    // Consecutive glyphs of a run drawn as one sprite: [first, end) of the text.
    struct Group {
        qsizetype first;
        qsizetype end;
        const Sprite* single; // the first glyph's sprite
    };

    // Characters below this are found in a table of each colour pair, others by their key.
    static constexpr char16_t TableCharacters = 256;
    struct ColorTable {
        QRgb color = 0;
        QRgb background = 0;
        std::vector<const Sprite*> sprites; // by phase, then character
    };
    const ColorTable* TableOf(QRgb color, QRgb background) const;
    const Sprite* Find(char16_t character, int phase, QRgb color, QRgb background, const ColorTable* table) const;

    bool Place(QPointF origin, QStringView text, std::vector<Placement>& placements) const;
    bool IsSimple(char16_t character);
    Sprite Render(QStringView text, int position, QRgb color, QRgb background) const;
    // The run's glyphs in groups of those that touch; false when a glyph has no sprite yet.
    bool Groups(QStringView text, const std::vector<Placement>& placements, QRgb color, QRgb background,
        std::vector<Group>& groups) const;
    static bool Touch(const Sprite& a, const Placement& at, const Sprite& b, const Placement& bt);
    static bool Copy(QImage& image, const Sprite& sprite, int x, int y, QRgb background);

    QFont m_font;
    bool m_on = false;
    qint64 m_advance = 0; // in 1/64 pixel
    // For each 1/64 of a pixel: the phase class and the whole pixels the glyph moves on.
    int m_phaseOf[64] = {};
    int m_shiftX[64] = {};
    int m_shiftY[64] = {};
    // A position of each phase class, in 1/64 pixel.
    std::vector<int> m_phasePositions;
    QHash<char16_t, bool> m_simple;
    // The sprites live in the store (their places do not move as it grows), found by key
    // and, for the common characters, in the tables.
    std::deque<Sprite> m_store;
    QHash<Key, const Sprite*> m_sprites;
    std::vector<ColorTable> m_tables;
    QHash<GroupKey, Sprite> m_groups;
};

} // namespace vitrine
