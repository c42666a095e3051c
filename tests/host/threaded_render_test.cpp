// Renders while the host runs the pixel worker on several threads, and several frames at once.
#include <algorithm>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "render_fixture.h"

using pilo::Renderer;
using pilo::RenderOptions;
using pilo::World;

class ThreadedRenderTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        UseBusyGradient(5);
        SetDither(true, 5);
        SetFloat(PARAM_SPEED, 0.5);  // frames at different times differ
    }
    void TearDown() override
    {
        host->iteration().SetThreads(0);
        RenderTest::TearDown();
    }
};

TEST_F(ThreadedRenderTest, ManyThreadsPaintWhatOneThreadPaints)
{
    for (int depth : {8, 16, 32}) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        const World layer = PatternedLayer(kWidth, kHeight, depth);
        RenderOptions options;
        options.depth = depth;
        host->iteration().SetThreads(1);
        const World single = Renderer(*host, layer, options).Frame();
        host->iteration().SetThreads(4);
        EXPECT_TRUE(Renderer(*host, layer, options).Frame().SamePixels(single));
        EXPECT_TRUE(Renderer(*host, layer, options).Legacy().output.SamePixels(single));
    }
}

// The effect declares threaded rendering: frames of different times rendered at once on one instance
// come out as they do one after another.
TEST_F(ThreadedRenderTest, FramesRenderedAtOnceOnSeparateThreads)
{
    const World layer = PatternedLayer(kWidth, kHeight, 8);
    host->iteration().SetThreads(2);
    auto frame_at = [&](A_long ticks) {
        RenderOptions options;
        options.current_time = ticks;
        return Renderer(*host, layer, options).Tiled(53, 31);
    };
    const World first = frame_at(0);
    const World second = frame_at(600);
    ASSERT_FALSE(first.SamePixels(second));

    std::optional<World> a, b;
    std::thread t1([&] { a = frame_at(0); });
    std::thread t2([&] { b = frame_at(600); });
    t1.join();
    t2.join();
    EXPECT_TRUE(a->SamePixels(first));
    EXPECT_TRUE(b->SamePixels(second));
    EXPECT_TRUE(b->SamePixels(second));
}

// Progress goes from the start to the end of the range the effect gave (its iterations).
TEST_F(ThreadedRenderTest, IterationReportsProgressToTheEnd)
{
    const World layer = PatternedLayer(kWidth, kHeight, 8);
    std::vector<A_long> reported;
    std::set<A_long> finals;
    host->iteration().SetThreads(3);
    host->iteration().SetProgress([&](A_long done, A_long final) {
        finals.insert(final);
        reported.push_back(done);
    });
    Renderer(*host, layer).Frame();
    host->iteration().SetProgress(nullptr);
    ASSERT_FALSE(reported.empty());
    // Counted in the effect's iterations (blocks of rows), one total throughout.
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_GT(*finals.begin(), 1);
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_EQ(reported.back(), *finals.begin());
}
