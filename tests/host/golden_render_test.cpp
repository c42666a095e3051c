// Renders a broad matrix of settings through the host and compares every output bit with checksums
// recorded from a known-good build: every shape, repeat, falloff, blend mode, interpolation and depth,
// each case with its own placement, sizes, colours, opacities, dither, request rectangle and padding.
// Any change to the per-pixel path that alters a single 8- or 16-bit value or float shows up here.
//
// The checksums live in golden_renders.txt next to this file, one line per shape, repeat, falloff and
// blend mode (each line covers the six interpolations RGB to HSV CCW at the three depths); the perceptual
// spaces Oklab and OkLCh have lines of their own, marked "perceptual", drawn from case numbers after those;
// gradients of three to eight colour stops, in all eight spaces, have the lines marked "stops", after those.
// To regenerate them, only from a build whose output is known to be right:
//   PILO_WRITE_GOLDEN=tests/host/golden_renders.txt build/tests/host_tests --gtest_filter='GoldenRender*'
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>

#include "render_fixture.h"

using pilo::PixelValue;
using pilo::Renderer;
using pilo::RenderOptions;
using pilo::World;

namespace {

constexpr A_long kLayerWidth = 47;
constexpr A_long kLayerHeight = 31;

// Every blend mode of the popup (its separators behave as Normal and are left out).
constexpr auto kBlendModes = [] {
    std::array<int, 21> modes{};
    std::size_t n = 0;
    for (const BlendModeItem& item : kBlendModeItems)
        if (std::string_view(item.text) != "(-") modes.at(n++) = item.value;
    return modes;
}();
constexpr int kDepths[] = {8, 16, 32};

using GroupKey = std::tuple<std::string, int, int, int, int>;  // matrix, shape, repeat, falloff, blend mode

// The interpolations of each matrix; "" names the first, whose lines carry no name. The stops matrix draws
// inner colour stops for each case and covers two falloffs and two blend modes.
struct Matrix {
    const char* name;
    int first_interpolation, last_interpolation;
    bool stops = false;
};
constexpr Matrix kMatrices[] = {{"", INTERP_RGB, INTERP_HSV_CCW},
                                {"perceptual", INTERP_OKLAB, INTERP_OKLCH},
                                {"stops", INTERP_RGB, INTERP_OKLCH, true}};

bool InMatrix(const Matrix& matrix, int falloff, int blend)
{
    if (!matrix.stops) return true;
    return (falloff == FALLOFF_LINEAR || falloff == FALLOFF_SMOOTH_IN_OUT) &&
           (blend == BLEND_MODE_NORMAL || blend == BLEND_MODE_NONE);
}

// splitmix64: each case draws its secondary settings from its own number.
struct CaseRandom {
    uint64_t state;
    uint64_t Next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    template <class T, size_t N>
    const T& Pick(const T (&values)[N])
    {
        return values[Next() % N];
    }
};

// FNV-1a over the pixel bytes, row by row (padding excluded); every NaN counts as one value.
struct Checksum {
    uint64_t value = 0xCBF29CE484222325ull;
    void Add(const void* data, size_t bytes)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < bytes; ++i) value = (value ^ p[i]) * 0x100000001B3ull;
    }
    void Add(const World& world)
    {
        const size_t row_bytes = static_cast<size_t>(world.width()) * static_cast<size_t>(world.pixel_bytes());
        for (A_long y = 0; y < world.height(); ++y) {
            if (world.depth() != 32) {
                Add(world.row(y), row_bytes);
                continue;
            }
            const auto* f = reinterpret_cast<const float*>(world.row(y));
            for (A_long i = 0; i < world.width() * 4; ++i) {
                const float v = std::isnan(f[i]) ? std::numeric_limits<float>::quiet_NaN() : f[i];
                uint32_t bits;
                std::memcpy(&bits, &v, sizeof bits);
                Add(&bits, sizeof bits);
            }
        }
    }
};

// The layer: colour and alpha varied pixel by pixel, transparent and opaque pixels included; the float
// layer also holds values outside 0..1, as float sources may.
World MatrixLayer(int depth)
{
    World layer(kLayerWidth, kLayerHeight, depth);
    for (A_long y = 0; y < kLayerHeight; ++y) {
        for (A_long x = 0; x < kLayerWidth; ++x) {
            PixelValue v{((x + y) % 9) / 8.0, ((x * 7 + y * 3) % 11) / 10.0, (x % 17) / 16.0, (y % 13) / 12.0};
            if (depth == 32 && (x * 5 + y) % 7 == 0) {
                v.red = 1.0 + (x % 5) * 0.125;
                v.blue = -0.25 + (y % 3) * 0.0625;
            }
            layer.Set(x, y, v);
        }
    }
    return layer;
}

std::filesystem::path GoldenPath()
{
    return PILO_GOLDEN_PATH;
}

