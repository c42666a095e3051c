/*
 * Reads image files into worlds and encodes worlds as PNG, EXR or TIFF. On the way in, a file is
 * opened, its colour and alpha channels are chosen and read as interleaved RGBA with straight
 * alpha, resized if asked, and converted to the world's depth and its alpha-first pixels. On the
 * way out, the file extension and the depth decide the channel format, the pixels are laid out and
 * multiplied by alpha where needed, and the encoder writes into memory. Only finished bytes reach
 * WriteFileWhole, so a failed encoding leaves an existing file untouched.
 */
#include "image_io.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>
#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>

#include "base/file_output.h"
#include "base/text.h"

namespace pilo::cli {

namespace {

using OIIO::TypeDesc;

// Pixels as read from a file: interleaved RGBA in one of three formats.
struct RgbaPixels {
    int width = 0, height = 0;
    TypeDesc format = TypeDesc::UINT8;
    // Holds width * height * 4 components of `format`, row after row without padding.
    std::vector<unsigned char> bytes;
    // T is not checked against `format`; the caller has to pick the type that matches it.
    template <class T>
    const T* data() const
    {
        return reinterpret_cast<const T*>(bytes.data());
    }
};

// The index counts components, not pixels. Integer formats map their full range to 0..1, so 255
// and 65535 both give 1.0; float values pass unchanged and may lie outside that range.
double Unit(const RgbaPixels& pixels, size_t index)
{
    if (pixels.format == TypeDesc::UINT8) return pixels.data<uint8_t>()[index] / 255.0;
    if (pixels.format == TypeDesc::UINT16) return pixels.data<uint16_t>()[index] / 65535.0;
    return pixels.data<float>()[index];
}

// The file's channels that make the layer's colour and alpha.
struct ChannelChoice {
    int rgb[3] = {-1, -1, -1};  // the same channel three times for grey
    int alpha = -1;             // -1: opaque
};

// Colour by name (R, G, B; Y for grey), else the first channels that are neither alpha nor depth. Alpha only
// where the file marks a channel so (OpenImageIO's reading of channel names and TIFF's ExtraSamples tag).
ChannelChoice ChooseChannels(const OIIO::ImageSpec& spec, const std::string& path)
{
    ChannelChoice choice;
    // An index outside the file's channels is treated as no alpha, so that later reads stay within
    // range.
    choice.alpha = spec.alpha_channel >= 0 && spec.alpha_channel < spec.nchannels ? spec.alpha_channel : -1;
    const auto named = [&](std::initializer_list<const char*> names) {
        for (int c = 0; c < spec.nchannels; ++c) {
            std::string name = Lowercase(spec.channel_name(c));
            // Only the part after the last dot counts, so a layered name such as "diffuse.R"
            // matches "r".
            name = name.substr(name.rfind('.') == std::string::npos ? 0 : name.rfind('.') + 1);
            for (const char* wanted : names)
                if (name == wanted && c != choice.alpha) return c;
        }
        return -1;
    };
    const int r = named({"r", "red"}), g = named({"g", "green"}), b = named({"b", "blue"}), y = named({"y"});
    // All three names are needed; a file with only R and G falls through to the rules below.
    if (r >= 0 && g >= 0 && b >= 0) {
        choice.rgb[0] = r, choice.rgb[1] = g, choice.rgb[2] = b;
        return choice;
    }
    if (y >= 0) {
        choice.rgb[0] = choice.rgb[1] = choice.rgb[2] = y;
        return choice;
    }
    std::vector<int> colour;
    for (int c = 0; c < spec.nchannels; ++c)
        if (c != choice.alpha && c != spec.z_channel) colour.push_back(c);
    if (colour.empty())
        throw std::runtime_error("image '" + path + "' has no colour channels (channels: " +
                                 [&] {
                                     std::string names;
                                     for (int c = 0; c < spec.nchannels; ++c)
                                         names += std::string(c ? ", " : "") + std::string(spec.channel_name(c));
                                     return names;
                                 }() +
                                 ")");
    // With one or two candidates the first becomes grey, so a second unnamed channel is ignored.
    for (int i = 0; i < 3; ++i) choice.rgb[i] = colour.size() >= 3 ? colour[static_cast<size_t>(i)] : colour[0];
    return choice;
}

// Input images are files of their own: a device or a pipe could block or never end.
void CheckRegularFile(const std::string& path)
{
    struct stat st {};
    // stat follows links, so a link to a regular file is accepted.
    if (::stat(path.c_str(), &st) != 0)
        throw std::runtime_error("cannot read image '" + path + "': " + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) throw std::runtime_error("cannot read image '" + path + "': it is a folder");
    if (!S_ISREG(st.st_mode))
        throw std::runtime_error("cannot read image '" + path + "': not a regular file (a device or a pipe)");
}

std::unique_ptr<OIIO::ImageInput> OpenImage(const std::string& path)
{
    CheckRegularFile(path);
    OIIO::ImageSpec config;
    // Asks the reader to leave straight alpha straight. Otherwise OpenImageIO multiplies colour by
    // alpha while reading, which loses precision in 8-bit files and cannot be fully undone.
    config.attribute("oiio:UnassociatedAlpha", 1);
    auto input = OIIO::ImageInput::open(path, &config);
    // No input object exists after a failed open, so the message comes from the library's global
    // error.
    if (!input) throw std::runtime_error("cannot read image '" + path + "': " + OIIO::geterror());
    const OIIO::ImageSpec& spec = input->spec();
    if (spec.width <= 0 || spec.height <= 0 || spec.nchannels < 1)
        throw std::runtime_error("image '" + path + "' has no pixels");
    if (spec.width > 65535 || spec.height > 65535) throw std::runtime_error("image '" + path + "' is too large");
    return input;
}

// The colour and alpha channels, each read straight into its place of an RGBA quadruple; the file's other
// channels are never held in memory.
RgbaPixels ReadRgba(const std::string& path)
{
    auto input = OpenImage(path);
    const OIIO::ImageSpec spec = input->spec();
    const ChannelChoice channels = ChooseChannels(spec, path);
    RgbaPixels out;
    out.width = spec.width;
    out.height = spec.height;
    const int alpha = channels.alpha;
    // EXR (unless it says "alphaMode" straight, as this tool writes it on request) and TIFF tagged so:
    // colour multiplied by alpha, which the world does not hold.
    const bool premultiplied = alpha >= 0 && spec.get_int_attribute("oiio:UnassociatedAlpha", 0) == 0 &&
                               spec.get_string_attribute("alphaMode") != "straight";
    const TypeDesc file_format = spec.format;
    // Premultiplied files are read as float so that the division by alpha further down is not
    // rounded to integer steps. Other sample types, such as half or 32-bit integers, become float
    // too.
    out.format = premultiplied                       ? TypeDesc(TypeDesc::FLOAT)
                 : file_format == TypeDesc::UINT8    ? TypeDesc(TypeDesc::UINT8)
                 : (file_format == TypeDesc::UINT16) ? TypeDesc(TypeDesc::UINT16)
                                                     : TypeDesc(TypeDesc::FLOAT);
    const size_t count = static_cast<size_t>(spec.width) * static_cast<size_t>(spec.height);
    const size_t size = out.format.size();
    out.bytes.resize(count * 4 * size);
    // The distance from one pixel to the next covers four components however few channels a read
    // delivers, so each read fills its own slots and leaves the others alone.
    const auto stride = static_cast<OIIO::stride_t>(4 * size);
    // Reads channels first up to but not including end; place is the slot, 0 to 3, where the first
    // of them lands.
    const auto read = [&](int first, int end, size_t place) {
        if (!input->read_image(0, 0, first, end, out.format, out.bytes.data() + place * size, stride))
            throw std::runtime_error("cannot read image '" + path + "': " + input->geterror());
    };
    const bool grey = channels.rgb[0] == channels.rgb[1] && channels.rgb[1] == channels.rgb[2];
    const int first = channels.rgb[0];
    // Applies when colour, and alpha if there is any, lie next to each other in RGBA order, as
    // channels 0, 1, 2, 3 do. A file that keeps them as 3, 2, 1, 0 takes four separate reads
    // below.
    if (!grey && channels.rgb[1] == first + 1 && channels.rgb[2] == first + 2 && (alpha < 0 || alpha == first + 3)) {
        read(first, first + (alpha < 0 ? 3 : 4), 0);  // the common layout in one pass
    } else {
        // Grey is read into the first slot only; the loop over the pixels copies it to the other
        // two.
        for (size_t c = 0; c < (grey ? 1u : 3u); ++c) read(channels.rgb[c], channels.rgb[c] + 1, c);
        if (alpha >= 0) read(alpha, alpha + 1, 3);
    }
    input->close();

    // One fully opaque component in the output format, copied into the alpha slot of files without
    // alpha.
    std::vector<unsigned char> opaque(size);
    if (out.format == TypeDesc::UINT8) opaque[0] = 255;
    if (out.format == TypeDesc::UINT16) *reinterpret_cast<uint16_t*>(opaque.data()) = 65535;
    if (out.format == TypeDesc::FLOAT) *reinterpret_cast<float*>(opaque.data()) = 1.0f;
    for (size_t p = 0; p < count; ++p) {
        unsigned char* dst = out.bytes.data() + p * 4 * size;
        if (grey) std::copy_n(dst, size, dst + size), std::copy_n(dst, size, dst + 2 * size);
        if (alpha < 0) std::copy_n(opaque.data(), size, dst + 3 * size);
        if (premultiplied) {
            float* rgba = reinterpret_cast<float*>(dst);
            // Pixels with zero alpha keep their stored colour, as dividing would give infinities
            // or NaN. A stored 0.25 under alpha 0.5 becomes 0.5.
            if (rgba[3] > 0)
                for (int c = 0; c < 3; ++c) rgba[c] /= rgba[3];
        }
    }
    return out;
}

World ToWorld(const RgbaPixels& pixels, int depth)
{
    World world(pixels.width, pixels.height, depth);
    // Where file format and depth agree, components are carried over without the detour through
    // double; 16-bit ones are only rescaled, since a world's white is 32768 and a file's is 65535.
    // Every other pairing goes through Unit and World::Set.
    const bool exact8 = depth == 8 && pixels.format == TypeDesc::UINT8;
    const bool exact16 = depth == 16 && pixels.format == TypeDesc::UINT16;
    const bool exact32 = depth == 32 && pixels.format == TypeDesc::FLOAT;
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            // Index of the pixel's first component: x 2, y 1 in an image 10 wide gives (10 + 2) *
            // 4 = 48. The casts come before the multiplication because a large image exceeds the
            // range of int.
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

// Parts a resize is made in, one after the other, each reported to the progress function.
constexpr int kResizeParts = 64;

// Made in bands of rows (of columns, for an image of few rows), so that the caller can show how far a long resize
// has come: each output pixel is filtered on its own, so the bands make the pixels one call over the whole makes.
RgbaPixels Resized(const RgbaPixels& pixels, int width, int height, const ResizeProgress& progress)
{
    OIIO::ImageSpec spec(pixels.width, pixels.height, 4, pixels.format);
    spec.attribute("oiio:UnassociatedAlpha", 1);
    // Wraps the caller's pixels without copying them, so they must outlive this buffer. The cast
    // is there only for the constructor's parameter type; the resize just reads from it.
    OIIO::ImageBuf source(spec, const_cast<unsigned char*>(pixels.bytes.data()));
    // The result is filtered into the source's own format and becomes float only when it is copied
    // out at the end, so an 8-bit source gives values in 8-bit steps.
    OIIO::ImageSpec resized_spec(width, height, 4, pixels.format);
    resized_spec.attribute("oiio:UnassociatedAlpha", 1);
    OIIO::ImageBuf resized(resized_spec);
    // A result 1920 wide and 1080 high is cut into rows. One of 1920 by 10 is cut into columns,
    // since ten rows would allow only ten progress steps.
    const bool by_rows = height >= width || height >= kResizeParts;
    const int extent = by_rows ? height : width;
    // Never more parts than rows or columns, so no band is empty.
    const int parts = std::min(extent, kResizeParts);
    for (int part = 0; part < parts; ++part) {
        // Each band starts where the previous one ended, so there are no gaps or overlaps even
        // when the division leaves a rest. For an extent of 100 the first bands are 0..1 and 1..3,
        // and the last ends at 100.
        const int lo = static_cast<int>(int64_t{extent} * part / parts);
        const int hi = static_cast<int>(int64_t{extent} * (part + 1) / parts);
        const OIIO::ROI band = by_rows ? OIIO::ROI(0, width, lo, hi, 0, 1, 0, 4) : OIIO::ROI(lo, hi, 0, height, 0, 1, 0, 4);
        // The empty name and zero width let the library choose its filter.
        if (!OIIO::ImageBufAlgo::resize(resized, source, "", 0, band) || resized.has_error())
            throw std::runtime_error("cannot resize the input: " + resized.geterror());
        if (progress) progress(part + 1, parts);
    }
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
    // Rounds to the nearest step, with 65535 giving 32768 and 32768 giving 16384. The largest
    // intermediate value is 65535 * 32768 + 32767 = 2147483647, which fits 32 bits.
    return static_cast<A_u_short>((std::min(file_value, 65535u) * 32768u + 32767u) / 65535u);
}

unsigned FileFrom16BitWorld(A_u_short world_value)
{
    // Values above 32768 are clamped to white before scaling, which also keeps the product within
    // 32 bits. 16384 becomes 32768, and each world value from 0 to 32768 comes back unchanged
    // through WorldFrom16BitFile, because the file's steps are finer.
    return (std::min<unsigned>(world_value, 32768u) * 65535u + 16384u) / 32768u;
}

ImageInfo ReadImageInfo(const std::string& path)
{
    auto input = OpenImage(path);
    // Called only for its exception: a file without usable colour channels is refused here just as
    // ReadImage would refuse it. No pixels are read.
    ChooseChannels(input->spec(), path);
    return {input->spec().width, input->spec().height};
}

World ReadImage(const std::string& path, int depth, std::optional<std::pair<A_long, A_long>> size,
                const ResizeProgress& progress)
{
    // Checked first, so that a wrong depth fails before a large file is decoded.
    CheckDepth(depth);
    RgbaPixels pixels = ReadRgba(path);
    // A file already of the wanted size keeps its own format and can take the direct copy in
    // ToWorld. A resized one is float, so only depth 32 copies it directly.
    if (size && (size->first != pixels.width || size->second != pixels.height))
        pixels = Resized(pixels, size->first, size->second, progress);
    return ToWorld(pixels, depth);
}

namespace {

// The channel format a frame of `depth` is written in, by the file name's extension.
TypeDesc FileFormat(const std::string& path, int depth)
{
    const std::string name = Lowercase(std::filesystem::path(path).filename().string());
    // std::filesystem sees a name such as ".png" as a stem without an extension, so it would
    // otherwise end in the less helpful message at the bottom.
    for (const char* known : {".png", ".exr", ".tif", ".tiff"})
        if (name == known)
            throw std::runtime_error("cannot write '" + path + "': the name is only the extension " + known +
                                     "; name the file, such as frame" + known);
    const std::string ext = Lowercase(std::filesystem::path(path).extension().string());
    if (ext == ".png") {
        if (depth == 32)
            throw std::runtime_error("PNG holds 8 or 16 bits per channel; write a 32-bit frame as .exr or .tif");
        return depth == 8 ? TypeDesc::UINT8 : TypeDesc::UINT16;
    }
    // EXR is written as float at every depth, so an 8-bit or 16-bit frame is widened in
    // EncodeImage.
    if (ext == ".exr") return TypeDesc::FLOAT;
    if (ext == ".tif" || ext == ".tiff")
        return depth == 8 ? TypeDesc::UINT8 : depth == 16 ? TypeDesc::UINT16 : TypeDesc::FLOAT;
    throw std::runtime_error("cannot write '" + path + "': the name must end in .png, .exr, .tif or .tiff");
}

}  // namespace

void CheckWritable(const std::string& path, int depth)
{
    // Run only for its exceptions, so a name or depth that cannot be written is reported before
    // any rendering. The disk is not touched.
    FileFormat(path, depth);
}

namespace {

// Bytes of a file written by OpenImageIO into memory, or into an anonymous in-memory file for TIFF (its
// writer here needs a real file to seek in).
class EncodedFile {
public:
    explicit EncodedFile(const std::string& path) : path_(path) {}

    std::string Write(const OIIO::ImageSpec& spec, TypeDesc format, const void* pixels)
    {
        const std::string ext = Lowercase(std::filesystem::path(path_).extension().string());
        // The path only selects the writer by its extension here; nothing is created under that
        // name.
        auto output = OIIO::ImageOutput::create(path_);
        if (!output) Fail(OIIO::geterror());
        if (ext == ".tif" || ext == ".tiff") return ThroughMemoryFile(*output, spec, format, pixels);
        std::vector<unsigned char> bytes;
        // The proxy must be set before open, or the writer would create the file itself. It
        // appends to `bytes`, which therefore has to outlive it.
        OIIO::Filesystem::IOVecOutput proxy(bytes);
        if (!output->set_ioproxy(&proxy)) Fail(output->geterror());
        // The chain stops at the first step that fails, and Check then turns the library's state
        // into an exception.
        Check(*output, output->open(path_, spec) && output->write_image(format, pixels) && output->close());
        return std::string(bytes.begin(), bytes.end());
    }

private:
    std::string ThroughMemoryFile(OIIO::ImageOutput& output, const OIIO::ImageSpec& spec, TypeDesc format,
                                  const void* pixels)
    {
        const int fd = ::memfd_create("pilo-render", MFD_CLOEXEC);
        if (fd < 0) Fail(std::strerror(errno));
        // Closes the descriptor on every way out, including the exceptions thrown by Check and
        // Fail.
        struct Closer {
            int fd;
            ~Closer() { ::close(fd); }
        } closer{fd};
        // Opening this name gives the writer its own descriptor for the same memory. It can close
        // that one, and the content stays reachable through fd.
        const std::string name = "/proc/self/fd/" + std::to_string(fd);
        // Cleared so that Check does not blame an old, unrelated error for a failure in this
        // write.
        errno = 0;
        Check(output, output.open(name, spec) && output.write_image(format, pixels) && output.close());
        std::string bytes;
        struct stat st {};
        if (::fstat(fd, &st) != 0) Fail(std::strerror(errno));
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            // Reads at an explicit offset, so the descriptor's file position does not matter. A
            // call may return fewer bytes than asked for, hence the loop.
            const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) Fail(n < 0 ? std::strerror(errno) : "the encoded file is shorter than it was written");
            done += static_cast<size_t>(n);
        }
        return bytes;
    }

    // OpenImageIO reports some errors only at close, and some only through has_error().
    void Check(OIIO::ImageOutput& output, bool ok)
    {
        // Saved before any library call here can overwrite it.
        const int err = errno;
        if (ok && !output.has_error()) return;
        std::string reason = output.geterror();
        // The system's reason, when the library's message leaves it out (a file size limit, a full disk).
        if (err == EFBIG || err == ENOSPC || err == EDQUOT || err == EIO || err == ENOMEM)
            reason = std::strerror(err) + (reason.empty() ? "" : " (" + reason + ")");
        Fail(reason.empty() ? "the image library gave no reason" : reason);
    }

    [[noreturn]] void Fail(const std::string& reason) const
    {
        throw std::runtime_error("cannot write '" + path_ + "': " + reason);
    }

    std::string path_;
};

// sRGB primaries and D65 white, the chromaticities of the values written.
constexpr float kSrgbChromaticities[8] = {0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.3290f};

}  // namespace

std::string EncodeImage(const World& frame, const std::string& path, AlphaMode alpha)
{
    const std::string ext = Lowercase(std::filesystem::path(path).extension().string());
    // Throws for an unsupported name or depth before any pixel is converted.
    const TypeDesc format = FileFormat(path, frame.depth());
    const bool exr = ext == ".exr";
    // PNG is never premultiplied, whatever the caller asks. EXR is by default, and TIFF only on
    // request.
    const bool premultiply = ext != ".png" && (alpha == AlphaMode::kPremultiplied ||
                                               (alpha == AlphaMode::kFormatDefault && exr));

    const size_t count = static_cast<size_t>(frame.width()) * static_cast<size_t>(frame.height());
    std::vector<unsigned char> bytes(count * 4 * format.size());
    for (A_long y = 0; y < frame.height(); ++y) {
        for (A_long x = 0; x < frame.width(); ++x) {
            const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(frame.width()) + static_cast<size_t>(x)) * 4;
            if (format == TypeDesc::UINT8) {
                // FileFormat gives UINT8 for depth 8 alone, so the frame's pixels are of this
                // type.
                const PF_Pixel& p = frame.at<PF_Pixel>(x, y);
                uint8_t rgba[4] = {p.red, p.green, p.blue, p.alpha};
                // Adding 127 rounds to the nearest value: 200 under alpha 128 gives (25600 + 127)
                // / 255 = 100. Alpha itself is left as it is.
                if (premultiply)
                    for (int c = 0; c < 3; ++c) rgba[c] = static_cast<uint8_t>((rgba[c] * p.alpha + 127) / 255);
                std::copy_n(rgba, 4, bytes.data() + i);
            } else if (format == TypeDesc::UINT16) {
                const PF_Pixel16& p = frame.at<PF_Pixel16>(x, y);
                uint16_t* d = reinterpret_cast<uint16_t*>(bytes.data()) + i;
                // Alpha and colour are brought to the file's range first and multiplied there.
                // World red 32768 under alpha 16384 becomes 65535 and 32768, whose product scales
                // back to 32768. The largest sum, 65535 * 65535 + 32767, still fits 32 unsigned
                // bits.
                const unsigned a = FileFrom16BitWorld(p.alpha);
                const unsigned rgb[3] = {FileFrom16BitWorld(p.red), FileFrom16BitWorld(p.green),
                                         FileFrom16BitWorld(p.blue)};
                for (int c = 0; c < 3; ++c)
                    d[c] = static_cast<uint16_t>(premultiply ? (rgb[c] * a + 32767u) / 65535u : rgb[c]);
                d[3] = static_cast<uint16_t>(a);
            } else {
                float* d = reinterpret_cast<float*>(bytes.data()) + i;
                if (frame.depth() == 32) {
                    const PF_PixelFloat& p = frame.at<PF_PixelFloat>(x, y);
                    d[0] = p.red, d[1] = p.green, d[2] = p.blue, d[3] = p.alpha;
                } else {
                    // An 8-bit or 16-bit frame going to EXR has no float pixels to copy, so its
                    // values are fetched as PixelValue.
                    const PixelValue v = frame.Get(x, y);
                    d[0] = static_cast<float>(v.red), d[1] = static_cast<float>(v.green);
                    d[2] = static_cast<float>(v.blue), d[3] = static_cast<float>(v.alpha);
                }
                if (premultiply)
                    for (int c = 0; c < 3; ++c) d[c] *= d[3];
            }
        }
    }

