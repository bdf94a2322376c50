/*
 * Paints an animated sphere of linked particles with rings and a glowing nucleus, driven by a
 * sound level and the hands-free state. A timer that runs only while the item is in a scene
 * advances the time, smooths the level into several followers and the bands, and asks for a
 * repaint. Painting then projects the particles once and draws everything in two passes, far half
 * and near half, with the nucleus between them. Particles and links are fixed at construction; the
 * motion comes from rotation, time and the smoothed values.
 */
#include "vitrine/voice/voice_orb.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace vitrine {

namespace {

constexpr double Pi = std::numbers::pi;

// An alpha byte of value · factor, truncated and held to a byte: a level above 1 would
// otherwise give more than 255.
int AlphaByte(double value, double factor = 255.0)
{
    return std::clamp(int(value * factor), 0, 255);
}

// Alpha comes first here, while QColor takes it last.
QColor Rgba(int alpha, int red, int green, int blue)
{
    return QColor(red, green, blue, std::clamp(alpha, 0, 255));
}

// A filled circle with a radial gradient centred on it, the gradient's radius the circle's.
void FillGradientCircle(QPainter& painter, double cx, double cy, double radius, const QGradientStops& stops)
{
    if (radius <= 0)
        return;
    QRadialGradient gradient(QPointF(cx, cy), radius);
    gradient.setStops(stops);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(QPointF(cx, cy), radius, radius);
}

void FillCircle(QPainter& painter, const QPointF& centre, double radius, const QColor& color)
{
    if (radius <= 0 || color.alpha() == 0)
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(centre, radius, radius);
}

// A circle around the sphere. The radius is in units of the particle sphere, so 1.3 lies 30
// percent outside it. The tilts are angles in radians, about the x axis and then the y axis, and a
// negative speed turns the ring the other way.
struct Ring {
    double tiltA;
    double tiltB;
    double radius;
    double speed;
    bool followsBands;
    double opacity;
};

constexpr Ring Rings[] = {
    {0.42, 0, 1.3, 0.13, true, 0.6},
    {1.16, 1.1, 1.44, -0.09, false, 0.3},
    {2.05, 2.4, 1.18, 0.19, false, 0.22},
};
constexpr int RingSegments = 64;

// A small light circling the centre. Distance and size are fractions of the nucleus radius; phase
// is the starting angle, which keeps the three from moving together.
struct Satellite {
    double distance;
    double speed;
    double size;
    double phase;
};

constexpr Satellite Satellites[] = {{0.3, 0.62, 0.62, 0}, {0.42, -0.41, 0.5, 2.1}, {0.22, 0.93, 0.44, 4.3}};

} // namespace

const QColor VoiceOrb::Teal(95, 208, 232);
const QColor VoiceOrb::DeepTeal(59, 163, 180);
const QColor VoiceOrb::Amber(240, 160, 70);

VoiceOrb::VoiceOrb(QQuickItem* parent)
    : PaintedControl(parent)
{
    m_timer.setInterval(TickMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, &VoiceOrb::OnTick);
    SeedParticles();
}

void VoiceOrb::SetState(pilot::HandsFreeState state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT handsFreeStateChanged();
}

void VoiceOrb::SetLevel(double level)
{
    if (m_level == level)
        return;
    // No repaint is asked for: the next tick picks the value up. It is stored unclamped, so the
    // code that uses it has to hold its own limits.
    m_level = level;
    Q_EMIT levelChanged();
}

QColor VoiceOrb::GlowColor() const
{
    return IsListening() ? Amber : DeepTeal;
}

QColor VoiceOrb::WithAlpha(const QColor& color, double opacity)
{
    QColor result = color;
    result.setAlpha(AlphaByte(std::clamp(opacity, 0.0, 1.0)));
    return result;
}

void VoiceOrb::itemChange(ItemChange change, const ItemChangeData& value)
{
    PaintedControl::itemChange(change, value);
    if (change != ItemSceneChange)
        return;
    // In a scene the clock runs; out of one the animation's time stands still.
    if (value.window != nullptr)
        m_timer.start();
    else
        m_timer.stop();
}

