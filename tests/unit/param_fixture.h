// A full parameter list at the effect's defaults, as a host would hand it to a render, plus
// setters in the parameters' own units. Layer 1920 × 1080, full resolution, time 0.
#pragma once

#include <memory>

#include "common/numeric.h"
#include "common/params.h"
#include "gradient/grad_info.h"
#include "hostapi.h"

struct ParamFixture {
    static constexpr int kWidth = 1920;
    static constexpr int kHeight = 1080;

    PF_InData in_data{};
    PF_ParamDef defs[PARAM_COUNT]{};
    PF_ParamDef* params[PARAM_COUNT]{};

    ParamFixture()
    {
        for (int i = 0; i < PARAM_COUNT; ++i)
            params[i] = &defs[i];
        in_data.width = kWidth;
        in_data.height = kHeight;
        in_data.time_scale = 30;
        in_data.downsample_x = {1, 1};
        in_data.downsample_y = {1, 1};
        in_data.pixel_aspect_ratio = {1, 1};
        in_data.num_params = PARAM_COUNT;

        defs[PARAM_INPUT].param_type = PF_Param_LAYER;
        for (int topic : {PARAM_GRADIENT_TOPIC, PARAM_COLOR_TOPIC, PARAM_RENDERING_TOPIC})
            defs[topic].param_type = PF_Param_GROUP_START;
        for (int end : {PARAM_GRADIENT_TOPIC_END, PARAM_COLOR_TOPIC_END, PARAM_RENDERING_TOPIC_END})
            defs[end].param_type = PF_Param_GROUP_END;
        defs[PARAM_SWAP].param_type = PF_Param_BUTTON;

        Popup(PARAM_GEOMETRY, GEOMETRY_LINEAR);
        Popup(PARAM_COORD_MODE, COORD_MODE_SIZE_ANGLE);
        Point(PARAM_CENTER, kWidth * 0.5, kHeight * 0.5);
        Point(PARAM_START, kWidth * 0.5, kHeight * 0.5);
        Point(PARAM_END, kWidth * 0.5, kHeight * 0.25);
        Angle(PARAM_ROTATION, 180.0);
        Float(PARAM_SIZE, 500.0);
        Float(PARAM_OFFSET, 0.0);
        Float(PARAM_SPEED, 0.0);
        Float(PARAM_ASPECT, 100.0);
        Slider(PARAM_POINTS, 5);
        Float(PARAM_DIVISIONS, 1.0);
        Popup(PARAM_DIRECTION, DIRECTION_CLOCKWISE);
        Popup(PARAM_REPEAT, REPEAT_CONSTANT);
        Color(PARAM_START_COLOR, 255, 255, 255);
        Float(PARAM_START_OPACITY, 100.0);
        Color(PARAM_END_COLOR, 0, 0, 0);
        Float(PARAM_END_OPACITY, 100.0);
        Popup(PARAM_FALLOFF, FALLOFF_LINEAR);
        Popup(PARAM_INTERPOLATION, INTERP_RGB);
        Popup(PARAM_BLEND_MODE, 2);  // Normal
        Float(PARAM_BLEND_OPACITY, 100.0);
        Checkbox(PARAM_DITHER, 0);
        Slider(PARAM_DITHER_SEED, 1000);
        Checkbox(PARAM_POINTS_LIVE, 0);
    }
    ParamFixture(const ParamFixture&) = delete;
    ParamFixture& operator=(const ParamFixture&) = delete;

    void Popup(int index, int value)
    {
        defs[index].param_type = PF_Param_POPUP;
        defs[index].u.pd.value = value;
    }
    void Point(int index, double x, double y)
    {
        defs[index].param_type = PF_Param_POINT;
        defs[index].u.td.x_value = RoundToFixed(x);
        defs[index].u.td.y_value = RoundToFixed(y);
    }
    void Angle(int index, double degrees)
    {
        defs[index].param_type = PF_Param_ANGLE;
        defs[index].u.ad.value = RoundToFixed(degrees);
    }
    void Float(int index, double value)
    {
        defs[index].param_type = PF_Param_FLOAT_SLIDER;
        defs[index].u.fs_d.value = value;
    }
    void Slider(int index, int value)
    {
        defs[index].param_type = PF_Param_SLIDER;
        defs[index].u.sd.value = value;
    }
    void Checkbox(int index, int value)
    {
        defs[index].param_type = PF_Param_CHECKBOX;
        defs[index].u.bd.value = value;
    }
    void Color(int index, int red, int green, int blue, int alpha = 255)
    {
        defs[index].param_type = PF_Param_COLOR;
        defs[index].u.cd.value = {static_cast<A_u_char>(alpha), static_cast<A_u_char>(red),
                                  static_cast<A_u_char>(green), static_cast<A_u_char>(blue)};
    }

    // A zero-filled description built from the current values, as a render command makes it.
    std::unique_ptr<GradInfo> Build()
    {
        auto info = std::make_unique<GradInfo>();
        BuildGradInfo(&in_data, params, *info);
        return info;
    }
};
