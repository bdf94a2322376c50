/*
 * Pins the colours of the application themes in two layers. The plain tests call the theme
 * functions directly and compare what they return with fixed colours, key counts and contrast
 * limits. The fixture tests switch the live theme and read it back through the shared Theme
 * instance, the application palette or a bound QML item. Because that instance is shared by the
 * process, the fixture puts theme 0 back after each test. The last test joins theme and brand
 * colours in one list and measures text against background.
 */
#include "vitrine/shell/application.h"
#include "vitrine/toolkit/app_themes.h"
#include "vitrine/toolkit/theme.h"

#include <QGuiApplication>
#include <QPalette>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace vitrine;

namespace {

// Opaque colours print as #RRGGBB and others as #AARRGGBB, so a lost or unexpected alpha shows up
// as a different string: #E8050A12 against #050A12.
QString Hex(const QColor& color)
{
    return color.isValid() ? color.name(color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb).toUpper()
                           : QStringLiteral("(none)");
}

// The first match wins. An unknown key gives an invalid colour, which Hex prints as (none), so a
// missing resource fails its comparison with a readable text.
QColor Resource(const QList<ThemeResource>& resources, const QString& key)
{
    for (const ThemeResource& resource : resources) {
        if (resource.key == key)
            return resource.color;
    }
    return {};
}

struct KeyColour {
    const char* key;
    const char* expected;
};

void ExpectResources(const QList<ThemeResource>& resources, std::initializer_list<KeyColour> cases, const char* theme)
{
    for (const KeyColour& c : cases)
        EXPECT_EQ(Hex(Resource(resources, QString::fromLatin1(c.key))), QString::fromLatin1(c.expected))
            << theme << " " << c.key;
}

} // namespace

