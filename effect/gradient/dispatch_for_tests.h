// Run-time dispatch for tests, benchmarks and fuzzers: each function takes the render's shape, repeat
// mode and compositing from the GradInfo it is given, call by call, and runs the same templated instance the
// pixel workers pick once per render (ShapeFieldOf, NearestJumpOf, SmoothJumpOf, GradientColorOf,
// CompositeOf, BlendChannel). Not for per-pixel code, which must not switch on those choices per pixel.
#pragma once

#include "gradient/composite.h"
#include "gradient/grad_info.h"
#include "gradient/shape_field.h"
#include "gradient/walk.h"

// The field of info.shape at the centre of pixel (x, y).
ShapeSample ShapeSampleAt(int x, int y, const GradInfo& info);

GradientJump NearestJump(double t, const GradInfo& info);

GradientColor SmoothJump(const GradientColor& own, const ShapeSample& sample, const GradInfo& info);

// The whole first stage for pixel (x, y).
GradientColor GradientColorAt(int x, int y, const GradInfo& info);

// One channel of a separable blend: c source, e gradient, op a BLEND_OP_ value, k coverage.
double ApplyBlend(double c, double e, int op, double k);

// Composites gradient colour g over the source pixel at (x, y) by the info's blend mode and opacity.
ComputedPixel CompositeOver(double src_red, double src_green, double src_blue, double src_alpha,
                            const GradientColor& g, int x, int y, const GradInfo& info);

// The gradient at pixel (x, y) composited over the source pixel (channels on the 0..1 scale).
// Pure: reads info and its arguments only; no allocation, no exception, no host call.
ComputedPixel ComputeOutput(double src_red, double src_green, double src_blue, double src_alpha, int x, int y,
                            const GradInfo* info);
