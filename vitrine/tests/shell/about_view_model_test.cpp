// The About window's code: version texts from the build's version strings, the copy feedback
// period, labels that follow the language, and the launcher every link goes through.

#include "vitrine/shell/about_view_model.h"
#include "vitrine/toolkit/link_launcher.h"

#include "vitrine/toolkit/localization_service.h"
#include "vitrine/update/update_check_view_model.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

using vitrine::AboutInfoItem;
using vitrine::AboutViewModel;
using vitrine::LinkLauncher;

namespace {

// One row gives a build's two version strings and the texts expected from them. The name is put
// into the trace, so a failing row can be told from the others.
struct VersionCase {
    const char* name;
    const char* informational;
    const char* numeric;
    const char* shortText;
    // This may hold characters outside ASCII, such as the middle dot. It is compared with the
    // UTF-8 bytes of the result, so the literals have to be UTF-8 too.
    const char* fullText;
};

// The short text ends before the first plus sign, so 1.4.2-rc1+abc123 gives 1.4.2-rc1. The full
// text adds the numeric version in brackets and then the metadata after a dot, but only up to a
// second plus: abc+more shows abc. With no numeric version the brackets go. With no informational
// one the numeric version stands alone, and with neither the fallback is shown.
const VersionCase VersionCases[] = {
    {"plain", "1.4.2", "1.4.2", "1.4.2", "1.4.2 (1.4.2)"},
    {"build metadata", "1.4.2-rc1+abc123", "1.4.2", "1.4.2-rc1", "1.4.2-rc1 (1.4.2) · abc123"},
    {"metadata, no numeric", "2.0.0+abc+more", "", "2.0.0", "2.0.0 · abc"},
    {"numeric only", "", "0.9.1", "0.9.1", "0.9.1"},
    {"neither", "", "", vitrine::UpdateCheckViewModel::FallbackVersionText,
        vitrine::UpdateCheckViewModel::FallbackVersionText},
};

} // namespace

TEST(AboutViewModel, VersionTextsFromTheBuildsVersionStrings)
{
    for (const VersionCase& c : VersionCases) {
        SCOPED_TRACE(c.name);
        const QString informational = QString::fromLatin1(c.informational);
        const QString numeric = QString::fromLatin1(c.numeric);
        EXPECT_EQ(AboutViewModel::ShortVersionText(informational, numeric).toStdString(), c.shortText);
        EXPECT_EQ(AboutViewModel::FullVersionText(informational, numeric).toStdString(), c.fullText);
    }
    // The toolkit text goes through the same steps: metadata is cut from the first string
    // (6.5.0+git1 gives 6.5.0), an empty first string gives way to the second, and two empty ones
    // give a pair of dashes. Called without arguments it gives the running Qt's version.
    EXPECT_EQ(AboutViewModel::ToolkitVersionText(QStringLiteral("6.5.0+git1"), QStringLiteral("6.5.0")),
        QStringLiteral("6.5.0"));
    EXPECT_EQ(AboutViewModel::ToolkitVersionText(QString(), QStringLiteral("6.4.2")), QStringLiteral("6.4.2"));
    EXPECT_EQ(AboutViewModel::ToolkitVersionText(QString(), QString()), QStringLiteral("--"));
    EXPECT_EQ(AboutViewModel::ToolkitVersionText(), QString::fromLatin1(qVersion()));

    // This build stamps its project version.
    EXPECT_EQ(AboutViewModel::ShortVersionText(),
        vitrine::UpdateCheckViewModel::ReadProgramVersion().ToString().section(QLatin1Char('.'), 0, 2));
}

