/*
 * Paints the layers of the workspace diagram: a dot grid, the header and rows of each table card,
 * and the connectors between cards. Setters ignore an unchanged value; otherwise they store it,
 * ask for a paint and emit their signal, and Render later draws from the stored state and the
 * model. The two card pictures share a base that holds the node and sizes the texture by the zoom,
 * while each subclass picks the node signal that repaints it. The grid and relation layers may
 * cover just a part of the surface, so both offset their drawing by the item's position. The
 * relation layer also keeps its signal connections by relation, so that rows can come and go one
 * at a time.
 */
#include "vitrine/workspace/table_diagram_control.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "loupe/model/model_text_report.h"
#include "loupe/model/table_node.h"
#include "vitrine/toolkit/category_palette.h"
#include "vitrine/toolkit/icon_dictionary.h"
#include "vitrine/toolkit/localization_service.h"
#include "vitrine/toolkit/theme.h"
#include "vitrine/workspace/table_diagram_renderer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace vitrine {

namespace {

const QString PairSeparator = QStringLiteral(" \u2192 ");
const QString KindSeparator = QStringLiteral(" \u00B7 ");
constexpr double MarkSize = 12;
constexpr double LabelSize = 11;

// The second family is used where the first is not installed. Qt takes pixel sizes as whole
// numbers, so a fraction in the size is cut off.
QFont DiagramFont(double pixelSize, bool bold)
{
    QFont font(QStringList{QStringLiteral("Inter"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(int(pixelSize));
    font.setWeight(bold ? QFont::DemiBold : QFont::Normal);
    return font;
}

QPointF Point(loupe::DiagramPoint point)
{
    return QPointF(point.X, point.Y);
}

QString EndMark(loupe::Cardinality cardinality)
{
    return QString(loupe::RelationLink::CardinalityText(cardinality));
}

} // namespace

// The values fill the struct by position, so their order must stay that of its fields: line,
// accent, accentText, labelBackground, grid. The painters call this during each paint and keep no
// copy between paints, so a repaint is enough to pick up a new theme.
TableDiagramColours TableDiagramColours::FromTheme()
{
    const Theme& theme = Theme::Instance();
    return {theme.ColorOr("DiagramLineBrush", QColor(0x6B7A8C)), theme.ColorOr("BrandAccentBrush", QColor(0x0E9A8F)),
        theme.ColorOr("BrandOnAccentBrush", QColor(0xFFFFFF)), theme.ColorOr("DiagramLabelBrush", QColor(0xFFFFFF)),
        theme.ColorOr("DiagramGridColor", QColor(0x8A99AA))};
}

DiagramCanvasControl::DiagramCanvasControl(QQuickItem* parent)
    : PaintedControl(parent)
{
    setAntialiasing(false);
    connect(&Theme::Instance(), &Theme::resourcesChanged, this, [this] { update(); });
    // Placed over the part of the surface in view: a move shows another part.
    connect(this, &QQuickItem::xChanged, this, [this] { update(); });
    connect(this, &QQuickItem::yChanged, this, [this] { update(); });
}

void DiagramCanvasControl::Render(QPainter& painter, const QSizeF& size) const
{
    if (size.width() <= 0 || size.height() <= 0)
        return;
    QColor colour = TableDiagramColours::FromTheme().grid;
    // Replaces the alpha of the theme's colour and does not multiply it: a half-transparent brush
    // ends up with the same opacity as a solid one.
    colour.setAlphaF(float(DotOpacity));
    // The dots stand in the surface's own units; the control may cover only a part of it,
    // from its position on.
    const int left = int(std::floor(x()));
    const int top = int(std::floor(y()));
    // Rounds up to the next multiple of the spacing, but never below one spacing, so the surface's
    // row 0 and column 0 hold no dots. From 40 it gives (40 + 15) / 16 * 16 = 48, from 48 it stays
    // at 48, and from -5 it gives 16.
    const auto first
        = [](int from) { return from < DotSpacing ? DotSpacing : (from + DotSpacing - 1) / DotSpacing * DotSpacing; };
    // The loops count in surface units and the subtraction turns them into the control's own: with
    // the control at x = 40 the dot at 48 is drawn at 8. This keeps the dots in place on the
    // surface while the control moves over it.
    for (int dotX = first(left); dotX < left + size.width(); dotX += DotSpacing)
        for (int dotY = first(top); dotY < top + size.height(); dotY += DotSpacing)
            painter.fillRect(QRect(dotX - left, dotY - top, 1, 1), colour);
}

TableNodePictureControl::TableNodePictureControl(QQuickItem* parent)
    : PaintedControl(parent)
{
    connect(&Theme::Instance(), &Theme::resourcesChanged, this, [this] { update(); });
}

QObject* TableNodePictureControl::Node() const
{
    return m_node.data();
}

// An object of another type casts to null and so clears the picture, just as a null does. The node
// is not owned: the guarded pointer turns null by itself when the node is destroyed, which is why
// the renderers test it.
void TableNodePictureControl::SetNode(QObject* node)
{
    auto* table = qobject_cast<loupe::TableNode*>(node);
    if (table == m_node)
        return;
    // Must come before the handle is overwritten, or the old node would go on repainting this
    // control. On the first call the handle is empty and disconnecting it does nothing.
    disconnect(m_watch);
    m_node = table;
    if (table != nullptr)
        m_watch = Watch(*table);
    update();
    emit nodeChanged();
}

void TableNodePictureControl::SetZoom(double zoom)
{
    // NaN has to be caught before the clamp, which would let it through, and NaN also never equals
    // the stored zoom. The comparison below uses the clamped value, so going from 5 to 9 is no
    // change: both are 4.
    zoom = std::isfinite(zoom) ? std::clamp(zoom, LeastZoom, MostZoom) : 1.0;
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    Resize();
    emit zoomChanged();
}

void TableNodePictureControl::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    PaintedControl::geometryChange(newGeometry, oldGeometry);
    // A mere move keeps the texture as it is; only a new size calls for another one.
    if (newGeometry.size() != oldGeometry.size())
        Resize();
}

// The picture at the size shown; the painter keeps the item's own units.
void TableNodePictureControl::Resize()
{
    // Rounded up so that the texture is not smaller than the area shown: a width of 150.5 at zoom
    // 1.5 is 225.75 and takes 226 pixels.
    setTextureSize(QSize(int(std::ceil(width() * m_zoom)), int(std::ceil(height() * m_zoom))));
    update();
}

TableNodeRowsControl::TableNodeRowsControl(QQuickItem* parent)
    : TableNodePictureControl(parent)
{
}

QMetaObject::Connection TableNodeRowsControl::Watch(loupe::TableNode& node)
{
    // SetNode keeps the returned handle to end the connection when the node changes. Naming this
    // control as the context also ends it when the control is destroyed first.
    return connect(&node, &loupe::TableNode::visibleRowsChanged, this, [this] { update(); });
}

void TableNodeRowsControl::SetHoveredRow(int row)
{
    // The row is not checked against the node's rows: an index that matches none, such as -1,
    // simply shades nothing in Render.
    if (row == m_hoveredRow)
        return;
    m_hoveredRow = row;
    update();
    emit hoveredRowChanged();
}

void TableNodeRowsControl::Render(QPainter& painter, const QSizeF& size) const
{
    const loupe::TableNode* node = Table();
    if (node == nullptr || size.isEmpty())
        return;
    const Theme& theme = Theme::Instance();
    QColor separator = theme.ColorOr("ThemeBorderBrush", QColor(0xD5DCE3));
    separator.setAlphaF(float(SeparatorOpacity));
    const QColor hovered = theme.ColorOr("ThemeSubtleBrush", QColor(0xEEF2F5));
    const QColor text = theme.ColorOr("ThemeTextBrush", QColor(0x1F2A36));
    const QColor muted = theme.ColorOr("ThemeMutedTextBrush", QColor(0x6B7A8C));
    QFont nameFont(theme.MonoFamily());
    nameFont.setPixelSize(int(NamePixels));
    QFont keyFont = nameFont;
    keyFont.setWeight(QFont::DemiBold);
    QFont typeFont(theme.MonoFamily());
    typeFont.setPixelSize(int(TypePixels));
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF keyMetrics(keyFont);
    const QFontMetricsF typeMetrics(typeFont);
    // Looked up once for the whole paint. Without the icon the key rows still show their bold
    // names, and NameLeft is the same for each row, so names line up with or without a mark.
    const std::shared_ptr<const IconImage> keyMark
        = IconDictionary::Application().Lookup(QStringLiteral("IconFieldKey"));

    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const double rowHeight = loupe::TableNode::RowHeight;
    const QList<loupe::NodeRow> rows = node->VisibleRows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const loupe::NodeRow& row = rows[i];
        const double top = double(i) * rowHeight;
        // Tops only grow with the index, so the first row starting at or below the bottom edge
        // ends the loop.
        if (top >= size.height())
            break;
        if (i == m_hoveredRow)
            painter.fillRect(QRectF(1, top, size.width() - 2, rowHeight), hovered);
        // Drawn after the hover shade, which would otherwise cover the line at the row's top.
        painter.fillRect(QRectF(0, top, size.width(), 1), separator);
        if (row.IsKey() && keyMark)
            keyMark->Paint(painter, QRectF(KeyMarkLeft, top + (rowHeight - KeyMarkSize) / 2, KeyMarkSize, KeyMarkSize));

        const QString type = row.TypeText();
        const double typeWidth = typeMetrics.horizontalAdvance(type);
        // The type is placed first, from the right edge, because its width decides the room left
        // for the name. At width 200 a type 40 wide starts at 200 - 10 - 40 = 150, and the name
        // gets 150 - 6 - 26 = 118 units.
        const double typeLeft = size.width() - TypeRight - typeWidth;
        painter.setFont(typeFont);
        painter.setPen(muted);
        // Text drawn at a point stands on its baseline, so the ascent is added to the top of the
        // centred line.
        painter.drawText(QPointF(typeLeft, top + (rowHeight - typeMetrics.height()) / 2 + typeMetrics.ascent()), type);

        // The metrics must belong to the font the name is drawn in: the bolder key font is
        // measured on its own, or the cut would fall in the wrong place.
        const QFontMetricsF& metrics = row.IsKey() ? keyMetrics : nameMetrics;
        const double room = typeLeft - 6 - NameLeft;
        // A wide type in a narrow card makes the room negative; it is then taken as 0.
        const QString name = metrics.elidedText(row.Name(), Qt::ElideRight, std::max(room, 0.0));
        painter.setFont(row.IsKey() ? keyFont : nameFont);
        painter.setPen(text);
        painter.drawText(QPointF(NameLeft, top + (rowHeight - metrics.height()) / 2 + metrics.ascent()), name);
    }
}

TableNodeHeaderControl::TableNodeHeaderControl(QQuickItem* parent)
    : TableNodePictureControl(parent)
{
}

QMetaObject::Connection TableNodeHeaderControl::Watch(loupe::TableNode& node)
{
    return connect(&node, &loupe::TableNode::colorIndexChanged, this, [this] { update(); });
}

void TableNodeHeaderControl::SetTextRight(double value)
{
    if (value == m_textRight)
        return;
    m_textRight = value;
    update();
    emit textRightChanged();
}

void TableNodeHeaderControl::SetToggleShade(const QColor& colour)
{
    if (colour == m_toggleShade)
        return;
    m_toggleShade = colour;
    update();
    emit toggleShadeChanged();
}

void TableNodeHeaderControl::Render(QPainter& painter, const QSizeF& size) const
{
    const loupe::TableNode* node = Table();
    if (node == nullptr || size.isEmpty())
        return;
    const Theme& theme = Theme::Instance();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(Qt::NoPen);
    // Round above, square below: the rounded shape runs past the bottom edge.
    painter.setBrush(CategoryPalette::TintAt(node->ColorIndex()));
    painter.drawRoundedRect(QRectF(0, 0, size.width(), size.height() + Radius), Radius, Radius);
    painter.setBrush(CategoryPalette::ColorAt(node->ColorIndex()));
    painter.drawRoundedRect(
        QRectF(SwatchLeft, (size.height() - SwatchSize) / 2, SwatchSize, SwatchSize), SwatchRadius, SwatchRadius);

    QFont font(theme.FontFamily());
    font.setPixelSize(NamePixels);
    font.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(font);
    // With textRight at 150 the name has 150 - 26 = 124 units before it is cut. A textRight left
    // of the name's start counts as no room.
    const QString name = metrics.elidedText(node->Name(), Qt::ElideRight, std::max(m_textRight - NameLeft, 0.0));
    painter.setFont(font);
    painter.setPen(theme.ColorOr("ThemeTextBrush", QColor(0x1F2A36)));
    // On a whole pixel, as a text item centred in the header stands.
    painter.drawText(QPointF(NameLeft, std::round((size.height() - metrics.height()) / 2) + metrics.ascent()), name);

    // At width 200 the square runs from 200 - 4 - 22 = 174 to 196. The eye sits (22 - 14) / 2 = 4
    // units inside it on each side.
    const QRectF toggle(
        size.width() - ToggleRight - ToggleSize, (size.height() - ToggleSize) / 2, ToggleSize, ToggleSize);
    if (m_toggleShade.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_toggleShade);
        painter.drawRoundedRect(toggle, ToggleRadius, ToggleRadius);
    }
    if (const std::shared_ptr<const IconImage> eye = IconDictionary::Application().Lookup(QStringLiteral("IconView"))) {
        const double inset = (ToggleSize - EyeSize) / 2;
        eye->Paint(painter, toggle.adjusted(inset, inset, -inset, -inset));
    }
}

