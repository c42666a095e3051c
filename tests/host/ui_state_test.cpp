// Which controls are greyed and hidden, as the host records them after PF_Cmd_UPDATE_PARAMS_UI.
#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <string>

#include "interaction_fixture.h"

namespace {

// The controls whose state follows the values: placement, form and rendering, then each inner colour stop's.
constexpr int kFixedRuled[] = {PARAM_COORD_MODE, PARAM_CENTER,    PARAM_START,       PARAM_END,
                               PARAM_ROTATION,   PARAM_SIZE,      PARAM_DIVISIONS,   PARAM_ASPECT,
                               PARAM_POINTS,     PARAM_DIRECTION, PARAM_DITHER_SEED, PARAM_POINTS_LIVE};
// Three controls for each inner stop: colour, opacity and position. The count sizes kRuled, so it
// has to match the run of indices copied below from PARAM_STOP_2_COLOR to PARAM_STOP_7_POSITION.
constexpr int kStopControlCount = 3 * (kLastInnerStop - kFirstInnerStop + 1);
// Filled at compile time. If the stop parameters outgrew the count, the write past the array would
// stop the build; if they fell short, the tail would stay zero and parameter 0 would pass for a
// ruled control. The order matters too: UiStateSkipTest turns the number of a failed stream call
// into a control through kRuled[nth - 1].
constexpr auto kRuled = [] {
    std::array<int, std::size(kFixedRuled) + kStopControlCount> all{};
    size_t n = 0;
    for (int index : kFixedRuled) all[n++] = index;
    for (int index = PARAM_STOP_2_COLOR; index <= PARAM_STOP_7_POSITION; ++index) all[n++] = index;
    return all;
}();

// Placement and form controls that apply, written out per geometry and mode.
std::set<int> ApplicableShapeControls(A_long geometry, A_long coord_mode)
{
    // The coordinate mode only matters for Linear; the other shapes give the same set in both
    // modes and leave out PARAM_COORD_MODE itself. PARAM_POINTS_LIVE is in none of the sets, so
    // the tests expect it greyed and hidden under every combination.
    switch (geometry) {
    case GEOMETRY_LINEAR:
        if (coord_mode == COORD_MODE_TWO_POINTS) return {PARAM_COORD_MODE, PARAM_START, PARAM_END};
        return {PARAM_COORD_MODE, PARAM_CENTER, PARAM_ROTATION, PARAM_SIZE};
    case GEOMETRY_ELLIPSE:
    case GEOMETRY_RECTANGLE:
        return {PARAM_CENTER, PARAM_ROTATION, PARAM_SIZE, PARAM_ASPECT};
    case GEOMETRY_POLYGON:
        return {PARAM_CENTER, PARAM_ROTATION, PARAM_SIZE, PARAM_POINTS};
    case GEOMETRY_ANGULAR:
        return {PARAM_CENTER, PARAM_ROTATION, PARAM_DIVISIONS, PARAM_DIRECTION};
    }
    // A geometry outside the listed ones has no applicable shape control.
    return {};
}

// One way of setting the dither checkbox and blend mode, with whether the seed control should then
// be enabled. Either source of dither is enough on its own.
struct DitherCase {
    bool dither;
    A_long blend_mode;
    bool seed_applies;
};
// The separator, 24, sits directly below the two dither modes, so its row catches a range check
// that begins one value too low.
constexpr DitherCase kDitherCases[] = {
    {false, 2, false},   // Normal
    {true, 2, true},     // the checkbox
    {false, 25, true},   // Dither
    {false, 26, true},   // Dither Only
    {false, 24, false},  // the separator before them
};

// Starts the ruled controls in the wrong state, runs the command and reads the result back, so
// that a control the command forgot cannot pass by having been right already.
class UiStateTest : public InteractionTest {
protected:
    // Puts every ruled control into the opposite of `expected`, so the command must change each one.
    void Invert(const std::set<int>& enabled, const std::set<int>& hidden)
    {
        for (int index : kRuled) {
            pilo::ParamEntry& entry = host->params().at(index);
            // This replaces the whole flag word, not just the disabled bit, so flags a test wants
            // to compare later must be saved before the call.
            entry.def.ui_flags = enabled.count(index) ? PF_PUI_DISABLED : PF_PUI_NONE;
            // A control expected to be visible starts hidden. That includes the dither seed, which
            // the tests never expect to be hidden.
            entry.hidden = !hidden.count(index);
        }
    }
    std::string Describe(int index) const { return host->params().at(index).name; }
};

TEST_F(UiStateTest, GreysAndHidesWhatDoesNotApplyUnderEveryCombination)
{
    // Taken before the first Invert, while the flags are still those the controls were added with.
    std::vector<PF_ParamUIFlags> untouched_flags;
    for (int i = 0; i < host->params().size(); ++i) untouched_flags.push_back(host->params().at(i).def.ui_flags);

    for (A_long geometry = GEOMETRY_LINEAR; geometry <= GEOMETRY_ANGULAR; ++geometry) {
        for (A_long mode : {COORD_MODE_SIZE_ANGLE, COORD_MODE_TWO_POINTS}) {
            for (const DitherCase& d : kDitherCases) {
                SCOPED_TRACE("geometry " + std::to_string(geometry) + ", mode " + std::to_string(mode) +
                             ", dither " + std::to_string(d.dither) + ", blend " + std::to_string(d.blend_mode));
                // All four values are stored on every pass because the host is shared by the whole
                // loop and would otherwise keep those of the previous combination.
                Store(PARAM_GEOMETRY, PopupValue(geometry));
                Store(PARAM_COORD_MODE, PopupValue(mode));
                Store(PARAM_DITHER, CheckboxValue(d.dither));
                Store(PARAM_BLEND_MODE, PopupValue(d.blend_mode));

                std::set<int> enabled = ApplicableShapeControls(geometry, mode);
                std::set<int> hidden;
                // The seed is the exception among the ruled controls: when it does not apply it is
                // greyed but stays visible. The inner stops' controls count as not applicable
                // here, as this test leaves the stop count at its default.
                for (int index : kRuled)
                    if (!enabled.count(index) && index != PARAM_DITHER_SEED) hidden.insert(index);
                if (d.seed_applies) enabled.insert(PARAM_DITHER_SEED);
                Invert(enabled, hidden);
                // Taken after the stores and the inversion, so any difference in the later
                // snapshot comes from the command alone.
                const pilo::ParamSnapshot before = host->Snapshot(0);

                // Recording covers just the refresh. Every ruled control starts out wrong, so the
                // command owes each an update, and a total equal to the size of kRuled leaves no
                // room for repeats or for updates to other controls.
                host->faults().StartRecording();
                ASSERT_EQ(user->Refresh(), PF_Err_NONE);
                int update_calls = 0;
                for (const auto& call : host->faults().StopRecording())
                    if (call.site == "cb:PF_UpdateParamUI") ++update_calls;
                EXPECT_EQ(update_calls, static_cast<int>(kRuled.size()));

                for (int index : kRuled) {
                    const pilo::ControlState c = user->Control(index);
                    EXPECT_EQ(c.enabled, enabled.count(index) == 1) << Describe(index);
                    EXPECT_EQ(c.hidden, hidden.count(index) == 1) << Describe(index);
                }
                // Every other control keeps the state it was added with, and no value changes.
                const pilo::ParamSnapshot after = host->Snapshot(0);
                for (int i = 0; i < host->params().size(); ++i) {
                    const auto& entry = host->params().at(i);
                    if (std::find(std::begin(kRuled), std::end(kRuled), i) == std::end(kRuled)) {
                        EXPECT_EQ(entry.def.ui_flags, untouched_flags[static_cast<size_t>(i)]) << entry.name;
                        EXPECT_FALSE(entry.hidden) << entry.name;
                    }
                    // Compares the value unions byte by byte, which covers every parameter type
                    // without a case for each.
                    EXPECT_EQ(std::memcmp(&before.values[static_cast<size_t>(i)].u,
                                          &after.values[static_cast<size_t>(i)].u, sizeof(PF_ParamDefUnion)),
                              0)
                        << entry.name;
                }
            }
        }
    }
}

TEST_F(UiStateTest, StopsBeyondTheCountAreGreyedAndHidden)
{
    // Out-of-range counts (a project edited by hand, an adapter's value) are taken as the nearer end.
    for (const A_long count : {-3, 2, 3, 5, 8, 40}) {
        SCOPED_TRACE("Stop Count " + std::to_string(count));
        Store(PARAM_STOP_COUNT, MakeValue([&](ValueOf& d) { d.SetSlider(0, count); }));
        // Start every stop control the wrong way round.
        for (int k = kFirstInnerStop; k <= kLastInnerStop; ++k)
            for (int index : {StopColorParam(k), StopOpacityParam(k), StopPositionParam(k)}) {
                // Inner stop k is in use when it lies below the clamped count: with 5, stops 2, 3
                // and 4 are. A count of -3 acts as 2 and leaves no inner stop in use, while 40
                // acts as 8 and uses them all.
                const bool in_use = k < std::clamp<A_long>(count, 2, 8);
                host->params().at(index).def.ui_flags = in_use ? PF_PUI_DISABLED : PF_PUI_NONE;
                host->params().at(index).hidden = in_use;
            }
        ASSERT_EQ(user->Refresh(), PF_Err_NONE);
        for (int k = kFirstInnerStop; k <= kLastInnerStop; ++k)
            for (int index : {StopColorParam(k), StopOpacityParam(k), StopPositionParam(k)}) {
                const bool in_use = k < std::clamp<A_long>(count, 2, 8);
                const pilo::ControlState c = user->Control(index);
                EXPECT_EQ(c.enabled, in_use) << Describe(index);
                EXPECT_EQ(c.hidden, !in_use) << Describe(index);
            }
        // The count control must stay reachable whatever its value, or the stops could not be
        // brought back.
        const pilo::ControlState counter = user->Control(PARAM_STOP_COUNT);
        EXPECT_TRUE(counter.enabled && !counter.hidden);
    }
}

// Under the defaults Center applies and Start does not, so one call has to clear the disabled bit
// and the other to set it. The extra bit 0x4 must survive both, which fails if the command writes
// the flags afresh.
TEST_F(UiStateTest, GreyingKeepsTheRestOfTheDefinition)
{
    host->params().at(PARAM_CENTER).def.ui_flags = PF_PUI_DISABLED | 0x4;
    host->params().at(PARAM_START).def.ui_flags = 0x4;
    ASSERT_EQ(user->Refresh(), PF_Err_NONE);
    EXPECT_EQ(host->params().at(PARAM_CENTER).def.ui_flags, 0x4);
    EXPECT_EQ(host->params().at(PARAM_START).def.ui_flags, PF_PUI_DISABLED | 0x4);
}

// Under the default values, what the command does with a suite or reference missing. Hiding is skipped
// (and every reference taken still disposed); greying needs only the param utils suite.
struct SkipCase {
    const char* what;
    std::string site;
    // Which call at the site fails, counted from 1; 0 makes every call fail.
    int nth;
    pilo::FaultMode mode;
    PF_Err result;
    // Whether greying, and below it hiding, still takes effect. False means the controls keep the
    // inverted state they started in.
    bool greys;
    bool hides;
};

// GoogleTest finds this overload by argument type and prints the case's name rather than its raw
// bytes.
void PrintTo(const SkipCase& c, std::ostream* os)
{
    *os << c.what;
}

class UiStateSkipTest : public UiStateTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(UiStateSkipTest, SkipsOnlyWhatNeedsTheMissingPiece)
{
    const SkipCase& c = GetParam();
    // Defaults: Linear, Size & Angle, no dither. Start the other way round.
    const std::set<int> enabled = {PARAM_COORD_MODE, PARAM_CENTER, PARAM_ROTATION, PARAM_SIZE};
    // Built by the same rule as in the full combination test, for the default values only.
    std::set<int> hidden;
    for (int index : kRuled)
        if (!enabled.count(index) && index != PARAM_DITHER_SEED) hidden.insert(index);
    Invert(enabled, hidden);

