// Registration, command dispatch and the small commands.
#include "common/params.h"
#include "common/suite_handler.h"
#include "common/version.h"
#include "entry/commands.h"
#include "overlay/overlay.h"
#include "render/render.h"
#include "ui/ui.h"

// C linkage keeps the exported names unmangled, so the string "EffectMain" passed at registration
// matches the symbol. Default visibility keeps them exported when the build hides symbols.
#define PILO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// One signature for the whole command table. The Do adapters below drop the arguments their
// handler does not take and cast extra to the type that belongs to their command.
typedef PF_Err (*CommandHandler)(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                 PF_LayerDef* output, void* extra);

// Reports success and leaves out_data alone, so a command without a handler does not look like a
// failure to the host.
PF_Err Ignore(PF_InData*, PF_OutData*, PF_ParamDef*[], PF_LayerDef*, void*)
{
    return PF_Err_NONE;
}

PF_Err DoAbout(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[], PF_LayerDef*, void*)
{
    return About(in_data, out_data);
}

PF_Err DoGlobalSetup(PF_InData*, PF_OutData* out_data, PF_ParamDef*[], PF_LayerDef*, void*)
{
    return GlobalSetup(out_data);
}

PF_Err DoParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[], PF_LayerDef*, void*)
{
    return ParamsSetup(in_data, out_data);
}

PF_Err DoRender(PF_InData* in_data, PF_OutData*, PF_ParamDef* params[], PF_LayerDef* output, void*)
{
    return Render(in_data, params, output);
}

// The type behind extra depends on the command, so the cast holds only while this adapter sits at
// USER_CHANGED_PARAM in the table.
PF_Err DoUserChangedParam(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef*,
                          void* extra)
{
    return UserChangedParam(in_data, out_data, params, static_cast<const PF_UserChangedParamExtra*>(extra));
}

PF_Err DoUpdateParamsUI(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef*, void*)
{
    return UpdateParamsUI(in_data, out_data, params);
}

PF_Err DoEvent(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef*, void* extra)
{
    return HandleEvent(in_data, out_data, params, static_cast<PF_EventExtra*>(extra));
}

PF_Err DoQueryDynamicFlags(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[], PF_LayerDef*, void*)
{
    return QueryDynamicFlags(in_data, out_data);
}

PF_Err DoSmartPreRender(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef*,
                        void* extra)
{
    return SmartPreRender(in_data, out_data, params, static_cast<PF_PreRenderExtra*>(extra));
}

PF_Err DoSmartRender(PF_InData* in_data, PF_OutData*, PF_ParamDef*[], PF_LayerDef*, void* extra)
{
    return SmartRender(in_data, static_cast<PF_SmartRenderExtra*>(extra));
}

// Indexed by command value; values of PF_Cmd_NUM_CMDS and above are ignored like unlisted ones.
constexpr CommandHandler kCommandTable[PF_Cmd_NUM_CMDS] = {
    DoAbout,              // 0 ABOUT
    DoGlobalSetup,        // 1 GLOBAL_SETUP
    Ignore,               // 2
    Ignore,               // 3 GLOBAL_SETDOWN
    DoParamsSetup,        // 4 PARAMS_SETUP
    Ignore,               // 5 SEQUENCE_SETUP
    Ignore,               // 6 SEQUENCE_RESETUP
    Ignore,               // 7 SEQUENCE_FLATTEN
    Ignore,               // 8 SEQUENCE_SETDOWN
    Ignore,               // 9 DO_DIALOG
    Ignore,               // 10 FRAME_SETUP
    DoRender,             // 11 RENDER
    Ignore,               // 12 FRAME_SETDOWN
    DoUserChangedParam,   // 13 USER_CHANGED_PARAM
    DoUpdateParamsUI,     // 14 UPDATE_PARAMS_UI
    DoEvent,              // 15 EVENT
    Ignore,               // 16 GET_EXTERNAL_DEPENDENCIES
    Ignore,               // 17 COMPLETELY_GENERAL
    DoQueryDynamicFlags,  // 18 QUERY_DYNAMIC_FLAGS
    Ignore,               // 19 AUDIO_RENDER
    Ignore,               // 20 AUDIO_SETUP
    Ignore,               // 21 AUDIO_SETDOWN
    Ignore,               // 22 ARBITRARY_CALLBACK
    DoSmartPreRender,     // 23 SMART_PRE_RENDER
    DoSmartRender,        // 24 SMART_RENDER
};

}  // namespace

