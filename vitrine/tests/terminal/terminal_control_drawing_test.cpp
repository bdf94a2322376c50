// The terminal control's layout and drawing: the font fitted to the space it is given, zoom,
// panning and the minimum size; then pictures of the loopback host's sign-on and main menu
// screens, checked pixel by pixel for the marks a user relies on (the cursor block, the
// underlined input fields, reverse image, the legend outlines) and kept as test artifacts.

#include "qml_harness.h"
#include "terminal_control_fixture.h"

#include "keel/terminal/code_page_catalog.h"
#include "testing/host5250/record_builder.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPixmap>

#include <cmath>

using controltest::ControlWindow;
using controltest::LoopbackScreen;
using keel::ScreenSize;
using keel::TerminalEmulator;
using vitrine::TerminalControl;
using vitrine::TerminalPalette;
using namespace std::chrono_literals;

namespace {

const keel::EbcdicCodec& Cp37()
{
    return keel::CodePageCatalog::Get(37);
}

QColor Green()
{
    return TerminalPalette::GreenPhosphor().Brush(keel::ScreenColor::Green).color();
}

QColor Background()
{
    return TerminalPalette::GreenPhosphor().BackgroundColor();
}

// A pixel inside a cell, clear of any glyph: one pixel in from its top-left corner.
QPoint Corner(const TerminalControl& control, int row, int column, int inset = 1)
{
    const QRectF cell = control.CellRect(row, column);
    return QPoint(int(std::ceil(cell.left())) + inset, int(std::ceil(cell.top())) + inset);
}

int Count(const QImage& image, const QRect& area, const QColor& colour)
{
    int n = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            n += image.pixelColor(x, y) == colour ? 1 : 0;
    }
    return n;
}

// Whether the cell shows an underline in the colour: the lowest rows at its middle.
bool Underlined(const QImage& image, const TerminalControl& control, int row, int column, const QColor& colour)
{
    const QRectF cell = control.CellRect(row, column);
    const int x = int(cell.center().x());
    const int bottom = int(std::ceil(cell.bottom()));
    return Count(image, QRect(x, bottom - 4, 1, 5), colour) > 0;
}

QRect Inner(const QRectF& rect, int inset)
{
    return rect.toAlignedRect().adjusted(inset, inset, -inset, -inset);
}

void Keep(const QImage& image, const char* name)
{
    EXPECT_TRUE(image.save(testsupport::ArtifactPath(QStringLiteral("terminal/") + QString::fromLatin1(name)))) << name;
}

} // namespace

// ---- layout ----

TEST(TerminalControlLayout, FitsTheLargestHalfPointSizeAndCentresTheGrid)
{
    TerminalEmulator standard(ScreenSize::Standard(), Cp37());
    TerminalEmulator wide(ScreenSize::Wide(), Cp37());
    const QSizeF unit = TerminalControl::UnitCellSize();
    ASSERT_GT(unit.width(), 0.3);
    ASSERT_GT(unit.height(), unit.width());

    struct Case {
        TerminalEmulator* emulator;
        double width;
        double height;
    };
    const Case cases[] = {{&standard, 960, 480}, {&standard, 1277, 611}, {&wide, 960, 480}, {&standard, 333, 777}};
    double standardSize = 0;
    for (const Case& c : cases) {
        TerminalControl control;
        control.setSize(QSizeF(c.width, c.height));
        control.SetEmulator(c.emulator);
        const ScreenSize size = c.emulator->Screen().Size();
        const double size0 = control.FontSize();
        SCOPED_TRACE(testing::Message() << size.Columns() << " columns in " << c.width << "x" << c.height);
        EXPECT_EQ(size0 * 2, std::floor(size0 * 2)) << "a half-point step";
        const auto fits = [&](double fontSize) {
            return size.Columns() * fontSize * unit.width() <= c.width
                && size.Rows() * fontSize * unit.height() <= c.height;
        };
        EXPECT_TRUE(fits(size0));
        EXPECT_FALSE(fits(size0 + 0.5)) << "not the largest size that fits";
        EXPECT_FALSE(control.IsPanMode());
        EXPECT_DOUBLE_EQ(control.CellWidth(), size0 * unit.width());

        const QPointF origin = control.Origin();
        EXPECT_EQ(origin.x(), std::floor(origin.x()));
        EXPECT_EQ(origin.y(), std::floor(origin.y()));
        const double rightGap = c.width - origin.x() - size.Columns() * control.CellWidth();
        const double bottomGap = c.height - origin.y() - size.Rows() * control.CellHeight();
        // Centred to the pixel: the gaps differ by what rounding the origin down leaves.
        EXPECT_GE(rightGap - origin.x(), 0.0);
        EXPECT_LT(rightGap - origin.x(), 2.0);
        EXPECT_GE(bottomGap - origin.y(), 0.0);
        EXPECT_LT(bottomGap - origin.y(), 2.0);
        if (c.width == 960 && c.emulator == &standard)
            standardSize = size0;
        if (c.width == 960 && c.emulator == &wide) {
            EXPECT_LT(size0, standardSize) << "27x132 needs a smaller font than 24x80 in the same space";
        }
    }
}

