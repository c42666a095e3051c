// The frei0r plug-in from fuzz bytes, loaded as a host loads it and called through its nine entry points:
// any sequence of construct, destruct, set, get and update on several instances, with any values (NaN,
// infinities, unknown choices, null strings, indices out of range), small frame sizes and refused ones,
// any times. Every update must write the whole output frame, the same for the same call (a rendered frame,
// or the input passed through); a choice reads back as one of the choices; nothing crashes or leaks.
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

extern "C" {
#include <frei0r.h>
}

#include "fuzz_values.h"
#include "session_target.h"

namespace {

constexpr int kMaxActions = 24;
constexpr int kMaxInstances = 3;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "frei0r_fuzz: %s\n", what.c_str());
    std::abort();
}

struct Plugin {
    int (*init)();
    void (*get_plugin_info)(f0r_plugin_info_t*);
    void (*get_param_info)(f0r_param_info_t*, int);
    f0r_instance_t (*construct)(unsigned, unsigned);
    void (*destruct)(f0r_instance_t);
    void (*set_param_value)(f0r_instance_t, f0r_param_t, int);
    void (*get_param_value)(f0r_instance_t, f0r_param_t, int);
    void (*update)(f0r_instance_t, double, const uint32_t*, uint32_t*);
    std::vector<int> types;
    std::vector<std::vector<std::string>> choices;  // of string parameters, from their explanation
};

Plugin g_plugin;

template <class F>
void Bind(void* library, const char* name, F& function)
{
    function = reinterpret_cast<F>(dlsym(library, name));
    if (!function) Fail(std::string("the plug-in exports no ") + name);
}

