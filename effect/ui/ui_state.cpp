// PF_Cmd_UPDATE_PARAMS_UI: which controls apply, greyed through the param utils suite and hidden through the
// parameter streams.
#include "common/params.h"
#include "common/suite_handler.h"
#include "ui/ui.h"

namespace {

struct UiRuleDef {
    PF_ParamIndex index;
    bool (*applies)(const UiInputs&);
    bool hide_when_disabled;
};

constexpr bool TwoPoint(const UiInputs& v)
{
    return IsTwoPointMode(v.geometry, v.coord_mode);
}

constexpr int kFixedRuleCount = 12;

constexpr UiRuleDef kUiRules[kFixedRuleCount] = {
    {PARAM_COORD_MODE, [](const UiInputs& v) { return v.geometry == GEOMETRY_LINEAR; }, true},
    {PARAM_CENTER, [](const UiInputs& v) { return !TwoPoint(v); }, true},
    {PARAM_START, [](const UiInputs& v) { return TwoPoint(v); }, true},
    {PARAM_END, [](const UiInputs& v) { return TwoPoint(v); }, true},
    {PARAM_ROTATION, [](const UiInputs& v) { return !TwoPoint(v); }, true},
    {PARAM_SIZE, [](const UiInputs& v) { return !TwoPoint(v) && v.geometry != GEOMETRY_ANGULAR; }, true},
    {PARAM_DIVISIONS, [](const UiInputs& v) { return v.geometry == GEOMETRY_ANGULAR; }, true},
    {PARAM_ASPECT,
     [](const UiInputs& v) { return v.geometry == GEOMETRY_ELLIPSE || v.geometry == GEOMETRY_RECTANGLE; }, true},
    {PARAM_POINTS, [](const UiInputs& v) { return v.geometry == GEOMETRY_POLYGON; }, true},
    {PARAM_DIRECTION, [](const UiInputs& v) { return v.geometry == GEOMETRY_ANGULAR; }, true},
    // The seed stays in view, only greyed, so the user sees it exists.
    {PARAM_DITHER_SEED,
     [](const UiInputs& v) {
         return v.dither != 0 || v.blend_mode == BLEND_MODE_DITHER || v.blend_mode == BLEND_MODE_DITHER_ONLY;
     },
     false},
    // Bookkeeping, never a user control.
    {PARAM_POINTS_LIVE, [](const UiInputs&) { return false; }, true},
};

UiInputs UiInputsOf(PF_ParamDef* params[])
{
    return {params[PARAM_GEOMETRY]->u.pd.value, params[PARAM_COORD_MODE]->u.pd.value,
            params[PARAM_BLEND_MODE]->u.pd.value, params[PARAM_DITHER]->u.bd.value,
            params[PARAM_STOP_COUNT]->u.sd.value};
}

void SetStreamsHidden(PF_InData* in_data, AEGP_EffectRefH effect, const std::array<UiRule, kUiRuleCount>& rules)
{
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    const AEGP_StreamSuite11* streams = suites.TryStreamSuite11();
    const AEGP_DynamicStreamSuite5* dynamic = suites.TryDynamicStreamSuite5();
    if (!streams || !dynamic) return;
    for (const UiRule& rule : rules) {
        AEGP_StreamRefH stream = nullptr;
        streams->AEGP_GetNewEffectStreamByIndex(0, effect, rule.index, &stream);
        if (!stream) continue;
        const bool hide = rule.hide_when_disabled && !rule.enabled;
        dynamic->AEGP_SetDynamicStreamFlag(stream, AEGP_DynStreamFlag_HIDDEN, false, hide);
        streams->AEGP_DisposeStream(stream);
    }
}

// The effect's AEGP reference, or null; the interface suite goes back before the streams are touched.
AEGP_EffectRefH NewEffectRef(PF_InData* in_data)
{
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    AEGP_EffectRefH effect = nullptr;
    if (const AEGP_PFInterfaceSuite1* pf_interface = suites.TryPFInterfaceSuite1())
        pf_interface->AEGP_GetNewEffectForEffect(0, in_data->effect_ref, &effect);
    return effect;
}

// Hiding is a courtesy: any suite or reference the host does not hand out skips it.
void HideInapplicableStreams(PF_InData* in_data, const std::array<UiRule, kUiRuleCount>& rules)
{
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    // The effect suite is taken before the effect reference exists, so the reference can always be disposed.
    const AEGP_EffectSuite5* effects = suites.TryEffectSuite5();
    if (!effects) return;
    if (AEGP_EffectRefH effect = NewEffectRef(in_data)) {
        SetStreamsHidden(in_data, effect, rules);
        effects->AEGP_DisposeEffect(effect);
    }
}

}  // namespace

std::array<UiRule, kUiRuleCount> EvaluateUiRules(const UiInputs& inputs)
{
    std::array<UiRule, kUiRuleCount> rules{};
    int n = 0;
    for (const UiRuleDef& def : kUiRules)
        rules[n++] = {def.index, def.applies(inputs), def.hide_when_disabled};
    // A stop beyond the count is not in the gradient: hidden, as other controls that do not apply.
    const int stop_count = StopCountOf(inputs.stop_count);
    for (int k = kFirstInnerStop; k <= kLastInnerStop; ++k)
        for (PF_ParamIndex index : {StopColorParam(k), StopOpacityParam(k), StopPositionParam(k)})
            rules[n++] = {index, k < stop_count, true};
    return rules;
}

PF_Err UpdateParamsUI(PF_InData* in_data, PF_OutData*, PF_ParamDef* params[])
{
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    const std::array<UiRule, kUiRuleCount> rules = EvaluateUiRules(UiInputsOf(params));

    const PF_ParamUtilsSuite3* param_utils = suites.ParamUtilsSuite3();
    for (const UiRule& rule : rules) {
        PF_ParamDef def = *params[rule.index];
        if (rule.enabled)
            def.ui_flags &= ~PF_PUI_DISABLED;
        else
            def.ui_flags |= PF_PUI_DISABLED;
        param_utils->PF_UpdateParamUI(in_data->effect_ref, rule.index, &def);
    }

    HideInapplicableStreams(in_data, rules);
    return PF_Err_NONE;
}
