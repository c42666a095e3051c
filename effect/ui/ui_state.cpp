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

constexpr UiRuleDef kUiRules[kUiRuleCount] = {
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
            params[PARAM_BLEND_MODE]->u.pd.value, params[PARAM_DITHER]->u.bd.value};
}

// Suites taken straight from the basic suite around one use: only the pointer is tested.
const void* AcquireDirect(const SPBasicSuite* basic, const char* name, A_long version)
{
    const void* suite = nullptr;
    if (basic->AcquireSuite) basic->AcquireSuite(name, version, &suite);
    return suite;
}

void ReleaseDirect(const SPBasicSuite* basic, const void* suite, const char* name, A_long version)
{
    if (suite && basic->ReleaseSuite) basic->ReleaseSuite(name, version);
}

void SetStreamsHidden(const SPBasicSuite* basic, AEGP_EffectRefH effect,
                      const std::array<UiRule, kUiRuleCount>& rules)
{
    const auto* streams = static_cast<const AEGP_StreamSuite11*>(
        AcquireDirect(basic, kAEGPStreamSuite, kAEGPStreamSuiteVersion11));
    const auto* dynamic = static_cast<const AEGP_DynamicStreamSuite5*>(
        AcquireDirect(basic, kAEGPDynamicStreamSuite, kAEGPDynamicStreamSuiteVersion5));
    if (streams && dynamic) {
        for (const UiRule& rule : rules) {
            AEGP_StreamRefH stream = nullptr;
            streams->AEGP_GetNewEffectStreamByIndex(0, effect, rule.index, &stream);
            if (!stream) continue;
            const bool hide = rule.hide_when_disabled && !rule.enabled;
            dynamic->AEGP_SetDynamicStreamFlag(stream, AEGP_DynStreamFlag_HIDDEN, false, hide);
            streams->AEGP_DisposeStream(stream);
        }
    }
    ReleaseDirect(basic, dynamic, kAEGPDynamicStreamSuite, kAEGPDynamicStreamSuiteVersion5);
    ReleaseDirect(basic, streams, kAEGPStreamSuite, kAEGPStreamSuiteVersion11);
}

// Hiding is a courtesy: any suite or reference the host does not hand out skips it.
void HideInapplicableStreams(PF_InData* in_data, const std::array<UiRule, kUiRuleCount>& rules)
{
    const SPBasicSuite* basic = in_data->pica_basicP;
    // The effect suite is taken before the effect reference exists, so the reference can always be disposed.
    const auto* effects =
        static_cast<const AEGP_EffectSuite5*>(AcquireDirect(basic, kAEGPEffectSuite, kAEGPEffectSuiteVersion5));
    if (!effects) return;
    AEGP_EffectRefH effect = nullptr;
    if (const auto* pf_interface = static_cast<const AEGP_PFInterfaceSuite1*>(
            AcquireDirect(basic, kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1))) {
        pf_interface->AEGP_GetNewEffectForEffect(0, in_data->effect_ref, &effect);
        ReleaseDirect(basic, pf_interface, kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1);
    }
    if (effect) {
        SetStreamsHidden(basic, effect, rules);
        effects->AEGP_DisposeEffect(effect);
    }
    ReleaseDirect(basic, effects, kAEGPEffectSuite, kAEGPEffectSuiteVersion5);
}

}  // namespace

std::array<UiRule, kUiRuleCount> EvaluateUiRules(const UiInputs& inputs)
{
    std::array<UiRule, kUiRuleCount> rules{};
    for (int i = 0; i < kUiRuleCount; ++i)
        rules[i] = {kUiRules[i].index, kUiRules[i].applies(inputs), kUiRules[i].hide_when_disabled};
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
