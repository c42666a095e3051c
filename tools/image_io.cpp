#include "image_io.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>
#include <OpenImageIO/imageio.h>

namespace pilo::cli {

namespace {

using OIIO::TypeDesc;

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Pixels as read from a file: interleaved RGBA in one of three formats.
struct RgbaPixels {
    int width = 0, height = 0;
    TypeDesc format = TypeDesc::UINT8;
    std::vector<unsigned char> bytes;
    template <class T>
    const T* data() const
    {
        return reinterpret_cast<const T*>(bytes.data());
    }
};

double Unit(const RgbaPixels& pixels, size_t index)
{
    if (pixels.format == TypeDesc::UINT8) return pixels.data<uint8_t>()[index] / 255.0;
    if (pixels.format == TypeDesc::UINT16) return pixels.data<uint16_t>()[index] / 65535.0;
    return pixels.data<float>()[index];
}

// Channel i of an RGBA quadruple, spread from the file's channel layout.
RgbaPixels ReadRgba(const std::string& path)
{
    OIIO::ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    auto input = OIIO::ImageInput::open(path, &config);
    if (!input) throw std::runtime_error("cannot read image '" + path + "': " + OIIO::geterror());
    const OIIO::ImageSpec spec = input->spec();
    if (spec.width <= 0 || spec.height <= 0 || spec.nchannels < 1)
        throw std::runtime_error("image '" + path + "' has no pixels");
    if (spec.width > 65535 || spec.height > 65535) throw std::runtime_error("image '" + path + "' is too large");
    RgbaPixels out;
    out.width = spec.width;
    out.height = spec.height;
    const TypeDesc file_format = spec.format;
    out.format = file_format == TypeDesc::UINT8    ? TypeDesc(TypeDesc::UINT8)
                 : (file_format == TypeDesc::UINT16) ? TypeDesc(TypeDesc::UINT16)
                                                     : TypeDesc(TypeDesc::FLOAT);
    const int nc = spec.nchannels;
    const size_t count = static_cast<size_t>(spec.width) * static_cast<size_t>(spec.height);
    std::vector<unsigned char> raw(count * static_cast<size_t>(nc) * out.format.size());
    if (!input->read_image(0, 0, 0, nc, out.format, raw.data()))
        throw std::runtime_error("cannot read image '" + path + "': " + input->geterror());
    input->close();

    // Grey, grey + alpha, RGB or RGBA (further channels ignored); alpha opaque when absent.
    const int alpha = spec.alpha_channel >= 0 ? spec.alpha_channel : (nc == 2 ? 1 : nc >= 4 ? 3 : -1);
    const int rgb[3] = {0, nc >= 3 ? 1 : 0, nc >= 3 ? 2 : 0};
    const size_t size = out.format.size();
    out.bytes.resize(count * 4 * size);
    std::vector<unsigned char> opaque(size);
    if (out.format == TypeDesc::UINT8) opaque[0] = 255;
    if (out.format == TypeDesc::UINT16) *reinterpret_cast<uint16_t*>(opaque.data()) = 65535;
    if (out.format == TypeDesc::FLOAT) *reinterpret_cast<float*>(opaque.data()) = 1.0f;
    for (size_t p = 0; p < count; ++p) {
        unsigned char* dst = out.bytes.data() + p * 4 * size;
        const unsigned char* src = raw.data() + p * static_cast<size_t>(nc) * size;
        for (int c = 0; c < 3; ++c) std::copy_n(src + static_cast<size_t>(rgb[c]) * size, size, dst + c * size);
        if (alpha >= 0)
            std::copy_n(src + static_cast<size_t>(alpha) * size, size, dst + 3 * size);
        else
            std::copy_n(opaque.data(), size, dst + 3 * size);
    }
    return out;
}

World ToWorld(const RgbaPixels& pixels, int depth)
{
    World world(pixels.width, pixels.height, depth);
    const bool exact8 = depth == 8 && pixels.format == TypeDesc::UINT8;
    const bool exact16 = depth == 16 && pixels.format == TypeDesc::UINT16;
    const bool exact32 = depth == 32 && pixels.format == TypeDesc::FLOAT;
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(pixels.width) + static_cast<size_t>(x)) * 4;
            if (exact8) {
                const uint8_t* s = pixels.data<uint8_t>() + i;
                world.at<PF_Pixel>(x, y) = PF_Pixel{s[3], s[0], s[1], s[2]};
            } else if (exact16) {
                const uint16_t* s = pixels.data<uint16_t>() + i;
                world.at<PF_Pixel16>(x, y) = PF_Pixel16{WorldFrom16BitFile(s[3]), WorldFrom16BitFile(s[0]),
                                                        WorldFrom16BitFile(s[1]), WorldFrom16BitFile(s[2])};
            } else if (exact32) {
                const float* s = pixels.data<float>() + i;
                world.at<PF_PixelFloat>(x, y) = PF_PixelFloat{s[3], s[0], s[1], s[2]};
            } else {
                world.Set(x, y, PixelValue{Unit(pixels, i + 3), Unit(pixels, i), Unit(pixels, i + 1), Unit(pixels, i + 2)});
            }
        }
    }
    return world;
}

