// An exhaustive fault campaign over one command: run it once recording every host call it makes, then once
// more per call and failure mode with that one call failing, and hold each run to an oracle that says, for
// that call and mode, what the command must return and how everything the host can observe must read.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/host.h"
#include "host_controls.h"

namespace campaign {

// The code an injected failure returns.
inline constexpr PF_Err kInjected = PF_Err_OUT_OF_MEMORY;

enum class Mode {
    ErrorCode,    // the call fails with kInjected
    NoResult,     // the call succeeds but hands back no suite, world, reference or object
    Throw,        // the call throws a C++ exception through the effect, as a broken host might
    RefuseAlloc,  // the allocation returns null
};
const char* ModeName(Mode mode);

struct FaultPoint {
    std::string site;
    int64_t occurrence = 0;  // 1-based, per site, within the command
};

// What a host can observe, by name: values written back, flags, messages, UI state, pixels, strokes.
using Facts = std::map<std::string, std::string>;

struct Observed {
    PF_Err result = PF_Err_NONE;
    Facts before;  // the same facts just before the command
    Facts after;
};

// How a fact must read after a faulted run.
enum class Rule {
    AsFaultFree,  // as after the same command without the fault
    AsBefore,     // untouched by the command
    AsTwin,       // as after the fault-free twin scenario (see Scenario::twin)
    Unchecked,
};

struct Expectation {
    PF_Err result = PF_Err_NONE;
    Rule otherwise = Rule::AsFaultFree;     // for every fact not named below
    std::map<std::string, Rule> rules;      // per fact
    std::map<std::string, std::string> values;  // exact values, overriding rules
    bool balanced = true;                   // every suite, checkout and reference returned

    Expectation& Set(const std::string& fact, Rule rule)
    {
        rules[fact] = rule;
        return *this;
    }
    Expectation& Value(const std::string& fact, const std::string& value)
    {
        values[fact] = value;
        return *this;
    }
};

// What the oracle may consult: the fault-free runs' facts, and where the failing call lies in the recorded
// trace of the fault-free run (to tell, say, how many strokes were complete before it).
struct References {
    const Facts& fault_free;
    const Facts* twin;  // null without a twin
    const std::vector<pilo::CallRecord>& trace;
    size_t position;    // of the failing call in `trace`
};

using Oracle = std::function<Expectation(const FaultPoint&, Mode, const References&)>;

struct Scenario {
    std::string command;  // e.g. "UPDATE_PARAMS_UI"
    std::string variant;  // e.g. "Ellipse, controls all greyed"
    // Both get `twin` true for the twin: a variant whose fault-free outcome some failures must reproduce
    // (Rule::AsTwin), such as the same values without keyframes or the same render over an empty layer.
    std::function<void(pilo::Host&, bool twin)> prepare;
    std::function<Observed(pilo::Host&, bool twin)> run;
    Oracle oracle;
    bool has_twin = false;
    bool set_up = true;  // send GLOBAL_SETUP and PARAMS_SETUP before `prepare`
    // The command a call of the recorded trace belongs to, when one run sends several; by default `command`.
    std::function<std::string(const std::vector<pilo::CallRecord>& trace, size_t position)> command_of;
};

// Which failure modes a call site can show.
std::vector<Mode> ModesFor(const std::string& site);

// Fault points (site occurrences) and faulted runs.
struct Tally {
    int points = 0;
    int runs = 0;
};

// Runs the whole campaign of one scenario, reporting every disagreement with the oracle as a test failure,
// and adds its counts to the totals of the commands it exercised.
void Run(const Scenario& scenario);

// Prints the totals of one command: fault points, faulted runs and scenarios.
void PrintTally(const std::string& command);

// ---- helpers for scenarios ----

std::unique_ptr<pilo::Host> NewHost(bool set_up = true);

// Two keys holding the current static value: the parameter is animated, its value at every time unchanged.
void Animate(pilo::Host& host, int index);

// A throw through the effect: the command reports 512 and leaves everything outside what it owns alone. What
// it had checked out before the throw may stay out: the throw skips the effect's own releases.
Expectation Thrown();
// A suite the command cannot do without: 516, and nothing changed.
Expectation MissingSuite();

PF_OutData PatternedOutData();
// "untouched" when every byte of `out` outside the fields `mask` blanks still holds the pattern.
std::string OutDataElsewhere(PF_OutData out, const std::function<void(PF_OutData&)>& mask);
std::string Message(const PF_OutData& out);
std::string ValueText(const PF_ParamDef& def);
std::string Hex(unsigned long value);
// "name[index]"
std::string Fact(const std::string& what, int index);

// The records of one command: fresh PF_InData, the parameter values at the host's current time, and a
// PF_OutData filled with a pattern so that every write shows.
struct Records {
    PF_InData in;
    pilo::ParamSnapshot params;
    PF_OutData out;
};
// Sends `cmd`; `prime` may adjust the records first; `facts` reads them (and the host) before and after.
Observed Send(pilo::Host& host, PF_Cmd cmd, void* extra, const std::function<void(Records&)>& prime,
              const std::function<Facts(pilo::Host&, Records&)>& facts);

}  // namespace campaign
