#include "instance.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "common/params.h"
#include "params/param_text.h"
#include "pixels.h"
#include "render/renderer.h"

// The effect's two entry points, linked in.
extern "C" {
PF_Err PluginDataEntryFunction2(PF_PluginDataPtr inPtr, PF_PluginDataCB2 inPluginDataCallBackPtr,
                                SPBasicSuite* inSPBasicSuitePtr, const char* inHostName, const char* inHostVersion);
PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                  PF_LayerDef* output, void* extra);
}

namespace pilo::frei0r {

namespace {

size_t PixelCount(const World& world)
{
    return static_cast<size_t>(world.width()) * static_cast<size_t>(world.height());
}

}  // namespace

std::unique_ptr<SetUpEffect> SetUpLinkedEffect()
{
    try {
        auto module = std::make_shared<Module>(PluginDataEntryFunction2, EffectMain, "pilo_gradient");
        auto effect = std::make_unique<SetUpEffect>();
        effect->host = std::make_unique<Host>(std::move(module));
        if (effect->host->registration().result != PF_Err_NONE || effect->host->Setup() != PF_Err_NONE)
            return nullptr;
        effect->params = MapParams(effect->host->params(), PARAM_POINTS_LIVE);
        return effect;
    } catch (...) {
        return nullptr;
    }
}

double UsableSeconds(double seconds)
{
    // The host counts time in 1/600 s ticks of 32 bits.
    constexpr double kLimit = std::numeric_limits<A_long>::max() / 600.0;
    return std::isfinite(seconds) && std::fabs(seconds) < kLimit ? seconds : 0.0;
}

Instance::Instance(const SetUpEffect& effect, A_long width, A_long height)
    : effect_(effect),
      host_(effect.host->NewInstance()),
      layer_(width, height, 8),
      output_(width, height, 8)
{
    host_->SetLayerSize(width, height);
    choice_warned_.assign(effect_.params.size(), false);
    values_.reserve(effect_.params.size());
    for (const Frei0rParam& param : effect_.params) {
        values_.push_back(param.dephault);
        // Points are placed in this frame's pixels.
        if (param.type == F0R_PARAM_POSITION) Set(static_cast<int>(values_.size() - 1), &param.dephault.position);
    }
}

void Instance::Set(int param, const void* value)
{
    if (param < 0 || static_cast<size_t>(param) >= values_.size() || !value) return;
    std::lock_guard lock(mutex_);
    const Frei0rParam& p = effect_.params[static_cast<size_t>(param)];
    Frei0rValue v = values_[static_cast<size_t>(param)];
    switch (p.type) {
    case F0R_PARAM_BOOL:
    case F0R_PARAM_DOUBLE: v.number = *static_cast<const double*>(value); break;
    case F0R_PARAM_COLOR: v.color = *static_cast<const f0r_param_color_t*>(value); break;
    case F0R_PARAM_POSITION: v.position = *static_cast<const f0r_param_position_t*>(value); break;
    case F0R_PARAM_STRING: {
        const char* text = *static_cast<const char* const*>(value);
        if (!text) return;
        v.text = text;
        break;
    }
    default: return;
    }
    const ParamEntry& entry = host_->params().at(p.index);
    PF_ParamDef def = host_->params().ValueAt(p.index, 0);
    if (!ToEffectValue(entry, v, host_->width(), host_->height(), def)) {
        if (p.type == F0R_PARAM_STRING && !choice_warned_[static_cast<size_t>(param)]) {
            choice_warned_[static_cast<size_t>(param)] = true;
            std::fprintf(stderr, "pilo_gradient: %s has no choice \"%s\"; it stays %s (%s)\n", p.name.c_str(),
                         v.text.c_str(), values_[static_cast<size_t>(param)].text.c_str(), p.explanation.c_str());
        }
        return;
    }
    // The default's frei0r number gives back the default itself, not a neighbour of it.
    if (p.type == F0R_PARAM_DOUBLE && v.number == p.dephault.number) def = WithDefaultValue(entry.def);
    // A choice as the effect names it, however it was typed.
    if (p.type == F0R_PARAM_STRING) v.text = entry.choices.at(static_cast<size_t>(def.u.pd.value - 1));
    host_->params().SetValue(p.index, def);
    values_[static_cast<size_t>(param)] = std::move(v);
}

void Instance::Get(int param, void* value) const
{
    if (param < 0 || static_cast<size_t>(param) >= values_.size() || !value) return;
    std::lock_guard lock(mutex_);
    const Frei0rValue& v = values_[static_cast<size_t>(param)];
    switch (effect_.params[static_cast<size_t>(param)].type) {
    case F0R_PARAM_BOOL:
    case F0R_PARAM_DOUBLE: *static_cast<double*>(value) = v.number; break;
    case F0R_PARAM_COLOR: *static_cast<f0r_param_color_t*>(value) = v.color; break;
    case F0R_PARAM_POSITION: *static_cast<f0r_param_position_t*>(value) = v.position; break;
    case F0R_PARAM_STRING: *static_cast<const char**>(value) = v.text.c_str(); break;
    default: break;
    }
}

void Instance::Update(double seconds, const uint32_t* in, uint32_t* out) noexcept
{
    std::lock_guard lock(mutex_);
    const size_t count = PixelCount(layer_);
    bool rendered = false;
    std::string failure;
    try {
        RgbaToArgb(in, layer_.row(0), count);
        host_->SetTime(UsableSeconds(seconds));
        RenderOptions options;
        options.lend_layer = true;
        options.output_world = &output_;
        const SmartRenderResult result = Renderer(*host_, layer_, options).SmartWhole();
        rendered =
            result.pre_render_err == PF_Err_NONE && result.render_err == PF_Err_NONE && result.wrote_output_world;
        if (!rendered) failure = "the effect could not render the frame";
    } catch (const std::exception& e) {
        failure = std::string("rendering the frame failed: ") + e.what();
    } catch (...) {
        failure = "rendering the frame failed";
    }
    if (rendered)
        ArgbToRgba(output_.row(0), out, count);
    else if (out != in)
        std::memcpy(out, in, count * 4);  // the frame passes unchanged
    try {
        BalanceSheet& balance = host_->balance();
        if ((!rendered || !balance.Clean()) && !reported_) {
            reported_ = true;
            std::fprintf(stderr, "pilo_gradient: %s%s\n",
                         rendered ? "" : (failure + "; it passes unchanged, as does any later frame that fails. ").c_str(),
                         balance.Report().c_str());
        }
        balance.Reset();
    } catch (...) {
    }
}

}  // namespace pilo::frei0r
