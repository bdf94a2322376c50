/*
 * Paints a workspace model onto any QPainter, the connectors first and the table cards over them.
 * Draw moves the origin in by the margin and hands each relation and each table to a private
 * method; Measure gives the size of the same area with that margin on both sides, so a caller can
 * scale before drawing. Text is drawn and measured through one cache of fonts, which keeps
 * right-aligned and centred texts true to the widths they were placed by. The font cache is the
 * only state that lasts between calls, and a mutex guards it.
 */
#include "vitrine/workspace/table_diagram_renderer.h"

#include "loupe/model/diagram_geometry.h"
#include "loupe/model/relation_link.h"
#include "vitrine/toolkit/category_palette.h"
#include "vitrine/toolkit/localization_service.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>

namespace vitrine {

namespace {

constexpr double CardRadius = 6;
const QString PairSeparator = QStringLiteral(" \u2192 ");
const QString KeyMarkText = QStringLiteral("\u25C6");
const QString HiddenPrefix = QStringLiteral("+");
const QString ViewBadge = QStringLiteral("V");

QFont MakePaperFont(int pixels, bool bold, const QString& family)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setWeight(bold ? QFont::DemiBold : QFont::Normal);
    // Unshaped: Inter's contextual forms (a hyphen or colon between capitals, an arrow) are
    // glyphs outside its character map, which a PDF's text layer cannot name, so they would
    // drop out of copied and searched text.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// The few fonts a page uses, each made once: a report of a thousand cards draws tens of
// thousands of texts, and a font made and resolved anew for each was a good part of its time.
QFont PaperFont(double size, bool bold, const QString& family)
{
    struct Made {
        int pixels;
        bool bold;
        QString family;
        QFont font;
    };
    // Never destroyed: a font destroyed after the application object may crash the exit. A
    // picture may be drawn on another thread.
    static QMutex lock;
    static auto* made = new QList<Made>;
    // The size is cut to whole pixels and kept at 1 or more, because QFont takes no pixel size of
    // zero or less: 9.7 becomes 9 and 0.4 becomes 1. Sizes that cut to the same number share one
    // cached font.
    const int pixels = std::max(1, int(size));
    const QMutexLocker locked(&lock);
    for (const Made& font : std::as_const(*made)) {
        // The font is copied out while the lock is still held, so an append on another thread that
        // moves the list's storage cannot disturb the copy.
        if (font.pixels == pixels && font.bold == bold && font.family == family)
            return font.font;
    }
    made->append({pixels, bold, family, MakePaperFont(pixels, bold, family)});
    return made->constLast().font;
}

} // namespace

QPainterPath TableDiagramRenderer::Polyline(const QList<loupe::DiagramPoint>& points, bool closed)
{
    QPainterPath path;
    // No points give an empty path, which draws nothing.
    if (points.isEmpty())
        return path;
    path.moveTo(points.first().X, points.first().Y);
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points[i].X, points[i].Y);
    if (closed)
        path.closeSubpath();
    return path;
}

DiagramSize TableDiagramRenderer::Measure(const QList<loupe::TableNodePtr>& nodes)
{
    if (nodes.isEmpty())
        return DiagramSize(2 * Margin, 2 * Margin);
    // The cards share one width, so the largest left edge is enough and the width is added once at
    // the end. Both maxima start at 0, so the area reaches at least from the origin: a lowest card
    // at Y 100 with height 80 gives 180 + 48 = 228.
    double right = 0;
    double bottom = 0;
    for (const loupe::TableNodePtr& node : nodes) {
        right = std::max(right, node->X());
        bottom = std::max(bottom, node->Y() + node->Height());
    }
    return DiagramSize(right + loupe::TableNode::NodeWidth + 2 * Margin, bottom + 2 * Margin);
}

void TableDiagramRenderer::Draw(QPainter& painter, const loupe::WorkspaceModel& model, bool monochrome)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.translate(Margin, Margin);
    // Connectors go first because each card fills its own area with paper and so covers any line
    // that runs behind it.
    for (const loupe::RelationLinkPtr& relation : model.Relations())
        DrawRelation(painter, *relation, monochrome);
    const bool view = model.Source().Kind() == loupe::DocumentSourceKind::SqlView;
    for (const loupe::TableNodePtr& node : model.Tables())
        DrawNode(painter, *node, monochrome, view);
    // Undoes the shift by the margin and the pens, brushes and fonts the drawing left behind, so
    // the caller's painter is as it was.
    painter.restore();
}

void TableDiagramRenderer::DrawText(QPainter& painter, double x, double y, double size, const QString& text,
    const QColor& colour, bool bold, const QString& family)
{
    // Font and pen stay changed after the call, so drawing code sets its own pen again before each
    // line or shape that follows a text.
    painter.setFont(PaperFont(size, bold, family));
    painter.setPen(colour);
    painter.drawText(QPointF(x, y), text);
}

double TableDiagramRenderer::MeasureText(double size, const QString& text, bool bold, const QString& family)
{
    return QFontMetricsF(PaperFont(size, bold, family)).horizontalAdvance(text);
}