TableDiagramControl::TableDiagramControl(QQuickItem* parent)
    : PaintedControl(parent)
{
    // Everything here goes through Repaint and not straight to update, so that RepaintCount
    // includes it. Position counts as well as size, because Render shows the part of the surface
    // that starts at the control's position.
    connect(&Theme::Instance(), &Theme::resourcesChanged, this, &TableDiagramControl::Repaint);
    connect(this, &QQuickItem::widthChanged, this, &TableDiagramControl::Repaint);
    connect(this, &QQuickItem::heightChanged, this, &TableDiagramControl::Repaint);
    connect(this, &QQuickItem::xChanged, this, &TableDiagramControl::Repaint);
    connect(this, &QQuickItem::yChanged, this, &TableDiagramControl::Repaint);
}

void TableDiagramControl::SetRelations(ObjectListModel* relations)
{
    if (relations == m_relations)
        return;
    // Connections to lambdas can be ended only through their handles, which is why these are kept
    // in a list.
    for (const QMetaObject::Connection& connection : std::as_const(m_listSubscriptions))
        disconnect(connection);
    m_listSubscriptions.clear();
    m_relations = relations;
    if (relations != nullptr) {
        // Row by row, not the whole list again: a document cleared relation by relation would
        // subscribe the rest anew for every one of them.
        const auto inserted = [this](const QModelIndex&, int first, int last) {
            // Both ends of the range are included, and the signal comes after the insertion, so At
            // already finds the new items.
            for (int row = first; row <= last; ++row)
                Subscribe(m_relations->At(row));
            Repaint();
        };
        // Has to run before the removal, while the row numbers still lead to the leaving items;
        // afterwards they would name other rows or none. The repaint waits for rowsRemoved, when
        // the list is already shorter.
        const auto leaving = [this](const QModelIndex&, int first, int last) {
            for (int row = first; row <= last; ++row)
                Unsubscribe(m_relations->At(row));
        };
        // A reset names no rows, so everything is subscribed anew. A move keeps the same objects,
        // and subscriptions are kept by object and not by row, so only the drawing order changes
        // and a repaint will do.
        m_listSubscriptions << connect(relations, &QAbstractItemModel::rowsInserted, this, inserted)
                            << connect(relations, &QAbstractItemModel::rowsAboutToBeRemoved, this, leaving)
                            << connect(relations, &QAbstractItemModel::rowsRemoved, this, &TableDiagramControl::Repaint)
                            << connect(relations, &QAbstractItemModel::modelReset, this, [this] { Resubscribe(); })
                            << connect(relations, &QAbstractItemModel::rowsMoved, this, &TableDiagramControl::Repaint);
    }
    // Also needed for a null list: it drops the connections to the former list's relations and
    // repaints the layer without them.
    Resubscribe();
    emit relationsChanged();
}

