// Painting a recorded overlay over an 8-bit straight ARGB frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "overlay_raster.h"

namespace {

using pilo::OverlayItem;

constexpr int kW = 40;
constexpr int kH = 24;
constexpr int kRowBytes = kW * 4 + 8;  // padded rows

struct Frame {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kRowBytes * kH, 0xEE);  // padding stays 0xEE
    uint8_t* at(int x, int y) { return bytes.data() + y * kRowBytes + x * 4; }
    void Fill(uint8_t a, uint8_t r, uint8_t g, uint8_t b)
    {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                uint8_t* p = at(x, y);
                p[0] = a, p[1] = r, p[2] = g, p[3] = b;
            }
    }
};

pilo::OverlayRecording Recording()
{
    pilo::OverlayRecording rec;
    rec.vertex_size = 4;
    rec.items.push_back({OverlayItem::Kind::Stroke, {{4, 8.5}, {36, 8.5}}, false, true});
    rec.items.push_back({OverlayItem::Kind::Vertex, {{30, 18}}, false, true});
    // A stroke a host could never deliver is skipped, not drawn somewhere.
    rec.items.push_back({OverlayItem::Kind::Stroke, {{0, 0}, {NAN, 3}}, false, true});
    return rec;
}

TEST(OverlayRaster, StrokesAndMarkersOverAnOpaqueFrame)
{
    Frame frame;
    frame.Fill(255, 0, 0, 255);
    const Frame before = frame;
    pilo::OverlayTheme theme;
    pilo::RasterizeOverlay(Recording(), frame.bytes.data(), kW, kH, kRowBytes, theme);

    // On the line (a row-centred stroke) and inside the marker: the theme colour.
    for (auto [x, y] : {std::pair{20, 8}, std::pair{30, 18}}) {
        const uint8_t* p = frame.at(x, y);
        EXPECT_EQ(p[0], 255);
        EXPECT_NEAR(p[1], theme.red * 255, 40) << x << "," << y;
        EXPECT_LT(p[3], 160);
    }
    // Just below and right of them: the soft shadow darkens the frame.
    EXPECT_LT(frame.at(20, 10)[3], 240);
    EXPECT_LT(frame.at(33, 21)[3], 240);
    // Away from everything, and in the row padding: untouched bytes.
    EXPECT_EQ(0, std::memcmp(frame.at(0, 20), before.bytes.data() + 20 * kRowBytes, 8));
    EXPECT_EQ(0, std::memcmp(frame.at(2, 2), before.bytes.data() + 2 * kRowBytes + 8, 4));
    for (int y = 0; y < kH; ++y) EXPECT_EQ(frame.bytes[y * kRowBytes + kW * 4], 0xEE);
}

TEST(OverlayRaster, TransparentFrameGetsStraightThemeColour)
{
    Frame frame;
    frame.Fill(0, 0, 0, 0);
    pilo::OverlayTheme theme;
    theme.shadow_alpha = 0;
    pilo::RasterizeOverlay(Recording(), frame.bytes.data(), kW, kH, kRowBytes, theme);
    const uint8_t* p = frame.at(30, 18);
    EXPECT_EQ(p[0], 255);
    EXPECT_NEAR(p[1], theme.red * 255, 1);
    EXPECT_NEAR(p[2], theme.green * 255, 1);
    EXPECT_NEAR(p[3], theme.blue * 255, 1);
    // A partly covered edge pixel keeps the colour straight, with partial alpha.
    const uint8_t* edge = frame.at(20, 9);
    EXPECT_GT(edge[0], 0);
    EXPECT_LT(edge[0], 255);
    EXPECT_NEAR(edge[1], theme.red * 255, 2);
}

TEST(OverlayRaster, RejectsFramesThatDoNotFit)
{
    Frame frame;
    EXPECT_THROW(pilo::RasterizeOverlay({}, frame.bytes.data(), kW, kH, kW * 4 - 1), std::invalid_argument);
    EXPECT_THROW(pilo::RasterizeOverlay({}, frame.bytes.data(), 0, kH, kRowBytes), std::invalid_argument);
    EXPECT_THROW(pilo::RasterizeOverlay({}, nullptr, kW, kH, kRowBytes), std::invalid_argument);
}

}  // namespace
