// PF_Cmd_PARAMS_SETUP: the 32 controls, their disk IDs, and the custom UI registration.
#include <cstring>

#include "common/params.h"
#include "entry/commands.h"

namespace {

// Adds of this group record their failure and let the command go on; every other add stops it.
bool RecordsFailure(int index)
{
    switch (index) {
    case PARAM_GRADIENT_TOPIC:
    case PARAM_GRADIENT_TOPIC_END:
    case PARAM_COLOR_TOPIC:
    case PARAM_COLOR_TOPIC_END:
    case PARAM_RENDERING_TOPIC:
    case PARAM_RENDERING_TOPIC_END:
    case PARAM_ROTATION:
    case PARAM_BLEND_MODE:
    case PARAM_DITHER:
    case PARAM_POINTS_LIVE:
        return true;
    default:
        return false;
    }
}

void SetName(PF_ParamDef& def, const char* name)
{
    std::strncpy(def.name, name, PF_MAX_EFFECT_PARAM_NAME_LEN);
}

void Popup(PF_ParamDef& def, const char* name, A_short count, A_short dephault, const char* choices)
{
    def.param_type = PF_Param_POPUP;
    SetName(def, name);
    def.u.pd.num_choices = count;
    def.u.pd.dephault = dephault;
    def.u.pd.value = dephault;
    def.u.pd.u.namesptr = choices;
}

void Point(PF_ParamDef& def, const char* name, double x_percent, double y_percent)
{
    def.param_type = PF_Param_POINT;
    SetName(def, name);
    def.u.td.x_dephault = static_cast<PF_Fixed>(x_percent * 65536.0);
    def.u.td.y_dephault = static_cast<PF_Fixed>(y_percent * 65536.0);
    def.u.td.x_value = def.u.td.x_dephault;
    def.u.td.y_value = def.u.td.y_dephault;
    def.u.td.restrict_bounds = 0;
}

void FloatSlider(PF_ParamDef& def, const char* name, float valid_min, float valid_max, float slider_min,
                 float slider_max, double dephault, A_short precision, bool percent)
{
    def.param_type = PF_Param_FLOAT_SLIDER;
    SetName(def, name);
    def.u.fs_d.valid_min = valid_min;
    def.u.fs_d.valid_max = valid_max;
    def.u.fs_d.slider_min = slider_min;
    def.u.fs_d.slider_max = slider_max;
    def.u.fs_d.dephault = dephault;
    def.u.fs_d.value = dephault;
    def.u.fs_d.precision = precision;
    def.u.fs_d.display_flags = percent ? PF_ValueDisplayFlag_PERCENT : PF_ValueDisplayFlag_NONE;
}

void Slider(PF_ParamDef& def, const char* name, A_long valid_min, A_long valid_max, A_long dephault)
{
    def.param_type = PF_Param_SLIDER;
    SetName(def, name);
    def.u.sd.valid_min = valid_min;
    def.u.sd.valid_max = valid_max;
    def.u.sd.slider_min = valid_min;
    def.u.sd.slider_max = valid_max;
    def.u.sd.dephault = dephault;
    def.u.sd.value = dephault;
}

void Checkbox(PF_ParamDef& def, const char* name)
{
    def.param_type = PF_Param_CHECKBOX;
    SetName(def, name);
    def.u.bd.u.nameptr = "";
}

void Color(PF_ParamDef& def, const char* name, A_u_char level)
{
    def.param_type = PF_Param_COLOR;
    SetName(def, name);
    def.u.cd.dephault = PF_Pixel{255, level, level, level};
    def.u.cd.value = def.u.cd.dephault;
}

void Group(PF_ParamDef& def, const char* name)
{
    def.param_type = PF_Param_GROUP_START;
    SetName(def, name);
}

// Fills the definition of one control; everything not set stays zero.
void DescribeParam(int index, PF_ParamDef& def)
{
    constexpr PF_ParamFlags twirly = PF_ParamFlag_COLLAPSE_TWIRLY;
    switch (index) {
    case PARAM_GRADIENT_TOPIC:
        def.uu.id = 13;
        Group(def, "Gradient");
        break;
    case PARAM_GEOMETRY:
        def.uu.id = 1;
        Popup(def, "Gradient Geometry", 5, GEOMETRY_LINEAR, "Linear|Ellipse|Rectangle|Polygon|Angular");
        def.flags = PF_ParamFlag_SUPERVISE;
        break;
    case PARAM_COORD_MODE:
        def.uu.id = 2;
        Popup(def, "Coord Mode", 2, COORD_MODE_SIZE_ANGLE, "Size & Angle|Two Points");
        def.flags = PF_ParamFlag_SUPERVISE | PF_ParamFlag_CANNOT_TIME_VARY | twirly;
        break;
    case PARAM_CENTER:
        def.uu.id = 3;
        Point(def, "Gradient Center", 50, 50);
        break;
    case PARAM_START:
        def.uu.id = 4;
        Point(def, "Gradient Start", 50, 50);
        def.ui_flags = PF_PUI_DISABLED;
        break;
    case PARAM_END:
        def.uu.id = 5;
        Point(def, "Gradient End", 50, 25);
        def.ui_flags = PF_PUI_DISABLED;
        break;
    case PARAM_ROTATION:
        def.uu.id = 6;
        def.param_type = PF_Param_ANGLE;
        SetName(def, "Gradient Rotation");
        def.u.ad.dephault = 180 * 65536;
        def.u.ad.value = def.u.ad.dephault;
        def.flags = twirly;
        break;
    case PARAM_SIZE:
        def.uu.id = 7;
        FloatSlider(def, "Gradient Size", 1, 30000, 1, 2000, 500, 1, false);
        def.flags = twirly;
        break;
    case PARAM_OFFSET:
        def.uu.id = 9;
        FloatSlider(def, "Gradient Offset", -9999, 9999, -2, 2, 0, 2, false);
        def.flags = twirly;
        break;
    case PARAM_SPEED:
        def.uu.id = 32;
        FloatSlider(def, "Gradient Speed", -9999, 9999, -2, 2, 0, 2, false);
        def.flags = twirly;
        break;
    case PARAM_ASPECT:
        def.uu.id = 10;
        FloatSlider(def, "Form Aspect Ratio", 5, 9999, 5, 200, 100, 1, true);
        def.flags = twirly;
        break;
    case PARAM_POINTS:
        def.uu.id = 11;
        Slider(def, "Form Points", 2, 64, 5);
        def.flags = twirly;
        def.ui_flags = PF_PUI_DISABLED;
        break;
    case PARAM_DIVISIONS:
        def.uu.id = 8;
        FloatSlider(def, "Form Divisions", 1, 512, 1, 64, 1, 1, false);
        def.flags = twirly;
        break;
    case PARAM_DIRECTION:
        def.uu.id = 12;
        Popup(def, "Form Direction", 2, DIRECTION_CLOCKWISE, "Clockwise|Counter-clockwise");
        def.flags = twirly;
        break;
    case PARAM_REPEAT:
        def.uu.id = 23;
        Popup(def, "Repeat Mode", 3, REPEAT_CONSTANT, "Cycle|Mirror|Constant");
        def.flags = twirly;
        break;
    case PARAM_GRADIENT_TOPIC_END:
        def.uu.id = 14;
        def.param_type = PF_Param_GROUP_END;
        break;
    case PARAM_COLOR_TOPIC:
        def.uu.id = 15;
        Group(def, "Color");
        break;
    case PARAM_START_COLOR:
        def.uu.id = 16;
        Color(def, "Start Color", 255);
        break;
    case PARAM_START_OPACITY:
        def.uu.id = 17;
        FloatSlider(def, "Start Opacity", 0, 100, 0, 100, 100, 1, true);
        def.flags = twirly;
        break;
    case PARAM_END_COLOR:
        def.uu.id = 18;
        Color(def, "End Color", 0);
        break;
    case PARAM_END_OPACITY:
        def.uu.id = 19;
        FloatSlider(def, "End Opacity", 0, 100, 0, 100, 100, 1, true);
        def.flags = twirly;
        break;
    case PARAM_SWAP:
        def.uu.id = 20;
        def.param_type = PF_Param_BUTTON;
        SetName(def, "Swap Colors");
        def.u.button_d.u.namesptr = "Swap";
        def.flags = PF_ParamFlag_SUPERVISE;
        break;
    case PARAM_FALLOFF:
        def.uu.id = 21;
        Popup(def, "Falloff", 4, FALLOFF_LINEAR, "Linear|Smooth In Out|Smooth In|Smooth Out");
        def.flags = twirly;
        break;
    case PARAM_INTERPOLATION:
        def.uu.id = 22;
        Popup(def, "Interpolation", 8, INTERP_RGB, "RGB|Linear RGB|Lab|HCL|HSV CW|HSV CCW|Oklab|OkLCh");
        def.flags = twirly;
        break;
    case PARAM_BLEND_MODE:
        def.uu.id = 24;
        Popup(def, "Blend Mode", 26, 2,
              "None|Normal|Stencil Alpha|Silhouette Alpha|(-|Add|Negative Add|Multiply|Screen|(-|Overlay|"
              "Soft Light|Hard Light|Linear Light|(-|Lighten|Darken|Difference|(-|Hue|Saturation|Color|"
              "Luminosity|(-|Dither|Dither Only");
        def.u.pd.value = 0;  // the host takes a new instance's value from the default
        def.flags = PF_ParamFlag_SUPERVISE;
        break;
    case PARAM_BLEND_OPACITY:
        def.uu.id = 25;
        FloatSlider(def, "Opacity", 0, 100, 0, 100, 100, 1, true);
        def.flags = twirly;
        break;
    case PARAM_COLOR_TOPIC_END:
        def.uu.id = 26;
        def.param_type = PF_Param_GROUP_END;
        break;
    case PARAM_RENDERING_TOPIC:
        def.uu.id = 27;
        Group(def, "Rendering");
        def.flags = PF_ParamFlag_START_COLLAPSED;
        break;
    case PARAM_DITHER:
        def.uu.id = 28;
        Checkbox(def, "Dither (8-bit)");
        def.flags = PF_ParamFlag_SUPERVISE | twirly;
        break;
    case PARAM_DITHER_SEED:
        def.uu.id = 29;
        Slider(def, "Dither Seed", 0, 9999, 1000);
        def.flags = twirly;
        def.ui_flags = PF_PUI_DISABLED;
        break;
    case PARAM_RENDERING_TOPIC_END:
        def.uu.id = 30;
        def.param_type = PF_Param_GROUP_END;
        break;
    case PARAM_POINTS_LIVE:
        def.uu.id = 31;
        Checkbox(def, "Points Live");
        def.flags = PF_ParamFlag_CANNOT_TIME_VARY;
        def.ui_flags = PF_PUI_DISABLED;
        break;
    default:
        break;
    }
}

}  // namespace

PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data)
{
    PF_Err recorded = PF_Err_NONE;
    for (int index = PARAM_GRADIENT_TOPIC; index < PARAM_COUNT; ++index) {
        const bool records = RecordsFailure(index);
        if (records && recorded != PF_Err_NONE) continue;
        PF_ParamDef def;
        std::memset(&def, 0, sizeof def);
        DescribeParam(index, def);
        const PF_Err err = in_data->inter.add_param(in_data->effect_ref, -1, &def);
        if (err == PF_Err_NONE) continue;
        if (!records) return err;
        recorded = err;
    }
    if (recorded == PF_Err_NONE) {
        PF_CustomUIInfo ui;
        std::memset(&ui, 0, sizeof ui);
        ui.events = PF_CustomEFlag_COMP | PF_CustomEFlag_LAYER;
        recorded = in_data->inter.register_ui(in_data->effect_ref, &ui);
    }
    out_data->num_params = PARAM_COUNT;
    return recorded;
}
