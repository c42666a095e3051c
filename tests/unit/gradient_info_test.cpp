// BuildGradInfo: parameter values -> the render's gradient description.
#include <gtest/gtest.h>

#include <cmath>

#include "param_fixture.h"

namespace {


// The points and output origin are inputs; the centre, size and angle are what BuildGradInfo
// should derive. Angles are in radians, clockwise from straight up, with y growing downwards.
struct TwoPointCase {
    const char* name;
    double sx, sy, ex, ey;
    int origin_x, origin_y;
    double center_x, center_y, size, angle;
};

TEST(BuildGradInfoTest, TwoPointGeometry)
{
    // The centre is the midpoint less the output origin: in the fifth row (100 - 30, 250 + 40) =
    // (70, 290). Size is the distance between the points, as in the 30-40-50 diagonal, and the
    // angle is atan2(dx, -dy). Coincident points get the 0.01 size floor and angle 0, a case
    // needing care because atan2(0.0, -0.0) is pi.
    const TwoPointCase cases[] = {
        {"end straight below", 100, 200, 100, 300, 0, 0, 100, 250, 100, kPi},
        {"end to the right", 100, 200, 150, 200, 0, 0, 125, 200, 50, kPi / 2},
        {"end straight above", 100, 200, 100, 100, 0, 0, 100, 150, 100, 0},
        {"start equals end", 300.25, 400.5, 300.25, 400.5, 0, 0, 300.25, 400.5, 0.01, 0},
        {"output origin subtracted", 100, 200, 100, 300, 30, -40, 70, 290, 100, kPi},
        {"diagonal", 0, 0, 30, 40, 0, 0, 15, 20, 50, std::atan2(30.0, -40.0)},
    };
    for (const TwoPointCase& c : cases) {
        SCOPED_TRACE(c.name);
        ParamFixture f;
        f.SetPopup(PARAM_COORD_MODE, COORD_MODE_TWO_POINTS);
        f.SetPoint(PARAM_START, c.sx, c.sy);
        f.SetPoint(PARAM_END, c.ex, c.ey);
        f.in_data.output_origin_x = c.origin_x;
        f.in_data.output_origin_y = c.origin_y;
        f.in_data.downsample_x = {1, 2};  // distances between the points are used as delivered
        // Build reads in_data and the parameters when called, so everything has to be set before
        // this line.
        const auto info = f.Build();
        EXPECT_DOUBLE_EQ(info->center_x, c.center_x);
        EXPECT_DOUBLE_EQ(info->center_y, c.center_y);
        EXPECT_DOUBLE_EQ(info->size, c.size);
        EXPECT_DOUBLE_EQ(info->angle, c.angle);
        // Exact equality holds because the stored cosine and sine must come from the stored angle
        // itself, not from the point differences.
        EXPECT_EQ(info->cos_angle, std::cos(info->angle));
        EXPECT_EQ(info->sin_angle, std::sin(info->angle));
    }
}

TEST(BuildGradInfoTest, CenterRotationAndSize)
{
    ParamFixture f;
    f.SetPoint(PARAM_CENTER, 640.5, 360.25);
    f.SetAngle(PARAM_ROTATION, 90.0);
    f.SetFloat(PARAM_SIZE, 500.0);
    f.in_data.output_origin_x = 40;
    f.in_data.output_origin_y = 60;
    const auto info = f.Build();
    // The output origin is subtracted from the centre: 640.5 - 40 and 360.25 - 60. Size and angle
    // don't depend on it.
    EXPECT_EQ(info->center_x, 600.5);
    EXPECT_EQ(info->center_y, 300.25);
    EXPECT_EQ(info->angle, 90.0 * 0.017453292519943295);
    EXPECT_EQ(info->size, 500.0);
}

// Only Linear is placed by the two points; every other shape uses centre, rotation and size.
TEST(BuildGradInfoTest, OtherShapesIgnoreTwoPoints)
{
    for (int shape : {GEOMETRY_ELLIPSE, GEOMETRY_RECTANGLE, GEOMETRY_POLYGON, GEOMETRY_ANGULAR}) {
        SCOPED_TRACE(shape);
        ParamFixture f;
        f.SetPopup(PARAM_GEOMETRY, shape);
        f.SetPopup(PARAM_COORD_MODE, COORD_MODE_TWO_POINTS);
        // If the points were used by mistake, the centre would be (700, 300) and the size about
        // 566, far from the values expected below.
        f.SetPoint(PARAM_CENTER, 10, 20);
        f.SetPoint(PARAM_START, 500, 500);
        f.SetPoint(PARAM_END, 900, 100);
        f.SetAngle(PARAM_ROTATION, 45);
        f.SetFloat(PARAM_SIZE, 123);
        const auto info = f.Build();
        EXPECT_EQ(info->center_x, 10);
        EXPECT_EQ(info->center_y, 20);
        EXPECT_EQ(info->angle, 45 * 0.017453292519943295);
        EXPECT_EQ(info->size, 123);
    }
}

TEST(BuildGradInfoTest, SizeFollowsHorizontalDownsampleAndHasAFloor)
{
    struct Case {
        int num;
        unsigned den;
        // Downsampling applies first and the floor afterwards: 30000 / 4 = 7500, while 1 / 1000 =
        // 0.001 is raised to 0.01. The floor keeps the size above zero.
        double size_param, expected;
    } const cases[] = {
        {1, 1, 500, 500}, {1, 2, 500, 250}, {1, 4, 30000, 7500}, {1, 1000, 1, 0.01}, {1, 1, 0.001, 0.01},
    };
    for (const Case& c : cases) {
        ParamFixture f;
        f.in_data.downsample_x = {c.num, c.den};
        f.in_data.downsample_y = {1, 8};  // never applied
        f.SetFloat(PARAM_SIZE, c.size_param);
        EXPECT_EQ(f.Build()->size, c.expected) << c.num << "/" << c.den << " x " << c.size_param;
    }
}

TEST(BuildGradInfoTest, OffsetMovesWithSpeedOverTime)
{
    struct Case {
        int current_time;
        unsigned time_scale;
        // The expected offset is the parameter plus speed times seconds: 0.25 + 0.5 * 60 / 30 =
        // 1.25. It is not wrapped to 0 through 1. The row at time -30 also needs a floating-point
        // division, because dividing an int by an unsigned value would turn -30 into a large
        // positive number.
        double speed, offset, expected;
    } const cases[] = {
        {0, 30, 0.0, 0.25, 0.25},  {90, 30, 0.0, 0.25, 0.25}, {60, 30, 0.5, 0.0, 1.0},
        {60, 30, 0.5, 0.25, 1.25}, {-30, 30, 2.0, 0.0, -2.0}, {50, 100, -1.0, 0.0, -0.5},
    };
    for (const Case& c : cases) {
        ParamFixture f;
        f.in_data.current_time = c.current_time;
        f.in_data.time_scale = c.time_scale;
        f.SetFloat(PARAM_SPEED, c.speed);
        f.SetFloat(PARAM_OFFSET, c.offset);
        EXPECT_DOUBLE_EQ(f.Build()->offset, c.expected) << c.current_time << "/" << c.time_scale;
    }
}

TEST(BuildGradInfoTest, PolygonPoints)
{
    struct Case {
        // Polygon counts below 2 are raised to 2, so 1 and -7 give the same result, and 64 passes
        // unchanged. The other shapes store 2 whatever the slider says.
        int shape, points_param, points;
    } const cases[] = {
        {GEOMETRY_POLYGON, 5, 5},   {GEOMETRY_POLYGON, 3, 3},  {GEOMETRY_POLYGON, 2, 2},
        {GEOMETRY_POLYGON, 1, 2},   {GEOMETRY_POLYGON, -7, 2}, {GEOMETRY_POLYGON, 64, 64},
        {GEOMETRY_LINEAR, 5, 2},    {GEOMETRY_ELLIPSE, 5, 2},  {GEOMETRY_ANGULAR, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shape " << c.shape << " points " << c.points_param);
        ParamFixture f;
        f.SetPopup(PARAM_GEOMETRY, c.shape);
        f.SetSlider(PARAM_POINTS, c.points_param);
        const auto info = f.Build();
        EXPECT_EQ(info->points, c.points);
        // Dividing by the stored count is why it must not reach zero. Five points give half a
        // sector of pi / 5, or 36 degrees.
        EXPECT_EQ(info->half_sector, kPi / c.points);
        // Other shapes need an exact 0, which the formula would not give: with 2 points,
        // std::cos(kPi / 2) is a tiny nonzero number. A polygon with 2 points does keep that
        // computed value.
        if (c.shape == GEOMETRY_POLYGON)
            EXPECT_EQ(info->cos_half_sector, std::cos(kPi / c.points));
        else
            EXPECT_EQ(info->cos_half_sector, 0.0);
    }
}

TEST(BuildGradInfoTest, DivisionsAndDirectionOnlyForAngular)
{
    // For Angular, divisions are limited to 1 through 512 and fractions such as 2.5 survive. Only
    // direction 2 means counter-clockwise, so 7 counts as clockwise. Other shapes get 1 division
    // and clockwise even when both parameters say otherwise.
    struct Case {
        int shape;
        double divisions_param;
        int direction;
        double divisions;
        int counter_clockwise;
    } const cases[] = {
        {GEOMETRY_ANGULAR, 0.5, 1, 1, 0},     {GEOMETRY_ANGULAR, 1000, 1, 512, 0},
        {GEOMETRY_ANGULAR, 2.5, 2, 2.5, 1},   {GEOMETRY_ANGULAR, 512, 2, 512, 1},
        {GEOMETRY_ANGULAR, 3, 7, 3, 0},       {GEOMETRY_LINEAR, 5, 2, 1, 0},
        {GEOMETRY_POLYGON, 5, 2, 1, 0},       {GEOMETRY_ELLIPSE, 0.5, 2, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shape " << c.shape << " divisions " << c.divisions_param);
        ParamFixture f;
        f.SetPopup(PARAM_GEOMETRY, c.shape);
        f.SetFloat(PARAM_DIVISIONS, c.divisions_param);
        f.SetPopup(PARAM_DIRECTION, c.direction);
        const auto info = f.Build();
        EXPECT_EQ(info->divisions, c.divisions);
        // One division spans a full turn over the limited count, so a parameter of 0.5 still gives
        // one whole turn rather than two.
        EXPECT_EQ(info->division_angle, 6.283185307179586 / c.divisions);
        EXPECT_EQ(info->counter_clockwise, c.counter_clockwise);
    }
}

TEST(BuildGradInfoTest, AspectOnlyForEllipseAndRectangle)
{
    // The 50 percent parameter becomes 0.5 for the two shapes that use it. Shape 9 matches no
    // geometry and gets the neutral 1.0.
    const struct {
        int shape;
        double aspect;
    } cases[] = {
        {GEOMETRY_LINEAR, 1.0},  {GEOMETRY_ELLIPSE, 0.5},  {GEOMETRY_RECTANGLE, 0.5},
        {GEOMETRY_POLYGON, 1.0}, {GEOMETRY_ANGULAR, 1.0},  {9, 1.0},
    };
    for (const auto& c : cases) {
        ParamFixture f;
        f.SetPopup(PARAM_GEOMETRY, c.shape);
        f.SetFloat(PARAM_ASPECT, 50.0);
        EXPECT_EQ(f.Build()->aspect, c.aspect) << "shape " << c.shape;
    }
}

// Every popup value, separators and out-of-range values included, against the published list.
TEST(BuildGradInfoTest, BlendModeMapping)
{
    // Values are plain numbers, so renumbering an enum shows up here. Popup order and op order
    // differ (12 gives op 10, 13 gives op 6), so the mapping can't be an offset. Popups 5, 10, 15,
    // 19 and 24, and values outside 1 to 26, give the same pair as popup 2.
    const struct {
        int popup, kind, op;
    } cases[] = {
        {1, 0, 0},   {2, 2, 0},   {3, 1, 0},   {4, 3, 0},   {5, 2, 0},   {6, 2, 1},   {7, 2, 2},
        {8, 2, 3},   {9, 2, 4},   {10, 2, 0},  {11, 2, 5},  {12, 2, 10}, {13, 2, 6},  {14, 2, 11},
        {15, 2, 0},  {16, 2, 7},  {17, 2, 8},  {18, 2, 9},  {19, 2, 0},  {20, 2, 12}, {21, 2, 13},
        {22, 2, 14}, {23, 2, 15}, {24, 2, 0},  {25, 2, 16}, {26, 2, 17}, {0, 2, 0},   {-1, 2, 0},
        {27, 2, 0},  {1000, 2, 0},
    };
    for (const auto& c : cases) {
        ParamFixture f;
        f.SetPopup(PARAM_BLEND_MODE, c.popup);
        const auto info = f.Build();
        EXPECT_EQ(info->blend_kind, c.kind) << "popup " << c.popup;
        EXPECT_EQ(info->blend_op, c.op) << "popup " << c.popup;
    }
}

TEST(BuildGradInfoTest, ChoicesAndRenderingSettingsAreCopied)
{
    ParamFixture f;
    f.SetPopup(PARAM_FALLOFF, 7);  // stored unchanged, evaluated as Linear
    f.SetPopup(PARAM_REPEAT, REPEAT_MIRROR);
    // Percentages are stored as fractions, hence the 0.25 expected below.
    f.SetFloat(PARAM_BLEND_OPACITY, 25.0);
    f.SetCheckbox(PARAM_DITHER, 1);
    f.SetSlider(PARAM_DITHER_SEED, 9999);
    const auto info = f.Build();
    EXPECT_EQ(info->falloff, 7);
    EXPECT_EQ(info->repeat, REPEAT_MIRROR);
    EXPECT_EQ(info->blend_opacity, 0.25);
    EXPECT_EQ(info->dither, 1);
    EXPECT_EQ(info->dither_seed, 9999);
    // The render command's fields keep their zero fill.
    EXPECT_EQ(info->has_source_world, 0);
    EXPECT_EQ(info->source_world, nullptr);
    EXPECT_EQ(info->dither_offset_x, 0);
}

TEST(BuildGradInfoTest, RampEndpointsAndOpacity)
{
    ParamFixture f;
    f.SetColor(PARAM_START_COLOR, 200, 10, 77, /*alpha ignored*/ 0);
    f.SetColor(PARAM_END_COLOR, 13, 250, 128);
    f.SetFloat(PARAM_START_OPACITY, 20.0);
    f.SetFloat(PARAM_END_OPACITY, 90.0);
    const auto info = f.Build();
    // The first entry must be exactly the colour byte over 255. The last one gets a small
    // tolerance, as it may carry rounding from interpolation.
    EXPECT_EQ(info->ramp_red[0], 200 / 255.0);
    EXPECT_EQ(info->ramp_green[0], 10 / 255.0);
    EXPECT_EQ(info->ramp_blue[0], 77 / 255.0);
    EXPECT_NEAR(info->ramp_red[RAMP_STEPS], 13 / 255.0, 1e-15);
    EXPECT_NEAR(info->ramp_green[RAMP_STEPS], 250 / 255.0, 1e-15);
    EXPECT_NEAR(info->ramp_blue[RAMP_STEPS], 128 / 255.0, 1e-15);
    EXPECT_EQ(info->ramp_alpha[0], 0.2);
    EXPECT_DOUBLE_EQ(info->ramp_alpha[RAMP_STEPS], 0.9);
    // Halfway along the ramp the alpha is the mean of 0.2 and 0.9, because the fixture's default
    // falloff is linear.
    EXPECT_DOUBLE_EQ(info->ramp_alpha[RAMP_STEPS / 2], 0.55);
}

}  // namespace