QVariant TableDiagramControl::PreviewValue() const
{
    return m_preview ? QVariant::fromValue(*m_preview) : QVariant();
}

void TableDiagramControl::SetPreviewValue(const QVariant& value)
{
    std::optional<ConnectorPreview> preview;
    // Only a value of exactly this type is taken, with no conversion; anything else, an empty
    // QVariant included, removes the preview.
    if (value.metaType() == QMetaType::fromType<ConnectorPreview>())
        preview = value.value<ConnectorPreview>();
    if (preview == m_preview)
        return;
    m_preview = preview;
    Repaint();
    emit previewChanged();
}

void TableDiagramControl::Resubscribe()
{
    for (const QList<QMetaObject::Connection>& connections : std::as_const(m_subscriptions))
        for (const QMetaObject::Connection& connection : connections)
            disconnect(connection);
    m_subscriptions.clear();
    if (m_relations != nullptr)
        for (QObject* item : m_relations->Items())
            Subscribe(item);
    Repaint();
}

void TableDiagramControl::Subscribe(QObject* item)
{
    // The cast comes before the hash access, since the access creates an entry: objects of other
    // types leave none behind.
    auto* relation = qobject_cast<loupe::RelationLink*>(item);
    if (relation == nullptr)
        return;
    QList<QMetaObject::Connection>& connections = m_subscriptions[item];
    connections << connect(relation, &loupe::RelationLink::propertyChanged, this, &TableDiagramControl::Repaint);
    // A node shared by several relations is connected once for each, so one change of it calls
    // Repaint several times. The item's update merges such requests into one paint, while the
    // counter counts each of them.
    for (loupe::TableNode* node : {relation->FromObject(), relation->ToObject()})
        if (node != nullptr)
            connections << connect(node, &loupe::TableNode::propertyChanged, this, &TableDiagramControl::Repaint);
}

