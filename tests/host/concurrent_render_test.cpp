// Frames of one effect instance rendered at once from several threads, as a host does for an effect that
// declares threaded rendering: each must come out bit for bit as when it is rendered alone. Built under
// ThreadSanitizer by ./scripts/test, this also shows that nothing is shared between renders unguarded.
#include <atomic>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "render_fixture.h"

using pilo::Renderer;
using pilo::RenderOptions;
using pilo::World;

namespace {

// How one frame is asked for: its time, depth, and whole or in tiles (the command path either way).
struct FrameJob {
    A_long ticks;
    int depth;
    A_long tile_w, tile_h;  // 0: the whole frame in one smart render
    A_long row_padding;
};

std::vector<FrameJob> Jobs()
{
    std::vector<FrameJob> jobs;
    for (int i = 0; i < 18; ++i) {
        const A_long ticks = 100 * i;  // a sixth of a second apart at 600 ticks per second, within the keys
        const int depth = i % 3 == 0 ? 8 : i % 3 == 1 ? 16 : 32;
        const A_long tile = i % 4 == 0 ? 0 : 7 + 5 * (i % 4);
        jobs.push_back({ticks, depth, tile, tile ? 9 : 0, (i % 2) * 8});
    }
    return jobs;
}

}  // namespace

class ConcurrentRenderTest : public RenderTest {
protected:
    static constexpr A_long kLayerW = 48;
    static constexpr A_long kLayerH = 30;

    void SetUp() override
    {
        SetUpOnLayer(kLayerW, kLayerH);
        if (HasFatalFailure()) return;
        // Every frame time sees other values: geometry, placement, colours, blend and dither change along the
        // timeline (popups and checkboxes hold between keys, the rest interpolates).
        Key(0.0, [&] {
            SetPopup(PARAM_GEOMETRY, GEOMETRY_ELLIPSE);
            SetPoint(PARAM_CENTER, 10, 8);
            SetAngle(PARAM_ROTATION, 0);
            SetFloat(PARAM_SIZE, 6);
            SetColor(PARAM_START_COLOR, 250, 40, 10);
            SetPopup(PARAM_BLEND_MODE, BLEND_MODE_OVERLAY);
            SetPopup(PARAM_REPEAT, REPEAT_CYCLE);
            SetDither(true, 11);
        });
        Key(1.5, [&] {
            SetPopup(PARAM_GEOMETRY, GEOMETRY_ANGULAR);
            SetPoint(PARAM_CENTER, 40, 20);
            SetAngle(PARAM_ROTATION, 250);
            SetFloat(PARAM_SIZE, 30);
            SetColor(PARAM_START_COLOR, 10, 200, 90);
            SetPopup(PARAM_BLEND_MODE, BLEND_MODE_DITHER_ONLY);
            SetPopup(PARAM_REPEAT, REPEAT_MIRROR);
            SetDither(false, 900);
        });
        Key(3.0, [&] {
            SetPopup(PARAM_GEOMETRY, GEOMETRY_POLYGON);
            SetPoint(PARAM_CENTER, 20, 25);
            SetAngle(PARAM_ROTATION, -40);
            SetFloat(PARAM_SIZE, 12);
            SetColor(PARAM_START_COLOR, 90, 90, 255);
            SetPopup(PARAM_BLEND_MODE, BLEND_MODE_HUE);
            SetPopup(PARAM_REPEAT, REPEAT_CONSTANT);
            SetDither(true, 4242);
        });
        SetFloat(PARAM_SPEED, 0.75);  // the offset drifts as well
        SetSlider(PARAM_POINTS, 6);
    }

    // Sets values through `set`, then records each value it changed as a keyframe at `seconds`.
    void Key(double seconds, const std::function<void()>& set)
    {
        std::vector<PF_ParamDef> before;
        for (int i = 0; i < host->params().size(); ++i) before.push_back(host->params().at(i).def);
        set();
        for (int i = 1; i < host->params().size(); ++i) {
            const PF_ParamDef& now = host->params().at(i).def;
            if (std::memcmp(&now.u, &before[static_cast<size_t>(i)].u, sizeof now.u) != 0)
                host->params().SetKeyframe(i, seconds, now);
        }
    }

    World Render(const FrameJob& job, const World& layer)
    {
        RenderOptions options;
        options.depth = job.depth;
        options.row_padding = job.row_padding;
        options.current_time = job.ticks;
        Renderer renderer(*host, layer, options);
        return job.tile_w ? renderer.Tiled(job.tile_w, job.tile_h) : renderer.Frame();
    }
};

TEST_F(ConcurrentRenderTest, FramesRenderedAtOnceMatchFramesRenderedAlone)
{
    ASSERT_TRUE(host->global_out_flags2() & PF_OutFlag2_SUPPORTS_THREADED_RENDERING);
    const std::vector<FrameJob> jobs = Jobs();
    const World layers[] = {PatternedLayer(kLayerW, kLayerH, 8), PatternedLayer(kLayerW, kLayerH, 16),
                            PatternedLayer(kLayerW, kLayerH, 32)};
    auto layer_of = [&](const FrameJob& job) -> const World& { return layers[job.depth == 8 ? 0 : job.depth == 16 ? 1 : 2]; };

    std::vector<World> alone;
    for (const FrameJob& job : jobs) alone.push_back(Render(job, layer_of(job)));
    // The frames differ from one another, so that a frame painted with another's values would show.
    for (size_t i = 3; i < alone.size(); ++i) ASSERT_FALSE(alone[i].SamePixels(alone[i - 3])) << "frame " << i;

    // Several threads, each taking the next frame as it becomes free; twice, so frames meet other frames.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<std::optional<World>> together(jobs.size());
        std::atomic<size_t> next{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, pass] {
                for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
                    const size_t job = pass == 0 ? i : jobs.size() - 1 - i;
                    together[job] = Render(jobs[job], layer_of(jobs[job]));
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
        for (size_t i = 0; i < jobs.size(); ++i) {
            ASSERT_TRUE(together[i]) << "frame " << i;
            EXPECT_TRUE(together[i]->SamePixels(alone[i])) << "pass " << pass << ", frame " << i << " at "
                                                           << jobs[i].depth << " bpc, ticks " << jobs[i].ticks;
        }
    }
}
