// PF_Cmd_PARAMS_SETUP: the controls, their disk IDs, and the custom UI registration.
#include <array>
#include <cstring>

#include "common/numeric.h"
#include "common/params.h"
#include "common/popups.h"
#include "entry/commands.h"

namespace {

// Declares the effect's controls as one table built at compile time and hands them to the host one
// by one. Two declaration lists, the main controls and the colour stops, are joined into a single
// array, and a static_assert checks that it follows the parameter enum. ParamsSetup walks that
// array, turns each row into a zeroed host definition through FillParamDef and adds it, then
// registers the custom UI. Order matters throughout, because each add appends, so a control's
// place in the table becomes its parameter index. Failed adds either end the command or are
// remembered and returned at the end, as each row chooses.
enum class ParamKind { Group, GroupEnd, Popup, Point, Angle, FloatSlider, Slider, Checkbox, Color, Button };

// For controls whose twirl-down starts closed.
constexpr PF_ParamFlags kTwirly = PF_ParamFlag_COLLAPSE_TWIRLY;

// One control as declared to the host; fields a kind does not use stay at their zero.
struct ParamDecl {
    // Never passed to the host; it only lets InIndexOrder prove that the row stands where the enum
    // says.
    PF_ParamIndex index;
    // The ID under which saved projects find the control, so it must stay unique and unchanged
    // even when the control's position differs.
    A_long disk_id;
    ParamKind kind;
    const char* name = "";
    double default_value = 0;  // popup item, slider value, angle in degrees
    A_u_long rgb = 0;          // colour default, 0xRRGGBB
    // The valid range limits what can be entered, the slider range what dragging covers. Only
    // FloatSlider rows use the slider pair; a Slider row drags over its whole valid range.
    float valid_min = 0, valid_max = 0, slider_min = 0, slider_max = 0;
    A_short precision = 0;
    // Changes the display only: values stay on a 0 to 100 scale, not 0 to 1.
    bool percent = false;
    double x_percent = 0, y_percent = 0;  // point default, in percent of the layer
    // Passed on as a bare pointer, so it has to point to static storage such as a string literal.
    const char* choices = "";             // popup items ('|'-joined) or the button's label
    A_short num_choices = 0;
    PF_ParamFlags flags = 0;
    PF_ParamUIFlags ui_flags = 0;
    // Adds of this group record their failure and let the command go on; every other add stops it.
    bool records_failure = false;
    // The host takes a new instance's value from the default.
    bool value_from_default = false;
};

// The item list is a template argument, so the joined choice string and the item count come from
// the same list and cannot disagree. default_value is the item's number as the popup stores it,
// widened to double because every kind shares that field.
template <const auto& kItems>
constexpr ParamDecl PopupDecl(PF_ParamIndex index, A_long disk_id, const char* name, A_long default_value,
                              PF_ParamFlags flags)
{
    return {.index = index,
            .disk_id = disk_id,
            .kind = ParamKind::Popup,
            .name = name,
            .default_value = static_cast<double>(default_value),
            .choices = kChoiceString<kItems>.data(),
            .num_choices = PopupCount(kItems),
            .flags = flags};
}

// Every float slider gets kTwirly here. Valid and slider ranges are separate: Gradient Size drags
// over 1 to 2000 but accepts values up to 30000.
constexpr ParamDecl FloatSliderDecl(PF_ParamIndex index, A_long disk_id, const char* name, float valid_min,
                                    float valid_max, float slider_min, float slider_max, double default_value,
                                    A_short precision, bool percent)
{
    return {.index = index,
            .disk_id = disk_id,
            .kind = ParamKind::FloatSlider,
            .name = name,
            .default_value = default_value,
            .valid_min = valid_min,
            .valid_max = valid_max,
            .slider_min = slider_min,
            .slider_max = slider_max,
            .precision = precision,
            .percent = percent,
            .flags = kTwirly};
}

// The 32 rows for indices 1 to 32, in enum order. Disk IDs use 1 to 32 once each but not in order:
// Gradient Speed has index 10 and disk ID 32. Moving a row therefore must not renumber its disk
// ID.
constexpr ParamDecl kSpecifiedDecls[] = {
    {.index = PARAM_GRADIENT_TOPIC, .disk_id = 13, .kind = ParamKind::Group, .name = "Gradient",
     .records_failure = true},
    PopupDecl<kGeometryItems>(PARAM_GEOMETRY, 1, "Gradient Geometry", GEOMETRY_LINEAR, PF_ParamFlag_SUPERVISE),
    PopupDecl<kCoordModeItems>(PARAM_COORD_MODE, 2, "Coord Mode", COORD_MODE_SIZE_ANGLE,
                               PF_ParamFlag_SUPERVISE | PF_ParamFlag_CANNOT_TIME_VARY | kTwirly),
    {.index = PARAM_CENTER, .disk_id = 3, .kind = ParamKind::Point, .name = "Gradient Center", .x_percent = 50,
     .y_percent = 50},
    {.index = PARAM_START, .disk_id = 4, .kind = ParamKind::Point, .name = "Gradient Start", .x_percent = 50,
     .y_percent = 50, .ui_flags = PF_PUI_DISABLED},
    {.index = PARAM_END, .disk_id = 5, .kind = ParamKind::Point, .name = "Gradient End", .x_percent = 50,
     .y_percent = 25, .ui_flags = PF_PUI_DISABLED},
    {.index = PARAM_ROTATION, .disk_id = 6, .kind = ParamKind::Angle, .name = "Gradient Rotation", .default_value = 180,
     .flags = kTwirly, .records_failure = true},
    FloatSliderDecl(PARAM_SIZE, 7, "Gradient Size", 1, 30000, 1, 2000, 500, 1, false),
    FloatSliderDecl(PARAM_OFFSET, 9, "Gradient Offset", -9999, 9999, -2, 2, 0, 2, false),
    FloatSliderDecl(PARAM_SPEED, 32, "Gradient Speed", -9999, 9999, -2, 2, 0, 2, false),
    FloatSliderDecl(PARAM_ASPECT, 10, "Form Aspect Ratio", 5, 9999, 5, 200, 100, 1, true),
    {.index = PARAM_POINTS, .disk_id = 11, .kind = ParamKind::Slider, .name = "Form Points", .default_value = 5,
     .valid_min = 2, .valid_max = 64, .flags = kTwirly, .ui_flags = PF_PUI_DISABLED},
    FloatSliderDecl(PARAM_DIVISIONS, 8, "Form Divisions", 1, 512, 1, 64, 1, 1, false),
    PopupDecl<kDirectionItems>(PARAM_DIRECTION, 12, "Form Direction", DIRECTION_CLOCKWISE, kTwirly),
    PopupDecl<kRepeatItems>(PARAM_REPEAT, 23, "Repeat Mode", REPEAT_CONSTANT, kTwirly),
    {.index = PARAM_GRADIENT_TOPIC_END, .disk_id = 14, .kind = ParamKind::GroupEnd, .records_failure = true},
    {.index = PARAM_COLOR_TOPIC, .disk_id = 15, .kind = ParamKind::Group, .name = "Color", .records_failure = true},
    {.index = PARAM_START_COLOR, .disk_id = 16, .kind = ParamKind::Color, .name = "Start Color", .rgb = 0xFFFFFF},
    FloatSliderDecl(PARAM_START_OPACITY, 17, "Start Opacity", 0, 100, 0, 100, 100, 1, true),
    {.index = PARAM_END_COLOR, .disk_id = 18, .kind = ParamKind::Color, .name = "End Color", .rgb = 0x000000},
    FloatSliderDecl(PARAM_END_OPACITY, 19, "End Opacity", 0, 100, 0, 100, 100, 1, true),
    {.index = PARAM_SWAP, .disk_id = 20, .kind = ParamKind::Button, .name = "Swap Colors", .choices = "Swap",
     .flags = PF_ParamFlag_SUPERVISE},
    PopupDecl<kFalloffItems>(PARAM_FALLOFF, 21, "Falloff", FALLOFF_LINEAR, kTwirly),
    PopupDecl<kInterpolationItems>(PARAM_INTERPOLATION, 22, "Interpolation", INTERP_RGB, kTwirly),
    [] {
        // PopupDecl has no arguments for the two failure and value switches, so this row is built
        // by it and then adjusted. The lambda still runs at compile time, as the constexpr array
        // requires.
        ParamDecl blend = PopupDecl<kBlendModeItems>(PARAM_BLEND_MODE, 24, "Blend Mode", BLEND_MODE_NORMAL,
                                                     PF_ParamFlag_SUPERVISE);
        blend.records_failure = true;
        blend.value_from_default = true;
        return blend;
    }(),
    FloatSliderDecl(PARAM_BLEND_OPACITY, 25, "Opacity", 0, 100, 0, 100, 100, 1, true),
    {.index = PARAM_COLOR_TOPIC_END, .disk_id = 26, .kind = ParamKind::GroupEnd, .records_failure = true},
    {.index = PARAM_RENDERING_TOPIC, .disk_id = 27, .kind = ParamKind::Group, .name = "Rendering",
     .flags = PF_ParamFlag_START_COLLAPSED, .records_failure = true},
    {.index = PARAM_DITHER, .disk_id = 28, .kind = ParamKind::Checkbox, .name = "Dither (8-bit)",
     .flags = PF_ParamFlag_SUPERVISE | kTwirly, .records_failure = true},
    {.index = PARAM_DITHER_SEED, .disk_id = 29, .kind = ParamKind::Slider, .name = "Dither Seed", .default_value = 1000,
     .valid_min = 0, .valid_max = 9999, .flags = kTwirly, .ui_flags = PF_PUI_DISABLED},
    {.index = PARAM_RENDERING_TOPIC_END, .disk_id = 30, .kind = ParamKind::GroupEnd, .records_failure = true},
    {.index = PARAM_POINTS_LIVE, .disk_id = 31, .kind = ParamKind::Checkbox, .name = "Points Live",
     .flags = PF_ParamFlag_CANNOT_TIME_VARY, .ui_flags = PF_PUI_DISABLED, .records_failure = true},
};

// Defaults of the inner stops: raising the count from 2 puts each new stop in the middle of the widest gap
// left (50 %, then 25 % and 75 %, then 12.5 %, 37.5 % and 62.5 %), in a colour unlike its neighbours.
struct StopDefault {
    A_u_long rgb;
    double position;
};
// Row k - 2 belongs to stop k. The positions do not rise with the stop number: stop 3 at 25 % lies
// before stop 2 at 50 %. A missing row would compile and silently become black at 0 %.
constexpr StopDefault kStopDefaults[kLastInnerStop - kFirstInnerStop + 1] = {
    {0xFF0000, 50.0}, {0xFFFF00, 25.0}, {0x0000FF, 75.0}, {0x00FFFF, 12.5}, {0x00FF00, 37.5}, {0xFF00FF, 62.5},
};

// Colour, opacity and position names, indexed like kStopDefaults. The row count is deduced, but a
// missing row would make StopDecls read past the end, which constant evaluation rejects.
constexpr const char* kStopNames[][3] = {
    {"Stop 2 Color", "Stop 2 Opacity", "Stop 2 Position"}, {"Stop 3 Color", "Stop 3 Opacity", "Stop 3 Position"},
    {"Stop 4 Color", "Stop 4 Opacity", "Stop 4 Position"}, {"Stop 5 Color", "Stop 5 Opacity", "Stop 5 Position"},
    {"Stop 6 Color", "Stop 6 Opacity", "Stop 6 Position"}, {"Stop 7 Color", "Stop 7 Opacity", "Stop 7 Position"},
};

// 54 - 33 = 21 rows: group start, Stop Count, six stops of three controls each, group end.
constexpr int kStopDeclCount = PARAM_COUNT - PARAM_STOPS_TOPIC;

// The colour stops, after every earlier control; their disk IDs follow the earlier ones' (1 to 32).
constexpr std::array<ParamDecl, kStopDeclCount> StopDecls()
{
    std::array<ParamDecl, kStopDeclCount> decls{};
    int n = 0;
    // From here on the disk ID equals the index, which continues at 33 after the earlier 32.
    // Shifting these enum values would also change the saved IDs.
    decls[n++] = {.index = PARAM_STOPS_TOPIC, .disk_id = PARAM_STOPS_TOPIC, .kind = ParamKind::Group,
                  .name = "Color Stops", .records_failure = true};
    // The default of 2 means only Start Color and End Color are in use at first, although the
    // controls of all inner stops are declared.
    decls[n++] = {.index = PARAM_STOP_COUNT, .disk_id = PARAM_STOP_COUNT, .kind = ParamKind::Slider,
                  .name = "Stop Count", .default_value = kMinStopCount, .valid_min = kMinStopCount,
                  .valid_max = kMaxStopCount, .flags = PF_ParamFlag_CANNOT_TIME_VARY};
    for (int k = kFirstInnerStop; k <= kLastInnerStop; ++k) {
        const StopDefault& d = kStopDefaults[k - kFirstInnerStop];
        const char* const* names = kStopNames[k - kFirstInnerStop];
        // The three rows must be appended as colour, opacity, position to match the index helpers.
        // For k = 3 they get indices 38, 39 and 40.
        decls[n++] = {.index = StopColorParam(k), .disk_id = StopColorParam(k), .kind = ParamKind::Color,
                      .name = names[0], .rgb = d.rgb};
        decls[n++] = FloatSliderDecl(StopOpacityParam(k), StopOpacityParam(k), names[1], 0, 100, 0, 100, 100, 1,
                                     true);
        decls[n++] = FloatSliderDecl(StopPositionParam(k), StopPositionParam(k), names[2], 0, 100, 0, 100,
                                     d.position, 1, true);
    }
    decls[n++] = {.index = PARAM_STOPS_TOPIC_END, .disk_id = PARAM_STOPS_TOPIC_END, .kind = ParamKind::GroupEnd,
                  .records_failure = true};
    return decls;
}

// One element fewer than PARAM_COUNT, because index 0 is the input layer and is not declared here:
// 32 + 21 = 53 rows. Too many rows would write past the array and fail to compile; too few leave a
// row with index 0, which InIndexOrder catches.
constexpr std::array<ParamDecl, PARAM_COUNT - 1> AllDecls()
{
    std::array<ParamDecl, PARAM_COUNT - 1> all{};
    int n = 0;
    for (const ParamDecl& decl : kSpecifiedDecls)
        all[n++] = decl;
    for (const ParamDecl& decl : StopDecls())
        all[n++] = decl;
    return all;
}

constexpr std::array<ParamDecl, PARAM_COUNT - 1> kParamDecls = AllDecls();

constexpr bool InIndexOrder()
{
    // Counts from 1 and must end at 54, so a gap, a duplicate or a swapped pair stops the build.
    int expected = PARAM_GRADIENT_TOPIC;
    for (const ParamDecl& decl : kParamDecls)
        if (decl.index != expected++) return false;
    return expected == PARAM_COUNT;
}
static_assert(InIndexOrder(), "one declaration per control, in parameter order");

// Fills the definition of one control; everything not set stays zero.
void FillParamDef(const ParamDecl& decl, PF_ParamDef& def)
{
    // The caller must pass a zeroed def: fields that a kind does not set below are left as they
    // are.
    def.uu.id = decl.disk_id;
    def.flags = decl.flags;
    def.ui_flags = decl.ui_flags;
    // strncpy pads a shorter name with zeros but adds no terminator to one that reaches the limit,
    // so names have to stay shorter than it.
    std::strncpy(def.name, decl.name, PF_MAX_EFFECT_PARAM_NAME_LEN);
    switch (decl.kind) {
    case ParamKind::Group:
        def.param_type = PF_Param_GROUP_START;
        break;
    case ParamKind::GroupEnd:
        def.param_type = PF_Param_GROUP_END;
        break;
    case ParamKind::Popup:
        def.param_type = PF_Param_POPUP;
        def.u.pd.num_choices = decl.num_choices;
        def.u.pd.dephault = static_cast<A_short>(decl.default_value);
        // Blend Mode alone passes 0, which is no item's choice here, and leaves the starting value
        // to dephault; the other popups start with both equal.
        def.u.pd.value = decl.value_from_default ? 0 : def.u.pd.dephault;
        def.u.pd.u.namesptr = decl.choices;
        break;
    case ParamKind::Point:
        def.param_type = PF_Param_POINT;
        // Percent of the layer in 16.16 fixed point, not pixels: 50 % becomes 50 * 65536 =
        // 3276800.
        def.u.td.x_dephault = static_cast<PF_Fixed>(decl.x_percent * kFixedOne);
        def.u.td.y_dephault = static_cast<PF_Fixed>(decl.y_percent * kFixedOne);
        def.u.td.x_value = def.u.td.x_dephault;
        def.u.td.y_value = def.u.td.y_dephault;
        break;
    case ParamKind::Angle:
        def.param_type = PF_Param_ANGLE;
        // Whole degrees in 16.16: 180 becomes 11796480.
        def.u.ad.dephault = static_cast<PF_Fixed>(decl.default_value * kFixedOne);
        def.u.ad.value = def.u.ad.dephault;
        break;
    case ParamKind::FloatSlider:
        def.param_type = PF_Param_FLOAT_SLIDER;
        def.u.fs_d.valid_min = decl.valid_min;
        def.u.fs_d.valid_max = decl.valid_max;
        def.u.fs_d.slider_min = decl.slider_min;
        def.u.fs_d.slider_max = decl.slider_max;
        def.u.fs_d.dephault = decl.default_value;
        def.u.fs_d.value = decl.default_value;
        def.u.fs_d.precision = decl.precision;
        def.u.fs_d.display_flags = decl.percent ? PF_ValueDisplayFlag_PERCENT : PF_ValueDisplayFlag_NONE;
        break;
    case ParamKind::Slider:
        def.param_type = PF_Param_SLIDER;
        // The declaration holds the bounds as floats; the integers used here, up to 9999, convert
        // exactly.
        def.u.sd.valid_min = static_cast<A_long>(decl.valid_min);
        def.u.sd.valid_max = static_cast<A_long>(decl.valid_max);
        def.u.sd.slider_min = def.u.sd.valid_min;
        def.u.sd.slider_max = def.u.sd.valid_max;
        def.u.sd.dephault = static_cast<A_long>(decl.default_value);
        def.u.sd.value = def.u.sd.dephault;
        break;
    case ParamKind::Checkbox:
        // Default and value keep the zero of the cleared def, so checkboxes start switched off.
        def.param_type = PF_Param_CHECKBOX;
        def.u.bd.u.nameptr = "";
        break;
    case ParamKind::Color:
        def.param_type = PF_Param_COLOR;
        // Alpha first and always opaque. Each cast keeps the low byte: 0xFFFF00 shifted by 8 is
        // 0xFFFF, which gives green 255, and unshifted gives blue 0.
        def.u.cd.dephault = PF_Pixel{255, static_cast<A_u_char>(decl.rgb >> 16), static_cast<A_u_char>(decl.rgb >> 8),
                                     static_cast<A_u_char>(decl.rgb)};
        def.u.cd.value = def.u.cd.dephault;
        break;
    case ParamKind::Button:
        def.param_type = PF_Param_BUTTON;
        def.u.button_d.u.namesptr = decl.choices;
        break;
    }
}

}  // namespace

PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data)
{
    // The first failure among the records_failure rows; it is returned after the loop unless
    // another row ends the command first.
    PF_Err recorded = PF_Err_NONE;
    for (const ParamDecl& decl : kParamDecls) {
        // After one recorded failure the remaining rows of that group are skipped, so the first
        // error is kept, while ordinary controls are still added.
        if (decl.records_failure && recorded != PF_Err_NONE) continue;
        PF_ParamDef def;
        // Cleared for every control, since the kinds share a union and FillParamDef sets only part
        // of it.
        std::memset(&def, 0, sizeof def);
        FillParamDef(decl, def);
        // Index -1 appends the control at the end of the host's list.
        const PF_Err err = in_data->inter.add_param(in_data->effect_ref, -1, &def);
        if (err == PF_Err_NONE) continue;
        // Returns at once with this error: no UI is registered, num_params is not set, and an
        // earlier recorded error is dropped.
        if (!decl.records_failure) return err;
        recorded = err;
    }
    // The UI is registered only when every add succeeded; its own failure becomes the command's
    // result.
    if (recorded == PF_Err_NONE) {
        PF_CustomUIInfo ui;
        std::memset(&ui, 0, sizeof ui);
        // Asks for custom UI events in the composition and layer windows.
        ui.events = PF_CustomEFlag_COMP | PF_CustomEFlag_LAYER;
        recorded = in_data->inter.register_ui(in_data->effect_ref, &ui);
    }
    // 54 includes the input layer at index 0, which the loop does not add. It is set even when a
    // recorded failure is returned.
    out_data->num_params = PARAM_COUNT;
    return recorded;
}