std::map<GroupKey, uint64_t> ReadGolden(const std::filesystem::path& path)
{
    std::map<GroupKey, uint64_t> golden;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string matrix;
        if (!std::isdigit(static_cast<unsigned char>(line[0]))) fields >> matrix;
        int shape, repeat, falloff, blend;
        std::string hex;
        if (fields >> shape >> repeat >> falloff >> blend >> hex)
            golden[{matrix, shape, repeat, falloff, blend}] = std::stoull(hex, nullptr, 16);
    }
    return golden;
}

}  // namespace

class GoldenRenderTest : public RenderTest {
protected:
    void SetUp() override { SetUpOnLayer(kLayerWidth, kLayerHeight); }

    // The controls of one case: the four named choices plus settings drawn from the case's number.
    void SetCase(uint64_t number, int shape, int repeat, int falloff, int blend, int interpolation, CaseRandom& r)
    {
        static constexpr double kRotations[] = {0, 33, 45, 90, 180, 217.5, -60, 301.25};
        static constexpr double kSizes[] = {4, 6.5, 9, 13.25, 21};
        static constexpr double kOffsets[] = {0, 0.3, -1.75, 2, 0.5};
        static constexpr double kAspects[] = {100, 60, 250, 5, 137.5};
        static constexpr A_long kPoints[] = {2, 3, 5, 8};
        static constexpr double kDivisions[] = {1, 2.5, 3, 7, 1.25};
        static constexpr A_u_char kColors[][3] = {{250, 40, 10}, {20, 90, 240}, {0, 0, 0},     {255, 255, 255},
                                                  {128, 128, 128}, {12, 200, 77}, {255, 0, 255}, {90, 90, 91}};
        static constexpr double kStartOpacities[] = {100, 0, 40, 100};
        static constexpr double kEndOpacities[] = {100, 70, 100, 15};
        static constexpr double kBlendOpacities[] = {100, 85, 30, 100};

        SetPopup(PARAM_GEOMETRY, shape);
        SetPopup(PARAM_REPEAT, repeat);
        SetPopup(PARAM_FALLOFF, falloff);
        SetPopup(PARAM_BLEND_MODE, blend);
        SetPopup(PARAM_INTERPOLATION, interpolation);
        const bool two_points = shape == GEOMETRY_LINEAR && r.Next() % 3 == 0;
        SetPopup(PARAM_COORD_MODE, two_points ? COORD_MODE_TWO_POINTS : COORD_MODE_SIZE_ANGLE);
        const double cx = -4.0 + static_cast<double>(r.Next() % 220) * 0.25;
        const double cy = -4.0 + static_cast<double>(r.Next() % 156) * 0.25;
        SetPoint(PARAM_CENTER, cx, cy);
        SetPoint(PARAM_START, cx - static_cast<double>(r.Next() % 40) * 0.5, cy + static_cast<double>(r.Next() % 9));
        SetPoint(PARAM_END, cx + static_cast<double>(r.Next() % 30) * 0.375, cy - static_cast<double>(r.Next() % 11));
        SetAngle(PARAM_ROTATION, r.Pick(kRotations));
        SetFloat(PARAM_SIZE, r.Pick(kSizes));
        SetFloat(PARAM_OFFSET, r.Pick(kOffsets));
        SetFloat(PARAM_SPEED, number % 4 == 1 ? 0.5 : 0.0);
        SetFloat(PARAM_ASPECT, r.Pick(kAspects));
        SetSlider(PARAM_POINTS, r.Pick(kPoints));
        SetFloat(PARAM_DIVISIONS, r.Pick(kDivisions));
        SetPopup(PARAM_DIRECTION, 1 + static_cast<A_long>(r.Next() % 2));
        const auto& start = r.Pick(kColors);
        const auto& end = r.Pick(kColors);
        SetColor(PARAM_START_COLOR, start[0], start[1], start[2]);
        SetColor(PARAM_END_COLOR, end[0], end[1], end[2]);
        SetFloat(PARAM_START_OPACITY, r.Pick(kStartOpacities));
        SetFloat(PARAM_END_OPACITY, r.Pick(kEndOpacities));
        SetFloat(PARAM_BLEND_OPACITY, r.Pick(kBlendOpacities));
        SetCheckbox(PARAM_DITHER, r.Next() % 2 == 0);
        SetSlider(PARAM_DITHER_SEED, static_cast<A_long>(r.Next() % 10000));
        host->SetTime(number % 4 == 1 ? 1.5 : 0.0);
    }

    // Three to eight stops; positions in any order, with ties (hard edges) and stops at both ends.
    void SetStops(CaseRandom& r)
    {
        static constexpr A_u_char kColors[][3] = {{255, 120, 0}, {30, 0, 90},  {255, 230, 80}, {0, 160, 255},
                                                  {200, 0, 40},  {255, 255, 255}, {0, 0, 0},    {60, 200, 120}};
        static constexpr double kPositions[] = {0, 12.5, 30, 30, 47.3, 50, 66, 81.25, 100, 100};
        static constexpr double kOpacities[] = {100, 100, 55, 0};
        SetSlider(PARAM_STOP_COUNT, 3 + static_cast<A_long>(r.Next() % 6));
        for (int k = kFirstInnerStop; k <= kLastInnerStop; ++k) {
            const auto& color = r.Pick(kColors);
            SetColor(StopColorParam(k), color[0], color[1], color[2]);
            SetFloat(StopOpacityParam(k), r.Pick(kOpacities));
            SetFloat(StopPositionParam(k), r.Pick(kPositions));
        }
    }

