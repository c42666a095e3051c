// The colour stops of the ramp: Start Color, the inner stops in use and End Color, read from the controls.
#pragma once

#include "common/params.h"
#include "hostapi.h"

// sRGB-encoded colour, channels 0..1.
struct RgbColor {
    double red, green, blue;
};

struct RampStop {
    RgbColor color;   // the colour control's red, green and blue ÷ 255 (its alpha is not used)
    double opacity;   // 0..1: the opacity control ÷ 100
    double position;  // 0..1 along the gradient: the position control ÷ 100, within [0, 1]
};

// In control order: Start (position 0), Stop 2 .. Stop (count - 1), End (position 1).
struct RampStops {
    int count;  // 2..8
    RampStop stop[kMaxStopCount];
};

// Reads Start/End Color and Opacity, Stop Count and the colour, opacity and position of each inner stop in use.
RampStops ReadRampStops(PF_ParamDef* const* params);

// Where a position control's value (percent) sits along the gradient: ÷ 100 within [0, 1], NaN at 0.
double StopPlace(double percent);
