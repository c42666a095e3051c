// Compositing: alpha classes, blend modes, dither noise and the dither modes.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>

#include "gradient/composite.h"
#include "gradient/dispatch_for_tests.h"
#include "param_fixture.h"

namespace {

// The separable blend functions written out from their published definitions (W3C Compositing
// and Blending), mixed by coverage k; Add, Negative Add and Linear Light as this effect defines them.
double OracleBlend(double c, double e, int op, double k)
{
    // Coverage scales only the blended value, so k = 0 gives back c and k = 1 gives the blend
    // alone. Add and Negative Add don't go through mix, because they weight the gradient before
    // clamping.
    auto clamp01 = [](double v) { return std::min(1.0, std::max(0.0, v)); };
    auto mix = [&](double b) { return (1 - k) * c + k * b; };
    switch (op) {
    // The order matters here: with c = 0.8, e = 0.5 and k = 0.5 the sum 1.05 clamps to 1.0,
    // whereas mixing towards an already clamped sum would give 0.9.
    case BLEND_OP_ADD:
        return clamp01(c + k * e);
    // White leaves the source as it is, since 1 - e is then 0; darker gradient values subtract
    // more.
    case BLEND_OP_NEGATIVE_ADD:
        return clamp01(c - k * (1 - e));
    case BLEND_OP_MULTIPLY:
        return mix(c * e);
    case BLEND_OP_SCREEN:
        return mix(c + e - c * e);
    case BLEND_OP_OVERLAY:  // hard light with the layers swapped
        // Both branches equal e at c = 0.5, so the side that takes the equality can show up only
        // in the last bits of the result.
        return mix(c <= 0.5 ? 2 * c * e : 1 - 2 * (1 - c) * (1 - e));
    case BLEND_OP_HARD_LIGHT:
        return mix(e <= 0.5 ? 2 * c * e : 1 - 2 * (1 - c) * (1 - e));
    case BLEND_OP_LIGHTEN:
        return mix(std::max(c, e));
    case BLEND_OP_DARKEN:
        return mix(std::min(c, e));
    case BLEND_OP_DIFFERENCE:
        return mix(std::fabs(c - e));
    case BLEND_OP_SOFT_LIGHT: {
        // At e = 0.5 the factor 1 - 2e is 0 and the source comes back unchanged, which joins this
        // half to the brightening half below.
        if (e <= 0.5)
            return mix(c - (1 - 2 * e) * c * (1 - c));
        // The two curves meet at c = 0.25: ((4 - 12) * 0.25 + 4) * 0.25 = 0.5, which is also the
        // root of 0.25.
        const double d = c <= 0.25 ? ((16 * c - 12) * c + 4) * c : std::sqrt(c);
        return mix(c + (2 * e - 1) * (d - c));
    }
    // Clamping comes before the mix. For c = e = 0.9 and k = 0.5, the raw 1.7 becomes 1.0 and the
    // result is 0.95.
    case BLEND_OP_LINEAR_LIGHT:
        return mix(clamp01(c + 2 * e - 1));
    // Normal has no case of its own and lands here together with any unlisted op.
    default:
        return mix(e);
    }
}

TEST(ApplyBlendTest, MatchesPublishedFormulas)
{
    // Counting through the ops relies on the enum values from Normal to Linear Light being
    // consecutive.
    for (int op = BLEND_OP_NORMAL; op <= BLEND_OP_LINEAR_LIGHT; ++op)
        for (int ci = 0; ci <= 20; ++ci)
            for (int ei = 0; ei <= 20; ++ei)
                for (double k : {0.0, 0.3, 1.0}) {
                    // Steps of 1/20 hit 0, 0.25, 0.5 and 1 exactly, so the grid includes the
                    // points where Overlay, Hard Light and Soft Light change branch.
                    const double c = ci / 20.0, e = ei / 20.0;
                    // Soft Light's root is single precision.
                    ASSERT_NEAR(ApplyBlend(c, e, op, k), OracleBlend(c, e, op, k), 1e-7)
                        << "op " << op << " c " << c << " e " << e << " k " << k;
                }
}

TEST(ApplyBlendTest, ClampsBranchPointsAndPassThrough)
{
    // For Overlay at c = 0.5 and e = 0.1, the multiply branch gives 2 * 0.5 * 0.1 = 0.1, while the
    // screen branch gives 1 - 0.9, a value two representable steps lower.
    const double below_tenth = 1.0 - 0.9;  // 0.09999999999999998: tells the two branches apart
    // Expected values are written as expressions where rounding matters. The last two rows use
    // sources outside 0 to 1: multiplying by 1 or screening with 0 has to return them without
    // clamping.
    const struct {
        const char* name;
        double c, e;
        int op;
        double k, expected;
    } cases[] = {
        {"Add clamps", 0.8, 0.5, BLEND_OP_ADD, 1, 1.0},
        {"Negative Add clamps", 0.3, 0.5, BLEND_OP_NEGATIVE_ADD, 1, 0.0},
        {"Negative Add", 0.9, 0.5, BLEND_OP_NEGATIVE_ADD, 1, 0.9 - 0.5},
        {"Overlay at c = 0.5 screens", 0.5, 0.1, BLEND_OP_OVERLAY, 1, below_tenth},
        {"Overlay below 0.5 multiplies", 0.49, 0.5, BLEND_OP_OVERLAY, 1, 2 * 0.49 * 0.5},
        {"Hard Light at e = 0.5 screens", 0.1, 0.5, BLEND_OP_HARD_LIGHT, 1, below_tenth},
        {"Soft Light at e = 0.5 returns c", 0.37, 0.5, BLEND_OP_SOFT_LIGHT, 1, 0.37},
        {"Soft Light polynomial at c = 0.25", 0.25, 1.0, BLEND_OP_SOFT_LIGHT, 1, 0.5},
        {"Soft Light single-precision root", 0.5, 1.0, BLEND_OP_SOFT_LIGHT, 1, std::sqrt(0.5f)},
        {"Linear Light clamps before mixing", 0.9, 0.9, BLEND_OP_LINEAR_LIGHT, 0.5, 0.95},
        {"Difference of equal values", 0.6, 0.6, BLEND_OP_DIFFERENCE, 0.25, 0.6 * 0.75},
        {"Normal, full coverage", 0.2, 0.7, BLEND_OP_NORMAL, 1, 0.7},
        {"Normal, no coverage", 0.2, 0.7, BLEND_OP_NORMAL, 0, 0.2},
        {"unknown op is Normal", 0.2, 0.7, 99, 1, 0.7},
        {"float source passes Multiply", 1.5, 1.0, BLEND_OP_MULTIPLY, 1, 1.5},
        {"float source passes Screen", -0.5, 0.0, BLEND_OP_SCREEN, 1, -0.5},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ApplyBlend(c.c, c.e, c.op, c.k), c.expected) << c.name;
    // EXPECT_DOUBLE_EQ accepts a difference of up to four representable steps, so the table alone
    // can't tell 0.1 from below_tenth. These two exact comparisons pin down which branch owns the
    // value 0.5.
    EXPECT_EQ(ApplyBlend(0.5, 0.1, BLEND_OP_OVERLAY, 1), below_tenth);
    EXPECT_EQ(ApplyBlend(0.1, 0.5, BLEND_OP_HARD_LIGHT, 1), below_tenth);
}

// BlendNonSeparable takes no coverage argument, so the mix with the source is done here, channel
// by channel. At k = 1 the source contributes nothing.
BlendColor Composite(const BlendColor& s, const BlendColor& g, int op, double k)
{
    const BlendColor b = BlendNonSeparable(s, g, op);
    return {k * b.red + (1 - k) * s.red, k * b.green + (1 - k) * s.green, k * b.blue + (1 - k) * s.blue};
}

TEST(NonSeparableTest, HueOfGreyAndLuminosityOfBlack)
{
    const BlendColor source{0.9, 0.3, 0.1};
    // The weighted sum is 0.2691 + 0.1761 + 0.0114 = 0.4566. At half coverage the expected red is
    // therefore 0.2283 + 0.45 = 0.6783.
    const double l = 0.299 * 0.9 + 0.587 * 0.3 + 0.114 * 0.1;
    // A grey has no hue to give: the result is the grey of the source's luminosity, mixed by K.
    const BlendColor hue = Composite(source, {0.4, 0.4, 0.4}, BLEND_OP_HUE, 0.5);
    EXPECT_NEAR(hue.red, 0.5 * l + 0.5 * 0.9, 1e-12);
    EXPECT_NEAR(hue.green, 0.5 * l + 0.5 * 0.3, 1e-12);
    EXPECT_NEAR(hue.blue, 0.5 * l + 0.5 * 0.1, 1e-12);
    // The sources are a colour, a grey, white, and a colour with channels at both 0 and 1. Black's
    // luminosity must turn each of them black.
    for (const BlendColor& s : {source, BlendColor{0.2, 0.2, 0.2}, BlendColor{1, 1, 1}, BlendColor{0, 1, 0.5}}) {
        const BlendColor lum = Composite(s, {0, 0, 0}, BLEND_OP_LUMINOSITY, 1.0);
        EXPECT_NEAR(lum.red, 0.0, 1e-12);
        EXPECT_NEAR(lum.green, 0.0, 1e-12);
        EXPECT_NEAR(lum.blue, 0.0, 1e-12);
    }
}

TEST(NonSeparableTest, ColorAndSaturationKeepSourceLuminosity)
{
    const BlendColor s{0.2, 0.5, 0.7}, g{0.9, 0.1, 0.3};
    // Hue, Saturation and Color may change the channels but must keep the source's luminosity;
    // Luminosity, checked after the loop, takes the gradient's instead.
    for (int op : {BLEND_OP_HUE, BLEND_OP_SATURATION, BLEND_OP_COLOR})
        EXPECT_NEAR(Lum(BlendNonSeparable(s, g, op)), Lum(s), 1e-12) << op;
    EXPECT_NEAR(Lum(BlendNonSeparable(s, g, BLEND_OP_LUMINOSITY)), Lum(g), 1e-12);
    // SetSat moves the smallest channel to 0 and the largest to the requested saturation. With red
    // and green sharing the maximum, both must reach 0.5.
    const BlendColor sat = SetSat({0.3, 0.3, 0.1}, 0.5);  // tied maximum
    EXPECT_DOUBLE_EQ(sat.red, 0.5);
    EXPECT_DOUBLE_EQ(sat.green, 0.5);
    EXPECT_EQ(sat.blue, 0.0);
    // A grey has no spread between its channels to stretch, so the requested saturation is dropped
    // and the result is zero.
    const BlendColor flat = SetSat({0.4, 0.4, 0.4}, 0.5);
    EXPECT_EQ(flat.red + flat.green + flat.blue, 0.0);
}

TEST(NonSeparableTest, ResultsStayInRangeForInRangeInputs)
{
    // The constant seed repeats the same colours on every run, so a failure can be reproduced.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int n = 0; n < 100000; ++n) {
        const BlendColor s{unit(rng), unit(rng), unit(rng)};
        const BlendColor g{unit(rng), unit(rng), unit(rng)};
        // Every third sample uses full coverage, because mixing with an in-range source would pull
        // an out-of-range blend result back and could hide it.
        const double k = n % 3 == 0 ? 1.0 : unit(rng);
        for (int op = BLEND_OP_HUE; op <= BLEND_OP_LUMINOSITY; ++op) {
            const BlendColor r = Composite(s, g, op, k);
            for (double v : {r.red, r.green, r.blue}) {
                // The tolerance allows for rounding in the luminosity sums and the scaling, not
                // for a real overshoot.
                ASSERT_GE(v, -1e-12) << op;
                ASSERT_LE(v, 1.0 + 1e-12) << op;
            }
        }
    }
}

