// Storing computed positions and angles as 16.16 fixed point, and the conversions between placements.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "common/numeric.h"
#include "common/params.h"
#include "ui/ui.h"

namespace {

TEST(RoundToFixed, RoundsToNearestWithHalvesUpAndClampsToTheRange)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        PF_Fixed expected;
    } cases[] = {
        {0.0, 0},
        {100.0, 100 * 65536},
        {-75.25, -75 * 65536 - 16384},
        {0.5 / 65536, 1},  // a half rounds up
        {-0.5 / 65536, 0},  // also below zero
        {-1.5 / 65536, -1},
        {0.49 / 65536, 0},
        {INT_MAX / 65536.0, INT_MAX},  // the largest value held
        {(INT_MAX + 0.5) / 65536.0, INT_MAX},
        {32768.0, INT_MAX},
        {1e300, INT_MAX},
        {inf, INT_MAX},
        {-32768.0, INT_MIN},  // the smallest value held
        {-32768.0 - 1.0 / 65536, INT_MIN},
        {-1e300, INT_MIN},
        {-inf, INT_MIN},
        {std::nan(""), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(RoundToFixed(c.value), c.expected) << c.value;
}

TEST(CoordConversion, PointsFromCentreLieHalfTheSizeAlongTheRotation)
{
    // 30 degrees clockwise from up: direction (0.5, -0.866...).
    const PointPair p = PointsFromCenter({10 * 65536, 20 * 65536}, 30 * 65536, 100.0, 1.0);
    EXPECT_EQ(p.start.x, RoundToFixed(10 - 25.0));
    EXPECT_EQ(p.start.y, RoundToFixed(20 + 50 * std::sqrt(3.0) / 2));
    EXPECT_EQ(p.end.x, RoundToFixed(10 + 25.0));
    EXPECT_EQ(p.end.y, RoundToFixed(20 - 50 * std::sqrt(3.0) / 2));
}

TEST(CoordConversion, CentreFromPointsGivesAnglesInPlusMinus180)
{
    const struct {
        PF_FixedPoint start, end;
        double degrees;
    } cases[] = {
        {{0, 0}, {0, -65536}, 0},    // up
        {{0, 0}, {65536, 0}, 90},    // right
        {{0, 0}, {0, 65536}, 180},   // down
        {{0, 0}, {-65536, 0}, -90},  // left
        {{0, 0}, {-65536, -65536}, -45},
    };
    for (const auto& c : cases) {
        const CenterPlacement placement = CenterFromPoints(c.start, c.end, 1.0);
        EXPECT_TRUE(placement.has_rotation);
        EXPECT_EQ(placement.rotation, RoundToFixed(c.degrees)) << c.degrees;
    }
    // Coincident points give no direction; one fixed-point step apart is enough.
    EXPECT_FALSE(CenterFromPoints({5, 5}, {5, 5}, 1.0).has_rotation);
    EXPECT_TRUE(CenterFromPoints({0, 0}, {1, 0}, 1.0).has_rotation);
    EXPECT_EQ(CenterFromPoints({0, 0}, {1, 0}, 1.0).size, 1.0);
    EXPECT_EQ(CenterFromPoints({0, 0}, {300 * 65536, 400 * 65536}, 1.0).size, 500.0);
}

}  // namespace
