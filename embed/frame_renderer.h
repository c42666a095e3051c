// Renders RGBA8888 frames through one host instance of the linked-in effect: the layer's size and
// downsampling, and the smart render into the caller's frame, over the output frame itself or, when the frame
// is both input and output, over a world that the thread rendering shares with every other renderer it runs
// (ScratchLayer); either way a renderer between frames holds no frame-sized memory, however many filters a
// program makes. Not shared between threads: a caller renders concurrently with several.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/host.h"
#include "render/world.h"

namespace pilo::embed {

// What one frame came to.
struct FrameOutcome {
    bool rendered = false;  // false: the frame passed unchanged
    std::string problem;    // what went wrong, empty when all went well
};

class FrameRenderer {
public:
    // A host instance of the set-up effect: its parameter values start as the set-up host's.
    explicit FrameRenderer(const Host& set_up);

    Host& host() { return *host_; }
    const Host& host() const { return *host_; }

    // The layer is width × height (the size values are given in); frames come at the downsample factors, at
    // the size the host gives the layer at that downsampling. Throws std::invalid_argument when the frame
    // size cannot be rendered.
    void SetLayer(A_long width, A_long height, PF_RationalScale downsample_x = {1, 1},
                  PF_RationalScale downsample_y = {1, 1});
    A_long frame_width() const { return frame_width_; }
    A_long frame_height() const { return frame_height_; }

    // One frame at `seconds` (see UsableSeconds); `in` and `out` hold frame_width × frame_height pixels and
    // may be the same buffer, but do not otherwise overlap. The effect renders into `out` itself. A frame that
    // cannot be rendered, for whatever reason (the host's own work throwing among them), passes unchanged.
    FrameOutcome Render(double seconds, const uint32_t* in, uint32_t* out) noexcept;

private:
    std::unique_ptr<Host> host_;
    A_long frame_width_ = 0, frame_height_ = 0;
};

// The world a frame that is both input and output is converted into for the effect: one per thread, taken for
// the frame and given back after it, kept while the next frame on the thread has the same size. A frame rendered
// on a thread whose world is out (one frame within another) gets one of its own.
class ScratchLayer {
public:
    // Throws std::bad_alloc when the world cannot be made.
    ScratchLayer(A_long width, A_long height);
    ~ScratchLayer();
    ScratchLayer(const ScratchLayer&) = delete;
    ScratchLayer& operator=(const ScratchLayer&) = delete;
    World& operator*() { return *world_; }
    World* operator->() { return &*world_; }

private:
    std::unique_ptr<World> world_;
};

}  // namespace pilo::embed
