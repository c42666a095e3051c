// Every callback and suite function the host hands the effect enters through one gate: it finds the host the
// call is for, records the call under its site name ("cb:<callback>", "suite:<name>", "alloc") and applies the
// fault a test injected there. How a fault shows depends on what the call does, and is named here once.
#pragma once

#include <string_view>

#include "core/fault_injector.h"
#include "hostapi.h"

namespace pilo {

class Host;

// The host whose command runs on this thread (suites get no context pointer of their own).
Host* CurrentHost();

// Makes `host` the current host of this thread for one command.
class CurrentHostScope {
public:
    explicit CurrentHostScope(Host* host);
    ~CurrentHostScope();
    CurrentHostScope(const CurrentHostScope&) = delete;
    CurrentHostScope& operator=(const CurrentHostScope&) = delete;

private:
    Host* previous_;
};

// One call as the gate let it in.
struct HostCall {
    Host* host = nullptr;  // null: the call is for no host of this thread; nothing was recorded
    FaultDecision fault;

    explicit operator bool() const { return host != nullptr; }

    // A call that hands something back stops at any fault: with the injected error code, or in no-result mode
    // with success and nothing handed back.
    bool Refused() const { return fault.fail; }
    // A call with nothing to withhold stops only at an error code; a no-result fault lets it work as usual.
    bool Erred() const { return fault.fail && fault.code != PF_Err_NONE; }
    bool WithoutResult() const { return fault.fail && fault.mode == FaultMode::NoResult; }
    // The result of a call that does its work whatever the fault (a release, a check-in, a registration): the
    // caller has no second chance, so the work is done and only the code tells of the fault.
    PF_Err Result(PF_Err err = PF_Err_NONE) const { return fault.fail ? fault.code : err; }
};

// For the host whose command runs on this thread.
HostCall EnterCall(std::string_view site);
// The same for the site `site` followed by `site_suffix` ("suite:" and a suite's name), joined only when the
// host's faults are armed.
HostCall EnterCall(std::string_view site, std::string_view site_suffix);
// For the host the effect names by its effect_ref, which must be the one whose command runs on this thread.
HostCall EnterCall(std::string_view site, PF_ProgPtr effect_ref);
// For a host the caller already holds (registration's refcon, an overlay session's host).
HostCall EnterCall(std::string_view site, Host& host);

}  // namespace pilo
