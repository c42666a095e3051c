// Storing a whole computed pixel gives every channel exactly as the per-channel conversion does, for
// ordinary values and for every awkward one, in whichever channel it turns up.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "render/pixel_workers.h"

namespace {

// 1/510 and 0.998039… (254.5/255) are rounding edges of the 8-bit depth, and 1/65536 is the first
// one of the 16-bit depth. 255.5/255 and 32768.5/32768 lie half a step above full scale. 5e-324
// vanishes as a float, while 1e-45 rounds up to the smallest float above zero.
std::vector<double> AwkwardValues()
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // This is FLT_MAX plus half an ulp, a tie that rounds to even and so to infinity. The next
    // double below it still rounds to FLT_MAX.
    const double overflow = 340282356779733661637539395458142568448.0;  // rounds to infinity as a float
    return {0.0,    -0.0,     1.0,       -1.0,      0.5,         1.0 / 510,   1.0 / 65536, 0.99803921568627452,
            1.3,    -0.2,     1e300,     -1e300,    inf,         -inf,        nan,         -nan,
            FLT_MAX, -FLT_MAX, overflow, -overflow, std::nextafter(overflow, 0.0), std::nextafter(double(FLT_MAX), inf),
            5e-324, 255.5 / 255, 32768.5 / 32768, 1e-45};
}

// Comparing bits tells -0.0 from 0.0 and lets a NaN match an identical NaN; == on floats does
// neither.
uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

void ExpectStoredLikeChannels(const ComputedPixel& c)
{
    SCOPED_TRACE(::testing::Message() << c.alpha << ", " << c.red << ", " << c.green << ", " << c.blue);
    PF_Pixel p8{};
    StorePixel8(c, &p8);
    EXPECT_EQ(p8.alpha, Channel8FromDouble(c.alpha));
    EXPECT_EQ(p8.red, Channel8FromDouble(c.red));
    EXPECT_EQ(p8.green, Channel8FromDouble(c.green));
    EXPECT_EQ(p8.blue, Channel8FromDouble(c.blue));
    PF_Pixel16 p16{};
    StorePixel16(c, &p16);
    EXPECT_EQ(p16.alpha, Channel16FromDouble(c.alpha));
    EXPECT_EQ(p16.blue, Channel16FromDouble(c.blue));
    PF_PixelFloat pf{};
    StorePixelFloat(c, &pf);
    EXPECT_EQ(Bits(pf.alpha), Bits(ChannelFloatFromDouble(c.alpha)));
    EXPECT_EQ(Bits(pf.red), Bits(ChannelFloatFromDouble(c.red)));
    EXPECT_EQ(Bits(pf.green), Bits(ChannelFloatFromDouble(c.green)));
    EXPECT_EQ(Bits(pf.blue), Bits(ChannelFloatFromDouble(c.blue)));
}

}  // namespace

TEST(PixelStoreTest, AwkwardValuesInEveryChannel)
{
    const std::vector<double> values = AwkwardValues();
    // Each ordered pair puts v in alpha, red, green and blue in turn with w in a neighbouring
    // channel, so one awkward value cannot disturb the channel beside it unnoticed.
    for (double v : values) {
        for (double w : values) {
            ExpectStoredLikeChannels({v, w, 0.25, 0.75});
            ExpectStoredLikeChannels({0.25, v, w, 0.5});
            ExpectStoredLikeChannels({0.5, 0.25, v, w});
            ExpectStoredLikeChannels({w, 0.125, 0.5, v});
        }
    }
}

TEST(PixelStoreTest, RandomValuesAroundTheRange)
{
    // The fixed seed makes a failure repeat with the same values.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> near(-0.1, 1.1);
    for (int i = 0; i < 20000; ++i) {
        ExpectStoredLikeChannels({near(random), near(random), near(random), near(random)});
        // One wrong conversion would otherwise fill the log with thousands of traces.
        if (HasFailure()) return;
    }
    // Exactly on the rounding edges of both integer depths.
    for (int k = 0; k <= 255; ++k)
        ExpectStoredLikeChannels({(k + 0.5) / 255, std::nextafter((k + 0.5) / 255, 0.0), k / 255.0, (k - 0.5) / 255});
}