    // Set up after the inversion and just before the refresh, so that the fault meets the
    // command's own calls.
    host->faults().FailCall(c.site, c.nth, PF_Err_BAD_CALLBACK_PARAM, c.mode);
    EXPECT_EQ(user->Refresh(), c.result);
    for (int index : kRuled) {
        const pilo::ControlState s = user->Control(index);
        // Comparing two booleans covers both outcomes: with greys true the control must match the
        // expected state, with greys false it must still be the exact opposite, as Invert left it.
        EXPECT_EQ(s.enabled, c.greys == (enabled.count(index) == 1)) << Describe(index);
        // With one stream missing (nth > 0) only that control keeps its hidden flag.
        const bool stream_missing = c.nth > 0 && index == kRuled[c.nth - 1];
        // For nth 3 the control is kRuled[2], PARAM_START: it should become hidden but stays
        // visible, while all the others are hidden or shown as usual. This relies on the command
        // asking for streams in the order of kRuled, one for each control.
        const bool hides = c.hides && !stream_missing;
        EXPECT_EQ(s.hidden, hides == (hidden.count(index) == 1)) << Describe(index);
    }
    // Holds for every case, so a fault halfway through must not leave an effect or stream
    // reference behind.
    EXPECT_EQ(host->references().Live(pilo::RefKind::Effect), 0);
    EXPECT_EQ(host->references().Live(pilo::RefKind::Stream), 0);
}

using pilo::FaultMode;
// The first case names a site that matches no call and so checks the test itself without a fault.
// A missing param utils suite is the one fault that reaches the caller as an error, and it stops
// hiding as well. The last two cases show that greying and hiding do not depend on each other's
// results. The names become test names, so they must be unique and purely alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    MissingPieces, UiStateSkipTest,
    ::testing::Values(
        SkipCase{"Nothing", "cb:none", 0, FaultMode::ErrorCode, PF_Err_NONE, true, true},
        SkipCase{"ParamUtils", "suite:PF Param Utils Suite", 0, FaultMode::ErrorCode, PF_Err_BAD_CALLBACK_PARAM,
                 false, false},
        SkipCase{"PFInterface", "suite:AEGP PF Interface Suite", 0, FaultMode::ErrorCode, PF_Err_NONE, true, false},
        SkipCase{"PFInterfaceNull", "suite:AEGP PF Interface Suite", 0, FaultMode::NoResult, PF_Err_NONE, true,
                 false},
        SkipCase{"EffectRef", "cb:AEGP_GetNewEffectForEffect", 0, FaultMode::NoResult, PF_Err_NONE, true, false},
        SkipCase{"EffectRefError", "cb:AEGP_GetNewEffectForEffect", 0, FaultMode::ErrorCode, PF_Err_NONE, true,
                 false},
        SkipCase{"Stream", "suite:AEGP Stream Suite", 0, FaultMode::ErrorCode, PF_Err_NONE, true, false},
        SkipCase{"StreamNull", "suite:AEGP Stream Suite", 0, FaultMode::NoResult, PF_Err_NONE, true, false},
        SkipCase{"DynamicStream", "suite:AEGP Dynamic Stream Suite", 0, FaultMode::ErrorCode, PF_Err_NONE, true,
                 false},
        SkipCase{"Effect", "suite:AEGP Effect Suite", 0, FaultMode::ErrorCode, PF_Err_NONE, true, false},
        SkipCase{"EveryStreamRef", "cb:AEGP_GetNewEffectStreamByIndex", 0, FaultMode::NoResult, PF_Err_NONE, true,
                 false},
        SkipCase{"StartStreamRef", "cb:AEGP_GetNewEffectStreamByIndex", 3, FaultMode::NoResult, PF_Err_NONE, true,
                 true},
        SkipCase{"PointsLiveStreamRef", "cb:AEGP_GetNewEffectStreamByIndex", 12, FaultMode::ErrorCode, PF_Err_NONE,
                 true, true},
        // Results of the calls themselves are not looked at: the command goes on.
        SkipCase{"UpdateFails", "cb:PF_UpdateParamUI", 0, FaultMode::ErrorCode, PF_Err_NONE, false, true},
        SkipCase{"FlagFails", "cb:AEGP_SetDynamicStreamFlag", 0, FaultMode::ErrorCode, PF_Err_NONE, true, false}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
