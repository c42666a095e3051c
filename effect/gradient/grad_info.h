// The gradient description of one render and the per-pixel evaluation that reads it.
#pragma once

#include <cstdint>

#include "common/popups.h"
#include "hostapi.h"

// Intervals of the colour ramp; the ramp holds RAMP_STEPS + 1 entries, the last being the end colour.
constexpr int RAMP_STEPS = 1024;

// 8-bit output channel for each 8-bit source channel value, where every pixel sees the same gradient
// colour and the blend treats each channel on its own.
struct FlatRegion8 {
    A_u_char red[256], green[256], blue[256], alpha[256];
};

// Everything one render needs to evaluate any pixel. Created zero-filled, filled by BuildGradInfo,
// completed by the smart render (source world, dither offsets, centre shifted to the output buffer),
// then only read while the pixels are computed.
struct GradInfo {
    int32_t shape;              // Gradient Geometry popup value; anything but 2..5 is Linear
    double center_x, center_y;  // pixels, in the iterated buffer's coordinates
    double pixel_aspect;        // width ÷ height of a pixel as shown: a column's offset counts this many rows
    double angle;               // radians; 0 points up, positive turns clockwise on screen
    double cos_angle, sin_angle;
    double size;                // pixels, at least 0.01
    double offset;              // gradient units (Angular: divisions)
    double divisions;           // Angular: 1..512; 1 otherwise
    double division_angle;      // 2π ÷ divisions
    int32_t points;             // Polygon corners; 2 otherwise
    double half_sector;         // π ÷ points
    double cos_half_sector;     // Polygon only; 0 otherwise
    double aspect;              // cross-axis ÷ axis extent (Ellipse, Rectangle); 1 otherwise
    int32_t counter_clockwise;  // Angular only
    int32_t falloff;
    int32_t repeat;
    int32_t blend_kind;
    int32_t blend_op;
    double blend_opacity;       // 0..1
    int32_t dither;             // 8-bit output dither on
    int32_t dither_seed;        // used as unsigned 32-bit
    int32_t has_source_world;
    PF_LayerDef* source_world;  // borrowed from the smart render
    int32_t source_origin_x, source_origin_y;
    int32_t source_width, source_height;
    int32_t dither_offset_x, dither_offset_y;
    double ramp_red[RAMP_STEPS + 1];
    double ramp_green[RAMP_STEPS + 1];
    double ramp_blue[RAMP_STEPS + 1];
    double ramp_alpha[RAMP_STEPS + 1];

    // Per-render constants taken from the fields above by DeriveRenderConstants, so that the
    // per-pixel path divides only by what varies from pixel to pixel. Same operations, same values.
    double inv_size;      // 1 ÷ size
    double min_aspect;    // max(aspect, 1e-9)
    double cross_rate;    // (1 ÷ min_aspect) ÷ size
    double polygon_rate;  // (1 ÷ cos_half_sector) ÷ size
    double offset_angle;  // offset × division_angle
    double seam_value;    // Angular: folded value just before t wraps from divisions to 0

    // The ramp once more, one row per interval for the lookup: red, green, blue, alpha at the interval's
    // start, then the four differences to its end (ramp_x[i + 1] - ramp_x[i], the same subtractions).
    double ramp_steps[RAMP_STEPS][8];

    // Set by IteratePixels for 8-bit renders whose gradient lies flat beyond both ends (see
    // HasFlatRegions): output channels by source channel value before the start (t < 0, index 0) and
    // beyond the end (t > 1, index 1), computed by the per-pixel functions themselves. 0 otherwise.
    int32_t has_flat_regions;
    FlatRegion8 flat_regions[2];

    // Set by IteratePixels: how many pixels the row workers compute side by side, the widest vector lanes this
    // processor offers (render/pixel_workers.h). 0 until then, taken as 2.
    int32_t lanes;
};

// Straight colour and alpha of one output pixel (V double; Lanes2 for a pixel pair); alpha 0 or less means
// transparent black.
template <class V = double>
struct ComputedPixelIn {
    V red, green, blue, alpha;
};
using ComputedPixel = ComputedPixelIn<>;

// Fills every field but the source-world fields and the dither offsets from the parameter values
// at the render's time. Reads params[PARAM_GEOMETRY] through params[PARAM_DITHER_SEED] (not the topics
// and the button) and the colour stops' controls (Stop Count and those of the inner stops in use), all of
// which must be non-null: a render whose checkouts failed does not call this.
// Reads current_time, time_scale, output_origin_x/y, downsample_x and pixel_aspect_ratio of in_data. Calls no host function.
void BuildGradInfo(PF_InData* in_data, PF_ParamDef** params, GradInfo& info);

// Recomputes the derived per-render constants; BuildGradInfo ends with it. Call it again after
// changing size, aspect, cos_half_sector, offset, divisions, division_angle, repeat or the ramp by hand.
void DeriveRenderConstants(GradInfo& info);
