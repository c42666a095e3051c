// Known pixels of a known gradient at each depth, and the 8-bit dither's two noise lanes, through the host.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>

#include "render_fixture.h"

using pilo::PixelValue;
using pilo::Renderer;
using pilo::RenderOptions;
using pilo::World;

namespace {

// The position-and-seed hash, written out from its definition; the lanes XOR their constant into the seed.
uint32_t NoiseHash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t u = x * 0x9E3779B1u;
    u ^= seed;
    u = (u ^ (u >> 16)) * 0x045D9F3Bu;
    u = u ^ (u >> 16) ^ (y * 0x9E3779B1u);
    u = (u ^ (u >> 16)) * 0x045D9F3Bu;
    return (u & 0x7FFFFFFFu) ^ (u >> 16);
}

constexpr uint32_t kAlphaLane = 0x27220A95u;
constexpr uint32_t kColorLane = 0x517CC1B7u;

}  // namespace

class RenderValuesTest : public RenderTest {
protected:
    // Linear, pointing up, 8 pixels long around row 8.5: row 8 sits exactly half way (0.5), rows above
    // reach the end colour, rows below the start colour. "None" shows the gradient itself.
    void SetUp() override
    {
        RenderTest::SetUp();
        SetPopup(PARAM_GEOMETRY, GEOMETRY_LINEAR);
        SetPoint(PARAM_CENTER, 32, 8.5);
        SetAngle(PARAM_ROTATION, 0);
        SetFloat(PARAM_SIZE, 8);
        SetPopup(PARAM_REPEAT, REPEAT_CONSTANT);
        SetColor(PARAM_START_COLOR, 255, 255, 255);
        SetColor(PARAM_END_COLOR, 0, 0, 0);
        SetPopup(PARAM_BLEND_MODE, BLEND_MODE_NONE);
    }

    World Render(int depth)
    {
        World layer(kWidth, kHeight, depth);
        layer.Fill(PixelValue{1, 0.2, 0.2, 0.2});
        RenderOptions options;
        options.depth = depth;
        return Renderer(*host, layer, options).Frame();
    }
};

// White to black: half way is 0.5 in RGB, and Oklab's L = 0.5 (linear 0.125, encoded 0.388573) in Oklab
// and OkLCh (two achromatic ends: lightness alone).
TEST_F(RenderValuesTest, HalfWayAndEndsAtEveryDepth)
{
    const struct {
        int space;
        int mid8, mid16;
        double mid32, tolerance32;
    } cases[] = {
        {INTERP_RGB, 128, 16384, 0.5, 0.0},
        {INTERP_OKLAB, 99, 12733, 0.388573, 1e-6},
        {INTERP_OKLCH, 99, 12733, 0.388573, 1e-6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.space);
        SetPopup(PARAM_INTERPOLATION, c.space);
        const World f8 = Render(8);
        EXPECT_EQ(f8.at<PF_Pixel>(3, 8).red, c.mid8);
        EXPECT_EQ(f8.at<PF_Pixel>(3, 8).alpha, 255);
        EXPECT_EQ(f8.at<PF_Pixel>(3, 0).red, 0);      // end colour
        EXPECT_EQ(f8.at<PF_Pixel>(3, 20).red, 255);   // start colour

        const World f16 = Render(16);
        EXPECT_EQ(f16.at<PF_Pixel16>(3, 8).red, c.mid16);
        EXPECT_EQ(f16.at<PF_Pixel16>(3, 8).alpha, 32768);
        EXPECT_EQ(f16.at<PF_Pixel16>(3, 20).blue, 32768);

        const World f32 = Render(32);
        EXPECT_NEAR(f32.at<PF_PixelFloat>(3, 8).green, c.mid32, c.tolerance32);
        EXPECT_EQ(f32.at<PF_PixelFloat>(3, 8).alpha, 1.0f);
        EXPECT_EQ(f32.at<PF_PixelFloat>(3, 0).red, 0.0f);
    }
}

// Blue to white: OkLCh keeps blue the strongest channel on every row, where HCL, whose white is not
// achromatic, turns greener than blue (row 6, three quarters of the way).
TEST_F(RenderValuesTest, OklchBlueToWhiteStaysBlue)
{
    SetColor(PARAM_START_COLOR, 0, 0, 255);
    SetColor(PARAM_END_COLOR, 255, 255, 255);
    SetPopup(PARAM_INTERPOLATION, INTERP_OKLCH);
    const World oklch = Render(8);
    for (A_long y = 0; y < kHeight; ++y) {
        const PF_Pixel p = oklch.at<PF_Pixel>(3, y);
        ASSERT_GE(p.blue, std::max(p.red, p.green)) << y;
    }
    SetPopup(PARAM_INTERPOLATION, INTERP_HCL);
    const PF_Pixel hcl = Render(8).at<PF_Pixel>(3, 6);
    EXPECT_GT(hcl.green, hcl.blue);
}

