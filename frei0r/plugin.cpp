// The frei0r entry points: the effect, linked in, hosted through the reference host.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "base/report_once.h"
#include "frei0r_api.h"
#include "instance.h"
#include "linked_effect.h"
#include "plugin_info.h"

namespace {

using pilo::FirstReport;
using pilo::frei0r::Instance;
using pilo::frei0r::SetUpEffect;

const SetUpEffect* TheFrei0rEffect()
{
    static const std::unique_ptr<SetUpEffect> effect = pilo::frei0r::SetUpFrei0rEffect();
    return effect.get();
}

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

const char* FileName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// ffmpeg's frei0r filter hands the time over in milliseconds, MLT (as frei0r says) in seconds. The call comes
// from ffmpeg when it comes from its filter library, or from the program itself when that is an ffmpeg (a
// statically linked one has no filter library; the loader may not know its addresses at all).
bool CalledByFfmpeg(const void* return_address)
{
    Dl_info info{};
    link_map* object = nullptr;
    if (dladdr1(return_address, &info, reinterpret_cast<void**>(&object), RTLD_DL_LINKMAP) && info.dli_fname) {
        if (StartsWith(FileName(info.dli_fname), "libavfilter.so")) return true;
        if (object && object->l_prev) return false;  // another library; the program's own comes first
    }
    char program[4096];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0) return false;
    program[length] = '\0';
    const char* name = FileName(program);
    return StartsWith(name, "ffmpeg") || StartsWith(name, "ffplay");
}

constexpr const char* kTimeUnitVariable = "PILO_FREI0R_TIME_UNIT";

// One instance of the plug-in: the effect's instance, and what one second of the caller's time is, decided
// at its first frame: as the user states it in PILO_FREI0R_TIME_UNIT, or told by the caller.
struct PluginInstance {
    PluginInstance(const SetUpEffect& effect, A_long width, A_long height) : instance(effect, width, height) {}

    void DecideTimeUnit(const void* return_address)
    {
        const char* stated = std::getenv(kTimeUnitVariable);
        if (stated && *stated) {
            if (std::strcmp(stated, "s") == 0 || std::strcmp(stated, "seconds") == 0) return;
            if (std::strcmp(stated, "ms") == 0 || std::strcmp(stated, "milliseconds") == 0) {
                units_per_second = 1000.0;
                return;
            }
            std::fprintf(stderr,
                         "pilo_gradient: %s=\"%s\" is not a time unit (s, seconds, ms or milliseconds); the unit is "
                         "told from the caller instead\n",
                         kTimeUnitVariable, stated);
        }
        from_ffmpeg = CalledByFfmpeg(return_address);
        if (from_ffmpeg) units_per_second = 1000.0;
    }

    // A frame without a time the effect can use renders at time 0; the first one says why, once.
    void WarnOfUnusableTime(double time)
    {
        // A time beyond the host's clock, as opposed to none: ffmpeg hands a frame without a time stamp
        // over at the smallest one there is, far below zero.
        const double seconds = time / units_per_second;
        if (std::isfinite(seconds) && (seconds > 0 || !from_ffmpeg)) {
            if (beyond_warned.Claim())
                std::fprintf(stderr, "pilo_gradient: %s.\n", pilo::embed::BeyondTheHostsClock(seconds).c_str());
            return;
        }
        if (!time_warned.Claim()) return;
        if (from_ffmpeg)
            std::fprintf(stderr,
                         "pilo_gradient: ffmpeg handed over no time for a frame, so it renders at time 0 and an "
                         "animation stands still: ffmpeg 5.1's frei0r filter drops the time of frames it copies to "
                         "re-align their rows (widths not a multiple of 16 pixels; decoded video of some widths, "
                         "720x576 among them). Pad the width to a multiple of 64 around the filter: "
                         "-vf \"pad=ceil(iw/64)*64:ih,frei0r=...,crop=<width>:ih:0:0\"; positions then refer to "
                         "the padded width.\n");
        else
            std::fprintf(stderr,
                         "pilo_gradient: the host handed over %g as the frame's time, which the effect cannot use; "
                         "such frames render at time 0.\n",
                         time);
    }

    Instance instance;
    std::once_flag unit_decided;
    double units_per_second = 1.0;
    bool from_ffmpeg = false;
    FirstReport time_warned, beyond_warned;
};

}  // namespace

#define PILO_FREI0R extern "C" __attribute__((visibility("default")))

PILO_FREI0R int f0r_init(void)
{
    return TheFrei0rEffect() ? 1 : 0;
}

PILO_FREI0R void f0r_deinit(void) {}

PILO_FREI0R void f0r_get_plugin_info(f0r_plugin_info_t* info)
{
    if (!info) return;
    const SetUpEffect* effect = TheFrei0rEffect();
    info->name = pilo::embed::kPluginName;
    info->author = pilo::embed::kPluginAuthor;
    info->plugin_type = F0R_PLUGIN_TYPE_FILTER;
    info->color_model = F0R_COLOR_MODEL_RGBA8888;
    info->frei0r_version = FREI0R_MAJOR_VERSION;
    info->major_version = 1;
    info->minor_version = 0;
    info->num_params = effect ? static_cast<int>(effect->params.size()) : 0;
    info->explanation = pilo::embed::kPluginExplanation;
}

PILO_FREI0R void f0r_get_param_info(f0r_param_info_t* info, int param_index)
{
    const SetUpEffect* effect = TheFrei0rEffect();
    if (!info || !effect || param_index < 0 || static_cast<size_t>(param_index) >= effect->params.size()) return;
    const pilo::frei0r::Frei0rParam& param = effect->params[static_cast<size_t>(param_index)];
    info->name = param.name.c_str();
    info->type = param.type;
    info->explanation = param.explanation.c_str();
}

PILO_FREI0R f0r_instance_t f0r_construct(unsigned int width, unsigned int height)
{
    const SetUpEffect* effect = TheFrei0rEffect();
    if (!effect || width == 0 || height == 0 || width > 65535 || height > 65535) return nullptr;
    try {
        return new PluginInstance(*effect, static_cast<A_long>(width), static_cast<A_long>(height));
    } catch (...) {
        return nullptr;
    }
}

PILO_FREI0R void f0r_destruct(f0r_instance_t instance)
{
    delete static_cast<PluginInstance*>(instance);
}

PILO_FREI0R void f0r_set_param_value(f0r_instance_t instance, f0r_param_t param, int param_index)
{
    if (!instance) return;
    try {
        static_cast<PluginInstance*>(instance)->instance.Set(param_index, param);
    } catch (...) {
    }
}

PILO_FREI0R void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param, int param_index)
{
    if (!instance) return;
    static_cast<PluginInstance*>(instance)->instance.Get(param_index, param);
}

PILO_FREI0R void f0r_update(f0r_instance_t instance, double time, const uint32_t* inframe, uint32_t* outframe)
{
    if (!instance || !inframe || !outframe) return;
    auto& plugin = *static_cast<PluginInstance*>(instance);
    const void* caller = __builtin_extract_return_addr(__builtin_return_address(0));
    try {
        std::call_once(plugin.unit_decided, [&] { plugin.DecideTimeUnit(caller); });
    } catch (...) {
    }
    const double seconds = time / plugin.units_per_second;
    if (pilo::embed::UsableSeconds(seconds) != seconds) plugin.WarnOfUnusableTime(time);
    plugin.instance.Update(seconds, inframe, outframe);
}
