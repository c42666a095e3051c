// The colour ramp from colour stops: ordering, segments, hard edges, the end, and two stops as the two-colour ramp.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "gradient/color_space.h"
#include "ui/ui.h"
#include "param_fixture.h"

namespace {

struct Rgb8 {
    A_u_char r, g, b;
};

struct Stop {
    Rgb8 color;
    double opacity;   // percent
    double position;  // percent; ignored for the first (Start) and the last (End)
};

// A ramp built through BuildGradInfo from stops in control order: Start, Stop 2, ..., End.
std::unique_ptr<GradInfo> StopRamp(std::initializer_list<Stop> stops, int interpolation)
{
    ParamFixture f;
    const Stop* s = stops.begin();
    const int count = static_cast<int>(stops.size());
    f.SetSlider(PARAM_STOP_COUNT, count);
    f.SetColor(PARAM_START_COLOR, s[0].color.r, s[0].color.g, s[0].color.b);
    f.SetFloat(PARAM_START_OPACITY, s[0].opacity);
    for (int k = kFirstInnerStop; k < count; ++k) {
        const Stop& stop = s[k - 1];
        f.SetColor(StopColorParam(k), stop.color.r, stop.color.g, stop.color.b);
        f.SetFloat(StopOpacityParam(k), stop.opacity);
        f.SetFloat(StopPositionParam(k), stop.position);
    }
    f.SetColor(PARAM_END_COLOR, s[count - 1].color.r, s[count - 1].color.g, s[count - 1].color.b);
    f.SetFloat(PARAM_END_OPACITY, s[count - 1].opacity);
    f.SetPopup(PARAM_INTERPOLATION, interpolation);
    return f.Build();
}

struct Entry4 {
    double red, green, blue, alpha;
};

Entry4 EntryOf(const GradInfo& info, int i)
{
    return {info.ramp_red[i], info.ramp_green[i], info.ramp_blue[i], info.ramp_alpha[i]};
}

bool SameBits(const Entry4& a, const Entry4& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// FNV-1a over the bits of the four ramp arrays.
uint64_t RampHash(const GradInfo& info)
{
    uint64_t h = 1469598103934665603ull;
    for (const double* channel : {info.ramp_red, info.ramp_green, info.ramp_blue, info.ramp_alpha})
        for (int i = 0; i <= RAMP_STEPS; ++i) {
            unsigned char bytes[sizeof(double)];
            std::memcpy(bytes, &channel[i], sizeof bytes);
            for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
        }
    return h;
}

const char* const kSpaceNames[] = {"", "RGB", "Linear RGB", "Lab", "HCL", "HSV CW", "HSV CCW", "Oklab", "OkLCh"};

// Two stops are the two-colour ramp bit for bit: hashes of the ramps the two-colour code made, in all eight
// spaces, whatever the unused stops hold and whatever count below 2 a project carries.
TEST(ColorStopsTest, TwoStopsGiveTheTwoColourRampBitForBit)
{
    const struct {
        Rgb8 start;
        double start_opacity;
        Rgb8 end;
        double end_opacity;
    } pairs[] = {{{255, 255, 255}, 100, {0, 0, 0}, 100},
                 {{255, 0, 0}, 100, {0, 0, 255}, 40},
                 {{30, 200, 90}, 75, {250, 120, 10}, 0},
                 {{128, 128, 128}, 100, {0, 153, 255}, 100}};
    const uint64_t kRecorded[][8] = {
        {0x079eae2704f400d2ull, 0xcdbf8d8abee94c12ull, 0x74cabe960682c4cfull, 0x74cabe960682c4cfull, 0x079eae2704f400d2ull, 0x079eae2704f400d2ull, 0xd3bddf68c060734eull, 0x3d09606eb39873f6ull},
        {0xbc229c9962a71a7full, 0x813ad2b4069de3b3ull, 0x72d6f1fc4a9d47b5ull, 0xaae03f98b0dd5726ull, 0xbec4bf23087e3ebaull, 0x87427224d1f219f3ull, 0x868d1a52d84a4123ull, 0x3aac531f3ec622ebull},
        {0x6d407c90a09994e3ull, 0x04ce3aa5614fdf21ull, 0x1d304e35811f02dcull, 0x37973b3cd52f0dc1ull, 0x4d640974037a1d39ull, 0xd243ec20f8706977ull, 0x7d89e901824f565cull, 0x850d55e48b5a4ee6ull},
        {0xb37608d13c967705ull, 0xc361c68a6b0a7fa5ull, 0xa2dd4ef6a52b01f2ull, 0x16fff2bf0fb604abull, 0x71cb4414b1db8575ull, 0xeb3c276618abf410ull, 0x326b8e434c60a2e4ull, 0x71c449b778c6f054ull},
    };
    for (size_t p = 0; p < std::size(pairs); ++p)
        for (int space = INTERP_RGB; space <= INTERP_OKLCH; ++space)
            for (const A_long count : {2, 0, -7}) {
                SCOPED_TRACE(testing::Message() << "pair " << p << ", " << kSpaceNames[space] << ", count " << count);
                ParamFixture f;
                f.SetColor(PARAM_START_COLOR, pairs[p].start.r, pairs[p].start.g, pairs[p].start.b);
                f.SetFloat(PARAM_START_OPACITY, pairs[p].start_opacity);
                f.SetColor(PARAM_END_COLOR, pairs[p].end.r, pairs[p].end.g, pairs[p].end.b);
                f.SetFloat(PARAM_END_OPACITY, pairs[p].end_opacity);
                f.SetPopup(PARAM_INTERPOLATION, space);
                f.SetSlider(PARAM_STOP_COUNT, count);
                f.SetColor(PARAM_STOP_2_COLOR, 255, 0, 0);
                f.SetFloat(PARAM_STOP_2_POSITION, 30.0);
                EXPECT_EQ(RampHash(*f.Build()), kRecorded[p][space - 1]);
            }
}

// Each segment is the two-colour ramp of its own two stops at u = (K - Pa) / (Pb - Pa): with stops at
// quarters, entry 256 s + m of segment s is entry 4 m of that two-colour ramp, to the bit, in every space.
// The colours include greys, equal neighbours and hues a turn apart, so that each segment's own hue, grey and
// chroma rules show.
TEST(ColorStopsTest, EachSegmentIsTheTwoColourRampOfItsStops)
{
    const Stop stops[] = {{{255, 0, 0}, 100, 0},     {{128, 128, 128}, 60, 25}, {{0, 120, 255}, 0, 50},
                          {{0, 120, 255}, 30, 75}, {{255, 40, 20}, 90, 100}};
    for (int space = INTERP_RGB; space <= INTERP_OKLCH; ++space) {
        SCOPED_TRACE(kSpaceNames[space]);
        const auto ramp = StopRamp({stops[0], stops[1], stops[2], stops[3], stops[4]}, space);
        for (int s = 0; s < 4; ++s) {
            const auto pair = StopRamp({stops[s], stops[s + 1]}, space);
            for (int m = 0; m < 256; ++m)
                ASSERT_TRUE(SameBits(EntryOf(*ramp, 256 * s + m), EntryOf(*pair, 4 * m))) << "segment " << s << ", " << m;
        }
        EXPECT_TRUE(SameBits(EntryOf(*ramp, RAMP_STEPS), EntryOf(*StopRamp({stops[3], stops[4]}, space), RAMP_STEPS)));
    }
}

// Ordering by position, ties in control order, hard edges and stops at the ends, in RGB (exact values).
TEST(ColorStopsTest, StopsTakeTheirPlacesByPosition)
{
    const Rgb8 black{0, 0, 0}, white{255, 255, 255}, red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
    const auto channel = [](const GradInfo& info, int i) {
        return Entry4{info.ramp_red[i] * 255, info.ramp_green[i] * 255, info.ramp_blue[i] * 255,
                      info.ramp_alpha[i] * 100};
    };
    struct Expect {
        int entry;
        Entry4 want;  // 0..255 channels, opacity in percent
    };
    const struct {
        const char* what;
        std::initializer_list<Stop> stops;
        std::initializer_list<Expect> expect;
    } cases[] = {
        {"a stop in the middle",
         {{black, 100, 0}, {white, 100, 50}, {black, 100, 0}},
         {{256, {127.5, 127.5, 127.5, 100}}, {512, {255, 255, 255, 100}}, {768, {127.5, 127.5, 127.5, 100}}}},
        {"its own segment's parameter",
         {{black, 100, 0}, {white, 100, 25}, {black, 100, 0}},
         {{128, {127.5, 127.5, 127.5, 100}}, {256, {255, 255, 255, 100}}, {640, {127.5, 127.5, 127.5, 100}}}},
        {"out of control order",
         {{black, 100, 0}, {red, 100, 75}, {green, 100, 25}, {black, 100, 0}},
         {{256, {0, 255, 0, 100}}, {512, {127.5, 127.5, 0, 100}}, {768, {255, 0, 0, 100}}}},
        {"a hard edge, ties in control order",
         {{black, 100, 0}, {red, 100, 50}, {blue, 100, 50}, {black, 100, 0}},
         {{511, {255 * 511 / 512.0, 0, 0, 100}}, {512, {0, 0, 255, 100}}, {768, {0, 0, 127.5, 100}}}},
        {"a stop at the start hides Start Color",
         {{black, 100, 0}, {red, 100, 0}, {white, 100, 0}},
         {{0, {255, 0, 0, 100}}, {512, {255, 127.5, 127.5, 100}}}},
        {"opacity per segment",
         {{white, 100, 0}, {white, 0, 50}, {white, 100, 0}},
         {{256, {255, 255, 255, 50}}, {512, {255, 255, 255, 0}}, {1024, {255, 255, 255, 100}}}},
        {"positions beyond the range are taken at its ends",
         {{black, 100, 0}, {red, 100, -20}, {green, 100, 250}, {blue, 100, 0}},
         {{0, {255, 0, 0, 100}}, {512, {127.5, 127.5, 0, 100}}, {1024, {0, 0, 255, 100}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto info = StopRamp(c.stops, INTERP_RGB);
        for (const Expect& e : c.expect) {
            const Entry4 got = channel(*info, e.entry);
            EXPECT_NEAR(got.red, e.want.red, 1e-9) << e.entry;
            EXPECT_NEAR(got.green, e.want.green, 1e-9) << e.entry;
            EXPECT_NEAR(got.blue, e.want.blue, 1e-9) << e.entry;
            EXPECT_NEAR(got.alpha, e.want.alpha, 1e-9) << e.entry;
        }
    }
}

// Where stops share End's position, the last entry (what lies beyond the end) is End Color and End Opacity as
// given, not a conversion's round trip and not the stop before it; the entries before it still lead to the
// stop's colour.
TEST(ColorStopsTest, BeyondTheEndIsEndColorWhereStopsShareItsPosition)
{
    const Rgb8 start{10, 20, 30}, stop{250, 100, 0}, end{13, 200, 77};
    for (int space = INTERP_RGB; space <= INTERP_OKLCH; ++space) {
        SCOPED_TRACE(kSpaceNames[space]);
        const auto shared = StopRamp({{start, 100, 0}, {stop, 80, 100}, {end, 35, 0}}, space);
        const Entry4 last = EntryOf(*shared, RAMP_STEPS);
        EXPECT_EQ(last.red, end.r / 255.0);
        EXPECT_EQ(last.green, end.g / 255.0);
        EXPECT_EQ(last.blue, end.b / 255.0);
        EXPECT_EQ(last.alpha, 0.35);
        const Entry4 before = EntryOf(*shared, RAMP_STEPS - 1);
        EXPECT_NEAR(before.red, stop.r / 255.0, 0.01);
        EXPECT_NEAR(before.blue, stop.b / 255.0, 0.01);
        EXPECT_NEAR(before.alpha, 0.8, 0.001);
    }
}

// Swap Colors reverses the gradient: the ramp of the swapped stops is the original read backwards, hard edge
// included (in the spaces whose path from one colour to the other is the path back; the HSV spaces turn one
// way only).
TEST(ColorStopsTest, SwappedStopsGiveTheRampReversed)
{
    for (const int space : {INTERP_RGB, INTERP_LINEAR_RGB, INTERP_LAB, INTERP_OKLAB}) {
        SCOPED_TRACE(kSpaceNames[space]);
        ParamFixture f;
        f.SetPopup(PARAM_INTERPOLATION, space);
        f.SetSlider(PARAM_STOP_COUNT, 6);
        f.SetColor(PARAM_START_COLOR, 250, 40, 10);
        f.SetFloat(PARAM_START_OPACITY, 80);
        const struct {
            Rgb8 color;
            double opacity, position;
        } inner[] = {{{20, 90, 240}, 100, 25}, {{255, 255, 0}, 40, 62.5}, {{0, 0, 0}, 100, 62.5}, {{12, 200, 77}, 0, 87.5}};
        for (int k = kFirstInnerStop; k < 6; ++k) {
            const auto& stop = inner[k - kFirstInnerStop];
            f.SetColor(StopColorParam(k), stop.color.r, stop.color.g, stop.color.b);
            f.SetFloat(StopOpacityParam(k), stop.opacity);
            f.SetFloat(StopPositionParam(k), stop.position);
        }
        const auto before = f.Build();
        PF_OutData out{};
        const PF_UserChangedParamExtra swap{PARAM_SWAP};
        ASSERT_EQ(UserChangedParam(&f.in_data, &out, f.params, &swap), PF_Err_NONE);
        const auto after = f.Build();
        for (int i = 0; i <= RAMP_STEPS; ++i) {
            // The entry at the hard edge (62.5 %, entry 640) takes the stop after the edge, in either direction.
            if (i == 640) continue;
            const Entry4 a = EntryOf(*before, i), b = EntryOf(*after, RAMP_STEPS - i);
            ASSERT_NEAR(a.red, b.red, 1e-9) << i;
            ASSERT_NEAR(a.green, b.green, 1e-9) << i;
            ASSERT_NEAR(a.blue, b.blue, 1e-9) << i;
            ASSERT_NEAR(a.alpha, b.alpha, 1e-12) << i;
        }
    }
}

}  // namespace
