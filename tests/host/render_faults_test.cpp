// Render commands when the host fails them: what the effect returns, what it paints, and that it gives
// back everything it took (the fixture checks the balance sheet, guard faults included, after each test).
#include "render_fixture.h"

using pilo::FaultMode;
using pilo::PixelValue;
using pilo::Renderer;
using pilo::RenderOptions;
using pilo::SmartRenderResult;
using pilo::World;

namespace {

bool AllTransparentBlack(const World& world)
{
    for (A_long y = 0; y < world.height(); ++y)
        for (A_long x = 0; x < world.width(); ++x) {
            const PixelValue v = world.Get(x, y);
            if (v.alpha != 0 || v.red != 0 || v.green != 0 || v.blue != 0) return false;
        }
    return true;
}

}  // namespace

class RenderFaultTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        UseBusyGradient();
        SetPopup(PARAM_BLEND_MODE, BLEND_MODE_NONE);  // the gradient within the source alpha, so the source shows
    }

    // Renders the whole layer with one fault armed (counts restarted), then disarms it.
    SmartRenderResult SmartWith(const std::string& site, int nth, PF_Err code, FaultMode mode,
                                const World& layer, int depth = 8)
    {
        host->faults().ResetCounts();
        host->faults().FailCall(site, nth, code, mode);
        RenderOptions options;
        options.depth = depth;
        SmartRenderResult result = Renderer(*host, layer, options).SmartWhole();
        host->faults().Clear();
        return result;
    }

    World Expected(const World& layer) { return Renderer(*host, layer).Frame(); }

    const World layer = PatternedLayer(kWidth, kHeight, 8);
    const World empty = World(kWidth, kHeight, 8);
};

// Without the input (pre-render checkout failed, render checkout failed or empty) the gradient composites over
// transparent black and the command succeeds.
TEST_F(RenderFaultTest, MissingInputRendersOverTransparentBlack)
{
    const World expected = Expected(empty);
    ASSERT_FALSE(AllTransparentBlack(Expected(layer)));
    struct Case {
        const char* site;
        int nth;
        FaultMode mode;
    };
    const Case cases[] = {
        {"cb:checkout_layer", 1, FaultMode::ErrorCode},
        {"cb:checkout_layer", 1, FaultMode::NoResult},
        {"cb:checkout_layer_pixels", 1, FaultMode::ErrorCode},
        {"cb:checkout_layer_pixels", 1, FaultMode::NoResult},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.site) + (c.mode == FaultMode::NoResult ? " without result" : " failing"));
        const SmartRenderResult result = SmartWith(c.site, c.nth, PF_Err_OUT_OF_MEMORY, c.mode, layer);
        EXPECT_EQ(result.pre_render_err, PF_Err_NONE);
        EXPECT_EQ(result.render_err, PF_Err_NONE);
        ASSERT_TRUE(result.output);
        EXPECT_TRUE(result.output->SamePixels(expected));
        EXPECT_TRUE(host->balance().Clean()) << host->balance().Report();
    }
}

// No room for the pre-render rectangle: the frame fails rather than painting over nothing; neither data nor
// deleter is handed over, and nothing is left checked out.
TEST_F(RenderFaultTest, NoRoomForThePreRenderRectangleFailsTheFrame)
{
    const SmartRenderResult no_rect = SmartWith("alloc", 1, 0, FaultMode::ErrorCode, layer);
    EXPECT_EQ(no_rect.pre_render_err, PF_Err_OUT_OF_MEMORY);
    EXPECT_FALSE(no_rect.rendered);
    EXPECT_FALSE(no_rect.had_pre_render_data);
    EXPECT_EQ(no_rect.pre_render.delete_pre_render_data_func, nullptr);
    EXPECT_TRUE(host->balance().Clean()) << host->balance().Report();
}

