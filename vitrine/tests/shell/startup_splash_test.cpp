// The painted splash of the window's first frame: its shade is one opaque colour that must be
// what the painter blends, and its card a picture that follows the window's size.

#include "vitrine/shell/startup_splash.h"

#include "vitrine/toolkit/app_themes.h"

#include "qml_harness.h"

#include <QPainter>
#include <QQuickWindow>

#include <gtest/gtest.h>
#include <testsupport/tasks.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

using vitrine::StartupSplash;

TEST(StartupSplash, TheShadeIsWhatThePainterBlendsOverEachThemesPage)
{
    for (const auto& theme : vitrine::AppThemes::All()) {
        QImage blended(1, 1, QImage::Format_ARGB32_Premultiplied);
        blended.fill(theme.Page());
        {
            QPainter painter(&blended);
            painter.fillRect(QRect(0, 0, 1, 1), QColor::fromRgba(StartupSplash::Shade));
        }
        EXPECT_EQ(StartupSplash::ShadeOver(theme.Page()).rgb(), blended.pixel(0, 0)) << qPrintable(theme.Page().name());
    }
}

// The card stays centred on whole pixels, narrows with the window and is gone where no card fits;
// what the window shows is the shade with the card's picture over it.
TEST(StartupSplash, TheCardFollowsTheWindowsSize)
{
    QQuickWindow window;
    window.setColor(vitrine::AppThemes::ForIndex(0).Page());
    auto* splash = new StartupSplash(QStringLiteral("Bridge"), window.contentItem());
    const QRgb shade = StartupSplash::ShadeOver(window.color()).rgb();
    struct Case {
        QSize size;
        QRect card;
    };
    const Case cases[] = {
        {{900, 640}, {270, 220, 360, 200}},
        {{901, 641}, {270, 220, 361, 201}}, // half a pixel off: the whole pixels it touches
        {{300, 400}, {16, 100, 268, 200}},
        {{30, 400}, {}},
    };
    window.resize(cases[0].size);
    window.show();
    ASSERT_TRUE(testsupport::WindowHarness::Exposed(window));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.width());
        window.resize(c.size);
        splash->setSize(c.size);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return window.size() == c.size; }, 10s));
        EXPECT_EQ(splash->CardPixels(), c.card);
        EXPECT_EQ(splash->CardPicture(1).isNull(), c.card.isEmpty());
        const QImage shown = window.grabWindow();
        ASSERT_EQ(shown.size(), c.size);
        EXPECT_EQ(shown.pixel(0, 0), shade);
        EXPECT_EQ(shown.pixel(c.size.width() - 1, c.size.height() - 1), shade);
        if (!c.card.isEmpty()) {
            // White along the card's middle line, beside its mark and caption, shade beyond it.
            const int y = c.card.top() + 4;
            EXPECT_EQ(shown.pixel(c.card.center().x(), y), qRgb(255, 255, 255));
            EXPECT_EQ(shown.pixel(c.card.left() - 1, y), shade);
            EXPECT_EQ(shown.pixel(c.card.right() + 1, y), shade);
        } else {
            EXPECT_EQ(shown.pixel(c.size.width() / 2, c.size.height() / 2), shade);
        }
    }
    // A window of another colour: the shade is blended over that one.
    window.setColor(vitrine::AppThemes::ForIndex(2).Page());
    EXPECT_EQ(window.grabWindow().pixel(0, 0), StartupSplash::ShadeOver(window.color()).rgb());
}

} // namespace
