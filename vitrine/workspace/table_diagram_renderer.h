#pragma once
// The table diagram on paper: table cards and relation connectors of a model as the window
// shows them, in fixed colours (or black on white for monochrome printing), drawn through
// QPainter into the PDF report and into pictures. Coordinates are diagram pixels; the caller
// scales them to the page.

#include "loupe/model/diagram_geometry.h"
#include "loupe/model/table_node.h"
#include "loupe/model/workspace_model.h"
#include "vitrine/vitrine_export.h"

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QSizeF>
#include <QString>

class QPainter;

namespace vitrine {

using DiagramSize = QSizeF;

class VITRINE_EXPORT TableDiagramRenderer {
public:
    static inline const QColor Paper{0xFF, 0xFF, 0xFF};
    static inline const QColor Ink{0x16, 0x21, 0x2E};
    static inline const QColor Muted{0x5B, 0x6B, 0x7E};
    static inline const QColor RowLine{0xC3, 0xCC, 0xD8};
    static inline const QColor Accent{0x0E, 0x9A, 0x8F};
    static inline const QColor KeyMark{0xA4, 0x70, 0x0B};
    static constexpr double Margin = 24;
    // The cards' font; the platform's default when it is not installed.
    static inline const QString FontFamily = QStringLiteral("Inter");

    // The diagram with a margin of 24 on every side; 48 x 48 without nodes.
    static DiagramSize Measure(const QList<loupe::TableNodePtr>& nodes);
    static void Draw(QPainter& painter, const loupe::WorkspaceModel& model, bool monochrome);

    // Text with its baseline at y; the report's pages use these too.
    static void DrawText(QPainter& painter, double x, double y, double size, const QString& text, const QColor& colour,
        bool bold, const QString& family = FontFamily);
    static double MeasureText(double size, const QString& text, bool bold, const QString& family = FontFamily);
    // The points joined by straight lines, closed for an arrow head; the control draws with it too.
    static QPainterPath Polyline(const QList<loupe::DiagramPoint>& points, bool closed);

private:
    static void DrawNode(QPainter& painter, const loupe::TableNode& node, bool monochrome, bool markOnly);
    static void DrawRelation(QPainter& painter, const loupe::RelationLink& relation, bool monochrome);
};

} // namespace vitrine