TEST_F(RenderFaultTest, MissingOutputEndsTheRenderWithItsCode)
{
    SmartRenderResult failed = SmartWith("cb:checkout_output", 1, PF_Err_OUT_OF_MEMORY, FaultMode::ErrorCode, layer);
    EXPECT_EQ(failed.render_err, PF_Err_OUT_OF_MEMORY);
    EXPECT_FALSE(failed.output);
    SmartRenderResult empty_handed = SmartWith("cb:checkout_output", 1, 0, FaultMode::NoResult, layer);
    EXPECT_EQ(empty_handed.render_err, PF_Err_NONE);
    EXPECT_FALSE(empty_handed.output);
    EXPECT_EQ(host->balance().Outstanding(pilo::kLayerCheckout), 0) << host->balance().Report();
    EXPECT_EQ(host->balance().Outstanding(pilo::kParamCheckout), 0);
}

// Parameter checkouts are numbered from Geometry (index 2). One that the description needs fails the
// render with its code after every other parameter went back; one it does not read changes nothing.
TEST_F(RenderFaultTest, FailedParameterCheckout)
{
    const World normal = Expected(layer);
    struct Case {
        int index;
        bool needed;
    };
    const Case cases[] = {{PARAM_GEOMETRY, true},     {PARAM_CENTER, true},       {PARAM_START_COLOR, true},
                          {PARAM_DITHER_SEED, true},  {PARAM_COLOR_TOPIC, false}, {PARAM_SWAP, false},
                          {PARAM_POINTS_LIVE, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("parameter " + std::to_string(c.index));
        const SmartRenderResult result =
            SmartWith("cb:checkout_param", c.index - 1, PF_Err_INVALID_INDEX, FaultMode::ErrorCode, layer);
        ASSERT_TRUE(result.output);
        if (c.needed) {
            EXPECT_EQ(result.render_err, PF_Err_INVALID_INDEX);
            EXPECT_TRUE(AllTransparentBlack(*result.output));
        } else {
            EXPECT_EQ(result.render_err, PF_Err_NONE);
            EXPECT_TRUE(result.output->SamePixels(normal));
        }
        EXPECT_EQ(host->balance().Outstanding(pilo::kParamCheckout), 0) << host->balance().Report();
    }
}

TEST_F(RenderFaultTest, DescriptionThatCannotBeAllocatedFailsTheRender)
{
    // Allocation 1 is the pre-render rectangle, 2 the description.
    const SmartRenderResult smart = SmartWith("alloc", 2, 0, FaultMode::ErrorCode, layer);
    EXPECT_EQ(smart.render_err, PF_Err_INTERNAL_STRUCT_DAMAGED);
    ASSERT_TRUE(smart.output);
    EXPECT_TRUE(AllTransparentBlack(*smart.output));

    host->faults().ResetCounts();
    host->faults().FailCall("alloc", 1, 0);
    pilo::LegacyRenderResult legacy = Renderer(*host, layer).Legacy();
    host->faults().Clear();
    EXPECT_EQ(legacy.err, PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_TRUE(AllTransparentBlack(legacy.output));
}

// A missing iterate suite is raised below the render; the render still returns the input and frees the
// description, and the raised code is its result. An error from iterate is returned unchanged. The smart
// render paints every depth a row at a time (iterate_generic), the plain render deeper output a pixel at a time.
TEST_F(RenderFaultTest, PaintingFailures)
{
    struct Case {
        const char* smart_site;
        const char* legacy_site;
        int depth;
        PF_Err expected;
    };
    const Case cases[] = {
        {"suite:PF Iterate8 Suite", "suite:PF Iterate8 Suite", 8, PF_Err_BAD_CALLBACK_PARAM},
        {"suite:PF iterate16 Suite", "suite:PF iterate16 Suite", 16, PF_Err_BAD_CALLBACK_PARAM},
        {"suite:PF iterateFloat Suite", "suite:PF iterateFloat Suite", 32, PF_Err_BAD_CALLBACK_PARAM},
        {"cb:iterate_generic", "cb:iterate", 16, PF_Interrupt_CANCEL},
        {"cb:iterate_generic", "cb:iterate", 32, PF_Interrupt_CANCEL},
        {"cb:iterate_generic", "cb:iterate_generic", 8, PF_Interrupt_CANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.smart_site) + " / " + c.legacy_site + " at depth " + std::to_string(c.depth));
        const World source = PatternedLayer(kWidth, kHeight, c.depth);
        const SmartRenderResult smart =
            SmartWith(c.smart_site, 0, PF_Interrupt_CANCEL, FaultMode::ErrorCode, source, c.depth);
        EXPECT_EQ(smart.render_err, c.expected);
        ASSERT_TRUE(smart.output);
        EXPECT_TRUE(AllTransparentBlack(*smart.output));

        host->faults().FailCall(c.legacy_site, 0, PF_Interrupt_CANCEL);
        RenderOptions options;
        options.depth = c.depth;
        pilo::LegacyRenderResult legacy = Renderer(*host, source, options).Legacy();
        host->faults().Clear();
        EXPECT_EQ(legacy.err, c.expected);
        EXPECT_TRUE(host->balance().Clean()) << host->balance().Report();
    }
}

// Deeper output whose host refuses the Iterate8 suite, or has no iterate_generic in it, is painted a pixel at a
// time through the depth's own iterate suite: the same picture.
TEST_F(RenderFaultTest, DeeperOutputWithoutRowsIsPaintedPixelByPixel)
{
    for (int depth : {16, 32}) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        const World source = PatternedLayer(kWidth, kHeight, depth);
        RenderOptions options;
        options.depth = depth;
        const World normal = Renderer(*host, source, options).Frame();
        for (FaultMode mode : {FaultMode::ErrorCode, FaultMode::NoResult}) {
            const SmartRenderResult refused =
                SmartWith("suite:PF Iterate8 Suite", 0, PF_Err_OUT_OF_MEMORY, mode, source, depth);
            EXPECT_EQ(refused.render_err, PF_Err_NONE);
            ASSERT_TRUE(refused.output);
            EXPECT_TRUE(refused.output->SamePixels(normal));
        }
        EXPECT_TRUE(host->balance().Clean()) << host->balance().Report();
    }
}