TEST(TerminalControlLayout, ZoomAndMinimumSizePanWithinTheEdges)
{
    TerminalEmulator emulator(ScreenSize::Standard(), Cp37());
    const QSizeF unit = TerminalControl::UnitCellSize();
    TerminalControl control;
    control.setSize(QSizeF(960, 480));
    control.SetEmulator(&emulator);

    // Zoom 1.5 overflows: pan mode, the offset is the origin, and however far the grid is
    // dragged it never leaves a gap at an edge.
    control.SetZoom(1.5);
    ASSERT_TRUE(control.IsPanMode());
    const double gridWidth = 80 * control.CellWidth();
    const double gridHeight = 24 * control.CellHeight();
    EXPECT_GT(gridWidth, 961.0);
    control.PanBy(QPointF(-100000, -100000));
    EXPECT_DOUBLE_EQ(control.Offset().x(), 960 - gridWidth);
    EXPECT_DOUBLE_EQ(control.Offset().y(), std::min(0.0, 480 - gridHeight));
    EXPECT_EQ(control.Origin().x(), std::floor(control.Offset().x()));
    EXPECT_GE(control.Origin().x() + gridWidth, 959.0);
    control.PanBy(QPointF(100000, 100000));
    EXPECT_EQ(control.Offset(), QPointF(0, 0));
    control.PanBy(QPointF(-30.25, 0));
    EXPECT_EQ(control.Offset(), QPointF(-30.25, 0));
    EXPECT_EQ(control.Origin().x(), -31.0);

    control.ResetZoom();
    EXPECT_EQ(control.Zoom(), 1.0);
    EXPECT_EQ(control.Offset(), QPointF(0, 0));
    EXPECT_FALSE(control.IsPanMode());

    // A grid wider than the item by a pixel or less stays fitted and centred, even at a
    // negative origin; a little more and it pans.
    control.SetMinimumFontSize(12);
    struct Case {
        double overflow;
        bool panMode;
    };
    for (const Case c : {Case{0.5, false}, Case{1.0, false}, Case{1.5, true}}) {
        const double width = 80 * 12 * unit.width() - c.overflow;
        control.setSize(QSizeF(width, 1000));
        SCOPED_TRACE(testing::Message() << "overflow " << c.overflow);
        EXPECT_EQ(control.FontSize(), 12.0);
        EXPECT_EQ(control.IsPanMode(), c.panMode);
        if (!c.panMode) {
            EXPECT_EQ(control.Origin().x(), std::floor(-c.overflow / 2));
        }
    }

    // Too small for the minimum: the font stays at it and the screen pans.
    control.setSize(QSizeF(300, 120));
    EXPECT_EQ(control.FontSize(), 12.0);
    EXPECT_TRUE(control.IsPanMode());
    control.SetMinimumFontSize(0);
    EXPECT_LT(control.FontSize(), 12.0);
    EXPECT_FALSE(control.IsPanMode());
}

TEST(TerminalControlLayout, UnderlineThicknessRoundsHalvesToEven)
{
    const std::pair<double, int> cases[] = {{10, 1}, {14, 1}, {20.5, 1}, {21, 2}, {35, 2}, {42, 3}, {49, 4}, {1, 1}};
    for (const auto& [fontSize, thickness] : cases)
        EXPECT_EQ(TerminalControl::UnderlineThickness(fontSize), thickness) << fontSize;
}

