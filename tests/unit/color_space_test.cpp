// Colour spaces of the ramp: sRGB transfer, Lab, HCL, HSV, Oklab, OkLCh and the ramp in each space.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

#include "gradient/color_space.h"
#include "param_fixture.h"

namespace {

// An sRGB colour as 0 to 255 channel codes, the form in which Ramp hands colours to the
// parameters. The range is not checked here.
struct Rgb8 {
    int r, g, b;
};

// Indexed directly by the interpolation value in the trace messages, so the order has to follow
// the INTERP_ constants. Value 0 is no colour space (EntriesByColorSpace tests it as unknown), so
// the names start at index 1.
const char* const kSpaceNames[] = {"", "RGB", "Linear RGB", "Lab", "HCL", "HSV CW", "HSV CCW", "Oklab", "OkLCh"};

// Builds the ramp from parameter values rather than by calling the colour functions, so the ramp
// tests cover the way from popup and colours to table. A new fixture per call keeps settings from
// carrying over between cases. The caller owns the result.
std::unique_ptr<GradInfo> Ramp(Rgb8 start, Rgb8 end, int interpolation)
{
    ParamFixture f;
    f.SetColor(PARAM_START_COLOR, start.r, start.g, start.b);
    f.SetColor(PARAM_END_COLOR, end.r, end.g, end.b);
    f.SetPopup(PARAM_INTERPOLATION, interpolation);
    return f.Build();
}

// Gathers one entry from the three channel arrays. Both ends are valid: the tests read i from 0 up
// to and including RAMP_STEPS.
RgbColor Entry(const GradInfo& info, int i)
{
    return {info.ramp_red[i], info.ramp_green[i], info.ramp_blue[i]};
}

// Only rescales; the result is still sRGB-encoded. Dividing by 255.0 keeps the fraction, where an
// integer division would turn 200 / 255 into 0.
RgbColor ToUnit(Rgb8 c)
{
    return {c.r / 255.0, c.g / 255.0, c.b / 255.0};
}

// Decoding has to come first, because the Oklab matrices work on linear light.
OklabColor ToOklab(Rgb8 c)
{
    return LinearSrgbToOklab(SrgbDecode(ToUnit(c)));
}

// A tolerance of 0.0 demands exact equality, which some rows of EntriesByColorSpace use.
void ExpectColorNear(const RgbColor& got, const RgbColor& want, double tolerance)
{
    EXPECT_NEAR(got.red, want.red, tolerance);
    EXPECT_NEAR(got.green, want.green, tolerance);
    EXPECT_NEAR(got.blue, want.blue, tolerance);
}

// Hue as a fraction of a turn: green is 1/3, blue 2/3. It means nothing for a grey, so the tests
// read it only from entries that have some saturation.
double Hue(const RgbColor& c)
{
    return RgbToHsv(c).hue;
}

// Distance around the hue circle, at most 0.5. Hues 0.95 and 0.05 differ by 0.9, and min(0.9, 0.1)
// gives 0.1. The fmod lets callers pass unwrapped hues such as hs.hue + 0.5: 1.4 against 0.4 gives
// 0.
double HueDistance(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 1.0);
    return std::min(d, 1 - d);
}

