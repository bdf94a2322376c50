// Connector routes as exact points, their arrow heads and label anchors, and the distance a
// hit test measures.

#include "loupe/model/diagram_geometry.h"
#include "model_fixtures.h"

#include <gtest/gtest.h>

#include <limits>

using namespace loupe;

namespace {

// A node whose height is 34 + 26 per row.
std::shared_ptr<TableNode> NodeAt(double x, double y, int rows)
{
    // The names F0, F1 and so on keep the rows distinct, and the Latin-1 bytes of each name live
    // until the end of its append statement, so the pointer is valid for the call to Field.
    QList<FieldDefinition> fields;
    for (int i = 0; i < rows; ++i)
        fields.append(fixtures::Field(QStringLiteral("F%1").arg(i).toLatin1().constData()));
    return fixtures::Node(fixtures::Table("T", fields), x, y);
}

} // namespace

namespace loupe {
// googletest finds this by argument-dependent lookup, so it has to stand in the namespace of
// DiagramPoint. Without it a failed comparison prints the raw bytes of the points.
inline void PrintTo(const DiagramPoint& p, std::ostream* os)
{
    *os << '(' << p.X << ", " << p.Y << ')';
}
} // namespace loupe

TEST(DiagramGeometry, RoutesRunAcrossOrAroundTheNodes)
{
    // The shared pointers keep the nodes alive while the loop passes raw pointers to
    // RouteConnector.
    struct Case {
        const char* what;
        std::shared_ptr<TableNode> from;
        int fromRow;
        std::shared_ptr<TableNode> to;
        int toRow;
        int lane;
        bool fromRight;
        QList<DiagramPoint> points;
        DiagramPoint label;
        QList<DiagramPoint> arrow;
    };
    // Row 0 is met at y 34 + 13 = 47 and row 1 at 73. Across, the bend lies halfway, (210 + 400) /
    // 2 = 305, and lane 2 moves it by 2 * 6 to 317. Around, the route leaves 24 past the right
    // side (234), runs 24 below the lower bottom edge (112 + 24 = 136) and enters 24 before the
    // target (76), and a lane adds 6 to each. Nodes that only touch take the way across, with its
    // four points in one place.
    const Case cases[] = {
        {"left to right", NodeAt(0, 0, 3), 0, NodeAt(400, 0, 3), 1, 0, true,
            {{210, 47}, {305, 47}, {305, 73}, {400, 73}}, {305, 60}, {{400, 73}, {391, 68.5}, {391, 77.5}}},
        {"left to right, lane 2", NodeAt(0, 0, 3), 0, NodeAt(400, 0, 3), 1, 2, true,
            {{210, 47}, {317, 47}, {317, 73}, {400, 73}}, {317, 60}, {{400, 73}, {391, 68.5}, {391, 77.5}}},
        {"right to left", NodeAt(300, 0, 3), 0, NodeAt(0, 0, 3), 1, 0, false,
            {{300, 47}, {255, 47}, {255, 73}, {210, 73}}, {255, 60}, {{210, 73}, {219, 68.5}, {219, 77.5}}},
        {"overlapping nodes", NodeAt(0, 0, 3), 0, NodeAt(100, 0, 2), 1, 0, true,
            {{210, 47}, {234, 47}, {234, 136}, {76, 136}, {76, 73}, {100, 73}}, {155, 136},
            {{100, 73}, {91, 68.5}, {91, 77.5}}},
        {"overlapping nodes, lane 1", NodeAt(0, 0, 3), 0, NodeAt(100, 0, 2), 1, 1, true,
            {{210, 47}, {240, 47}, {240, 142}, {70, 142}, {70, 73}, {100, 73}}, {155, 142},
            {{100, 73}, {91, 68.5}, {91, 77.5}}},
        {"equal centres leave right", NodeAt(0, 0, 1), 0, NodeAt(0, 200, 1), 0, 0, true,
            {{210, 47}, {234, 47}, {234, 284}, {-24, 284}, {-24, 247}, {0, 247}}, {105, 284},
            {{0, 247}, {-9, 242.5}, {-9, 251.5}}},
        {"touching sides do not overlap", NodeAt(0, 0, 1), 0, NodeAt(210, 0, 1), 0, 0, true,
            {{210, 47}, {210, 47}, {210, 47}, {210, 47}}, {210, 47}, {{210, 47}, {201, 42.5}, {201, 51.5}}},
    };
    for (const Case& c : cases) {
        const ConnectorRoute route
            = DiagramGeometry::RouteConnector(c.from.get(), c.fromRow, c.to.get(), c.toRow, c.lane);
        EXPECT_EQ(route.FromRight(), c.fromRight) << c.what;
        // The route enters the target on the side opposite to the one it leaves the source by, in
        // the detours as well.
        EXPECT_EQ(route.ToRight(), !c.fromRight) << c.what;
        EXPECT_EQ(route.Points(), c.points) << c.what;
        EXPECT_EQ(route.LabelPoint(), c.label) << c.what;
        EXPECT_EQ(route.ArrowHead(DiagramGeometry::ArrowLength, DiagramGeometry::ArrowHalfWidth), c.arrow) << c.what;
        EXPECT_EQ(route.Start(), c.points.front()) << c.what;
        EXPECT_EQ(route.End(), c.points.back()) << c.what;
    }
    EXPECT_THROW(DiagramGeometry::RouteConnector(nullptr, 0, NodeAt(0, 0, 1).get(), 0, 0), platform::ArgumentNullError);
}

