// Paints an overlay recording over an 8-bit frame the way the host's theme shows it: anti-aliased strokes and
// square vertex markers in the theme colour, over a soft drop shadow.
#pragma once

#include <cstdint>

#include "overlay/overlay.h"

namespace pilo {

struct OverlayTheme {
    double red = 0.98, green = 0.84, blue = 0.30;  // strokes and markers
    double stroke_width = 1.5;                     // frame pixels
    double shadow_alpha = 0.8;
    double shadow_offset = 1.0;                    // frame pixels, right and down
    int shadow_blur = 2;                           // box-blur radius in frame pixels
};

// `pixels` holds height rows of width pixels, rowbytes apart; each pixel is four bytes alpha, red, green, blue
// (PF_Pixel8 order), straight. Frame coordinate (0, 0) is the top-left corner of the first pixel.
// Throws std::invalid_argument for a size or row stride that does not fit.
void RasterizeOverlay(const OverlayRecording& recording, uint8_t* pixels, int width, int height, int rowbytes,
                      const OverlayTheme& theme = {});

}  // namespace pilo