PF_Err About(PF_InData* in_data, PF_OutData* out_data)
{
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    const PF_ANSICallbacksSuite1* ansi = suites.ANSICallbacksSuite1();
    // A variadic call does not convert arguments to fit the format, so the A_u_long version parts
    // are cast to the int that %d reads; they print as v1.0.0. The carriage return starts the
    // message's second line.
    ansi->sprintf(out_data->return_msg,
                  "%s v%d.%d.%d - %s\r"
                  "Shaped gradient generator: Linear / Ellipse / Rectangle / Polygon / Angular.",
                  kEffectName, static_cast<int>(kVersionMajor), static_cast<int>(kVersionMinor),
                  static_cast<int>(kVersionPatch), kMakerDomain);
    return PF_Err_NONE;
}

PF_Err GlobalSetup(PF_OutData* out_data)
{
    // 0x80601 by PackVersion: major 1 << 19 is 0x80000, stage 3 << 9 is 0x600, and build adds 1.
    out_data->my_version = kEffectVersion;
    // NON_PARAM_VARY is the starting state; QueryDynamicFlags later clears or sets it from the
    // speed. The host sends that command because of SUPPORTS_QUERY_DYNAMIC_FLAGS below.
    out_data->out_flags = PF_OutFlag_NON_PARAM_VARY | PF_OutFlag_CUSTOM_UI | PF_OutFlag_SEND_UPDATE_PARAMS_UI;
    out_data->out_flags2 = PF_OutFlag2_SUPPORTS_QUERY_DYNAMIC_FLAGS | PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG |
                           PF_OutFlag2_SUPPORTS_SMART_RENDER | PF_OutFlag2_FLOAT_COLOR_AWARE |
                           PF_OutFlag2_SUPPORTS_THREADED_RENDERING;
    return PF_Err_NONE;
}

// The output drifts with time only when Gradient Speed is non-zero at the current time.
PF_Err QueryDynamicFlags(PF_InData* in_data, PF_OutData* out_data)
{
    PF_ParamDef speed = {};
    PF_Err err = in_data->inter.checkout_param(in_data->effect_ref, PARAM_SPEED, in_data->current_time,
                                               in_data->time_step, in_data->time_scale, &speed);
    if (err != PF_Err_NONE) {
        // With the speed unknown, the output is declared time-varying, so the host does not reuse
        // one frame for other times. The checkout failed, so this path has no check-in.
        out_data->out_flags |= PF_OutFlag_NON_PARAM_VARY;
        return err;
    }
    // Copied out before the check-in, after which the checked-out definition should no longer be
    // read.
    const double value = speed.u.fs_d.value;
    // A failed check-in is returned to the host, but the flag is still decided from the value
    // already read.
    err = in_data->inter.checkin_param(in_data->effect_ref, &speed);
    if (value == 0.0)
        out_data->out_flags &= ~PF_OutFlag_NON_PARAM_VARY;
    else
        out_data->out_flags |= PF_OutFlag_NON_PARAM_VARY;
    return err;
}

// Tells the host the effect's names, its kind, the API version and the entry point to call; the
// callback's result goes back unchanged.
PILO_EXPORT PF_Err PluginDataEntryFunction2(PF_PluginDataPtr inPtr, PF_PluginDataCB2 inPluginDataCallBackPtr,
                                            SPBasicSuite*, const char*, const char*)
{
    return inPluginDataCallBackPtr(inPtr, reinterpret_cast<const A_u_char*>(kEffectName),
                                   reinterpret_cast<const A_u_char*>(kEffectMatchName),
                                   reinterpret_cast<const A_u_char*>(kMakerDomain),
                                   reinterpret_cast<const A_u_char*>("EffectMain"), PF_Kind_EFFECT, kApiVersionMajor, kApiVersionMinor, 8,
                                   reinterpret_cast<const A_u_char*>(""));
}

// Runs the command's handler and turns exceptions into result codes, since none may cross into the
// host through the C entry point. Unwinding runs the destructors of local suite handlers, so
// suites are released on a throw too.
PILO_EXPORT PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                              PF_LayerDef* output, void* extra)
{
    // Comes before the lookup because the table has PF_Cmd_NUM_CMDS entries and a larger value
    // would read past its end.
    if (cmd >= PF_Cmd_NUM_CMDS) return PF_Err_NONE;
    try {
        return kCommandTable[cmd](in_data, out_data, params, output, extra);
    } catch (PF_Err err) {
        return err;
    } catch (...) {
        // Covers exceptions of other types, such as std::bad_alloc.
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
}