// ---- drawing ----

TEST(TerminalControlDrawing, WithoutAScreenOnlyTheBackgroundOfThePaletteShows)
{
    TerminalControl control;
    control.setSize(QSizeF(200, 100));
    EXPECT_EQ(control.PaletteName(), TerminalPalette::GreenPhosphor().Name()) << "the default palette";
    for (const TerminalPalette* palette : TerminalPalette::All()) {
        control.SetPalette(*palette);
        const QImage image = control.RenderToImage();
        EXPECT_EQ(Count(image, image.rect(), palette->BackgroundColor()), 200 * 100) << palette->Name().toStdString();
    }
    // A palette name this version does not know (an old settings file) draws with the default.
    control.SetPaletteName(QStringLiteral("Sepia"));
    EXPECT_EQ(&control.Palette(), &TerminalPalette::GreenPhosphor());
    EXPECT_EQ(control.RenderToImage().pixelColor(5, 5), Background());
}

TEST(TerminalControlDrawing, SignOnScreenShowsTheCursorBlockAndTheUnderlinedFields)
{
    std::unique_ptr<TerminalEmulator> emulator = LoopbackScreen(QStringLiteral("signon"));
    ASSERT_NE(emulator, nullptr);
    ASSERT_EQ(emulator->Screen().RowText(1).trimmed(), QStringLiteral("Sign On"));
    ControlWindow w;
    TerminalControl& control = *w.control;
    control.SetEmulator(emulator.get());
    ASSERT_TRUE(control.hasActiveFocus());
    ASSERT_EQ(emulator->CursorRow(), host5250::layout::UserRow);
    ASSERT_EQ(emulator->CursorColumn(), host5250::layout::SignOnFieldColumn);

    const QImage image = control.RenderToImage();
    Keep(image, "signon.png");

    // The focused cursor is a block in the colour of its field.
    const int column = host5250::layout::SignOnFieldColumn;
    EXPECT_EQ(image.pixelColor(Corner(control, 6, column)), Green());
    EXPECT_EQ(image.pixelColor(Corner(control, 6, column + 1)), Background());

    // Every input field is underlined over its whole length, the non-display password too,
    // and nothing else on those rows is.
    for (int row = host5250::layout::UserRow; row <= host5250::layout::LibraryRow; ++row) {
        for (int c = column + 1; c < column + host5250::layout::SignOnFieldLength; ++c)
            EXPECT_TRUE(Underlined(image, control, row, c, Green())) << "row " << row << " column " << c;
        EXPECT_FALSE(Underlined(image, control, row, column + host5250::layout::SignOnFieldLength + 2, Green()));
    }

    // The title is drawn as text in high intensity (white), the labels in green.
    const QColor white = TerminalPalette::GreenPhosphor().Brush(keel::ScreenColor::White).color();
    const int title = int(emulator->Screen().RowText(1).indexOf(QStringLiteral("Sign On"))) + 1;
    QRectF titleCells = control.CellRect(1, title);
    titleCells.setWidth(7 * control.CellWidth());
    EXPECT_GT(Count(image, titleCells.toAlignedRect(), white), 10);
    QRectF label = control.CellRect(6, 17);
    label.setWidth(4 * control.CellWidth());
    EXPECT_GT(Count(image, label.toAlignedRect(), Green()), 10);
    EXPECT_EQ(Count(image, label.toAlignedRect(), white), 0);

    // The window shows what the offscreen picture shows: one routine, two targets.
    const QImage shown = w.window.grabWindow().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), image.size());
    EXPECT_TRUE(shown == image.convertToFormat(QImage::Format_RGB32)) << "the window differs from the picture";
}