// "one of: A, B, C; default B" lists a string parameter's choices.
std::vector<std::string> ChoicesOf(const char* explanation)
{
    std::vector<std::string> out;
    const char* list = explanation ? std::strstr(explanation, "one of: ") : nullptr;
    if (!list) return out;
    std::string rest = list + 8;
    rest = rest.substr(0, rest.find(';'));
    for (size_t at = 0; at <= rest.size();) {
        size_t end = rest.find(", ", at);
        if (end == std::string::npos) end = rest.size();
        out.push_back(rest.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

struct Live {
    f0r_instance_t instance = nullptr;
    unsigned width = 0, height = 0;
};

// Room for any parameter type, so that a call with a wrong index reads and writes within it.
union AnyValue {
    double number;
    f0r_param_color_t color;
    f0r_param_position_t position;
    const char* text;
    unsigned char bytes[32];
};

// Loads the plug-in, binds its entry points and reads its parameters, once.
void LoadPlugin();

class Session {
public:
    Session() { LoadPlugin(); }

    void Run(FuzzedDataProvider& in)
    {
        for (int step = 0; step < kMaxActions && in.remaining_bytes() > 0; ++step) {
            switch (in.ConsumeIntegralInRange<int>(0, 6)) {
            case 0: Construct(in); break;
            case 1: Destruct(in); break;
            case 2:
            case 3: Set(in); break;
            case 4: Get(in); break;
            case 5: Update(in); break;
            default: Info(in); break;
            }
        }
        for (Live& live : live_) g_plugin.destruct(live.instance);
        live_.clear();
        strings_.clear();
    }

private:
    void Construct(FuzzedDataProvider& in)
    {
        unsigned width, height;
        switch (in.ConsumeIntegralInRange<int>(0, 5)) {
        case 0: {
            // Sizes the plug-in must refuse without allocating them.
            static constexpr unsigned kRefused[] = {0, 65536, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
            width = kRefused[in.ConsumeIntegralInRange<size_t>(0, std::size(kRefused) - 1)];
            height = in.ConsumeBool() ? in.ConsumeIntegralInRange<unsigned>(1, 4) : width;
            if (in.ConsumeBool()) std::swap(width, height);
            break;
        }
        case 1:
            // A thin strip of a size a real video has.
            width = in.ConsumeIntegralInRange<unsigned>(1, 4096);
            height = in.ConsumeIntegralInRange<unsigned>(1, 2);
            if (in.ConsumeBool()) std::swap(width, height);
            break;
        default:
            width = in.ConsumeIntegralInRange<unsigned>(1, 24);
            height = in.ConsumeIntegralInRange<unsigned>(1, 24);
            break;
        }
        const f0r_instance_t instance = g_plugin.construct(width, height);
        const bool usable = width >= 1 && height >= 1 && width <= 65535 && height <= 65535;
        if (instance && !usable) Fail("constructed at " + std::to_string(width) + "x" + std::to_string(height));
        if (!instance) {
            if (usable) Fail("refused " + std::to_string(width) + "x" + std::to_string(height));
            return;
        }
        if (live_.size() == kMaxInstances) {
            g_plugin.destruct(live_.front().instance);
            live_.erase(live_.begin());
        }
        live_.push_back({instance, width, height});
    }

    Live* AnyLive(FuzzedDataProvider& in)
    {
        if (live_.empty()) return nullptr;
        return &live_[in.ConsumeIntegralInRange<size_t>(0, live_.size() - 1)];
    }

    void Destruct(FuzzedDataProvider& in)
    {
        if (live_.empty()) {
            g_plugin.destruct(nullptr);
            return;
        }
        const size_t at = in.ConsumeIntegralInRange<size_t>(0, live_.size() - 1);
        g_plugin.destruct(live_[at].instance);
        live_.erase(live_.begin() + static_cast<long>(at));
    }

    int AnyIndex(FuzzedDataProvider& in) const
    {
        const int count = static_cast<int>(g_plugin.types.size());
        if (in.ConsumeIntegralInRange<int>(0, 15) == 0)
            return in.ConsumeBool() ? in.ConsumeIntegral<int>() : in.ConsumeIntegralInRange<int>(-2, count + 2);
        return in.ConsumeIntegralInRange<int>(0, count - 1);
    }

    // The value of a parameter as a host may hand it over, of the parameter's own type.
    AnyValue Value(FuzzedDataProvider& in, int index)
    {
        AnyValue value{};
        const int type = index >= 0 && index < static_cast<int>(g_plugin.types.size())
                             ? g_plugin.types[static_cast<size_t>(index)]
                             : in.ConsumeIntegralInRange<int>(0, 4);
        switch (type) {
        case F0R_PARAM_BOOL: value.number = in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(0, 1) : fuzz::AnyDouble(in, -2, 2); break;
        case F0R_PARAM_DOUBLE: value.number = fuzz::AnyDouble(in, -0.5, 1.5); break;
        case F0R_PARAM_COLOR:
            value.color = {static_cast<float>(fuzz::AnyDouble(in, -0.5, 1.5)),
                           static_cast<float>(fuzz::AnyDouble(in, -0.5, 1.5)),
                           static_cast<float>(fuzz::AnyDouble(in, -0.5, 1.5))};
            break;
        case F0R_PARAM_POSITION:
            value.position = {fuzz::AnyDouble(in, -2, 3), fuzz::AnyDouble(in, -2, 3)};
            break;
        case F0R_PARAM_STRING: {
            const auto& choices = index >= 0 && index < static_cast<int>(g_plugin.choices.size())
                                      ? g_plugin.choices[static_cast<size_t>(index)]
                                      : std::vector<std::string>{};
            const int how = in.ConsumeIntegralInRange<int>(0, 7);
            if (how == 0) {
                value.text = nullptr;
                break;
            }
            if (how <= 4 && !choices.empty()) {
                std::string choice = choices[in.ConsumeIntegralInRange<size_t>(0, choices.size() - 1)];
                if (how == 4)  // as a person types it
                    for (char& c : choice) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                strings_.push_back(choice);
            } else {
                strings_.push_back(in.ConsumeRandomLengthString(32));
            }
            value.text = strings_.back().c_str();
            break;
        }
        default: break;
        }
        return value;
    }

    void Set(FuzzedDataProvider& in)
    {
        Live* live = AnyLive(in);
        const int index = AnyIndex(in);
        AnyValue value = Value(in, index);
        // A host may hand a null value pointer.
        const bool null_value = in.ConsumeIntegralInRange<int>(0, 31) == 0;
        g_plugin.set_param_value(live && in.ConsumeIntegralInRange<int>(0, 31) ? live->instance : nullptr,
                                 null_value ? nullptr : &value, index);
    }

    void Get(FuzzedDataProvider& in)
    {
        Live* live = AnyLive(in);
        if (!live) return;
        const int index = AnyIndex(in);
        AnyValue value{};
        value.text = nullptr;
        g_plugin.get_param_value(live->instance, &value, index);
        if (index < 0 || index >= static_cast<int>(g_plugin.types.size())) return;
        // Whatever comes back is a value the host can use.
        switch (g_plugin.types[static_cast<size_t>(index)]) {
        case F0R_PARAM_STRING: {
            if (!value.text) Fail("parameter " + std::to_string(index) + " reads back as a null string");
            // A choice reads back as one of the choices, as the effect names it.
            const auto& choices = g_plugin.choices[static_cast<size_t>(index)];
            if (!choices.empty() && std::find(choices.begin(), choices.end(), value.text) == choices.end())
                Fail("parameter " + std::to_string(index) + " reads back as '" + value.text + "', not a choice");
            break;
        }
        default: break;
        }
    }

    void Update(FuzzedDataProvider& in)
    {
        Live* live = AnyLive(in);
        if (!live) {
            g_plugin.update(nullptr, 0.0, nullptr, nullptr);
            return;
        }
        const double time = fuzz::AnyDouble(in, -10.0, 100.0);
        const size_t count = static_cast<size_t>(live->width) * live->height;
        std::vector<uint32_t> input(count);
        const uint32_t seed = in.ConsumeIntegral<uint32_t>();
        for (size_t i = 0; i < count; ++i) input[i] = seed * 2654435761u + static_cast<uint32_t>(i) * 40503u;
        if (in.ConsumeIntegralInRange<int>(0, 7) == 0) {
            // In place, as some hosts call it.
            g_plugin.update(live->instance, time, input.data(), input.data());
            return;
        }
        // Two outputs, prefilled differently: a pixel left unwritten, or a render that varies, shows.
        std::vector<uint32_t> first(count, 0xDEADBEEFu), second(count, 0x12345678u);
        g_plugin.update(live->instance, time, input.data(), first.data());
        g_plugin.update(live->instance, time, input.data(), second.data());
        if (first != second)
            Fail("two updates of a " + std::to_string(live->width) + "x" + std::to_string(live->height) +
                 " instance at the same time differ (an unwritten or varying output)");
    }

    void Info(FuzzedDataProvider& in)
    {
        f0r_param_info_t info{};
        const int index = AnyIndex(in);
        g_plugin.get_param_info(&info, index);
        if (index >= 0 && index < static_cast<int>(g_plugin.types.size()) && (!info.name || !info.explanation))
            Fail("parameter " + std::to_string(index) + " has no name or explanation");
        g_plugin.get_param_info(nullptr, index);
    }

    std::vector<Live> live_;
    std::vector<std::string> strings_;
};

void LoadPlugin()
{
    void* library = dlopen(PILO_FREI0R_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!library) Fail(std::string("cannot load the plug-in: ") + dlerror());
    Bind(library, "f0r_init", g_plugin.init);
    Bind(library, "f0r_get_plugin_info", g_plugin.get_plugin_info);
    Bind(library, "f0r_get_param_info", g_plugin.get_param_info);
    Bind(library, "f0r_construct", g_plugin.construct);
    Bind(library, "f0r_destruct", g_plugin.destruct);
    Bind(library, "f0r_set_param_value", g_plugin.set_param_value);
    Bind(library, "f0r_get_param_value", g_plugin.get_param_value);
    Bind(library, "f0r_update", g_plugin.update);
    if (!g_plugin.init()) Fail("f0r_init failed");
    f0r_plugin_info_t info{};
    g_plugin.get_plugin_info(&info);
    for (int i = 0; i < info.num_params; ++i) {
        f0r_param_info_t param{};
        g_plugin.get_param_info(&param, i);
        g_plugin.types.push_back(param.type);
        g_plugin.choices.push_back(ChoicesOf(param.explanation));
    }
    if (g_plugin.types.empty()) Fail("the plug-in has no parameters");
}

}  // namespace

PILO_FUZZ_SESSION_TARGET(Session)
