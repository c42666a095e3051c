// Shape field, repeat, falloff, ramp lookup and jump smoothing.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <iostream>
#include <limits>

#include "gradient/composite.h"
#include "gradient/dispatch_for_tests.h"
#include "gradient/shape_field.h"
#include "gradient/walk.h"
#include "param_fixture.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A description with its centre on the centre of pixel (50, 50), rotation 0, size 100, Constant.
std::unique_ptr<GradInfo> ShapeInfo(int shape, void (*tweak)(ParamFixture&) = nullptr)
{
    ParamFixture f;
    f.SetPopup(PARAM_GEOMETRY, shape);
    f.SetPoint(PARAM_CENTER, 50.5, 50.5);
    f.SetAngle(PARAM_ROTATION, 0.0);
    f.SetFloat(PARAM_SIZE, 100.0);
    // The tweak runs last, so it can override any default set above. It is a plain function
    // pointer, so a lambda passed here cannot capture anything.
    if (tweak)
        tweak(f);
    return f.Build();
}

struct FieldCase {
    const char* name;
    int x, y;
    // t is the expected position along the gradient before repeat folds it. rate is how much t
    // changes per pixel, so a size of 100 gives 0.01.
    double t, rate;
};

// The tolerance applies to t only. The rate is held to 1e-12 in every case, even where a shape
// needs a looser t.
void ExpectField(const GradInfo& info, const FieldCase& c, double tolerance)
{
    const ShapeSample s = ShapeSampleAt(c.x, c.y, info);
    EXPECT_NEAR(s.t, c.t, tolerance) << c.name;
    EXPECT_NEAR(s.rate, c.rate, 1e-12) << c.name;
}

// The centre lies on a pixel corner here, and t is 0.5 at the centre. Row 0 has its pixel centre
// at y = 0.5, which is 49.5 above it, so t = 0.5 + 49.5 / 100 = 0.995. Row 99 mirrors that to
// 0.005.
TEST(ShapeFieldTest, Linear)
{
    ParamFixture f;
    f.SetPoint(PARAM_CENTER, 50, 50);
    f.SetAngle(PARAM_ROTATION, 0.0);
    f.SetFloat(PARAM_SIZE, 100.0);
    const auto info = f.Build();
    // Up is toward the end colour.
    for (const FieldCase& c : {FieldCase{"top row", 49, 0, 0.995, 0.01}, FieldCase{"bottom row", 49, 99, 0.005, 0.01},
                               FieldCase{"other column, same row", 3, 0, 0.995, 0.01}})
        ExpectField(*info, c, 1e-12);
}

TEST(ShapeFieldTest, LinearTwoPointsRunsFromStartToEnd)
{
    ParamFixture f;
    f.SetPopup(PARAM_COORD_MODE, COORD_MODE_TWO_POINTS);
    f.SetPoint(PARAM_START, 10.5, 20.5);
    f.SetPoint(PARAM_END, 110.5, 20.5);
    const auto info = f.Build();
    EXPECT_NEAR(ShapeSampleAt(10, 20, *info).t, 0.0, 1e-12);
    EXPECT_NEAR(ShapeSampleAt(110, 20, *info).t, 1.0, 1e-12);
    // Only the projection onto the line from start to end counts: pixel centre x = 60.5 gives
    // (60.5 - 10.5) / 100 = 0.5, and being 57 rows below the line changes nothing.
    EXPECT_NEAR(ShapeSampleAt(60, 77, *info).t, 0.5, 1e-12);
}

TEST(ShapeFieldTest, Ellipse)
{
    const auto info = ShapeInfo(GEOMETRY_ELLIPSE, [](ParamFixture& f) { f.SetFloat(PARAM_ASPECT, 50.0); });
    // Aspect 50 halves the extent across the axis. Along the axis t reaches 1 after 100 pixels at
    // rate 1 / 100, sideways after 50 pixels at rate 1 / 50.
    const FieldCase cases[] = {
        {"100 above", 50, -50, 1.0, 0.01},
        {"50 to the right", 100, 50, 1.0, 0.02},
        {"50 to the left", 0, 50, 1.0, 0.02},
        {"centre", 50, 50, 0.0, 0.02},  // no direction: the cross-axis rate
    };
    for (const FieldCase& c : cases)
        ExpectField(*info, c, 1e-12);
}

