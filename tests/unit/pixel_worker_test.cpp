// The pixel workers on their own: the conversion of a computed value to each depth, the transparent-black
// rule, and where the source pixel comes from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gradient/composite.h"
#include "gradient/shape_field.h"
#include "gradient/walk.h"
#include "param_fixture.h"
#include "render/dispatch_for_tests.h"
#include "render/pixel_workers.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A description whose gradient is one flat colour (every ramp entry), shown by "None" within the source
// alpha: the workers then receive exactly `colour` and `alpha` from ComputeOutput.
struct FlatGradient {
    ParamFixture fixture;
    std::unique_ptr<GradInfo> info;

    FlatGradient(double colour, double alpha, int blend_mode = 1)
    {
        fixture.SetPopup(PARAM_BLEND_MODE, blend_mode);
        fixture.SetPopup(PARAM_REPEAT, REPEAT_CONSTANT);
        info = fixture.Build();
        for (int i = 0; i <= RAMP_STEPS; ++i) {
            info->ramp_red[i] = info->ramp_green[i] = info->ramp_blue[i] = colour;
            info->ramp_alpha[i] = alpha;
        }
        DeriveRenderConstants(*info);
    }
};

template <class Pixel, class Func>
Pixel Fill(Func func, GradInfo* info, Pixel in, A_long x = 3, A_long y = 4)
{
    Pixel out{};
    EXPECT_EQ(func(info, x, y, &in, &out), PF_Err_NONE);
    return out;
}

}  // namespace

