// Rendering through the host: tiles, both render paths, buffer placement, downsampling.
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include "render_fixture.h"

using pilo::LegacyRenderResult;
using pilo::PixelValue;
using pilo::Renderer;
using pilo::RenderOptions;
using pilo::SmartRenderResult;
using pilo::World;

namespace {

RenderOptions AtDepth(int depth)
{
    RenderOptions options;
    options.depth = depth;
    return options;
}

// The layer with everything outside `keep` (layer coordinates) made transparent black.
World Cleared(const World& layer, const PF_LRect& keep)
{
    World out = pilo::ConvertWorld(layer, layer.depth());
    for (A_long y = 0; y < out.height(); ++y)
        for (A_long x = 0; x < out.width(); ++x)
            if (x < keep.left || x >= keep.right || y < keep.top || y >= keep.bottom) out.Set(x, y, PixelValue{});
    return out;
}

std::string Rect(const PF_LRect& r)
{
    char text[64];
    std::snprintf(text, sizeof text, "(%d, %d, %d, %d)", r.left, r.top, r.right, r.bottom);
    return text;
}

}  // namespace

// Odd tiles, each its own smart render with its own origin and dither offsets, give the whole frame bit
// for bit, for every shape class that has a seam (Ellipse wraps, Angular has the seam and the centre).
TEST_F(RenderTest, OddTilesEqualTheWholeFrameAtEveryDepthWithAndWithoutDither)
{
    for (int geometry : {2, 5}) {
        UseBusyGradient(geometry);
        for (int depth : {8, 16, 32}) {
            const World layer = PatternedLayer(kWidth, kHeight, depth);
            for (bool dither : {false, true}) {
                SCOPED_TRACE("geometry " + std::to_string(geometry) + ", depth " + std::to_string(depth) +
                             (dither ? ", dither" : ""));
                SetDither(dither, 4321);
                Renderer renderer(*host, layer, AtDepth(depth));
                const World whole = renderer.Frame();
                const World tiled = renderer.Tiled(37, 29);
                EXPECT_TRUE(tiled.SamePixels(whole));
            }
        }
    }
}

// With the whole layer requested, the smart path's origin is 0 and both paths compute the same pixels.
TEST_F(RenderTest, SmartAndPlainRenderAgreeOnTheWholeLayer)
{
    UseBusyGradient();
    SetDither(true, 77);
    for (int depth : {8, 16, 32}) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        const World layer = PatternedLayer(kWidth, kHeight, depth);
        Renderer renderer(*host, layer, AtDepth(depth));
        const World smart = renderer.Frame();
        LegacyRenderResult legacy = renderer.Legacy();
        ASSERT_EQ(legacy.err, PF_Err_NONE);
        EXPECT_TRUE(legacy.output.SamePixels(smart));
    }
}

