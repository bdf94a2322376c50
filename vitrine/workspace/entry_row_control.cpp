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
    auto* model = qobject_cast<loupe::ModelEntry*>(entry);
    if (model == m_entry)
        return;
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

void EntryRowTextsControl::Render(QPainter& painter, const QSizeF& size) const
{
    if (m_entry == nullptr || size.isEmpty())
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
    double left = 0;
    const auto cell
        = [&](const QString& value, double width, const QFont& font, const QFontMetricsF& metrics, const QColor& pen) {
              const double room = std::max(0.0, std::min(width, size.width() - left));
              if (room > 0 && !value.isEmpty()) {
                  painter.setFont(font);
                  painter.setPen(pen);
                  const double baseline = (size.height() - metrics.height()) / 2 + metrics.ascent();
                  painter.drawText(QPointF(left, baseline), metrics.elidedText(value, Qt::ElideRight, room));
              }
              left += width + Gap;
          };
    cell(m_entry->TableName() + u'.' + m_entry->FieldName(), NameWidth, mono, monoMetrics, text);
    cell(m_entry->FieldTypeText(), TypeWidth, mono, monoMetrics, muted);
    cell(m_entry->EffectiveName(), EffectiveNameWidth, mono, monoMetrics, text);
    cell(m_entry->KeyText(), KeyWidth, plain, plainMetrics, muted);
    cell(m_entry->FormatText(), std::max(0.0, size.width() - left), plain, plainMetrics, muted);
}

} // namespace vitrine
