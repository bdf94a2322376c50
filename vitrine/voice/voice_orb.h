#pragma once
// The animated indicator of hands-free listening: a slowly turning sphere of glowing particles
// with three tilted rings, a breathing nucleus and a glow, reacting to the microphone level and
// to the hands-free state (amber while listening, faster while transcribing). Purely visual:
// two inputs, no output.
//
//   VoiceOrb { width: 280; height: 280; handsFreeState: chat.handsFreeState; level: chat.voiceLevel }
//
// The 33 ms animation clock runs only while the orb is in a scene; each tick advances the time
// by 0.033 s whatever the real time, and asks for one frame. The one paint routine also serves
// pictures (RenderToImage). Every instance has the same particle layout. UI thread only.

#include "pilot/voice/hands_free_voice_controller.h"
#include "vitrine/toolkit/painted_control.h"
#include "vitrine/vitrine_export.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <array>

class QPainterPath;

namespace vitrine {

struct VoiceOrbParticle {
    double X = 0;
    double Y = 0;
    double Z = 0;
    bool IsAccent = false;
    double Size = 0;
    double Phase = 0;
    int Band = 0;

    bool operator==(const VoiceOrbParticle&) const = default;
};

struct VoiceOrbPoint {
    double X = 0;
    double Y = 0;
    double Scale = 0;
    double Depth = 0;

    bool operator==(const VoiceOrbPoint&) const = default;
};

class VITRINE_EXPORT VoiceOrb : public PaintedControl {
    Q_OBJECT
    QML_ELEMENT
    // A pilot::HandsFreeState; the item's own "state" names its QML states.
    Q_PROPERTY(int handsFreeState READ StateValue WRITE SetStateValue NOTIFY handsFreeStateChanged)
    Q_PROPERTY(double level READ Level WRITE SetLevel NOTIFY levelChanged)

public:
    static constexpr int ParticleCount = 170;
    static constexpr int BandCount = 96;
    static constexpr int TickMilliseconds = 33;
    static constexpr double TickSeconds = 0.033;
    // The generator's seed: every instance draws the same layout.
    static constexpr unsigned SeedValue = 360;
    static constexpr double LinkDotProduct = 0.885;
    // Nothing is drawn at this size or smaller: the sphere would have no radius.
    static constexpr double SmallestDrawnSize = 48;
    static const QColor Teal;
    static const QColor DeepTeal;
    static const QColor Amber;

    explicit VoiceOrb(QQuickItem* parent = nullptr);

    pilot::HandsFreeState State() const { return m_state; }
    void SetState(pilot::HandsFreeState state);
    int StateValue() const { return static_cast<int>(m_state); }
    void SetStateValue(int value) { SetState(static_cast<pilot::HandsFreeState>(value)); }
    double Level() const { return m_level; }
    void SetLevel(double level);

    // One tick of the clock: time, levels and bands move on, one frame is asked for.
    void OnTick();

    const std::array<VoiceOrbParticle, ParticleCount>& Particles() const { return m_particles; }
    const QList<QPair<int, int>>& Links() const { return m_links; }
    const std::array<double, BandCount>& Bands() const { return m_bands; }
    // The level the last step followed (the input, or the state's own breathing).
    double TargetLevel() const { return m_targetLevel; }
    double SmoothedLevel() const { return m_smoothed; }
    double Time() const { return m_time; }
    bool IsAnimating() const { return m_timer.isActive(); }
    // The glow's and the nucleus's colour family: amber while listening, else deep teal.
    QColor GlowColor() const;

    // A colour at an opacity held to 0..1 (levels above 1 would overflow the byte).
    static QColor WithAlpha(const QColor& color, double opacity);

Q_SIGNALS:
    void handsFreeStateChanged();
    void levelChanged();

protected:
    void Render(QPainter& painter, const QSizeF& size) const override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void SeedParticles();
    void Step();
    void UpdateBands();
    VoiceOrbPoint Project(double x, double y, double z, double scale, double cx, double cy) const;
    bool IsListening() const { return m_state == pilot::HandsFreeState::Listening; }
    bool IsTranscribing() const { return m_state == pilot::HandsFreeState::Processing; }
    void DrawGlow(QPainter& painter, double cx, double cy, double radius) const;
    void DrawLinks(QPainter& painter, bool front) const;
    void DrawRings(QPainter& painter, bool front, double scale, double cx, double cy) const;
    void DrawParticles(QPainter& painter, bool front) const;
    void DrawNucleus(QPainter& painter, double cx, double cy, double radius) const;
    static QPainterPath BuildBlob(double cx, double cy, double radius, double phase, double amount);

    pilot::HandsFreeState m_state = pilot::HandsFreeState::Idle;
    double m_level = 0;
    std::array<VoiceOrbParticle, ParticleCount> m_particles{};
    QList<QPair<int, int>> m_links;
    std::array<double, BandCount> m_bands{};
    QTimer m_timer;
    double m_targetLevel = 0;
    double m_smoothed = 0;
    double m_slow = 0;
    double m_half = 0;
    double m_time = 0;
    // Moved by each frame drawn, so a picture of the control turns it as the screen would.
    mutable double m_spin = 0;
    mutable double m_tilt = 0;
    mutable std::array<VoiceOrbPoint, ParticleCount> m_points{};
};

} // namespace vitrine