// A host whose Iterate8 suite hands out rows (iterate_generic) and one that only calls a function per pixel get
// the same frames from both render paths at every depth, tiled and padded, with every compositing group and
// with the 8-bit flat-region tables. The layer's rows come in threes, the middle one of each with one pixel
// of its own, and a horizontal gradient gives the pixels below each other (nearly) the same position: a row
// painted from the one above may only take what is the same. The float layer also holds values beyond 0..1,
// infinities, not-a-number and values whose blend overflows a float.
TEST_F(RenderTest, RowsAndPixelsPaintTheSameFrames)
{
    const auto* rows = static_cast<const PF_Iterate8Suite2*>(host->suites().Find(kPFIterate8Suite, kPFIterate8SuiteVersion2));
    ASSERT_TRUE(rows && rows->iterate_generic);
    const PF_Iterate8Suite2 pixels_only{rows->iterate, nullptr};
    for (int depth : {8, 16, 32}) {
        const World pattern = PatternedLayer(kWidth, kHeight, depth);
        World layer(kWidth, kHeight, depth);
        for (A_long y = 0; y < kHeight; ++y)
            for (A_long x = 0; x < kWidth; ++x)
                layer.Set(x, y, pattern.Get(y % 3 == 1 && x == (y * 7) % kWidth ? (x + 1) % kWidth : x, y - y % 3));
        if (depth == 32) {
            const double inf = std::numeric_limits<double>::infinity();
            const double extremes[] = {std::nan(""), inf, -inf, 3.0e38, -3.0e38, 1.5, -0.25, 1e-42};
            for (A_long y = 0; y < kHeight; ++y)
                for (A_long x = y % 3; x < kWidth; x += 3) {
                    const double e = extremes[static_cast<size_t>(x + y) % std::size(extremes)];
                    layer.Set(x, y, PixelValue{(x % 2) ? e : 0.5, e, 0.25, (y % 2) ? 1.0 : e});
                }
        }
        RenderOptions padded = AtDepth(depth);
        padded.row_padding = 8;
        auto frames = [&] {
            Renderer renderer(*host, layer, padded);
            std::vector<World> out;
            out.push_back(renderer.Tiled(37, 29));
            LegacyRenderResult legacy = renderer.Legacy();
            EXPECT_EQ(legacy.err, PF_Err_NONE);
            out.push_back(std::move(legacy.output));
            return out;
        };
        const std::pair<int, double> shapes[] = {{GEOMETRY_LINEAR, 90}, {GEOMETRY_LINEAR, 33}, {GEOMETRY_ELLIPSE, 33},
                                                 {GEOMETRY_ANGULAR, 33}};
        for (const auto& [geometry, rotation] : shapes) {
            for (int blend_mode : {BLEND_MODE_NORMAL, BLEND_MODE_NONE, BLEND_MODE_HUE, BLEND_MODE_DITHER,
                                   BLEND_MODE_SOFT_LIGHT, BLEND_MODE_OVERLAY}) {
                SCOPED_TRACE("depth " + std::to_string(depth) + ", geometry " + std::to_string(geometry) +
                             ", rotation " + std::to_string(rotation) + ", blend mode " + std::to_string(blend_mode));
                UseBusyGradient(geometry);
                SetAngle(PARAM_ROTATION, rotation);
                SetPopup(PARAM_BLEND_MODE, blend_mode);
                SetPopup(PARAM_REPEAT, geometry == GEOMETRY_ANGULAR ? REPEAT_CYCLE : REPEAT_CONSTANT);
                SetDither(geometry == GEOMETRY_ANGULAR, 99);
                const std::vector<World> by_rows = frames();
                host->suites().Register(kPFIterate8Suite, kPFIterate8SuiteVersion2, &pixels_only);
                const std::vector<World> by_pixels = frames();
                host->suites().Register(kPFIterate8Suite, kPFIterate8SuiteVersion2, rows);
                for (size_t i = 0; i < by_rows.size(); ++i) EXPECT_TRUE(by_rows[i].SamePixels(by_pixels[i])) << i;
                EXPECT_TRUE(host->balance().Clean()) << host->balance().Report();
            }
        }
    }
}

// Padded rows are addressed by rowbytes (in the source world and the output) and the padding is left alone
// (guard faults would show on the balance sheet).
TEST_F(RenderTest, PaddedRowsGiveTheSamePixels)
{
    UseBusyGradient();
    for (int depth : {8, 16, 32}) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        const World layer = PatternedLayer(kWidth, kHeight, depth);
        RenderOptions padded = AtDepth(depth);
        padded.row_padding = 12;
        const World plain = Renderer(*host, layer, AtDepth(depth)).Tiled(41, 23);
        Renderer renderer(*host, layer, padded);
        EXPECT_TRUE(renderer.Tiled(41, 23).SamePixels(plain));
        LegacyRenderResult legacy = renderer.Legacy();
        ASSERT_EQ(legacy.err, PF_Err_NONE);
        EXPECT_TRUE(legacy.output.SamePixels(plain));
    }
}

