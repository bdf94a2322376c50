/*
 * Turns a call tree into a picture of boxes joined by lines, for a live control and for a PNG. A
 * layout is computed once per tree: boxes first, then the size and the connectors that look those
 * boxes up. The control and the snapshot share the same painting code, so both show the same
 * drawing. Boxes hold plain pointers to the tree's nodes, so the tree must outlive its layout; the
 * control keeps it through a shared pointer, the snapshot borrows it for one call.
 */
#include "vitrine/analysis/analysis_diagram_control.h"

#include "vitrine/toolkit/theme.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vitrine {

namespace {

const QColor FallbackAccent(0x2D7FF9);
const QColor BorderColour(0x2B333A);
const QColor LightText(0xFFFFFF);
const QColor DarkText(0x1C242A);
constexpr qreal BorderWidth = 1.4;
constexpr qreal CornerRadius = 5;
constexpr int TextPixelSize = 13;

QColor WithOpacity(QColor colour, qreal opacity)
{
    colour.setAlphaF(float(opacity));
    return colour;
}

// Sized in pixels, the same units as the box constants, so text keeps its proportion to the boxes
// whatever the font's point scaling.
QFont BoxFont()
{
    QFont font;
    font.setWeight(QFont::DemiBold);
    font.setPixelSize(TextPixelSize);
    return font;
}

} // namespace

// A null root leaves no boxes, and painting then does nothing.
AnalysisDiagramLayout::AnalysisDiagramLayout(const loupe::ProgramCallNode* root)
{
    if (root == nullptr)
        return;
    qreal cursor = Margin;
    const qreal right = LayoutNode(*root, 0, cursor);
    const int depth = root->Depth();
    // Height is one box per level plus the gaps between levels: a depth of 3 gives three box
    // heights, two gaps and both margins.
    m_size = QSizeF(right + Margin, depth * BoxHeight + (depth - 1) * (LevelPitch - BoxHeight) + 2 * Margin);
    BuildConnectors(*root);
}

// Places the subtree in post-order and returns the cursor after its last leaf. Only leaves move
// the shared cursor; a parent is centred over its children afterwards. With two leaf children
// starting at Margin, their left edges are Margin and Margin + LeafAdvance, so the parent's is
// Margin + LeafAdvance / 2.
qreal AnalysisDiagramLayout::LayoutNode(const loupe::ProgramCallNode& node, int depth, qreal& cursor)
{
    const qreal top = Margin + LevelPitch * depth;
    if (node.IsLeaf()) {
        m_boxes.append({&node, QRectF(cursor, top, BoxWidth, BoxHeight)});
        cursor += LeafAdvance;
        return cursor;
    }
    const qreal start = cursor;
    qreal result = start;
    for (const loupe::ProgramCallNode& child : node.Children())
        result = LayoutNode(child, depth + 1, cursor);
    // The node's own children by identity: a member named twice in the tree is two nodes.
    qreal left = std::numeric_limits<qreal>::max();
    qreal right = std::numeric_limits<qreal>::lowest();
    // The list also holds deeper descendants and earlier subtrees, which must not widen the span.
    for (const AnalysisDiagramBox& box : std::as_const(m_boxes)) {
        const bool own = std::any_of(node.Children().cbegin(), node.Children().cend(),
            [&box](const loupe::ProgramCallNode& child) { return &child == box.node; });
        if (!own)
            continue;
        left = std::min(left, box.rect.left());
        right = std::max(right, box.rect.right());
    }
    // The limits start inverted, so this holds only when no child box was found; the node then
    // takes the place of a single box at the start.
    if (left > right) {
        left = start;
        right = start + BoxWidth;
    }
    m_boxes.append({&node, QRectF((left + right) / 2 - BoxWidth / 2, top, BoxWidth, BoxHeight)});
    return result;
}

// Needs every box placed already, because it finds both ends of each line through BoxOf.
void AnalysisDiagramLayout::BuildConnectors(const loupe::ProgramCallNode& node)
{
    const QRectF parent = BoxOf(&node);
    for (const loupe::ProgramCallNode& child : node.Children()) {
        const QRectF box = BoxOf(&child);
        m_connectors.append(
            QLineF(parent.left() + parent.width() / 2, parent.bottom(), box.left() + box.width() / 2, box.top()));
        BuildConnectors(child);
    }
}

QRectF AnalysisDiagramLayout::BoxOf(const loupe::ProgramCallNode* node) const
{
    for (const AnalysisDiagramBox& box : m_boxes)
        if (box.node == node)
            return box.rect;
    // An unknown node yields a null rectangle.
    return {};
}