void TableDiagramControl::Unsubscribe(QObject* item)
{
    // The pointer serves only as a key here. An item that was never subscribed has no entry and is
    // passed over.
    const auto found = m_subscriptions.find(item);
    if (found == m_subscriptions.end())
        return;
    for (const QMetaObject::Connection& connection : std::as_const(*found))
        disconnect(connection);
    m_subscriptions.erase(found);
}

void TableDiagramControl::Repaint()
{
    ++m_repaints;
    update();
}

// Only the first pair is named, as in "CustomerId → Id", however many the relation has; without
// pairs the text is empty.
QString TableDiagramControl::PairLabel(const loupe::RelationLink& relation)
{
    if (relation.Pairs().isEmpty())
        return {};
    const loupe::FieldPair& pair = relation.Pairs().first();
    return pair.Left() + PairSeparator + pair.Right();
}

QString TableDiagramControl::HighlightLabel(const loupe::RelationLink& relation)
{
    const LocalizationService* texts = LocalizationService::Instance();
    const platform::LocalizedMessage kind = loupe::ModelTextReport::JoinKindText(relation.Kind());
    // Without a localization service the message's key stands in for the translated text.
    return (texts != nullptr ? texts->Translate(kind) : kind.Key()) + KindSeparator + relation.CardinalityLabel();
}