// An input world smaller than the rectangle reported for it, or a rectangle that starts right of and below
// the output origin: the pixels the input does not cover composite over transparent black.
TEST_F(RenderTest, UncoveredOutputPixelsCompositeOverTransparentBlack)
{
    UseBusyGradient();
    SetPopup(PARAM_BLEND_MODE, BLEND_MODE_NORMAL);  // a transparent source stays transparent
    const World layer = PatternedLayer(kWidth, kHeight, 8);
    struct Case {
        const char* name;
        A_long shrink_x, shrink_y;
        std::optional<PF_LRect> bounds;
        PF_LRect covered;
    };
    const Case cases[] = {
        {"narrower and shorter world", 5, 3, std::nullopt, {0, 0, kWidth - 5, kHeight - 3}},
        {"input starts right of and below the origin", 0, 0, PF_LRect{10, 6, kWidth, kHeight},
         {10, 6, kWidth, kHeight}},
        {"both", 7, 0, PF_LRect{10, 6, kWidth, kHeight}, {10, 6, kWidth - 7, kHeight}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderOptions options;
        options.input_shrink_x = c.shrink_x;
        options.input_shrink_y = c.shrink_y;
        options.input_bounds = c.bounds;
        const World expected = Renderer(*host, Cleared(layer, c.covered)).Frame();
        EXPECT_TRUE(Renderer(*host, layer, options).Frame().SamePixels(expected));
    }
}

TEST_F(RenderTest, PreRenderClipsTheRequestToTheLayer)
{
    host->SetLayerSize(1920, 1080);
    ASSERT_EQ(host->Setup(), PF_Err_NONE);
    host->balance().Reset();
    const World layer(1920, 1080, 8);
    Renderer renderer(*host, layer);

    SmartRenderResult inside = renderer.Smart(PF_LRect{-50, -20, 300, 200});
    EXPECT_EQ(inside.pre_render_err, PF_Err_NONE);
    EXPECT_EQ(inside.render_err, PF_Err_NONE);
    EXPECT_EQ(Rect(inside.pre_render.result_rect), Rect({0, 0, 300, 200}));
    EXPECT_EQ(Rect(inside.pre_render.max_result_rect), Rect({0, 0, 1920, 1080}));
    EXPECT_FALSE(inside.pre_render.solid);
    ASSERT_TRUE(inside.input_requested);
    EXPECT_EQ(Rect(inside.input_request.rect), Rect({0, 0, 300, 200}));
    EXPECT_EQ(inside.input_request.channel_mask, 0xF);
    ASSERT_TRUE(inside.output);
    EXPECT_EQ(inside.output->width(), 300);
    EXPECT_EQ(inside.output->height(), 200);
    EXPECT_TRUE(inside.had_pre_render_data);

    // Wholly right of the layer: the inverted rectangle is reported and requested unchanged; nothing is made.
    SmartRenderResult outside = renderer.Smart(PF_LRect{2000, 10, 2100, 50});
    EXPECT_EQ(outside.render_err, PF_Err_NONE);
    EXPECT_EQ(Rect(outside.pre_render.result_rect), Rect({2000, 10, 1920, 50}));
    EXPECT_EQ(Rect(outside.input_request.rect), Rect({2000, 10, 1920, 50}));
    ASSERT_TRUE(outside.output);
    EXPECT_EQ(outside.output->width(), 0);
}

// At half resolution a 1921-pixel layer is 961 pixels wide; the gradient scales with it.
TEST_F(RenderTest, HalfResolutionLayerAndGradient)
{
    host->SetLayerSize(1921, 41);
    ASSERT_EQ(host->Setup(), PF_Err_NONE);
    host->balance().Reset();
    SetPopup(PARAM_GEOMETRY, GEOMETRY_LINEAR);
    SetAngle(PARAM_ROTATION, 90);  // start colour on the left, end colour on the right
    SetFloat(PARAM_SIZE, 1000);
    SetPopup(PARAM_BLEND_MODE, BLEND_MODE_NONE);  // the gradient itself
    World full_layer(1921, 41, 8);
    full_layer.Fill(PixelValue{1, 0, 0, 0});
    const World full = Renderer(*host, full_layer).Frame();

    host->SetDownsample(PF_RationalScale{1, 2}, PF_RationalScale{1, 2});
    const pilo::LayerSize size = pilo::LayerSizeOf(*host);
    EXPECT_EQ(size.width, 961);
    EXPECT_EQ(size.height, 21);
    World half_layer(961, 21, 8);
    half_layer.Fill(PixelValue{1, 0, 0, 0});
    Renderer renderer(*host, half_layer);
    SmartRenderResult result = renderer.SmartWhole();
    EXPECT_EQ(Rect(result.pre_render.max_result_rect), Rect({0, 0, 961, 21}));
    ASSERT_TRUE(result.output);
    // Layer column 2x at full size is column x at half size: the same place along the gradient.
    for (A_long x : {0, 100, 480, 700, 960}) {
        const PixelValue a = result.output->Get(x, 10), b = full.Get(2 * x, 20);
        EXPECT_NEAR(a.red, b.red, 2 / 255.0) << "column " << x;
    }
}

// A moved world keeps its pixels, and the host finds it through them; the world it came from no longer holds any.
TEST(WorldTest, AMovedWorldIsTheOneItsPixelsName)
{
    pilo::World first(4, 3, 8);
    const PF_LayerDef pixels = *first.def();
    pilo::World moved(std::move(first));
    EXPECT_EQ(pilo::World::Find(&pixels), &moved);
    EXPECT_EQ(first.def()->data, nullptr);

    pilo::World assigned(2, 2, 8);
    assigned = std::move(moved);
    EXPECT_EQ(pilo::World::Find(&pixels), &assigned);
    EXPECT_EQ(moved.def()->data, nullptr);
}
