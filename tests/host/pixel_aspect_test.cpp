// Pixels that are not square: the gradient is shaped as the picture is shown, in the render and in the overlay.
#include <cmath>
#include <string>
#include <vector>

#include "overlay/overlay.h"
#include "render_fixture.h"

using pilo::OverlayPoint;
using pilo::OverlaySession;
using pilo::PixelValue;
using pilo::Renderer;
using pilo::RenderOptions;
using pilo::World;

namespace {

// A layer of pixels twice as wide as high is shown as the square-pixel layer of twice its width: column x there
// is shown where column 2x is here, once the centre is placed at 2 × its column − 0.5 (all of it exact in
// binary). Size counts rows in both.
struct SeenCase {
    const char* what;
    int geometry;
    double rotation;
    bool two_points;
};

constexpr SeenCase kSeenCases[] = {
    {"Linear", GEOMETRY_LINEAR, 33, false},
    {"Linear, Two Points", GEOMETRY_LINEAR, 0, true},
    {"Ellipse", GEOMETRY_ELLIPSE, 33, false},
    {"Rectangle", GEOMETRY_RECTANGLE, -20, false},
    {"Polygon", GEOMETRY_POLYGON, 10, false},
    {"Angular", GEOMETRY_ANGULAR, 33, false},
};

}  // namespace

class PixelAspectTest : public RenderTest {
protected:
    static constexpr A_long kW = 48, kH = 40;

    // The gradient on a layer of `width` columns whose pixels are `aspect` rows wide, the columns of its points
    // given by `column`.
    World Render(int depth, A_long width, PF_RationalScale aspect, const SeenCase& c, double (*column)(double))
    {
        host->SetLayerSize(width, kH);
        host->SetPixelAspect(aspect);
        UseBusyGradient(c.geometry);
        SetDither(false);
        SetAngle(PARAM_ROTATION, c.rotation);
        SetPoint(PARAM_CENTER, column(20.25), 18.5);
        SetSlider(PARAM_POINTS, 5);
        SetFloat(PARAM_DIVISIONS, 3);
        SetPopup(PARAM_COORD_MODE, c.two_points ? COORD_MODE_TWO_POINTS : COORD_MODE_SIZE_ANGLE);
        SetPoint(PARAM_START, column(12.5), 30.25);
        SetPoint(PARAM_END, column(30.75), 6.5);
        World layer(width, kH, depth);
        layer.Fill(PixelValue{0.8, 0.3, 0.6, 0.2});
        RenderOptions options;
        options.depth = depth;
        return Renderer(*host, layer, options).Frame();
    }
};

TEST_F(PixelAspectTest, WidePixelsShowWhatSquarePixelsShowAtTwiceTheWidth)
{
    for (const int depth : {8, 32}) {
        for (const SeenCase& c : kSeenCases) {
            SCOPED_TRACE(std::string(c.what) + " at depth " + std::to_string(depth));
            const World wide = Render(depth, kW, {2, 1}, c, [](double x) { return x; });
            const World square = Render(depth, 2 * kW, {1, 1}, c, [](double x) { return 2 * x - 0.5; });
            for (A_long y = 0; y < kH; ++y)
                for (A_long x = 0; x < kW; ++x) {
                    const PixelValue a = wide.Get(x, y), b = square.Get(2 * x, y);
                    ASSERT_TRUE(a.alpha == b.alpha && a.red == b.red && a.green == b.green && a.blue == b.blue)
                        << x << "," << y;
                }
        }
    }
}

