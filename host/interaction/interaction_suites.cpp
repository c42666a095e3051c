// The suites of parameter interaction: "PF Param Utils Suite" and the AEGP suites over the host's model of the
// effect instance (one stream per parameter, keyframes from the parameter store, a hidden flag per stream).
#include <string>

#include "base/controls.h"
#include "core/gate.h"
#include "core/host.h"
#include "core/roles.h"

namespace pilo {

namespace {

// References are plain numbers from the ReferenceTable cast to pointer types. They are converted
// back for lookup and never dereferenced here.
std::uintptr_t Handle(const void* ref)
{
    return reinterpret_cast<std::uintptr_t>(ref);
}

template <class Ref>
Ref RefOf(std::uintptr_t handle)
{
    return reinterpret_cast<Ref>(handle);
}

std::string StreamKey(int index)
{
    return "stream " + std::to_string(index);
}

constexpr const char* kEffectKey = "effect";

// The parameter behind a live stream reference; a stale or foreign handle is a fault of the caller.
std::optional<int> StreamIndex(Host& host, AEGP_StreamRefH stream, const char* function)
{
    // The lookup matches the kind as well as the number, so a live effect reference passed as a
    // stream also ends in the fault.
    auto index = host.references().Find(Handle(stream), RefKind::Stream);
    if (!index) host.balance().Fault(std::string(function) + " with a stream reference that is not live");
    return index;
}

// Changes the stored definition's ui_flags and nothing else, which is where Interaction::Control
// reads whether a control is enabled.
PF_Err UpdateParamUI(PF_ProgPtr effect_ref, PF_ParamIndex index, const PF_ParamDef* def)
{
    if (!def) return PF_Err_BAD_CALLBACK_PARAM;
    const HostCall call = EnterCall("cb:PF_UpdateParamUI", effect_ref);
    if (!call) return PF_Err_BAD_CALLBACK_PARAM;
    // A refused call returns its fault code before the store is touched.
    if (call.Refused()) return call.fault.code;
    Host* host = call.host;
    if (index <= 0 || index >= host->params().size()) return PF_Err_INVALID_INDEX;
    ParamEntry& entry = host->params().at(index);
    // The caller's definition must have the type the parameter was added with; this catches a
    // definition meant for another index.
    if (def->param_type != entry.def.param_type) return PF_Err_BAD_CALLBACK_PARAM;
    // What the user sees; values do not change through this call.
    entry.def.ui_flags = def->ui_flags;
    return PF_Err_NONE;
}

// The output is nulled before the call is entered, so every later failure leaves the caller with
// null instead of an old handle.
A_Err GetNewEffectForEffect(AEGP_PluginID, PF_ProgPtr effect_ref, AEGP_EffectRefH* effectPH)
{
    if (!effectPH) return PF_Err_BAD_CALLBACK_PARAM;
    *effectPH = nullptr;
    const HostCall call = EnterCall("cb:AEGP_GetNewEffectForEffect", effect_ref);
    if (!call) return PF_Err_BAD_CALLBACK_PARAM;
    if (call.Refused()) return call.fault.code;
    Host* host = call.host;
    *effectPH = RefOf<AEGP_EffectRefH>(host->references().Open(RefKind::Effect, -1));
    // All effect references share one balance key; the table tells them apart by handle, while the
    // sheet tracks them together.
    host->balance().Acquire(kEffectRef, kEffectKey);
    return PF_Err_NONE;
}

A_Err DisposeEffect(AEGP_EffectRefH effectH)
{
    // A failing disposal still takes the reference back, as a failing check-in does: the caller has no
    // second chance to return it.
    const HostCall call = EnterCall("cb:AEGP_DisposeEffect");
    if (!call) return PF_Err_BAD_CALLBACK_PARAM;
    Host* host = call.host;
    // Close both tests and removes the handle. Disposing of it twice therefore faults the second
    // time and returns before Release, so the sheet gives back one reference per Open.
    if (!host->references().Close(Handle(effectH), RefKind::Effect)) {
        host->balance().Fault("AEGP_DisposeEffect with an effect reference that is not live");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    host->balance().Release(kEffectRef, kEffectKey);
    // Reports the call's own result only now, after table and sheet have both let go of the
    // reference.
    return call.Result();
}

// Needs a live effect reference first, as the stream is opened for the host's one effect instance.
// Each call opens a new reference, even for an index that already has one, and each needs its own
// DisposeStream.
A_Err GetNewEffectStreamByIndex(AEGP_PluginID, AEGP_EffectRefH effect_refH, PF_ParamIndex index,
                                AEGP_StreamRefH* streamPH)
{
    if (!streamPH) return PF_Err_BAD_CALLBACK_PARAM;
    *streamPH = nullptr;
    const HostCall call = EnterCall("cb:AEGP_GetNewEffectStreamByIndex");
    if (!call) return PF_Err_BAD_CALLBACK_PARAM;
    if (call.Refused()) return call.fault.code;
    Host* host = call.host;
    if (!host->references().Find(Handle(effect_refH), RefKind::Effect)) {
        host->balance().Fault("AEGP_GetNewEffectStreamByIndex with an effect reference that is not live");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // Index 0, the input layer, is accepted here, while UpdateParamUI rejects it.
    if (index < 0 || index >= host->params().size()) return PF_Err_INVALID_INDEX;
    *streamPH = RefOf<AEGP_StreamRefH>(host->references().Open(RefKind::Stream, index));
    // The key carries the index, so two references to parameter 3 both count under "stream 3" and
    // DisposeStream must release under that same key.
    host->balance().Acquire(kStreamRef, StreamKey(index));
    return PF_Err_NONE;
}

A_Err DisposeStream(AEGP_StreamRefH streamH)
{
    const HostCall call = EnterCall("cb:AEGP_DisposeStream");
    if (!call) return PF_Err_BAD_CALLBACK_PARAM;
    Host* host = call.host;
    // The index is looked up before Close because the entry is gone afterwards, and Release needs
    // it to rebuild the key used at Acquire.
    const auto index = StreamIndex(*host, streamH, "AEGP_DisposeStream");
    if (!index) return PF_Err_BAD_CALLBACK_PARAM;
    host->references().Close(Handle(streamH), RefKind::Stream);
    host->balance().Release(kStreamRef, StreamKey(*index));
    return call.Result();
}

// Sets the hidden flag that Interaction::Control reports. The unnamed A_Boolean is ignored, and
// any nonzero setB hides the stream.
A_Err SetDynamicStreamFlag(AEGP_StreamRefH streamH, AEGP_DynStreamFlags one_flag, A_Boolean, A_Boolean setB)
{
    const HostCall call = EnterCall("cb:AEGP_SetDynamicStreamFlag");
    if (!call) return PF_Err_BAD_CALLBACK_PARAM;
    if (call.Refused()) return call.fault.code;
    Host* host = call.host;
    const auto index = StreamIndex(*host, streamH, "AEGP_SetDynamicStreamFlag");
    if (!index) return PF_Err_BAD_CALLBACK_PARAM;
    // Hiding is the only flag an effect may set on its own streams.
    if (one_flag != AEGP_DynStreamFlag_HIDDEN) return PF_Err_BAD_CALLBACK_PARAM;
    host->params().at(*index).hidden = setB != 0;
    return PF_Err_NONE;
}

// Gives 0 for a parameter that has a value but no keyframes, and -1 for one without a value, such
// as the input layer. The count is written only on success, so after an error the caller's
// variable keeps what it held.
A_Err GetStreamNumKFs(AEGP_StreamRefH streamH, A_long* num_kfsPL)
{
    if (!num_kfsPL) return PF_Err_BAD_CALLBACK_PARAM;
    const HostCall call = EnterCall("cb:AEGP_GetStreamNumKFs");
    if (!call) return PF_Err_BAD_CALLBACK_PARAM;
    if (call.Refused()) return call.fault.code;
    Host* host = call.host;
    const auto index = StreamIndex(*host, streamH, "AEGP_GetStreamNumKFs");
    if (!index) return PF_Err_BAD_CALLBACK_PARAM;
    // A stream without data has no keyframes to count.
    *num_kfsPL = IsUserControl(host->params().at(*index).def.param_type) ? host->params().KeyframeCount(*index) : -1;
    return PF_Err_NONE;
}

// The tables are filled by position, so each function must stand where its suite's struct expects
// it.
const PF_ParamUtilsSuite3 kParamUtilsSuite = {UpdateParamUI};
const AEGP_PFInterfaceSuite1 kPFInterfaceSuite = {GetNewEffectForEffect};
const AEGP_StreamSuite11 kStreamSuite = {GetNewEffectStreamByIndex, DisposeStream};
const AEGP_DynamicStreamSuite5 kDynamicStreamSuite = {SetDynamicStreamFlag};
const AEGP_EffectSuite5 kEffectSuite = {DisposeEffect};
const AEGP_KeyframeSuite5 kKeyframeSuite = {GetStreamNumKFs};

}  // namespace

// The registry keeps untyped pointers to these tables. They must outlive it, which their static
// storage ensures, and the name and version are all that tell a caller which struct to cast to. A
// table registered under the wrong pair would compile and then be called through the wrong layout.
void RegisterInteractionSuites(Host& host)
{
    SuiteRegistry& suites = host.suites();
    suites.Register(kPFParamUtilsSuite, kPFParamUtilsSuiteVersion3, &kParamUtilsSuite);
    suites.Register(kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1, &kPFInterfaceSuite);
    suites.Register(kAEGPStreamSuite, kAEGPStreamSuiteVersion11, &kStreamSuite);
    suites.Register(kAEGPDynamicStreamSuite, kAEGPDynamicStreamSuiteVersion5, &kDynamicStreamSuite);
    suites.Register(kAEGPEffectSuite, kAEGPEffectSuiteVersion5, &kEffectSuite);
    suites.Register(kAEGPKeyframeSuite, kAEGPKeyframeSuiteVersion5, &kKeyframeSuite);
}

}  // namespace pilo
