// The voice indicator drawn into pictures by its one paint routine: every instance has the same
// layout, listening holds the level up and turns the glow amber, levels above 1 draw without an
// out-of-range colour, small sizes draw nothing, and out of a scene the clock stands still.

#include "vitrine/voice/voice_orb.h"

#include "qml_harness.h"

#include <testsupport/tasks.h>

#include <QQuickWindow>

#include <gtest/gtest.h>

#include <cmath>

using namespace std::chrono_literals;
using pilot::HandsFreeState;
using vitrine::VoiceOrb;

namespace {

std::unique_ptr<VoiceOrb> MakeOrb(HandsFreeState state, double level, int ticks, double size = 280)
{
    auto orb = std::make_unique<VoiceOrb>();
    orb->setSize(QSizeF(size, size));
    orb->SetState(state);
    orb->SetLevel(level);
    for (int i = 0; i < ticks; ++i)
        orb->OnTick();
    return orb;
}

// The mean colour of the pixels between two distances from the picture's centre.
struct Mean {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 0;
};

Mean MeanInRing(const QImage& image, double inner, double outer)
{
    Mean mean;
    int count = 0;
    const double cx = image.width() / 2.0;
    const double cy = image.height() / 2.0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d < inner || d > outer)
                continue;
            const QColor c = image.pixelColor(x, y);
            mean.red += c.red();
            mean.green += c.green();
            mean.blue += c.blue();
            mean.alpha += c.alpha();
            ++count;
        }
    }
    if (count > 0) {
        mean.red /= count;
        mean.green /= count;
        mean.blue /= count;
        mean.alpha /= count;
    }
    return mean;
}

bool AllTransparent(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).alpha() != 0)
                return false;
        }
    }
    return true;
}

// Qt's warnings while the scope lasts (an out-of-range colour is one).
class WarningRecorder {
public:
    WarningRecorder()
    {
        s_warnings.clear();
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type != QtDebugMsg && type != QtInfoMsg)
                s_warnings.append(message);
        });
    }
    ~WarningRecorder() { qInstallMessageHandler(m_previous); }
    WarningRecorder(const WarningRecorder&) = delete;
    WarningRecorder& operator=(const WarningRecorder&) = delete;
    QStringList Warnings() const { return s_warnings; }

private:
    static inline QStringList s_warnings;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

TEST(VoiceOrb, EveryInstanceDrawsTheSameLayout)
{
    const auto first = MakeOrb(HandsFreeState::Idle, 0, 0);
    const auto second = MakeOrb(HandsFreeState::Idle, 0, 0);
    EXPECT_EQ(first->Particles(), second->Particles());
    EXPECT_EQ(first->Links(), second->Links());
    ASSERT_FALSE(first->Links().isEmpty());
    int accents = 0;
    for (const vitrine::VoiceOrbParticle& p : first->Particles()) {
        EXPECT_NEAR(p.X * p.X + p.Y * p.Y + p.Z * p.Z, 1.0, 1e-9);
        EXPECT_GE(p.Size, 1.1);
        EXPECT_LT(p.Size, 3.0);
        accents += p.IsAccent ? 1 : 0;
    }
    // About 14 in a hundred are accents; a generator read wrongly gives none or all.
    EXPECT_GT(accents, 5);
    EXPECT_LT(accents, 50);
    for (const auto& [i, j] : first->Links()) {
        const vitrine::VoiceOrbParticle& p = first->Particles()[size_t(i)];
        const vitrine::VoiceOrbParticle& q = first->Particles()[size_t(j)];
        EXPECT_LT(i, j);
        EXPECT_GT(p.X * q.X + p.Y * q.Y + p.Z * q.Z, VoiceOrb::LinkDotProduct);
    }

    // The same ticks draw the same pixels, and something is drawn.
    for (int i = 0; i < 30; ++i) {
        first->OnTick();
        second->OnTick();
    }
    const QImage a = first->RenderToImage();
    const QImage b = second->RenderToImage();
    EXPECT_EQ(a.size(), QSize(280, 280));
    EXPECT_EQ(a, b);
    EXPECT_FALSE(AllTransparent(a));
}