    // One render of the case: usually a smart render of an odd rectangle somewhere in the layer (its
    // origin shifts the centre and the dither), now and then the plain render of the whole layer.
    void RenderCase(uint64_t number, const World& layer, int depth, CaseRandom& r, Checksum& sum)
    {
        RenderOptions options;
        options.depth = depth;
        options.row_padding = (r.Next() % 3 == 0) ? 8 : 0;
        Renderer renderer(*host, layer, options);
        if (number % 11 == 0) {
            const pilo::LegacyRenderResult result = renderer.Legacy();
            ASSERT_EQ(result.err, PF_Err_NONE) << "case " << number;
            sum.Add(result.output);
            return;
        }
        const A_long left = static_cast<A_long>(r.Next() % 30) - 3;
        const A_long top = static_cast<A_long>(r.Next() % 18) - 2;
        const A_long width = 4 + static_cast<A_long>(r.Next() % 20);
        const A_long height = 3 + static_cast<A_long>(r.Next() % 13);
        const pilo::SmartRenderResult result = renderer.Smart(PF_LRect{left, top, left + width, top + height});
        ASSERT_EQ(result.pre_render_err, PF_Err_NONE) << "case " << number;
        ASSERT_EQ(result.render_err, PF_Err_NONE) << "case " << number;
        ASSERT_TRUE(result.output.has_value()) << "case " << number;
        sum.Add(*result.output);
    }
};

TEST_F(GoldenRenderTest, EveryOutputBitMatchesTheRecordedRenders)
{
    const World layers[] = {MatrixLayer(8), MatrixLayer(16), MatrixLayer(32)};
    const char* write_path = std::getenv("PILO_WRITE_GOLDEN");
    const std::map<GroupKey, uint64_t> golden = write_path ? std::map<GroupKey, uint64_t>{} : ReadGolden(GoldenPath());
    if (!write_path) {
        ASSERT_FALSE(golden.empty()) << "no checksums in " << GoldenPath();
    }

    std::ostringstream written;
    written << "# Checksums of the render matrix of golden_render_test.cpp: shape repeat falloff blend-mode checksum.\n"
            << "# Regenerate only from a build known to be right (see the test's header).\n";
    int mismatches = 0;
    uint64_t number = 0;
    for (const Matrix& matrix : kMatrices) {
        if (matrix.stops)
            written << "# " << matrix.name << ": three to eight colour stops in every interpolation.\n";
        else if (*matrix.name)
            written << "# " << matrix.name << ": the same matrix in the interpolations Oklab and OkLCh.\n";
        for (int shape = GEOMETRY_LINEAR; shape <= GEOMETRY_ANGULAR; ++shape) {
            for (int repeat = REPEAT_CYCLE; repeat <= REPEAT_CONSTANT; ++repeat) {
                for (int falloff = FALLOFF_LINEAR; falloff <= FALLOFF_SMOOTH_OUT; ++falloff) {
                    for (const int blend : kBlendModes) {
                        if (!InMatrix(matrix, falloff, blend)) continue;
                        Checksum sum;
                        for (int interpolation = matrix.first_interpolation; interpolation <= matrix.last_interpolation;
                             ++interpolation) {
                            for (size_t d = 0; d < std::size(kDepths); ++d, ++number) {
                                CaseRandom r{number};
                                SetCase(number, shape, repeat, falloff, blend, interpolation, r);
                                if (matrix.stops) SetStops(r);
                                RenderCase(number, layers[d], kDepths[d], r, sum);
                                if (HasFatalFailure()) return;
                            }
                        }
                        const GroupKey key{matrix.name, shape, repeat, falloff, blend};
                        std::ostringstream hex;
                        hex << std::hex << sum.value;
                        if (*matrix.name) written << matrix.name << ' ';
                        written << shape << ' ' << repeat << ' ' << falloff << ' ' << blend << ' ' << hex.str() << '\n';
                        if (write_path) continue;
                        const auto it = golden.find(key);
                        if (it == golden.end() || it->second != sum.value) {
                            ++mismatches;
                            ADD_FAILURE() << "renders differ from the recorded ones: " << matrix.name << " shape "
                                          << shape << ", repeat " << repeat << ", falloff " << falloff
                                          << ", blend mode " << blend;
                        }
                    }
                }
            }
        }
    }
    if (write_path) {
        std::ofstream(write_path) << written.str();
        GTEST_SKIP() << "checksums written to " << write_path;
    }
    EXPECT_EQ(mismatches, 0);
}
