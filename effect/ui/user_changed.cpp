// PF_Cmd_USER_CHANGED_PARAM: switching between the two descriptions of the gradient's placement, and the
// colour swap.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "common/numeric.h"
#include "common/params.h"
#include "common/suite_handler.h"
#include "gradient/placement.h"
#include "ui/ui.h"

namespace {

// Each list names every value its description is made of, so a keyframe on either the values read
// or the values overwritten stops the conversion in SwitchCoordMode.
constexpr PF_ParamIndex kPointParams[] = {PARAM_START, PARAM_END};
constexpr PF_ParamIndex kCenterParams[] = {PARAM_CENTER, PARAM_ROTATION, PARAM_SIZE};

constexpr char kKeyframedMessage[] =
    "Pilo Gradient: Start/End or Center/Rotation/Size are keyframed, so they were not converted into each other. "
    "The gradient may jump.";
// sizeof counts the terminating null, hence the + 1; the copy into return_msg has no length check
// of its own and relies on this.
static_assert(sizeof kKeyframedMessage <= PF_MAX_EFFECT_MSG_LEN + 1, "fits the host's message buffer");

// Shorter than this, two points give no direction.
constexpr double kMinDirectionLength = 0.000001;

// The host takes over a value written into params only when its change flag is set, so every write
// below is paired with this call. The assignment replaces whatever flags were there.
void MarkChanged(PF_ParamDef* def)
{
    def->uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
}

// Only Start and End are written; centre, rotation and size keep their values while the two points
// are in use.
void ConvertToPoints(PF_ParamDef* params[], double pixel_aspect)
{
    const PF_PointDef& center = params[PARAM_CENTER]->u.td;
    const PointPair points = PointsFromCenter({center.x_value, center.y_value}, params[PARAM_ROTATION]->u.ad.value,
                                              params[PARAM_SIZE]->u.fs_d.value, pixel_aspect);
    params[PARAM_START]->u.td.x_value = points.start.x;
    params[PARAM_START]->u.td.y_value = points.start.y;
    params[PARAM_END]->u.td.x_value = points.end.x;
    params[PARAM_END]->u.td.y_value = points.end.y;
    MarkChanged(params[PARAM_START]);
    MarkChanged(params[PARAM_END]);
}

void ConvertToCenter(PF_ParamDef* params[], double pixel_aspect)
{
    const PF_PointDef& start = params[PARAM_START]->u.td;
    const PF_PointDef& end = params[PARAM_END]->u.td;
    const CenterPlacement placement =
        CenterFromPoints({start.x_value, start.y_value}, {end.x_value, end.y_value}, pixel_aspect);
    params[PARAM_CENTER]->u.td.x_value = placement.center.x;
    params[PARAM_CENTER]->u.td.y_value = placement.center.y;
    MarkChanged(params[PARAM_CENTER]);
    // Coincident points leave the rotation both unwritten and unmarked, so the user's angle
    // survives the switch.
    if (placement.has_rotation) {
        params[PARAM_ROTATION]->u.ad.value = placement.rotation;
        MarkChanged(params[PARAM_ROTATION]);
    }
    params[PARAM_SIZE]->u.fs_d.value = placement.size;
    MarkChanged(params[PARAM_SIZE]);
}

// Converts the description that was in use into the one that now takes effect, unless either is keyframed:
// converting one time of an animation would silently break the rest of it.
void SwitchCoordMode(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[])
{
    // By the time this runs the popups already hold their new values, so the mode before the
    // change can only be read from PARAM_POINTS_LIVE.
    const bool live = params[PARAM_POINTS_LIVE]->u.bd.value != 0;
    const bool target = IsTwoPointMode(params[PARAM_GEOMETRY]->u.pd.value, params[PARAM_COORD_MODE]->u.pd.value);
    // A change that leaves the same description in use must not convert, as that would overwrite
    // the user's values with ones derived from the idle description.
    if (live == target) return;

    if (AnyKeyframed(in_data, kPointParams, std::size(kPointParams)) ||
        AnyKeyframed(in_data, kCenterParams, std::size(kCenterParams))) {
        // The message is only a notice: the command still returns PF_Err_NONE and the mode switch
        // stands.
        in_data->utils->ansi.strcpy(out_data->return_msg, kKeyframedMessage);
        out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
    } else if (target) {
        ConvertToPoints(params, PixelAspectOf(in_data->pixel_aspect_ratio));
    } else {
        ConvertToCenter(params, PixelAspectOf(in_data->pixel_aspect_ratio));
    }

    // Recorded even without a conversion, so the next switch starts from the description now in use.
    params[PARAM_POINTS_LIVE]->u.bd.value = target ? 1 : 0;
    MarkChanged(params[PARAM_POINTS_LIVE]);
    out_data->out_flags |= PF_OutFlag_REFRESH_UI;
}

// Reverses the gradient: Start and End exchange colour and opacity, and inner stop k takes the colour and
// opacity of stop (count + 1 - k) at the mirrored position 100 - p.
void SwapColors(PF_ParamDef* params[])
{
    std::swap(params[PARAM_START_COLOR]->u.cd.value, params[PARAM_END_COLOR]->u.cd.value);
    std::swap(params[PARAM_START_OPACITY]->u.fs_d.value, params[PARAM_END_OPACITY]->u.fs_d.value);
    MarkChanged(params[PARAM_START_COLOR]);
    MarkChanged(params[PARAM_END_COLOR]);
    MarkChanged(params[PARAM_START_OPACITY]);
    MarkChanged(params[PARAM_END_OPACITY]);

    const int count = StopCountOf(params[PARAM_STOP_COUNT]->u.sd.value);
    // k and j walk inwards from the two ends of the inner stops in use, so each pair is exchanged
    // once and stops beyond the count stay as they are. Without inner stops j starts below k and
    // nothing runs. Positions 20, 50 and 70 become 30, 50 and 80.
    for (int k = kFirstInnerStop, j = count - 1; k <= j; ++k, --j) {
        double& position_k = params[StopPositionParam(k)]->u.fs_d.value;
        double& position_j = params[StopPositionParam(j)]->u.fs_d.value;
        if (k < j) {
            std::swap(params[StopColorParam(k)]->u.cd.value, params[StopColorParam(j)]->u.cd.value);
            std::swap(params[StopOpacityParam(k)]->u.fs_d.value, params[StopOpacityParam(j)]->u.fs_d.value);
            MarkChanged(params[StopColorParam(k)]);
            MarkChanged(params[StopColorParam(j)]);
            MarkChanged(params[StopOpacityParam(k)]);
            MarkChanged(params[StopOpacityParam(j)]);
            // Kept aside because position_k is still needed unmirrored for position_j on the next
            // line.
            const double mirrored_k = 100.0 - position_j;
            position_j = 100.0 - position_k;
            position_k = mirrored_k;
            MarkChanged(params[StopPositionParam(j)]);
        } else {
            position_k = 100.0 - position_k;  // the middle stop stays itself, mirrored
        }
        MarkChanged(params[StopPositionParam(k)]);
    }
}

}  // namespace

