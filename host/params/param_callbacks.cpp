// PF_InData's parameter callbacks: checkout_param, checkin_param, add_param and register_ui.
#include "core/gate.h"
#include "core/host.h"
#include "core/roles.h"
#include "params/control_text.h"

namespace pilo {

namespace {

// Fills `param` with the value the host delivers for this time; what_time is in ticks of
// time_scale, so it is turned into seconds first.
PF_Err CheckoutParam(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time, A_long time_step,
                     A_u_long time_scale, PF_ParamDef* param)
{
    if (!param) return PF_Err_BAD_CALLBACK_PARAM;
    const HostCall call = EnterCall("cb:checkout_param", effect_ref);
    if (!call) return PF_Err_BAD_CALLBACK_PARAM;
    // A checkout has no separate result object, so only an error code can fail it.
    if (call.Erred()) return call.fault.code;
    (void)time_step;
    Host& host = *call.host;
    // Valid indices run from 0 to size - 1; with three parameters, 3 is refused here, before the
    // lookup.
    if (index < 0 || index >= host.params().size()) return PF_Err_BAD_CALLBACK_PARAM;
    *param = host.DeliveredValue(index, host.TicksToSeconds(what_time, time_scale));
    // Noted only once `param` is filled, so a call that failed above leaves no checkout to return.
    host.NoteParamCheckout(param, index);
    return PF_Err_NONE;
}

PF_Err CheckinParam(PF_ProgPtr effect_ref, PF_ParamDef* param)
{
    if (!param) return PF_Err_BAD_CALLBACK_PARAM;
    const HostCall call = EnterCall("cb:checkin_param", effect_ref);
    if (!call) return PF_Err_BAD_CALLBACK_PARAM;
    // The check-in is booked before the gate's result is looked at, so a call that is made to
    // report an error still returns its checkout. A `param` the host does not accept as checked
    // out is an error of its own.
    if (!call.host->NoteParamCheckin(param)) return PF_Err_BAD_CALLBACK_PARAM;
    return call.Result();
}

PF_Err AddParam(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDefPtr def)
{
    if (!def) return PF_Err_BAD_CALLBACK_PARAM;
    const HostCall call = EnterCall("cb:add_param", effect_ref);
    if (!call) return PF_Err_BAD_CALLBACK_PARAM;
    if (call.Erred()) return call.fault.code;
    Host& host = *call.host;
    // Parameters are only appended: -1 means the end, and any other index has to name that same
    // end. With three parameters present, -1 and 3 pass while 2 and 4 are refused.
    if (index != -1 && index != host.params().size()) return PF_Err_INVALID_INDEX;
    // Point defaults come as percentages of the layer size; a new instance's value is in layer pixels.
    host.params().Add(WithPointDefaultInPixels(*def, host.width(), host.height()));
    return PF_Err_NONE;
}

PF_Err RegisterUI(PF_ProgPtr effect_ref, PF_CustomUIInfo* info)
{
    if (!info) return PF_Err_BAD_CALLBACK_PARAM;
    const HostCall call = EnterCall("cb:register_ui", effect_ref);
    if (!call) return PF_Err_BAD_CALLBACK_PARAM;
    if (call.Erred()) return call.fault.code;
    call.host->SetCustomUI(*info);
    return PF_Err_NONE;
}

}  // namespace

PF_InteractCallbacks ParamCallbacks()
{
    // Value-initialised, so that an entry not assigned below is zero rather than indeterminate.
    PF_InteractCallbacks inter{};
    inter.checkout_param = CheckoutParam;
    inter.checkin_param = CheckinParam;
    inter.add_param = AddParam;
    inter.register_ui = RegisterUI;
    return inter;
}

}  // namespace pilo
