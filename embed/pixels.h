// RGBA8888 frames as frei0r and MLT hand them over (bytes red, green, blue, alpha) to and from the effect's
// 8-bit ARGB worlds (bytes alpha, red, green, blue): one pass, one byte rotation per pixel.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pilo::embed {

// Four bytes in memory order b0 b1 b2 b3 as b3 b0 b1 b2, whatever the machine's byte order.
inline uint32_t LastByteFirst(uint32_t p)
{
    return std::endian::native == std::endian::little ? std::rotl(p, 8) : std::rotr(p, 8);
}

// Four bytes in memory order b0 b1 b2 b3 as b1 b2 b3 b0.
inline uint32_t FirstByteLast(uint32_t p)
{
    return std::endian::native == std::endian::little ? std::rotr(p, 8) : std::rotl(p, 8);
}

// RGBA to ARGB: the alpha byte moves from the last place to the first.
inline void RgbaToArgb(const uint32_t* rgba, std::byte* argb, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = LastByteFirst(rgba[i]);
        std::memcpy(argb + 4 * i, &p, 4);
    }
}

// ARGB to RGBA: the alpha byte moves from the first place to the last.
inline void ArgbToRgba(const std::byte* argb, uint32_t* rgba, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        uint32_t p;
        std::memcpy(&p, argb + 4 * i, 4);
        rgba[i] = FirstByteLast(p);
    }
}

// ARGB to RGBA where the pixels lie.
inline void ArgbToRgbaInPlace(uint32_t* pixels, size_t count)
{
    for (size_t i = 0; i < count; ++i) pixels[i] = FirstByteLast(pixels[i]);
}

}  // namespace pilo::embed
