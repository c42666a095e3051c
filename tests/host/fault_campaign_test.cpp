// Every host call of every command, failed in turn. For each command a table-like oracle says what a failure
// of each call must give: the command's result and which observable facts must read as without the fault, as
// before the command, or as the oracle computes them. Each run must also leave the balance sheet clean.
#include <array>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/params.h"
#include "fault_campaign.h"

namespace {

using namespace campaign;
using pilo::Host;

// ---- PF_Cmd_ABOUT ---------------------------------------------------------------------------------------

Facts AboutFacts(Host&, Records& r)
{
    return {{"return_msg", Message(r.out)},
            {"PF_OutData elsewhere",
             OutDataElsewhere(r.out, [](PF_OutData& o) { std::memset(o.return_msg, 0, sizeof o.return_msg); })}};
}

Expectation AboutOracle(const FaultPoint& p, Mode mode, const References&)
{
    if (mode == Mode::Throw) return Thrown();
    if (p.site == "suite:PF ANSI Suite") return MissingSuite();  // and the message box keeps its text
    ADD_FAILURE() << "ABOUT made an unexpected call: " << p.site;
    return {};
}

TEST(FaultCampaign, About)
{
    Scenario s;
    s.command = "ABOUT";
    s.variant = "defaults";
    s.run = [](Host& h, bool) { return Send(h, PF_Cmd_ABOUT, nullptr, nullptr, AboutFacts); };
    s.oracle = AboutOracle;
    campaign::Run(s);
    PrintTally(s.command);
}

// ---- PF_Cmd_GLOBAL_SETUP --------------------------------------------------------------------------------

TEST(FaultCampaign, GlobalSetup)
{
    Scenario s;
    s.command = "GLOBAL_SETUP";
    s.variant = "fresh instance";
    s.set_up = false;
    s.run = [](Host& h, bool) {
        return Send(h, PF_Cmd_GLOBAL_SETUP, nullptr, nullptr, [](Host&, Records& r) {
            return Facts{{"my_version", Hex(r.out.my_version)},
                         {"out_flags", Hex(r.out.out_flags)},
                         {"out_flags2", Hex(r.out.out_flags2)}};
        });
    };
    // It calls nothing, so there is nothing to fail.
    s.oracle = [](const FaultPoint& p, Mode, const References&) {
        ADD_FAILURE() << "GLOBAL_SETUP made a host call: " << p.site;
        return Expectation{};
    };
    campaign::Run(s);
    PrintTally(s.command);
}

// ---- PF_Cmd_PARAMS_SETUP --------------------------------------------------------------------------------

// Adds whose failure is recorded while setup goes on: the group starts and ends, Rotation, Blend Mode, Dither
// and Points Live (and the colour stops' group start and end). Any other failing add ends the command at once.
const std::set<int> kRecordedAdds = {PARAM_GRADIENT_TOPIC,  PARAM_GRADIENT_TOPIC_END, PARAM_COLOR_TOPIC,
                                     PARAM_COLOR_TOPIC_END, PARAM_RENDERING_TOPIC,    PARAM_RENDERING_TOPIC_END,
                                     PARAM_ROTATION,        PARAM_BLEND_MODE,         PARAM_DITHER,
                                     PARAM_POINTS_LIVE,     PARAM_STOPS_TOPIC,        PARAM_STOPS_TOPIC_END};

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);) parts.push_back(part);
    return parts;
}

Facts SetupFacts(Host& host, Records& r)
{
    std::string added;
    for (int i = 1; i < host.params().size(); ++i) added += host.params().at(i).name + "|";
    return {{"added", added},
            {"num_params", std::to_string(r.out.num_params)},
            {"custom UI", host.custom_ui() ? Hex(host.custom_ui()->events) : "none"},
            {"PF_OutData elsewhere", OutDataElsewhere(r.out, [](PF_OutData& o) { o.num_params = 0; })}};
}

// The adds that reach the host when add k fails: all before it, then only the other group's.
std::string AddedWhenAddFails(const std::string& all, int k, bool goes_on)
{
    const std::vector<std::string> names = Split(all, '|');  // names[i - 1] is index i
    std::string added;
    for (int i = 1; i <= static_cast<int>(names.size()); ++i) {
        const bool runs = i < k || (goes_on && i > k && !kRecordedAdds.count(i));
        if (runs) added += names[static_cast<size_t>(i - 1)] + "|";
    }
    return added;
}

