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

// Each draws one whole frame and returns the seconds it took (setup of the pattern included).
double PeerLinearOver(PeerFrame& frame, double rotation_degrees, double opacity);
double PeerRadial(PeerFrame& frame);
double PeerSoftLight(PeerFrame& frame, double rotation_degrees);
// pixman linear gradient into a PIXMAN_rgba_float destination of width x height.
double PeerLinearFloat(std::vector<float>& rgba, int width, int height, double rotation_degrees);

}  // namespace pilo::bench