// Start and End lie half the size either side of the centre. Rows grow downwards, so rotation 0
// puts End straight above Start, and 90 degrees puts it to the right. The horizontal part is
// divided by pixel_aspect, which must not be zero: centre (50, 50), 90 degrees, size 100 and
// aspect 2 give Start (25, 50) and End (75, 50).
PointPair PointsFromCenter(PF_FixedPoint center, PF_Fixed rotation, double size, double pixel_aspect)
{
    const double cx = FixedToDouble(center.x);
    const double cy = FixedToDouble(center.y);
    const double theta = FixedToDouble(rotation) * kDegreesToRadians;
    const double h = size * 0.5;
    const double s = std::sin(theta) / pixel_aspect;  // in columns
    const double c = std::cos(theta);
    return {{RoundToFixed(cx - h * s), RoundToFixed(cy + h * c)}, {RoundToFixed(cx + h * s), RoundToFixed(cy - h * c)}};
}

// Inverse of PointsFromCenter, up to rounding, whole turns and the smallest size. Start (25, 50)
// and End (75, 50) at aspect 2 give dx = 100 and dy = 0, so centre (50, 50), 90 degrees and size
// 100.
CenterPlacement CenterFromPoints(PF_FixedPoint start, PF_FixedPoint end, double pixel_aspect)
{
    const double sx = FixedToDouble(start.x), sy = FixedToDouble(start.y);
    const double ex = FixedToDouble(end.x), ey = FixedToDouble(end.y);
    CenterPlacement out{};
    out.center = {RoundToFixed((sx + ex) * 0.5), RoundToFixed((sy + ey) * 0.5)};
    const double dx = (ex - sx) * pixel_aspect;  // in rows, as shown
    const double dy = ey - sy;
    const double length = std::sqrt(dx * dx + dy * dy);
    out.has_rotation = length >= kMinDirectionLength;
    // The arguments are dx and -dy, not the usual y and x, so the angle is measured clockwise from
    // straight up. The result lies within -180 to 180 degrees: a rotation of 450 comes back as 90.
    if (out.has_rotation) out.rotation = RoundToFixed(std::atan2(dx, -dy) * kRadiansToDegrees);
    // The size never drops below 1, so points closer together than that come out one row apart
    // when converted back.
    out.size = std::max(1.0, length);
    return out;
}