// Pins one known entry per row, the middle one unless the row names another. The tolerance follows
// the digits written in the row, and is 0.0 where the plain average must come out exactly.
TEST(ColorRampTest, EntriesByColorSpace)
{
    const Rgb8 black{0, 0, 0}, white{255, 255, 255}, red{255, 0, 0}, blue{0, 0, 255};
    constexpr int kMid = RAMP_STEPS / 2;
    // The HSV rows show the two directions. From red (hue 0) to blue (2/3), CW steps by +2/3 and
    // passes 1/3, green, half-way; CCW steps by -1/3 and passes -1/6, which is 5/6, magenta.
    const struct {
        Rgb8 start, end;
        int space;
        RgbColor want;
        double tolerance;
        int entry = kMid;
    } cases[] = {
        {black, white, INTERP_RGB, {0.5, 0.5, 0.5}, 0.0},
        {black, white, INTERP_LINEAR_RGB, {0.73536, 0.73536, 0.73536}, 1e-5},
        {black, white, INTERP_LAB, {0.46633, 0.46633, 0.46633}, 1e-5},
        {red, blue, INTERP_HSV_CW, {0, 1, 0}, 1e-12},
        {red, blue, INTERP_HSV_CCW, {1, 0, 1}, 1e-12},
        {red, blue, INTERP_LAB, {0.790, 0, 0.535}, 1e-3},
        {red, blue, INTERP_HCL, {0.982, 0, 0.503}, 1e-3},
        {red, white, INTERP_HCL, {0.800, 0.749, 0.354}, 1e-3},
        // HCL's white is not achromatic: blue to white swings towards cyan and green.
        {blue, white, INTERP_HCL, {0.443, 0.880, 0.872}, 1e-3, 768},
        // Oklab's L = 0.5 is linear 0.125 on every channel.
        {black, white, INTERP_OKLAB, {0.388573, 0.388573, 0.388573}, 1e-6},
        {black, white, INTERP_OKLCH, {0.388573, 0.388573, 0.388573}, 1e-6},
        {red, blue, INTERP_OKLAB, {0.550441, 0.325621, 0.636501}, 1e-5},
        {red, blue, INTERP_OKLCH, {0.729907, 0, 0.760083}, 1e-5},
        {red, blue, 0, {0.5, 0, 0.5}, 0.0},  // unknown values interpolate the encoded values
        {red, blue, 9, {0.5, 0, 0.5}, 0.0},
        {red, blue, -1, {0.5, 0, 0.5}, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "space " << c.space << " entry " << c.entry);
        const auto info = Ramp(c.start, c.end, c.space);
        ExpectColorNear(Entry(*info, c.entry), c.want, c.tolerance);
    }
}

// Whatever the space does in between, the ramp has to begin and end on the chosen colours and stay
// within the displayable range.
TEST(ColorRampTest, EndpointsInEverySpace)
{
    // The fixed seed repeats the same colour pairs on each run, so a failure can be reproduced.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> channel(0, 255);
    for (int n = 0; n < 40; ++n) {
        const Rgb8 s{channel(rng), channel(rng), channel(rng)};
        // The first pair has equal ends, which covers a path of no length and, in HSV CCW, a full
        // turn back to the same colour.
        const Rgb8 e = n == 0 ? s : Rgb8{channel(rng), channel(rng), channel(rng)};
        for (int space = INTERP_RGB; space <= INTERP_OKLCH; ++space) {
            SCOPED_TRACE(testing::Message() << kSpaceNames[space] << " from " << s.r << "," << s.g << "," << s.b
                                            << " to " << e.r << "," << e.g << "," << e.b);
            const auto info = Ramp(s, e, space);
            ExpectColorNear(Entry(*info, 0), ToUnit(s), 2e-5);
            ExpectColorNear(Entry(*info, RAMP_STEPS), ToUnit(e), 2e-5);
            // Rounded back to 8 bits, the ends must give the very codes put in. The 2e-5 allowed
            // above is about 0.005 of a code, far from the half that would change the rounding.
            for (const auto& [i, want] : {std::pair{0, s}, std::pair{RAMP_STEPS, e}}) {
                const RgbColor c = Entry(*info, i);
                EXPECT_EQ(std::lround(c.red * 255), want.r) << i;
                EXPECT_EQ(std::lround(c.green * 255), want.g) << i;
                EXPECT_EQ(std::lround(c.blue * 255), want.b) << i;
            }
            // Checks each entry, not a sample, since a path may leave the gamut for a short
            // stretch only. The lower bound has no slack: even a tiny negative value fails.
            for (int i = 0; i <= RAMP_STEPS; ++i) {
                const RgbColor c = Entry(*info, i);
                for (double v : {c.red, c.green, c.blue}) {
                    ASSERT_GE(v, 0.0) << i;
                    ASSERT_LE(v, 1.0 + 1e-12) << i;
                }
            }
        }
    }
    // Compared without tolerance: at fraction 0 the RGB ramp must return the start value itself,
    // with no rounding from the interpolation.
    EXPECT_EQ(Ramp({200, 10, 77}, {1, 2, 3}, INTERP_RGB)->ramp_red[0], 200 / 255.0);
}