TEST(ClipColorTest, PullsOutOfRangeChannelsToTheGrey)
{
    // Clipping scales all channels towards the grey of equal luminosity. Here that grey is 0.3021
    // and the factor 0.3021 / 0.5021, which brings red to 0. Merely clamping red would raise the
    // luminosity to 0.3619 and fail the last check.
    const BlendColor low = ClipColor({-0.2, 0.5, 0.6});
    const BlendColor high = ClipColor({1.3, 0.5, 0.2});
    for (const BlendColor& c : {low, high}) {
        for (double v : {c.red, c.green, c.blue}) {
            EXPECT_GE(v, -1e-15);
            EXPECT_LE(v, 1.0 + 1e-15);
        }
    }
    EXPECT_NEAR(low.red, 0.0, 1e-15);
    EXPECT_NEAR(high.red, 1.0, 1e-15);
    EXPECT_NEAR(Lum(low), Lum({-0.2, 0.5, 0.6}), 1e-15);
}

GradInfo BlendInfo(int kind, int op, double opacity)
{
    // Value initialisation zeroes the fields not set below, among them the dither seed and offsets
    // that DitherNoise reads.
    GradInfo info{};
    info.blend_kind = kind;
    info.blend_op = op;
    info.blend_opacity = opacity;
    return info;
}

