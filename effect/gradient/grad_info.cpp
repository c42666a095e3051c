// BuildGradInfo: parameter values at the render's time -> the render's gradient description.
#include "gradient/grad_info.h"

#include <algorithm>
#include <cmath>

#include "common/params.h"
#include "gradient/color_space.h"
#include "gradient/shape_field.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kDegreesToRadians = 0.017453292519943295;

struct BlendMapping {
    int32_t blend_kind;
    int32_t blend_op;
};

// "Blend Mode" popup value -> compositing class and operation. Separators ("(-") count as
// positions and behave as Normal, as does any value outside the list.
constexpr BlendMapping kNormal{BLEND_KIND_BLEND, BLEND_OP_NORMAL};
constexpr BlendMapping kBlendModes[] = {
    kNormal,                                      // 0: not a popup value
    {BLEND_KIND_REPLACE, BLEND_OP_NORMAL},        // 1 None
    kNormal,                                      // 2 Normal
    {BLEND_KIND_STENCIL, BLEND_OP_NORMAL},        // 3 Stencil Alpha
    {BLEND_KIND_SILHOUETTE, BLEND_OP_NORMAL},     // 4 Silhouette Alpha
    kNormal,                                      // 5 separator
    {BLEND_KIND_BLEND, BLEND_OP_ADD},             // 6 Add
    {BLEND_KIND_BLEND, BLEND_OP_NEGATIVE_ADD},    // 7 Negative Add
    {BLEND_KIND_BLEND, BLEND_OP_MULTIPLY},        // 8 Multiply
    {BLEND_KIND_BLEND, BLEND_OP_SCREEN},          // 9 Screen
    kNormal,                                      // 10 separator
    {BLEND_KIND_BLEND, BLEND_OP_OVERLAY},         // 11 Overlay
    {BLEND_KIND_BLEND, BLEND_OP_SOFT_LIGHT},      // 12 Soft Light
    {BLEND_KIND_BLEND, BLEND_OP_HARD_LIGHT},      // 13 Hard Light
    {BLEND_KIND_BLEND, BLEND_OP_LINEAR_LIGHT},    // 14 Linear Light
    kNormal,                                      // 15 separator
    {BLEND_KIND_BLEND, BLEND_OP_LIGHTEN},         // 16 Lighten
    {BLEND_KIND_BLEND, BLEND_OP_DARKEN},          // 17 Darken
    {BLEND_KIND_BLEND, BLEND_OP_DIFFERENCE},      // 18 Difference
    kNormal,                                      // 19 separator
    {BLEND_KIND_BLEND, BLEND_OP_HUE},             // 20 Hue
    {BLEND_KIND_BLEND, BLEND_OP_SATURATION},      // 21 Saturation
    {BLEND_KIND_BLEND, BLEND_OP_COLOR},           // 22 Color
    {BLEND_KIND_BLEND, BLEND_OP_LUMINOSITY},      // 23 Luminosity
    kNormal,                                      // 24 separator
    {BLEND_KIND_BLEND, BLEND_OP_DITHER},          // 25 Dither
    {BLEND_KIND_BLEND, BLEND_OP_DITHER_ONLY},     // 26 Dither Only
};
constexpr int kBlendModeCount = static_cast<int>(sizeof(kBlendModes) / sizeof(kBlendModes[0])) - 1;
static_assert(kBlendModeCount == 26);

BlendMapping BlendModeMapping(A_long popup_value)
{
    if (popup_value < 1 || popup_value > kBlendModeCount)
        return kNormal;
    return kBlendModes[popup_value];
}

RgbColor ColorValue(const PF_ParamDef* param)
{
    const PF_Pixel& p = param->u.cd.value;
    return {p.red / 255.0, p.green / 255.0, p.blue / 255.0};
}

// Linear in "Two Points": the gradient runs from Start (t = 0) to End (t = 1), as delivered.
void PlaceByTwoPoints(PF_InData* in_data, PF_ParamDef** params, GradInfo& info)
{
    const double sx = FixedToDouble(params[PARAM_START]->u.td.x_value) - in_data->output_origin_x;
    const double sy = FixedToDouble(params[PARAM_START]->u.td.y_value) - in_data->output_origin_y;
    const double ex = FixedToDouble(params[PARAM_END]->u.td.x_value) - in_data->output_origin_x;
    const double ey = FixedToDouble(params[PARAM_END]->u.td.y_value) - in_data->output_origin_y;
    info.center_x = (sx + ex) / 2.0;
    info.center_y = (sy + ey) / 2.0;
    const double dx = ex - sx;
    const double dy = ey - sy;
    const double length = std::sqrt(dx * dx + dy * dy);
    info.size = std::max(length, 0.01);
    info.angle = length >= 1e-9 ? std::atan2(dx, -dy) : 0.0;
}

// Centre, rotation and size; only the horizontal downsample factor scales the size.
void PlaceByCenter(PF_InData* in_data, PF_ParamDef** params, GradInfo& info)
{
    info.center_x = FixedToDouble(params[PARAM_CENTER]->u.td.x_value) - in_data->output_origin_x;
    info.center_y = FixedToDouble(params[PARAM_CENTER]->u.td.y_value) - in_data->output_origin_y;
    info.angle = FixedToDouble(params[PARAM_ROTATION]->u.ad.value) * kDegreesToRadians;
    const PF_RationalScale& ds = in_data->downsample_x;
    const double downsample = ds.den != 0 ? static_cast<double>(ds.num) / static_cast<double>(ds.den) : 1.0;
    info.size = downsample * params[PARAM_SIZE]->u.fs_d.value;
    if (!(info.size >= 0.01))
        info.size = 0.01;
}