TEST(AppThemes, MixKeepsTheFirstAlphaAndRoundsHalvesToEven)
{
    struct Case {
        QColor a;
        QColor b;
        double t;
        QColor expected;
    };
    // Mixing moves each channel from a towards b by t and keeps the alpha of a. In the 0x80102030
    // row red is 16 + (255 - 16) * 0.5 = 135.5, which rounds to the even 136, 0x88, while alpha
    // stays 0x80 although the second colour is opaque. In the last row red is 53 + 202 * 0.18 =
    // 89.36, giving 0x59.
    const Case cases[] = {
        {QColor(1, 2, 3), QColor(2, 3, 4), 0.5, QColor(2, 2, 4)}, // 1.5 -> 2, 2.5 -> 2, 3.5 -> 4
        {QColor(10, 20, 30), QColor(200, 100, 0), 0.0, QColor(10, 20, 30)},
        {QColor(10, 20, 30), QColor(200, 100, 0), 1.0, QColor(200, 100, 0)},
        {QColor::fromRgba(0x80102030), QColor(255, 255, 255), 0.5, QColor::fromRgba(0x80889098)},
        {QColor(0x35D6C8), AppThemes::White(), 0.18, QColor(0x59DDD2)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(AppThemes::Mix(c.a, c.b, c.t)), Hex(c.expected)) << Hex(c.a).toStdString() << " t=" << c.t;
}

TEST(AppThemes, VariantIsLightOnlyForTheme2)
{
    const std::pair<qint32, Theme::Variant> cases[] = {
        {2, Theme::Variant::Light},
        {0, Theme::Variant::Dark},
        {1, Theme::Variant::Dark},
        {3, Theme::Variant::Dark},
        {-1, Theme::Variant::Dark},
    };
    for (const auto& [index, variant] : cases)
        EXPECT_EQ(AppThemes::VariantOf(index), variant) << index;
}

TEST(AppThemes, Theme1IsTheme0WithNeutralGreysAndTheSameAccents)
{
    const AppTheme& dark = AppThemes::All()[0];
    const AppTheme& neutral = AppThemes::All()[1];
    EXPECT_NE(dark, neutral);
    // Putting the nine greys of theme 0 into theme 1 must yield theme 0 exactly, so a difference
    // in any other field, an accent for instance, breaks the equality. A new grey that differs
    // between the two themes has to join this chain.
    EXPECT_EQ(neutral.WithPage(dark.Page())
                  .WithSurface(dark.Surface())
                  .WithRaised(dark.Raised())
                  .WithInput(dark.Input())
                  .WithBorder(dark.Border())
                  .WithText(dark.Text())
                  .WithMutedText(dark.MutedText())
                  .WithSubtle(dark.Subtle())
                  .WithOverlay(dark.Overlay()),
        dark);
    EXPECT_EQ(AppThemes::ForIndex(1), neutral);
    EXPECT_EQ(AppThemes::ForIndex(7), dark);
    EXPECT_EQ(AppThemes::ForIndex(-3), dark);
    EXPECT_TRUE(dark.ToString().startsWith(QStringLiteral("AppTheme { Page = #ff070c16, Surface = #ff101a2c")));
    EXPECT_TRUE(dark.ToString().endsWith(QStringLiteral("Overlay = #e8050a12 }")));
}

TEST(AppThemes, EveryThemeWritesTheSame92KeysOnce)
{
    // Theme 0 is the reference for the key order. The first pass compares it with itself and
    // asserts its size, so later passes can index it up to 91.
    const QList<ThemeResource> first = AppThemes::Resources(AppThemes::All()[0]);
    for (const AppTheme& theme : AppThemes::All()) {
        const QList<ThemeResource> resources = AppThemes::Resources(theme);
        ASSERT_EQ(resources.size(), 92);
        QSet<QString> keys;
        int brushes = 0;
        for (qsizetype i = 0; i < resources.size(); ++i) {
            keys.insert(resources[i].key);
            EXPECT_EQ(resources[i].key, first[i].key) << "order differs at " << i;
            if (resources[i].kind == ThemeResourceKind::Brush)
                ++brushes;
        }
        EXPECT_EQ(keys.size(), 92);
        // 92 keys less 85 brushes leaves seven entries that are plain colours.
        EXPECT_EQ(brushes, 85);
    }
}

TEST(AppThemes, Theme0GivesThePlainAndMixedColours)
{
    // The tones follow from the base colours. Pressed teal is #35D6C8 at 85%: green 214 * 0.85 =
    // 181.9, so 0xB6. The wash lies 14% of the way from the page #070C16 to teal: green 12 + 202 *
    // 0.14 = 40.28, so 0x28.
    ExpectResources(AppThemes::Resources(AppThemes::All()[0]),
        {
            {"ThemePageBrush", "#070C16"},
            {"ThemeTextBrush", "#E9EEFB"},
            {"ThemeOverlayBrush", "#E8050A12"},
            {"ThemeDisabledTextBrush", "#6D727D"},
            {"ToneTeal", "#35D6C8"},
            {"ToneTealHover", "#59DDD2"},
            {"ToneTealPressed", "#2DB6AA"},
            {"ToneTealSurface", "#144548"},
            {"ToneTealWash", "#0D282F"},
            {"ToneTealSoft", "#15494B"},
            {"ToneTealMuted", "#1C6766"},
            {"ToneRed", "#F2676B"},
            {"ToneVioletHover", "#A497F4"},
            {"AccentButtonBackgroundDisabled", "#123E42"},
            {"AccentButtonBorderBrushPressed", "#2DB6AA"},
            {"AccentButtonForegroundDisabled", "#6D727D"},
            {"AccentColor", "#35D6C8"},
            {"AccentColorLight1", "#5DDED3"},
            {"AccentColorDark3", "#1D766E"},
            {"CheckBoxCheckedBackgroundPointerOver", "#59DDD2"},
            {"RadioButtonCheckedDotPressed", "#04221F"},
            {"TextBoxBackgroundPointerOver", "#151C2B"},
            {"TextBoxBorderBrushPointerOver", "#525D73"},
            {"TextBoxBorderBrushFocused", "#35D6C8"},
            {"ComboBoxBackgroundPressed", "#151C2B"},
            {"ComboBoxBorderBrushPressed", "#35D6C8"},
        },
        "theme 0");
    // The accent variants are colours, the rest brushes.
    for (const ThemeResource& resource : AppThemes::Resources(AppThemes::All()[0]))
        EXPECT_EQ(resource.kind == ThemeResourceKind::Color, resource.key.startsWith(QStringLiteral("AccentColor")))
            << resource.key.toStdString();
}

TEST(AppThemes, Theme2GivesTheLightColours)
{
    // The same steps hold from this theme's darker accent #09645D: hover takes green to 100 + 155
    // * 0.18 = 127.9, so 0x80, and pressed takes it to 100 * 0.85 = 85, 0x55.
    ExpectResources(AppThemes::Resources(AppThemes::All()[2]),
        {
            {"ThemePageBrush", "#EEF1F6"},
            {"ToneTealHover", "#35807A"},
            {"ToneTealPressed", "#08554F"},
            {"ThemeDisabledTextBrush", "#8D939C"},
            {"ThemeOverlayBrush", "#E8EEF1F6"},
        },
        "theme 2");
}

class AppliedTheme : public ::testing::Test {
protected:
    // Runs even when an assertion ends the test early, so a failure does not hand its theme to the
    // next test.
    void TearDown() override { AppThemes::Apply(0); }
    static QColor Res(const char* key) { return Theme::Instance().color(QString::fromLatin1(key)); }
};

TEST_F(AppliedTheme, ApplyWritesTheResourcesAndTheVariant)
{
    AppThemes::Apply(2);
    EXPECT_EQ(Theme::Instance().CurrentVariant(), Theme::Variant::Light);
    EXPECT_EQ(Hex(Res("ThemePageBrush")), QStringLiteral("#EEF1F6"));
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), QColor(0xEEF1F6));
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Highlight), QColor(0x09645D));

    // An index outside 0-2 applies theme 0, dark.
    AppThemes::Apply(5);
    EXPECT_EQ(Theme::Instance().CurrentVariant(), Theme::Variant::Dark);
    // Every resource of theme 0 is compared, so a value left over from theme 2 would show.
    for (const ThemeResource& resource : AppThemes::Resources(AppThemes::All()[0]))
        EXPECT_EQ(Res(resource.key.toLatin1().constData()), resource.color) << resource.key.toStdString();
}