Expectation ParamsSetupOracle(const FaultPoint& p, Mode mode, const References& refs)
{
    Expectation e;
    e.result = mode == Mode::Throw ? PF_Err_INTERNAL_STRUCT_DAMAGED : kInjected;
    e.Value("custom UI", "none");
    if (p.site == "cb:add_param") {
        const int k = p.occurrence;  // adds run in index order
        const bool goes_on = mode == Mode::ErrorCode && kRecordedAdds.count(k);
        e.Value("added", AddedWhenAddFails(refs.fault_free.at("added"), k, goes_on));
        e.Set("num_params", goes_on ? Rule::AsFaultFree : Rule::AsBefore);
    } else if (p.site == "cb:register_ui") {
        e.Set("num_params", mode == Mode::Throw ? Rule::AsBefore : Rule::AsFaultFree);
    } else {
        ADD_FAILURE() << "PARAMS_SETUP made an unexpected call: " << p.site;
    }
    return e;
}

TEST(FaultCampaign, ParamsSetup)
{
    Scenario s;
    s.command = "PARAMS_SETUP";
    s.variant = "fresh instance";
    s.set_up = false;
    s.run = [](Host& h, bool) { return Send(h, PF_Cmd_PARAMS_SETUP, nullptr, nullptr, SetupFacts); };
    s.oracle = ParamsSetupOracle;
    campaign::Run(s);
    PrintTally(s.command);
}

// ---- PF_Cmd_QUERY_DYNAMIC_FLAGS -------------------------------------------------------------------------

Facts DynamicFlagFacts(Host&, Records& r)
{
    return {{"NON_PARAM_VARY", (r.out.out_flags & PF_OutFlag_NON_PARAM_VARY) ? "set" : "clear"},
            {"other out_flags", Hex(r.out.out_flags & ~static_cast<PF_OutFlags>(PF_OutFlag_NON_PARAM_VARY))},
            {"PF_OutData elsewhere", OutDataElsewhere(r.out, [](PF_OutData& o) { o.out_flags = 0; })}};
}

Expectation DynamicFlagsOracle(const FaultPoint& p, Mode mode, const References&)
{
    if (mode == Mode::Throw) return Thrown();
    Expectation e;
    e.result = kInjected;
    if (p.site == "cb:checkout_param") {
        // Without the value the output might vary: the flag is set, no check-in follows.
        e.otherwise = Rule::AsBefore;
        e.Value("NON_PARAM_VARY", "set");
    } else if (p.site != "cb:checkin_param") {
        ADD_FAILURE() << "QUERY_DYNAMIC_FLAGS made an unexpected call: " << p.site;
    }
    return e;
}

TEST(FaultCampaign, QueryDynamicFlags)
{
    // The flag starts opposite to what the speed calls for, so that both writing and not writing it show.
    for (const double speed : {0.0, 0.5}) {
        Scenario s;
        s.command = "QUERY_DYNAMIC_FLAGS";
        s.variant = "speed " + std::to_string(speed);
        s.prepare = [speed](Host& h, bool) { HostControls(h).SetFloat(PARAM_SPEED, speed); };
        s.run = [speed](Host& h, bool) {
            return Send(
                h, PF_Cmd_QUERY_DYNAMIC_FLAGS, nullptr,
                [speed](Records& r) {
                    if (speed == 0.0)
                        r.out.out_flags |= PF_OutFlag_NON_PARAM_VARY;
                    else
                        r.out.out_flags &= ~static_cast<PF_OutFlags>(PF_OutFlag_NON_PARAM_VARY);
                },
                DynamicFlagFacts);
        };
        s.oracle = DynamicFlagsOracle;
        campaign::Run(s);
    }
    PrintTally("QUERY_DYNAMIC_FLAGS");
}

// ---- PF_Cmd_UPDATE_PARAMS_UI ----------------------------------------------------------------------------

// The controls the command greys and hides, in the order it treats them.
constexpr int kFixedUiRows[] = {PARAM_COORD_MODE, PARAM_CENTER,    PARAM_START,       PARAM_END,
                                PARAM_ROTATION,   PARAM_SIZE,      PARAM_DIVISIONS,   PARAM_ASPECT,
                                PARAM_POINTS,     PARAM_DIRECTION, PARAM_DITHER_SEED, PARAM_POINTS_LIVE};