// Spreads the particles evenly over the unit sphere along a spiral: heights fall in equal steps
// from 1 to -1, and each particle is turned by the golden angle (about 137.5 degrees) from the one
// before. The division by ParticleCount - 1 needs at least two particles.
void VoiceOrb::SeedParticles()
{
    constexpr double golden = 2.399963229728653;
    // A generator whose sequence the standard fixes, read as [0, 1) without a distribution
    // (whose output the standard leaves to the library).
    std::mt19937 generator(SeedValue);
    // The generator yields 32-bit values; dividing by 2^32 keeps the result below 1.
    const auto uniform = [&generator] { return double(generator()) / 4294967296.0; };
    for (int i = 0; i < ParticleCount; ++i) {
        const double y = 1.0 - (double(i) / (ParticleCount - 1)) * 2.0;
        // The radius of the sphere's cross-section at height y, which makes every position a unit
        // vector. The maximum keeps a rounding error at the poles from giving the root of a
        // negative number.
        const double r = std::sqrt(std::max(0.0, 1.0 - y * y));
        const double a = golden * i;
        VoiceOrbParticle& particle = m_particles[size_t(i)];
        particle.X = std::cos(a) * r;
        particle.Y = y;
        particle.Z = std::sin(a) * r;
        // Three draws per particle, in this order. Adding, dropping or swapping one changes the
        // look of the particles that follow.
        const double u1 = uniform();
        const double u2 = uniform();
        const double u3 = uniform();
        // About 14 percent become accents; sizes run from 1.1 to just under 3.0.
        particle.IsAccent = u1 < 0.14;
        particle.Size = 1.1 + u2 * 1.9;
        particle.Phase = u3 * Pi * 2;
        particle.Band = i % BandCount;
    }
    for (int i = 0; i < ParticleCount; ++i) {
        for (int j = i + 1; j < ParticleCount; ++j) {
            const VoiceOrbParticle& p = m_particles[size_t(i)];
            const VoiceOrbParticle& q = m_particles[size_t(j)];
            // For unit vectors the dot product is the cosine of the angle between them, so this
            // links near neighbours. Rotation leaves it unchanged, which is why the pairs are
            // found only once; j starts after i, so no pair appears twice.
            if (p.X * q.X + p.Y * q.Y + p.Z * q.Z > LinkDotProduct)
                m_links.append({i, j});
        }
    }
}

void VoiceOrb::OnTick()
{
    // A fixed step per tick, not measured time: late ticks slow the animation down instead of
    // making it jump.
    m_time += TickSeconds;
    Step();
    update();
}

void VoiceOrb::Step()
{
    const double t = m_time;
    double level = m_level;
    if (IsListening())
        level = std::max(level, std::sin(t * 5.3) * 0.14 + 0.42 + std::sin(t * 11.7) * 0.06);
    else if (level <= 0.001) {
        if (IsTranscribing())
            level = std::sin(t * 3.4) * 0.07 + 0.16 + std::sin(t * 7.1) * 0.03;
        else
            level = std::sin(t * 0.7) * 0.026 + 0.05 + std::sin(t * 1.9) * 0.011;
    }
    m_targetLevel = level;
    // Quick to rise, slow to fall: from 0 towards 1 it goes 0.4, 0.64; from 1 towards 0 it goes
    // 0.91, 0.83. The next two followers move equally fast both ways, which makes them lag behind
    // this one.
    m_smoothed += (level - m_smoothed) * (level > m_smoothed ? 0.4 : 0.09);
    m_slow += (level - m_slow) * 0.1;
    m_half += (level * 0.5 - m_half) * 0.1;
    // Comes last because the bands are computed from the new m_smoothed.
    UpdateBands();
}

void VoiceOrb::UpdateBands()
{
    const double t = m_time;
    // The level may be any number, so it is held to 0..1 before it scales the bands.
    const double a = std::clamp(m_smoothed, 0.0, 1.0);
    const double speed = IsTranscribing() ? 3.0 : 2.1;
    for (int i = 0; i < BandCount; ++i) {
        const double w1 = std::sin(t * (speed + i * 0.013) + i * 0.41);
        const double w2 = std::sin(t * speed * 0.37 - i * 0.19);
        // Two waves, each shifted to 0..1, are mixed 65 to 35; higher bands are damped by up to 45
        // percent, and 0.03 is the floor. With a = 0.5 and both waves at their peak, band 0 aims
        // at 0.95. With a = 1 it aims at 1.9, so a band is not limited to 1.
        const double target = std::max(0.03,
            a * ((w1 * 0.5 + 0.5) * 0.65 + (w2 * 0.5 + 0.5) * 0.35) * (1.0 - (double(i) / BandCount) * 0.45) * 1.9);
        double& band = m_bands[size_t(i)];
        band += (target - band) * (target > band ? 0.5 : 0.14);
    }
}

