// Writes ffmpeg's frei0r filter_params string for a frei0r plug-in: every parameter in order, the ones named
// on the command line ("Name=value" in ffmpeg's syntax) as given, the others at the plug-in's own values.
//   frei0r-filter-params PLUGIN.so ['Name=value' ...]
// or, with --markdown, the parameters as the rows of a Markdown table (name, type, meaning, default).
#include <dlfcn.h>

#include <cstdio>
#include <map>
#include <string>

extern "C" {
#include <frei0r.h>
}

namespace {

// Looks up one plug-in entry point by name. F cannot be deduced, so the caller spells out the
// function type, and since dlsym carries no type information it has to match the declaration in
// frei0r.h. A missing symbol ends the program with status 2, which is why callers use the result
// without a null check.
template <class F>
F Entry(void* handle, const char* name)
{
    void* symbol = dlsym(handle, name);
    if (!symbol) {
        std::fprintf(stderr, "the plug-in has no %s\n", name);
        std::exit(2);
    }
    return reinterpret_cast<F>(symbol);
}

// Reads the parameter through `get` into a variable of the C type that frei0r prescribes for
// `type`, then prints it as ffmpeg writes such a value.
std::string Format(int type, f0r_instance_t instance, int index,
                   void (*get)(f0r_instance_t, f0r_param_t, int))
{
    char text[128];
    switch (type) {
    case F0R_PARAM_BOOL: {
        double v = 0;
        get(instance, &v, index);
        return v >= 0.5 ? "y" : "n";
    }
    case F0R_PARAM_DOUBLE: {
        double v = 0;
        get(instance, &v, index);
        // Seventeen significant digits bring any finite double back unchanged; 0.1 prints as
        // 0.10000000000000001.
        std::snprintf(text, sizeof text, "%.17g", v);
        return text;
    }
    case F0R_PARAM_COLOR: {
        f0r_param_color_t c{};
        get(instance, &c, index);
        // The components are floats, for which nine digits are enough. Red 1, green 0.5 and blue 0
        // print as 1/0.5/0.
        std::snprintf(text, sizeof text, "%.9g/%.9g/%.9g", c.r, c.g, c.b);
        return text;
    }
    case F0R_PARAM_POSITION: {
        f0r_param_position_t p{};
        get(instance, &p, index);
        std::snprintf(text, sizeof text, "%.17g/%.17g", p.x, p.y);
        return text;
    }
    default: {
        const char* s = nullptr;
        get(instance, &s, index);
        // The pointer is the plug-in's; returning a std::string copies the text, so it outlives
        // the instance.
        return s ? s : "";
    }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PLUGIN.so ['Name=value' ...]\n", argv[0]);
        return 2;
    }
    void* handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 2;
    }
    const bool markdown = argc > 2 && std::string(argv[2]) == "--markdown";
    std::map<std::string, std::string> given;
    for (int i = markdown ? 3 : 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // Splitting at the first '=' lets a value contain more of them: A=b=c gives the name A and
        // the value b=c. A name given twice keeps the last value.
        const auto eq = arg.find('=');
        if (eq == std::string::npos) {
            std::fprintf(stderr, "expected Name=value, got '%s'\n", argv[i]);
            return 2;
        }
        given[arg.substr(0, eq)] = arg.substr(eq + 1);
    }
    Entry<int (*)()>(handle, "f0r_init")();
    f0r_plugin_info_t info{};
    Entry<void (*)(f0r_plugin_info_t*)>(handle, "f0r_get_plugin_info")(&info);
    auto param_info = Entry<void (*)(f0r_param_info_t*, int)>(handle, "f0r_get_param_info");
    auto get = Entry<void (*)(f0r_instance_t, f0r_param_t, int)>(handle, "f0r_get_param_value");
    f0r_instance_t instance = Entry<f0r_instance_t (*)(unsigned, unsigned)>(handle, "f0r_construct")(64, 64);
    std::string out;
    for (int i = 0; i < info.num_params; ++i) {
        f0r_param_info_t p{};
        param_info(&p, i);
        if (markdown) {
            static const char* const kTypes[] = {"bool", "double", "color", "position", "string"};
            const char* type = p.type >= 0 && p.type <= 4 ? kTypes[p.type] : "?";
            std::printf("| %s | %s | %s | `%s` |\n", p.name, type, p.explanation ? p.explanation : "",
                        Format(p.type, instance, i, get).c_str());
            continue;
        }
        const auto it = given.find(p.name);
        // The string carries no names: a value belongs to a parameter by its place alone, so every
        // parameter has to be written, also those left at their defaults.
        if (i) out += '|';
        out += it != given.end() ? it->second : Format(p.type, instance, i, get);
        // Used names are removed, so what remains in `given` after the loop matches no parameter.
        if (it != given.end()) given.erase(it);
    }
    Entry<void (*)(f0r_instance_t)>(handle, "f0r_destruct")(instance);
    // Runs before the string is printed, so a mistyped name leaves standard output empty instead
    // of yielding a string that silently lacks the setting.
    for (const auto& [name, value] : given) {
        std::fprintf(stderr, "the plug-in has no parameter '%s'\n", name.c_str());
        return 2;
    }
    if (!markdown) std::printf("%s\n", out.c_str());
    return 0;
}