// ... then each inner colour stop's colour, opacity and position.
constexpr auto kUiRows = [] {
    std::array<int, std::size(kFixedUiRows) + (PARAM_STOP_7_POSITION - PARAM_STOP_2_COLOR + 1)> all{};
    size_t n = 0;
    for (int index : kFixedUiRows) all[n++] = index;
    for (int index = PARAM_STOP_2_COLOR; index <= PARAM_STOP_7_POSITION; ++index) all[n++] = index;
    return all;
}();

Facts UiFacts(Host& host, Records& r)
{
    Facts facts{{"PF_OutData elsewhere", OutDataElsewhere(r.out, nullptr)}};
    for (int i = 1; i < host.params().size(); ++i) {
        const pilo::ParamEntry& entry = host.params().at(i);
        facts[Fact("greyed", i)] = std::to_string((entry.def.ui_flags & PF_PUI_DISABLED) != 0);
        facts[Fact("hidden", i)] = std::to_string(entry.hidden);
        facts[Fact("value", i)] = ValueText(host.params().ValueAt(i, host.time_seconds()));
        facts[Fact("array value", i)] = ValueText(*r.params.pointers[static_cast<size_t>(i)]);
    }
    return facts;
}

// Greying goes through PF_UpdateParamUI, one call per row; hiding through the AEGP suites, which are a courtesy:
// without them (or without the effect reference) nothing is hidden, and the command still succeeds.
Expectation UiOracle(const FaultPoint& p, Mode mode, const References&)
{
    if (mode == Mode::Throw) return Thrown();
    if (p.site == "suite:PF Param Utils Suite") return MissingSuite();
    Expectation e;
    const auto row = [&] { return kUiRows[p.occurrence - 1]; };
    if (p.site == "cb:PF_UpdateParamUI") {
        e.Set(Fact("greyed", row()), Rule::AsBefore);
    } else if (p.site == "suite:AEGP Effect Suite" || p.site == "suite:AEGP PF Interface Suite" ||
               p.site == "suite:AEGP Stream Suite" || p.site == "suite:AEGP Dynamic Stream Suite" ||
               p.site == "cb:AEGP_GetNewEffectForEffect") {
        for (int index : kUiRows) e.Set(Fact("hidden", index), Rule::AsBefore);
    } else if (p.site == "cb:AEGP_GetNewEffectStreamByIndex" || p.site == "cb:AEGP_SetDynamicStreamFlag") {
        e.Set(Fact("hidden", row()), Rule::AsBefore);
    } else if (p.site != "cb:AEGP_DisposeStream" && p.site != "cb:AEGP_DisposeEffect") {
        ADD_FAILURE() << "UPDATE_PARAMS_UI made an unexpected call: " << p.site;
    }
    return e;
}

struct ShapeCase {
    const char* name;
    A_long geometry;
    A_long coord_mode;
};
constexpr ShapeCase kShapes[] = {
    {"Linear, two points", GEOMETRY_LINEAR, COORD_MODE_TWO_POINTS},
    {"Ellipse", GEOMETRY_ELLIPSE, COORD_MODE_SIZE_ANGLE},
    {"Rectangle", GEOMETRY_RECTANGLE, COORD_MODE_SIZE_ANGLE},
    {"Polygon", GEOMETRY_POLYGON, COORD_MODE_SIZE_ANGLE},
    {"Angular", GEOMETRY_ANGULAR, COORD_MODE_TWO_POINTS},
};

TEST(FaultCampaign, UpdateParamsUi)
{
    for (const ShapeCase& shape : kShapes) {
        // Every control starts greyed and hidden, or enabled and shown, so each change made or missed shows.
        for (const bool start_off : {true, false}) {
            Scenario s;
            s.command = "UPDATE_PARAMS_UI";
            s.variant = std::string(shape.name) + (start_off ? ", controls greyed and hidden" : ", controls shown");
            s.prepare = [shape, start_off](Host& h, bool) {
                HostControls(h).SetPopup(PARAM_GEOMETRY, shape.geometry);
                HostControls(h).SetPopup(PARAM_COORD_MODE, shape.coord_mode);
                HostControls(h).SetCheckbox(PARAM_DITHER, shape.geometry == GEOMETRY_POLYGON);
                // Some stops in use and some not.
                HostControls(h).SetSlider(PARAM_STOP_COUNT, shape.geometry == GEOMETRY_ELLIPSE ? 5 : 2);
                for (int index : kUiRows) {
                    h.params().at(index).def.ui_flags = start_off ? PF_PUI_DISABLED : PF_PUI_NONE;
                    h.params().at(index).hidden = start_off;
                }
            };
            s.run = [](Host& h, bool) { return Send(h, PF_Cmd_UPDATE_PARAMS_UI, nullptr, nullptr, UiFacts); };
            s.oracle = UiOracle;
            campaign::Run(s);
        }
    }
    PrintTally("UPDATE_PARAMS_UI");
}