// Zoomed in and panned, the rows cut by the edges are drawn as far as they show, the rest is
// not drawn at all, and the window still shows what the picture shows.
TEST(TerminalControlDrawing, APannedScreenShowsThePartsOfItsRowsInView)
{
    std::unique_ptr<TerminalEmulator> emulator = LoopbackScreen(QStringLiteral("main-menu"));
    ASSERT_NE(emulator, nullptr);
    ControlWindow w;
    TerminalControl& control = *w.control;
    control.SetEmulator(emulator.get());
    control.SetZoom(2.5);
    ASSERT_TRUE(control.IsPanMode());
    // Half a row off the top: the first row in view is cut.
    control.PanBy(QPointF(-37, -(3.5 * control.CellHeight())));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !control.IsCursorPhaseVisible(); }, 3s));
    const QImage image = control.RenderToImage();
    Keep(image, "main-menu-panned.png");
    EXPECT_TRUE(
        w.window.grabWindow().convertToFormat(QImage::Format_RGB32) == image.convertToFormat(QImage::Format_RGB32))
        << "the window differs from the picture";

    // A menu line in view shows its text, and so does the line the bottom edge cuts, as far as
    // it shows.
    const QRectF option = control.CellRect(6, 8); // "1. User tasks" starts at column 7
    EXPECT_GT(
        Count(image, QRectF(option.left(), option.top(), 6 * control.CellWidth(), option.height()).toAlignedRect(),
            Green()),
        10);
    int cutRow = 1;
    while (control.CellRect(cutRow, 1).bottom() <= control.height())
        ++cutRow;
    ASSERT_LT(control.CellRect(cutRow, 1).top(), control.height() - 4) << "no row cut by the bottom edge";
    const int cutTop = int(std::ceil(control.CellRect(cutRow, 1).top()));
    EXPECT_GT(Count(image, QRect(0, cutTop, int(control.width()), int(control.height()) - cutTop), Green()), 10)
        << "row " << cutRow;
}

TEST(TerminalControlDrawing, MainMenuShowsLegendOutlinesAndReverseImage)
{
    std::unique_ptr<TerminalEmulator> emulator = LoopbackScreen(QStringLiteral("main-menu"));
    ASSERT_NE(emulator, nullptr);
    ASSERT_TRUE(emulator->Screen().RowText(1).contains(QStringLiteral("IBM i Main Menu")));
    // The menu has no reverse image; the host adds a message in it and a turquoise reverse
    // field with column separators.
    emulator->ProcessRecord(host5250::RecordBuilder()
                                .WriteToDisplay()
                                .SetBufferAddress(24, 1)
                                .Attribute(host5250::attribute::Reverse)
                                .Text(QStringLiteral("Reverse image message"))
                                .Attribute(host5250::attribute::Normal)
                                .SetBufferAddress(23, 40)
                                .Attribute(0x31)
                                .Text(QStringLiteral("COLUMNS"))
                                .Attribute(host5250::attribute::Normal)
                                .Build());
    ControlWindow w;
    TerminalControl& control = *w.control;
    control.SetEmulator(emulator.get());
    control.SetScreenVersion(1);
    const QImage image = control.RenderToImage();
    Keep(image, "main-menu.png");

    // The legends found on the screen, each outlined by a dashed blue line.
    ASSERT_FALSE(control.Tokens().isEmpty());
    const keel::ScreenToken& f3 = control.Tokens().front();
    EXPECT_EQ(f3.Key(), keel::TerminalKey::F3);
    EXPECT_EQ(f3.Row(), 22);
    EXPECT_EQ(f3.Column(), 2);
    const QColor blue = TerminalPalette::GreenPhosphor().Brush(keel::ScreenColor::Blue).color();
    for (const keel::ScreenToken& token : control.Tokens()) {
        SCOPED_TRACE(token.ToString().toStdString());
        QRectF cells = control.CellRect(token.Row(), token.Column());
        cells.setWidth(token.Length() * control.CellWidth());
        const int top = int(std::floor(cells.top()));
        int dashedRow = -1;
        for (int y = top - 1; y <= top + 1 && dashedRow < 0; ++y) {
            if (Count(image, QRect(int(cells.left()) + 1, y, int(cells.width()) - 2, 1), blue) > 0)
                dashedRow = y;
        }
        ASSERT_GE(dashedRow, 0) << "no outline along the top of the legend";
        const int width = int(cells.width()) - 2;
        const int blueOnEdge = Count(image, QRect(int(cells.left()) + 1, dashedRow, width, 1), blue);
        EXPECT_LT(blueOnEdge, width) << "the outline is dashed";
        EXPECT_EQ(Count(image, QRect(int(cells.left()), top - 3, int(cells.width()), 1), blue), 0);
    }

    // Reverse image: filled in the attribute's colour, characters in the background colour;
    // the attribute position before it is drawn in the attribute before it.
    QRectF message = control.CellRect(24, 2);
    message.setWidth(21 * control.CellWidth());
    EXPECT_EQ(image.pixelColor(Corner(control, 24, 3)), Green());
    EXPECT_GT(Count(image, Inner(message, 2), Background()), 20) << "no characters in the reverse field";
    EXPECT_EQ(image.pixelColor(Corner(control, 24, 1)), Background());
    const QColor turquoise = TerminalPalette::GreenPhosphor().Brush(keel::ScreenColor::Turquoise).color();
    // (Its attribute position at column 48 ends it in the attribute before: no gap.)
    EXPECT_EQ(image.pixelColor(Corner(control, 23, 48, 2)), turquoise);
    // Its column separators: a line in the background colour at each cell boundary.
    const QRectF separated = control.CellRect(23, 43);
    const int middle = int(separated.center().y());
    EXPECT_GT(Count(image, QRect(int(std::floor(separated.left())) - 1, middle, 3, 1), Background()), 0);

    // A selected block: white over it at a quarter, framed in white.
    w.Drag(w.Centre(9, 30), w.Centre(11, 50));
    ASSERT_TRUE(control.HasSelection());
    const QImage selected = control.RenderToImage();
    Keep(selected, "main-menu-selection.png");
    const QColor veiled = selected.pixelColor(Corner(control, 10, 40));
    const QColor white = TerminalPalette::GreenPhosphor().Brush(keel::ScreenColor::White).color();
    EXPECT_GT(veiled.red(), Background().red());
    EXPECT_LT(veiled.red(), white.red() / 2);
    EXPECT_EQ(selected.pixelColor(Corner(control, 12, 40)), Background()) << "below the block";
    const QRect frame = control.CellRect(9, 30).toAlignedRect();
    EXPECT_GT(Count(selected, QRect(frame.left(), frame.top(), frame.width(), 2), white), frame.width() / 2);
}