TEST(ShapeFieldTest, RectangleTakesTheAxisBranchOnTheDiagonal)
{
    const auto info = ShapeInfo(GEOMETRY_RECTANGLE, [](ParamFixture& f) { f.SetFloat(PARAM_ASPECT, 50.0); });
    // u is measured along the axis and v across it, with a = 0.5. In the first case a|u| = 20 =
    // |v|, and both branches give t = 0.4 (40 / 100 or 20 / 50), so only the rate shows which one
    // was taken: 0.01 along the axis, 0.02 across. One pixel further the cross branch wins with 21
    // / 50 = 0.42.
    const FieldCase cases[] = {
        {"a|u| == |v|", 70, 10, 0.4, 0.01},    // u = 40, v = 20
        {"a|u| < |v|", 71, 10, 0.42, 0.02},    // u = 40, v = 21
        {"straight below", 50, 130, 0.8, 0.01},
    };
    for (const FieldCase& c : cases)
        ExpectField(*info, c, 1e-12);
}

TEST(ShapeFieldTest, Polygon)
{
    const auto triangle = ShapeInfo(GEOMETRY_POLYGON, [](ParamFixture& f) { f.SetSlider(PARAM_POINTS, 3); });
    // Size is the distance to a corner. The middle of an edge is nearer by cos(pi / points), here
    // 100 * 0.5 = 50 pixels, so t climbs twice as fast as 1 / size, at 0.02 per pixel. The rate is
    // the same at the corner and at the centre.
    const double rate = (1.0 / std::cos(kPi / 3)) / 100.0;
    const FieldCase triangle_cases[] = {
        {"corner straight up", 50, -50, 1.0, rate},
        {"middle of the bottom edge", 50, 100, 1.0, rate},
        {"centre", 50, 50, 0.0, rate},
    };
    for (const FieldCase& c : triangle_cases)
        ExpectField(*triangle, c, 1e-9);

    // Two points: a band along the axis, t = 1 at size pixels to either side.
    const auto band = ShapeInfo(GEOMETRY_POLYGON, [](ParamFixture& f) { f.SetSlider(PARAM_POINTS, 2); });
    // The last case is 950 pixels above the centre and still reads 0, because distance along the
    // axis adds nothing to a band.
    const FieldCase band_cases[] = {
        {"100 right", 150, 50, 1.0, 0.01}, {"100 left", -50, 50, 1.0, 0.01}, {"on the axis", 50, -900, 0.0, 0.01}};
    for (const FieldCase& c : band_cases)
        ExpectField(*band, c, 1e-12);
}

TEST(ShapeFieldTest, Angular)
{
    const auto cw = ShapeInfo(GEOMETRY_ANGULAR);
    const double tau = 6.283185307179586;
    // t counts turns clockwise from straight up. One turn at radius r is r * tau pixels long, so
    // the rate at 50 pixels is 1 / (50 * tau). At the centre the radius would be 0 and the rate
    // infinite; the expected 1 / tau is that of radius 1, the same as for the neighbouring pixel.
    const FieldCase cw_cases[] = {
        {"up", 50, 0, 0.0, 1 / (50.0 * tau)},     {"right", 100, 50, 0.25, 1 / (50.0 * tau)},
        {"down", 50, 100, 0.5, 1 / (50.0 * tau)}, {"left", 0, 50, 0.75, 1 / (50.0 * tau)},
        {"centre", 50, 50, 0.0, 1 / tau},         {"next to centre", 50, 49, 0.0, 1 / tau},
    };
    for (const FieldCase& c : cw_cases)
        ExpectField(*cw, c, 1e-12);

    const auto ccw = ShapeInfo(GEOMETRY_ANGULAR, [](ParamFixture& f) { f.SetPopup(PARAM_DIRECTION, 2); });
    // A quarter turn clockwise is three quarters of a turn the other way, so t becomes 0.75 while
    // the rate stays positive.
    ExpectField(*ccw, {"ccw right", 100, 50, 0.75, 1 / (50.0 * tau)}, 1e-12);

    const auto three = ShapeInfo(GEOMETRY_ANGULAR, [](ParamFixture& f) { f.SetFloat(PARAM_DIVISIONS, 3.0); });
    // Divisions multiply both values: 0.75 turn * 3 = 2.25. The shape field leaves t above 1, and
    // RepeatPosition folds it later.
    ExpectField(*three, {"three divisions, left", 0, 50, 2.25, 3 / (50.0 * tau)}, 1e-12);

    // Offset 1 turns the pattern by one division.
    const auto shifted = ShapeInfo(GEOMETRY_ANGULAR, [](ParamFixture& f) {
        f.SetFloat(PARAM_DIVISIONS, 4.0);
        f.SetFloat(PARAM_OFFSET, 1.0);
    });
    // With four divisions one division is a quarter turn, so the start of the pattern moves from
    // up to right. Right drops from t = 1 to 0, and down from 2 to 1.
    ExpectField(*shifted, {"offset one division, right", 100, 50, 0.0, 4 / (50.0 * tau)}, 1e-12);
    ExpectField(*shifted, {"offset one division, down", 50, 100, 1.0, 4 / (50.0 * tau)}, 1e-12);
}

