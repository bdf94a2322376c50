/*
 * Checks the application settings as an immutable record: its defaults, equality, range repair,
 * copies and text form. Settings are built by chaining With calls, each of which gives a new
 * record and leaves its receiver as it was. The With calls store what they are given, and
 * Normalize is the separate step that brings values into range. Null and empty texts count as
 * different values throughout, and so do an unset and a false optional.
 */
#include "keel/settings/app_settings.h"

#include "printers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using keel::AppSettings;

// QString's own comparison calls a null and an empty text equal, so the record's equality has to
// look at nullness as well for these expectations to hold.
TEST(AppSettings, DefaultsDistinguishTheEmptyTextFromNull)
{
    const AppSettings settings;
    // isEmpty is true for a null text too; only the isNull check on the next line tells the two
    // apart.
    EXPECT_TRUE(settings.SkippedVersion().isEmpty());
    EXPECT_FALSE(settings.SkippedVersion().isNull());
    EXPECT_TRUE(settings.AnalysisLibrary().isNull());
    EXPECT_EQ(settings.PaletteName(), QString::fromLatin1(keel::DefaultPaletteName));
    // Pins the length of the default name, "Green P1", beside the comparison with the constant.
    EXPECT_EQ(settings.PaletteName().size(), 8);
    EXPECT_FALSE(settings.GeneratorCompanion().has_value());
    EXPECT_TRUE(settings.CheckForUpdatesAtStartup());
    EXPECT_EQ(settings.UpperKeyBarVisible(), !keel::IsAndroidBuild);
    EXPECT_EQ(settings.MinimumFontSize(), keel::IsAndroidBuild ? 13.0 : 0.0);
    EXPECT_EQ(settings.WorkspaceBottomPanelHeight(), 220.0);

    // A null and an empty text are different values, so the records differ.
    EXPECT_NE(settings, settings.WithSkippedVersion(QString()));
    // The optional flag has three states, unset, false and true, and equality must keep all three
    // apart.
    EXPECT_NE(settings.WithGeneratorCompanion(false), settings);
    EXPECT_NE(settings.WithGeneratorCompanion(false), settings.WithGeneratorCompanion(true));
    EXPECT_EQ(settings, AppSettings());
    EXPECT_EQ(qHash(settings), qHash(AppSettings()));
}

// Each row stores one value through a setter and reads it back twice: from the normalised copy and
// from the record it was made from. The edge rows show that the bounds themselves are allowed.
TEST(AppSettings, NormalizeClampsTheThreeRangesAndRepairsABlankPalette)
{
    struct Case {
        const char* what;
        std::function<AppSettings(const AppSettings&)> set;
        std::function<double(const AppSettings&)> get;
        double stored;
        double normalised;
    };
    // Each helper returns a setter that holds its number by value, since the parameter is gone by
    // the time the loop calls the setter.
    const auto zoom = [](double v) { return [v](const AppSettings& s) { return s.WithZoom(v); }; };
    const auto font = [](double v) { return [v](const AppSettings& s) { return s.WithMinimumFontSize(v); }; };
    const auto factor = [](double v) { return [v](const AppSettings& s) { return s.WithReservedFactor(v); }; };
    const auto getZoom = [](const AppSettings& s) { return s.Zoom(); };
    const auto getFont = [](const AppSettings& s) { return s.MinimumFontSize(); };
    const auto getFactor = [](const AppSettings& s) { return s.ReservedFactor(); };
    // clang-format off
    const Case cases[] = {
        {"zoom below", zoom(0.5), getZoom, 0.5, 1},        {"zoom above", zoom(7), getZoom, 7, 6},
        {"zoom low edge", zoom(1), getZoom, 1, 1},         {"zoom high edge", zoom(6), getZoom, 6, 6},
        {"font below", font(-3), getFont, -3, 0},          {"font above", font(60), getFont, 60, 48},
        {"font low edge", font(0), getFont, 0, 0},         {"font high edge", font(48), getFont, 48, 48},
        {"factor below", factor(0.2), getFactor, 0.2, 0.5}, {"factor low edge", factor(0.5), getFactor, 0.5, 0.5},
        {"factor high edge", factor(1), getFactor, 1, 1},  {"factor above", factor(1.5), getFactor, 1.5, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        const AppSettings stored = c.set(AppSettings());
        // Exact comparison of doubles is fine here: a value either passes unchanged or becomes the
        // bound itself, as zoom 7 becomes 6.
        EXPECT_EQ(c.get(stored.Normalize()), c.normalised) << c.what;
        EXPECT_EQ(c.get(stored), c.stored) << c.what << ": the receiver must not change";
    }

    // A palette name that is null or only blanks falls back to the default. A name with other
    // characters is kept as it stands, with the blanks around it.
    EXPECT_EQ(
        AppSettings().WithPaletteName(QStringLiteral("   ")).Normalize().PaletteName(), AppSettings().PaletteName());
    EXPECT_EQ(AppSettings().WithPaletteName(QString()).Normalize().PaletteName(), AppSettings().PaletteName());
    EXPECT_EQ(
        AppSettings().WithPaletteName(QStringLiteral(" Amber ")).Normalize().PaletteName(), QStringLiteral(" Amber "));

    // Only those four are checked: an out-of-range enumeration and workspace size pass.
    const AppSettings odd = AppSettings()
                                .WithTheme(keel::ThemeChoice(7))
                                .WithWorkspaceLeftPanelWidth(5)
                                .WithZoom(9)
                                .WithPaletteName(QStringLiteral(""));
    // Zoom 9 and the empty palette name are repaired in the first pass, so a second pass must find
    // nothing left to change.
    const AppSettings once = odd.Normalize();
    EXPECT_EQ(once.Theme(), keel::ThemeChoice(7));
    EXPECT_EQ(once.WorkspaceLeftPanelWidth(), 5.0);
    EXPECT_EQ(once.Normalize(), once);
}

TEST(AppSettings, CopiesAreIndependent)
{
    const AppSettings original = AppSettings().WithAnalysisLibrary(QStringLiteral("QGPL"));
    const AppSettings clone = original.Clone();
    EXPECT_EQ(clone, original);
    // If the copies shared their state, 2.5 would show up in the clone or in the original.
    const AppSettings zoomed = clone.WithZoom(2.5);
    EXPECT_EQ(original.Zoom(), 1.0);
    EXPECT_EQ(clone.Zoom(), 1.0);
    EXPECT_EQ(zoomed.Zoom(), 2.5);
    EXPECT_NE(zoomed, original);
}

// The start, a stretch of the middle and the end of the text are compared, which fixes the order
// there without spelling out the whole record.
TEST(AppSettings, TextFormListsEveryPropertyInDeclaredOrder)
{
    const QString text = AppSettings().WithAnalysisLibrary(QStringLiteral("QGPL")).ToString();
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("AppSettings { Language = 0, MemberAnalysisMode = 0, AnalysisLibrary = QGPL, "
                                       "AnalysisSourceFile = null, PaletteName = Green P1, ")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Zoom = 1, ReservedText = null, TransferHostFileKind = 0")));
    EXPECT_TRUE(text.endsWith(
        QStringLiteral("UpdatePublicKeyPem = null, UpdateManifestAddress = null, ProductWebAddress = null }")));
    // Each property writes one " = ", so this counts the properties. Adding one to the record
    // means raising the number; a value that held " = " itself would upset the count.
    EXPECT_EQ(text.count(QStringLiteral(" = ")), 50);
}