TEST(DiagramGeometry, ShortRoutesNeverReadOutsideTheirPoints)
{
    // With no points there is no end to build an arrow on, so the points fall back to the default
    // one and the arrow is empty.
    const ConnectorRoute empty({}, true, false);
    EXPECT_EQ(empty.Start(), DiagramPoint{});
    EXPECT_EQ(empty.End(), DiagramPoint{});
    EXPECT_EQ(empty.LabelPoint(), DiagramPoint{});
    EXPECT_TRUE(empty.ArrowHead(9, 4.5).isEmpty());

    // One point gives no direction, so the arrow takes it from the side flag: entering on the
    // right puts the base at 5 + 9 = 14, with corners at 7 - 4.5 and 7 + 4.5.
    const ConnectorRoute one({{5, 7}}, false, true);
    EXPECT_EQ(one.Start(), (DiagramPoint{5, 7}));
    EXPECT_EQ(one.End(), (DiagramPoint{5, 7}));
    EXPECT_EQ(one.LabelPoint(), (DiagramPoint{5, 7}));
    EXPECT_EQ(one.ArrowHead(9, 4.5), (QList<DiagramPoint>{{5, 7}, {14, 2.5}, {14, 11.5}}));

    // A route of fewer than two points has no segment to measure, so even a click exactly on its
    // single point gets the largest distance and does not hit.
    const double largest = std::numeric_limits<double>::max();
    EXPECT_EQ(DiagramGeometry::DistanceToRoute(empty, {0, 0}), largest);
    EXPECT_EQ(DiagramGeometry::DistanceToRoute(one, {5, 7}), largest);
}

TEST(DiagramGeometry, DistancesMeasureToTheNearestPointOfASegment)
{
    // The smallest distance over both segments counts. (5, 3) is 3 from the first and 5 from the
    // second, (-3, 4) lies before the start and measures 5 to the corner (0, 0), and (10, 14) lies
    // 4 past the end.
    const ConnectorRoute route({{0, 0}, {10, 0}, {10, 10}}, true, false);
    const std::pair<DiagramPoint, double> cases[] = {
        {{5, 0}, 0},
        {{5, 3}, 3},
        {{13, 5}, 3},
        {{-3, 4}, 5},
        {{10, 14}, 4},
    };
    for (const auto& [point, distance] : cases)
        EXPECT_DOUBLE_EQ(DiagramGeometry::DistanceToRoute(route, point), distance) << point.X << "," << point.Y;
    // A segment shorter than the degenerate limit measures to its first point.
    EXPECT_DOUBLE_EQ(DiagramGeometry::DistanceToSegment({1, 1}, {1.005, 1}, {4, 5}), 5);
}
