// Image buffers the host hands to the effect: 8-bit, 16-bit (full scale 32768) and float ARGB worlds,
// each surrounded by guard bands so that a write outside the pixels is caught after the render.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "hostapi.h"

namespace pilo {

// Bits per channel of a world: 8, 16 or 32 (float).
int BytesPerPixel(int depth);
PF_PixelFormat PixelFormatOf(int depth);
// Throws std::invalid_argument unless depth is 8, 16 or 32.
void CheckDepth(int depth);

// One ARGB pixel on the 0..1 scale of its depth (16-bit: value / 32768), for tests and tools.
struct PixelValue {
    double alpha = 0, red = 0, green = 0, blue = 0;
};

class World {
public:
    // row_padding: extra bytes at the end of every row (a multiple of the channel size), filled with sentinels.
    World(A_long width, A_long height, int depth, A_long row_padding = 0);
    // A world over pixels the caller owns and keeps alive longer than the world: packed rows of rowbytes
    // bytes, no guard bands, the pixels as they are.
    static World Over(std::byte* pixels, A_long width, A_long height, int depth, A_long rowbytes);
    ~World();
    World(World&& other) noexcept;
    World& operator=(World&& other) noexcept;
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world as the effect sees it.
    PF_LayerDef* def() { return &def_; }
    const PF_LayerDef* def() const { return &def_; }
    A_long width() const { return def_.width; }
    A_long height() const { return def_.height; }
    A_long rowbytes() const { return def_.rowbytes; }
    int depth() const { return depth_; }
    PF_PixelFormat format() const { return PixelFormatOf(depth_); }
    int pixel_bytes() const { return BytesPerPixel(depth_); }

    std::byte* row(A_long y) { return base() + static_cast<std::ptrdiff_t>(def_.rowbytes) * y; }
    const std::byte* row(A_long y) const { return base() + static_cast<std::ptrdiff_t>(def_.rowbytes) * y; }
    // Typed access; the pixel type must match the depth.
    template <class Pixel>
    Pixel& at(A_long x, A_long y)
    {
        CheckPixelType(sizeof(Pixel));
        return reinterpret_cast<Pixel*>(row(y))[x];
    }
    template <class Pixel>
    const Pixel& at(A_long x, A_long y) const
    {
        CheckPixelType(sizeof(Pixel));
        return reinterpret_cast<const Pixel*>(row(y))[x];
    }

    // Depth-independent access on the 0..1 scale (writes round to the depth, clamping 8 and 16 bits).
    PixelValue Get(A_long x, A_long y) const;
    void Set(A_long x, A_long y, const PixelValue& value);
    void Fill(const PixelValue& value);

    // Pixel memory equal, padding ignored (float compared bit for bit).
    bool SamePixels(const World& other) const;
    // Copies `source` (same depth) into this world with its pixel (0, 0) at (x, y); clipped.
    void Paste(const World& source, A_long x, A_long y);

    // True while the sentinels before, after and between the rows are untouched.
    bool GuardsIntact() const;

    // The live world whose pixels a PF_LayerDef (or a copy of it) describes, or null.
    static const World* Find(const PF_LayerDef* def);

private:
    World(std::byte* pixels, A_long width, A_long height, int depth, A_long rowbytes);
    // The world as the effect sees it, over pixels at this depth.
    void FillWorldDef(std::byte* pixels, A_long width, A_long height, A_long rowbytes);
    std::byte* base() { return static_cast<std::byte*>(def_.data); }
    const std::byte* base() const { return static_cast<const std::byte*>(def_.data); }
    void CheckPixelType(size_t size) const;
    void Register();
    void Unregister();

    int depth_ = 8;
    A_long row_padding_ = 0;
    size_t storage_size_ = 0;
    std::unique_ptr<std::byte[]> storage_;
    PF_LayerDef def_{};
};

// `count` pixels of row y of `source` from column x on, converted to `depth` into out (packed pixels of that
// depth) exactly as Set(Get()) converts each. Throws std::out_of_range beyond the world.
void ConvertPixels(const World& source, A_long x, A_long y, A_long count, int depth, std::byte* out);

// A copy of `source` at another depth, full scale to full scale with rounding (float clamped to 0..1
// for 8 and 16 bits, NaN giving 0).
World ConvertWorld(const World& source, int depth, A_long row_padding = 0);

}  // namespace pilo
