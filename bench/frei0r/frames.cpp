// A minimal frei0r host: loads a frei0r filter with dlopen, sets its parameters from ffmpeg's filter_params
// text (every parameter in order, apart by '|', in ffmpeg's syntax), and renders FRAMES frames of
// WIDTH x HEIGHT over one opaque source in which every pixel differs from every other, at 25 frames a second.
// Counting instructions of a run with FRAMES and one with 0, which does everything but the frames, gives a
// frame's own count (bench/frei0r/instructions.sh).
//   frei0r-frames PLUGIN.so WIDTH HEIGHT FRAMES [PARAMS]
// Prints a hash of the last output frame, so that runs can be told apart and none renders into nothing.
#include <dlfcn.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <frei0r.h>
}

namespace {

constexpr unsigned long kMaxSide = 16384;

[[noreturn]] void Usage(const std::string& why)
{
    if (!why.empty()) std::fprintf(stderr, "frei0r-frames: %s\n", why.c_str());
    std::fprintf(stderr,
                 "usage: frei0r-frames PLUGIN.so WIDTH HEIGHT FRAMES [PARAMS]\n"
                 "  renders FRAMES frames over an opaque source whose every pixel differs; PARAMS is ffmpeg's\n"
                 "  frei0r filter_params text (values in parameter order, apart by '|': y/n, numbers, r/g/b\n"
                 "  colours, x/y positions, texts; an empty value keeps the plug-in's own)\n");
    std::exit(2);
}

[[noreturn]] void Fail(const std::string& why)
{
    std::fprintf(stderr, "frei0r-frames: %s\n", why.c_str());
    std::exit(1);
}

unsigned long WholeNumber(const char* text, const char* what, unsigned long lo, unsigned long hi)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (!*text || *end || errno || *text == '-' || value < lo || value > hi)
        Usage(std::string(what) + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
              ", not '" + text + "'");
    return value;
}

// Numbers apart by '/', exactly `count` of them.
std::vector<double> Numbers(const std::string& text, size_t count, const std::string& what)
{
    std::vector<double> numbers;
    size_t start = 0;
    while (true) {
        const size_t slash = text.find('/', start);
        const std::string part = text.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        char* end = nullptr;
        const double value = std::strtod(part.c_str(), &end);
        if (part.empty() || *end) Fail(what + ": '" + text + "' is not " + std::to_string(count) + " numbers a/b");
        numbers.push_back(value);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    if (numbers.size() != count)
        Fail(what + ": '" + text + "' is not " + std::to_string(count) + " numbers apart by '/'");
    return numbers;
}

struct Plugin {
    void* handle = nullptr;
    int (*init)() = nullptr;
    void (*deinit)() = nullptr;
    void (*plugin_info)(f0r_plugin_info_t*) = nullptr;
    void (*param_info)(f0r_param_info_t*, int) = nullptr;
    f0r_instance_t (*construct)(unsigned, unsigned) = nullptr;
    void (*destruct)(f0r_instance_t) = nullptr;
    void (*set)(f0r_instance_t, f0r_param_t, int) = nullptr;
    void (*update)(f0r_instance_t, double, const uint32_t*, uint32_t*) = nullptr;

    explicit Plugin(const char* path)
    {
        handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!handle) Fail(std::string("cannot load ") + path + ": " + dlerror());
        Bind(init, "f0r_init", path);
        Bind(deinit, "f0r_deinit", path);
        Bind(plugin_info, "f0r_get_plugin_info", path);
        Bind(param_info, "f0r_get_param_info", path);
        Bind(construct, "f0r_construct", path);
        Bind(destruct, "f0r_destruct", path);
        Bind(set, "f0r_set_param_value", path);
        Bind(update, "f0r_update", path);
    }
    ~Plugin() { dlclose(handle); }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    template <class F>
    void Bind(F& entry, const char* name, const char* path)
    {
        entry = reinterpret_cast<F>(dlsym(handle, name));
        if (!entry) Fail(std::string(path) + " has no " + name + ": not a frei0r plug-in");
    }
};