// Turns the point about the vertical axis by m_spin, then about the horizontal one by m_tilt, and
// applies perspective from a viewer 3.1 units away. On the unit sphere the nearest point (z2 = 1)
// gets factor 1.48 and depth 1, the farthest 0.76 and depth 0; depth 0.5 is the plane through the
// centre. Points must stay closer than 3.1 to the centre, or the divisor reaches zero.
VoiceOrbPoint VoiceOrb::Project(double x, double y, double z, double scale, double cx, double cy) const
{
    const double x1 = x * std::cos(m_spin) + z * std::sin(m_spin);
    const double z1 = -x * std::sin(m_spin) + z * std::cos(m_spin);
    const double y2 = y * std::cos(m_tilt) - z1 * std::sin(m_tilt);
    const double z2 = y * std::sin(m_tilt) + z1 * std::cos(m_tilt);
    const double f = 3.1 / (3.1 - z2);
    return {cx + x1 * scale * f, cy + y2 * scale * f, f, (z2 + 1) * 0.5};
}

void VoiceOrb::Render(QPainter& painter, const QSizeF& size) const
{
    const double w = size.width();
    const double h = size.height();
    const double s = std::min(w, h);
    // The radius formula gives no sphere here.
    if (s <= SmallestDrawnSize)
        return;
    const double cx = w / 2;
    const double cy = h / 2;
    // At s = 200 this gives 35.3. The divisor 2.15 leaves room for the glow, which reaches 2.13
    // radii at a smoothed level of 1 and so keeps 24 units from the nearer edges.
    const double radius = std::min(s * 0.26, (s / 2 - 24) / 2.15);
    const double t = m_time;

    // The spin adds up with each paint, while the tilt follows from the time alone. Both must be
    // set before Project is called.
    m_spin += m_smoothed * 0.01 + 0.0022 + (IsTranscribing() ? 0.011 : 0.0);
    m_tilt = std::sin(t * 0.19) * 0.3 + 0.12;
    const double scale = radius * (m_smoothed * 0.09 + 1) * (IsTranscribing() ? 0.9 : 1.0);
    // DrawLinks and DrawParticles read these points in both passes, so they are projected before
    // any drawing.
    for (int i = 0; i < ParticleCount; ++i) {
        const VoiceOrbParticle& p = m_particles[size_t(i)];
        m_points[size_t(i)] = Project(p.X, p.Y, p.Z, scale, cx, cy);
    }

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Later drawing covers earlier: the far halves go below the nucleus, the near halves above it.
    DrawGlow(painter, cx, cy, radius);
    DrawLinks(painter, false);
    DrawRings(painter, false, scale, cx, cy);
    DrawParticles(painter, false);
    DrawNucleus(painter, cx, cy, radius);
    DrawLinks(painter, true);
    DrawRings(painter, true, scale, cx, cy);
    DrawParticles(painter, true);
    painter.restore();
}

void VoiceOrb::DrawGlow(QPainter& painter, double cx, double cy, double radius) const
{
    const QColor color = GlowColor();
    const double glowRadius = radius * (m_smoothed * 0.18 + 1.95);
    // From 0.34 at rest to 0.72 at a smoothed level of 1, and then 0.97 while listening; WithAlpha
    // caps anything higher.
    const double alpha = (m_smoothed * 0.38 + 0.34) * (IsListening() ? 1.35 : 1.0);
    // The last stop has the same colour with no opacity, so the glow fades out without a visible
    // rim.
    FillGradientCircle(painter, cx, cy, glowRadius,
        {{0.0, WithAlpha(color, alpha)}, {0.34, WithAlpha(color, alpha * 0.82)}, {0.62, WithAlpha(color, alpha * 0.45)},
            {0.84, WithAlpha(color, alpha * 0.16)}, {1.0, WithAlpha(color, 0)}});
}

