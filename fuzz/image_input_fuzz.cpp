// pilo-render's --input from fuzz bytes: the bytes as a PNG, TIFF, EXR or JPEG file read into a layer of
// each depth, at its own size or resized, as the tool sizes and reads it. Each file either fails with a
// message naming it or gives a layer of the size asked, its 16-bit values within full scale; the same bytes
// read twice give the same layer (nothing read from memory the reader left unwritten).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include <OpenImageIO/imageio.h>

#include "image_io.h"

namespace {

using pilo::World;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "image_input_fuzz: %s\n", what.c_str());
    std::abort();
}

// Largest image read, in pixels: small, so that runs stay fast; the tool weighs larger ones against the
// memory free before it reads them.
constexpr long long kMaxPixels = 1 << 16;

std::string g_stem;

void CheckRefusal(const std::runtime_error& e, const std::string& path)
{
    const std::string message = e.what();
    if (message.find(path) == std::string::npos && message.find("input") == std::string::npos)
        Fail("a refusal that names neither the file nor the input: " + message);
}

// The layer, or nothing when the reader refused the file with a message that names it.
std::optional<World> Read(const std::string& path, int depth, std::optional<std::pair<A_long, A_long>> size)
{
    try {
        return pilo::cli::ReadImage(path, depth, size);
    } catch (const std::runtime_error& e) {
        CheckRefusal(e, path);
        return std::nullopt;
    }
}

void CheckLayer(const World& layer, int depth, A_long width, A_long height)
{
    if (layer.width() != width || layer.height() != height || layer.depth() != depth)
        Fail("a " + std::to_string(layer.width()) + "x" + std::to_string(layer.height()) + " layer at " +
             std::to_string(layer.depth()) + " bits for " + std::to_string(width) + "x" + std::to_string(height) +
             " at " + std::to_string(depth));
    if (depth != 16) return;
    for (A_long y = 0; y < height; ++y)
        for (A_long x = 0; x < width; ++x) {
            const PF_Pixel16& p = layer.at<PF_Pixel16>(x, y);
            if (p.alpha > 32768 || p.red > 32768 || p.green > 32768 || p.blue > 32768)
                Fail("a 16-bit value above full scale at " + std::to_string(x) + "," + std::to_string(y));
        }
}

}  // namespace

// OpenImageIO's PNG reader leaks an error string when libpng jumps out of a broken file: its own fault,
// harmless to a tool that reads one image. Without frame pointers in the libraries the leak's stack ends
// in the string's assignment, so that is what is excused.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:OpenImageIO_v2_4::PNGInput::PngReadCallback\n"
           "leak:std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >::_M_assign\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // One thread: the reader's pool would only wait on a machine the fuzzer already keeps busy.
    OIIO::attribute("threads", 1);
    OIIO::attribute("exr_threads", 0);
    // One file per process in memory-backed storage, rewritten for every input.
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    g_stem = std::string(dir) + "/pilo-image-fuzz-" + std::to_string(getpid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    // The first byte chooses the name's extension (the reader goes by it first), the depth and a resize.
    static const char* const kExtensions[] = {".png", ".tif", ".exr", ".jpg"};
    static constexpr int kDepths[] = {8, 16, 32};
    const uint8_t choice = data[0];
    const std::string path = g_stem + kExtensions[choice & 3];
    const int depth = kDepths[((choice >> 2) & 3) % 3];
    const bool resize = choice & 0x10;
    const A_long resize_width = 1 + ((choice >> 5) & 7), resize_height = 1 + (data[1] & 7);
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data + 2), static_cast<std::streamsize>(size - 2));
        if (!file) Fail("cannot write " + path);
    }

    // As the tool sizes the layer: from the image's own size before it reads the pixels.
    A_long width = 0, height = 0;
    try {
        const pilo::cli::ImageInfo info = pilo::cli::ReadImageInfo(path);
        if (info.width < 1 || info.height < 1 || info.width > 65535 || info.height > 65535)
            Fail("an image of " + std::to_string(info.width) + "x" + std::to_string(info.height) + " taken");
        if (static_cast<long long>(info.width) * info.height > kMaxPixels) {
            std::remove(path.c_str());
            return 0;
        }
        width = resize ? resize_width : info.width;
        height = resize ? resize_height : info.height;
    } catch (const std::runtime_error& e) {
        CheckRefusal(e, path);
        std::remove(path.c_str());
        return 0;
    }
    const auto asked = resize ? std::optional(std::make_pair(width, height)) : std::nullopt;
    const std::optional<World> first = Read(path, depth, asked);
    if (first) {
        CheckLayer(*first, depth, width, height);
        const std::optional<World> again = Read(path, depth, asked);
        if (!again || !again->SamePixels(*first)) Fail("the same file read twice gives two layers");
    }
    std::remove(path.c_str());
    return 0;
}
