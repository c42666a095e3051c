// Setters for the effect's controls in their users' units (popups by named value, points in pixels, angles
// in degrees, colours by channel), shared by every fixture, benchmark and fuzzer. Fixed-point values round
// as the effect stores computed ones (common/numeric.h).
//
// A class gains them by deriving from ParamSetters<Itself> and providing
//     void EditParam(int index, const std::function<void(PF_ParamDef&)>& edit);
// which applies `edit` to its copy of the parameter.
#pragma once

#include <functional>

#include "common/numeric.h"
#include "common/params.h"
#include "hostapi.h"

template <typename Target>
class ParamSetters {
public:
    void SetPopup(int index, A_long value)
    {
        Edit(index, [&](PF_ParamDef& d) {
            d.param_type = PF_Param_POPUP;
            d.u.pd.value = value;
        });
    }
    void SetFloat(int index, double value)
    {
        Edit(index, [&](PF_ParamDef& d) {
            d.param_type = PF_Param_FLOAT_SLIDER;
            d.u.fs_d.value = value;
        });
    }
    void SetSlider(int index, A_long value)
    {
        Edit(index, [&](PF_ParamDef& d) {
            d.param_type = PF_Param_SLIDER;
            d.u.sd.value = value;
        });
    }
    void SetAngle(int index, double degrees)
    {
        Edit(index, [&](PF_ParamDef& d) {
            d.param_type = PF_Param_ANGLE;
            d.u.ad.value = RoundToFixed(degrees);
        });
    }
    void SetPoint(int index, double x, double y)
    {
        Edit(index, [&](PF_ParamDef& d) {
            d.param_type = PF_Param_POINT;
            d.u.td.x_value = RoundToFixed(x);
            d.u.td.y_value = RoundToFixed(y);
        });
    }
    void SetColor(int index, A_u_char red, A_u_char green, A_u_char blue, A_u_char alpha = 255)
    {
        Edit(index, [&](PF_ParamDef& d) {
            d.param_type = PF_Param_COLOR;
            d.u.cd.value = PF_Pixel{alpha, red, green, blue};
        });
    }
    void SetCheckbox(int index, bool on)
    {
        Edit(index, [&](PF_ParamDef& d) {
            d.param_type = PF_Param_CHECKBOX;
            d.u.bd.value = on ? 1 : 0;
        });
    }

private:
    void Edit(int index, const std::function<void(PF_ParamDef&)>& edit)
    {
        static_cast<Target&>(*this).EditParam(index, edit);
    }
};