// ---- PF_Cmd_USER_CHANGED_PARAM --------------------------------------------------------------------------

Facts UserChangedFacts(Host&, Records& r)
{
    Facts facts{{"out_flags", Hex(r.out.out_flags)},
                {"return_msg", Message(r.out)},
                {"PF_OutData elsewhere", OutDataElsewhere(r.out, [](PF_OutData& o) {
                     o.out_flags = 0;
                     std::memset(o.return_msg, 0, sizeof o.return_msg);
                 })}};
    for (size_t i = 1; i < r.params.values.size(); ++i) {
        facts[Fact("value", static_cast<int>(i))] = ValueText(r.params.values[i]);
        facts[Fact("changed", static_cast<int>(i))] = std::to_string(r.params.values[i].uu.change_flags);
    }
    return facts;
}

Observed SendUserChanged(Host& host, int index)
{
    PF_UserChangedParamExtra extra{index};
    return Send(
        host, PF_Cmd_USER_CHANGED_PARAM, &extra,
        // During this command the union carries change flags, not disk IDs.
        [](Records& r) {
            for (PF_ParamDef& def : r.params.values) def.uu.change_flags = PF_ChangeFlag_NONE;
        },
        UserChangedFacts);
}

// Where the keyframes of `keyed` are found: the switch asks about Start and End first and, only if neither is
// keyframed, about Centre, Rotation and Size; each search stops at the first keyframed parameter. Streams are
// numbered across both searches in the order they are asked for.
struct Detection {
    int search;        // 1 or 2: which search finds it
    int first_stream;  // stream occurrence of that search's first parameter
    int stream;        // stream occurrence of `keyed`
};

Detection DetectionOf(int keyed)
{
    const std::vector<std::vector<int>> searches = {{PARAM_START, PARAM_END}, {PARAM_CENTER, PARAM_ROTATION, PARAM_SIZE}};
    int stream = 0;
    for (int s = 0; s < 2; ++s) {
        const int first = stream + 1;
        for (int index : searches[static_cast<size_t>(s)]) {
            ++stream;
            if (index == keyed) return {s + 1, first, stream};
        }
    }
    ADD_FAILURE() << "parameter " << keyed << " is in neither search";
    return {};
}

// Whether the failing call keeps the keyframes of `keyed` from being found. Each search takes its own four
// suites and effect reference; an unreadable stream or count makes that parameter count as not keyframed; a
// throw ends its whole search with nothing found.
bool DefeatsDetection(const FaultPoint& p, Mode mode, const Detection& d)
{
    static const std::set<std::string> kSearchSuites = {"suite:AEGP PF Interface Suite", "suite:AEGP Stream Suite",
                                                        "suite:AEGP Keyframe Suite", "suite:AEGP Effect Suite"};
    if (kSearchSuites.count(p.site) || p.site == "cb:AEGP_GetNewEffectForEffect") return p.occurrence == d.search;
    if (p.site == "cb:AEGP_GetNewEffectStreamByIndex" || p.site == "cb:AEGP_GetStreamNumKFs") {
        if (mode == Mode::Throw) return p.occurrence >= d.first_stream && p.occurrence <= d.stream;
        return p.occurrence == d.stream;
    }
    // Streams are disposed after their count is read: only a throw while disposing an earlier one of the
    // same search ends it too soon.
    if (p.site == "cb:AEGP_DisposeStream")
        return mode == Mode::Throw && p.occurrence >= d.first_stream && p.occurrence < d.stream;
    return false;
}