void VoiceOrb::DrawLinks(QPainter& painter, bool front) const
{
    for (const auto& [i, j] : m_links) {
        const VoiceOrbPoint& a = m_points[size_t(i)];
        const VoiceOrbPoint& b = m_points[size_t(j)];
        const double depth = (a.Depth + b.Depth) / 2;
        // The mean depth of both ends picks the pass, so each link is drawn in exactly one of the
        // two.
        if ((depth >= 0.5) != front)
            continue;
        QPen pen(Rgba(AlphaByte(depth * depth * 0.3 + 0.035 + m_smoothed * 0.16), 78, 178, 214), 0.7);
        painter.setPen(pen);
        painter.drawLine(QPointF(a.X, a.Y), QPointF(b.X, b.Y));
    }
}

void VoiceOrb::DrawRings(QPainter& painter, bool front, double scale, double cx, double cy) const
{
    const double t = m_time;
    for (const Ring& ring : Rings) {
        VoiceOrbPoint previous;
        // One step more than there are segments: the last point falls on the first and closes the
        // ring.
        for (int k = 0; k <= RingSegments; ++k) {
            const double phi = (double(k) / RingSegments) * Pi * 2 + t * ring.speed;
            double r = ring.radius;
            if (ring.followsBands)
                r += m_bands[size_t(int((double(k) / RingSegments) * BandCount) % BandCount)] * 0.36;
            const double u = r * std::cos(phi);
            const double sv = r * std::sin(phi);
            const double y = -sv * std::sin(ring.tiltA);
            const double v = sv * std::cos(ring.tiltA);
            const double x = u * std::cos(ring.tiltB) + v * std::sin(ring.tiltB);
            const double z = -u * std::sin(ring.tiltB) + v * std::cos(ring.tiltB);
            const VoiceOrbPoint point = Project(x, y, z, scale, cx, cy);
            if (k > 0) {
                const double depth = (previous.Depth + point.Depth) / 2;
                // Decided for each segment, so one ring can pass behind the nucleus and in front
                // of it.
                if ((depth >= 0.5) == front) {
                    // Rings lie outside the unit sphere, so depth can leave 0..1: at z = -1.44 it
                    // is -0.22 and the opacity turns negative. WithAlpha raises that to 0.
                    const double opacity
                        = std::min(1.0, ring.opacity * (depth * 0.9 + 0.16) * (m_smoothed * 1.1 + 0.5));
                    QPen pen(WithAlpha(QColor(140, 225, 246), opacity), depth * 0.9 + 0.9);
                    pen.setCapStyle(Qt::RoundCap);
                    painter.setPen(pen);
                    painter.drawLine(QPointF(previous.X, previous.Y), QPointF(point.X, point.Y));
                }
            }
            previous = point;
        }
    }
}

void VoiceOrb::DrawParticles(QPainter& painter, bool front) const
{
    const double t = m_time;
    for (int i = 0; i < ParticleCount; ++i) {
        const VoiceOrbPoint& q = m_points[size_t(i)];
        const double depth = q.Depth;
        if ((depth >= 0.5) != front)
            continue;
        const VoiceOrbParticle& p = m_particles[size_t(i)];
        const double b = m_bands[size_t(p.Band)];
        const double r = p.Size * q.Scale * (depth * 0.58 + 0.42) * (b * 1.5 + 1 + m_smoothed * 0.5) * 1.25;
        // The sine makes each particle twinkle between half and full strength, at its own phase;
        // 0.95 is the cap.
        const double a = std::min(0.95,
            (depth * depth * 0.7 + 0.14) * (0.75 + std::sin(t * 1.6 + p.Phase) * 0.25)
                * (b * 1.9 + 0.55 + m_smoothed * 0.7));
        const QPointF centre(q.X, q.Y);
        if (p.IsAccent) {
            // The faint, wider halo is painted first so that the bright core lies on top.
            FillCircle(painter, centre, r * 2.0, Rgba(AlphaByte(a, 62), 240, 150, 60));
            FillCircle(painter, centre, r, Rgba(AlphaByte(a), 255, 215, 160));
        } else {
            FillCircle(painter, centre, r * 1.45, Rgba(AlphaByte(a, 30), 95, 208, 232));
            FillCircle(painter, centre, r, Rgba(AlphaByte(a), 160, 232, 250));
        }
    }
}

