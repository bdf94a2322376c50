/*
 * Works out where connectors run between table nodes and how far a point lies from them.
 * RelationRoutes turns each field pair into two row indexes and a lane, and RouteConnector picks
 * the sides and returns the corner points. Label, arrow head and distance then need only the
 * finished route. A route holds coordinates and no nodes, so it must be computed again after a
 * node moves or its rows change.
 */
#include "loupe/model/diagram_geometry.h"

#include "loupe/model/relation_link.h"

#include "platform/errors.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace loupe {

ConnectorRoute::ConnectorRoute(QList<DiagramPoint> points, bool fromRight, bool toRight)
    : m_points(std::move(points))
    , m_fromRight(fromRight)
    , m_toRight(toRight)
{
}

DiagramPoint ConnectorRoute::Start() const
{
    return m_points.isEmpty() ? DiagramPoint{} : m_points.front();
}

DiagramPoint ConnectorRoute::End() const
{
    return m_points.isEmpty() ? DiagramPoint{} : m_points.back();
}

DiagramPoint ConnectorRoute::LabelPoint() const
{
    const qsizetype n = m_points.size();
    if (n == 0)
        return {};
    // With one point n / 2 - 1 is -1; the lower bound of 0 makes both ends the same point.
    const DiagramPoint a = m_points[std::max<qsizetype>(n / 2 - 1, 0)];
    const DiagramPoint b = m_points[n / 2];
    return {(a.X + b.X) / 2, (a.Y + b.Y) / 2};
}

QList<DiagramPoint> ConnectorRoute::ArrowHead(double length, double halfWidth) const
{
    if (m_points.isEmpty())
        return {};
    const DiagramPoint end = m_points.back();
    // The base lies outside the side entered. An end at (100, 50) on a left side, with length 9
    // and half width 4.5, gives corners (91, 45.5) and (91, 54.5).
    const double baseX = m_toRight ? end.X + length : end.X - length;
    return {end, {baseX, end.Y - halfWidth}, {baseX, end.Y + halfWidth}};
}

ConnectorRoute DiagramGeometry::RouteConnector(
    const TableNode* from, int fromRowIndex, const TableNode* to, int toRowIndex, int lane)
{
    platform::ThrowIfNull(from, "from");
    platform::ThrowIfNull(to, "to");
    const double offset = lane * LaneSpacing;
    const bool fromRight = !(CenterX(to) < CenterX(from));
    const bool toRight = !fromRight;
    const double sx = SideX(from, fromRight);
    const double sy = TableNode::RowCenterY(from, fromRowIndex);
    const double ex = SideX(to, toRight);
    const double ey = TableNode::RowCenterY(to, toRowIndex);

    // Nodes are 210 wide: with from at X 0 and to at X 150, the route would leave at 210 and enter
    // at 150, running backwards. Sides that just touch don't count as overlapping.
    const bool overlap = fromRight ? ex < sx : ex > sx;
    if (!overlap) {
        // The lane moves the middle to the right in either direction: sides at 210 and 310 in lane
        // 2 give 260 + 12 = 272.
        const double mx = (sx + ex) / 2 + offset;
        return ConnectorRoute({{sx, sy}, {mx, sy}, {mx, ey}, {ex, ey}}, fromRight, toRight);
    }
    const double stub = StubLength + offset;
    // In the example above, lane 1 has a stub of 30, so the route turns at 240 and comes back up
    // at 120, clear of both sides.
    const double x1 = fromRight ? sx + stub : sx - stub;
    const double x2 = toRight ? ex + stub : ex - stub;
    // Measured from the lower of the two bottoms, so the crossing clears both nodes: bottoms at
    // 100 and 130 in lane 1 give 130 + 24 + 6 = 160.
    const double yb = std::max(from->Y() + from->Height(), to->Y() + to->Height()) + StubLength + offset;
    return ConnectorRoute({{sx, sy}, {x1, sy}, {x1, yb}, {x2, yb}, {x2, ey}, {ex, ey}}, fromRight, toRight);
}

QList<ConnectorRoute> DiagramGeometry::RelationRoutes(const RelationLink& relation)
{
    const TableNode* from = relation.FromObject();
    const TableNode* to = relation.ToObject();
    QList<ConnectorRoute> routes;
    if (from == nullptr || to == nullptr)
        return routes;
    const QList<FieldPair>& pairs = relation.Pairs();
    routes.reserve(pairs.size());
    for (qsizetype lane = 0; lane < pairs.size(); ++lane) {
        routes.append(RouteConnector(from, TableNode::FieldRowIndex(from, pairs[lane].Left()), to,
            TableNode::FieldRowIndex(to, pairs[lane].Right()), int(lane)));
    }
    return routes;
}

double DiagramGeometry::DistanceToRoute(const ConnectorRoute& route, DiagramPoint point)
{
    double best = std::numeric_limits<double>::max();
    const QList<DiagramPoint>& points = route.Points();
    // Fewer than two points skip the loop, and the huge start value then fails any sensible hit
    // test.
    for (qsizetype i = 1; i < points.size(); ++i)
        best = std::min(best, DistanceToSegment(points[i - 1], points[i], point));
    return best;
}

double DiagramGeometry::DistanceToSegment(DiagramPoint a, DiagramPoint b, DiagramPoint p)
{
    const double dx = b.X - a.X;
    const double dy = b.Y - a.Y;
    const double squaredLength = dx * dx + dy * dy;
    // Prevents a division by zero. Such segments do occur: when both rows have the same centre
    // height, the vertical middle part of a route shrinks to a point.
    if (squaredLength < DegenerateSegment)
        return Distance(a, p);
    // Projects the point onto the line and clamps to the segment's ends. From (0, 0) to (10, 0),
    // the point (13, 4) gives 1.3, clamped to 1, so the distance is taken from (10, 0) and is 5.
    const double t = std::clamp(((p.X - a.X) * dx + (p.Y - a.Y) * dy) / squaredLength, 0.0, 1.0);
    return Distance({a.X + t * dx, a.Y + t * dy}, p);
}

double DiagramGeometry::Distance(DiagramPoint p, DiagramPoint q)
{
    const double dx = p.X - q.X;
    const double dy = p.Y - q.Y;
    return std::sqrt(dx * dx + dy * dy);
}

double DiagramGeometry::SideX(const TableNode* node, bool rightSide)
{
    platform::ThrowIfNull(node, "node");
    return rightSide ? node->X() + NodeWidth : node->X();
}

double DiagramGeometry::CenterX(const TableNode* node)
{
    platform::ThrowIfNull(node, "node");
    // The offset is half the node width of 210 but a constant of its own, so the two must be
    // changed together.
    return node->X() + NodeCenterOffset;
}

} // namespace loupe