TEST(TerminalControlDrawing, CursorBlinksWhileFocusedAndIsOutlinedWithoutFocusAndTheRulerFollowsIt)
{
    std::unique_ptr<TerminalEmulator> emulator = LoopbackScreen(QStringLiteral("main-menu"));
    ASSERT_NE(emulator, nullptr);
    ControlWindow w;
    TerminalControl& control = *w.control;
    control.SetEmulator(emulator.get());
    const int row = emulator->CursorRow();
    const int column = emulator->CursorColumn();
    const QRectF cursor = control.CursorRect();
    ASSERT_EQ(cursor, control.CellRect(row, column));
    const QColor white = TerminalPalette::GreenPhosphor().Brush(keel::ScreenColor::White).color();

    EXPECT_EQ(control.RenderToImage().pixelColor(Corner(control, row, column)), Green());
    // The blink hides the block in its other phase; a key shows it again at once.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !control.IsCursorPhaseVisible(); }, 3s));
    EXPECT_EQ(control.RenderToImage().pixelColor(Corner(control, row, column)), Background());
    w.Key(Qt::Key_Right);
    EXPECT_TRUE(control.IsCursorPhaseVisible());
    w.Key(Qt::Key_Left);

    // The ruler crosses the control through the cursor in mode 1 only.
    const QPoint onRuler(3, int(std::floor(cursor.bottom())));
    for (const int mode : {1, 2, 0}) {
        control.SetGuideMode(mode);
        const QColor seen = control.RenderToImage().pixelColor(onRuler);
        EXPECT_EQ(seen != Background(), mode == 1) << "guide mode " << mode;
        if (mode == 1) {
            EXPECT_GT(seen.green(), seen.red()) << "a green ruler";
        }
    }

    // Without the focus: no block, a white outline around the cursor cell.
    auto* other = new QQuickItem(w.window.contentItem());
    other->forceActiveFocus();
    ASSERT_FALSE(control.hasActiveFocus());
    const QImage unfocused = control.RenderToImage();
    Keep(unfocused, "main-menu-unfocused.png");
    EXPECT_EQ(unfocused.pixelColor(Corner(control, row, column, 2)), Background());
    const QRect outline = cursor.toAlignedRect();
    EXPECT_GT(
        Count(unfocused, QRect(outline.left(), outline.top(), outline.width(), 2), white), int(cursor.width()) / 2);
    delete other;
}