// Equal ends give a constant ramp in seven of the spaces. HSV CCW is left out of the inner list
// and checked separately below, because there equal hues mean a whole turn.
TEST(ColorRampTest, EqualColorsStayPutExceptHsvCcw)
{
    const Rgb8 colors[] = {{200, 40, 90}, {0, 128, 255}, {128, 128, 128}, {0, 0, 0}, {255, 0, 0}};
    for (const Rgb8& c : colors) {
        for (int space : {INTERP_RGB, INTERP_LINEAR_RGB, INTERP_LAB, INTERP_HCL, INTERP_HSV_CW, INTERP_OKLAB,
                          INTERP_OKLCH}) {
            SCOPED_TRACE(testing::Message() << kSpaceNames[space] << " " << c.r << "," << c.g << "," << c.b);
            const auto info = Ramp(c, c, space);
            for (int i = 0; i <= RAMP_STEPS; i += 64)
                ExpectColorNear(Entry(*info, i), ToUnit(c), 2e-5);
        }
    }
    // A saturated colour goes once around: the opposite hue half-way.
    const auto sweep = Ramp({255, 0, 0}, {255, 0, 0}, INTERP_HSV_CCW);
    // Red has hue 0 and the step is -1, so half-way is -0.5, the same as 0.5: cyan.
    ExpectColorNear(Entry(*sweep, RAMP_STEPS / 2), {0, 1, 1}, 1e-12);
    // A grey stays grey.
    const auto grey = Ramp({100, 100, 100}, {100, 100, 100}, INTERP_HSV_CCW);
    // Turning the hue has no effect at saturation 0.
    ExpectColorNear(Entry(*grey, RAMP_STEPS / 2), ToUnit({100, 100, 100}), 1e-12);
    // A grey at one end and a saturated colour at the other also sweep the full circle.
    const auto half_grey = Ramp({128, 128, 128}, {0, 0, 255}, INTERP_HSV_CCW);
    // The grey takes blue's hue, 2/3, and the step of -1 leads to 2/3 - 1/2 = 1/6 half-way. The
    // entry there is partly saturated, so its hue can be read.
    EXPECT_NEAR(HueDistance(Hue(Entry(*half_grey, RAMP_STEPS / 2)), 1.0 / 6), 0.0, 1e-9);
}

// A grey has no hue of its own to start from. If it supplied one, the ramp would drift through
// other hues on its way to the orange.
TEST(ColorRampTest, GreyStartKeepsTheEndHueInHsvCw)
{
    const auto info = Ramp({90, 90, 90}, {255, 128, 0}, INTERP_HSV_CW);
    const double hue = Hue(ToUnit({255, 128, 0}));
    // Red is the largest channel and blue is 0, so the hue is (128 / 255) / 6, about 0.084.
    ASSERT_NEAR(hue, (128 / 255.0) / 6, 1e-15);
    // Starts at 1 because entry 0 is the grey itself, whose hue is undefined.
    for (int i = 1; i <= RAMP_STEPS; i += 37)
        EXPECT_NEAR(Hue(Entry(*info, i)), hue, 1e-9) << i;
}

// Black has no usable hue, so the path must hold the start's and only shrink the chroma, in
// proportion to the fraction left: half-way, half of it remains.
TEST(ColorRampTest, HclToBlackKeepsHueWhileChromaFalls)
{
    const auto info = Ramp({30, 160, 220}, {0, 0, 0}, INTERP_HCL);
    double L0, a0, b0;
    SrgbToLab(info->ramp_red[0], info->ramp_green[0], info->ramp_blue[0], &L0, &a0, &b0);
    const double hue = std::atan2(b0, a0);
    // Stops short of the black end, where a and b are so small that atan2 would mostly report
    // rounding noise.
    for (int i = 64; i < RAMP_STEPS - 64; i += 64) {
        double L, a, b;
        SrgbToLab(info->ramp_red[i], info->ramp_green[i], info->ramp_blue[i], &L, &a, &b);
        EXPECT_NEAR(std::atan2(b, a), hue, 1e-3) << i;
        EXPECT_NEAR(std::hypot(a, b), std::hypot(a0, b0) * (1 - RampFraction(i)), 1e-3) << i;
    }
}

