// A full parameter list at the effect's defaults, as a host would hand it to a render, plus
// setters in the parameters' own units. Layer 1920 × 1080, full resolution, time 0.
#pragma once

#include <functional>
#include <memory>

#include "common/params.h"
#include "gradient/grad_info.h"
#include "hostapi.h"
#include "param_setters.h"

// The struct passes itself to ParamSetters as the template argument, and EditParam gives access to
// the definitions stored here. A test sets what it needs, then calls Build.
struct ParamFixture : ParamSetters<ParamFixture> {
    static constexpr int kWidth = 1920;
    static constexpr int kHeight = 1080;

    PF_InData in_data{};
    PF_ParamDef defs[PARAM_COUNT]{};
    // Points into defs of this same object, entry by entry, which is why copying is deleted below:
    // a copy would still point at the original's values.
    PF_ParamDef* params[PARAM_COUNT]{};

    ParamFixture()
    {
        for (int i = 0; i < PARAM_COUNT; ++i)
            params[i] = &defs[i];
        in_data.width = kWidth;
        in_data.height = kHeight;
        in_data.time_scale = 30;
        // The scales and the pixel aspect are fractions, so zero-filled ones would have a
        // denominator of 0. Here 1/1 means full resolution and square pixels.
        in_data.downsample_x = {1, 1};
        in_data.downsample_y = {1, 1};
        in_data.pixel_aspect_ratio = {1, 1};
        in_data.num_params = PARAM_COUNT;

        defs[PARAM_INPUT].param_type = PF_Param_LAYER;
        // Group markers and the button get a type only, as they carry no value to set.
        for (int topic : {PARAM_GRADIENT_TOPIC, PARAM_COLOR_TOPIC, PARAM_RENDERING_TOPIC, PARAM_STOPS_TOPIC})
            defs[topic].param_type = PF_Param_GROUP_START;
        for (int end :
             {PARAM_GRADIENT_TOPIC_END, PARAM_COLOR_TOPIC_END, PARAM_RENDERING_TOPIC_END, PARAM_STOPS_TOPIC_END})
            defs[end].param_type = PF_Param_GROUP_END;
        defs[PARAM_SWAP].param_type = PF_Param_BUTTON;

        SetPopup(PARAM_GEOMETRY, GEOMETRY_LINEAR);
        SetPopup(PARAM_COORD_MODE, COORD_MODE_SIZE_ANGLE);
        // The two placements are set independently and do not agree: start to end runs 270 pixels
        // straight up, from (960, 540) to (960, 270), while a rotation of 180 points down.
        SetPoint(PARAM_CENTER, kWidth * 0.5, kHeight * 0.5);
        SetPoint(PARAM_START, kWidth * 0.5, kHeight * 0.5);
        SetPoint(PARAM_END, kWidth * 0.5, kHeight * 0.25);
        SetAngle(PARAM_ROTATION, 180.0);
        SetFloat(PARAM_SIZE, 500.0);
        SetFloat(PARAM_OFFSET, 0.0);
        SetFloat(PARAM_SPEED, 0.0);
        SetFloat(PARAM_ASPECT, 100.0);
        SetSlider(PARAM_POINTS, 5);
        SetFloat(PARAM_DIVISIONS, 1.0);
        SetPopup(PARAM_DIRECTION, DIRECTION_CLOCKWISE);
        SetPopup(PARAM_REPEAT, REPEAT_CONSTANT);
        SetColor(PARAM_START_COLOR, 255, 255, 255);
        SetFloat(PARAM_START_OPACITY, 100.0);
        SetColor(PARAM_END_COLOR, 0, 0, 0);
        SetFloat(PARAM_END_OPACITY, 100.0);
        SetPopup(PARAM_FALLOFF, FALLOFF_LINEAR);
        SetPopup(PARAM_INTERPOLATION, INTERP_RGB);
        SetPopup(PARAM_BLEND_MODE, BLEND_MODE_NORMAL);
        SetFloat(PARAM_BLEND_OPACITY, 100.0);
        SetCheckbox(PARAM_DITHER, false);
        SetSlider(PARAM_DITHER_SEED, 1000);
        SetCheckbox(PARAM_POINTS_LIVE, false);
        SetSlider(PARAM_STOP_COUNT, 2);
        // Inner stops get values although the count above is 2, so a test that raises the count
        // finds opaque mid-grey stops. They all sit at 50, so such a test has to spread them
        // itself.
        for (int k = kFirstInnerStop; k <= kLastInnerStop; ++k) {
            SetColor(StopColorParam(k), 128, 128, 128);
            SetFloat(StopOpacityParam(k), 100.0);
            SetFloat(StopPositionParam(k), 50.0);
        }
    }
    ParamFixture(const ParamFixture&) = delete;
    ParamFixture& operator=(const ParamFixture&) = delete;

    // Applies the edit at once and in place; the index must be below PARAM_COUNT.
    void EditParam(int index, const std::function<void(PF_ParamDef&)>& edit) { edit(defs[index]); }

    // A zero-filled description built from the current values, as a render command makes it.
    std::unique_ptr<GradInfo> Build()
    {
        // The caller owns the result and may keep it after the fixture is destroyed, as InfoOf in
        // the row worker tests does, so it must not depend on in_data or params afterwards.
        auto info = std::make_unique<GradInfo>();
        BuildGradInfo(&in_data, params, *info);
        return info;
    }
};