// Without an answer about the output's pixel format the effect paints 8-bit pixels; on an 8-bit output
// that is the normal picture.
TEST_F(RenderFaultTest, UnknownPixelFormatPaintsEightBit)
{
    const World normal = Expected(layer);
    for (FaultMode mode : {FaultMode::ErrorCode, FaultMode::NoResult}) {
        for (const char* site : {"suite:PF World Suite", "cb:PF_GetPixelFormat"}) {
            SCOPED_TRACE(site);
            const SmartRenderResult result = SmartWith(site, 0, PF_Err_OUT_OF_MEMORY, mode, layer);
            EXPECT_EQ(result.render_err, PF_Err_NONE);
            ASSERT_TRUE(result.output);
            EXPECT_TRUE(result.output->SamePixels(normal));
        }
    }
}

TEST_F(RenderFaultTest, FailedInputCheckinIsNotTheRendersConcern)
{
    const SmartRenderResult result =
        SmartWith("cb:checkin_layer_pixels", 1, PF_Err_OUT_OF_MEMORY, FaultMode::ErrorCode, layer);
    EXPECT_EQ(result.render_err, PF_Err_NONE);
    ASSERT_TRUE(result.output);
    EXPECT_TRUE(result.output->SamePixels(Expected(layer)));
}

// The pre-render rectangle is freed exactly once, whether or not the render that follows succeeds.
TEST_F(RenderFaultTest, PreRenderDataIsFreedOnceWhateverTheRender)
{
    for (const char* site :
         {"cb:checkout_output", "cb:checkout_param", "cb:iterate_generic", "cb:checkout_layer_pixels"}) {
        SCOPED_TRACE(site);
        const int before = host->balance().Acquired(pilo::kPreRenderData);
        const SmartRenderResult result = SmartWith(site, 1, PF_Err_OUT_OF_MEMORY, FaultMode::ErrorCode, layer);
        EXPECT_TRUE(result.had_pre_render_data);
        EXPECT_EQ(result.pre_render.pre_render_data, nullptr);
        EXPECT_EQ(host->balance().Acquired(pilo::kPreRenderData), before + 1);
        EXPECT_EQ(host->balance().Outstanding(pilo::kPreRenderData), 0);
    }
}
