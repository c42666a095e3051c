/*
 * Replays a command with each host call it makes failing in turn and compares every replay with
 * what an oracle predicts. Run takes a fault-free reference and, if asked, a twin, then walks the
 * reference's trace and repeats the scenario through RunOnce for each call and each mode ModesFor
 * gives. A fresh host per run keeps one fault from colouring the next. Observations travel as maps
 * from name to text, so comparing them is string equality. Counts gather in a process-wide table
 * keyed by command, which PrintTally reads after the runs.
 */
#include "fault_campaign.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

namespace campaign {

namespace {

// Nonzero, so that a field cleared to zero still counts as written.
constexpr unsigned char kPattern = 0x5A;

// Keeps the module loaded between the many short-lived hosts of a campaign.
pilo::Host& Anchor()
{
    static pilo::Host anchor(PILO_MODULE_PATH);
    return anchor;
}

// Calls that hand something back, and so can succeed without handing it.
const std::set<std::string> kHandsBack = {
    "cb:checkout_layer",      "cb:checkout_layer_pixels", "cb:checkout_output",
    "cb:AEGP_GetNewEffectForEffect", "cb:AEGP_GetNewEffectStreamByIndex", "cb:PF_GetDrawingReference",
    "cb:GetSupplier",         "cb:NewPath",
};

// Calls whose host function has no way to report a failure: only a throw can break them.
const std::set<std::string> kCannotFail = {"cb:ansi.sprintf", "cb:ansi.strcpy"};

// `scenarios` is a set because Run inserts the same variant again at each fault point, and it must
// count once.
struct Total {
    Tally tally;
    std::set<std::string> scenarios;
};

// Run keeps a reference to an entry while it works; std::map leaves such references valid when
// other commands are added.
std::map<std::string, Total>& Totals()
{
    static std::map<std::string, Total> totals;
    return totals;
}

std::string Describe(const Scenario& s, const FaultPoint& p, Mode mode)
{
    return s.command + " [" + s.variant + "] with " + p.site + " #" + std::to_string(p.occurrence) + " failing (" +
           ModeName(mode) + ")";
}

// One run of a scenario: what it observed, every call it made, and the balance sheet afterwards.
struct RunRecord {
    Observed observed;
    std::vector<pilo::CallRecord> trace;
    bool clean = true;
    std::string report;
};

// Runs the scenario once on a fresh host; `fault` (if any) is armed after the preparation.
RunRecord RunOnce(const Scenario& s, bool twin, const FaultPoint* fault, Mode mode)
{
    RunRecord out;
    auto host = NewHost(s.set_up);
    if (s.prepare) s.prepare(*host, twin);
    // Has to follow the preparation: calls made there must neither weigh on the balance nor shift
    // the occurrence numbers, which count from the command's first call.
    host->balance().Reset();
    host->faults().Clear();
    if (fault) {
        // RefuseAlloc is passed to the host as ErrorCode.
        const pilo::FaultMode host_mode = mode == Mode::NoResult ? pilo::FaultMode::NoResult
                                          : mode == Mode::Throw  ? pilo::FaultMode::Throw
                                                                 : pilo::FaultMode::ErrorCode;
        host->faults().FailCall(fault->site, fault->occurrence, kInjected, host_mode);
    }
    // Faulted runs are recorded too, so that Run can tell whether the failing call was reached.
    host->faults().StartRecording();
    out.observed = s.run(*host, twin);
    out.trace = host->faults().StopRecording();
    host->faults().Clear();
    // The host dies with this function, so its verdict and report are copied out first.
    out.clean = host->balance().Clean();
    out.report = host->balance().Report();
    return out;
}

// Null means the fact is absent, which differs from a fact with empty text. The pointer is good
// only as long as `facts` is.
const std::string* Lookup(const Facts& facts, const std::string& name)
{
    auto it = facts.find(name);
    return it == facts.end() ? nullptr : &it->second;
}

std::string Shown(const std::string* value)
{
    return value ? "\"" + *value + "\"" : "(absent)";
}

}  // namespace

const char* ModeName(Mode mode)
{
    switch (mode) {
    case Mode::ErrorCode:
        return "error code";
    case Mode::NoResult:
        return "no result";
    case Mode::Throw:
        return "throws";
    case Mode::RefuseAlloc:
        return "allocation refused";
    }
    return "?";
}

// A site starting with "suite:" gets three modes, "cb:NewPath" also three, "cb:iterate" two (error
// code and throw), "cb:ansi.sprintf" and "alloc" one each.
std::vector<Mode> ModesFor(const std::string& site)
{
    if (site == "alloc") return {Mode::RefuseAlloc};
    if (kCannotFail.count(site)) return {Mode::Throw};
    std::vector<Mode> modes = {Mode::ErrorCode};
    if (site.rfind("suite:", 0) == 0 || kHandsBack.count(site)) modes.push_back(Mode::NoResult);
    modes.push_back(Mode::Throw);
    return modes;
}

std::unique_ptr<pilo::Host> NewHost(bool set_up)
{
    Anchor();
    auto host = std::make_unique<pilo::Host>(PILO_MODULE_PATH);
    if (set_up) {
        const PF_Err err = host->Setup();
        // A failed setup is recorded but does not stop the caller, who still gets a host.
        EXPECT_EQ(err, PF_Err_NONE) << "setup of a fresh host";
    }
    return host;
}

PF_OutData PatternedOutData()
{
    PF_OutData out;
    std::memset(&out, kPattern, sizeof out);
    return out;
}

// `out` is a copy, so masking leaves the caller's record alone. `mask` must write the same values
// whatever the record held, or the blanked fields would differ between the two copies. Only the
// first differing byte is named.
std::string OutDataElsewhere(PF_OutData out, const std::function<void(PF_OutData&)>& mask)
{
    PF_OutData blank = PatternedOutData();
    if (mask) {
        // Blanking the owned fields in both copies leaves only the others to compare.
        mask(out);
        mask(blank);
    }
    const auto* a = reinterpret_cast<const unsigned char*>(&out);
    const auto* b = reinterpret_cast<const unsigned char*>(&blank);
    for (size_t i = 0; i < sizeof out; ++i)
        if (a[i] != b[i]) return "changed at byte " + std::to_string(i);
    return "untouched";
}

void Animate(pilo::Host& host, int index)
{
    const PF_ParamDef value = host.params().at(index).def;
    host.params().SetKeyframe(index, 0.0, value);
    host.params().SetKeyframe(index, 1.0, value);
}

Expectation Thrown()
{
    Expectation e;
    e.result = PF_Err_INTERNAL_STRUCT_DAMAGED;
    e.otherwise = Rule::Unchecked;
    e.balanced = false;
    e.Set("PF_OutData elsewhere", Rule::AsFaultFree);
    return e;
}

// `balanced` stays true, unlike in Thrown: whatever was acquired before the refusal must still be
// given back.
Expectation MissingSuite()
{
    Expectation e;
    e.result = PF_Err_BAD_CALLBACK_PARAM;
    e.otherwise = Rule::AsBefore;
    return e;
}

// A message nobody wrote is all pattern bytes with no terminator, so the length is capped at the
// field's size.
std::string Message(const PF_OutData& out)
{
    return std::string(out.return_msg, strnlen(out.return_msg, sizeof out.return_msg));
}

std::string Fact(const std::string& what, int index)
{
    return what + "[" + std::to_string(index) + "]";
}

Observed Send(pilo::Host& host, PF_Cmd cmd, void* extra, const std::function<void(Records&)>& prime,
              const std::function<Facts(pilo::Host&, Records&)>& facts)
{
    Records r{host.MakeInData(), host.Snapshot(host.time_seconds()), PatternedOutData()};
    if (prime) prime(r);
    Observed o;
    // Read after `prime`, so that primed values count as the state before the command, and
    // AsBefore means the command left them alone.
    o.before = facts(host, r);
    o.result = host.Call(cmd, r.in, r.out, r.params.data(), nullptr, extra);
    o.after = facts(host, r);
    return o;
}

std::string Hex(unsigned long value)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", value);
    return text;
}