TEST_F(AppliedTheme, SwitchingFrom0To1KeepsTheAccentShadesAndMovesTheTints)
{
    AppThemes::Apply(0);
    const QColor teal = Res("ToneTeal"), hover = Res("ToneTealHover"), pressed = Res("ToneTealPressed");
    const QColor page = Res("ThemePageBrush"), wash = Res("ToneTealWash"), disabled = Res("ThemeDisabledTextBrush");
    AppThemes::Apply(1);
    // Hover and pressed depend on the accent, which both themes share. The wash is mixed into the
    // page colour, so it moves when the page does.
    EXPECT_EQ(Res("ToneTeal"), teal);
    EXPECT_EQ(Res("ToneTealHover"), hover);
    EXPECT_EQ(Res("ToneTealPressed"), pressed);
    EXPECT_NE(Res("ThemePageBrush"), page);
    EXPECT_NE(Res("ToneTealWash"), wash);
    EXPECT_NE(Res("ThemeDisabledTextBrush"), disabled);
    // Back to 0 leaves no trace of 1.
    AppThemes::Apply(0);
    EXPECT_EQ(Res("ThemePageBrush"), page);
    EXPECT_EQ(Res("ToneTealWash"), wash);
}

TEST_F(AppliedTheme, BrandBrushesFollowTheVariantAndInkFallsBackToTheDefault)
{
    AppThemes::Apply(2);
    EXPECT_EQ(Hex(Res("BrandAccentBrush")), QStringLiteral("#0B7A6E"));
    EXPECT_EQ(Hex(Res("BrandTintBrush")), QStringLiteral("#DCF1ED"));
    AppThemes::Apply(0);
    EXPECT_EQ(Hex(Res("BrandAccentBrush")), QStringLiteral("#2FB3A2"));
    EXPECT_EQ(Res("BrandTintBrush").rgb(), QColor(0x2FB3A2).rgb());
    EXPECT_NEAR(Res("BrandTintBrush").alphaF(), 0.18, 0.001);
    // Rounded to eight bits, 0.08 would be 20/255 = 0.0784 and miss this tolerance, so the alpha
    // must be stored more finely than that.
    EXPECT_NEAR(Res("BrandWashBrush").alphaF(), 0.08, 0.001);
    EXPECT_EQ(Hex(Res("BrandInkBrush")), QStringLiteral("#040A12"));
    EXPECT_FALSE(Res("NoSuchBrush").isValid());
}

TEST_F(AppliedTheme, ASwitchRecoloursABoundItemInPlace)
{
    QQmlEngine engine;
    RegisterQmlModule(engine);
    QQmlComponent component(&engine);
    // The tone property builds its key at run time, so the test also covers lookups by a computed
    // name, which must follow a switch just as the plain property reads do.
    component.setData(R"(
        import QtQuick
        import Bridge
        Rectangle {
            color: Theme.res.ThemePageBrush
            border.color: Theme.res.BrandAccentBrush
            property color tone: Theme.res["Tone" + "Teal" + "Wash"]
            property bool dark: Theme.dark
        })",
        QUrl());
    AppThemes::Apply(0);
    std::unique_ptr<QObject> item(component.create());
    ASSERT_TRUE(item) << component.errorString().toStdString();
    EXPECT_EQ(Hex(item->property("color").value<QColor>()), QStringLiteral("#070C16"));
    EXPECT_EQ(Hex(item->property("tone").value<QColor>()), QStringLiteral("#0D282F"));
    EXPECT_TRUE(item->property("dark").toBool());

    // No event loop runs between the switch and the reads, so the bindings must have been
    // re-evaluated by the time Apply returns.
    AppThemes::Apply(2);
    EXPECT_EQ(Hex(item->property("color").value<QColor>()), QStringLiteral("#EEF1F6"));
    EXPECT_EQ(Hex(item->property("tone").value<QColor>()), Hex(Res("ToneTealWash")));
    EXPECT_EQ(item->property("border").value<QObject*>()->property("color").value<QColor>(), QColor(0x0B7A6E));
    EXPECT_FALSE(item->property("dark").toBool());
}

