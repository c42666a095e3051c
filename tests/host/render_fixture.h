// A set-up effect instance on a small layer, patterned layer pixels, and setters for the controls that
// shape a render.
#pragma once

#include <functional>

#include "common/params.h"
#include "host_controls.h"
#include "host_fixture.h"
#include "render/renderer.h"

// Varied colour and alpha, transparent and opaque pixels included, so that every blend has work to do.
inline pilo::World PatternedLayer(A_long width, A_long height, int depth)
{
    pilo::World layer(width, height, depth);
    for (A_long y = 0; y < height; ++y)
        for (A_long x = 0; x < width; ++x)
            layer.Set(x, y, pilo::PixelValue{((x * 7 + y * 3) % 11) / 10.0, (x % 17) / 16.0, (y % 13) / 12.0,
                                             ((x + y) % 9) / 8.0});
    return layer;
}

class RenderTest : public HostTest, public ParamSetters<RenderTest> {
public:
    void EditParam(int index, const std::function<void(PF_ParamDef&)>& edit)
    {
        HostControls(*host).EditParam(index, edit);
    }

protected:
    void SetUp() override { SetUpOnLayer(kWidth, kHeight); }

    // The effect set up on a layer of width × height (point defaults follow the layer size at setup).
    void SetUpOnLayer(A_long width, A_long height)
    {
        HostTest::SetUp();
        if (HasFatalFailure()) return;
        host->SetLayerSize(width, height);
        ASSERT_EQ(host->Setup(), PF_Err_NONE);
        host->balance().Reset();
    }

    static constexpr A_long kWidth = 150;
    static constexpr A_long kHeight = 94;

    void SetDither(bool on, A_long seed = 1000)
    {
        SetCheckbox(PARAM_DITHER, on);
        SetSlider(PARAM_DITHER_SEED, seed);
    }

    // A gradient that changes quickly, wraps (Cycle) and blends, so that misplaced pixels show.
    void UseBusyGradient(int geometry = GEOMETRY_ELLIPSE)
    {
        SetPopup(PARAM_GEOMETRY, geometry);
        SetPoint(PARAM_CENTER, 61.25, 40.5);
        SetAngle(PARAM_ROTATION, 33);
        SetFloat(PARAM_SIZE, 23);
        SetFloat(PARAM_ASPECT, 60);
        SetPopup(PARAM_REPEAT, REPEAT_CYCLE);
        SetColor(PARAM_START_COLOR, 250, 40, 10);
        SetColor(PARAM_END_COLOR, 20, 90, 240);
        SetFloat(PARAM_END_OPACITY, 70);
        SetPopup(PARAM_BLEND_MODE, BLEND_MODE_OVERLAY);
        SetFloat(PARAM_BLEND_OPACITY, 85);
    }
};