namespace {

// Notes the area of every paint of the item (the painter's clip: the dirty rectangle).
class PaintRecordingControl : public TerminalControl {
public:
    void paint(QPainter* painter) override
    {
        painted.append(painter->hasClipping() ? painter->clipBoundingRect() : QRectF(0, 0, width(), height()));
        TerminalControl::paint(painter);
    }
    QList<QRectF> painted;
};

} // namespace

// The window repaints only what changed: a host record's row, the blinking cursor's cell, and
// nothing while nothing changes; and what it shows after each partial repaint is the picture
// a full one gives.
TEST(TerminalControlDrawing, AChangeRepaintsOnlyWhatItTouchedAndTheWindowStillShowsTheWholePicture)
{
    std::unique_ptr<TerminalEmulator> emulator = LoopbackScreen(QStringLiteral("main-menu"));
    ASSERT_NE(emulator, nullptr);
    auto* recording = new PaintRecordingControl;
    ControlWindow w({960, 480}, recording);
    TerminalControl& control = *recording;
    control.SetEmulator(emulator.get());
    const auto shown = [&] { return w.window.grabWindow().convertToFormat(QImage::Format_RGB32); };
    const auto whole = [&] { return control.RenderToImage().convertToFormat(QImage::Format_RGB32); };
    // Grabs land between blinks: a blink while grabbing would make the two pictures differ.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !control.IsCursorPhaseVisible(); }, 3s));
    ASSERT_EQ(shown(), whole());

    // A record that writes one row repaints that row's band alone.
    recording->painted.clear();
    emulator->ProcessRecord(host5250::RecordBuilder()
                                .WriteToDisplay()
                                .SetBufferAddress(9, 10)
                                .Text(QStringLiteral("Written by the host"))
                                .Build());
    control.SetScreenVersion(control.ScreenVersion() + 1);
    const QImage afterRecord = shown();
    ASSERT_EQ(recording->painted.size(), 1);
    const QRectF row = control.CellRect(9, 1);
    EXPECT_LE(recording->painted[0].height(), row.height() + 6) << "more than the row was painted";
    EXPECT_TRUE(
        recording->painted[0].contains(QRectF(0, row.top(), control.width(), row.height()).adjusted(0, 1, 0, -1)));
    EXPECT_TRUE(afterRecord == whole()) << "the window differs from the picture after a row's repaint";

    // A blink repaints the cursor's cell alone.
    recording->painted.clear();
    const bool phase = control.IsCursorPhaseVisible();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return control.IsCursorPhaseVisible() != phase; }, 3s));
    const QImage afterBlink = shown();
    ASSERT_EQ(recording->painted.size(), 1);
    const QRectF cursor = control.CursorRect();
    EXPECT_LE(recording->painted[0].width(), cursor.width() + 6) << "more than the cursor's cell was painted";
    EXPECT_LE(recording->painted[0].height(), cursor.height() + 6);
    EXPECT_TRUE(recording->painted[0].contains(cursor.adjusted(1, 1, -1, -1)));
    EXPECT_TRUE(afterBlink == whole()) << "the window differs from the picture after a blink";

    // Without focus nothing blinks, and nothing changes: no paint at all.
    auto* other = new QQuickItem(w.window.contentItem());
    other->forceActiveFocus();
    shown();
    recording->painted.clear();
    QTest::qWait(int(2 * TerminalControl::BlinkInterval.count()));
    shown();
    EXPECT_TRUE(recording->painted.isEmpty()) << recording->painted.size() << " paints while nothing changed";
    delete other;
}

namespace {

// Every character of the code page in each of the colours, reverse image, underline and
// column separator attributes, row after row: glyphs that touch, glyphs over fills and marks.
std::unique_ptr<TerminalEmulator> EveryGlyphScreen()
{
    auto emulator = std::make_unique<TerminalEmulator>(ScreenSize::Wide(), Cp37());
    keel::ScreenBuffer& screen = emulator->Screen();
    const int columns = screen.Size().Columns();
    int byte = 0x40;
    for (int row = 0; row < screen.Size().Rows(); ++row) {
        for (int column = 0; column < columns; ++column) {
            // An attribute byte every 11 positions, cycling through all 32 of them.
            if (column % 11 == 0) {
                screen.SetByte(row * columns + column, uint8_t(0x20 + (row * 12 + column / 11) % 32));
                continue;
            }
            screen.SetByte(row * columns + column, uint8_t(byte));
            byte = byte == 0xFE ? 0x40 : byte + 1;
        }
    }
    return emulator;
}

} // namespace