// HDV's 1440x1080 frame has pixels 4:3 wide: a round Ellipse is a circle as shown, 6 columns across for every 8
// rows; tiles of such a frame are the frame; square pixels render as they always did.
TEST_F(PixelAspectTest, HdvCircleIsRoundAsShownAndTilesAgree)
{
    host->SetLayerSize(kW, kH);
    SetPopup(PARAM_GEOMETRY, GEOMETRY_ELLIPSE);
    SetPoint(PARAM_CENTER, 24.5, 20.5);
    SetFloat(PARAM_SIZE, 16);
    SetFloat(PARAM_ASPECT, 100);
    SetAngle(PARAM_ROTATION, 30);
    SetPopup(PARAM_BLEND_MODE, BLEND_MODE_NONE);
    World layer(kW, kH, 32);
    layer.Fill(PixelValue{1, 0, 0, 0});
    RenderOptions options;
    options.depth = 32;
    const World square = Renderer(*host, layer, options).Frame();
    host->SetPixelAspect({4, 3});
    Renderer renderer(*host, layer, options);
    const World hdv = renderer.Frame();
    EXPECT_TRUE(renderer.Tiled(7, 5).SamePixels(hdv));
    EXPECT_FALSE(hdv.SamePixels(square));
    // Shown distances of 8 from the centre: 6 columns across, 8 rows up or down.
    const PixelValue across = hdv.Get(24 + 6, 20), up = hdv.Get(24, 20 - 8), down = hdv.Get(24, 20 + 8);
    EXPECT_EQ(across.red, up.red);
    EXPECT_EQ(across.red, down.red);
    EXPECT_EQ(hdv.Get(24 - 6, 20).red, up.red);
    EXPECT_NE(square.Get(24 + 6, 20).red, square.Get(24, 20 - 8).red);
    host->SetPixelAspect({1, 1});
    EXPECT_TRUE(Renderer(*host, layer, options).Frame().SamePixels(square));
}

// The overlay draws the same shapes as shown: on pixels 2:1 wide a circle of radius 20 reaches 10 columns to each
// side and 20 rows up and down; a Polygon's corners lie 20 from the centre as shown; an Angular ray at 45° runs
// one row for every half column.
TEST_F(PixelAspectTest, OverlayFollowsThePixelAspect)
{
    host->SetLayerSize(200, 100);
    host->SetPixelAspect({2, 1});
    OverlaySession session(*host);
    const auto draw = [&] {
        EXPECT_EQ(session.Draw().err, PF_Err_NONE);
        return session.recording().items;
    };
    const auto near = [](const OverlayPoint& p, double x, double y) {
        return std::fabs(p.x - x) < 1e-3 && std::fabs(p.y - y) < 1e-3;
    };
    SetPoint(PARAM_CENTER, 100, 50);
    SetFloat(PARAM_SIZE, 20);
    SetFloat(PARAM_ASPECT, 100);
    SetAngle(PARAM_ROTATION, 0);
    SetPopup(PARAM_GEOMETRY, GEOMETRY_ELLIPSE);
    auto items = draw();
    ASSERT_EQ(items[0].points.size(), 96u);
    EXPECT_TRUE(near(items[0].points[0], 100, 30));
    EXPECT_TRUE(near(items[0].points[24], 110, 50));
    EXPECT_TRUE(near(items[0].points[48], 100, 70));
    EXPECT_TRUE(near(items[0].points[72], 90, 50));

    SetPopup(PARAM_GEOMETRY, GEOMETRY_POLYGON);
    SetSlider(PARAM_POINTS, 5);
    SetAngle(PARAM_ROTATION, 17);
    items = draw();
    ASSERT_EQ(items[0].points.size(), 5u);
    for (const OverlayPoint& p : items[0].points) EXPECT_NEAR(std::hypot(2 * (p.x - 100), p.y - 50), 20, 1e-3);

    SetPopup(PARAM_GEOMETRY, GEOMETRY_ANGULAR);
    SetAngle(PARAM_ROTATION, 45);
    SetFloat(PARAM_DIVISIONS, 1);
    items = draw();
    ASSERT_EQ(items[0].points.size(), 2u);
    const OverlayPoint from = items[0].points[0], to = items[0].points[1];
    EXPECT_TRUE(near(from, 100, 50));
    EXPECT_NEAR(2 * (to.x - from.x), from.y - to.y, 1e-2);
}
