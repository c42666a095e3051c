/*
 * Loads the effect's linked-in entry points as a module, registers and sets it up in a host, and
 * returns that host, or null on a refusal or exception. A separate helper replaces times the host
 * cannot hold with 0.
 */
#include "linked_effect.h"

#include <cmath>
#include <limits>

// The effect's two entry points, linked in.
extern "C" {
PF_Err PluginDataEntryFunction2(PF_PluginDataPtr inPtr, PF_PluginDataCB2 inPluginDataCallBackPtr,
                                SPBasicSuite* inSPBasicSuitePtr, const char* inHostName, const char* inHostVersion);
PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                  PF_LayerDef* output, void* extra);
}

namespace pilo::embed {

std::unique_ptr<Host> SetUpLinkedEffect()
{
    try {
        auto module = std::make_shared<Module>(PluginDataEntryFunction2, EffectMain, "pilo_gradient");
        auto host = std::make_unique<Host>(std::move(module));
        // Setup runs only if registration succeeded, as || stops at the first failure.
        if (host->registration().result != PF_Err_NONE || host->Setup() != PF_Err_NONE) return nullptr;
        return host;
    } catch (...) {
        return nullptr;
    }
}

double UsableSeconds(double seconds)
{
    // The host counts time in 1/600 s ticks of 32 bits.
    constexpr double kLimit = std::numeric_limits<A_long>::max() / 600.0;
    // The limit is 2147483647 / 600, about 3579139.4 s; times at or beyond it in either direction
    // become 0.
    return std::isfinite(seconds) && std::fabs(seconds) < kLimit ? seconds : 0.0;
}

}  // namespace pilo::embed