// Copied glyphs give the very pixels Qt draws: the same screens at sizes whose cells fall on
// fractions of a pixel, with and without the copies; painted again (rows drawn straight into
// the first picture are then drawn into pictures of their own, which the third paint copies).
TEST(TerminalControlDrawing, CopiedGlyphsGiveTheSamePixelsAsDrawnText)
{
    std::vector<std::pair<const char*, std::unique_ptr<TerminalEmulator>>> screens;
    screens.emplace_back("every glyph", EveryGlyphScreen());
    screens.emplace_back("main menu", LoopbackScreen(QStringLiteral("main-menu")));
    screens.emplace_back("sign-on", LoopbackScreen(QStringLiteral("signon")));
    for (const auto& [name, emulator] : screens) {
        ASSERT_NE(emulator, nullptr) << name;
        for (const QSizeF size : {QSizeF(1920, 1080), QSizeF(1333, 777), QSizeF(960, 480)}) {
            const auto picture = [&](bool sprites) {
                TerminalControl::SetGlyphSpritesEnabled(sprites);
                TerminalControl control;
                control.setSize(size);
                control.SetEmulator(emulator.get());
                return control.RenderToImage();
            };
            const QImage drawn = picture(false);
            const QImage copied = picture(true);
            TerminalControl::SetGlyphSpritesEnabled(true);
            EXPECT_TRUE(drawn == copied) << name << " at " << size.width() << "x" << size.height();
            TerminalControl control;
            control.setSize(size);
            control.SetEmulator(emulator.get());
            for (int paint = 1; paint <= 3; ++paint)
                EXPECT_TRUE(control.RenderToImage() == drawn) << name << " at " << size.width() << ", paint " << paint;
        }
    }
}

// The row pictures copied straight into the painter's picture give what drawing them through
// the painter gives: a picture of another kind (drawn through the painter) against premultiplied
// ARGB32 and RGB32 pictures, whole and within a clip, fresh and with the rows kept.
TEST(TerminalControlDrawing, RowPicturesCopiedIntoThePainterGiveTheSamePixelsAsDrawnImages)
{
    const std::unique_ptr<TerminalEmulator> emulator = EveryGlyphScreen();
    // Margins above and below the grid, and (the last) to its left and right.
    for (const QSize size : {QSize(1333, 777), QSize(960, 480), QSize(1600, 500)}) {
        TerminalControl control;
        control.setSize(size);
        control.SetEmulator(emulator.get());
        const auto paintOn = [&](QPaintDevice& device, const QRect& clip) {
            QPainter painter(&device);
            if (!clip.isNull())
                painter.setClipRect(clip);
            control.paint(&painter);
        };
        QPixmap drawn(size);
        paintOn(drawn, QRect());
        const QImage expected = drawn.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
            QImage whole(size, format);
            paintOn(whole, QRect());
            EXPECT_TRUE(whole.convertToFormat(QImage::Format_ARGB32_Premultiplied) == expected)
                << size.width() << "x" << size.height() << " format " << int(format);
            const QRect clip(101, 57, size.width() / 2, size.height() / 3);
            QImage clipped(size, format);
            clipped.fill(Qt::red);
            paintOn(clipped, clip);
            QImage outside(size, QImage::Format_ARGB32_Premultiplied);
            outside.fill(Qt::red);
            {
                QPainter painter(&outside);
                painter.drawImage(clip.topLeft(), expected.copy(clip));
            }
            EXPECT_TRUE(clipped.convertToFormat(QImage::Format_ARGB32_Premultiplied) == outside)
                << size.width() << "x" << size.height() << " format " << int(format) << ", clipped";
        }
    }
}

