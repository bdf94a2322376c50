#pragma once
// The member-reference tree of an analysis, drawn top down: a rounded box per member, a line
// from each box to the members it refers to. Leaves go left to right in visiting order, each
// parent centred over its own children's boxes (by node, so a member named twice keeps two
// boxes). A member whose source was not found has a dashed border.
//
//   AnalysisDiagramControl { root: analysis.diagramRoot }   // an AnalysisDiagramTree or nothing
//
// AnalysisDiagramSnapshot::RenderPng draws the same into a PNG for the Word document.

#include "loupe/analysis/docx_exporter.h"
#include "loupe/analysis/program_call_tree.h"
#include "vitrine/toolkit/painted_control.h"
#include "vitrine/vitrine_export.h"

#include <QColor>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vitrine {

// A tree as QML passes it on: shared, never changed.
struct AnalysisDiagramTree {
    std::shared_ptr<const loupe::ProgramCallNode> root;

    bool operator==(const AnalysisDiagramTree&) const = default;
};

} // namespace vitrine

Q_DECLARE_METATYPE(vitrine::AnalysisDiagramTree)

namespace vitrine {

struct AnalysisDiagramBox {
    const loupe::ProgramCallNode* node = nullptr;
    QRectF rect;
};

// Where the boxes and lines of one tree go. The pointers point into the tree given, which
// must outlive the layout.
class VITRINE_EXPORT AnalysisDiagramLayout {
public:
    static constexpr qreal BoxWidth = 116;
    static constexpr qreal BoxHeight = 38;
    static constexpr qreal LeafAdvance = 134;
    static constexpr qreal LevelPitch = 92;
    static constexpr qreal Margin = 16;

    explicit AnalysisDiagramLayout(const loupe::ProgramCallNode* root = nullptr);

    // Children before their parents.
    const QList<AnalysisDiagramBox>& Boxes() const { return m_boxes; }
    const QList<QLineF>& Connectors() const { return m_connectors; }
    const QSizeF& Size() const { return m_size; }
    // The first box of that node, or an empty rectangle.
    QRectF BoxOf(const loupe::ProgramCallNode* node) const;

    // Draws the layout; fill, when valid, goes behind it over size.
    void Paint(QPainter& painter, const QSizeF& size, const QColor& fill) const;
    // The theme's accent, or the diagram's own blue.
    static QColor AccentColor();

private:
    qreal LayoutNode(const loupe::ProgramCallNode& node, int depth, qreal& cursor);
    void BuildConnectors(const loupe::ProgramCallNode& node);

    QList<AnalysisDiagramBox> m_boxes;
    QList<QLineF> m_connectors;
    QSizeF m_size{0, 0};
};

class VITRINE_EXPORT AnalysisDiagramControl : public PaintedControl {
    Q_OBJECT
    QML_ELEMENT
    // An AnalysisDiagramTree, or nothing.
    Q_PROPERTY(QVariant root READ RootValue WRITE SetRootValue NOTIFY rootChanged)
    Q_PROPERTY(QColor fill READ Fill WRITE SetFill NOTIFY fillChanged)
    Q_PROPERTY(qreal diagramWidth READ DiagramWidth NOTIFY rootChanged)
    Q_PROPERTY(qreal diagramHeight READ DiagramHeight NOTIFY rootChanged)
    Q_PROPERTY(int boxCount READ BoxCount NOTIFY rootChanged)

public:
    explicit AnalysisDiagramControl(QQuickItem* parent = nullptr);

    QVariant RootValue() const;
    void SetRootValue(const QVariant& value);
    void SetRoot(std::optional<loupe::ProgramCallNode> root);
    void SetTree(std::shared_ptr<const loupe::ProgramCallNode> root);
    const QColor& Fill() const { return m_fill; }
    void SetFill(const QColor& fill);
    const AnalysisDiagramLayout& Layout() const { return m_layout; }
    qreal DiagramWidth() const { return m_layout.Size().width(); }
    qreal DiagramHeight() const { return m_layout.Size().height(); }
    int BoxCount() const { return int(m_layout.Boxes().size()); }

signals:
    void rootChanged();
    void fillChanged();

protected:
    void Render(QPainter& painter, const QSizeF& size) const override;

private:
    std::shared_ptr<const loupe::ProgramCallNode> m_root;
    AnalysisDiagramLayout m_layout;
    QColor m_fill;
};

class VITRINE_EXPORT AnalysisDiagramSnapshot {
public:
    // Pictures wider than this are not made: the diagram is never scaled down.
    static constexpr int MaximumWidth = 2400;

    // The tree on white at 96 dpi; none for no tree, a lone member or a diagram too wide.
    static std::optional<loupe::DocumentImage> RenderPng(const std::optional<loupe::ProgramCallNode>& root);
};

} // namespace vitrine