void TableDiagramControl::Render(QPainter& painter, const QSizeF& size) const
{
    painter.save();
    // Routes are in the surface's units; the control covers the part from its position on.
    painter.translate(-x(), -y());
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const RelationPaint paint{TableDiagramColours::FromTheme(), DiagramFont(MarkSize, false),
        DiagramFont(MarkSize, true), DiagramFont(LabelSize, true), QRectF(QPointF(x(), y()), size)};
    if (m_relations != nullptr)
        for (QObject* item : m_relations->Items())
            if (const auto* relation = qobject_cast<const loupe::RelationLink*>(item))
                DrawRelation(painter, *relation, paint);
    // Drawn last, so the dragged line lies over the connectors and labels.
    if (m_preview) {
        QPen pen(paint.colours.accent, PreviewWidth, Qt::CustomDashLine, Qt::FlatCap);
        // 4 on, 3 off in pixels; Qt counts dashes in pen widths.
        pen.setDashPattern({4 / PreviewWidth, 3 / PreviewWidth});
        painter.setPen(pen);
        painter.drawLine(Point(m_preview->Start()), Point(m_preview->End()));
    }
    painter.restore();
}

// Draws one connector for each route and a label for the first route only. Connector and label are
// tested against the view separately, as either can be in view without the other.
void TableDiagramControl::DrawRelation(
    QPainter& painter, const loupe::RelationLink& relation, const RelationPaint& paint) const
{
    const bool highlighted = relation.IsHighlighted();
    const QColor colour = highlighted ? paint.colours.accent : paint.colours.line;
    QPen pen(colour, highlighted ? HighlightWidth : PlainWidth, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin);
    pen.setMiterLimit(10);
    const QFont& markFont = highlighted ? paint.boldMarkFont : paint.markFont;
    const QFontMetricsF marks(markFont);
    const QFontMetricsF metrics(paint.labelFont);
    const QList<loupe::ConnectorRoute> routes = loupe::DiagramGeometry::RelationRoutes(relation);
    for (qsizetype i = 0; i < routes.size(); ++i) {
        const loupe::ConnectorRoute& route = routes[i];
        // Shaping the marks and labels of every relation cost most of a frame on big models:
        // what lies wholly outside the part in view is left out.
        QRectF bounds;
        // Each point is widened to a 2 by 2 square because uniting rectangles ignores one with no
        // width and height. Points (10, 10) and (50, 10) give bounds from (9, 9) to (51, 11),
        // which the margin of 24 widens to (-15, -15) and (75, 35).
        for (const loupe::DiagramPoint& point : route.Points())
            bounds |= QRectF(point.X, point.Y, 0, 0).adjusted(-1, -1, 1, 1);
        if (bounds.adjusted(-RouteMargin, -RouteMargin, RouteMargin, RouteMargin).intersects(paint.view)) {
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(TableDiagramRenderer::Polyline(route.Points(), false));
            // The head is filled without an outline, which would make it larger by the pen's
            // width.
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawPath(TableDiagramRenderer::Polyline(
                route.ArrowHead(loupe::DiagramGeometry::ArrowLength, loupe::DiagramGeometry::ArrowHalfWidth), true));

            painter.setPen(colour);
            painter.setFont(markFont);
            // Sets the mark beside the connector's end, on the side it leaves the card, with its
            // top 16 units above the point. For an end at (100, 50) the text starts at x = 107 on
            // the right or 85 on the left, and its top is at 34. RouteMargin has to stay larger
            // than these offsets, or marks at the view's edge would vanish.
            const auto markAt = [&](loupe::DiagramPoint point, bool right, const QString& mark) {
                const double x = right ? point.X + 7 : point.X - 15;
                painter.drawText(QPointF(x, point.Y - 16 + marks.ascent()), mark);
            };
            markAt(route.Start(), route.FromRight(), EndMark(relation.FromCardinality()));
            markAt(route.End(), route.ToRight(), EndMark(relation.ToCardinality()));
        }

        if (i == 0) {
            // The label's height is known without its text: only a label in the view's rows
            // is measured.
            const QPointF centre = Point(route.LabelPoint());
            const double boxHeight = metrics.height() + 4;
            // A box 18 high centred at y = 100 covers 91 to 109, so a view starting at 110 leaves
            // it out. Both early exits skip only the label: it is the last step of the loop, and
            // the relation's other routes are still drawn.
            if (centre.y() + boxHeight / 2 < paint.view.top() || centre.y() - boxHeight / 2 > paint.view.bottom())
                continue;
            const QString text = highlighted ? HighlightLabel(relation) : PairLabel(relation);
            // The 14 is 7 units of padding on either side and the 4 in the height is 2 above and
            // below; the text position below uses the same 7 and 2, so they must change together.
            // A text 60 wide gets a box of 74.
            const QSizeF box(metrics.horizontalAdvance(text) + 14, boxHeight);
            const QRectF rect(centre.x() - box.width() / 2, centre.y() - box.height() / 2, box.width(), box.height());
            if (!rect.intersects(paint.view))
                continue;
            painter.setPen(Qt::NoPen);
            painter.setBrush(highlighted ? paint.colours.accent : paint.colours.labelBackground);
            painter.drawRoundedRect(rect, 5, 5);
            painter.setPen(highlighted ? paint.colours.accentText : paint.colours.line);
            painter.setFont(paint.labelFont);
            painter.drawText(QPointF(rect.left() + 7, rect.top() + 2 + metrics.ascent()), text);
        }
    }
}

} // namespace vitrine