RgbaPixels Resized(const RgbaPixels& pixels, int width, int height)
{
    OIIO::ImageSpec spec(pixels.width, pixels.height, 4, pixels.format);
    spec.attribute("oiio:UnassociatedAlpha", 1);
    OIIO::ImageBuf source(spec, const_cast<unsigned char*>(pixels.bytes.data()));
    OIIO::ImageBuf resized = OIIO::ImageBufAlgo::resize(source, "", 0, OIIO::ROI(0, width, 0, height, 0, 1, 0, 4));
    if (resized.has_error()) throw std::runtime_error("cannot resize the input: " + resized.geterror());
    RgbaPixels out;
    out.width = width;
    out.height = height;
    out.format = TypeDesc::FLOAT;
    out.bytes.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4 * sizeof(float));
    resized.get_pixels(OIIO::ROI(0, width, 0, height, 0, 1, 0, 4), TypeDesc::FLOAT, out.bytes.data());
    return out;
}

}  // namespace

A_u_short WorldFrom16BitFile(unsigned file_value)
{
    return static_cast<A_u_short>((std::min(file_value, 65535u) * 32768u + 32767u) / 65535u);
}

unsigned FileFrom16BitWorld(A_u_short world_value)
{
    return (std::min<unsigned>(world_value, 32768u) * 65535u + 16384u) / 32768u;
}

World ReadImage(const std::string& path, int depth, std::optional<std::pair<A_long, A_long>> size)
{
    CheckDepth(depth);
    RgbaPixels pixels = ReadRgba(path);
    if (size && (size->first != pixels.width || size->second != pixels.height))
        pixels = Resized(pixels, size->first, size->second);
    return ToWorld(pixels, depth);
}

namespace {

// The channel format a frame of `depth` is written in, by the file name's extension.
TypeDesc FileFormat(const std::string& path, int depth)
{
    const std::string ext = Lower(std::filesystem::path(path).extension().string());
    if (ext == ".png") {
        if (depth == 32)
            throw std::runtime_error("PNG holds 8 or 16 bits per channel; write a 32-bit frame as .exr or .tif");
        return depth == 8 ? TypeDesc::UINT8 : TypeDesc::UINT16;
    }
    if (ext == ".exr") return TypeDesc::FLOAT;
    if (ext == ".tif" || ext == ".tiff")
        return depth == 8 ? TypeDesc::UINT8 : depth == 16 ? TypeDesc::UINT16 : TypeDesc::FLOAT;
    throw std::runtime_error("cannot write '" + path + "': the name must end in .png, .exr, .tif or .tiff");
}

}  // namespace

void CheckWritable(const std::string& path, int depth)
{
    FileFormat(path, depth);
}

void WriteImage(const World& frame, const std::string& path)
{
    const std::string ext = Lower(std::filesystem::path(path).extension().string());
    const TypeDesc format = FileFormat(path, frame.depth());

    const size_t count = static_cast<size_t>(frame.width()) * static_cast<size_t>(frame.height());
    std::vector<unsigned char> bytes(count * 4 * format.size());
    for (A_long y = 0; y < frame.height(); ++y) {
        for (A_long x = 0; x < frame.width(); ++x) {
            const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(frame.width()) + static_cast<size_t>(x)) * 4;
            if (format == TypeDesc::UINT8) {
                const PF_Pixel& p = frame.at<PF_Pixel>(x, y);
                const uint8_t rgba[4] = {p.red, p.green, p.blue, p.alpha};
                std::copy_n(rgba, 4, bytes.data() + i);
            } else if (format == TypeDesc::UINT16) {
                const PF_Pixel16& p = frame.at<PF_Pixel16>(x, y);
                uint16_t* d = reinterpret_cast<uint16_t*>(bytes.data()) + i;
                d[0] = static_cast<uint16_t>(FileFrom16BitWorld(p.red));
                d[1] = static_cast<uint16_t>(FileFrom16BitWorld(p.green));
                d[2] = static_cast<uint16_t>(FileFrom16BitWorld(p.blue));
                d[3] = static_cast<uint16_t>(FileFrom16BitWorld(p.alpha));
            } else {
                float* d = reinterpret_cast<float*>(bytes.data()) + i;
                if (frame.depth() == 32) {
                    const PF_PixelFloat& p = frame.at<PF_PixelFloat>(x, y);
                    d[0] = p.red, d[1] = p.green, d[2] = p.blue, d[3] = p.alpha;
                } else {
                    const PixelValue v = frame.Get(x, y);
                    d[0] = static_cast<float>(v.red), d[1] = static_cast<float>(v.green);
                    d[2] = static_cast<float>(v.blue), d[3] = static_cast<float>(v.alpha);
                }
            }
        }
    }

    // Frames of a sequence usually go into a folder of their own; make it when it is missing.
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code ec;
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    if (ec) throw std::runtime_error("cannot write '" + path + "': cannot create '" + parent.string() + "': " + ec.message());
    auto output = OIIO::ImageOutput::create(path);
    if (!output) throw std::runtime_error("cannot write '" + path + "': " + OIIO::geterror());
    OIIO::ImageSpec spec(frame.width(), frame.height(), 4, format);
    spec.attribute("oiio:UnassociatedAlpha", 1);
    if (ext == ".exr") spec.attribute("compression", "zip");
    if (!output->open(path, spec) || !output->write_image(format, bytes.data()) || !output->close())
        throw std::runtime_error("cannot write '" + path + "': " + output->geterror());
}

}  // namespace pilo::cli
