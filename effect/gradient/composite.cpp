// Compositing: the non-separable blend modes and the dither noise out of line.
#include "gradient/composite.h"

#include <algorithm>
#include <cmath>

namespace {

double Sat(const BlendColor& c)
{
    return std::max({c.red, c.green, c.blue}) - std::min({c.red, c.green, c.blue});
}

}  // namespace

double Lum(const BlendColor& c)
{
    return 0.299 * c.red + 0.587 * c.green + 0.114 * c.blue;
}

// Both branches scale each channel's distance from the luma l by one factor, so l stays put while
// the outlying channel lands on 0 or 1. With l in [0, 1] the divisors l - n and x - l are positive
// where they are used.
BlendColor ClipColor(BlendColor c)
{
    const double l = Lum(c);
    const double n = std::min({c.red, c.green, c.blue});
    const double x = std::max({c.red, c.green, c.blue});
    if (n < 0.0) {
        c.red = l + (c.red - l) * l / (l - n);
        c.green = l + (c.green - l) * l / (l - n);
        c.blue = l + (c.blue - l) * l / (l - n);
    }
    if (x > 1.0) {
        c.red = l + (c.red - l) * (1.0 - l) / (x - l);
        c.green = l + (c.green - l) * (1.0 - l) / (x - l);
        c.blue = l + (c.blue - l) * (1.0 - l) / (x - l);
    }
    return c;
}

BlendColor SetLum(const BlendColor& c, double l)
{
    // The luma weights sum to 1, so adding d to each channel moves the luma by exactly d;
    // ClipColor then pulls in channels pushed out of range.
    const double d = l - Lum(c);
    return ClipColor({c.red + d, c.green + d, c.blue + d});
}

// Stretches the channels so that the smallest is 0 and the largest is s: {0.2, 0.8, 0.5} with s =
// 0.3 gives {0, 0.3, 0.15}.
BlendColor SetSat(const BlendColor& c, double s)
{
    double ch[3] = {c.red, c.green, c.blue};
    // Ties go to the earlier channel for the maximum and the later one for the minimum, so the
    // result never depends on anything but the values.
    int hi = 0;
    for (int i = 1; i < 3; ++i)
        if (ch[i] > ch[hi])
            hi = i;
    // Starting on a channel other than hi keeps lo and hi distinct even for a grey, which the
    // index sum for mid relies on.
    int lo = hi == 0 ? 1 : 0;
    for (int i = 0; i < 3; ++i)
        if (i != hi && ch[i] <= ch[lo])
            lo = i;
    const int mid = 3 - hi - lo;
    if (ch[hi] > ch[lo]) {
        // The middle channel comes first because it still needs the old maximum.
        ch[mid] = (ch[mid] - ch[lo]) * s / (ch[hi] - ch[lo]);
        ch[hi] = s;
    } else {
        ch[mid] = 0.0;
        ch[hi] = 0.0;
    }
    ch[lo] = 0.0;
    return {ch[0], ch[1], ch[2]};
}

BlendColor BlendNonSeparable(const BlendColor& c, const BlendColor& e, int op)
{
    switch (op) {
    case BLEND_OP_HUE:
        return SetLum(SetSat(e, Sat(c)), Lum(c));
    case BLEND_OP_SATURATION:
        return SetLum(SetSat(c, Sat(e)), Lum(c));
    case BLEND_OP_COLOR:
        return SetLum(e, Lum(c));
    default:  // Luminosity
        return SetLum(c, Lum(e));
    }
}