    OIIO::ImageSpec spec(frame.width(), frame.height(), 4, format);
    // Straight data: PNG stores it as it is, TIFF tags it unassociated (ExtraSamples 2). Premultiplied data
    // is what EXR means by alpha and what TIFF tags associated (ExtraSamples 1).
    if (!premultiply) spec.attribute("oiio:UnassociatedAlpha", 1);
    // A label only: the loop above did not convert the colour values.
    spec.attribute("oiio:ColorSpace", "sRGB");
    if (exr) {
        spec.attribute("compression", "zip");
        spec.attribute("chromaticities", TypeDesc(TypeDesc::FLOAT, 8), kSrgbChromaticities);
        // EXR readers take values as linear unless told otherwise.
        spec.attribute("colorSpace", "sRGB");
        // ReadRgba looks for "straight" here, so that it does not divide the colour of a straight
        // EXR by its alpha when the file is read back.
        spec.attribute("alphaMode", premultiply ? "premultiplied" : "straight");
    }
    return EncodedFile(path).Write(spec, format, bytes.data());
}

void WriteImage(const World& frame, const std::string& path, AlphaMode alpha)
{
    // The encoding is complete before WriteFileWhole is entered, so an encoder error cannot leave
    // a partial file.
    WriteFileWhole(path, EncodeImage(frame, path, alpha));
}

}  // namespace pilo::cli
