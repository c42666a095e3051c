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

#include "host.h"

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
    int occurrence = 0;  // 1-based, per site, within the command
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

// Facts of the fault-free runs, for oracles that compute expected values.
struct References {
    const Facts& fault_free;
    const Facts* twin;  // null without a twin
};

using Oracle = std::function<Expectation(const FaultPoint&, Mode, const References&)>;

struct Scenario {
    std::string command;  // e.g. "UPDATE_PARAMS_UI"
    std::string variant;  // e.g. "Ellipse, controls all greyed"
    std::function<void(pilo::Host&)> prepare;
    std::function<Observed(pilo::Host&)> run;
    Oracle oracle;
    // A variant of `prepare` whose fault-free outcome some failures must reproduce (Rule::AsTwin).
    std::function<void(pilo::Host&)> twin;
    bool set_up = true;  // send GLOBAL_SETUP and PARAMS_SETUP before `prepare`
};

// Which failure modes a call site can show.
std::vector<Mode> ModesFor(const std::string& site);

// Runs the whole campaign of one scenario, reporting every disagreement with the oracle as a test failure.
// Returns the number of fault points (site occurrences) and the number of faulted runs.
struct Tally {
    int points = 0;
    int runs = 0;
};
Tally Run(const Scenario& scenario);

// Per-command totals, printed by PrintTally.
void Add(const std::string& command, const Tally& tally, int scenarios = 1);
void PrintTally(const std::string& command);

// Helpers for runners.
std::unique_ptr<pilo::Host> NewHost(bool set_up = true);
PF_OutData PatternedOutData();
// "untouched" when every byte of `out` outside the fields `mask` blanks still holds the pattern.
std::string OutDataElsewhere(PF_OutData out, const std::function<void(PF_OutData&)>& mask);
std::string ValueText(const PF_ParamDef& def);
std::string Hex(unsigned long value);

}  // namespace campaign
