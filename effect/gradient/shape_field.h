// First stage of ComputeOutput: pixel position -> raw gradient position t -> folded, eased,
// looked-up and edge-smoothed gradient colour. Each step is one small pure function.
#pragma once

#include "grad_info.h"

// Raw gradient position and how fast it changes per pixel (used only to smooth jumps).
struct ShapeSample {
    double t;
    double rate;
};

// Straight gradient colour and opacity before compositing.
struct GradientColor {
    double red, green, blue, alpha;
};

// Nearest jump of the folded gradient: distance in units of t and the folded value beyond it.
struct GradientJump {
    bool exists;
    double distance;
    double far_value;
};

// Square root taken in single precision (correctly rounded) and widened back; 0 below 1e-300.
double SqrtSingle(double v);

// atan2(dx, -dy) by a fast odd polynomial: 0 up, π/2 right, ±π down, negative on the left.
double DirectionAngle(double dx, double dy);

// One field per shape. u, v are the axis and cross coordinates; dx, dy the offset from the centre.
ShapeSample LinearField(double u, const GradInfo& info);
ShapeSample EllipseField(double u, double v, const GradInfo& info);
ShapeSample RectangleField(double u, double v, const GradInfo& info);
ShapeSample PolygonField(double dx, double dy, double v, const GradInfo& info);
ShapeSample AngularField(double dx, double dy, const GradInfo& info);

// The field of info.shape at the centre of pixel (x, y).
ShapeSample ShapeFieldAt(int x, int y, const GradInfo& info);

// Repeat mode: t folded into [0, 1].
double RepeatPosition(double t, int repeat);

// Falloff curve, then clamped to [0, 1] (a NaN stays NaN; RampIndex copes with it).
double ApplyFalloff(double p, int falloff);

// Lower ramp index for pos = q × 1024: always within 0..1023, whatever pos is (NaN, ±inf included).
int RampIndex(double pos);

// Ramp colour at q in [0, 1], interpolated between neighbouring entries.
GradientColor LookupRamp(double q, const GradInfo& info);

// Folded value just before the Angular seam, where t wraps from divisions to 0.
double SeamValue(double divisions, int repeat);

GradientJump NearestJump(double t, const GradInfo& info);

// Blends a colour within half a pixel of a jump with the colour beyond it (one-pixel box filter).
GradientColor SmoothJump(const GradientColor& own, const ShapeSample& sample, const GradInfo& info);

// The whole first stage for pixel (x, y).
GradientColor GradientColorAt(int x, int y, const GradInfo& info);