std::function<Expectation(const FaultPoint&, Mode, const References&)> UserChangedOracle(int keyed)
{
    return [keyed](const FaultPoint& p, Mode mode, const References&) {
        if (p.site == "cb:ansi.strcpy") return Thrown();
        Expectation e;
        // Every other call is the keyframe search's, which catches whatever goes wrong inside it.
        e.balanced = mode != Mode::Throw;
        if (keyed && DefeatsDetection(p, mode, DetectionOf(keyed))) e.otherwise = Rule::AsTwin;
        return e;
    };
}

struct ChangeCase {
    const char* name;
    int changed;
    std::function<void(Host&)> prepare;
    int keyed = 0;  // parameter animated on top of `prepare`, 0 for none
};

void PlaceByCenter(Host& h)
{
    HostControls(h).SetPoint(PARAM_CENTER, 20.5, 12.25);
    HostControls(h).SetAngle(PARAM_ROTATION, 90);
    HostControls(h).SetFloat(PARAM_SIZE, 16);
}

void PointsInUse(Host& h)
{
    HostControls(h).SetPopup(PARAM_COORD_MODE, COORD_MODE_TWO_POINTS);
    HostControls(h).SetCheckbox(PARAM_POINTS_LIVE, true);
    HostControls(h).SetPoint(PARAM_START, 4, 30);
    HostControls(h).SetPoint(PARAM_END, 36.5, 2);
}

TEST(FaultCampaign, UserChangedParam)
{
    const auto to_points = [](Host& h) {
        PlaceByCenter(h);
        HostControls(h).SetPopup(PARAM_COORD_MODE, COORD_MODE_TWO_POINTS);  // the host stores the new value first
    };
    const auto to_center = [](Host& h) {
        PointsInUse(h);
        HostControls(h).SetPopup(PARAM_COORD_MODE, COORD_MODE_SIZE_ANGLE);
    };
    const auto linear_to_ellipse = [](Host& h) {
        PointsInUse(h);
        HostControls(h).SetPopup(PARAM_GEOMETRY, GEOMETRY_ELLIPSE);
    };
    const std::vector<ChangeCase> cases = {
        {"Coord Mode to Two Points", PARAM_COORD_MODE, to_points},
        {"Coord Mode to Two Points, End keyframed", PARAM_COORD_MODE, to_points, PARAM_END},
        {"Coord Mode to Two Points, Size keyframed", PARAM_COORD_MODE, to_points, PARAM_SIZE},
        {"Coord Mode to Size & Angle", PARAM_COORD_MODE, to_center},
        {"Coord Mode to Size & Angle, Start keyframed", PARAM_COORD_MODE, to_center, PARAM_START},
        {"Coord Mode to Size & Angle, Rotation keyframed", PARAM_COORD_MODE, to_center, PARAM_ROTATION},
        {"Geometry Linear to Ellipse in Two Points", PARAM_GEOMETRY, linear_to_ellipse},
        {"Geometry Linear to Ellipse in Two Points, Center keyframed", PARAM_GEOMETRY, linear_to_ellipse,
         PARAM_CENTER},
        {"Geometry Ellipse to Rectangle (no switch)", PARAM_GEOMETRY,
         [](Host& h) { HostControls(h).SetPopup(PARAM_GEOMETRY, GEOMETRY_RECTANGLE); }},
        {"Swap Colors", PARAM_SWAP, [](Host& h) { HostControls(h).SetFloat(PARAM_END_OPACITY, 40); }},
        {"Blend Mode", PARAM_BLEND_MODE, [](Host& h) { HostControls(h).SetPopup(PARAM_BLEND_MODE, BLEND_MODE_DITHER); }},
        {"Dither (8-bit)", PARAM_DITHER, [](Host& h) { HostControls(h).SetCheckbox(PARAM_DITHER, true); }},
    };
    for (const ChangeCase& c : cases) {
        Scenario s;
        s.command = "USER_CHANGED_PARAM";
        s.variant = c.name;
        // The twin holds the same values with nothing animated.
        s.prepare = [c](Host& h, bool twin) {
            c.prepare(h);
            if (c.keyed && !twin) Animate(h, c.keyed);
        };
        s.has_twin = c.keyed != 0;
        const int changed = c.changed;
        s.run = [changed](Host& h, bool) { return SendUserChanged(h, changed); };
        s.oracle = UserChangedOracle(c.keyed);
        campaign::Run(s);
    }
    PrintTally("USER_CHANGED_PARAM");
}

}  // namespace
