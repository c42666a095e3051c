// The parameter table as the host records it, and how PARAMS_SETUP reports failed adds.
#include <cstring>
#include <string>

#include "common/params.h"
#include "host_fixture.h"

namespace {

// One-letter names keep each row of kTable on one line. S, C and T go in its flags column and D in
// its ui_flags column.
constexpr PF_ParamFlags S = PF_ParamFlag_SUPERVISE;
constexpr PF_ParamFlags C = PF_ParamFlag_CANNOT_TIME_VARY;
constexpr PF_ParamFlags T = PF_ParamFlag_COLLAPSE_TWIRLY;
constexpr PF_ParamUIFlags D = PF_PUI_DISABLED;

// The expected state of one control. index is its place in the host's list and id is its disk ID,
// and the two are independent: PARAM_GRADIENT_TOPIC comes first in the list but has ID 13. Both
// flag fields are compared for equality, so an extra flag fails the test just as a missing one
// does.
struct Row {
    int index;
    A_long id;
    PF_ParamType type;
    const char* name;
    PF_ParamFlags flags;
    PF_ParamUIFlags ui_flags;
};

// After Effects matches the controls of a saved project by disk ID, so a control that moves in the
// list has to keep its ID, and a new control needs an unused one. That is why PARAM_SPEED, in the
// middle of the first group, has ID 32. The inner colour stops are only sampled here;
// kStopDefaults covers them in full.
const Row kTable[] = {
    {PARAM_GRADIENT_TOPIC, 13, PF_Param_GROUP_START, "Gradient", 0, 0},
    {PARAM_GEOMETRY, 1, PF_Param_POPUP, "Gradient Geometry", S, 0},
    {PARAM_COORD_MODE, 2, PF_Param_POPUP, "Coord Mode", S | C | T, 0},
    {PARAM_CENTER, 3, PF_Param_POINT, "Gradient Center", 0, 0},
    {PARAM_START, 4, PF_Param_POINT, "Gradient Start", 0, D},
    {PARAM_END, 5, PF_Param_POINT, "Gradient End", 0, D},
    {PARAM_ROTATION, 6, PF_Param_ANGLE, "Gradient Rotation", T, 0},
    {PARAM_SIZE, 7, PF_Param_FLOAT_SLIDER, "Gradient Size", T, 0},
    {PARAM_OFFSET, 9, PF_Param_FLOAT_SLIDER, "Gradient Offset", T, 0},
    {PARAM_SPEED, 32, PF_Param_FLOAT_SLIDER, "Gradient Speed", T, 0},
    {PARAM_ASPECT, 10, PF_Param_FLOAT_SLIDER, "Form Aspect Ratio", T, 0},
    {PARAM_POINTS, 11, PF_Param_SLIDER, "Form Points", T, D},
    {PARAM_DIVISIONS, 8, PF_Param_FLOAT_SLIDER, "Form Divisions", T, 0},
    {PARAM_DIRECTION, 12, PF_Param_POPUP, "Form Direction", T, 0},
    {PARAM_REPEAT, 23, PF_Param_POPUP, "Repeat Mode", T, 0},
    {PARAM_GRADIENT_TOPIC_END, 14, PF_Param_GROUP_END, "", 0, 0},
    {PARAM_COLOR_TOPIC, 15, PF_Param_GROUP_START, "Color", 0, 0},
    {PARAM_START_COLOR, 16, PF_Param_COLOR, "Start Color", 0, 0},
    {PARAM_START_OPACITY, 17, PF_Param_FLOAT_SLIDER, "Start Opacity", T, 0},
    {PARAM_END_COLOR, 18, PF_Param_COLOR, "End Color", 0, 0},
    {PARAM_END_OPACITY, 19, PF_Param_FLOAT_SLIDER, "End Opacity", T, 0},
    {PARAM_SWAP, 20, PF_Param_BUTTON, "Swap Colors", S, 0},
    {PARAM_FALLOFF, 21, PF_Param_POPUP, "Falloff", T, 0},
    {PARAM_INTERPOLATION, 22, PF_Param_POPUP, "Interpolation", T, 0},
    {PARAM_BLEND_MODE, 24, PF_Param_POPUP, "Blend Mode", S, 0},
    {PARAM_BLEND_OPACITY, 25, PF_Param_FLOAT_SLIDER, "Opacity", T, 0},
    {PARAM_COLOR_TOPIC_END, 26, PF_Param_GROUP_END, "", 0, 0},
    {PARAM_RENDERING_TOPIC, 27, PF_Param_GROUP_START, "Rendering", PF_ParamFlag_START_COLLAPSED, 0},
    {PARAM_DITHER, 28, PF_Param_CHECKBOX, "Dither (8-bit)", S | T, 0},
    {PARAM_DITHER_SEED, 29, PF_Param_SLIDER, "Dither Seed", T, D},
    {PARAM_RENDERING_TOPIC_END, 30, PF_Param_GROUP_END, "", 0, 0},
    {PARAM_POINTS_LIVE, 31, PF_Param_CHECKBOX, "Points Live", C, D},
    // The colour stops follow every control above, with the disk IDs after theirs.
    {PARAM_STOPS_TOPIC, 33, PF_Param_GROUP_START, "Color Stops", 0, 0},
    {PARAM_STOP_COUNT, 34, PF_Param_SLIDER, "Stop Count", C, 0},
    {PARAM_STOP_2_COLOR, 35, PF_Param_COLOR, "Stop 2 Color", 0, 0},
    {PARAM_STOP_2_OPACITY, 36, PF_Param_FLOAT_SLIDER, "Stop 2 Opacity", T, 0},
    {PARAM_STOP_2_POSITION, 37, PF_Param_FLOAT_SLIDER, "Stop 2 Position", T, 0},
    {StopColorParam(5), 44, PF_Param_COLOR, "Stop 5 Color", 0, 0},
    {StopPositionParam(6), 49, PF_Param_FLOAT_SLIDER, "Stop 6 Position", T, 0},
    {PARAM_STOP_7_POSITION, 52, PF_Param_FLOAT_SLIDER, "Stop 7 Position", T, 0},
    {PARAM_STOPS_TOPIC_END, 53, PF_Param_GROUP_END, "", 0, 0},
};

// Each inner stop's defaults: raising the count halves the widest gap each time, in a colour unlike its
// neighbours'.
const struct {
    // Positions are percentages between the ends at 0 and 100. Stop 2 splits that range at 50,
    // stops 3 and 4 split the halves at 25 and 75, and stops 5, 6 and 7 split the first three
    // quarters at 12.5, 37.5 and 62.5. These values are exact in binary floating point, so the
    // test can compare them without a tolerance.
    int stop;
    A_u_char red, green, blue;
    double position;
} kStopDefaults[] = {{2, 255, 0, 0, 50},      {3, 255, 255, 0, 25},  {4, 0, 0, 255, 75},
                     {5, 0, 255, 255, 12.5}, {6, 0, 255, 0, 37.5}, {7, 255, 0, 255, 62.5}};

// The valid range limits what can be entered, while the slider range is what dragging covers: an
// offset may be typed up to 9999 although its slider stops at 2. percent changes only the display
// flag, and the values stay on a 0 to 100 scale, so full opacity is 100 and not 1.
struct FloatRow {
    int index;
    float valid_min, valid_max, slider_min, slider_max;
    double default_value;
    A_short precision;
    bool percent;
};

const FloatRow kFloatSliders[] = {
    {PARAM_SIZE, 1, 30000, 1, 2000, 500, 1, false},
    {PARAM_OFFSET, -9999, 9999, -2, 2, 0, 2, false},
    {PARAM_SPEED, -9999, 9999, -2, 2, 0, 2, false},
    {PARAM_ASPECT, 5, 9999, 5, 200, 100, 1, true},
    {PARAM_DIVISIONS, 1, 512, 1, 64, 1, 1, false},
    {PARAM_START_OPACITY, 0, 100, 0, 100, 100, 1, true},
    {PARAM_END_OPACITY, 0, 100, 0, 100, 100, 1, true},
    {PARAM_BLEND_OPACITY, 0, 100, 0, 100, 100, 1, true},
};

// default_value counts from 1, as popup values do in After Effects. The 3 for PARAM_REPEAT
// therefore selects "Constant", the last of its three choices.
struct PopupRow {
    int index;
    A_short default_value;
    const char* choices;
};

// The order of the choices is part of the contract, because a project stores a popup's number and
// not its text. A "(-" separator takes up a number too: in the blend list "Silhouette Alpha" is 4,
// the separator is 5 and "Add" is 6.
const PopupRow kPopups[] = {
    {PARAM_GEOMETRY, 1, "Linear|Ellipse|Rectangle|Polygon|Angular"},
    {PARAM_COORD_MODE, 1, "Size & Angle|Two Points"},
    {PARAM_DIRECTION, 1, "Clockwise|Counter-clockwise"},
    {PARAM_REPEAT, 3, "Cycle|Mirror|Constant"},
    {PARAM_FALLOFF, 1, "Linear|Smooth In Out|Smooth In|Smooth Out"},
    {PARAM_INTERPOLATION, 1, "RGB|Linear RGB|Lab|HCL|HSV CW|HSV CCW|Oklab|OkLCh"},
    {PARAM_BLEND_MODE, 2,
     "None|Normal|Stencil Alpha|Silhouette Alpha|(-|Add|Negative Add|Multiply|Screen|(-|Overlay|Soft Light|"
     "Hard Light|Linear Light|(-|Lighten|Darken|Difference|(-|Hue|Saturation|Color|Luminosity|(-|Dither|"
     "Dither Only"},
};

}  // namespace