void TableDiagramRenderer::DrawNode(QPainter& painter, const loupe::TableNode& node, bool monochrome, bool markOnly)
{
    const double left = node.X();
    const double top = node.Y();
    const double right = left + loupe::TableNode::NodeWidth;
    const double bottom = top + node.Height();
    const QRectF card(left, top, right - left, bottom - top);
    // Only the paper fill here; the outline follows after the header, so that the header's colour
    // does not paint over the line.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Paper);
    painter.drawRoundedRect(card, CardRadius, CardRadius);

    // One pixel in from the left, top and right edges. The lower edge lies exactly at
    // HeaderHeight, where the first row's line is drawn.
    const QRectF header(left + 1, top + 1, right - left - 2, loupe::TableNode::HeaderHeight - 1);
    painter.fillRect(
        header, monochrome ? CategoryPalette::GreyAt(node.ColorIndex()) : CategoryPalette::TintAt(node.ColorIndex()));
    if (!monochrome)
        painter.fillRect(QRectF(left + 1, top + 1, right - left - 2, 3), CategoryPalette::ColorAt(node.ColorIndex()));

    const bool primary = node.IsPrimary();
    // The primary table differs by line width as well as by colour, so it still stands out in
    // monochrome, where the accent gives way to ink.
    painter.setPen(QPen(primary && !monochrome ? Accent : Ink, primary ? 2 : 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(card, CardRadius, CardRadius);

    DrawText(painter, left + 10, top + 22, 12, node.Name(), Ink, true);
    if (primary) {
        const LocalizationService* texts = LocalizationService::Instance();
        const QString word = QStringLiteral("Workspace.Diagram.PrimaryBadge");
        // Without a localization service the message key itself is shown.
        const QString badge = markOnly ? ViewBadge : (texts != nullptr ? texts->Get(word) : word);
        DrawText(
            painter, right - 10 - MeasureText(9, badge, true), top + 21, 9, badge, monochrome ? Muted : Accent, true);
    }
    const QList<loupe::NodeRow> rows = node.VisibleRows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const double rowTop = top + loupe::TableNode::HeaderHeight + loupe::TableNode::RowHeight * double(i);
        const double baseline = rowTop + 17;
        painter.setPen(QPen(RowLine, 0.5));
        painter.drawLine(QPointF(left + 1, rowTop), QPointF(right - 1, rowTop));
        if (rows[i].IsKey())
            DrawText(painter, left + 8, baseline, 10, KeyMarkText, monochrome ? Ink : KeyMark, true);
        DrawText(painter, left + 22, baseline, 11, rows[i].Name(), Ink, false);
        const QString type = rows[i].TypeText();
        DrawText(painter, right - 10 - MeasureText(11, type, false), baseline, 11, type, Muted, false);
    }
    // The count takes the slot after the last visible row, by the same sum as above with the row
    // index set to rows.size(). Five hidden rows read "+5"; the C locale keeps the digits the same
    // whatever the user's locale.
    if (node.HiddenRowCount() > 0)
        DrawText(painter, left + 22,
            top + loupe::TableNode::HeaderHeight + loupe::TableNode::RowHeight * double(rows.size()) + 17, 11,
            HiddenPrefix + QLocale::c().toString(node.HiddenRowCount()), Muted, false);
}

void TableDiagramRenderer::DrawRelation(QPainter& painter, const loupe::RelationLink& relation, bool monochrome)
{
    const bool highlighted = relation.IsHighlighted();
    const QColor colour = monochrome ? Ink : Muted;
    // Highlighting shows as width, and on monochrome paper also as dashes: at width 2 the pattern
    // becomes 2.5 on and 1.5 off.
    QPen pen(colour, highlighted ? 2 : 1.2);
    if (monochrome && highlighted) {
        // 5 on, 3 off in points; Qt counts dashes in pen widths.
        pen.setDashPattern({5 / pen.widthF(), 3 / pen.widthF()});
    }
    const QList<loupe::ConnectorRoute> routes = loupe::DiagramGeometry::RelationRoutes(relation);
    for (qsizetype i = 0; i < routes.size(); ++i) {
        const loupe::ConnectorRoute& route = routes[i];
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(Polyline(route.Points(), false));
        // The arrow head is filled without a pen, so no outline enlarges it.
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawPath(Polyline(route.ArrowHead(8, 4), true));
        const QColor markColour = monochrome ? Ink : Muted;
        DrawText(painter, route.Start().X + 6, route.Start().Y - 6, 10,
            QString(loupe::RelationLink::CardinalityText(relation.FromCardinality())), markColour, false);
        DrawText(painter, route.End().X - 14, route.End().Y - 6, 10,
            QString(loupe::RelationLink::CardinalityText(relation.ToCardinality())), markColour, false);
        // Only the first route carries a label, and it names the first field pair only; the
        // relation must hold at least one pair.
        if (i == 0) {
            const loupe::FieldPair& pair = relation.Pairs().first();
            const QString text = pair.Left() + PairSeparator + pair.Right();
            const double w = MeasureText(9, text, false);
            const loupe::DiagramPoint p = route.LabelPoint();
            // Clears the connector from behind the label, with 4 pixels to spare on each side: a
            // text 60 wide gets a box 68 wide and 13 high, centred on the label point's X.
            painter.fillRect(QRectF(QPointF(p.X - w / 2 - 4, p.Y - 8), QPointF(p.X + w / 2 + 4, p.Y + 5)), Paper);
            DrawText(painter, p.X - w / 2, p.Y + 2, 9, text, Muted, false);
        }
    }
}

} // namespace vitrine