void VoiceOrb::DrawNucleus(QPainter& painter, double cx, double cy, double radius) const
{
    const double t = m_time;
    const bool listening = IsListening();
    const auto pick
        = [listening](const QColor& usual, const QColor& whileListening) { return listening ? whileListening : usual; };
    // From 0.46 of the sphere's radius at rest to 0.78 when both levels are 1, with a fast flutter
    // of at most 3.2 percent.
    const double nucleusRadius = radius * (m_smoothed * 0.24 + 0.46 + m_slow * 0.08)
        * (1 + std::sin(t * 13.7) * 0.02 + std::sin(t * 23.1) * 0.012);
    const double wobble = m_half * 0.13 + 0.075 + m_smoothed * 0.09;

    FillGradientCircle(painter, cx, cy, nucleusRadius * 1.7,
        {{0.0, pick(Rgba(140, 196, 242, 252), Rgba(170, 255, 232, 188))},
            {0.3, pick(Rgba(77, 95, 208, 232), Rgba(110, 248, 176, 72))},
            {0.7, pick(Rgba(26, 59, 163, 180), Rgba(44, 214, 126, 36))},
            {1.0, pick(Rgba(0, 40, 120, 140), Rgba(0, 150, 86, 24))}});

    // The blob is not drawn through FillGradientCircle, so it needs its own test of the radius.
    if (nucleusRadius > 0) {
        QRadialGradient body(QPointF(cx, cy), nucleusRadius);
        body.setStops({{0.0, Rgba(AlphaByte(m_smoothed * 0.3 + 0.7), 255, 255, 255)},
            {0.34, pick(Rgba(143, 190, 240, 252), Rgba(170, 255, 226, 172))},
            {0.72, pick(Rgba(77, 95, 208, 232), Rgba(120, 246, 170, 66))},
            {1.0, pick(Rgba(23, 59, 163, 180), Rgba(46, 206, 118, 32))}});
        painter.setPen(Qt::NoPen);
        painter.setBrush(body);
        // Where the outline bulges past the gradient's radius, the last stop's colour carries on.
        painter.drawPath(BuildBlob(cx, cy, nucleusRadius, t * 2.4 + 4.1, wobble));
    }

    for (const Satellite& satellite : Satellites) {
        const double angle = t * satellite.speed + satellite.phase;
        // The distance swings by 22 percent either way. Satellites move flat in the picture plane
        // and take no part in the projection.
        const double dist = nucleusRadius * satellite.distance * (1 + std::sin(t * 1.9 + satellite.phase) * 0.22);
        const double r = nucleusRadius * satellite.size * (m_smoothed * 0.35 + 1);
        FillGradientCircle(painter, cx + std::cos(angle) * dist, cy + std::sin(angle) * dist, r,
            {{0.0, Rgba(AlphaByte(m_smoothed * 0.26 + 0.22), 255, 255, 255)},
                {0.5, pick(Rgba(33, 150, 230, 250), Rgba(46, 252, 198, 126))},
                {1.0, pick(Rgba(0, 95, 208, 232), Rgba(0, 240, 160, 70))}});
    }

    // The white core comes last, so the satellites do not dim it.
    FillGradientCircle(painter, cx, cy, nucleusRadius * 0.3,
        {{0.0, Rgba(AlphaByte(m_smoothed * 0.15 + 0.85), 255, 255, 255)}, {1.0, Rgba(0, 255, 255, 255)}});
}

QPainterPath VoiceOrb::BuildBlob(double cx, double cy, double radius, double phase, double amount)
{
    constexpr int points = 72;
    QPainterPath path;
    for (int k = 0; k <= points; ++k) {
        const double a = (double(k) / points) * Pi * 2;
        const double m = std::sin(2 * a + phase * 0.42) * 0.42 + std::sin(3 * a - phase * 0.31) * 0.31
            + std::sin(5 * a + phase * 0.53) * 0.19 + std::sin(7 * a - phase * 0.24) * 0.1;
        const double rho = radius * (amount * m + 1);
        const QPointF point(cx + std::cos(a) * rho, cy + std::sin(a) * rho);
        if (k == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

} // namespace vitrine
