#pragma once
// The layers under the table cards of the workspace window: a dot grid, then the relations
// between the tables (a connector per field pair with its arrow head and end marks, one label
// per relation) and the dashed line of a relation being dragged. Both only read the model:
// the relation control repaints on any change of a relation or of its two end nodes, and on
// a theme switch, with no call from the view.
//
//   DiagramCanvasControl { anchors.fill: surface }
//   TableDiagramControl { relations: workspace.relations; preview: workspace.linkPreview }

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
