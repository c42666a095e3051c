// The row workers against the pixel workers, pixel for pixel: every width of vector lanes the processor has,
// every depth, widths across and beyond every run of columns, blocks of rows full and short, tiles at odd places
// in the layer, every shape, repeat mode, falloff and compositing group, dither on and off, over sources whose
// rows repeat, sources whose every pixel differs and an output painted over where it lies. Elsewhere the output
// starts as garbage, so a pixel a row worker leaves unpainted shows too.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "param_fixture.h"
#include "render/pixel_workers.h"

namespace {

// Where a tile of the output lies in the layer, its size, and how many rows one call of the row worker paints.
struct Tile {
    A_long width, height;
    A_long origin_x, origin_y;
    A_long rows_per_call;
};

enum class Source {
    kRowsRepeat,      // every row the same pixels, which differ along the row
    kRowsDiffer,      // every pixel its own
    kIteratorInput,   // every pixel its own, handed over as the iterator's input instead of a world of its own
    kOutputItself,    // as kIteratorInput, in the output world itself: painted over where it lies
};

uint32_t Mix32(uint32_t h)
{
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    return h ^ (h >> 16);
}

// A source pixel from a hash: opaque, transparent and partly covered pixels all occur.
template <class Pixel>
Pixel SourceOf(uint32_t h)
{
    const auto byte = [&](int k) { return static_cast<unsigned>((h >> (8 * k)) & 0xFFu); };
    unsigned alpha = byte(3);
    if ((h & 7u) == 0) alpha = 0;
    if ((h & 7u) == 1) alpha = 255;
    if constexpr (std::is_same_v<Pixel, PF_Pixel>) {
        return PF_Pixel{static_cast<A_u_char>(alpha), static_cast<A_u_char>(byte(0)), static_cast<A_u_char>(byte(1)),
                        static_cast<A_u_char>(byte(2))};
    } else if constexpr (std::is_same_v<Pixel, PF_Pixel16>) {
        const auto deep = [](unsigned v) { return static_cast<A_u_short>(v * 32768u / 255u); };
        return PF_Pixel16{deep(alpha), deep(byte(0)), deep(byte(1)), deep(byte(2))};
    } else {
        // Now and then a value beyond 0..1 or no finite number, in one channel or another.
        constexpr float kOdd[] = {1.5f, -0.25f, std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
        PF_PixelFloat p{alpha / 255.0f, byte(0) / 255.0f, byte(1) / 255.0f, byte(2) / 255.0f};
        const unsigned odd = (h >> 5) % 16;
        if (odd < 5) (&p.alpha)[(h >> 9) % 4] = kOdd[odd];
        return p;
    }
}

template <class Pixel>
struct DepthOf;
template <>
struct DepthOf<PF_Pixel> {
    static PF_IterateGenericFunc Rows(const GradInfo& info) { return RowWorker8(info); }
    static PF_IteratePixel8Func Pixels(const GradInfo& info) { return PixelWorker8(info); }
};
template <>
struct DepthOf<PF_Pixel16> {
    static PF_IterateGenericFunc Rows(const GradInfo& info) { return RowWorker16(info); }
    static PF_IteratePixel16Func Pixels(const GradInfo& info) { return PixelWorker16(info); }
};
template <>
struct DepthOf<PF_PixelFloat> {
    static PF_IterateGenericFunc Rows(const GradInfo& info) { return RowWorkerFloat(info); }
    static PF_IteratePixelFloatFunc Pixels(const GradInfo& info) { return PixelWorkerFloat(info); }
};

template <class Pixel>
PF_LayerDef WorldOf(std::vector<Pixel>& pixels, A_long width, A_long height)
{
    PF_LayerDef def{};
    def.data = pixels.data();
    def.rowbytes = static_cast<A_long>(sizeof(Pixel)) * width;
    def.width = width;
    def.height = height;
    return def;
}

// The tile painted by the row worker of its depth and pixel by pixel by the pixel worker, with the
// description placed as the smart render places it for a tile at that origin; the first pixel that differs.
template <class Pixel>
::testing::AssertionResult RowsMatchPixels(const GradInfo& layer_info, const Tile& tile, Source source)
{
    auto info = std::make_unique<GradInfo>(layer_info);
    info->center_x -= tile.origin_x;
    info->center_y -= tile.origin_y;
    info->dither_offset_x = tile.origin_x;
    info->dither_offset_y = tile.origin_y;
    const A_long w = tile.width, h = tile.height;
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::vector<Pixel> source_pixels(count);
    for (A_long y = 0; y < h; ++y)
        for (A_long x = 0; x < w; ++x) {
            const uint32_t row = source == Source::kRowsRepeat ? 0u : static_cast<uint32_t>(y + tile.origin_y);
            source_pixels[static_cast<size_t>(y) * w + x] =
                SourceOf<Pixel>(Mix32(static_cast<uint32_t>(x + tile.origin_x) * 0x9E3779B9u ^ Mix32(row)));
        }
    PF_LayerDef src = WorldOf(source_pixels, w, h);
    const bool own_world = source == Source::kRowsRepeat || source == Source::kRowsDiffer;
    if (own_world) {
        info->has_source_world = 1;
        info->source_world = &src;
        info->source_origin_x = info->source_origin_y = 0;
        info->source_width = w;
        info->source_height = h;
    }
    if constexpr (std::is_same_v<Pixel, PF_Pixel>)
        PrepareFlatRegions8(*info);
    else
        info->has_flat_regions = 0;

    std::vector<Pixel> by_pixels(count);
    const auto pixel_worker = DepthOf<Pixel>::Pixels(*info);
    for (A_long y = 0; y < h; ++y)
        for (A_long x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            Pixel in = own_world ? Pixel{} : source_pixels[i];
            pixel_worker(info.get(), x, y, &in, &by_pixels[i]);
        }

    std::vector<Pixel> by_rows(count);
    std::memset(by_rows.data(), 0xA5, count * sizeof(Pixel));
    if (source == Source::kOutputItself) by_rows = source_pixels;
    PF_LayerDef dst = WorldOf(by_rows, w, h);
    const PF_LayerDef* task_src = source == Source::kOutputItself ? &dst : &src;
    const RowTask task{info.get(), own_world ? nullptr : task_src, &dst, tile.rows_per_call};
    const auto row_worker = DepthOf<Pixel>::Rows(*info);
    for (A_long i = 0; int64_t{i} * tile.rows_per_call < h; ++i)
        if (row_worker(const_cast<RowTask*>(&task), 0, i, 0) != PF_Err_NONE)
            return ::testing::AssertionFailure() << "the row worker failed at call " << i;
    for (size_t i = 0; i < count; ++i)
        if (std::memcmp(&by_rows[i], &by_pixels[i], sizeof(Pixel)) != 0)
            return ::testing::AssertionFailure()
                   << "pixel (" << i % w << ", " << i / w << ") of a " << w << " x " << h << " tile at ("
                   << tile.origin_x << ", " << tile.origin_y << "), " << tile.rows_per_call << " rows per call";
    return ::testing::AssertionSuccess();
}

// Every width of vector lanes this processor has.
std::vector<int32_t> LaneWidths()
{
    std::vector<int32_t> widths{2};
    if (WidestLanes() == 4) widths.push_back(4);
    return widths;
}

// RowsMatchPixels in every width of lanes, at every depth and from every kind of source (dither applies at 8
// bits alone).
void ExpectRowsMatchPixelsEverywhere(const GradInfo& layer_info, const Tile& tile)
{
    auto info = std::make_unique<GradInfo>(layer_info);
    for (int32_t lanes : LaneWidths()) {
        info->lanes = lanes;
        for (Source source :
             {Source::kRowsRepeat, Source::kRowsDiffer, Source::kIteratorInput, Source::kOutputItself}) {
            SCOPED_TRACE("lanes " + std::to_string(lanes) + ", source " + std::to_string(static_cast<int>(source)));
            EXPECT_TRUE(RowsMatchPixels<PF_Pixel>(*info, tile, source));
            if (info->dither) continue;
            EXPECT_TRUE(RowsMatchPixels<PF_Pixel16>(*info, tile, source));
            EXPECT_TRUE(RowsMatchPixels<PF_PixelFloat>(*info, tile, source));
        }
    }
}

struct RenderCase {
    int shape;
    double rotation;
    int repeat;
    int falloff;
    int blend_mode;
    bool dither;
    double end_opacity = 60;
    double blend_opacity = 85;
};

std::string Describe(const RenderCase& c)
{
    std::ostringstream s;
    s << "shape " << c.shape << ", rotation " << c.rotation << ", repeat " << c.repeat << ", falloff " << c.falloff
      << ", blend mode " << c.blend_mode << (c.dither ? ", dithered" : "") << ", end opacity " << c.end_opacity
      << ", blend opacity " << c.blend_opacity;
    return s.str();
}

// A gradient that runs from beyond its start to beyond its end across a few hundred columns, partly
// transparent at its end, over a layer whose tiles the tables below place.
std::unique_ptr<GradInfo> InfoOf(const RenderCase& c)
{
    ParamFixture fixture;
    fixture.SetPopup(PARAM_GEOMETRY, c.shape);
    fixture.SetAngle(PARAM_ROTATION, c.rotation);
    fixture.SetPoint(PARAM_CENTER, 230, 11);
    fixture.SetFloat(PARAM_SIZE, 120);
    fixture.SetFloat(PARAM_OFFSET, 0.1);
    fixture.SetFloat(PARAM_ASPECT, 70);
    fixture.SetFloat(PARAM_DIVISIONS, 3);
    fixture.SetPopup(PARAM_REPEAT, c.repeat);
    fixture.SetPopup(PARAM_FALLOFF, c.falloff);
    fixture.SetColor(PARAM_START_COLOR, 250, 40, 10);
    fixture.SetColor(PARAM_END_COLOR, 20, 90, 230);
    fixture.SetFloat(PARAM_END_OPACITY, c.end_opacity);
    fixture.SetPopup(PARAM_BLEND_MODE, c.blend_mode);
    fixture.SetFloat(PARAM_BLEND_OPACITY, c.blend_opacity);
    fixture.SetCheckbox(PARAM_DITHER, c.dither);
    return fixture.Build();
}

// The fast paths' renders: a Linear gradient across the rows (whose colours hold for a whole block), one
// slanted and one down the columns, an Ellipse, at 8 bits and deeper.
const RenderCase kFastPathCases[] = {
    {GEOMETRY_LINEAR, 90, REPEAT_CONSTANT, FALLOFF_LINEAR, BLEND_MODE_NORMAL, false},
    {GEOMETRY_LINEAR, 270, REPEAT_CONSTANT, FALLOFF_SMOOTH_IN_OUT, BLEND_MODE_MULTIPLY, false},
    {GEOMETRY_LINEAR, 33, REPEAT_CONSTANT, FALLOFF_LINEAR, BLEND_MODE_SCREEN, false},
    {GEOMETRY_LINEAR, 180, REPEAT_CONSTANT, FALLOFF_LINEAR, BLEND_MODE_NORMAL, false},
    {GEOMETRY_ELLIPSE, 20, REPEAT_CONSTANT, FALLOFF_SMOOTH_OUT, BLEND_MODE_NORMAL, false},
};

}  // namespace

// Widths from one column to beyond twice the widest run of columns, every run size and one either side among
// them, each tile at another place in the layer.
TEST(RowWorkerTest, EveryWidthMatchesThePixelWorker)
{
    const A_long kWidths[] = {1,   2,   3,   4,   5,   7,   31,  32,  33,  63,  64,
                              65,  127, 128, 129, 255, 256, 257, 511, 512, 513, 515};
    for (const RenderCase& c : kFastPathCases) {
        SCOPED_TRACE(Describe(c));
        const std::unique_ptr<GradInfo> info = InfoOf(c);
        A_long origin = 0;
        for (A_long width : kWidths) {
            ExpectRowsMatchPixelsEverywhere(*info, Tile{width, 9, origin, origin / 3, 8});
            origin = (origin + 37) % 101;
        }
    }
}

// Blocks of one row, of 8 and of 32, full and short, and outputs of fewer rows than one block.
TEST(RowWorkerTest, EveryBlockOfRowsMatchesThePixelWorker)
{
    const struct {
        A_long rows_per_call, height;
    } kBlocks[] = {{1, 3}, {8, 1}, {8, 7}, {8, 8}, {8, 9}, {8, 17}, {32, 31}, {32, 32}, {32, 33}, {32, 65}};
    for (const RenderCase& c : kFastPathCases) {
        SCOPED_TRACE(Describe(c));
        const std::unique_ptr<GradInfo> info = InfoOf(c);
        for (const auto& b : kBlocks)
            ExpectRowsMatchPixelsEverywhere(*info, Tile{261, b.height, 3, 5, b.rows_per_call});
    }
}

// Every shape, repeat mode, falloff and compositing group (each separable operation the pair path has a
// formula for among them), dithered and not, on a tile wider than two runs at an odd place in the layer.
TEST(RowWorkerTest, EveryRenderMatchesThePixelWorker)
{
    const struct {
        int shape;
        double rotation;
    } kShapes[] = {{GEOMETRY_LINEAR, 90}, {GEOMETRY_LINEAR, 33},   {GEOMETRY_ELLIPSE, 20},
                   {GEOMETRY_RECTANGLE, 15}, {GEOMETRY_POLYGON, 0}, {GEOMETRY_ANGULAR, 40}};
    const int kBlendModes[] = {BLEND_MODE_NONE,       BLEND_MODE_NORMAL,    BLEND_MODE_STENCIL_ALPHA,
                               BLEND_MODE_SILHOUETTE_ALPHA, BLEND_MODE_ADD, BLEND_MODE_MULTIPLY,
                               BLEND_MODE_SOFT_LIGHT, BLEND_MODE_DIFFERENCE, BLEND_MODE_HUE,
                               BLEND_MODE_DITHER,     BLEND_MODE_DITHER_ONLY};
    int falloff = 0;
    for (const auto& s : kShapes)
        for (int repeat : {REPEAT_CYCLE, REPEAT_MIRROR, REPEAT_CONSTANT})
            for (int blend_mode : kBlendModes)
                for (bool dither : {false, true}) {
                    const RenderCase c{s.shape, s.rotation, repeat, FALLOFF_LINEAR + falloff++ % 4, blend_mode, dither};
                    SCOPED_TRACE(Describe(c));
                    ExpectRowsMatchPixelsEverywhere(*InfoOf(c), Tile{261, 9, 129, 7, 8});
                }
}

// Which Linear gradients are tried for rows that share their positions is only a guess, made from the rate
// across the rows: a description whose rate says so (inv_size made tiny; a Linear gradient of Constant repeat
// reads it for nothing else) while every row of a slanted gradient has positions of its own is still painted as
// pixel by pixel, over a gradient that covers its pixels whole and one that does not.
TEST(RowWorkerTest, RowsThatOnlySeemToShareTheirPositionsMatchThePixelWorker)
{
    for (int repeat : {REPEAT_CONSTANT, REPEAT_MIRROR})
        for (const auto& [blend_mode, opacity] : {std::pair{BLEND_MODE_MULTIPLY, 85.0}, {BLEND_MODE_NORMAL, 100.0}}) {
            const std::unique_ptr<GradInfo> info =
                InfoOf({GEOMETRY_LINEAR, 33, repeat, FALLOFF_LINEAR, blend_mode, false, 100, opacity});
            info->inv_size = repeat == REPEAT_CONSTANT ? 1e-30 : info->inv_size;
            info->cos_angle = repeat == REPEAT_CONSTANT ? info->cos_angle : 1e-20;
            ExpectRowsMatchPixelsEverywhere(*info, Tile{261, 17, 3, 5, 8});
        }
}

// A Normal gradient that covers its pixels whole (opacity 100 and an opaque colour) is stored without reading
// the source's colour: wholly opaque, opaque at one end only (runs covered in some columns), and opaque but for
// the blend's opacity, across rows, slanted and as an Ellipse, widths across several runs.
TEST(RowWorkerTest, GradientsThatCoverTheirPixelsMatchThePixelWorker)
{
    const RenderCase kCases[] = {
        {GEOMETRY_LINEAR, 90, REPEAT_CONSTANT, FALLOFF_LINEAR, BLEND_MODE_NORMAL, false, 100, 100},
        {GEOMETRY_LINEAR, 90, REPEAT_CONSTANT, FALLOFF_LINEAR, BLEND_MODE_NORMAL, false, 60, 100},
        {GEOMETRY_LINEAR, 270, REPEAT_CONSTANT, FALLOFF_SMOOTH_IN_OUT, BLEND_MODE_NORMAL, false, 100, 99.9},
        {GEOMETRY_LINEAR, 90, REPEAT_CONSTANT, FALLOFF_LINEAR, BLEND_MODE_NORMAL, true, 100, 100},
        {GEOMETRY_LINEAR, 90, REPEAT_CONSTANT, FALLOFF_LINEAR, BLEND_MODE_SCREEN, false, 100, 100},
        {GEOMETRY_LINEAR, 33, REPEAT_CONSTANT, FALLOFF_LINEAR, BLEND_MODE_NORMAL, false, 100, 100},
        {GEOMETRY_LINEAR, 33, REPEAT_MIRROR, FALLOFF_LINEAR, BLEND_MODE_NORMAL, false, 60, 100},
        {GEOMETRY_ELLIPSE, 20, REPEAT_CONSTANT, FALLOFF_SMOOTH_OUT, BLEND_MODE_NORMAL, false, 100, 100},
        {GEOMETRY_ELLIPSE, 20, REPEAT_CONSTANT, FALLOFF_LINEAR, BLEND_MODE_NORMAL, false, 60, 100},
    };
    for (const RenderCase& c : kCases) {
        SCOPED_TRACE(Describe(c));
        const std::unique_ptr<GradInfo> info = InfoOf(c);
        for (A_long width : {63, 257, 515})
            ExpectRowsMatchPixelsEverywhere(*info, Tile{width, 17, width % 7, 3, 8});
    }
}
