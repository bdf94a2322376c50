#pragma once
// The layers under the table cards of the workspace window: a dot grid, then the relations
// between the tables (a connector per field pair with its arrow head and end marks, one label
// per relation) and the dashed line of a relation being dragged. Both only read the model:
// the relation control repaints on any change of a relation or of its two end nodes, and on
// a theme switch, with no call from the view.
//
//   DiagramCanvasControl { anchors.fill: surface }
//   TableDiagramControl { relations: workspace.relations; preview: workspace.linkPreview }
//
// A card's field rows are drawn too, by one control for all its rows (key mark, name, type,
// the row under the pointer): a card made of an item tree per row cost most of an open.
//
//   TableNodeRowsControl { node: card.node; hoveredRow: -1; zoom: workspace.zoomLevel }
//   TableNodeHeaderControl { node: card.node; textRight: 150; zoom: workspace.zoomLevel }

#include "loupe/model/diagram_geometry.h"
#include "loupe/model/relation_link.h"
#include "vitrine/toolkit/object_list_model.h"
#include "vitrine/toolkit/painted_control.h"
#include "vitrine/vitrine_export.h"
#include "vitrine/workspace/workspace_items.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QRectF>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vitrine {

// Theme colours by key, with the diagram's own when a key is missing.
struct TableDiagramColours {
    QColor line;
    QColor accent;
    QColor accentText;
    QColor labelBackground;
    QColor grid;

    static TableDiagramColours FromTheme();
};

class VITRINE_EXPORT DiagramCanvasControl : public PaintedControl {
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr int DotSpacing = 16;
    static constexpr double DotOpacity = 0.45;

    explicit DiagramCanvasControl(QQuickItem* parent = nullptr);

protected:
    void Render(QPainter& painter, const QSizeF& size) const override;
};

// A picture of one part of a table's card: over its loupe::TableNode, drawn at the zoom's
// size so text stays sharp, and drawn again on the node's change that `Watch` names.
class VITRINE_EXPORT TableNodePictureControl : public PaintedControl {
    Q_OBJECT
    // The loupe::TableNode the picture shows.
    Q_PROPERTY(QObject* node READ Node WRITE SetNode NOTIFY nodeChanged)
    // The scale the picture is shown at.
    Q_PROPERTY(double zoom READ Zoom WRITE SetZoom NOTIFY zoomChanged)

public:
    // Bounds a zoom can ask of the picture.
    static constexpr double LeastZoom = 0.1;
    static constexpr double MostZoom = 4;

    explicit TableNodePictureControl(QQuickItem* parent = nullptr);

    QObject* Node() const;
    void SetNode(QObject* node);
    double Zoom() const { return m_zoom; }
    void SetZoom(double zoom);

signals:
    void nodeChanged();
    void zoomChanged();

protected:
    const loupe::TableNode* Table() const { return m_node.data(); }
    // The node's signal this picture follows.
    virtual QMetaObject::Connection Watch(loupe::TableNode& node) = 0;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void Resize();

    QPointer<loupe::TableNode> m_node;
    QMetaObject::Connection m_watch;
    double m_zoom = 1;
};

class VITRINE_EXPORT TableNodeRowsControl : public TableNodePictureControl {
    Q_OBJECT
    QML_ELEMENT
    // The row under the pointer, -1 for none.
    Q_PROPERTY(int hoveredRow READ HoveredRow WRITE SetHoveredRow NOTIFY hoveredRowChanged)

public:
    static constexpr double KeyMarkLeft = 8;
    static constexpr double KeyMarkSize = 12;
    static constexpr double NameLeft = KeyMarkLeft + KeyMarkSize + 6;
    static constexpr double TypeRight = 10;
    static constexpr double NamePixels = 12;
    static constexpr double TypePixels = 11;
    static constexpr double SeparatorOpacity = 0.6;

    explicit TableNodeRowsControl(QQuickItem* parent = nullptr);

    int HoveredRow() const { return m_hoveredRow; }
    void SetHoveredRow(int row);

signals:
    void hoveredRowChanged();

protected:
    void Render(QPainter& painter, const QSizeF& size) const override;
    QMetaObject::Connection Watch(loupe::TableNode& node) override;

private:
    int m_hoveredRow = -1;
};