bool AnyKeyframed(PF_InData* in_data, const PF_ParamIndex* indices, int count)
{
    // Declared outside the try so that a keyframe already found is still reported if a later call
    // throws.
    bool found = false;
    try {
        AEGP_SuiteHandler suites(in_data->pica_basicP);
        // Every suite is in hand before the first reference is taken, so a missing one leaves none undisposed.
        const AEGP_PFInterfaceSuite1* pf_interface = suites.PFInterfaceSuite1();
        const AEGP_StreamSuite11* streams = suites.StreamSuite11();
        const AEGP_KeyframeSuite5* keyframes = suites.KeyframeSuite5();
        const AEGP_EffectSuite5* effects = suites.EffectSuite5();

        AEGP_EffectRefH effect = nullptr;
        pf_interface->AEGP_GetNewEffectForEffect(0, in_data->effect_ref, &effect);
        if (!effect) return false;
        for (int i = 0; i < count && !found; ++i) {
            AEGP_StreamRefH stream = nullptr;
            streams->AEGP_GetNewEffectStreamByIndex(0, effect, indices[i], &stream);
            if (!stream) continue;
            // Starts at zero because the call's error code is not looked at; a count left
            // unwritten then reads as no keyframes.
            A_long num_keyframes = 0;
            keyframes->AEGP_GetStreamNumKFs(stream, &num_keyframes);
            found = num_keyframes > 0;
            // Runs before the loop tests found, so the stream reference is given back on the pass
            // that ends the search too.
            streams->AEGP_DisposeStream(stream);
        }
        effects->AEGP_DisposeEffect(effect);
    } catch (...) {
    }
    return found;
}

PF_Err UserChangedParam(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                        const PF_UserChangedParamExtra* extra)
{
    if (!extra) return PF_Err_NONE;
    switch (extra->param_index) {
    // Geometry counts as well as the mode popup, because IsTwoPointMode depends on both.
    case PARAM_GEOMETRY:
    case PARAM_COORD_MODE:
        SwitchCoordMode(in_data, out_data, params);
        break;
    case PARAM_SWAP:
        SwapColors(params);
        break;
    default:
        break;
    }
    return PF_Err_NONE;
}