// Sends no command of its own: it reads the parameters that are already in the host when the test
// body starts. The size check is an ASSERT because the lookups that follow rely on a complete
// list.
TEST_F(HostTest, EveryControlMatchesTheTable)
{
    ASSERT_EQ(host->params().size(), PARAM_COUNT);
    EXPECT_EQ(host->params().at(PARAM_INPUT).def.param_type, PF_Param_LAYER);
    // Indexed by disk ID, to catch two rows that share one. Slot 0 stays unused, since the IDs in
    // the table start at 1.
    bool ids_seen[PARAM_COUNT] = {};
    for (const Row& row : kTable) {
        SCOPED_TRACE(row.name);
        const pilo::ParamEntry& entry = host->params().at(row.index);
        EXPECT_EQ(entry.def.uu.id, row.id);
        EXPECT_EQ(entry.def.param_type, row.type);
        EXPECT_EQ(entry.name, row.name);
        EXPECT_EQ(entry.def.flags, row.flags);
        EXPECT_EQ(entry.def.ui_flags, row.ui_flags);
        // Has to be an ASSERT and come before the next lines, which use the ID as an index into
        // ids_seen.
        ASSERT_TRUE(row.id >= 1 && row.id < PARAM_COUNT);
        EXPECT_FALSE(ids_seen[row.id]) << "disk ID used twice";
        ids_seen[row.id] = true;
    }
    for (const FloatRow& row : kFloatSliders) {
        const PF_FloatSliderDef& fs = host->params().at(row.index).def.u.fs_d;
        SCOPED_TRACE(host->params().at(row.index).name);
        EXPECT_EQ(fs.valid_min, row.valid_min);
        EXPECT_EQ(fs.valid_max, row.valid_max);
        EXPECT_EQ(fs.slider_min, row.slider_min);
        EXPECT_EQ(fs.slider_max, row.slider_max);
        EXPECT_EQ(fs.dephault, row.default_value);
        // The current value must match the default as well, since nothing has changed the control
        // yet.
        EXPECT_EQ(fs.value, row.default_value);
        EXPECT_EQ(fs.precision, row.precision);
        EXPECT_EQ(fs.display_flags, row.percent ? PF_ValueDisplayFlag_PERCENT : 0);
    }
    for (const PopupRow& row : kPopups) {
        const pilo::ParamEntry& entry = host->params().at(row.index);
        SCOPED_TRACE(entry.name);
        EXPECT_STREQ(entry.def.u.pd.u.namesptr, row.choices);
        EXPECT_EQ(entry.def.u.pd.dephault, row.default_value);
        // num_choices is given separately from the string, so it is checked against the list the
        // host holds. Separators count as entries, which makes 26 for the blend modes.
        EXPECT_EQ(entry.def.u.pd.num_choices, static_cast<A_short>(entry.choices.size()));
    }
    // The vector counts from 0 and popup values from 1, so entry 24 is popup value 25. These two
    // lines pin the numbers of the last two modes, which would shift if a choice or separator were
    // inserted before them.
    EXPECT_EQ(host->params().at(PARAM_BLEND_MODE).choices.at(24), "Dither");
    EXPECT_EQ(host->params().at(PARAM_BLEND_MODE).choices.at(25), "Dither Only");

    const auto& points = host->params().at(PARAM_POINTS).def.u.sd;
    EXPECT_EQ(points.dephault, 5);
    EXPECT_EQ(points.valid_min, 2);
    EXPECT_EQ(points.valid_max, 64);
    const auto& seed = host->params().at(PARAM_DITHER_SEED).def.u.sd;
    EXPECT_EQ(seed.dephault, 1000);
    EXPECT_EQ(seed.valid_max, 9999);
    // Angles and points are 16.16 fixed point, so 65536 stands for one degree, one percent or one
    // pixel.
    EXPECT_EQ(host->params().at(PARAM_ROTATION).def.u.ad.dephault, 180 * 65536);
    // Point defaults are percentages of the layer, while the values further down are pixels: 25%
    // of 1080 gives y = 270, and 50% of 1920 gives x = 960.
    EXPECT_EQ(host->params().at(PARAM_END).def.u.td.y_dephault, 25 * 65536);
    EXPECT_EQ(host->params().at(PARAM_CENTER).def.u.td.x_dephault, 50 * 65536);
    // A new instance places the points at their percentages of the 1920 x 1080 layer.
    EXPECT_EQ(host->params().at(PARAM_CENTER).def.u.td.x_value, 960 * 65536);
    EXPECT_EQ(host->params().at(PARAM_END).def.u.td.x_value, 960 * 65536);
    EXPECT_EQ(host->params().at(PARAM_END).def.u.td.y_value, 270 * 65536);
    const PF_Pixel white = host->params().at(PARAM_START_COLOR).def.u.cd.dephault;
    const PF_Pixel black = host->params().at(PARAM_END_COLOR).def.u.cd.dephault;
    EXPECT_TRUE(white.alpha == 255 && white.red == 255 && white.green == 255 && white.blue == 255);
    EXPECT_TRUE(black.alpha == 255 && black.red == 0 && black.green == 0 && black.blue == 0);
    // A count of 2 leaves just the start and end colours; 8 adds the six inner stops, numbered 2
    // to 7.
    const auto& stop_count = host->params().at(PARAM_STOP_COUNT).def.u.sd;
    EXPECT_TRUE(stop_count.dephault == 2 && stop_count.value == 2);
    EXPECT_TRUE(stop_count.valid_min == 2 && stop_count.valid_max == 8);
    EXPECT_TRUE(stop_count.slider_min == 2 && stop_count.slider_max == 8);
    for (const auto& stop : kStopDefaults) {
        const std::string name = "Stop " + std::to_string(stop.stop);
        SCOPED_TRACE(name);
        const pilo::ParamEntry& color = host->params().at(StopColorParam(stop.stop));
        const pilo::ParamEntry& opacity = host->params().at(StopOpacityParam(stop.stop));
        const pilo::ParamEntry& position = host->params().at(StopPositionParam(stop.stop));
        EXPECT_EQ(color.name, name + " Color");
        EXPECT_EQ(opacity.name, name + " Opacity");
        EXPECT_EQ(position.name, name + " Position");
        // For the colour stops the list index and the disk ID are the same number, for example 44
        // for the colour of stop 5. This does not hold for the controls at the top of the list, so
        // the index cannot stand in for the ID there.
        EXPECT_EQ(color.def.uu.id, StopColorParam(stop.stop));
        EXPECT_EQ(opacity.def.uu.id, StopOpacityParam(stop.stop));
        EXPECT_EQ(position.def.uu.id, StopPositionParam(stop.stop));
        const PF_Pixel c = color.def.u.cd.dephault;
        EXPECT_TRUE(c.alpha == 255 && c.red == stop.red && c.green == stop.green && c.blue == stop.blue);
        EXPECT_EQ(opacity.def.u.fs_d.dephault, 100.0);
        EXPECT_EQ(position.def.u.fs_d.dephault, stop.position);
        for (const pilo::ParamEntry* slider : {&opacity, &position}) {
            const PF_FloatSliderDef& fs = slider->def.u.fs_d;
            EXPECT_TRUE(fs.valid_min == 0 && fs.valid_max == 100 && fs.slider_min == 0 && fs.slider_max == 100);
            EXPECT_EQ(fs.value, fs.dephault);
            EXPECT_EQ(fs.precision, 1);
            EXPECT_EQ(fs.display_flags, PF_ValueDisplayFlag_PERCENT);
        }
    }
    EXPECT_EQ(host->params().at(PARAM_SWAP).label, "Swap");
    EXPECT_EQ(host->params().at(PARAM_DITHER).label, "");

    // An ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(host->custom_ui(), nullptr);
    EXPECT_EQ(host->custom_ui()->events, PF_CustomEFlag_COMP | PF_CustomEFlag_LAYER);
}

