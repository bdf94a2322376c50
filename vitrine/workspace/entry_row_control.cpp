/*
 * Paints an entry's row in one pass: the check box first, then five texts from left to right, with
 * colours and fonts read from the theme at that moment. Nothing drawn is cached, so a change of
 * theme, entry or box state only has to ask for a repaint. The property setters return early on an
 * equal value; otherwise they store it, request the repaint and emit their signal.
 */
#include "vitrine/workspace/entry_row_control.h"

#include "vitrine/toolkit/theme.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace vitrine {

EntryRowTextsControl::EntryRowTextsControl(QQuickItem* parent)
    : PaintedControl(parent)
{
    connect(&Theme::Instance(), &Theme::resourcesChanged, this, [this] { update(); });
}

QObject* EntryRowTextsControl::Entry() const
{
    return m_entry.data();
}

void EntryRowTextsControl::SetEntry(QObject* entry)
{
    // An object of another type casts to null and so clears the row.
    auto* model = qobject_cast<loupe::ModelEntry*>(entry);
    if (model == m_entry)
        return;
    // Without this, a row given another entry would go on repainting for the old one.
    // Disconnecting by handle leaves the theme connection alone.
    for (const QMetaObject::Connection& connection : std::as_const(m_entrySignals))
        disconnect(connection);
    m_entrySignals.clear();
    m_entry = model;
    if (model) {
        const auto repaint = [this] { update(); };
        m_entrySignals = {connect(model, &loupe::ModelEntry::effectiveNameChanged, this, repaint),
            connect(model, &loupe::ModelEntry::keyTextChanged, this, repaint),
            connect(model, &loupe::ModelEntry::formatTextChanged, this, repaint)};
    }
    update();
    Q_EMIT entryChanged();
}

// The three box properties share checkChanged, so a change to one makes bindings on the others
// read again too.
void EntryRowTextsControl::SetChecked(bool value)
{
    if (value == m_checked)
        return;
    m_checked = value;
    update();
    Q_EMIT checkChanged();
}

void EntryRowTextsControl::SetCheckState(const QString& value)
{
    if (value == m_checkState)
        return;
    m_checkState = value;
    update();
    Q_EMIT checkChanged();
}

void EntryRowTextsControl::SetCheckFocused(bool value)
{
    if (value == m_checkFocused)
        return;
    m_checkFocused = value;
    update();
    Q_EMIT checkChanged();
}

// The box as the form's check boxes draw one: filled and ticked when checked, else an outline
// (teal with the keyboard), and the tick from (4.5, 9.5) by (7.5, 12.5) to (13.5, 6).
namespace {

// A key with the box's pointer state after it, or the key alone where the theme has none.
QColor StateColour(const Theme& theme, const char* key, const QString& state, const QColor& fallback)
{
    // The state is appended to the key: "CheckBoxCheckGlyph" with "Pressed" looks up
    // "CheckBoxCheckGlyphPressed". An empty state looks up the key itself.
    const QColor colour = theme.color(QLatin1String(key) + state);
    return colour.isValid() ? colour : theme.ColorOr(key, fallback);
}

} // namespace

