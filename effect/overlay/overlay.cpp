// The draw event: the gradient's start and end isolines (and one per inner colour stop), its axis mark with an
// arrowhead, and two markers.
#include "overlay/overlay.h"

#include <algorithm>
#include <cmath>

#include "common/numeric.h"
#include "common/params.h"
#include "gradient/placement.h"
#include "gradient/stops.h"
#include "overlay/strokes.h"

namespace {

// Turns a draw event in a composition or layer window into strokes and markers over the gradient.
// HandleEvent filters the event, asks the host for a drawing reference and condenses the
// parameters into a HudGeo and a StopLevels. DrawOverlay takes both and draws isolines first, then
// the axis mark, its arrowhead and the markers. Geometry stays in layer coordinates until
// OverlayLayerToFrame converts it; only the arrowhead is built from frame points. No state is kept
// here between events.
constexpr A_long FourCharCode(char a, char b, char c, char d)
{
    // Each char passes through unsigned char so that a negative one cannot sign-extend into the
    // higher bytes, and the shifts are done unsigned to keep the top byte out of signed overflow.
    return static_cast<A_long>((static_cast<A_u_long>(static_cast<unsigned char>(a)) << 24) |
                               (static_cast<A_u_long>(static_cast<unsigned char>(b)) << 16) |
                               (static_cast<A_u_long>(static_cast<unsigned char>(c)) << 8) |
                               static_cast<A_u_long>(static_cast<unsigned char>(d)));
}
// Adobe Premiere Pro draws no effect overlays of this kind.
constexpr A_long kPremiereApplId = FourCharCode('P', 'r', 'M', 'r');
static_assert(kPremiereApplId == 0x50724D72);

// The overlay works in full-resolution layer pixels: no origin, no downsampling.
HudGeo BuildHudGeo(const PF_InData* in_data, PF_ParamDef* const params[])
{
    const double pixel_aspect = PixelAspectOf(in_data->pixel_aspect_ratio);
    const GradientPlacement place = PlaceGradient(params, in_data->current_time, in_data->time_scale,
                                                  in_data->downsample_x, 0.0, 0.0, pixel_aspect);
    HudGeo geo = {};
    geo.pixel_aspect = pixel_aspect;
    geo.shape = params[PARAM_GEOMETRY]->u.pd.value;
    geo.center_x = place.center_x;
    geo.center_y = place.center_y;
    geo.angle = place.angle;
    geo.size = place.layer_size;
    // Angle 0 gives the axis (0, -1), which is up because y grows downwards. At a quarter turn
    // with a pixel aspect of 2 the axis is 0.5 columns long, which shows as wide as one row is
    // high.
    geo.axis_x = std::sin(geo.angle) / pixel_aspect;
    geo.axis_y = -std::cos(geo.angle);
    geo.cross_x = std::cos(geo.angle) / pixel_aspect;
    geo.cross_y = std::sin(geo.angle);
    geo.offset = place.overlay_offset;
    geo.aspect = place.overlay_aspect;
    geo.points = place.points;
    geo.division_angle = kTwoPi / place.divisions;
    geo.counter_clockwise = params[PARAM_DIRECTION]->u.pd.value == DIRECTION_COUNTER_CLOCKWISE ? 1 : 0;
    const double w = in_data->width;
    const double h = in_data->height;
    // The floor of 16 keeps the Angular arc's radius, an eighth of this, at 2 or more on tiny
    // layers.
    geo.diagonal = std::max(16.0, std::sqrt(w * w + h * h));
    return geo;
}

// The levels of the inner stops in use, in control order, each once and none where Start or End sits.
struct StopLevels {
    int count;
    double level[kMaxStopCount - 2];
};

StopLevels InnerStopLevels(PF_ParamDef* const params[])
{
    StopLevels levels{};
    const int stop_count = StopCountOf(params[PARAM_STOP_COUNT]->u.sd.value);
    for (int k = kFirstInnerStop; k < stop_count; ++k) {
        const double level = StopPlace(params[StopPositionParam(k)]->u.fs_d.value);
        // Levels are compared exactly, and only the first count entries are searched. Levels 0.3,
        // 0.3, 1.0 and 0.6 leave 0.3 and 0.6; two nearly equal levels both stay.
        const bool drawn = level == 0.0 || level == 1.0 ||
                           std::find(levels.level, levels.level + levels.count, level) != levels.level + levels.count;
        if (!drawn) levels.level[levels.count++] = level;
    }
    return levels;
}

// Segments of the Angular arc: one per 1/96 turn of a division, 1 to 96.
int ArcSegments(double division_angle)
{
    // Five divisions give 96 / 5 = 19.2, rounded up to 20 segments.
    const double segs = std::ceil(96.0 * division_angle / kTwoPi);
    // A NaN fails the comparison and yields 1. The cap of 96 means at most 97 points, exactly what
    // the caller's arrays hold.
    return segs >= 1.0 ? static_cast<int>(std::min(segs, 96.0)) : 1;
}

// The axis mark in layer coordinates; returns its point count, 0 when the shape has none.
int BuildAxisMark(const HudGeo& geo, double* xs, double* ys)
{
    const auto along = [&](int i, double t) {
        xs[i] = geo.center_x + t * geo.axis_x;
        ys[i] = geo.center_y + t * geo.axis_y;
    };
    switch (geo.shape) {
    case GEOMETRY_LINEAR:
        // Same formula as the Linear isolines at levels 0 and 1, so the mark spans them: offset 0
        // and size 200 run from -100 to 100 around the centre.
        along(0, (geo.offset - 0.5) * geo.size);
        along(1, (geo.offset + 0.5) * geo.size);
        return 2;
    case GEOMETRY_POLYGON:
        // With two points the isolines are pairs of parallel lines, and no axis mark is drawn.
        if (geo.points < 3) return 0;
        [[fallthrough]];
    case GEOMETRY_ELLIPSE:
    case GEOMETRY_RECTANGLE:
        // Radii below zero collapse to the centre: offset -0.5 and size 100 give 0 to 50. At
        // offset -1 or less both ends coincide, and DrawOverlay then skips the arrowhead.
        along(0, std::max(0.0, geo.offset * geo.size));
        along(1, std::max(0.0, (geo.offset + 1.0) * geo.size));
        return 2;
    case GEOMETRY_ANGULAR: {
        // HudStrokeIsoline makes its Angular rays at least this long, so the arc always meets the
        // start and end rays.
        const double radius = geo.diagonal * 0.125;
        // Only the sweep and the offset are mirrored, not geo.angle, as in HudStrokeIsoline;
        // otherwise the arc would leave its rays.
        const double turn = geo.counter_clockwise ? -1.0 : 1.0;
        const int segs = ArcSegments(geo.division_angle);
        for (int i = 0; i <= segs; ++i) {
            const double theta =
                geo.angle + turn * (static_cast<double>(i) / segs + geo.offset) * geo.division_angle;
            xs[i] = geo.center_x + radius * std::sin(theta) / geo.pixel_aspect;
            ys[i] = geo.center_y - radius * std::cos(theta);
        }
        return segs + 1;
    }
    default:
        return 0;
    }
}

// The drawing plan. Codes of strokes and markers only cut the plan short; the host never sees them.
void DrawOverlay(PF_InData* in_data, PF_EventExtra* extra, AEGP_SuiteHandler& suites, DRAWBOT_DrawRef drawing_ref,
                 const HudGeo& geo, const StopLevels& stops)
{
    PF_Err err = HudStrokeIsoline(in_data, extra, suites, drawing_ref, &geo, 0.0);
    if (err == PF_Err_NONE) err = HudStrokeIsoline(in_data, extra, suites, drawing_ref, &geo, 1.0);
    // Where each inner colour sits, drawn as the start and end isolines are.
    for (int i = 0; i < stops.count && err == PF_Err_NONE; ++i)
        err = HudStrokeIsoline(in_data, extra, suites, drawing_ref, &geo, stops.level[i]);
    const bool isolines_drawn = err == PF_Err_NONE;

    double xs[kOverlayMaxStrokePoints];
    double ys[kOverlayMaxStrokePoints];
    // With a count of 0 the arrays stay uninitialised, so they are read only inside the block
    // below.
    const int count = isolines_drawn ? BuildAxisMark(geo, xs, ys) : 0;
    if (count >= 2) {
        err = HudStroke(in_data, extra, suites, drawing_ref, xs, ys, count, false);
        const OverlayFramePoint first = OverlayLayerToFrame(in_data, extra, xs[0], ys[0]);
        const OverlayFramePoint tip = OverlayLayerToFrame(in_data, extra, xs[count - 1], ys[count - 1]);
        // The last segment gives the arrow its direction; on the arc this chord stands in for the
        // tangent.
        const OverlayFramePoint before = OverlayLayerToFrame(in_data, extra, xs[count - 2], ys[count - 2]);

        // The arrowhead keeps its screen size: it scales with the theme's vertex size, not the zoom.
        const PF_EffectCustomUIOverlayThemeSuite1* theme = suites.EffectCustomUIOverlayThemeSuite1();
        // The call's code is ignored, so this default holds if nothing is written.
        float vertex_size = 4.0f;
        theme->PF_GetPreferredVertexSize(&vertex_size);
        // The negated test also catches NaN.
        if (!(vertex_size >= 2.0f)) vertex_size = 2.0f;
        const float dx = tip.x - before.x;
        const float dy = tip.y - before.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        // Coinciding points have no direction, and dividing by their distance would give no usable
        // unit vector.
        if (len > 0.001f && err == PF_Err_NONE) {
            const float ux = dx / len;
            const float uy = dy / len;
            const float nx = -uy;
            const float ny = ux;
            const float a = 2.6f * vertex_size;
            const float b = 1.3f * vertex_size;
            // An open stroke from barb to tip to barb. A vertex size of 4 puts the barbs 10.4 back
            // from the tip and 5.2 to either side.
            const float head_xs[3] = {tip.x - a * ux + b * nx, tip.x, tip.x - a * ux - b * nx};
            const float head_ys[3] = {tip.y - a * uy + b * ny, tip.y, tip.y - a * uy - b * ny};
            err = HudStrokeFrame(suites, drawing_ref, head_xs, head_ys, 3, false);
        }
        if (err == PF_Err_NONE) {
            const A_FloatPoint start = {first.x, first.y};
            err = theme->PF_FillVertex(drawing_ref, &start, true);
        }
    }

    const OverlayFramePoint center = OverlayLayerToFrame(in_data, extra, geo.center_x, geo.center_y);
    // Also reached when the shape has no axis mark, so the centre is still shown.
    if (isolines_drawn && err == PF_Err_NONE) {
        const A_FloatPoint c = {center.x, center.y};
        suites.EffectCustomUIOverlayThemeSuite1()->PF_FillVertex(drawing_ref, &c, true);
    }
}

bool IsOverlayDrawEvent(const PF_EventExtra* extra)
{
    // Both the handle and the pointer it holds are tested before w_type is read through them.
    if (!extra || !extra->contextH || !*extra->contextH || extra->e_type != PF_Event_DRAW) return false;
    const PF_WindowType window = (*extra->contextH)->w_type;
    return window == PF_Window_COMP || window == PF_Window_LAYER;
}

}  // namespace

PF_Err HandleEvent(PF_InData* in_data, PF_OutData*, PF_ParamDef* params[], PF_EventExtra* extra)
{
    // Other events return with evt_out_flags untouched, so they are not reported as handled.
    if (!IsOverlayDrawEvent(extra)) return PF_Err_NONE;
    {
        AEGP_SuiteHandler suites(in_data->pica_basicP);
        if (in_data->appl_id != kPremiereApplId) {
            DRAWBOT_DrawRef drawing_ref = nullptr;
            const PF_Err err = suites.EffectCustomUISuite1()->PF_GetDrawingReference(extra->contextH, &drawing_ref);
            if (err == PF_Err_NONE && drawing_ref)
                DrawOverlay(in_data, extra, suites, drawing_ref, BuildHudGeo(in_data, params),
                            InnerStopLevels(params));
        }
    }
    // Set for every accepted draw event, even when Premiere Pro is the host or drawing stopped
    // early.
    extra->evt_out_flags = PF_EO_HANDLED_EVENT;
    return PF_Err_NONE;
}