TEST(ShapeFieldTest, DirectionAngleTracksAtan2)
{
    // Exact on the axes, where seams and polygon corners are decided.
    EXPECT_EQ(DirectionAngle(0, -1), 0.0);
    // Arguments are pixel offsets with y pointing down. The angle is 0 straight up and grows
    // clockwise, which is atan2(dx, -dy).
    EXPECT_EQ(DirectionAngle(1, 0), kPi / 2);
    // Straight down belongs to the positive side, +pi and not -pi. Left of it the angles are
    // negative.
    EXPECT_EQ(DirectionAngle(0, 1), kPi);
    EXPECT_EQ(DirectionAngle(-1, 0), -kPi / 2);
    EXPECT_EQ(DirectionAngle(0, 0), 0.0);
    // The true angle is pi / 4, but an offset this short counts as having no direction, like (0,
    // 0).
    EXPECT_EQ(DirectionAngle(1e-301, -1e-301), 0.0);

    double worst = 0.0;
    const int steps = 2000000;
    for (int i = 0; i < steps; ++i) {
        const double a = -kPi + 2 * kPi * i / steps;
        // The angle must not depend on the length of the offset, so each direction is tried at
        // three very different radii.
        for (double r : {1e-3, 1.0, 1234.5}) {
            const double dx = r * std::sin(a);
            const double dy = -r * std::cos(a);
            // The difference is not wrapped on purpose. At i = 0 the direction is a hair left of
            // straight down, where atan2 gives -pi; choosing +pi there would show up as an error
            // of 2 * pi.
            const double err = std::fabs(DirectionAngle(dx, dy) - std::atan2(dx, -dy));
            worst = std::max(worst, err);
        }
    }
    // Integer pixel offsets, as the shape field sees them.
    for (int dy = -300; dy <= 300; ++dy)
        for (int dx = -300; dx <= 300; ++dx)
            worst = std::max(worst, std::fabs(DirectionAngle(dx + 0.5, dy + 0.5) - std::atan2(dx + 0.5, -(dy + 0.5))));
    std::cout << "[ measured ] worst |DirectionAngle - atan2| = " << worst << " rad\n";
    RecordProperty("worst_direction_angle_error", std::to_string(worst));
    // 1e-5 rad is about 1.6e-6 of a turn, which is the largest error this leaves in t at one
    // division.
    EXPECT_LT(worst, 1e-5);
}

TEST(ShapeFieldTest, SqrtSingleIsTheRoundedFloatRoot)
{
    for (double v : {2.0, 0.5, 10000.0, 1e-30, 3.3e37, 123456.789})
        EXPECT_EQ(SqrtSingle(v), static_cast<double>(std::sqrt(static_cast<float>(v)))) << v;
    EXPECT_EQ(SqrtSingle(0.0), 0.0);
    EXPECT_EQ(SqrtSingle(9e-301), 0.0);
    // A negative input gives 0, where std::sqrt would give NaN.
    EXPECT_EQ(SqrtSingle(-4.0), 0.0);
    EXPECT_EQ(SqrtSingle(1e-300), 0.0);  // rounds to a float zero
    EXPECT_EQ(SqrtSingle(static_cast<double>(FLT_MAX)), static_cast<double>(std::sqrt(FLT_MAX)));
    // The true root, 1e150, would fit in a double, but the input is beyond float range and so the
    // result is infinity.
    EXPECT_EQ(SqrtSingle(1e300), kInf);
    EXPECT_EQ(SqrtSingle(kInf), kInf);
    // NaN passes through instead of becoming 0, so callers still have to cope with it.
    EXPECT_TRUE(std::isnan(SqrtSingle(kNaN)));
}

