// Whole 3840 x 2160 frames through the reference host (smart render: input checkout, painting, check-in),
// per depth and shape, on one thread and on every core. Reports Mpixels/s.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <thread>

#include "common/params.h"
#include "host_controls.h"
#include "render/renderer.h"

namespace {

constexpr A_long kWidth = 3840, kHeight = 2160;

pilo::Host& SharedHost()
{
    static std::unique_ptr<pilo::Host> host = [] {
        // A host keeps its frame buffers: freed worlds stay with the allocator instead of going back to the
        // system, so a frame does not pay page faults for memory the previous frame used.
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        auto h = std::make_unique<pilo::Host>(PILO_MODULE_PATH);
        h->SetLayerSize(kWidth, kHeight);
        if (h->Setup() != PF_Err_NONE) throw std::runtime_error("effect setup failed");
        return h;
    }();
    return *host;
}

// args: depth, geometry (1 Linear, 2 Ellipse), threads (0: every core)
void BM_RenderFrame(benchmark::State& state)
{
    const int depth = static_cast<int>(state.range(0));
    pilo::Host& host = SharedHost();
    HostControls(host).SetPopup(PARAM_GEOMETRY, static_cast<A_long>(state.range(1)));
    HostControls(host).SetPopup(PARAM_BLEND_MODE, BLEND_MODE_NORMAL);
    host.iteration().SetThreads(static_cast<int>(state.range(2)));
    pilo::World layer(kWidth, kHeight, depth);
    layer.Fill(pilo::PixelValue{1, 0.25, 0.5, 0.75});
    pilo::RenderOptions options;
    options.depth = depth;
    pilo::Renderer renderer(host, layer, options);
    for (auto _ : state) {
        pilo::SmartRenderResult result = renderer.SmartWhole();
        if (result.render_err != PF_Err_NONE) state.SkipWithError("render failed");
        benchmark::DoNotOptimize(result.output);
    }
    state.counters["Mpixels/s"] =
        benchmark::Counter(static_cast<double>(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(std::string(state.range(1) == 1 ? "Linear" : "Ellipse") + " " + std::to_string(depth) + "-bit, " +
                   (state.range(2) ? "1 thread" : std::to_string(std::thread::hardware_concurrency()) + " threads"));
}

BENCHMARK(BM_RenderFrame)
    ->ArgNames({"depth", "geometry", "threads"})
    ->ArgsProduct({{8, 16, 32}, {1, 2}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