// The copies are on for the terminal's font on an unscaled picture, and a run copied equals
// the run drawn by Qt, at uneven points: characters of the first 256 (found in a table of the
// colours) and others (found by their key), alone and touching.
TEST(TerminalControlDrawing, GlyphSpritesLearnTheFontAndCopyRunsAsQtDrawsThem)
{
    QFont font = TerminalControl::BaseFont();
    font.setPixelSize(17);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.37);
    vitrine::GlyphSprites sprites;
    ASSERT_TRUE(sprites.Learn(font)) << "the copies stay off for the terminal's font";
    const QString text = QStringLiteral("SIGN ON  User . . . . QSECOFR  Mañana {x} [0] |a| ___ ~^` € Ω ═══ ▒▒");
    const QRgb colour = qRgb(0, 255, 0);
    const QRgb background = qRgb(0, 0, 0);
    for (const QPointF origin : {QPointF(3.0, 20.0), QPointF(7.31, 25.77), QPointF(11.5, 30.02)}) {
        QImage byQt(900, 48, QImage::Format_ARGB32_Premultiplied);
        byQt.fill(background);
        {
            QPainter painter(&byQt);
            painter.setRenderHint(QPainter::TextAntialiasing, true);
            painter.setFont(font);
            painter.setPen(QColor::fromRgba(colour));
            painter.drawText(origin, text);
        }
        QImage copied(byQt.size(), byQt.format());
        copied.fill(background);
        ASSERT_TRUE(sprites.Make(origin, text, colour, background));
        ASSERT_EQ(sprites.Draw(copied, origin, text, colour, background), vitrine::GlyphSprites::Drawn::Copied);
        EXPECT_TRUE(copied == byQt) << origin.x() << "," << origin.y();
    }
    // A pixel under a glyph that is not the background: the copy refuses.
    QImage marked(900, 48, QImage::Format_ARGB32_Premultiplied);
    marked.fill(background);
    marked.fill(qRgb(255, 0, 0));
    EXPECT_EQ(
        sprites.Draw(marked, QPointF(3.0, 20.0), text, colour, background), vitrine::GlyphSprites::Drawn::Refused);
}

// The glyph pass writes fills and glyphs in the painter's order: a fill after a glyph covers
// it, one before it lies under the glyphs that follow, as Qt's own drawing in that order
// gives; fills out of that order are refused.
TEST(TerminalControlDrawing, TheGlyphPassWritesFillsAndGlyphsInThePaintersOrder)
{
    QFont font = TerminalControl::BaseFont();
    font.setPixelSize(17);
    vitrine::GlyphSprites sprites;
    ASSERT_TRUE(sprites.Learn(font));
    const QString text = QStringLiteral("HWg");
    const QPointF origin(4.25, 21.5);
    const QRgb colour = qRgb(0, 255, 0);
    const QRgb background = qRgb(0, 0, 0);
    const QRgb red = qRgb(255, 0, 0);
    ASSERT_TRUE(sprites.Make(origin, text, colour, background));
    std::vector<vitrine::GlyphSprites::Placed> placed;
    ASSERT_EQ(sprites.Collect(origin, text, colour, background, placed), vitrine::GlyphSprites::Drawn::Copied);
    ASSERT_EQ(placed.size(), 3u);
    // A bar left of the glyphs first, one over the middle glyph after it.
    const QRect before(0, 4, 3, 20);
    const QRect over(placed[1].left, 0, placed[1].right - placed[1].left, 30);
    QImage byQt(80, 32, QImage::Format_ARGB32_Premultiplied);
    byQt.fill(background);
    {
        QPainter painter(&byQt);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.fillRect(before, QColor::fromRgba(red));
        painter.setFont(font);
        painter.setPen(QColor::fromRgba(colour));
        painter.drawText(origin, text);
        painter.fillRect(over, QColor::fromRgba(red));
    }
    const auto fill = [&](const QRect& r, size_t at) {
        return vitrine::GlyphSprites::Fill{r.left(), r.right() + 1, r.top(), r.bottom() + 1, red, at};
    };
    QImage pass(byQt.size(), byQt.format());
    ASSERT_TRUE(vitrine::GlyphSprites::FillWith(pass, background, {fill(before, 0), fill(over, 3)}, placed));
    EXPECT_TRUE(pass == byQt);
    EXPECT_FALSE(vitrine::GlyphSprites::FillWith(pass, background, {fill(over, 3), fill(before, 0)}, placed));
    EXPECT_FALSE(vitrine::GlyphSprites::FillWith(pass, background, {fill(over, 4)}, placed));
}
