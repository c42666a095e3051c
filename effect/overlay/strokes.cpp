// Stroke primitives of the overlay: frame-space paths, layer-space polylines, clipped lines and isolines.
#include <algorithm>
#include <cmath>
#include <limits>

#include "common/numeric.h"
#include "common/params.h"
#include "overlay/strokes.h"

namespace {

// Layer coordinates beyond this are clamped so that the 16.16 value fits in 32 bits.
constexpr double kOverlayCoordinateLimit = 32000.0;
// Parameter range of a clipped line (a ray uses [0, kOverlayParamLimit]).
constexpr double kOverlayParamLimit = 20000.0;

// 16.16 fixed point of a layer coordinate, clamped first (NaN goes to 0).
PF_Fixed OverlayFixed(double v)
{
    return RoundToFixed(std::clamp(v, -kOverlayCoordinateLimit, kOverlayCoordinateLimit));
}

// How far lines reach beyond the layer, so that their ends stay out of sight.
double OverlayMargin(const PF_InData* in_data)
{
    const double w = in_data->width;
    const double h = in_data->height;
    return std::sqrt(w * w + h * h) * 0.04 + 8.0;
}

// Parameter interval of a line; empty when lo > hi.
struct OverlaySpan {
    double lo;
    double hi;
};

bool IsEmpty(OverlaySpan span)
{
    return span.lo > span.hi;
}

// Narrows the span to the t for which p + t*d lies in [edge_lo, edge_hi] along one axis.
OverlaySpan ClipSpan(OverlaySpan span, double p, double d, double edge_lo, double edge_hi)
{
    if (IsEmpty(span)) return span;
    if (std::fabs(d) < 1e-12) {
        if (p < edge_lo || p > edge_hi)
            return {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
        return span;
    }
    const double t1 = (edge_lo - p) / d;
    const double t2 = (edge_hi - p) / d;
    return {std::max(span.lo, std::min(t1, t2)), std::min(span.hi, std::max(t1, t2))};
}

// The span of p + t*d inside the layer widened by the margin, starting from `span`.
OverlaySpan ClipToExpandedLayer(const PF_InData* in_data, OverlaySpan span, double px, double py, double dx, double dy)
{
    const double m = OverlayMargin(in_data);
    span = ClipSpan(span, px, dx, -m, in_data->width + m);
    return ClipSpan(span, py, dy, -m, in_data->height + m);
}

}  // namespace

OverlayFramePoint OverlayLayerToFrame(const PF_InData* in_data, PF_EventExtra* extra, double x, double y)
{
    PF_FixedPoint pt = {OverlayFixed(x), OverlayFixed(y)};
    // The callbacks' codes are ignored: the point is used as they left it.
    if ((*extra->contextH)->w_type == PF_Window_COMP && extra->cbs.layer_to_comp)
        extra->cbs.layer_to_comp(extra->cbs.refcon, extra->contextH, in_data->current_time,
                                 static_cast<A_long>(in_data->time_scale), &pt);
    if (extra->cbs.source_to_frame) extra->cbs.source_to_frame(extra->cbs.refcon, extra->contextH, &pt);
    return {static_cast<float>(FixedToDouble(pt.x)), static_cast<float>(FixedToDouble(pt.y))};
}

PF_Err HudStrokeFrame(AEGP_SuiteHandler& suites, DRAWBOT_DrawRef drawing_ref, const float* xs, const float* ys,
                      int count, bool closed)
{
    // Every suite is acquired before the path exists, so a missing one cannot strand the path.
    const DRAWBOT_DrawbotSuite1* drawbot = suites.DrawbotSuite1();
    const DRAWBOT_SupplierSuite1* supplier_suite = suites.SupplierSuite1();
    const DRAWBOT_PathSuite1* path_suite = suites.PathSuite1();
    const PF_EffectCustomUIOverlayThemeSuite1* theme = suites.EffectCustomUIOverlayThemeSuite1();

    DRAWBOT_SupplierRef supplier = nullptr;
    PF_Err err = drawbot->GetSupplier(drawing_ref, &supplier);
    if (err != PF_Err_NONE || !supplier) return err;
    DRAWBOT_PathRef path = nullptr;
    err = supplier_suite->NewPath(supplier, &path);
    if (err != PF_Err_NONE || !path) return err;

    err = path_suite->MoveTo(path, xs[0], ys[0]);
    for (int i = 1; i < count && err == PF_Err_NONE; ++i) err = path_suite->LineTo(path, xs[i], ys[i]);
    if (closed && err == PF_Err_NONE) err = path_suite->Close(path);
    // The theme supplies colour, width and shadow.
    if (err == PF_Err_NONE) err = theme->PF_StrokePath(drawing_ref, path, true);
    supplier_suite->ReleaseObject(path);
    return err;
}

PF_Err HudStroke(PF_InData* in_data, PF_EventExtra* extra, AEGP_SuiteHandler& suites, DRAWBOT_DrawRef drawing_ref,
                 const double* xs, const double* ys, int count, bool closed)
{
    if (count < 2) return PF_Err_NONE;
    const int n = std::min(count, kOverlayMaxStrokePoints);
    float frame_xs[100];
    float frame_ys[100];
    for (int i = 0; i < n; ++i) {
        const OverlayFramePoint p = OverlayLayerToFrame(in_data, extra, xs[i], ys[i]);
        frame_xs[i] = p.x;
        frame_ys[i] = p.y;
    }
    return HudStrokeFrame(suites, drawing_ref, frame_xs, frame_ys, n, closed);
}

PF_Err HudStrokeLine(PF_InData* in_data, PF_EventExtra* extra, AEGP_SuiteHandler& suites,
                     DRAWBOT_DrawRef drawing_ref, double anchor_x, double anchor_y, double direction_x,
                     double direction_y)
{
    const double m = OverlayMargin(in_data);
    OverlaySpan span = ClipToExpandedLayer(in_data, {-kOverlayParamLimit, kOverlayParamLimit}, anchor_x, anchor_y,
                                       direction_x, direction_y);
    // Always reach at least m to both sides of the anchor, even when the line misses the layer.
    if (IsEmpty(span))
        span = {-m, m};
    else
        span = {std::min(span.lo, -m), std::max(span.hi, m)};
    const double xs[2] = {anchor_x + span.lo * direction_x, anchor_x + span.hi * direction_x};
    const double ys[2] = {anchor_y + span.lo * direction_y, anchor_y + span.hi * direction_y};
    return HudStroke(in_data, extra, suites, drawing_ref, xs, ys, 2, false);
}

PF_Err HudStrokeIsoline(PF_InData* in_data, PF_EventExtra* extra, AEGP_SuiteHandler& suites,
                        DRAWBOT_DrawRef drawing_ref, const HudGeo* geo, double level)
{
    const double cx = geo->center_x;
    const double cy = geo->center_y;
    const double ux = geo->axis_x;
    const double uy = geo->axis_y;
    const double vx = geo->cross_x;
    const double vy = geo->cross_y;

    if (geo->shape == GEOMETRY_LINEAR) {
        const double t = (level - 0.5 + geo->offset) * geo->size;
        return HudStrokeLine(in_data, extra, suites, drawing_ref, cx + t * ux, cy + t * uy, vx, vy);
    }

    if (geo->shape == GEOMETRY_ANGULAR) {
        double a = (level + geo->offset) * geo->division_angle;
        if (geo->counter_clockwise) a = -a;
        const double theta = a + geo->angle;
        const double dx = std::sin(theta) / geo->pixel_aspect;
        const double dy = -std::cos(theta);
        // A ray never extends behind the centre.
        const OverlaySpan span = ClipToExpandedLayer(in_data, {0.0, kOverlayParamLimit}, cx, cy, dx, dy);
        double length = IsEmpty(span) ? 0.0 : span.hi;
        length = std::max({length, OverlayMargin(in_data), geo->diagonal * 0.125});
        const double xs[2] = {cx, cx + length * dx};
        const double ys[2] = {cy, cy + length * dy};
        return HudStroke(in_data, extra, suites, drawing_ref, xs, ys, 2, false);
    }

    const double r = (level + geo->offset) * geo->size;
    if (!(r > 1e-6)) return PF_Err_NONE;
    double xs[98];
    double ys[98];

    switch (geo->shape) {
    case GEOMETRY_RECTANGLE: {
        const double k = geo->aspect * r;
        const double su[4] = {r, r, -r, -r};
        const double sv[4] = {k, -k, -k, k};
        for (int i = 0; i < 4; ++i) {
            xs[i] = cx + su[i] * ux + sv[i] * vx;
            ys[i] = cy + su[i] * uy + sv[i] * vy;
        }
        return HudStroke(in_data, extra, suites, drawing_ref, xs, ys, 4, true);
    }
    case GEOMETRY_ELLIPSE: {
        const double k = geo->aspect * r;
        for (int i = 0; i < 96; ++i) {
            const double phi = i * kTwoPi / 96.0;
            const double along = r * std::cos(phi);
            const double across = k * std::sin(phi);
            xs[i] = cx + along * ux + across * vx;
            ys[i] = cy + along * uy + across * vy;
        }
        return HudStroke(in_data, extra, suites, drawing_ref, xs, ys, 96, true);
    }
    case GEOMETRY_POLYGON: {
        const A_long n = geo->points;
        if (n == 2) {
            const PF_Err err = HudStrokeLine(in_data, extra, suites, drawing_ref, cx + r * vx, cy + r * vy, ux, uy);
            if (err != PF_Err_NONE) return err;
            return HudStrokeLine(in_data, extra, suites, drawing_ref, cx - r * vx, cy - r * vy, ux, uy);
        }
        if (n < 2) return PF_Err_NONE;
        // A regular polygon with vertex 0 on the axis; the aspect ratio does not apply.
        const int count = static_cast<int>(std::min<A_long>(n, kOverlayMaxStrokePoints));
        for (int i = 0; i < count; ++i) {
            const double theta = geo->angle + i * kTwoPi / n;
            xs[i] = cx + r * std::sin(theta) / geo->pixel_aspect;
            ys[i] = cy - r * std::cos(theta);
        }
        return HudStroke(in_data, extra, suites, drawing_ref, xs, ys, count, true);
    }
    default:
        return PF_Err_NONE;
    }
}