TEST(PixelWorkerTest, ColourConversionAtEachDepth)
{
    struct Case {
        double value;
        int out8, out16;
        float out32;
    };
    const Case cases[] = {
        {0.5, 128, 16384, 0.5f},  {1.0, 255, 32768, 1.0f},    {1.3, 255, 32768, 1.3f},
        {-0.2, 0, 0, -0.2f},      {1.25, 255, 32768, 1.25f},  {1.0 / 65536, 0, 1, 1.0f / 65536},
        {0.998, 254, 32702, 0.998f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        FlatGradient g(c.value, 1.0);
        const PF_Pixel p8 = Fill(FillFunc8, g.info.get(), PF_Pixel{255, 9, 9, 9});
        EXPECT_EQ(p8.red, c.out8);
        EXPECT_EQ(p8.alpha, 255);
        const PF_Pixel16 p16 = Fill(FillFunc16, g.info.get(), PF_Pixel16{32768, 9, 9, 9});
        EXPECT_EQ(p16.blue, c.out16);
        EXPECT_EQ(p16.alpha, 32768);
        const PF_PixelFloat p32 = Fill(FillFunc32, g.info.get(), PF_PixelFloat{1, 0, 0, 0});
        EXPECT_EQ(p32.green, c.out32);
    }
}

// Values no float holds, and not-a-number, convert without undefined behaviour.
TEST(PixelWorkerTest, ExtremeValues)
{
    EXPECT_EQ(Channel8FromDouble(kNaN), 0);
    EXPECT_EQ(Channel8FromDouble(1e300), 255);
    EXPECT_EQ(Channel8FromDouble(-1e300), 0);
    EXPECT_EQ(Channel8FromDoubleDithered(kNaN, 0.5), 0);
    EXPECT_EQ(Channel8FromDoubleDithered(1e300, 0.5), 255);
    EXPECT_EQ(Channel8FromDoubleDithered(-0.2, 1.0), 0);
    EXPECT_EQ(Channel16FromDouble(kNaN), 0);
    EXPECT_EQ(Channel16FromDouble(1e300), 32768);
    EXPECT_TRUE(std::isnan(ChannelFloatFromDouble(kNaN)));
    EXPECT_EQ(ChannelFloatFromDouble(1e300), std::numeric_limits<float>::infinity());
    EXPECT_EQ(ChannelFloatFromDouble(-1e300), -std::numeric_limits<float>::infinity());
    // Just past the largest float rounds back to it; half an ulp past it rounds to infinity.
    const double max = std::numeric_limits<float>::max();
    EXPECT_EQ(ChannelFloatFromDouble(std::nextafter(max, 1e300)), std::numeric_limits<float>::max());
    EXPECT_EQ(ChannelFloatFromDouble(max + std::ldexp(1.0, 103)), std::numeric_limits<float>::infinity());
    EXPECT_EQ(ChannelFloatFromDouble(-0.5), -0.5f);
}

// A result alpha of zero, below zero or not a number gives transparent black at every depth; float keeps
// alpha above 1 as it is.
TEST(PixelWorkerTest, ResultAlphaDecidesTransparency)
{
    for (double alpha : {0.0, -0.25, kNaN}) {
        SCOPED_TRACE(alpha);
        FlatGradient g(0.7, alpha);
        const PF_Pixel p8 = Fill(FillFunc8, g.info.get(), PF_Pixel{255, 9, 9, 9});
        EXPECT_EQ(p8.alpha + p8.red + p8.green + p8.blue, 0);
        const PF_Pixel16 p16 = Fill(FillFunc16, g.info.get(), PF_Pixel16{32768, 9, 9, 9});
        EXPECT_EQ(p16.alpha + p16.red + p16.green + p16.blue, 0);
        const PF_PixelFloat p32 = Fill(FillFunc32, g.info.get(), PF_PixelFloat{1, 9, 9, 9});
        EXPECT_TRUE(p32.alpha == 0 && p32.red == 0 && p32.green == 0 && p32.blue == 0);
    }
    FlatGradient bright(0.7, 1.25);
    EXPECT_EQ(Fill(FillFunc32, bright.info.get(), PF_PixelFloat{1, 0, 0, 0}).alpha, 1.25f);
}

// With the gradient at no opacity, "Normal" returns the source: every 8-bit value survives the round trip.
TEST(PixelWorkerTest, UnchangedEightBitSourceComesBackAsIs)
{
    FlatGradient g(0.3, 1.0, 2);
    g.info->blend_opacity = 0;
    for (int k = 0; k <= 255; ++k) {
        const auto v = static_cast<A_u_char>(k);
        const PF_Pixel out = Fill(FillFunc8, g.info.get(), PF_Pixel{255, v, v, v});
        ASSERT_EQ(out.red, k);
    }
}

TEST(PixelWorkerTest, NullRefconLeavesTheOutputAlone)
{
    PF_Pixel in{1, 2, 3, 4}, out{5, 6, 7, 8};
    EXPECT_EQ(FillFunc8(nullptr, 0, 0, &in, &out), PF_Err_NONE);
    EXPECT_EQ(out.alpha, 5);
    EXPECT_EQ(out.blue, 8);
}

// The source world is addressed row by row with its own rowbytes, at its origin, within its extent; outside
// it the source is transparent black and the iterator's pixel is not read.
TEST(PixelWorkerTest, SourceWorldAddressing)
{
    FlatGradient g(0.3, 1.0, 2);
    g.info->blend_opacity = 0;  // output = source
    constexpr A_long kWidth = 3, kHeight = 2, kRowbytes = kWidth * 8 + 10;
    std::vector<unsigned char> memory(kRowbytes * kHeight, 0xEE);
    for (A_long y = 0; y < kHeight; ++y)
        for (A_long x = 0; x < kWidth; ++x) {
            const PF_Pixel16 p{32768, static_cast<A_u_short>(1000 * x + 100 * y), 0, 0};
            std::memcpy(memory.data() + kRowbytes * y + 8 * x, &p, sizeof p);
        }
    PF_LayerDef world{};
    world.data = memory.data();
    world.rowbytes = kRowbytes;
    world.width = kWidth;
    world.height = kHeight;
    g.info->has_source_world = 1;
    g.info->source_world = &world;
    g.info->source_origin_x = 5;
    g.info->source_origin_y = 7;
    g.info->source_width = kWidth;
    g.info->source_height = kHeight;

    const PF_Pixel16 ignored{32768, 777, 777, 777};
    EXPECT_EQ(Fill(FillFunc16, g.info.get(), ignored, 5 + 2, 7 + 1).red, 2100);
    EXPECT_EQ(Fill(FillFunc16, g.info.get(), ignored, 5, 7).alpha, 32768);
    for (auto [x, y] : {std::pair{5 + kWidth, 7}, std::pair{5, 6}, std::pair{4, 7}, std::pair{5, 7 + kHeight}}) {
        const PF_Pixel16 out = Fill(FillFunc16, g.info.get(), ignored, x, y);
        EXPECT_EQ(out.alpha + out.red, 0) << x << "," << y;
    }
    // A zero extent never touches the world, which may then be absent.
    g.info->source_world = nullptr;
    g.info->source_width = 0;
    EXPECT_EQ(Fill(FillFunc16, g.info.get(), ignored, 5, 7).alpha, 0);
}

// Beyond the ends of a Constant gradient an 8-bit render takes its channels from tables made once per
// render. For every source value, separable blend, shape with flat ends and falloff, and on both sides,
// they give what the full computation gives.
TEST(PixelWorkerTest, FlatRegionTablesMatchTheFullComputation)
{
    std::set<int> separable_ops;
    for (int mode = 1; mode <= 26; ++mode) {  // every popup value, separators included
        for (int shape = GEOMETRY_LINEAR; shape <= GEOMETRY_POLYGON; ++shape) {
            for (int falloff = 1; falloff <= 4; ++falloff) {
                ParamFixture fixture;
                fixture.SetPopup(PARAM_GEOMETRY, shape);
                fixture.SetPopup(PARAM_REPEAT, REPEAT_CONSTANT);
                fixture.SetPopup(PARAM_FALLOFF, falloff);
                fixture.SetPopup(PARAM_BLEND_MODE, mode);
                fixture.SetPoint(PARAM_CENTER, 20, 20);
                fixture.SetFloat(PARAM_SIZE, 6);
                fixture.SetFloat(PARAM_OFFSET, 0.3);
                fixture.SetFloat(PARAM_ASPECT, 70);
                fixture.SetColor(PARAM_START_COLOR, 200, 10, 77);
                fixture.SetColor(PARAM_END_COLOR, 13, 250, 128);
                fixture.SetFloat(PARAM_START_OPACITY, 80);
                fixture.SetFloat(PARAM_END_OPACITY, 30);
                fixture.SetFloat(PARAM_BLEND_OPACITY, 65);
                std::unique_ptr<GradInfo> tables = fixture.Build();
                PrepareFlatRegions8(*tables);
                if (CompositeGroupOf(tables->blend_kind, tables->blend_op) != COMPOSITE_SEPARABLE) {
                    EXPECT_EQ(tables->has_flat_regions, 0) << "mode " << mode;
                    continue;
                }
                ASSERT_EQ(tables->has_flat_regions, 1) << "mode " << mode << " shape " << shape;
                separable_ops.insert(tables->blend_op);
                auto full = std::make_unique<GradInfo>(*tables);
                full->has_flat_regions = 0;

                // Around the centre (before the start, the offset moving it out) and far out beyond the end.
                int before = 0, beyond = 0;
                for (const auto& [x, y] : {std::pair{20, 20}, {20, 0}, {20, 39}, {0, 20}, {39, 20}, {0, 0}, {39, 39}}) {
                    const double t = ShapeSampleAt(x, y, *full).t;
                    before += t < 0.0;
                    beyond += t > 1.0;
                    for (int v = 0; v < 256; ++v) {
                        const PF_Pixel in{static_cast<A_u_char>(v), static_cast<A_u_char>(255 - v),
                                          static_cast<A_u_char>(v * 37), static_cast<A_u_char>(v ^ 0x5A)};
                        const PF_Pixel fast = Fill(FillFunc8, tables.get(), in, x, y);
                        const PF_Pixel slow = Fill(FillFunc8, full.get(), in, x, y);
                        ASSERT_EQ(std::memcmp(&fast, &slow, sizeof fast), 0)
                            << "mode " << mode << " shape " << shape << " falloff " << falloff << " at " << x << ","
                            << y << " value " << v;
                    }
                }
                EXPECT_GT(before, 0) << "shape " << shape;
                EXPECT_GT(beyond, 0) << "shape " << shape;
            }
        }
    }
    EXPECT_EQ(separable_ops.size(), 12u);  // Normal and the eleven others
}

// Dithered renders and shapes or repeat modes without flat ends compute every pixel.
TEST(PixelWorkerTest, FlatRegionTablesOnlyWhereTheyApply)
{
    const struct {
        int shape, repeat, dither;
    } kCases[] = {{GEOMETRY_LINEAR, REPEAT_CONSTANT, 1}, {GEOMETRY_ANGULAR, REPEAT_CONSTANT, 0},
                  {GEOMETRY_LINEAR, REPEAT_CYCLE, 0}, {GEOMETRY_ELLIPSE, REPEAT_MIRROR, 0}};
    for (const auto& c : kCases) {
        ParamFixture fixture;
        fixture.SetPopup(PARAM_GEOMETRY, c.shape);
        fixture.SetPopup(PARAM_REPEAT, c.repeat);
        fixture.SetCheckbox(PARAM_DITHER, c.dither);
        std::unique_ptr<GradInfo> info = fixture.Build();
        info->has_flat_regions = 1;
        PrepareFlatRegions8(*info);
        EXPECT_EQ(info->has_flat_regions, 0) << c.shape << " " << c.repeat << " " << c.dither;
    }
}

namespace {

// Every row of a w × h world painted by the row worker, in blocks of 8 and of 24 rows, and pixel by pixel by the
// pixel function.
template <class Pixel, class PixelFunc>
void ExpectRowsEqualPixels(GradInfo& info, PF_IterateGenericFunc rows_worker, PixelFunc pixel_worker,
                           const std::vector<Pixel>& source, A_long w, A_long h)
{
    std::vector<Pixel> by_rows(source.size()), by_pixels(source.size());
    const auto world = [&](std::vector<Pixel>& pixels) {
        PF_LayerDef def{};
        def.data = pixels.data();
        def.rowbytes = static_cast<A_long>(sizeof(Pixel)) * w;
        def.width = w;
        def.height = h;
        return def;
    };
    std::vector<Pixel> src_pixels = source;
    const PF_LayerDef src = world(src_pixels);
    for (A_long y = 0; y < h; ++y)
        for (A_long x = 0; x < w; ++x) {
            Pixel in = source[static_cast<size_t>(y * w + x)];
            pixel_worker(&info, x, y, &in, &by_pixels[static_cast<size_t>(y * w + x)]);
        }
    for (A_long block : {8, 24}) {
        SCOPED_TRACE("blocks of " + std::to_string(block) + " rows");
        std::fill(by_rows.begin(), by_rows.end(), Pixel{});
        PF_LayerDef dst = world(by_rows);
        const RowTask task{&info, &src, &dst, block};
        for (A_long i = 0; i * block < h; ++i)
            ASSERT_EQ(rows_worker(const_cast<RowTask*>(&task), 0, i, 0), PF_Err_NONE);
        for (size_t i = 0; i < by_rows.size(); ++i)
            ASSERT_EQ(std::memcmp(&by_rows[i], &by_pixels[i], sizeof(Pixel)), 0) << "pixel " << i % w << ", " << i / w;
    }
}

}  // namespace

// A row may keep the pixels of the row above only where their position and source are the same bits: a
// description whose angle says that rows barely differ (the size it is judged by made huge) while each row
// has a gradient of its own is still painted as pixel by pixel, over identical source rows.
TEST(PixelWorkerTest, RowsKeepThePixelsAboveOnlyWhereTheirInputsAreTheSame)
{
    ParamFixture fixture;
    fixture.SetPopup(PARAM_GEOMETRY, GEOMETRY_LINEAR);
    fixture.SetPopup(PARAM_REPEAT, REPEAT_CONSTANT);
    fixture.SetPopup(PARAM_BLEND_MODE, BLEND_MODE_NORMAL);
    std::unique_ptr<GradInfo> info = fixture.Build();
    info->angle = 0.6;
    info->cos_angle = std::cos(info->angle);
    info->sin_angle = std::sin(info->angle);
    info->center_x = 20;
    info->center_y = 9;
    info->size = 37;
    info->offset = 0;
    info->inv_size = 1e-30;  // read for the rows alone (and a rate no Linear pixel uses)
    constexpr A_long kW = 70, kH = 19;  // a run of 64 columns and a short one; full and short blocks of rows
    std::vector<PF_Pixel> source8(kW * kH);
    std::vector<PF_PixelFloat> source32(kW * kH);
    for (A_long y = 0; y < kH; ++y)
        for (A_long x = 0; x < kW; ++x) {
            const auto c = static_cast<A_u_char>((x * 37) % 256);
            source8[static_cast<size_t>(y * kW + x)] = PF_Pixel{255, c, static_cast<A_u_char>(255 - c), 90};
            source32[static_cast<size_t>(y * kW + x)] = PF_PixelFloat{1.0f, c / 255.0f, 0.5f, 0.25f};
        }
    PrepareFlatRegions8(*info);
    ExpectRowsEqualPixels(*info, RowWorker8(*info), FillFunc8, source8, kW, kH);
    info->has_flat_regions = 0;
    ExpectRowsEqualPixels(*info, RowWorkerFloat(*info), FillFunc32, source32, kW, kH);
}

// A source world that holds only part of the output's rows and columns: runs of columns inside it, across its
// edge and beyond it, rows above and below it. The row workers read the same pixels as the pixel workers, at
// every depth, for the paths that paint pairs (a horizontal Linear gradient keeping rows, a slanted one, an
// Ellipse) and for one that does not.
TEST(PixelWorkerTest, RowsReadAPartialSourceWorldAsPixelsDo)
{
    constexpr A_long kW = 150, kH = 14;                      // runs [0, 64), [64, 128), [128, 150)
    constexpr A_long kSrcX = -3, kSrcY = 2, kSrcW = 140, kSrcH = 9;  // the first two runs inside, the third across
    std::vector<PF_Pixel> world8(kSrcW * kSrcH);
    std::vector<PF_Pixel16> world16(kSrcW * kSrcH);
    std::vector<PF_PixelFloat> world32(kSrcW * kSrcH);
    for (A_long y = 0; y < kSrcH; ++y)
        for (A_long x = 0; x < kSrcW; ++x) {
            const auto c = static_cast<A_u_char>((x * 37 + (y / 3) * 11) % 256);  // rows repeat in threes
            const size_t i = static_cast<size_t>(y * kSrcW + x);
            world8[i] = PF_Pixel{static_cast<A_u_char>(200 + x % 56), c, static_cast<A_u_char>(255 - c), 90};
            world16[i] = PF_Pixel16{32768, static_cast<A_u_short>(c * 128), 5000, 0};
            world32[i] = PF_PixelFloat{1.0f, c / 255.0f, 0.5f, 0.25f};
        }
    const auto layer = [](auto& pixels) {
        PF_LayerDef def{};
        def.data = pixels.data();
        def.rowbytes = static_cast<A_long>(sizeof(pixels[0])) * kSrcW;
        def.width = kSrcW;
        def.height = kSrcH;
        return def;
    };
    PF_LayerDef src8 = layer(world8), src16 = layer(world16), src32 = layer(world32);
    const struct {
        int shape;
        double rotation;
        int blend_mode;
        double center_x = 75;
    } kCases[] = {{GEOMETRY_LINEAR, 90, BLEND_MODE_NORMAL},
                  {GEOMETRY_LINEAR, 90, BLEND_MODE_NORMAL, 190},  // every run covered, one strip of them
                  {GEOMETRY_LINEAR, 33, BLEND_MODE_MULTIPLY},
                  {GEOMETRY_ELLIPSE, 0, BLEND_MODE_NORMAL},
                  {GEOMETRY_POLYGON, 0, BLEND_MODE_SCREEN}};
    for (const auto& c : kCases) {
        SCOPED_TRACE("shape " + std::to_string(c.shape) + ", rotation " + std::to_string(c.rotation));
        ParamFixture fixture;
        fixture.SetPopup(PARAM_GEOMETRY, c.shape);
        fixture.SetPopup(PARAM_REPEAT, REPEAT_CONSTANT);
        fixture.SetPopup(PARAM_BLEND_MODE, c.blend_mode);
        fixture.SetAngle(PARAM_ROTATION, c.rotation);
        fixture.SetPoint(PARAM_CENTER, c.center_x, 7);
        fixture.SetFloat(PARAM_SIZE, 60);
        std::unique_ptr<GradInfo> info = fixture.Build();
        info->has_source_world = 1;
        info->source_origin_x = kSrcX;
        info->source_origin_y = kSrcY;
        info->source_width = kSrcW;
        info->source_height = kSrcH;
        const std::vector<PF_Pixel> unread8(kW * kH, PF_Pixel{1, 2, 3, 4});
        info->source_world = &src8;
        PrepareFlatRegions8(*info);
        ExpectRowsEqualPixels(*info, RowWorker8(*info), FillFunc8, unread8, kW, kH);
        info->has_flat_regions = 0;
        info->source_world = &src16;
        ExpectRowsEqualPixels(*info, RowWorker16(*info), FillFunc16, std::vector<PF_Pixel16>(kW * kH), kW, kH);
        info->source_world = &src32;
        ExpectRowsEqualPixels(*info, RowWorkerFloat(*info), FillFunc32, std::vector<PF_PixelFloat>(kW * kH), kW, kH);
    }
}
