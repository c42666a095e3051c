// The peer: the same frames drawn by cairo / pixman, the 2-D library users would otherwise reach for.
#pragma once

#include <cstdint>
#include <vector>

namespace pilo::bench {

// A premultiplied ARGB32 frame as cairo keeps it (native-endian 32-bit words).
struct PeerFrame {
    int width = 0, height = 0, stride = 0;
    std::vector<uint32_t> pixels;
};

PeerFrame MakePeerFrame(int width, int height);
// Fills the frame with an opaque photographic-looking test image; the same image the effect gets.
void FillTestImage(PeerFrame& frame);

// Each draws one whole frame and returns the seconds it took (setup of the pattern included). size is the
// gradient's length through the frame centre (linear) or its radius (radial), as the effect's Size.
double PeerLinearOver(PeerFrame& frame, double rotation_degrees, double opacity, double size);
double PeerRadial(PeerFrame& frame, double size);
double PeerSoftLight(PeerFrame& frame, double rotation_degrees, double size);
// pixman linear gradient into a PIXMAN_rgba_float destination of width x height.
double PeerLinearFloat(std::vector<float>& rgba, int width, int height, double rotation_degrees, double size);

}  // namespace pilo::bench
