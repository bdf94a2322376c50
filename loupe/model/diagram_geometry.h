#pragma once
// The connectors of the diagram as point lists: one orthogonal route per field pair from a row
// of the from-node to a row of the to-node, its arrow head and label anchor, and the distance
// of a point from a route for picking a relation. Arithmetic on diagram pixels; nothing draws.

#include "loupe/loupe_export.h"
#include "loupe/model/table_node.h"

#include <QList>

namespace loupe {

class RelationLink;

struct DiagramPoint {
    double X = 0; // growing to the right
    double Y = 0; // growing downwards

    bool operator==(const DiagramPoint&) const = default;
};

class LOUPE_EXPORT ConnectorRoute {
public:
    ConnectorRoute() = default;
    ConnectorRoute(QList<DiagramPoint> points, bool fromRight, bool toRight);

    // From the from-node to the to-node; 4 or 6 points from RouteConnector.
    const QList<DiagramPoint>& Points() const { return m_points; }
    // Leaves the from-node on its right side (else its left).
    bool FromRight() const { return m_fromRight; }
    // Enters the to-node on its right side (else its left).
    bool ToRight() const { return m_toRight; }

    // The first and last point; a route without points gives (0, 0).
    DiagramPoint Start() const;
    DiagramPoint End() const;
    // The middle of points n/2 - 1 and n/2: the vertical middle segment of a four-point route,
    // the bottom segment of a six-point one; a one-point route gives its point.
    DiagramPoint LabelPoint() const;
    // The end point and the two base corners `length` outside the to-node's side, `halfWidth`
    // above and below: the triangle points into the node. Empty for a route without points.
    QList<DiagramPoint> ArrowHead(double length, double halfWidth) const;

    bool operator==(const ConnectorRoute&) const = default;

private:
    QList<DiagramPoint> m_points;
    bool m_fromRight = false;
    bool m_toRight = false;
};

class LOUPE_EXPORT DiagramGeometry {
public:
    static constexpr double NodeWidth = TableNode::NodeWidth;
    static constexpr double NodeCenterOffset = 105;
    static constexpr double StubLength = 24;
    static constexpr double LaneSpacing = 6;
    // A segment whose squared length is below this counts as a point.
    static constexpr double DegenerateSegment = 0.0001;
    // What the diagram draws and the hit test allows.
    static constexpr double ArrowLength = 9;
    static constexpr double ArrowHalfWidth = 4.5;
    static constexpr double HitDistance = 5;

    // The route of one field pair: rows are indexes into the nodes' visible rows (not
    // bounded), lane the pair's place in its relation (0 for the first). It leaves the
    // from-node on the side facing the to-node (the right unless the to-node's centre lies
    // strictly left) and enters the to-node on the side facing back. Without overlap it runs
    // across, down or up at the middle and across again (4 points); when the sides overlap it
    // goes out by a stub, below both nodes, across and up into the target (6 points). Each lane
    // lies 6 further right or out. Null nodes are an ArgumentNullError.
    static ConnectorRoute RouteConnector(
        const TableNode* from, int fromRowIndex, const TableNode* to, int toRowIndex, int lane);
    // The routes of a relation, one per field pair in the pairs' order (lane = place), each
    // between the rows of its two fields; none while an end node is missing.
    static QList<ConnectorRoute> RelationRoutes(const RelationLink& relation);
    // The smallest distance from the point to a segment of the route; the largest finite
    // double for a route of fewer than two points.
    static double DistanceToRoute(const ConnectorRoute& route, DiagramPoint point);
    static double DistanceToSegment(DiagramPoint a, DiagramPoint b, DiagramPoint p);
    static double Distance(DiagramPoint p, DiagramPoint q);
    // X + 210 for the right side, else X.
    static double SideX(const TableNode* node, bool rightSide);
    static double CenterX(const TableNode* node);
};

} // namespace loupe