std::string ValueText(const PF_ParamDef& def)
{
    char text[96];
    switch (def.param_type) {
    case PF_Param_POPUP:
        return std::to_string(def.u.pd.value);
    case PF_Param_CHECKBOX:
        return std::to_string(def.u.bd.value);
    case PF_Param_SLIDER:
        return std::to_string(def.u.sd.value);
    case PF_Param_ANGLE:
        return std::to_string(def.u.ad.value);
    case PF_Param_POINT:
        return std::to_string(def.u.td.x_value) + "," + std::to_string(def.u.td.y_value);
    case PF_Param_FLOAT_SLIDER:
        // Hexadecimal floating point loses no digits, so two different values never share a text.
        std::snprintf(text, sizeof text, "%a", def.u.fs_d.value);
        return text;
    case PF_Param_COLOR:
        std::snprintf(text, sizeof text, "argb %u %u %u %u", def.u.cd.value.alpha, def.u.cd.value.red,
                      def.u.cd.value.green, def.u.cd.value.blue);
        return text;
    default:
        return "-";
    }
}

void Run(const Scenario& s)
{
    SCOPED_TRACE(s.command + " [" + s.variant + "]");

    const RunRecord reference = RunOnce(s, false, nullptr, Mode::ErrorCode);
    EXPECT_EQ(reference.observed.result, PF_Err_NONE) << "fault-free run";
    EXPECT_TRUE(reference.clean) << "fault-free run:\n" << reference.report;
    std::optional<RunRecord> twin;
    if (s.has_twin) {
        twin = RunOnce(s, true, nullptr, Mode::ErrorCode);
        EXPECT_EQ(twin->observed.result, PF_Err_NONE) << "fault-free twin";
        EXPECT_TRUE(twin->clean) << "fault-free twin:\n" << twin->report;
    }

    // Counts the scenario even if it made no calls. With `command_of` the command is known only
    // per call, so the loop does it.
    if (!s.command_of) Totals()[s.command].scenarios.insert(s.variant);
    for (size_t position = 0; position < reference.trace.size(); ++position) {
        const pilo::CallRecord& call = reference.trace[position];
        const FaultPoint point{call.site, call.occurrence};
        Total& total = Totals()[s.command_of ? s.command_of(reference.trace, position) : s.command];
        total.scenarios.insert(s.variant);
        // One point may mean several runs: a suite request adds 1 here and 3 to `runs`.
        ++total.tally.points;
        for (Mode mode : ModesFor(point.site)) {
            ++total.tally.runs;
            const std::string what = Describe(s, point, mode);
            const References refs{reference.observed.after, twin ? &twin->observed.after : nullptr, reference.trace,
                                  position};
            const Expectation expect = s.oracle(point, mode, refs);
            const RunRecord run = RunOnce(s, false, &point, mode);

            // If the call never came, the fault never fired, and the checks below would be judging
            // an ordinary run.
            const bool reached = std::any_of(run.trace.begin(), run.trace.end(), [&](const pilo::CallRecord& r) {
                return r.site == point.site && r.occurrence == point.occurrence;
            });
            EXPECT_TRUE(reached) << what << ": the call was not made again";
            EXPECT_EQ(run.observed.result, expect.result) << what;
            if (expect.balanced) {
                EXPECT_TRUE(run.clean) << what << ":\n" << run.report;
            }

            // Every fact either run knows of is held to its rule.
            std::set<std::string> names;
            for (const auto& [name, value] : run.observed.after) names.insert(name);
            for (const auto& [name, value] : reference.observed.after) names.insert(name);
            for (const std::string& name : names) {
                const std::string* got = Lookup(run.observed.after, name);
                // An exact value overrides any rule, and an absent fact fails it.
                if (auto v = expect.values.find(name); v != expect.values.end()) {
                    EXPECT_TRUE(got && *got == v->second)
                        << what << ": " << name << " is " << Shown(got) << ", expected \"" << v->second << "\"";
                    continue;
                }
                auto r = expect.rules.find(name);
                const Rule rule = r == expect.rules.end() ? expect.otherwise : r->second;
                // Null stands for "must be absent". If a drawing of 5 items should stop after 2,
                // item[2] to item[4] carry AsBefore; they did not exist before the command, so
                // they must not exist now.
                const std::string* want = nullptr;
                const char* as = "";
                switch (rule) {
                case Rule::Unchecked:
                    // Moves on to the next fact, not just out of the switch.
                    continue;
                case Rule::AsFaultFree:
                    want = Lookup(reference.observed.after, name);
                    as = "as without the fault";
                    break;
                case Rule::AsBefore:
                    want = Lookup(run.observed.before, name);
                    as = "as before the command";
                    break;
                case Rule::AsTwin:
                    if (!twin) {
                        ADD_FAILURE() << what << ": the oracle asks for a twin the scenario lacks";
                        continue;
                    }
                    want = Lookup(twin->observed.after, name);
                    as = "as in the twin";
                    break;
                }
                // Equal when both are absent, or both present with the same text.
                const bool same = (got == nullptr) == (want == nullptr) && (!got || *got == *want);
                EXPECT_TRUE(same) << what << ": " << name << " is " << Shown(got) << ", expected " << Shown(want)
                                  << " (" << as << ")";
            }
        }
    }
}

void PrintTally(const std::string& command)
{
    // A command that was never run gets an empty entry and prints zeros.
    const Total& total = Totals()[command];
    std::printf("[ campaign ] %-30s %5d fault points, %5d faulted runs, %3zu scenarios\n", command.c_str(),
                total.tally.points, total.tally.runs, total.scenarios.size());
    std::fflush(stdout);
}

}  // namespace campaign
