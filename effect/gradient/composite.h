// Second stage of ComputeOutput: the gradient colour composited over the source pixel.
#pragma once

#include "grad_info.h"
#include "shape_field.h"

// Straight colour without alpha, for the non-separable blend modes.
struct BlendColor {
    double red, green, blue;
};

// Luma with the weights 0.299, 0.587, 0.114.
double Lum(const BlendColor& c);
// Brings a colour whose luma is in range back into [0, 1] along the line to its grey.
BlendColor ClipColor(BlendColor c);
BlendColor SetLum(const BlendColor& c, double l);
BlendColor SetSat(const BlendColor& c, double s);

// Hue, Saturation, Color or Luminosity of gradient e over source c, before mixing by coverage.
BlendColor BlendNonSeparable(const BlendColor& c, const BlendColor& e, int op);

// Composites gradient colour g over the source pixel at (x, y) by the info's blend mode and opacity.
ComputedPixel CompositeOver(double src_red, double src_green, double src_blue, double src_alpha,
                            const GradientColor& g, int x, int y, const GradInfo& info);