// Row 8 is a flat 0.5 in colour and, with both opacities at 50, in alpha: each channel comes out as
// truncate(127.5 + n) with n its lane's noise, so the frame shows both lanes' noise, bit by bit.
TEST_F(RenderValuesTest, DitherLanes)
{
    // The written-out hash agrees with the published values of the lanes and of the plain noise.
    EXPECT_EQ(NoiseHash(1, 2, 0 ^ kAlphaLane), 1909585804u);
    EXPECT_EQ(NoiseHash(1, 2, 0 ^ kColorLane), 121915141u);
    EXPECT_EQ(NoiseHash(0, 0, 0 ^ kColorLane), 429858764u);
    EXPECT_EQ(NoiseHash(1, 0, 0), 1653050257u);

    SetFloat(PARAM_START_OPACITY, 50);
    SetFloat(PARAM_END_OPACITY, 50);
    for (A_long seed : {0, 1234}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SetDither(true, seed);
        const World frame = Render(8);
        int high_colour = 0;
        for (A_long x = 0; x < kWidth; ++x) {
            auto expected = [&](uint32_t lane) {
                const double n = NoiseHash(static_cast<uint32_t>(x), 8, static_cast<uint32_t>(seed) ^ lane) /
                                 2147483647.0;
                return static_cast<int>(0.5 * 255 + n);
            };
            const PF_Pixel p = frame.at<PF_Pixel>(x, 8);
            ASSERT_EQ(p.alpha, expected(kAlphaLane)) << "column " << x;
            ASSERT_EQ(p.red, expected(kColorLane)) << "column " << x;
            EXPECT_EQ(p.green, p.red);
            EXPECT_EQ(p.blue, p.red);
            high_colour += p.red == 128;
        }
        // Roughly half and half.
        EXPECT_GT(high_colour, kWidth / 4);
        EXPECT_LT(high_colour, kWidth * 3 / 4);
    }
    // Full values stay full: the start colour rows.
    EXPECT_EQ(Render(8).at<PF_Pixel>(0, 30).red, 255);
}

// Dither is an 8-bit matter.
TEST_F(RenderValuesTest, DitherLeavesDeepRendersAlone)
{
    for (int depth : {16, 32}) {
        SetDither(false);
        const World plain = Render(depth);
        SetDither(true, 99);
        EXPECT_TRUE(Render(depth).SamePixels(plain)) << "depth " << depth;
    }
}

// Float channels that are no finite number are read as the nearer end of 0..1 (not-a-number as 0): every blend
// mode renders over them what it renders over those ends, finite throughout, whole or in tiles, and an opaque
// Normal gradient covers them as it covers any colour.
TEST_F(RenderValuesTest, NonFiniteFloatInputReadsAsTheNearerEnd)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::pair<float, float> odd[] = {{nan, 0.0f}, {inf, 1.0f}, {-inf, 0.0f}, {-nan, 0.0f}};
    World layer(kWidth, kHeight, 32);
    World read_as(kWidth, kHeight, 32);
    for (A_long y = 0; y < kHeight; ++y)
        for (A_long x = 0; x < kWidth; ++x) {
            float given[4] = {0.75f, 0.3f, 0.6f, 0.9f};  // alpha, red, green, blue
            float read[4] = {0.75f, 0.3f, 0.6f, 0.9f};
            for (int c = 0; c < 4; ++c)
                if ((x + 2 * y + c) % 3 == 0) {
                    const auto& [value, as] = odd[static_cast<size_t>(x + y + c) % std::size(odd)];
                    given[c] = value;
                    read[c] = as;
                }
            layer.at<PF_PixelFloat>(x, y) = {given[0], given[1], given[2], given[3]};
            read_as.at<PF_PixelFloat>(x, y) = {read[0], read[1], read[2], read[3]};
        }
    RenderOptions options;
    options.depth = 32;
    for (const BlendModeItem& mode : kBlendModeItems) {
        if (mode.text[0] == '(') continue;  // a separator
        SCOPED_TRACE(mode.text);
        SetPopup(PARAM_BLEND_MODE, mode.value);
        Renderer renderer(*host, layer, options);
        const World frame = renderer.Frame();
        EXPECT_TRUE(frame.SamePixels(Renderer(*host, read_as, options).Frame()));
        EXPECT_TRUE(renderer.Tiled(37, 29).SamePixels(frame));
        for (A_long y = 0; y < kHeight; ++y)
            for (A_long x = 0; x < kWidth; ++x) {
                const PF_PixelFloat p = frame.at<PF_PixelFloat>(x, y);
                ASSERT_TRUE(std::isfinite(p.alpha) && std::isfinite(p.red) && std::isfinite(p.green) &&
                            std::isfinite(p.blue))
                    << x << "," << y;
                // Rows from 13 down are the opaque start colour, white, within the alpha read (none is black).
                if (mode.value == BLEND_MODE_NORMAL && y >= 13) {
                    const float alpha = read_as.at<PF_PixelFloat>(x, y).alpha;
                    const float white = alpha > 0.0f ? 1.0f : 0.0f;
                    ASSERT_TRUE(p.alpha == alpha && p.red == white && p.green == white && p.blue == white)
                        << x << "," << y << ": " << p.alpha << " " << p.red << " " << p.green << " " << p.blue;
                }
            }
    }
}