namespace {

// WCAG 2 relative luminance and contrast ratio.
double Luminance(const QColor& color)
{
    // Undoes the sRGB curve, a straight line near black and a power above it. Channel value 10 is
    // 0.0392 and takes the linear branch; 11 is 0.0431 and takes the power.
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.red()) + 0.7152 * channel(color.green()) + 0.0722 * channel(color.blue());
}

double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // The lighter colour is always the numerator, so argument order does not matter. The result
    // runs from 1 for equal colours to 1.05 / 0.05 = 21 for black and white.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A translucent brush as it shows over an opaque one.
QColor Over(const QColor& top, const QColor& below)
{
    // Each channel is weighted by the opacity: #2FB3A2 at 0.18 over #101A2C gives red 47 * 0.18 +
    // 16 * 0.82 = 21.58, so 22. The alpha of the lower colour is ignored, so it has to be opaque.
    const double a = top.alphaF();
    return QColor(qRound(top.red() * a + below.red() * (1 - a)), qRound(top.green() * a + below.green() * (1 - a)),
        qRound(top.blue() * a + below.blue() * (1 - a)));
}

} // namespace

// Every colour the views draw text in, on every background they draw it on, in every theme:
// at least 4.5:1 (WCAG AA for normal text). Disabled texts are exempt, as WCAG has them.
TEST(AppThemes, EveryTextColourReachesAaContrastOnItsBackgrounds)
{
    // The texts of every control, on the page, the panels, the inputs, hovered and selected rows.
    const char* const texts[] = {"ThemeTextBrush", "ThemeMutedTextBrush", "BrandAccentTextBrush"};
    const char* const grounds[] = {"ThemePageBrush", "ThemeSurfaceBrush", "ThemeRaisedBrush", "ThemeInputBrush",
        "ThemeSubtleBrush", "BrandTintBrush", "BrandWashBrush"};
    // The tones of status texts, links and warnings, on the page, the panels and the inputs.
    const char* const tones[] = {"ToneTeal", "ToneViolet", "ToneAmber", "ToneGreen", "ToneRed"};
    const char* const toneGrounds[]
        = {"ThemePageBrush", "ThemeSurfaceBrush", "ThemeRaisedBrush", "ThemeInputBrush", "ThemeSubtleBrush"};
    // Texts on the accent: buttons, the selection, list bubbles.
    const std::pair<const char*, const char*> onAccent[] = {
        {"AccentButtonForeground", "AccentButtonBackground"},
        {"AccentButtonForegroundPointerOver", "AccentButtonBackgroundPointerOver"},
        {"AccentButtonForegroundPressed", "AccentButtonBackgroundPressed"},
        {"ThemeOnAccentBrush", "AccentColor"},
        {"BrandOnAccentBrush", "BrandAccentBrush"},
        {"BrandOnAccentBrush", "BrandAccentStrongBrush"},
    };
    constexpr double Required = 4.5;
    for (qint32 index = 0; index < qint32(AppThemes::All().size()); ++index) {
        QList<ThemeResource> resources = AppThemes::Resources(AppThemes::All()[size_t(index)]);
        // Brand colours depend on the variant, not the index, so themes 0 and 1 share them.
        // Appending them lets one lookup serve both sets of keys.
        resources += Theme::BrandBrushes(AppThemes::VariantOf(index));
        const QColor surface = Resource(resources, QStringLiteral("ThemeSurfaceBrush"));
        // Contrast is defined for opaque colours, so translucent ones are first flattened over the
        // panel colour.
        const auto opaque = [&](const char* key) {
            const QColor color = Resource(resources, QString::fromLatin1(key));
            // An invalid colour reads as opaque black, so without this check a missing key could
            // pass as text on a light ground.
            EXPECT_TRUE(color.isValid()) << key;
            return color.alpha() == 255 ? color : Over(color, surface);
        };
        const auto expectReadable = [&](const char* text, const char* ground) {
            EXPECT_GE(Contrast(opaque(text), opaque(ground)), Required)
                << "theme " << index << ": " << text << " " << Hex(opaque(text)).toStdString() << " on " << ground
                << " " << Hex(opaque(ground)).toStdString();
        };
        for (const char* text : texts) {
            for (const char* ground : grounds)
                expectReadable(text, ground);
        }
        for (const char* tone : tones) {
            for (const char* ground : toneGrounds)
                expectReadable(tone, ground);
        }
        for (const auto& [text, ground] : onAccent)
            expectReadable(text, ground);
    }
}