namespace {

// What one PARAMS_SETUP run left behind. num_params is 0 if the effect did not set it, and added
// leaves out the input layer.
struct SetupRun {
    PF_Err result;
    A_long num_params;
    int added;
};

// Makes add number nth_add, counted from 1, return code and then runs setup again. The list is
// cleared first because the host already holds a full set. The input layer remains after Clear,
// hence the 1 taken off the size. out starts zeroed, so that a num_params left unset can be told
// from one that was written.
SetupRun RunSetupWithFailingAdd(pilo::Host& host, int nth_add, PF_Err code)
{
    host.faults().FailCall("cb:add_param", nth_add, code);
    host.params().Clear();
    PF_OutData out{};
    const PF_Err result = host.Send(PF_Cmd_PARAMS_SETUP, out);
    return {result, out.num_params, host.params().size() - 1};
}

}  // namespace

// Add 2 is the geometry popup, so the "Gradient" group start is the one control added before setup
// gives up.
TEST_F(HostTest, FailedGeometryAddEndsSetupAtOnce)
{
    host->faults().StartRecording();
    const SetupRun run = RunSetupWithFailingAdd(*host, 2, PF_Err_OUT_OF_MEMORY);
    const auto trace = host->faults().StopRecording();
    EXPECT_EQ(run.result, PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(run.num_params, 0) << "num_params stays unset";
    EXPECT_EQ(run.added, 1);
    for (const auto& call : trace) EXPECT_NE(call.site, "cb:register_ui");
}

// Unlike a failed geometry add, this error is held back while setup goes on, and it becomes the
// result at the end. PARAM_COLOR_TOPIC serves as the add number because the input layer takes
// index 0, which makes the first add index 1.
TEST_F(HostTest, FailedGroupStartIsReportedAfterTheOtherAdds)
{
    host->faults().StartRecording();
    // The 17th add is the "Color" group start.
    const SetupRun run = RunSetupWithFailingAdd(*host, PARAM_COLOR_TOPIC, PF_Err_OUT_OF_MEMORY);
    const auto trace = host->faults().StopRecording();
    EXPECT_EQ(run.result, PF_Err_OUT_OF_MEMORY);
    // The full count is reported even though some controls are absent, so num_params does not tell
    // how many adds succeeded.
    EXPECT_EQ(run.num_params, PARAM_COUNT);
    for (const auto& call : trace) EXPECT_NE(call.site, "cb:register_ui");
    // Later adds of the recording group are skipped; every other add still runs.
    for (const char* skipped : {"Blend Mode", "Rendering", "Dither (8-bit)", "Points Live", "Color Stops"})
        EXPECT_EQ(host->params().Find(skipped), -1) << skipped;
    // Looked up by name, since a missing control shifts the later ones and the PARAM_ indices no
    // longer fit. "Start Color" directly follows the failed add and is still there, so skipping
    // depends on the group an add belongs to and not on its position.
    for (const char* added : {"Start Color", "Opacity", "Dither Seed", "Interpolation", "Stop Count", "Stop 7 Position"})
        EXPECT_NE(host->params().Find(added), -1) << added;
    // The input layer is not an add, which leaves 53. One of those failed and 8 were skipped, so
    // 44 remain. Five of the skipped ones are named above; the total accounts for the other three.
    EXPECT_EQ(run.added, (PARAM_COUNT - 1) - 1 - 8);
}

// Registration fails here after the adds have succeeded, so the error is returned together with a
// complete list and num_params already set.
TEST_F(HostTest, FailedUiRegistrationIsTheResult)
{
    host->faults().FailCall("cb:register_ui", 0, PF_Err_INVALID_CALLBACK);
    // Without this, setup would add its controls to those the host already holds and the size
    // check below would fail.
    host->params().Clear();
    PF_OutData out{};
    EXPECT_EQ(host->Send(PF_Cmd_PARAMS_SETUP, out), PF_Err_INVALID_CALLBACK);
    EXPECT_EQ(out.num_params, PARAM_COUNT);
    EXPECT_EQ(host->params().size(), PARAM_COUNT);
}
