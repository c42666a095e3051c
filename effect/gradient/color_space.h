// Colour spaces of the ramp: sRGB transfer, Lab, HCL, HSV, Oklab and OkLCh, and the ramp fill.
// Run once per render (at most 1025 conversions), never per pixel.
#pragma once

#include "gradient/grad_info.h"
#include "gradient/stops.h"

// Hue in turns [0, 1), saturation and value 0..1.
struct HsvColor {
    double hue, saturation, value;
};

// sRGB-encoded colour (0..1) to CIE Lab (D65) and back; LabToSrgb clamps to [0, 1].
void SrgbToLab(double r, double g, double b, double* L, double* a, double* b_out);
void LabToSrgb(double L, double a, double b, double* r, double* g, double* b_out);

// Gradient position of ramp entry i (i ÷ 1024) and the straight blend used for every channel.
inline double RampFraction(int i)
{
    return i * 0.0009765625;
}
inline double Lerp(double start, double end, double k)
{
    return start + k * (end - start);
}

// Oklab: perceptual lightness L (0..1) and the opponent axes a (green-red) and b (blue-yellow).
struct OklabColor {
    double L, a, b;
};

// An OkLCh ramp between two Oklab colours: lightness and chroma from start to end, the hue from hue_start
// over hue_step radians (the shorter arc, in (-pi, pi]). An achromatic end has chroma 0 and the other
// end's hue; two achromatic ends change lightness alone.
struct OklchPath {
    double l_start, l_end;
    double c_start, c_end;
    double hue_start, hue_step;
};

double SrgbDecode(double x);
// Negative values become 0 first; no upper clamp.
double SrgbEncode(double v);
// Every channel decoded; every channel encoded, then clamped to [0, 1] (out-of-gamut colours clip).
RgbColor SrgbDecode(const RgbColor& c);
RgbColor SrgbEncodeClamped(const RgbColor& linear);

OklabColor LinearSrgbToOklab(const RgbColor& linear);
// Linear sRGB, unclamped: out-of-gamut colours come back outside [0, 1].
RgbColor OklabToLinearSrgb(const OklabColor& c);
OklchPath PlanOklchPath(const OklabColor& start, const OklabColor& end);

HsvColor RgbToHsv(const RgbColor& c);
// h in turns (any value), s and v 0..1.
RgbColor HsvToRgb(double h, double s, double v);

// Hue travelled from h0 to h1: in [0, 1) clockwise, in [-1, 0) counter-clockwise (equal hues: a full turn).
double HsvHueStep(double h0, double h1, bool counter_clockwise);

// Fills ramp_red/green/blue/alpha[0..RAMP_STEPS] of info from the stops, in the space chosen by the
// Interpolation popup value (anything but 2..8 interpolates the encoded values). The stops are ordered by
// position (ties keep control order); each pair of neighbours at different positions Pa < Pb is a segment,
// and entry i (K = i / 1024) comes from the last segment with Pa <= K, at u = (K - Pa) / (Pb - Pa), its
// colours interpolated as a two-colour ramp is at K and its opacities linearly. Where inner stops share the
// end's position, the last entry is End's own colour and opacity. Two stops: the two-colour ramp.
void FillColorRamp(const RampStops& stops, int interpolation, GradInfo& info);