TEST(CompositeTest, AlphaClasses)
{
    // The gradient's own alpha is 1, so coverage in this table equals the opacity column.
    const GradientColor g{0.1, 0.2, 0.3, 1.0};
    // Replace scales the layer's alpha by coverage (0.8 * 0.5 = 0.4) but leaves the gradient
    // colour unmixed. Stencil and Silhouette keep the source colour and scale alpha by coverage or
    // by its complement. Blend keeps the layer's alpha and mixes colour only.
    const struct {
        const char* name;
        int kind;
        double opacity, src_alpha;
        ComputedPixel expected;
    } cases[] = {
        {"None: the gradient inside the layer's alpha", BLEND_KIND_REPLACE, 1.0, 1.0, {0.1, 0.2, 0.3, 1.0}},
        {"None, half opacity", BLEND_KIND_REPLACE, 0.5, 0.8, {0.1, 0.2, 0.3, 0.4}},
        {"Stencil keeps a quarter", BLEND_KIND_STENCIL, 0.25, 1.0, {0.9, 0.8, 0.7, 0.25}},
        {"Silhouette keeps three quarters", BLEND_KIND_SILHOUETTE, 0.25, 1.0, {0.9, 0.8, 0.7, 0.75}},
        {"Normal, full coverage", BLEND_KIND_BLEND, 1.0, 0.6, {0.1, 0.2, 0.3, 0.6}},
        {"Normal, no coverage", BLEND_KIND_BLEND, 0.0, 0.6, {0.9, 0.8, 0.7, 0.6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GradInfo info = BlendInfo(c.kind, BLEND_OP_NORMAL, c.opacity);
        const ComputedPixel px = CompositeOver(0.9, 0.8, 0.7, c.src_alpha, g, 0, 0, info);
        EXPECT_DOUBLE_EQ(px.red, c.expected.red);
        EXPECT_DOUBLE_EQ(px.green, c.expected.green);
        EXPECT_DOUBLE_EQ(px.blue, c.expected.blue);
        EXPECT_DOUBLE_EQ(px.alpha, c.expected.alpha);
    }
}

TEST(CompositeTest, NoneOverOpaqueLayerIsThePureGradient)
{
    ParamFixture f;
    f.SetPopup(PARAM_BLEND_MODE, BLEND_MODE_NONE);
    f.SetFloat(PARAM_START_OPACITY, 0.0);
    f.SetPopup(PARAM_REPEAT, REPEAT_CONSTANT);
    const auto info = f.Build();  // rotation 180: from white 250 px above the centre to black 250 px below
    // The ramp ends at y = 540 + 250 = 790, so y = 1000 lies past it and Constant repeat holds the
    // end colour. None of the 0.3 source may show through.
    const ComputedPixel end = ComputeOutput(0.3, 0.3, 0.3, 1.0, 960, 1000, info.get());
    EXPECT_EQ(end.red, 0.0);
    EXPECT_EQ(end.alpha, 1.0);
    const ComputedPixel start = ComputeOutput(0.3, 0.3, 0.3, 1.0, 960, 0, info.get());
    EXPECT_EQ(start.red, 1.0);
    EXPECT_EQ(start.alpha, 0.0);  // fully transparent at the start end
}

// Integer hash values as published, including the 8-bit worker's two lanes.
TEST(DitherNoiseTest, KnownValues)
{
    // Dividing by 2147483647 maps the hash to 0 through 1. The second row, for example, gives
    // about 0.77, and all-zero input gives exactly 0.
    const struct {
        int x, y, seed;
        uint32_t seed_xor;
        uint32_t hash;
    } cases[] = {
        {0, 0, 0, 0, 0},
        {1, 0, 0, 0, 1653050257u},
        {0, 1, 0, 0, 1667036862u},
        {0, 0, 1, 0, 1810414705u},
        {1, 2, 0, 0x27220A95u, 1909585804u},
        {1, 2, 0, 0x517CC1B7u, 121915141u},
        {0, 0, 0, 0x517CC1B7u, 429858764u},
    };
    for (const auto& c : cases) {
        GradInfo info{};
        info.dither_seed = c.seed;
        EXPECT_EQ(DitherNoise(c.x, c.y, info, c.seed_xor), c.hash / 2147483647.0)
            << c.x << "," << c.y << " seed " << c.seed << " xor " << c.seed_xor;
    }
}

TEST(DitherNoiseTest, OffsetsPlaceTheNoiseInTheLayerAndWrap)
{
    GradInfo shifted{};
    shifted.dither_seed = 1234;
    shifted.dither_offset_x = 17;
    shifted.dither_offset_y = -5;
    GradInfo plain{};
    plain.dither_seed = 1234;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(DitherNoise(x, y, shifted), DitherNoise(x + 17, y - 5, plain));

    GradInfo wrapping{};
    wrapping.dither_seed = -1;  // used as 0xFFFFFFFF
    wrapping.dither_offset_x = 1;
    wrapping.dither_offset_y = INT_MIN;
    GradInfo unsigned_seed{};
    unsigned_seed.dither_seed = 0;
    // INT_MAX + 1 wraps to INT_MIN and INT_MIN + INT_MIN wraps to 0, so both calls hash the same
    // position. The additions have to wrap as unsigned values, since signed overflow is undefined
    // in C++. The seeds also match, because 0 xor 0xFFFFFFFF has the same bits as -1.
    EXPECT_EQ(DitherNoise(INT_MAX, INT_MIN, wrapping), DitherNoise(INT_MIN, 0, unsigned_seed, 0xFFFFFFFFu));
    for (int x : {INT_MIN, -1, 0, INT_MAX}) {
        const double n = DitherNoise(x, x, wrapping);
        EXPECT_GE(n, 0.0);
        EXPECT_LE(n, 1.0);
    }
}

TEST(CompositeTest, DitherModes)
{
    const GradientColor g{0.1, 0.2, 0.3, 1.0};
    // Zero coverage in Dither Only must clear the pixel, colour included, wherever it lies.
    GradInfo only = BlendInfo(BLEND_KIND_BLEND, BLEND_OP_DITHER_ONLY, 0.0);
    GradInfo dither = BlendInfo(BLEND_KIND_BLEND, BLEND_OP_DITHER, 0.5);
    dither.dither_seed = 77;
    int shown = 0, total = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            const ComputedPixel none = CompositeOver(0.9, 0.8, 0.7, 1.0, g, x, y, only);
            ASSERT_EQ(none.alpha, 0.0);
            ASSERT_EQ(none.red, 0.0);
            const ComputedPixel px = CompositeOver(0.9, 0.8, 0.7, 0.6, g, x, y, dither);
            ASSERT_EQ(px.alpha, 0.6);
            // Exact comparison is intended: Dither picks one of the two colours and never mixes
            // them, and alpha stays the layer's 0.6.
            ASSERT_TRUE(px.red == 0.1 || px.red == 0.9);
            // The gradient shows only where coverage is strictly greater than the noise, so noise
            // equal to the coverage leaves the source.
            ASSERT_EQ(px.red == 0.1, 0.5 > DitherNoise(x, y, dither));
            shown += px.red == 0.1;
            ++total;
        }
    }
    // Of 10000 pixels, between 4500 and 5500 must show the gradient, a loose check that the noise
    // is evenly spread around 0.5.
    EXPECT_GT(shown, total * 45 / 100);
    EXPECT_LT(shown, total * 55 / 100);

    // The same description now has full coverage, where each pixel takes the gradient colour and
    // the layer's own alpha.
    only.blend_opacity = 1.0;
    for (int x = 0; x < 100; ++x) {
        const ComputedPixel px = CompositeOver(0.9, 0.8, 0.7, 0.6, g, x, 3, only);
        EXPECT_EQ(px.red, 0.1);
        EXPECT_EQ(px.alpha, 0.6);
    }
}

}  // namespace