// Two colours of one hue whose computed hues differ by a rounding step: "HSV CW" must stay on the
// hue instead of turning a whole circle, "HSV CCW" must go once round instead of standing still.
TEST(ColorRampTest, SameHueRoundingStepIsNoStep)
{
    // Each pair has equal hue ratios in exact arithmetic: 81/255 = 27/85, and (131 - 19)/(255 -
    // 19) = 112/236 = 28/59. Only the floating-point divisions make them differ.
    const struct {
        Rgb8 start, end;
    } pairs[] = {{{0, 81, 255}, {0, 27, 85}}, {{131, 255, 19}, {28, 59, 0}}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(testing::Message() << p.start.r << "," << p.start.g << "," << p.start.b);
        const HsvColor hs = RgbToHsv(ToUnit(p.start));
        const HsvColor he = RgbToHsv(ToUnit(p.end));
        ASSERT_NE(hs.hue, he.hue);  // the pair does show the rounding step
        ASSERT_NEAR(HueDistance(hs.hue, he.hue), 0.0, 1e-12);
        // Exact comparisons: the tiny difference must be dropped, not carried into the step.
        EXPECT_EQ(HsvHueStep(hs.hue, he.hue, false), 0.0);
        EXPECT_EQ(HsvHueStep(hs.hue, he.hue, true), -1.0);

        const auto cw = Ramp(p.start, p.end, INTERP_HSV_CW);
        for (int i = 0; i <= RAMP_STEPS; i += 16)
            EXPECT_NEAR(HueDistance(Hue(Entry(*cw, i)), hs.hue), 0.0, 1e-9) << i;
        const auto ccw = Ramp(p.start, p.end, INTERP_HSV_CCW);
        EXPECT_NEAR(HueDistance(Hue(Entry(*ccw, RAMP_STEPS / 2)), hs.hue + 0.5), 0.0, 1e-9);
        // Half a turn looks the same in both directions, so the quarter point is what proves that
        // the hue runs downwards.
        EXPECT_NEAR(HueDistance(Hue(Entry(*ccw, RAMP_STEPS / 4)), hs.hue - 0.25), 0.0, 1e-9);
    }
}

// The CW step lies in [0, 1) and the CCW step is that minus 1. From 2/3 to 0, CW wraps: -2/3 + 1 =
// 1/3, and CCW is -2/3. A difference of 1e-10, of either sign, counts as equal hues, while 2e-9 is
// still a real step.
TEST(ColorRampTest, HsvHueStepDirections)
{
    const struct {
        double h0, h1, cw, ccw;
    } cases[] = {
        {0.0, 2.0 / 3, 2.0 / 3, -1.0 / 3}, {2.0 / 3, 0.0, 1.0 / 3, -2.0 / 3}, {0.25, 0.25, 0.0, -1.0},
        {0.5, 0.5 + 1e-10, 0.0, -1.0},     {0.5 + 1e-10, 0.5, 0.0, -1.0},     {0.1, 0.1 + 2e-9, 2e-9, 2e-9 - 1},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(HsvHueStep(c.h0, c.h1, false), c.cw, 1e-15) << c.h0 << " -> " << c.h1;
        EXPECT_NEAR(HsvHueStep(c.h0, c.h1, true), c.ccw, 1e-15) << c.h0 << " -> " << c.h1;
    }
}

// Pins the small offsets themselves: with a tolerance of 1e-6, an L of exactly 0 or 100 would
// fail. Changing the conversion's constants, even to more precise ones, can therefore break this
// test.
TEST(LabTest, WhiteAndBlackCarryTheRoundedConstantsOffsets)
{
    double L, a, b;
    SrgbToLab(0, 0, 0, &L, &a, &b);
    EXPECT_NEAR(L, -0.000004, 1e-6);
    EXPECT_LT(std::fabs(a), 2e-5);
    EXPECT_LT(std::fabs(b), 2e-5);
    SrgbToLab(1, 1, 1, &L, &a, &b);
    EXPECT_NEAR(L, 100.000004, 1e-6);
    EXPECT_LT(std::fabs(a), 2e-5);
    EXPECT_LT(std::fabs(b), 2e-5);
}

