// The connection failure card over a terminal session whose connect attempt was refused by a
// loopback port nothing listens on: it shows itself with the refusal's texts, follows the
// language, and goes when the failure is dismissed.

#include "overlay_test_support.h"

#include "keel/terminal/connection_failure.h"
#include "keel/tests/terminal/telnet_test_support.h"
#include "vitrine/terminal/terminal_session_view_model.h"
#include "vitrine/toolkit/localization_service.h"

#include <testsupport/refused_port.h>
#include <testsupport/tasks.h>

using namespace overlaytest;
using vitrine::LocalizationService;
using vitrine::TerminalSessionViewModel;

// Takes one session through a failed connect and reads the card after each step: hidden at first,
// shown once the attempt has failed, retranslated when the language changes, hidden again after
// its dismiss button is pressed. The session is the state the steps share: each step builds on
// what the one before left in it.
TEST(FailureCard, ARefusedConnectShowsTitleDetailAndHintUntilDismissed)
{
    // Declared before the harness so that it is destroyed after it, since the card holds a pointer
    // to the session.
    TerminalSessionViewModel session;
    QmlHarness harness;
    QQuickItem* card = LoadOverlay(harness, "FailureCard", {{"session", QVariant::fromValue(&session)}});
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->isVisible()) << "no failure yet";

    const testsupport::RefusedPort closed;
    const quint16 port = closed.Port();
    testsupport::Run(
        session.ConnectAsync(keel::ConnectionOptions().WithHost(QStringLiteral("127.0.0.1")).WithPort(port)));
    ASSERT_TRUE(session.HasFailure());
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->property("title").toString(), Text("FailureCardTitle"));
    QQuickItem& title = Require(harness, "failureTitle");
    QQuickItem& detail = Require(harness, "failureDetail");
    QQuickItem& hint = Require(harness, "failureHint");
    EXPECT_EQ(TextOf(title), Text(keel::ConnectionFailure::RefusedTitleKey));
    EXPECT_EQ(TextOf(detail), session.FailureDetail());
    EXPECT_TRUE(TextOf(detail).contains(QString::number(port))) << TextOf(detail).toStdString();
    EXPECT_EQ(TextOf(hint), Text(keel::ConnectionFailure::RefusedHintKey));
    EXPECT_EQ(TextOf(Require(harness, "failureTechnicalDetails")), session.FailureTechnicalDetails());
    EXPECT_FALSE(session.FailureTechnicalDetails().isEmpty());
    WindowHarness::Screenshot(harness.Window(), QStringLiteral("views/failure-card.png"));

    // The failure's texts are translated when read, so the card re-reads them.
    LocalizationService::Instance()->SetLanguage(1);
    // The references were taken before the switch, so a match means that the same items changed
    // their text in place.
    EXPECT_EQ(TextOf(title), Text(keel::ConnectionFailure::RefusedTitleKey));
    EXPECT_EQ(TextOf(hint), Text(keel::ConnectionFailure::RefusedHintKey));
    EXPECT_EQ(card->property("title").toString(), Text("FailureCardTitle"));
    // The language belongs to a shared instance and would otherwise carry over into later tests.
    LocalizationService::Instance()->SetLanguage(0);
    EXPECT_EQ(TextOf(title), Text(keel::ConnectionFailure::RefusedTitleKey));

    Press(Require(harness, "failureDismiss"));
    EXPECT_FALSE(session.HasFailure());
    EXPECT_FALSE(card->isVisible());
    // The title item is only hidden and emptied, not destroyed, which is why the earlier reference
    // can still be read.
    EXPECT_EQ(TextOf(title), QString());
    testsupport::Run(session.DisposeAsync());
    EXPECT_EQ(harness.TakeWarnings(), QStringList());
}