TEST(AboutViewModel, RepeatedCopiesKeepTheCopiedCaptionForTwoSecondsAfterTheLast)
{
    AboutViewModel about;
    // Both captions are read through the same lookup the view model's texts use, so the checks
    // hold whatever the wording is.
    const QString copyCaption = AboutViewModel::Text(QString::fromLatin1(AboutViewModel::CopyCaptionKey));
    const QString copiedCaption = AboutViewModel::Text(QString::fromLatin1(AboutViewModel::CopiedCaptionKey));
    EXPECT_EQ(about.CopyButtonCaption(), copyCaption);
    EXPECT_FALSE(about.CopyFeedbackTimer().isActive());

    ASSERT_TRUE(about.CopyCommand()->Execute());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), about.CopyText());
    EXPECT_EQ(about.CopyButtonCaption(), copiedCaption);
    EXPECT_TRUE(about.CopyFeedbackTimer().isActive());
    EXPECT_EQ(about.CopyFeedbackTimer().interval(), 2000);

    // After 300 ms about 1700 of the 2000 ms are left. Only a restart can bring the remaining time
    // back above that, so the comparison below fails if the second copy lets the first period run
    // on.
    QTest::qWait(300);
    const int leftBefore = about.CopyFeedbackTimer().remainingTime();
    ASSERT_TRUE(about.Copy());
    EXPECT_GT(about.CopyFeedbackTimer().remainingTime(), leftBefore) << "a second copy starts the period again";
    EXPECT_EQ(about.CopyButtonCaption(), copiedCaption);

    // The tick is called by hand instead of waiting two seconds. The timer is still running here,
    // so the handler itself has to stop it as well as bring the caption back.
    about.OnCopyTimerTick();
    EXPECT_EQ(about.CopyButtonCaption(), copyCaption);
    EXPECT_FALSE(about.CopyFeedbackTimer().isActive());
    EXPECT_FALSE(about.IsCopied());
}

TEST(AboutViewModel, LabelsFollowTheLanguage)
{
    // The localization service is one shared object, so a language set here outlives this test.
    // The test expects to start in language 0 and puts it back before it ends.
    auto* localization = vitrine::LocalizationService::Instance();
    AboutViewModel about;
    const QString english = about.Items()[0].Label();
    // The view model was made before the switch, so labels fixed at construction would fail the
    // next check.
    localization->SetLanguage(1);
    EXPECT_EQ(about.Items()[0].Label(),
        vitrine::LocalizationService::Lookup(QString::fromLatin1(AboutViewModel::VersionLabelKey), 1));
    // Without this check the one above would also pass if both languages held the same text for
    // the key.
    EXPECT_NE(about.Items()[0].Label(), english);
    EXPECT_EQ(about.Items()[1].Label(), QStringLiteral("TN5250E")) << "protocol names are not translated";
    EXPECT_TRUE(about.HeadingText().startsWith(QStringLiteral("Bridge ")));
    localization->SetLanguage(0);
    EXPECT_EQ(about.Items()[0].Label(), english);

    const AboutInfoItem item(QStringLiteral("Version"), QStringLiteral("1.0"));
    EXPECT_EQ(item.ToString(), QStringLiteral("Version: 1.0"));
    EXPECT_EQ(item.WithValue(QStringLiteral("1.0")), item);
    EXPECT_NE(item.WithLabel(QStringLiteral("Versión")), item);
}

TEST(LinkLauncher, OpensOnlyAbsoluteAddressesThroughItsHandler)
{
    LinkLauncher* launcher = LinkLauncher::Instance();
    QStringList opened;
    bool accept = true;
    // The handler holds references to two locals of this test, while the launcher is shared by the
    // process. It must be replaced before the test returns, which is why the earlier handler is
    // kept.
    const LinkLauncher::Handler previous = launcher->SetHandler([&](const QUrl& address) {
        opened << address.toString();
        return accept;
    });

    EXPECT_TRUE(launcher->Open(QStringLiteral("  https://bridge-client.example/docs/  ")));
    EXPECT_TRUE(launcher->Open(QStringLiteral("mailto:support@bridge-client.example")));
    // Refused are an empty text, a relative path, a file path without a scheme, a host with a
    // space in it and an IPv6 host whose bracket is not closed. The list compared below shows that
    // none of them reached the handler.
    for (const char* text : {"", "docs/page.html", "/usr/share/doc", "https://exa mple.com/", "http://[::1"})
        EXPECT_FALSE(launcher->Open(QString::fromLatin1(text))) << text;
    EXPECT_EQ(opened,
        (QStringList{QStringLiteral("https://bridge-client.example/docs/"),
            QStringLiteral("mailto:support@bridge-client.example")}));

    // The address is valid here, so the false result is the handler's own answer passed on by the
    // launcher.
    accept = false;
    EXPECT_FALSE(launcher->Open(QStringLiteral("https://bridge-client.example/")));
    launcher->SetHandler([](const QUrl&) -> bool { throw std::runtime_error("no launcher"); });
    EXPECT_FALSE(launcher->Open(QStringLiteral("https://bridge-client.example/")))
        << "a failing handler is reported, not thrown";
    // The checks in this test are all EXPECT, which go on after a failure. An ASSERT would return
    // early and skip this line.
    launcher->SetHandler(previous);
}