// Sets parameter `index` from its text in ffmpeg's filter_params syntax.
void SetParam(const Plugin& plugin, f0r_instance_t instance, int index, const std::string& text)
{
    f0r_param_info_t info{};
    plugin.param_info(&info, index);
    const std::string what =
        std::string("parameter ") + std::to_string(index) + " (" + (info.name ? info.name : "?") + ")";
    switch (info.type) {
    case F0R_PARAM_BOOL: {
        if (text != "y" && text != "n") Fail(what + ": '" + text + "' is neither y nor n");
        double value = text == "y" ? 1.0 : 0.0;
        plugin.set(instance, &value, index);
        break;
    }
    case F0R_PARAM_DOUBLE: {
        double value = Numbers(text, 1, what)[0];
        plugin.set(instance, &value, index);
        break;
    }
    case F0R_PARAM_COLOR: {
        const std::vector<double> rgb = Numbers(text, 3, what);
        f0r_param_color_t value{static_cast<float>(rgb[0]), static_cast<float>(rgb[1]), static_cast<float>(rgb[2])};
        plugin.set(instance, &value, index);
        break;
    }
    case F0R_PARAM_POSITION: {
        const std::vector<double> xy = Numbers(text, 2, what);
        f0r_param_position_t value{xy[0], xy[1]};
        plugin.set(instance, &value, index);
        break;
    }
    case F0R_PARAM_STRING: {
        const char* value = text.c_str();
        plugin.set(instance, &value, index);
        break;
    }
    default: Fail(what + ": a type this host does not know (" + std::to_string(info.type) + ")");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")) Usage("");
    if (argc < 5 || argc > 6) Usage("expected 4 or 5 arguments");
    const unsigned width = static_cast<unsigned>(WholeNumber(argv[2], "WIDTH", 1, kMaxSide));
    const unsigned height = static_cast<unsigned>(WholeNumber(argv[3], "HEIGHT", 1, kMaxSide));
    const unsigned long frames = WholeNumber(argv[4], "FRAMES", 0, 1000000);
    const std::string params = argc > 5 ? argv[5] : "";

    Plugin plugin(argv[1]);
    if (!plugin.init()) Fail(std::string(argv[1]) + ": f0r_init failed");
    f0r_plugin_info_t info{};
    plugin.plugin_info(&info);
    if (info.plugin_type != F0R_PLUGIN_TYPE_FILTER) Fail(std::string(argv[1]) + " is not a frei0r filter");
    if (info.color_model != F0R_COLOR_MODEL_RGBA8888 && info.color_model != F0R_COLOR_MODEL_BGRA8888 &&
        info.color_model != F0R_COLOR_MODEL_PACKED32)
        Fail(std::string(argv[1]) + " takes a colour model this host does not know");

    const size_t pixels = static_cast<size_t>(width) * height;
    std::vector<uint32_t> source(pixels), output(pixels);
    // Every pixel differs: an odd multiplier is a bijection on 24-bit numbers, so the colours of pixels 0 to
    // 2^24 - 1 are all different and scattered; alpha is opaque.
    for (size_t i = 0; i < pixels; ++i)
        source[i] = 0xFF000000u | static_cast<uint32_t>((i * 0x9E3779B1u) & 0xFFFFFFu);

    f0r_instance_t instance = plugin.construct(width, height);
    if (!instance)
        Fail(std::string(argv[1]) + " refused a " + std::to_string(width) + "x" + std::to_string(height) + " frame");
    size_t start = 0;
    for (int index = 0; start <= params.size() && !params.empty(); ++index) {
        const size_t bar = params.find('|', start);
        const std::string text = params.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (index >= info.num_params)
            Fail("PARAMS holds more values than the plug-in's " + std::to_string(info.num_params) + " parameters");
        if (!text.empty()) SetParam(plugin, instance, index, text);
        if (bar == std::string::npos) break;
        start = bar + 1;
    }

    for (unsigned long frame = 0; frame < frames; ++frame)
        plugin.update(instance, static_cast<double>(frame) / 25.0, source.data(), output.data());

    // FNV-1a over the last frame (all zero without one), the same work whatever FRAMES is.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const uint32_t pixel : output) hash = (hash ^ pixel) * 0x100000001b3ull;
    plugin.destruct(instance);
    plugin.deinit();
    std::printf("%016llx\n", static_cast<unsigned long long>(hash));
    return 0;
}
