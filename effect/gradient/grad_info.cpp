// BuildGradInfo: parameter values at the render's time -> the render's gradient description.
#include "gradient/grad_info.h"

#include <algorithm>
#include <cmath>

#include "common/numeric.h"
#include "common/params.h"
#include "gradient/color_space.h"
#include "gradient/placement.h"
#include "gradient/stops.h"
#include "gradient/walk.h"

namespace {

// Expects info.shape to be set already. Shapes that don't use a field get a neutral value rather
// than a leftover: one division of a full turn, aspect 1, and a zero cosine that
// DeriveRenderConstants tests before dividing by it.
void SetShapeFields(PF_ParamDef** params, const GradientPlacement& place, GradInfo& info)
{
    if (info.shape == GEOMETRY_ANGULAR) {
        info.divisions = place.divisions;
        // With 4 divisions this is π/2, so AngularField's angle of 0..2π becomes t from 0 to 4.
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
        info.points = place.points;
        // Six corners give π/6 and a cosine of about 0.866. With 2 points the cosine is only
        // nearly zero, so polygon_rate comes out huge, but PolygonField returns its band before
        // reading it.
        info.half_sector = kPi / info.points;
        info.cos_half_sector = std::cos(info.half_sector);
        info.aspect = 1.0;
        return;
    }
    info.points = 2;
    info.half_sector = kHalfPi;
    info.cos_half_sector = 0.0;
    const bool has_aspect = info.shape == GEOMETRY_ELLIPSE || info.shape == GEOMETRY_RECTANGLE;
    info.aspect = has_aspect ? place.aspect : 1.0;
}

}  // namespace

void BuildGradInfo(PF_InData* in_data, PF_ParamDef** params, GradInfo& info)
{
    info.shape = params[PARAM_GEOMETRY]->u.pd.value;
    // Needed before PlaceGradient, which measures the Two Points distance and angle with it.
    info.pixel_aspect = PixelAspectOf(in_data->pixel_aspect_ratio);
    const GradientPlacement place = PlaceGradient(params, in_data->current_time, in_data->time_scale,
                                                  in_data->downsample_x, in_data->output_origin_x,
                                                  in_data->output_origin_y, info.pixel_aspect);
    info.center_x = place.center_x;
    info.center_y = place.center_y;
    info.angle = place.angle;
    info.size = place.size;
    // The fields rotate each pixel offset with these: u = dx × sin - dy × cos, so at angle 0 u is
    // -dy and grows upward.
    info.cos_angle = std::cos(info.angle);
    info.sin_angle = std::sin(info.angle);
    info.offset = place.offset;

    SetShapeFields(params, place, info);
    info.falloff = params[PARAM_FALLOFF]->u.pd.value;
    info.repeat = params[PARAM_REPEAT]->u.pd.value;

    const BlendModeItem& blend = BlendModeItemOf(params[PARAM_BLEND_MODE]->u.pd.value);
    info.blend_kind = blend.blend_kind;
    info.blend_op = blend.blend_op;
    info.blend_opacity = params[PARAM_BLEND_OPACITY]->u.fs_d.value / 100.0;
    info.dither = params[PARAM_DITHER]->u.bd.value != 0 ? 1 : 0;
    info.dither_seed = params[PARAM_DITHER_SEED]->u.sd.value;

    // Must precede DeriveRenderConstants, which copies the finished ramp into ramp_steps.
    FillColorRamp(ReadRampStops(params), params[PARAM_INTERPOLATION]->u.pd.value, info);
    DeriveRenderConstants(info);
}

void DeriveRenderConstants(GradInfo& info)
{
    // PlaceGradient keeps size at 0.01 or more, so this stays finite; a size set by hand must not
    // be 0.
    info.inv_size = 1.0 / info.size;
    info.min_aspect = std::max(info.aspect, kMinRenderAspect);
    info.cross_rate = (1.0 / info.min_aspect) / info.size;
    // Only a Polygon of three or more corners has a sector; every other shape leaves this unused.
    info.polygon_rate = info.cos_half_sector != 0.0 ? (1.0 / info.cos_half_sector) / info.size : 0.0;
    // AngularField subtracts the offset as an angle before wrapping to one turn: offset 0.5 with 4
    // divisions turns the gradient by π/4.
    info.offset_angle = info.offset * info.division_angle;
    // With 2.5 divisions in Cycle this is 2.5 - 3 + 1 = 0.5, the point where the half cycle breaks
    // off; with 4 it is 1.
    info.seam_value = SeamValue(info.divisions, info.repeat);
    // Storing start and difference lets LookupRamp compute start + difference × f from one row.
    // The last row reads entry RAMP_STEPS, so q = 1 lands on index 1023 with f = 1, the end
    // colour.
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
