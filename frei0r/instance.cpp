/*
 * Keeps two views of each parameter in step: the value as the frei0r host gave it, in values_, and
 * the effect's own value in the renderer's host. Set converts the first into the second and stores
 * both or neither, Get answers from values_ alone, and Update renders with what the host holds.
 * One mutex covers all three, so a parameter cannot change in the middle of a frame. The
 * SetUpEffect is held by reference and must outlive its instances.
 */
#include "instance.h"

#include <cstdio>
#include <string>

#include "common/params.h"
#include "linked_effect.h"
#include "params/param_text.h"

namespace pilo::frei0r {

std::unique_ptr<SetUpEffect> SetUpFrei0rEffect()
{
    try {
        auto effect = std::make_unique<SetUpEffect>();
        effect->host = embed::SetUpLinkedEffect();
        if (!effect->host) return nullptr;
        // The host must be set up by now, since the mapping is read from the parameters the effect
        // added.
        effect->params = MapParams(effect->host->params(), PARAM_POINTS_LIVE);
        return effect;
    } catch (...) {
        return nullptr;
    }
}

Instance::Instance(const SetUpEffect& effect, A_long width, A_long height)
    : effect_(effect), renderer_(*effect.host), choice_warned_(effect.params.size())
{
    // The frame size comes before the parameters, because Set multiplies point fractions by the
    // host's width and height.
    renderer_.SetLayer(width, height);
    values_.reserve(effect_.params.size());
    for (const Frei0rParam& param : effect_.params) {
        // Pushed before the call to Set, which refuses an index not yet in values_: parameter 2 is
        // accepted only once three values are there.
        values_.push_back(param.frei0r_default);
        // Points are placed in this frame's pixels.
        if (param.type == F0R_PARAM_POSITION) Set(static_cast<int>(values_.size() - 1), &param.frei0r_default.position);
    }
}

void Instance::Set(int param, const void* value)
{
    if (param < 0 || static_cast<size_t>(param) >= values_.size() || !value) return;
    std::lock_guard lock(mutex_);
    const Frei0rParam& p = effect_.params[static_cast<size_t>(param)];
    // Works on a copy, so a refused value leaves the stored one as it was.
    Frei0rValue v = values_[static_cast<size_t>(param)];
    switch (p.type) {
    case F0R_PARAM_BOOL:
    case F0R_PARAM_DOUBLE: v.number = *static_cast<const double*>(value); break;
    case F0R_PARAM_COLOR: v.color = *static_cast<const f0r_param_color_t*>(value); break;
    case F0R_PARAM_POSITION: v.position = *static_cast<const f0r_param_position_t*>(value); break;
    case F0R_PARAM_STRING: {
        // For a string, `value` points to the char pointer, not to the characters; the text is
        // copied, so the caller keeps its buffer.
        const char* text = *static_cast<const char* const*>(value);
        if (!text) return;
        v.text = text;
        break;
    }
    default: return;
    }
    Host& host = renderer_.host();
    const ParamEntry& entry = host.params().at(p.index);
    // Starts from the current value, so fields the conversion does not write, such as a colour's
    // alpha, are kept.
    PF_ParamDef def = host.params().ValueAt(p.index, 0);
    if (!ToEffectValue(entry, v, host.width(), host.height(), def)) {
        if (p.type == F0R_PARAM_STRING && choice_warned_[static_cast<size_t>(param)].Claim()) {
            std::fprintf(stderr, "pilo_gradient: %s has no choice \"%s\"; it stays %s (%s)\n", p.name.c_str(),
                         v.text.c_str(), values_[static_cast<size_t>(param)].text.c_str(), p.explanation.c_str());
        }
        return;
    }
    // The default's frei0r number gives back the default itself, not a neighbour of it.
    if (p.type == F0R_PARAM_DOUBLE && v.number == p.frei0r_default.number) def = WithDefaultValue(entry.def);
    // A choice as the effect names it, however it was typed.
    if (p.type == F0R_PARAM_STRING) v.text = entry.choices.at(static_cast<size_t>(def.u.pd.value - 1));
    host.params().SetValue(p.index, def);
    values_[static_cast<size_t>(param)] = std::move(v);
}

// Numbers, colours and positions read back as they were set, not as the effect clamped or rounded
// them: a checkbox set to 0.7 gives 0.7, though the effect holds 1. A string is lent, not copied
// out: the pointer belongs to values_ and lasts until that parameter is next set.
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
    const embed::FrameOutcome outcome = renderer_.Render(embed::UsableSeconds(seconds), in, out);
    // The problem is tested first, so a frame that renders well does not use up the single report.
    if (!outcome.problem.empty() && frame_failed_.Claim())
        std::fprintf(stderr, "pilo_gradient: %s\n", outcome.problem.c_str());
}

}  // namespace pilo::frei0r
