// The frei0r entry points: the effect, linked in, hosted through the reference host.
#include <dlfcn.h>

#include <cstring>
#include <memory>
#include <string>

#include "frei0r_api.h"
#include "instance.h"
#include "plugin_info.h"

namespace {

using pilo::frei0r::Instance;
using pilo::frei0r::SetUpEffect;

const SetUpEffect* TheEffect()
{
    static const std::unique_ptr<SetUpEffect> effect = pilo::frei0r::SetUpLinkedEffect();
    return effect.get();
}

// ffmpeg's frei0r filter hands the time over in milliseconds, MLT (as frei0r says) in seconds: what one
// second of the caller's time is, told by the library the call comes from.
double TimeUnitOfCaller(const void* return_address)
{
    Dl_info info{};
    if (!dladdr(return_address, &info) || !info.dli_fname) return 1.0;
    const char* slash = std::strrchr(info.dli_fname, '/');
    const char* file = slash ? slash + 1 : info.dli_fname;
    return std::strncmp(file, "libavfilter.so", 14) == 0 ? 1000.0 : 1.0;
}

}  // namespace

#define PILO_FREI0R extern "C" __attribute__((visibility("default")))

PILO_FREI0R int f0r_init(void)
{
    return TheEffect() ? 1 : 0;
}

PILO_FREI0R void f0r_deinit(void) {}

PILO_FREI0R void f0r_get_plugin_info(f0r_plugin_info_t* info)
{
    if (!info) return;
    const SetUpEffect* effect = TheEffect();
    info->name = pilo::frei0r::kPluginName;
    info->author = pilo::frei0r::kPluginAuthor;
    info->plugin_type = F0R_PLUGIN_TYPE_FILTER;
    info->color_model = F0R_COLOR_MODEL_RGBA8888;
    info->frei0r_version = FREI0R_MAJOR_VERSION;
    info->major_version = 1;
    info->minor_version = 0;
    info->num_params = effect ? static_cast<int>(effect->params.size()) : 0;
    info->explanation = pilo::frei0r::kPluginExplanation;
}

PILO_FREI0R void f0r_get_param_info(f0r_param_info_t* info, int param_index)
{
    const SetUpEffect* effect = TheEffect();
    if (!info || !effect || param_index < 0 || static_cast<size_t>(param_index) >= effect->params.size()) return;
    const pilo::frei0r::Frei0rParam& param = effect->params[static_cast<size_t>(param_index)];
    info->name = param.name.c_str();
    info->type = param.type;
    info->explanation = param.explanation.c_str();
}

PILO_FREI0R f0r_instance_t f0r_construct(unsigned int width, unsigned int height)
{
    const SetUpEffect* effect = TheEffect();
    if (!effect || width == 0 || height == 0 || width > 65535 || height > 65535) return nullptr;
    try {
        return new Instance(*effect, static_cast<A_long>(width), static_cast<A_long>(height));
    } catch (...) {
        return nullptr;
    }
}

PILO_FREI0R void f0r_destruct(f0r_instance_t instance)
{
    delete static_cast<Instance*>(instance);
}

PILO_FREI0R void f0r_set_param_value(f0r_instance_t instance, f0r_param_t param, int param_index)
{
    if (!instance) return;
    try {
        static_cast<Instance*>(instance)->Set(param_index, param);
    } catch (...) {
    }
}

PILO_FREI0R void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param, int param_index)
{
    if (!instance) return;
    static_cast<Instance*>(instance)->Get(param_index, param);
}

PILO_FREI0R void f0r_update(f0r_instance_t instance, double time, const uint32_t* inframe, uint32_t* outframe)
{
    if (!instance || !inframe || !outframe) return;
    const double unit = TimeUnitOfCaller(__builtin_extract_return_addr(__builtin_return_address(0)));
    try {
        static_cast<Instance*>(instance)->Update(time / unit, inframe, outframe);
    } catch (...) {
    }
}