void SetShapeFields(PF_ParamDef** params, GradInfo& info)
{
    if (info.shape == GEOMETRY_ANGULAR) {
        const double divisions = params[PARAM_DIVISIONS]->u.fs_d.value;
        info.divisions = !(divisions >= 1.0) ? 1.0 : (divisions > 512.0 ? 512.0 : divisions);
        info.division_angle = kTwoPi / info.divisions;
        info.points = 2;
        info.half_sector = kHalfPi;
        info.cos_half_sector = 0.0;
        info.aspect = 1.0;
        info.counter_clockwise = params[PARAM_DIRECTION]->u.pd.value == DIRECTION_COUNTER_CLOCKWISE ? 1 : 0;
        return;
    }
    info.divisions = 1.0;
    info.division_angle = kTwoPi;
    info.counter_clockwise = 0;
    if (info.shape == GEOMETRY_POLYGON) {
        const A_long points = params[PARAM_POINTS]->u.sd.value;
        info.points = points < 3 ? 2 : points;
        info.half_sector = kPi / info.points;
        info.cos_half_sector = std::cos(info.half_sector);
        info.aspect = 1.0;
        return;
    }
    info.points = 2;
    info.half_sector = kHalfPi;
    info.cos_half_sector = 0.0;
    const bool has_aspect = info.shape == GEOMETRY_ELLIPSE || info.shape == GEOMETRY_RECTANGLE;
    info.aspect = has_aspect ? params[PARAM_ASPECT]->u.fs_d.value / 100.0 : 1.0;
}

void FillRamp(PF_ParamDef** params, GradInfo& info)
{
    FillColorRamp(ColorValue(params[PARAM_START_COLOR]), ColorValue(params[PARAM_END_COLOR]),
                  params[PARAM_INTERPOLATION]->u.pd.value, info);
    const double start_opacity = params[PARAM_START_OPACITY]->u.fs_d.value / 100.0;
    const double end_opacity = params[PARAM_END_OPACITY]->u.fs_d.value / 100.0;
    // Opacity is always interpolated linearly, whatever the colour space.
    for (int i = 0; i <= RAMP_STEPS; ++i)
        info.ramp_alpha[i] = Lerp(start_opacity, end_opacity, RampFraction(i));
}

}  // namespace

void BuildGradInfo(PF_InData* in_data, PF_ParamDef** params, GradInfo& info)
{
    info.shape = params[PARAM_GEOMETRY]->u.pd.value;
    if (IsTwoPointMode(info.shape, params[PARAM_COORD_MODE]->u.pd.value))
        PlaceByTwoPoints(in_data, params, info);
    else
        PlaceByCenter(in_data, params, info);
    info.cos_angle = std::cos(info.angle);
    info.sin_angle = std::sin(info.angle);

    // Speed is gradient units per second of the render's time.
    const double seconds = in_data->time_scale != 0
                               ? static_cast<double>(in_data->current_time) / static_cast<double>(in_data->time_scale)
                               : 0.0;
    info.offset = seconds * params[PARAM_SPEED]->u.fs_d.value + params[PARAM_OFFSET]->u.fs_d.value;

    SetShapeFields(params, info);
    info.falloff = params[PARAM_FALLOFF]->u.pd.value;
    info.repeat = params[PARAM_REPEAT]->u.pd.value;

    const BlendMapping blend = BlendModeMapping(params[PARAM_BLEND_MODE]->u.pd.value);
    info.blend_kind = blend.blend_kind;
    info.blend_op = blend.blend_op;
    info.blend_opacity = params[PARAM_BLEND_OPACITY]->u.fs_d.value / 100.0;
    info.dither = params[PARAM_DITHER]->u.bd.value != 0 ? 1 : 0;
    info.dither_seed = params[PARAM_DITHER_SEED]->u.sd.value;

    FillRamp(params, info);
    DeriveRenderConstants(info);
}

void DeriveRenderConstants(GradInfo& info)
{
    info.inv_size = 1.0 / info.size;
    info.min_aspect = std::max(info.aspect, 1e-9);
    info.cross_rate = (1.0 / info.min_aspect) / info.size;
    // Only a Polygon of three or more corners has a sector; every other shape leaves this unused.
    info.polygon_rate = info.cos_half_sector != 0.0 ? (1.0 / info.cos_half_sector) / info.size : 0.0;
    info.offset_angle = info.offset * info.division_angle;
    info.seam_value = SeamValue(info.divisions, info.repeat);
    for (int i = 0; i < RAMP_STEPS; ++i) {
        double* step = info.ramp_steps[i];
        step[0] = info.ramp_red[i];
        step[1] = info.ramp_green[i];
        step[2] = info.ramp_blue[i];
        step[3] = info.ramp_alpha[i];
        step[4] = info.ramp_red[i + 1] - info.ramp_red[i];
        step[5] = info.ramp_green[i + 1] - info.ramp_green[i];
        step[6] = info.ramp_blue[i + 1] - info.ramp_blue[i];
        step[7] = info.ramp_alpha[i + 1] - info.ramp_alpha[i];
    }
}
