// The toll every callback and suite function the host hands the effect pays at the host's gate: finding the
// host of the calling thread and asking its fault injector, with nothing armed (as in the frei0r and MLT
// plug-ins) and with a fault armed elsewhere (as in the fault tests). Reports ns per call.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

#include "core/gate.h"
#include "core/host.h"

namespace {

pilo::Host& SharedHost()
{
    static std::unique_ptr<pilo::Host> host = [] {
        auto h = std::make_unique<pilo::Host>(PILO_MODULE_PATH);
        if (h->Setup() != PF_Err_NONE) throw std::runtime_error("effect setup failed");
        return h;
    }();
    return *host;
}

// arg: 1 with a fault armed at another site
void BM_GateCall(benchmark::State& state)
{
    pilo::Host& host = SharedHost();
    host.faults().Clear();
    if (state.range(0)) host.faults().FailCall("cb:never_called", 1, PF_Err_OUT_OF_MEMORY);
    pilo::CurrentHostScope scope(&host);
    for (auto _ : state) {
        const pilo::HostCall call = pilo::EnterCall("cb:checkout_param");
        benchmark::DoNotOptimize(call.fault.fail);
    }
    host.faults().Clear();
}
BENCHMARK(BM_GateCall)->Arg(0)->Arg(1);

}  // namespace