void EntryRowTextsControl::DrawBox(QPainter& painter, const QSizeF& size) const
{
    const Theme& theme = Theme::Instance();
    // In a row 30 high the box's top is at (30 - 18) / 2 = 6, and the tick's points are offsets
    // from that corner.
    const QRectF box(0, (size.height() - BoxSize) / 2, BoxSize, BoxSize);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (m_checked) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(StateColour(theme, "CheckBoxCheckedBackground", m_checkState, QColor(0x1F8A8A)));
        painter.drawRoundedRect(box, BoxRadius, BoxRadius);
        QPen tick(StateColour(theme, "CheckBoxCheckGlyph", m_checkState, QColor(Qt::white)), 2);
        tick.setCapStyle(Qt::RoundCap);
        tick.setJoinStyle(Qt::RoundJoin);
        painter.setPen(tick);
        painter.setBrush(Qt::NoBrush);
        const QPointF points[]
            = {box.topLeft() + QPointF(4.5, 9.5), box.topLeft() + QPointF(7.5, 12.5), box.topLeft() + QPointF(13.5, 6)};
        painter.drawPolyline(points, 3);
    } else {
        // Keyboard focus wins over the pointer, and a pressed box without focus takes the ordinary
        // border.
        const QColor border = m_checkFocused ? theme.ColorOr("ToneTeal", QColor(0x1F8A8A))
            : m_checkState == u"PointerOver" ? theme.ColorOr("TextBoxBorderBrushPointerOver", QColor(0x8A99A8))
                                             : theme.ColorOr("ThemeBorderBrush", QColor(0xD5DCE3));
        // A pen is centred on its path, so the outline is drawn half its width inside. With a
        // border of 1.5 the path runs from 0.75 to 17.25 with radius 3.25, and the outer edge
        // lands on the 18 square with radius 4.
        const double half = BoxBorder / 2;
        painter.setPen(QPen(border, BoxBorder));
        painter.setBrush(theme.ColorOr("ThemeInputBrush", QColor(Qt::white)));
        painter.drawRoundedRect(box.adjusted(half, half, -half, -half), BoxRadius - half, BoxRadius - half);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
}

void EntryRowTextsControl::Render(QPainter& painter, const QSizeF& size) const
{
    if (size.isEmpty())
        return;
    DrawBox(painter, size);
    // The entry is held by a QPointer, so this also covers one that has been destroyed: only the
    // box is drawn.
    if (m_entry == nullptr)
        return;
    const Theme& theme = Theme::Instance();
    const QColor text = theme.ColorOr("ThemeTextBrush", QColor(0x1F2A36));
    const QColor muted = theme.ColorOr("ThemeMutedTextBrush", QColor(0x6B7A8C));
    QFont mono(theme.MonoFamily());
    mono.setPixelSize(MonoPixels);
    QFont plain(theme.FontFamily());
    plain.setPixelSize(TextPixels);
    const QFontMetricsF monoMetrics(mono);
    const QFontMetricsF plainMetrics(plain);

    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Shared by the cells below through the lambda's reference capture, so they must be called in
    // column order.
    double left = TextsLeft;
    const auto cell
        = [&](const QString& value, double width, const QFont& font, const QFontMetricsF& metrics, const QColor& pen) {
              // Limits a text to its column and to the row's right edge. In a row 250 wide the
              // name gets 200, the type starts at 238 and gets 12, and the next column would start
              // at 338, so nothing is drawn there.
              const double room = std::max(0.0, std::min(width, size.width() - left));
              if (room > 0 && !value.isEmpty()) {
                  painter.setFont(font);
                  painter.setPen(pen);
                  // drawText takes the baseline, not the top. With a line height of 16 and an
                  // ascent of 12, a row 30 high puts it at 7 + 12 = 19.
                  const double baseline = (size.height() - metrics.height()) / 2 + metrics.ascent();
                  painter.drawText(QPointF(left, baseline), metrics.elidedText(value, Qt::ElideRight, room));
              }
              // Moves on by the full column even when the text was empty or had no room, which
              // keeps the columns aligned between rows.
              left += width + Gap;
          };
    cell(m_entry->TableName() + u'.' + m_entry->FieldName(), NameWidth, mono, monoMetrics, text);
    cell(m_entry->FieldTypeText(), TypeWidth, mono, monoMetrics, muted);
    cell(m_entry->EffectiveName(), EffectiveNameWidth, mono, monoMetrics, text);
    cell(m_entry->KeyText(), KeyWidth, plain, plainMetrics, muted);
    // By now left is 528, so a row 700 wide leaves 172 for the format and one narrower than 528
    // leaves none.
    cell(m_entry->FormatText(), std::max(0.0, size.width() - left), plain, plainMetrics, muted);
}

} // namespace vitrine
