// Calls a frei0r filter from the program itself, as a statically linked host does, and prints a hash of the
// frame it renders: run under another name (a copy named ffmpeg), it shows how the plug-in reads the time.
//   frei0r-update-hash PLUGIN.so TIME ['Name=number' | 'Name=text' ...]
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <frei0r.h>
}

// Loads the plug-in named in the first argument, finds its entry points by symbol, builds one 48
// by 27 instance, sets parameters from the remaining arguments and renders one flat-coloured frame
// at the given time. Only the hash of that frame goes to standard output; messages go to standard
// error. Exit status 2 means a bad argument, 1 a plug-in that cannot be used.
int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PLUGIN.so TIME ['Name=value' ...]\n", argv[0]);
        return 2;
    }
    void* handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    auto init = reinterpret_cast<int (*)()>(dlsym(handle, "f0r_init"));
    auto plugin_info = reinterpret_cast<void (*)(f0r_plugin_info_t*)>(dlsym(handle, "f0r_get_plugin_info"));
    auto param_info = reinterpret_cast<void (*)(f0r_param_info_t*, int)>(dlsym(handle, "f0r_get_param_info"));
    auto construct = reinterpret_cast<f0r_instance_t (*)(unsigned, unsigned)>(dlsym(handle, "f0r_construct"));
    auto set = reinterpret_cast<void (*)(f0r_instance_t, f0r_param_t, int)>(dlsym(handle, "f0r_set_param_value"));
    auto update = reinterpret_cast<void (*)(f0r_instance_t, double, const uint32_t*, uint32_t*)>(
        dlsym(handle, "f0r_update"));
    // The order matters: init() is reached only once all six symbols are known to be present, and
    // it runs before any other plug-in function.
    if (!init || !plugin_info || !param_info || !construct || !set || !update || !init()) {
        std::fprintf(stderr, "%s is not a usable frei0r plug-in\n", argv[1]);
        return 1;
    }
    constexpr unsigned kWidth = 48, kHeight = 27;
    f0r_instance_t instance = construct(kWidth, kHeight);
    f0r_plugin_info_t info{};
    plugin_info(&info);
    for (int a = 3; a < argc; ++a) {
        const std::string item = argv[a];
        const size_t eq = item.find('=');
        int index = -1, type = -1;
        // An item without '=' skips this search, keeps type -1 and is refused below, as is an
        // unknown name.
        for (int i = 0; i < info.num_params && eq != std::string::npos; ++i) {
            f0r_param_info_t p{};
            param_info(&p, i);
            if (item.compare(0, eq, p.name) == 0 && std::string(p.name).size() == eq) index = i, type = p.type;
        }
        const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
        if (type == F0R_PARAM_DOUBLE) {
            double number = std::strtod(value.c_str(), nullptr);
            set(instance, &number, index);
        } else if (type == F0R_PARAM_STRING) {
            // A frei0r string parameter is passed as the address of a char pointer, hence &text
            // and not text.
            const char* text = value.c_str();
            set(instance, &text, index);
        } else {
            std::fprintf(stderr, "'%s': only numbers and choices here\n", item.c_str());
            return 2;
        }
    }
    const std::vector<uint32_t> in(kWidth * kHeight, 0xFF996633u);
    std::vector<uint32_t> out(in.size());
    update(instance, std::strtod(argv[2], nullptr), in.data(), out.data());
    uint64_t hash = 1469598103934665603u;  // FNV-1a
    // Bytes are taken by shifting, lowest first, so the hash does not depend on the machine's byte
    // order: 0xFF996633 would feed 33, 66, 99, FF.
    for (uint32_t pixel : out)
        for (int byte = 0; byte < 4; ++byte) hash = (hash ^ ((pixel >> (8 * byte)) & 0xFF)) * 1099511628211u;
    std::printf("%016llx\n", static_cast<unsigned long long>(hash));
    return 0;
}