// Against CIE Lab written out from its definition with exact constants.
TEST(LabTest, MatchesCieDefinition)
{
    // Written out here instead of calling SrgbDecode, so that a mistake in the library cannot
    // cancel itself out.
    auto decode = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    auto f = [](double t) {
        // The branches meet at eps: kappa * eps = 8, and (8 + 16) / 116 = 6/29, the cube root of
        // 216/24389.
        const double eps = 216.0 / 24389.0, kappa = 24389.0 / 27.0;
        return t > eps ? std::cbrt(t) : (kappa * t + 16) / 116;
    };
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 15) {
                const double lr = decode(r / 255.0), lg = decode(g / 255.0), lb = decode(b / 255.0);
                // The divisors are the sums of the matrix rows, so white gives 1 on each axis and
                // thus L = 100, A = B = 0. The Y row already sums to 1 and needs no divisor.
                const double X = (0.4124564 * lr + 0.3575761 * lg + 0.1804375 * lb) / 0.95047;
                const double Y = 0.2126729 * lr + 0.7151522 * lg + 0.0721750 * lb;
                const double Z = (0.0193339 * lr + 0.1191920 * lg + 0.9503041 * lb) / 1.08883;
                double L, A, B;
                SrgbToLab(r / 255.0, g / 255.0, b / 255.0, &L, &A, &B);
                ASSERT_NEAR(L, 116 * f(Y) - 16, 1e-4);
                ASSERT_NEAR(A, 500 * (f(X) - f(Y)), 1e-4);
                ASSERT_NEAR(B, 200 * (f(Y) - f(Z)), 1e-4);
            }
}

// Steps of 5 reach both 0 and 255. Keeping the worst error gives one verdict for the whole grid
// instead of a failure per colour.
TEST(LabTest, RoundTripOverEightBitGrid)
{
    double worst = 0;
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 5) {
                double L, A, B, r2, g2, b2;
                SrgbToLab(r / 255.0, g / 255.0, b / 255.0, &L, &A, &B);
                LabToSrgb(L, A, B, &r2, &g2, &b2);
                worst = std::max({worst, std::fabs(r2 - r / 255.0), std::fabs(g2 - g / 255.0),
                                  std::fabs(b2 - b / 255.0)});
            }
    EXPECT_LT(worst, 1e-5);
}

TEST(LabTest, OutOfGamutIsClippedPerChannel)
{
    double r, g, b;
    LabToSrgb(50, 120, -120, &r, &g, &b);
    for (double v : {r, g, b}) {
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 1.0);
    }
    // Exactly 0 shows that green was cut off at the lower bound, not merely brought close to it.
    EXPECT_EQ(g, 0.0);
}

TEST(OklabTest, ReferenceColors)
{
    const struct {
        Rgb8 color;
        OklabColor want;
    } cases[] = {
        {{255, 0, 0}, {0.627955, 0.224863, 0.125846}},
        {{0, 0, 255}, {0.452014, -0.032457, -0.311528}},
    };
    for (const auto& c : cases) {
        const OklabColor got = ToOklab(c.color);
        EXPECT_NEAR(got.L, c.want.L, 1e-6);
        EXPECT_NEAR(got.a, c.want.a, 1e-6);
        EXPECT_NEAR(got.b, c.want.b, 1e-6);
    }
    // White must come out nearly neutral. PlanOklchPath relies on this: the leftover chroma, below
    // 1e-7, is far under its threshold of 1e-4.
    const OklabColor white = ToOklab({255, 255, 255});
    EXPECT_NEAR(white.L, 1.0, 1e-7);
    EXPECT_LT(std::hypot(white.a, white.b), 1e-7);
}

// The two published matrices invert each other to about 3e-7.
TEST(OklabTest, RoundTripOverEightBitGrid)
{
    double worst = 0;
    for (int r = 0; r < 256; r += 17)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 17) {
                // Compared in linear light, because encoding would magnify small errors near black
                // by up to 12.92.
                const RgbColor linear = SrgbDecode(ToUnit({r, g, b}));
                const RgbColor back = OklabToLinearSrgb(LinearSrgbToOklab(linear));
                worst = std::max({worst, std::fabs(back.red - linear.red), std::fabs(back.green - linear.green),
                                  std::fabs(back.blue - linear.blue)});
            }
    EXPECT_LT(worst, 1e-6);
}

// Blue to white: white has no hue, so the whole ramp keeps blue's, and the clipped entries never lean red.
TEST(OklchTest, BlueToWhiteKeepsBluesHue)
{
    const OklabColor blue = ToOklab({0, 0, 255});
    const OklchPath path = PlanOklchPath(blue, ToOklab({255, 255, 255}));
    EXPECT_EQ(path.hue_start, std::atan2(blue.b, blue.a));
    EXPECT_EQ(path.hue_step, 0.0);
    // Exactly 0, not white's tiny leftover chroma: an end without a hue is treated as fully
    // neutral.
    EXPECT_EQ(path.c_end, 0.0);
    const auto info = Ramp({0, 0, 255}, {255, 255, 255}, INTERP_OKLCH);
    for (int i = 0; i <= RAMP_STEPS; ++i)
        ASSERT_LE(info->ramp_red[i], info->ramp_blue[i] + 1e-6) << i;
}

