// A set-up effect instance on a small layer, patterned layer pixels, and setters for the controls that
// shape a render.
#pragma once

#include <cmath>
#include <functional>

#include "common/params.h"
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

class RenderTest : public HostTest {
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

    void Edit(int index, const std::function<void(PF_ParamDef&)>& edit)
    {
        PF_ParamDef value = host->params().at(index).def;
        edit(value);
        host->params().SetValue(index, value);
    }
    void SetPopup(int index, A_long value)
    {
        Edit(index, [&](PF_ParamDef& d) { d.u.pd.value = value; });
    }
    void SetFloat(int index, double value)
    {
        Edit(index, [&](PF_ParamDef& d) { d.u.fs_d.value = value; });
    }
    void SetSlider(int index, A_long value)
    {
        Edit(index, [&](PF_ParamDef& d) { d.u.sd.value = value; });
    }
    void SetAngle(int index, double degrees)
    {
        Edit(index, [&](PF_ParamDef& d) { d.u.ad.value = static_cast<PF_Fixed>(std::lround(degrees * 65536)); });
    }
    void SetPoint(int index, double x, double y)
    {
        Edit(index, [&](PF_ParamDef& d) {
            d.u.td.x_value = static_cast<PF_Fixed>(std::lround(x * 65536));
            d.u.td.y_value = static_cast<PF_Fixed>(std::lround(y * 65536));
        });
    }
    void SetColor(int index, A_u_char red, A_u_char green, A_u_char blue)
    {
        Edit(index, [&](PF_ParamDef& d) { d.u.cd.value = PF_Pixel{255, red, green, blue}; });
    }
    void SetCheckbox(int index, bool on)
    {
        Edit(index, [&](PF_ParamDef& d) { d.u.bd.value = on ? 1 : 0; });
    }
    void SetDither(bool on, A_long seed = 1000)
    {
        SetCheckbox(PARAM_DITHER, on);
        SetSlider(PARAM_DITHER_SEED, seed);
    }

    // A gradient that changes quickly, wraps (Cycle) and blends, so that misplaced pixels show.
    void UseBusyGradient(int geometry = 2)
    {
        SetPopup(PARAM_GEOMETRY, geometry);
        SetPoint(PARAM_CENTER, 61.25, 40.5);
        SetAngle(PARAM_ROTATION, 33);
        SetFloat(PARAM_SIZE, 23);
        SetFloat(PARAM_ASPECT, 60);
        SetPopup(PARAM_REPEAT, 1);  // Cycle
        SetColor(PARAM_START_COLOR, 250, 40, 10);
        SetColor(PARAM_END_COLOR, 20, 90, 240);
        SetFloat(PARAM_END_OPACITY, 70);
        SetPopup(PARAM_BLEND_MODE, 11);  // Overlay
        SetFloat(PARAM_BLEND_OPACITY, 85);
    }
};
