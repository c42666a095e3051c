// Frames to and from image files through OpenImageIO. Worlds hold straight (unassociated) alpha; files hold
// what their format promises: PNG straight, EXR premultiplied (associated) unless asked otherwise, TIFF
// straight unless asked otherwise, with its ExtraSamples tag saying which. Values are sRGB-encoded, and
// EXR and TIFF files are tagged so. A file read with premultiplied alpha is made straight.
//
// 8-bit values and floats cross unchanged. A 16-bit world value w (full scale 32768) is written as
// round(w × 65535 ÷ 32768) and a 16-bit file value f read as round(f × 32768 ÷ 65535), so a 16-bit frame
// survives a write and a read bit for bit. A file of another depth than the world is converted full
// scale to full scale with rounding.
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "render/world.h"

namespace pilo::cli {

// Input images: a regular file (never a device or a pipe) of at most 65535x65535 pixels. Colour comes
// from the channels named R, G, B (or Y, grey), else from the first channels that are neither alpha nor
// depth; alpha only from a channel the file marks as alpha (opaque otherwise). An image without a colour
// channel is refused.
struct ImageInfo {
    int width = 0, height = 0;
};
// The size of the image, once the file is known to be one the reader takes. Throws std::runtime_error.
ImageInfo ReadImageInfo(const std::string& path);
// Bytes an image of this size takes while ReadImage reads it, before any resize.
inline double ImageReadBytes(const ImageInfo& info)
{
    return static_cast<double>(info.width) * info.height * 4 * sizeof(float);
}

// Told how many of a resize's parts are done, of how many.
using ResizeProgress = std::function<void(int done, int parts)>;

// Reads an image into a world of `depth`; resized (filtered) to `size` when given and different, in parts, each
// reported to `progress`. Throws std::runtime_error with a readable message when the file cannot be read.
World ReadImage(const std::string& path, int depth, std::optional<std::pair<A_long, A_long>> size = std::nullopt,
                const ResizeProgress& progress = {});

// Filter taps a resize from `from` to `to` reads, roughly: what its time goes with.
inline double ResizeWork(const ImageInfo& from, int to_width, int to_height)
{
    const double across = std::max(1.0, static_cast<double>(from.width) / to_width);
    const double down = std::max(1.0, static_cast<double>(from.height) / to_height);
    return static_cast<double>(to_width) * to_height * across * down;
}

// How alpha is stored in EXR and TIFF files; PNG is always straight.
enum class AlphaMode { kFormatDefault, kStraight, kPremultiplied };

// The file's bytes, by the name's extension: .png (8 or 16 bits), .exr (32-bit float channels),
// .tif/.tiff (the world's depth). Throws std::runtime_error naming `path` when it cannot be encoded.
std::string EncodeImage(const World& frame, const std::string& path, AlphaMode alpha = AlphaMode::kFormatDefault);
// Encodes and writes the file whole (see base/file_output.h).
void WriteImage(const World& frame, const std::string& path, AlphaMode alpha = AlphaMode::kFormatDefault);

// Throws std::runtime_error unless WriteImage can write a frame of `depth` under this name.
void CheckWritable(const std::string& path, int depth);

// 16-bit file value <-> 16-bit world value.
A_u_short WorldFrom16BitFile(unsigned file_value);
unsigned FileFrom16BitWorld(A_u_short world_value);

}  // namespace pilo::cli