// The hue step is the shorter arc in (-pi, pi]; a chroma below 1e-4 has no hue and takes the other end's.
TEST(OklchTest, HueStepAndAchromaticThreshold)
{
    constexpr double pi = 3.141592653589793;
    auto at = [](double L, double chroma, double hue) {
        return OklabColor{L, chroma * std::cos(hue), chroma * std::sin(hue)};
    };
    // Going through cos and sin would leave about 1e-17 instead of 0 on the other axis, and its
    // sign would decide whether atan2 gives +pi or -pi.
    auto polar = [](double a, double b) { return OklabColor{0.6, a, b}; };  // hue exactly on an axis
    // Worked rows: across the seam, -3.0 - 3.0 = -6.0 is below -pi, so 2 pi is added and the step
    // is about 0.283. From 1.0 to -2.0, -3.0 is already within range and stays. With two
    // achromatic ends the start still takes the end's hue, -2.0, and the step is 0.
    const struct {
        const char* what;
        OklabColor start, end;
        double hue_start, hue_step, c_start, c_end;
    } cases[] = {
        {"+pi", polar(0.1, 0), polar(-0.1, 0), 0, pi, 0.1, 0.1},
        {"-pi goes the positive way", polar(-0.1, 0), polar(0.1, 0), pi, pi, 0.1, 0.1},
        {"-pi from a quarter turn", polar(0, 0.1), polar(0, -0.1), pi / 2, pi, 0.1, 0.1},
        {"+pi from minus a quarter turn", polar(0, -0.1), polar(0, 0.1), -pi / 2, pi, 0.1, 0.1},
        {"across the seam", at(0.5, 0.1, 3.0), at(0.5, 0.1, -3.0), 3.0, 2 * pi - 6.0, 0.1, 0.1},
        {"start just below the threshold", at(0.5, 0.99e-4, 1.0), at(0.5, 0.2, -2.0), -2.0, 0, 0, 0.2},
        {"start just above the threshold", at(0.5, 1.01e-4, 1.0), at(0.5, 0.2, -2.0), 1.0, -3.0, 1.01e-4, 0.2},
        {"end just below the threshold", at(0.5, 0.2, 1.0), at(0.5, 0.99e-4, -2.0), 1.0, 0, 0.2, 0},
        {"end just above the threshold", at(0.5, 0.2, 1.0), at(0.5, 1.01e-4, -2.0), 1.0, -3.0, 0.2, 1.01e-4},
        {"two achromatic ends", at(0.2, 0.5e-4, 1.0), at(0.9, 0.5e-4, -2.0), -2.0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const OklchPath p = PlanOklchPath(c.start, c.end);
        EXPECT_NEAR(p.hue_start, c.hue_start, 1e-12);
        EXPECT_NEAR(p.hue_step, c.hue_step, 1e-12);
        EXPECT_NEAR(p.c_start, c.c_start, 1e-15);
        EXPECT_NEAR(p.c_end, c.c_end, 1e-15);
        // Lightness passes through unchanged, even for an end whose chroma was set to 0.
        EXPECT_EQ(p.l_start, c.start.L);
        EXPECT_EQ(p.l_end, c.end.L);
    }
}

TEST(SrgbTransferTest, EncodeInvertsDecodeAndClampsNegatives)
{
    for (int i = 0; i <= 255; ++i)
        EXPECT_NEAR(SrgbEncode(SrgbDecode(i / 255.0)), i / 255.0, 1e-12) << i;
    // Negative input must give 0; a fractional power of it would be NaN.
    EXPECT_EQ(SrgbEncode(-0.5), 0.0);
    // Both break points belong to the straight segment. The exact comparison would expose a switch
    // to the power curve, which gives a slightly different value there.
    EXPECT_EQ(SrgbDecode(0.04045), 0.04045 / 12.92);
    EXPECT_EQ(SrgbEncode(0.0031308), 12.92 * 0.0031308);
}

}  // namespace