TEST(RepeatTest, FoldsIntoUnitRange)
{
    // Cycle keeps the part above the next lower whole number, so -0.25 gives 0.75 and every whole
    // number gives 0. Mirror has period 2 and runs back down in its second half: 1.25 gives 2 -
    // 1.25 = 0.75, and -3.5 + 4 gives 0.5. Constant clamps. Note that t = 1 is 0 in Cycle but 1 in
    // Mirror and Constant.
    const struct {
        int repeat;
        double t, p;
    } cases[] = {
        {REPEAT_CYCLE, 1.25, 0.25},    {REPEAT_CYCLE, -0.25, 0.75},   {REPEAT_CYCLE, 1.0, 0.0},
        {REPEAT_CYCLE, -3.0, 0.0},     {REPEAT_MIRROR, 1.25, 0.75},   {REPEAT_MIRROR, -0.25, 0.25},
        {REPEAT_MIRROR, 2.0, 0.0},     {REPEAT_MIRROR, 1.0, 1.0},     {REPEAT_MIRROR, -3.5, 0.5},
        {REPEAT_CONSTANT, -3.0, 0.0},  {REPEAT_CONSTANT, 7.0, 1.0},   {REPEAT_CONSTANT, 0.3, 0.3},
        {0, 1.25, 0.25},               {42, -0.25, 0.75},  // unknown values cycle
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(RepeatPosition(c.t, c.repeat), c.p) << "repeat " << c.repeat << " t " << c.t;
}

TEST(RepeatTest, MirrorIsSymmetricAndPeriodic)
{
    // Covers t from -29.24 to 29.24, more than 14 periods on either side of zero.
    for (int i = -40000; i <= 40000; ++i) {
        const double t = i * 0.000731;
        const double p = RepeatPosition(t, REPEAT_MIRROR);
        ASSERT_GE(p, 0.0);
        ASSERT_LE(p, 1.0);
        ASSERT_NEAR(RepeatPosition(-t, REPEAT_MIRROR), p, 1e-12) << t;
        ASSERT_NEAR(RepeatPosition(t + 2.0, REPEAT_MIRROR), p, 1e-12) << t;
        ASSERT_NEAR(RepeatPosition(2.0 - t, REPEAT_MIRROR), p, 1e-12) << t;  // mirrored about t = 1
    }
}

TEST(FalloffTest, Curves)
{
    // The expected values fit 2p^2 - p^3 for Smooth In and p + p^2 - p^3 for Smooth Out. At p =
    // 0.25 these are 0.125 - 0.015625 = 0.109375 and 0.25 + 0.0625 - 0.015625 = 0.296875. Each
    // curve is the other turned by half a turn: in(p) = 1 - out(1 - p).
    const struct {
        int falloff;
        double p, q;
    } cases[] = {
        {FALLOFF_LINEAR, 0.5, 0.5},       {FALLOFF_SMOOTH_IN_OUT, 0.5, 0.5}, {FALLOFF_SMOOTH_IN, 0.5, 0.375},
        {FALLOFF_SMOOTH_OUT, 0.5, 0.625}, {FALLOFF_SMOOTH_IN, 0.25, 0.109375}, {FALLOFF_SMOOTH_OUT, 0.25, 0.296875},
        {0, 0.3, 0.3},                    {99, 0.7, 0.7},  // unknown values are Linear
        {FALLOFF_LINEAR, 1.5, 1.0},       {FALLOFF_LINEAR, -0.5, 0.0},        // clamped
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ApplyFalloff(c.p, c.falloff), c.q) << "falloff " << c.falloff << " p " << c.p;
    // The ends are compared exactly, so no falloff may shift the first or last colour of the ramp
    // by rounding.
    for (int falloff = 1; falloff <= 4; ++falloff) {
        EXPECT_EQ(ApplyFalloff(0.0, falloff), 0.0);
        EXPECT_EQ(ApplyFalloff(1.0, falloff), 1.0);
    }
}

TEST(RampLookupTest, InterpolatesBetweenEntries)
{
    ParamFixture f;  // white to black in RGB
    // Alpha now falls from 1 to 0 just as the colour does, so both should equal 1 - position.
    f.SetFloat(PARAM_END_OPACITY, 0.0);
    const auto info = f.Build();
    const GradientColor end = LookupRamp(1.0, *info);
    // RAMP_STEPS is itself a valid index: the table has one more entry than it has steps.
    EXPECT_EQ(end.red, info->ramp_red[RAMP_STEPS]);
    EXPECT_EQ(end.alpha, info->ramp_alpha[RAMP_STEPS]);
    const GradientColor mid = LookupRamp(0.5, *info);
    EXPECT_EQ(mid.red, info->ramp_red[512]);
    // A quarter of the way from entry 100 to entry 101. The ramp is a straight line here, so
    // interpolation must give 1 - position to within rounding.
    const GradientColor between = LookupRamp(100.25 / 1024, *info);
    EXPECT_NEAR(between.green, 1.0 - 100.25 / 1024, 1e-15);
    EXPECT_NEAR(between.alpha, 1.0 - 100.25 / 1024, 1e-15);
}

TEST(RampLookupTest, IndexStaysInRangeForAnyPosition)
{
    // NaN, the infinities and values outside int matter most: converting such a double straight to
    // int is undefined, so the range must be settled before the conversion.
    const double positions[] = {kNaN, kInf, -kInf, 1e308, -1e308, -0.0, -1e-300, 1023.0, 1023.999, 1024.0,
                                1024.5, 2147483648.0, -2147483649.0, 5e9, DBL_MIN};
    for (double pos : positions) {
        const int i = RampIndex(pos);
        EXPECT_GE(i, 0) << pos;
        // The limit is one below the last entry because interpolation also reads the entry after
        // the index. Position 1024 therefore uses index 1023 and gets its colour from entry 1024.
        EXPECT_LE(i, RAMP_STEPS - 1) << pos;
    }
    EXPECT_EQ(RampIndex(1024.0), 1023);
    EXPECT_EQ(RampIndex(511.9), 511);
    EXPECT_EQ(RampIndex(0.0), 0);
}

// Linear, size 100, Cycle: a pixel 0.002 past a wrap is 70 % its own colour, 30 % the end colour.
TEST(SmoothingTest, WeightAcrossACycleWrap)
{
    ParamFixture f;  // white to black
    f.SetPopup(PARAM_REPEAT, REPEAT_CYCLE);
    f.SetAngle(PARAM_ROTATION, 0.0);
    f.SetFloat(PARAM_SIZE, 100.0);
    f.SetPoint(PARAM_CENTER, 0.0, 0.0);
    f.SetFloat(PARAM_OFFSET, -2.507);  // pixel (0, 0): t = -0.5 / 100 + 0.5 + 2.507 = 3.002
    const auto info = f.Build();

    const ShapeSample sample = ShapeSampleAt(0, 0, *info);
    ASSERT_NEAR(sample.t, 3.002, 1e-12);
    const GradientJump jump = NearestJump(sample.t, *info);
    EXPECT_TRUE(jump.exists);
    EXPECT_NEAR(jump.distance, 0.002, 1e-12);
    // The wrap lies at t = 3, and just below it the folded position approaches 1, so the colour
    // across the jump is the end colour and not the start colour.
    EXPECT_EQ(jump.far_value, 1.0);

    const double own = 1.0 - RepeatPosition(sample.t, REPEAT_CYCLE);  // white to black
    const ComputedPixel px = ComputeOutput(0.2, 0.2, 0.2, 1.0, 0, 0, info.get());
    // The pixel spans 0.01 of t, its rate, and its centre is 0.002 past the wrap. Its own side
    // covers 0.5 + 0.002 / 0.01 = 0.7 of it, and the rest is black.
    EXPECT_NEAR(px.red, 0.7 * own + 0.3 * 0.0, 1e-9);
    EXPECT_NEAR(px.alpha, 1.0, 1e-15);

    // 0.006 from the wrap: more than half a pixel, left alone.
    const ShapeSample far_sample{3.006, 0.01};
    const GradientColor own_color = LookupRamp(RepeatPosition(far_sample.t, REPEAT_CYCLE), *info);
    const GradientColor smoothed = SmoothJump(own_color, far_sample, *info);
    EXPECT_EQ(smoothed.red, own_color.red);
}

TEST(SmoothingTest, JumpsByShapeAndRepeat)
{
    // An angular gradient has a seam where the full turn meets the start, besides the wraps of
    // Cycle. With 2.5 divisions, t = 0.001 faces the end of the turn, which folds to 0.5, while t
    // = 2.499 faces the start, 0. With 3 divisions the far value is 1 and not 0, because the seam
    // is approached from below.
    struct Case {
        const char* name;
        int shape, repeat;
        double divisions, t;
        bool exists;
        // Both are compared only when a jump exists; the zeros in the other rows are fillers.
        double distance, far_value;
    } const cases[] = {
        {"linear cycle, before wrap", GEOMETRY_LINEAR, REPEAT_CYCLE, 1, 0.999, true, 0.001, 0.0},
        {"linear mirror", GEOMETRY_LINEAR, REPEAT_MIRROR, 1, 1.0, false, 0, 0},
        {"linear constant", GEOMETRY_LINEAR, REPEAT_CONSTANT, 1, 0.0, false, 0, 0},
        {"angular 2.5 just after start", GEOMETRY_ANGULAR, REPEAT_CYCLE, 2.5, 0.001, true, 0.001, 0.5},
        {"angular 2.5 just before wrap", GEOMETRY_ANGULAR, REPEAT_CYCLE, 2.5, 2.499, true, 0.001, 0.0},
        {"angular 2.5 inner wrap", GEOMETRY_ANGULAR, REPEAT_CYCLE, 2.5, 1.001, true, 0.001, 1.0},
        {"angular 3 just after start", GEOMETRY_ANGULAR, REPEAT_CYCLE, 3, 0.001, true, 0.001, 1.0},
        {"angular mirror seam", GEOMETRY_ANGULAR, REPEAT_MIRROR, 3, 0.001, true, 0.001, 1.0},
        {"angular mirror, whole turn even", GEOMETRY_ANGULAR, REPEAT_MIRROR, 2, 0.001, true, 0.001, 0.0},
        {"angular constant seam", GEOMETRY_ANGULAR, REPEAT_CONSTANT, 2.5, 0.001, true, 0.001, 1.0},
        {"angular mirror, no inner jumps", GEOMETRY_ANGULAR, REPEAT_MIRROR, 3, 1.001, true, 1.001, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParamFixture f;
        f.SetPopup(PARAM_GEOMETRY, c.shape);
        f.SetPopup(PARAM_REPEAT, c.repeat);
        f.SetFloat(PARAM_DIVISIONS, c.divisions);
        const auto info = f.Build();
        // Mirror and Constant have no inner wraps, so at t = 1.001 the nearest jump is the seam
        // 1.001 away. Mirror with 2 divisions still reports its seam, although the far value 0
        // matches the start and blending changes nothing.
        const GradientJump jump = NearestJump(c.t, *info);
        EXPECT_EQ(jump.exists, c.exists);
        if (c.exists) {
            EXPECT_NEAR(jump.distance, c.distance, 1e-12);
            EXPECT_EQ(jump.far_value, c.far_value);
        }
    }
}

// NaN, infinities, huge sizes and zero aspect must still read the ramp within bounds (the
// sanitizer build checks every access) and give either no number or a colour in range. A hostile
// opacity scales the result and a divisions value below 1 breaks the seam's geometry, so for those
// two only the bounds are checked.
TEST(HostileInfoTest, EveryShapeSurvivesDegenerateValues)
{
    using Field = double GradInfo::*;
    // The list mixes settings with constants derived from them, such as inv_size and seam_value,
    // so each can go bad independently.
    const Field fields[] = {&GradInfo::center_x,     &GradInfo::center_y,       &GradInfo::angle,
                            &GradInfo::cos_angle,    &GradInfo::sin_angle,      &GradInfo::size,
                            &GradInfo::offset,       &GradInfo::divisions,      &GradInfo::division_angle,
                            &GradInfo::half_sector,  &GradInfo::cos_half_sector, &GradInfo::aspect,
                            &GradInfo::blend_opacity, &GradInfo::inv_size,      &GradInfo::min_aspect,
                            &GradInfo::cross_rate,   &GradInfo::polygon_rate,   &GradInfo::offset_angle,
                            &GradInfo::seam_value};
    // 1e-320 is not zero, yet its reciprocal overflows to infinity, so a test against zero alone
    // does not catch it.
    const double hostile[] = {kNaN, kInf, -kInf, 1e308, -1e308, 0.0, 1e-320};
    // One working copy is reused and reset from base for each combination, so only one field is
    // hostile at a time.
    auto info = std::make_unique<GradInfo>();
    for (int shape = 0; shape <= 6; ++shape) {
        for (int repeat = 0; repeat <= 3; ++repeat) {
            ParamFixture f;
            f.SetPopup(PARAM_GEOMETRY, shape);
            f.SetSlider(PARAM_POINTS, 3 + shape);
            f.SetPopup(PARAM_REPEAT, repeat);
            f.SetPopup(PARAM_BLEND_MODE, 2 + 7 * repeat);  // Normal, Overlay, Luminosity, Color
            const auto base = f.Build();
            for (size_t fi = 0; fi < std::size(fields); ++fi) {
                const Field field = fields[fi];
                for (double value : hostile) {
                    // With true the bad value spreads into the derived constants. With false it
                    // stands next to constants that no longer agree with it.
                    for (bool derive : {true, false}) {
                        *info = *base;
                        (*info).*field = value;
                        if (derive)
                            DeriveRenderConstants(*info);
                        // The extreme coordinates would overflow if offsets were computed in int.
                        for (int y : {INT_MIN, -1, 0, 540, INT_MAX}) {
                            for (int x : {INT_MIN, 0, 960, INT_MAX}) {
                                const ComputedPixel px = ComputeOutput(0.5, 0.25, 0.75, 1.0, x, y, info.get());
                                // The skip comes after ComputeOutput, so these two fields still
                                // exercise the table reads.
                                if (field == &GradInfo::blend_opacity || field == &GradInfo::divisions)
                                    continue;
                                // Infinity fails this check; only NaN or a value within rounding
                                // of 0 to 1 passes. ASSERT ends the test at the first failure,
                                // which keeps about 149,000 pixels from flooding the log.
                                for (double c : {px.red, px.green, px.blue, px.alpha})
                                    ASSERT_TRUE(std::isnan(c) || (c >= -1e-9 && c <= 1.0 + 1e-9))
                                        << "field " << fi << " shape " << shape << " repeat " << repeat << " value " << value
                                        << " at " << x << "," << y << ": " << c;
                            }
                        }
                    }
                }
            }
        }
    }
}

// Stricter than the test above: for these finite values NaN is not accepted either.
TEST(HostileInfoTest, HugeSizeAndZeroAspectGiveFiniteColours)
{
    for (int shape : {GEOMETRY_LINEAR, GEOMETRY_ELLIPSE, GEOMETRY_RECTANGLE, GEOMETRY_POLYGON}) {
        ParamFixture f;
        f.SetPopup(PARAM_GEOMETRY, shape);
        f.SetPopup(PARAM_REPEAT, REPEAT_CYCLE);
        const auto info = f.Build();
        info->size = 1e308;
        info->aspect = 0.0;
        // Build derived its constants from the old size and aspect, so they must be derived again
        // before rendering.
        DeriveRenderConstants(*info);
        for (int y = -3; y <= 3; ++y) {
            const ComputedPixel px = ComputeOutput(0, 0, 0, 1, 960 + y * 1000, 540 + y, info.get());
            EXPECT_TRUE(std::isfinite(px.red)) << "shape " << shape << " y " << y;
            EXPECT_GE(px.red, 0.0);
            EXPECT_LE(px.red, 1.0);
        }
    }
}

}  // namespace