// A card's header drawn in one picture: the tint of the table's colour (round above, square
// below), its swatch, its name cut short before `textRight`, and the eye of the selected-fields
// toggle at the right. Its parts as items were a good share of what a card cost to make.
class VITRINE_EXPORT TableNodeHeaderControl : public TableNodePictureControl {
    Q_OBJECT
    QML_ELEMENT
    // Where the name must end, in the control's units (before the badge or the toggle).
    Q_PROPERTY(double textRight READ TextRight WRITE SetTextRight NOTIFY textRightChanged)
    // The shade under the eye: a pointer over the toggle or a press; transparent for none.
    Q_PROPERTY(QColor toggleShade READ ToggleShade WRITE SetToggleShade NOTIFY toggleShadeChanged)

public:
    static constexpr double Radius = 7;
    static constexpr double ToggleRadius = 6;
    static constexpr double SwatchLeft = 10;
    static constexpr double SwatchSize = 10;
    static constexpr double SwatchRadius = 3;
    static constexpr double NameLeft = SwatchLeft + SwatchSize + 6;
    static constexpr int NamePixels = 13;
    // The toggle's square from the right edge, and its eye in the middle of it.
    static constexpr double ToggleRight = 4;
    static constexpr double ToggleSize = 22;
    static constexpr double EyeSize = 14;

    explicit TableNodeHeaderControl(QQuickItem* parent = nullptr);

    double TextRight() const { return m_textRight; }
    void SetTextRight(double value);
    QColor ToggleShade() const { return m_toggleShade; }
    void SetToggleShade(const QColor& colour);

signals:
    void textRightChanged();
    void toggleShadeChanged();

protected:
    void Render(QPainter& painter, const QSizeF& size) const override;
    QMetaObject::Connection Watch(loupe::TableNode& node) override;

private:
    double m_textRight = 0;
    QColor m_toggleShade = Qt::transparent;
};

class VITRINE_EXPORT TableDiagramControl : public PaintedControl {
    Q_OBJECT
    QML_ELEMENT
    // A list of loupe::RelationLink objects.
    Q_PROPERTY(vitrine::ObjectListModel* relations READ Relations WRITE SetRelations NOTIFY relationsChanged)
    // A ConnectorPreview, or nothing.
    Q_PROPERTY(QVariant preview READ PreviewValue WRITE SetPreviewValue NOTIFY previewChanged)

public:
    static constexpr double PlainWidth = 2;
    static constexpr double HighlightWidth = 3;
    static constexpr double PreviewWidth = 2;

    explicit TableDiagramControl(QQuickItem* parent = nullptr);

    ObjectListModel* Relations() const { return m_relations; }
    void SetRelations(ObjectListModel* relations);
    QVariant PreviewValue() const;
    void SetPreviewValue(const QVariant& value);
    const std::optional<ConnectorPreview>& Preview() const { return m_preview; }
    // How many paints were asked for: what a test sees of the subscriptions.
    int RepaintCount() const { return m_repaints; }

    // The label of a relation's first pair, plain or highlighted.
    static QString PairLabel(const loupe::RelationLink& relation);
    static QString HighlightLabel(const loupe::RelationLink& relation);

signals:
    void relationsChanged();
    void previewChanged();

protected:
    void Render(QPainter& painter, const QSizeF& size) const override;

private:
    void Resubscribe();
    void Subscribe(QObject* item);
    void Unsubscribe(QObject* item);
    void Repaint();
    // What every relation of one paint shares: the colours, the fonts and the part of the
    // surface in view.
    struct RelationPaint {
        TableDiagramColours colours;
        QFont markFont;
        QFont boldMarkFont;
        QFont labelFont;
        QRectF view;
    };
    // Around a connector's points: its line width, arrow head and end marks.
    static constexpr double RouteMargin = 24;

    void DrawRelation(QPainter& painter, const loupe::RelationLink& relation, const RelationPaint& paint) const;

    QPointer<ObjectListModel> m_relations;
    std::optional<ConnectorPreview> m_preview;
    // Of each relation in the list: to it and to its two nodes.
    QHash<const QObject*, QList<QMetaObject::Connection>> m_subscriptions;
    QList<QMetaObject::Connection> m_listSubscriptions;
    int m_repaints = 0;
};

} // namespace vitrine
