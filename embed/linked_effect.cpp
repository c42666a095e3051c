/*
 * Wraps the effect linked into this program in a host that is ready to copy, and guards the range
 * of times given to it. Set-up reports every failure, exceptions included, as null. UsableSeconds
 * and BeyondTheHostsClock share one limit, so a finite time that the first turns into 0 is one the
 * second can explain.
 */
#include "linked_effect.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "base/numbers.h"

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
        // Registration is checked first, so Setup does not run on an effect that failed to
        // register.
        if (host->registration().result != PF_Err_NONE || host->Setup() != PF_Err_NONE) return nullptr;
        return host;
    } catch (...) {
        return nullptr;
    }
}

namespace {

// The host counts time in 1/600 s ticks of 32 bits.
constexpr double kClockLimit = std::numeric_limits<A_long>::max() / 600.0;

// A span of seconds in days, hours and minutes ("41 days 10 h 12 min").
std::string Span(double seconds)
{
    // The negated test also catches NaN, which fails every comparison, and it keeps the cast below
    // within long long.
    if (!(std::fabs(seconds) < 1e15)) return "beyond any timeline";
    const long long minutes = static_cast<long long>(std::fabs(seconds) / 60);
    char text[64];
    // The clock limit, about 3579139.4 s, is 59652 whole minutes: 59652 / 1440 = 41 days, 994 % 24
    // = 10 h, 59652 % 60 = 12 min.
    std::snprintf(text, sizeof text, "%lld days %lld h %lld min", minutes / 1440, minutes / 60 % 24, minutes % 60);
    return text;
}

}  // namespace

double UsableSeconds(double seconds)
{
    return std::isfinite(seconds) && std::fabs(seconds) < kClockLimit ? seconds : 0.0;
}

std::string BeyondTheHostsClock(double seconds)
{
    return "a frame at " + MessageNumber(seconds) + " s (" + Span(seconds) + ") is beyond the " +
           MessageNumber(kClockLimit) + " s (" + Span(kClockLimit) +
           ") the host's clock counts, in 1/600 s of 32 bits; such frames render at time 0, where Gradient "
           "Speed stands still";
}

}  // namespace pilo::embed