TEST(VoiceOrb, ListeningHoldsTheLevelUpAndTurnsTheGlowAmber)
{
    auto idle = MakeOrb(HandsFreeState::Idle, 0, 0);
    auto listening = MakeOrb(HandsFreeState::Listening, 0, 0);
    double idleLow = 1;
    double idleHigh = 0;
    for (int i = 0; i < 400; ++i) {
        idle->OnTick();
        listening->OnTick();
        EXPECT_GE(listening->TargetLevel(), 0.22 - 1e-9) << i;
        if (i >= 100) {
            EXPECT_GE(listening->SmoothedLevel(), 0.21) << i;
        }
        idleLow = std::min(idleLow, idle->TargetLevel());
        idleHigh = std::max(idleHigh, idle->TargetLevel());
    }
    // Without input the idle orb breathes around 0.05.
    EXPECT_GT(idleLow, 0.05 - 0.04);
    EXPECT_LT(idleHigh, 0.05 + 0.04);
    EXPECT_EQ(listening->GlowColor(), VoiceOrb::Amber);
    EXPECT_EQ(idle->GlowColor(), VoiceOrb::DeepTeal);

    // The glow beyond the rings: amber is red over blue, teal blue over red. The sphere's
    // radius at 280 is 54, its rings reach about 84, the glow about 105 to 125.
    const QImage listeningFrame = listening->RenderToImage();
    listeningFrame.save(testsupport::ArtifactPath(QStringLiteral("views/voice-orb-listening.png")));
    const Mean amber = MeanInRing(listeningFrame, 88, 102);
    const Mean teal = MeanInRing(idle->RenderToImage(), 88, 102);
    EXPECT_GT(amber.alpha, 10);
    EXPECT_GT(amber.red, amber.blue + 40);
    EXPECT_GT(teal.alpha, 4);
    EXPECT_GT(teal.blue, teal.red + 40);
}

TEST(VoiceOrb, LevelsAboveOneDrawWithinTheColourRange)
{
    const WarningRecorder recorder;
    for (const HandsFreeState state : {HandsFreeState::Idle, HandsFreeState::Listening, HandsFreeState::Processing}) {
        auto orb = MakeOrb(state, 40, 60);
        EXPECT_GT(orb->SmoothedLevel(), 30);
        const QImage frame = orb->RenderToImage();
        EXPECT_FALSE(AllTransparent(frame));
    }
    EXPECT_EQ(VoiceOrb::WithAlpha(VoiceOrb::Amber, 14.2).alpha(), 255);
    EXPECT_EQ(VoiceOrb::WithAlpha(VoiceOrb::Amber, -1).alpha(), 0);
    EXPECT_EQ(recorder.Warnings(), QStringList());
}

TEST(VoiceOrb, NothingIsDrawnAtFortyEightOrLess)
{
    for (const double size : {1.0, 24.0, 47.5, 48.0}) {
        const auto orb = MakeOrb(HandsFreeState::Listening, 0.5, 10, size);
        EXPECT_TRUE(AllTransparent(orb->RenderToImage())) << size;
    }
    EXPECT_FALSE(AllTransparent(MakeOrb(HandsFreeState::Listening, 0.5, 10, 60)->RenderToImage()));
    // A wide control draws in the middle of its smaller side.
    auto wide = std::make_unique<VoiceOrb>();
    wide->setSize(QSizeF(400, 40));
    EXPECT_TRUE(AllTransparent(wide->RenderToImage()));
}

TEST(VoiceOrb, OutOfASceneTheClockStandsStill)
{
    testsupport::QmlHarness harness;
    auto orb = MakeOrb(HandsFreeState::Listening, 0, 0);
    EXPECT_FALSE(orb->IsAnimating());
    orb->setParentItem(harness.Window().contentItem());
    EXPECT_TRUE(orb->IsAnimating());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return orb->Time() > 0.1; }, 5s));

    orb->setParentItem(nullptr);
    EXPECT_FALSE(orb->IsAnimating());
    const double stopped = orb->Time();
    const double level = orb->SmoothedLevel();
    testsupport::WaitUntil([] { return false; }, 200ms);
    EXPECT_EQ(orb->Time(), stopped);
    EXPECT_EQ(orb->SmoothedLevel(), level);

    // Back in a scene, it moves on from where it stood.
    orb->setParentItem(harness.Window().contentItem());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return orb->Time() > stopped; }, 5s));
    orb->setParentItem(nullptr);
}