QColor AnalysisDiagramLayout::AccentColor()
{
    const QColor accent = Theme::Instance().color(QStringLiteral("SystemAccentColor"));
    return accent.isValid() ? accent : FallbackAccent;
}

void AnalysisDiagramLayout::Paint(QPainter& painter, const QSizeF& size, const QColor& fill) const
{
    if (m_boxes.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // An invalid colour means no background, leaving what is already on the painter.
    if (fill.isValid())
        painter.fillRect(QRectF(QPointF(0, 0), size), fill);
    const QColor accent = AccentColor();
    const QColor strong = WithOpacity(accent, 0.88);
    const QColor tint = WithOpacity(accent, 0.18);
    const QPen solid(BorderColour, BorderWidth, Qt::SolidLine);
    QPen dashed = solid;
    dashed.setStyle(Qt::DashLine);

    painter.setPen(solid);
    painter.setBrush(Qt::NoBrush);
    for (const QLineF& line : m_connectors)
        painter.drawLine(line);

    const QFont font = BoxFont();
    painter.setFont(font);
    const QLocale locale;
    for (const AnalysisDiagramBox& box : m_boxes) {
        const bool leaf = box.node->IsLeaf();
        // A dashed outline marks a member whose source is not available.
        painter.setPen(box.node->SourceAvailable() ? solid : dashed);
        painter.setBrush(leaf ? tint : strong);
        painter.drawRoundedRect(box.rect, CornerRadius, CornerRadius);
        // Dark text suits the pale tint of leaves, white the nearly opaque accent of inner nodes.
        painter.setPen(leaf ? DarkText : LightText);
        // Centred on the box, neither clipped nor cut short.
        painter.drawText(box.rect, Qt::AlignCenter | Qt::TextDontClip, box.node->Name());
    }
    painter.restore();
}

AnalysisDiagramControl::AnalysisDiagramControl(QQuickItem* parent)
    : PaintedControl(parent)
{
    // The accent is read at each paint, so a theme change needs a repaint but no new layout.
    connect(&Theme::Instance(), &Theme::resourcesChanged, this, [this] { update(); });
}

QVariant AnalysisDiagramControl::RootValue() const
{
    return m_root ? QVariant::fromValue(AnalysisDiagramTree{m_root}) : QVariant();
}

// A value of any other type, an empty one included, clears the diagram.
void AnalysisDiagramControl::SetRootValue(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<AnalysisDiagramTree>())
        SetTree(value.value<AnalysisDiagramTree>().root);
    else
        SetTree(nullptr);
}

void AnalysisDiagramControl::SetRoot(std::optional<loupe::ProgramCallNode> root)
{
    SetTree(root ? std::make_shared<const loupe::ProgramCallNode>(std::move(*root)) : nullptr);
}

void AnalysisDiagramControl::SetTree(std::shared_ptr<const loupe::ProgramCallNode> root)
{
    // Compares by content too, since SetRoot wraps each tree in a new pointer; an equal tree keeps
    // the current layout and emits nothing.
    if (root == m_root || (root && m_root && *root == *m_root))
        return;
    m_root = std::move(root);
    // Built from the stored tree, not the caller's, so the node pointers stay valid as long as
    // m_root is held.
    m_layout = AnalysisDiagramLayout(m_root.get());
    setImplicitSize(m_layout.Size().width(), m_layout.Size().height());
    update();
    emit rootChanged();
}

void AnalysisDiagramControl::SetFill(const QColor& fill)
{
    if (fill == m_fill)
        return;
    m_fill = fill;
    update();
    emit fillChanged();
}

void AnalysisDiagramControl::Render(QPainter& painter, const QSizeF& size) const
{
    m_layout.Paint(painter, size, m_fill);
}

// Gives no image for a missing root, a root without calls, a drawing wider than the maximum, or a
// failed encoding.
std::optional<loupe::DocumentImage> AnalysisDiagramSnapshot::RenderPng(
    const std::optional<loupe::ProgramCallNode>& root)
{
    if (!root || root->IsLeaf())
        return std::nullopt;
    const AnalysisDiagramLayout layout(&*root);
    // Rounded up so a fractional edge is not cut off: 412.3 becomes 413.
    const int width = int(std::ceil(layout.Size().width()));
    const int height = int(std::ceil(layout.Size().height()));
    if (width < 1 || height < 1 || width > MaximumWidth)
        return std::nullopt;
    const QImage image = PaintedImage::Render(QSize(width, height),
        [&](QPainter& painter) { layout.Paint(painter, QSizeF(width, height), QColor(Qt::white)); });
    QByteArray png = PaintedImage::EncodePng(image);
    if (png.isEmpty())
        return std::nullopt;
    return loupe::DocumentImage(std::move(png), width, height);
}

} // namespace vitrine
