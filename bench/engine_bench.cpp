// Per-pixel cost of ComputeOutput: every shape with Normal, a non-separable blend, the Dither mode.
// Reported as ns_per_px (seconds per pixel, shown with its SI prefix) and items_per_second.
#include <benchmark/benchmark.h>

#include "gradient/composite.h"
#include "gradient/dispatch_for_tests.h"
#include "param_fixture.h"

namespace {

constexpr int kTileWidth = 256;
constexpr int kTileHeight = 64;

std::unique_ptr<GradInfo> BenchInfo(int shape, int blend_mode)
{
    ParamFixture f;
    f.SetPopup(PARAM_GEOMETRY, shape);
    f.SetPopup(PARAM_BLEND_MODE, blend_mode);
    f.SetPopup(PARAM_REPEAT, REPEAT_CYCLE);  // wraps inside the tile, so smoothing is exercised
    f.SetPopup(PARAM_INTERPOLATION, INTERP_LAB);
    f.SetColor(PARAM_START_COLOR, 250, 180, 20);
    f.SetColor(PARAM_END_COLOR, 20, 60, 200);
    f.SetFloat(PARAM_BLEND_OPACITY, 80.0);
    f.SetPoint(PARAM_CENTER, kTileWidth / 2.0, kTileHeight / 2.0);
    f.SetAngle(PARAM_ROTATION, 30.0);
    f.SetFloat(PARAM_SIZE, 90.0);
    f.SetFloat(PARAM_ASPECT, 60.0);
    f.SetSlider(PARAM_POINTS, 5);
    f.SetFloat(PARAM_DIVISIONS, 3.0);
    return f.Build();
}

void RunTile(benchmark::State& state, const GradInfo& info)
{
    for (auto _ : state) {
        for (int y = 0; y < kTileHeight; ++y) {
            for (int x = 0; x < kTileWidth; ++x) {
                ComputedPixel px = ComputeOutput(0.25, 0.5, 0.75, 1.0, x, y, &info);
                benchmark::DoNotOptimize(px);  // kept without chaining the pixels into one sum
            }
        }
    }
    constexpr int pixels = kTileWidth * kTileHeight;
    state.SetItemsProcessed(state.iterations() * pixels);
    state.counters["ns_per_px"] =
        benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

constexpr int kNormal = 2;
constexpr int kColor = 22;
constexpr int kDither = 25;

void BM_ShapeNormal(benchmark::State& state)
{
    const auto info = BenchInfo(static_cast<int>(state.range(0)), kNormal);
    RunTile(state, *info);
}
BENCHMARK(BM_ShapeNormal)->ArgName("shape")->DenseRange(GEOMETRY_LINEAR, GEOMETRY_ANGULAR);

void BM_LinearColor(benchmark::State& state)
{
    RunTile(state, *BenchInfo(GEOMETRY_LINEAR, kColor));
}
BENCHMARK(BM_LinearColor);

void BM_LinearDither(benchmark::State& state)
{
    RunTile(state, *BenchInfo(GEOMETRY_LINEAR, kDither));
}
BENCHMARK(BM_LinearDither);

}  // namespace
