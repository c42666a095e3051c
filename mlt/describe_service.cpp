// Writes MLT's description of the service pilo_gradient (what `melt -query "filter=pilo_gradient"` shows) from
// the effect's own parameter definitions:
//   pilo-mlt-metadata OUT.yml
//   pilo-mlt-metadata --markdown      (the README's table of properties, on standard output)
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/controls.h"
#include "base/file_output.h"
#include "base/numbers.h"
#include "base/text.h"
#include "common/numeric.h"
#include "common/params.h"
#include "controls.h"
#include "editor_controls.h"
#include "linked_effect.h"
#include "params/control_text.h"
#include "params/param_text.h"
#include "plugin_info.h"

namespace {

using pilo::ShortestNumber;

using pilo::ParamEntry;

// A YAML scalar in double quotes. MLT's reader takes the text between them as it is, with no escapes, so the
// text may hold neither a double quote nor a backslash.
std::string Quoted(std::string_view text)
{
    // A line break is refused too, because each scalar written here sits on one line. The
    // exception ends the run through main's handler, so a control name or choice with such a
    // character stops the whole description.
    if (text.find_first_of("\"\\\n") != std::string_view::npos)
        throw std::invalid_argument("no YAML scalar for MLT can hold '" + std::string(text) + "'");
    std::string out(1, '"');
    out.append(text);
    out += '"';
    return out;
}

// Gives an empty string for a type without a case. A float slider is one of these: Parameter then
// builds its description from the slider's span alone.
std::string Description(const ParamEntry& entry)
{
    const PF_ParamDef& def = entry.def;
    switch (def.param_type) {
    case PF_Param_POPUP: return "One of the values listed, by name (or its number in the list, from 1).";
    case PF_Param_CHECKBOX: return "on or off (1 or 0).";
    case PF_Param_COLOR: return "#RRGGBB.";
    case PF_Param_POINT:
        return "x,y in the profile's pixels (from the top left corner), or x%,y% of the frame; also 'x y', and "
               "a rectangle 'x y w h' stands for its centre. The same place at every preview size.";
    case PF_Param_ANGLE: return "Degrees, clockwise; beyond 360 turns further.";
    case PF_Param_SLIDER: return "A whole number; keyframes between whole numbers round to the nearest.";
    default: break;
    }
    return "";
}

// The value's form, for the README's table.
std::string Form(const ParamEntry& entry)
{
    switch (entry.def.param_type) {
    // The choices come from ListedChoices, as in Parameter, so the table and the YAML name the
    // same ones.
    case PF_Param_POPUP: return "one of: " + pilo::Joined(pilo::ListedChoices(entry.choices), ", ");
    case PF_Param_CHECKBOX: return "on or off";
    case PF_Param_COLOR: return "#RRGGBB";
    case PF_Param_POINT: return "x,y or x%,y%";
    case PF_Param_ANGLE: return "number";
    case PF_Param_SLIDER:
        return "whole number " + ShortestNumber(entry.def.u.sd.valid_min) + ".." +
               ShortestNumber(entry.def.u.sd.valid_max);
    case PF_Param_FLOAT_SLIDER:
        return "number " + ShortestNumber(entry.def.u.fs_d.valid_min) + ".." +
               ShortestNumber(entry.def.u.fs_d.valid_max);
    default: return "";
    }
}

std::string DefaultText(const ParamEntry& entry)
{
    const PF_ParamDef& def = entry.def;
    // A point's default is stored as a percentage in 16.16 fixed point, so it is printed as one
    // and needs no layer size: a stored 3276800 is 3276800 / 65536 = 50 and gives "50%".
    // DefaultControlValue would give pixels of some particular layer instead.
    if (def.param_type == PF_Param_POINT)
        return ShortestNumber(FixedToDouble(def.u.td.x_dephault)) + "%," +
               ShortestNumber(FixedToDouble(def.u.td.y_dephault)) + "%";
    // Points have returned above, so the 100 × 100 layer is only there to fill the arguments.
    return pilo::FormatParamValue(entry, pilo::DefaultControlValue(entry, 100, 100));
}

// One row of the README's table of properties.
std::string MarkdownRow(int index, const ParamEntry& entry)
{
    // ParseWith asks the same function when it makes keyframes discrete, so the table says "held"
    // for just those controls whose keyframes the filter holds.
    const bool held = pilo::HeldBetweenKeys(entry.def.param_type);
    return "| " + entry.name + " | " + Form(entry) + " | " + pilo::mlt::ControlUnit(index, entry.def) + " | `" +
           DefaultText(entry) + "` | " + (held ? "held" : "interpolated") + " |\n";
}

// Builds one entry of the parameters list. The switch only collects what depends on the type
// (type, widget, extra lines); the lines after it write everything in one fixed order. The two
// spaces before the dash and the four before each key are YAML structure, so text added to `extra`
// must keep that indent and end with a line break.
std::string Parameter(int index, const ParamEntry& entry)
{
    const PF_ParamDef& def = entry.def;
    // Read only for a checkbox's default further down; other types take theirs from DefaultText.
    const PF_ParamDef default_value = pilo::DefaultControlValue(entry, 100, 100);
    std::string out = "  - identifier: " + Quoted(entry.name) + "\n    title: " + Quoted(entry.name) + "\n";
    std::string description = Description(entry);
    std::string type, widget, extra;
    // Set by hand in the cases below, whereas MarkdownRow asks HeldBetweenKeys, so a new held type
    // needs changing in both places. "no" means that values are not interpolated: ParseWith still
    // accepts keyframes for popups and checkboxes and holds each value until the next.
    bool animates = true;
    switch (def.param_type) {
    case PF_Param_POPUP:
        type = "string";
        widget = "combo";
        animates = false;
        extra += "    values:\n";
        for (const std::string& choice : pilo::ListedChoices(entry.choices))
            extra += "      - " + Quoted(choice) + "\n";
        break;
    case PF_Param_CHECKBOX:
        type = "boolean";
        widget = "checkbox";
        animates = false;
        break;
    case PF_Param_COLOR:
        type = "color";
        widget = "color";
        break;
    case PF_Param_POINT:
        type = "string";
        widget = "text";
        extra += "    format: x,y\n";
        break;
    case PF_Param_ANGLE:
        type = "float";
        widget = "spinner";
        extra += "    scale: 1\n";
        break;
    case PF_Param_SLIDER:
        type = "integer";
        widget = "spinner";
        extra += "    minimum: " + ShortestNumber(def.u.sd.valid_min) +
                 "\n    maximum: " + ShortestNumber(def.u.sd.valid_max) + "\n";
        break;
    case PF_Param_FLOAT_SLIDER:
        type = "float";
        widget = "spinner";
        // The limits are the valid range, the one FromNumbers clamps to, not the slider's range,
        // which may differ and is told in the description instead.
        extra += "    minimum: " + ShortestNumber(def.u.fs_d.valid_min) +
                 "\n    maximum: " + ShortestNumber(def.u.fs_d.valid_max) +
                 "\n    scale: " + ShortestNumber(def.u.fs_d.precision) + "\n";
        // The std::string in the middle makes this a string concatenation; two plain literals
        // cannot be added. The space is put in only if Description gave some text first.
        description += (description.empty() ? "" : " ") + std::string("Its slider spans ") +
                       ShortestNumber(def.u.fs_d.slider_min) + ".." + ShortestNumber(def.u.fs_d.slider_max) + ".";
        break;
    default: break;
    }
    const std::string default_text = DefaultText(entry);
    out += "    type: " + type + "\n";
    if (!description.empty()) out += "    description: " + Quoted(description) + "\n";
    // A checkbox is declared boolean, so its default is written as 1 or 0 instead of the text
    // DefaultText gives. The quotes matter for colours: an unquoted value starting with '#' would
    // be read as a YAML comment.
    out += "    default: " + Quoted(def.param_type == PF_Param_CHECKBOX ? (default_value.u.bd.value ? "1" : "0")
                                                                       : default_text) +
           "\n";
    const std::string unit = pilo::mlt::ControlUnit(index, def);
    if (!unit.empty()) out += "    unit: " + Quoted(unit) + "\n";
    out += extra;
    out += "    mutable: yes\n    animation: " + std::string(animates ? "yes" : "no") + "\n    widget: " + widget + "\n";
    return out;
}

// The default of a point's coordinate, as its percentage of the frame.
double AxisDefault(const ParamEntry& point, const pilo::mlt::PointAxis& axis)
{
    // The stored default is already a percentage, so converting from fixed point is enough:
    // 1638400 gives 25.
    return FixedToDouble(axis.vertical ? point.def.u.td.y_dephault : point.def.u.td.x_dephault);
}

std::string AxisDescription(const pilo::mlt::PointAxis& axis, const ParamEntry& point)
{
    return std::string("The ") + (axis.vertical ? "y" : "x") + " of " + point.name + " as a percentage of the frame's " +
           (axis.vertical ? "height" : "width") + ", for editors that show numbers; when set it replaces that " +
           "coordinate of " + point.name + ".";
}

// The default is a bare number, as the type is float. ParseAxis drops a trailing '%', so "50" and
// "50%" mean the same coordinate. No minimum or maximum is written; ParseAxis hands the number to
// the point's own check.
std::string AxisParameter(const pilo::mlt::PointAxis& axis, const ParamEntry& point)
{
    return "  - identifier: " + Quoted(axis.name) + "\n    title: " + Quoted(axis.name) +
           "\n    type: float\n    description: " + Quoted(AxisDescription(axis, point)) +
           "\n    default: " + Quoted(ShortestNumber(AxisDefault(point, axis))) + "\n    unit: \"%\"\n" +
           "    mutable: yes\n    animation: yes\n    widget: spinner\n";
}

std::string AxisRow(const pilo::mlt::PointAxis& axis, const ParamEntry& point)
{
    return "| " + axis.name + " | number, % of the frame's " + (axis.vertical ? "height" : "width") + " | % | `" +
           ShortestNumber(AxisDefault(point, axis)) + "` | interpolated; when set, replaces the " +
           (axis.vertical ? "y" : "x") + " of " + point.name + " |\n";
}

// Puts the fixed header first, then one entry per control, then the coordinate entries. The notes
// pass through Quoted like the names do, so rewording them with a double quote or a backslash
// makes the program fail when run.
std::string Yaml(const pilo::Host& host)
{
    std::string out =
        "# MLT's description of the filter pilo_gradient, written by pilo-mlt-metadata from the effect's "
        "parameters.\n"
        "schema_version: 7.0\n"
        "type: filter\n"
        "identifier: pilo_gradient\n"
        "title: " +
        Quoted(pilo::embed::kPluginName) + "\nversion: " + Quoted("1.0.0") + "\ncreator: " +
        Quoted(pilo::embed::kPluginAuthor) +
        "\nlanguage: en\n"
        "tags:\n  - Video\n"
        "description: " +
        Quoted(pilo::embed::kPluginExplanation) +
        "\nnotes: " +
        Quoted("Each property is a control named as the effect names it. Numbers are in the control's own unit, "
               "points in the profile's pixels, so a preview at a reduced size shows the same picture. Numbers, "
               "angles, points and colours take MLT's keyframes (0=100;24=500, ~= smooth, |= held); the filter's "
               "time is its position (from its in point) over the profile's frame rate, for keyframes and Gradient "
               "Speed alike. A value a control cannot take leaves the control as it was and is logged once.") +
        "\nparameters:\n";
    // The same selection as main makes for --markdown, which keeps the YAML and the table listing
    // the same properties in the same order.
    const std::vector<int> controls = pilo::UserControls(host.params(), PARAM_POINTS_LIVE);
    for (const int index : controls) out += Parameter(index, host.params().at(index));
    // ServicePointAxes skips controls that are not points; axis.index leads back to the point
    // whose name and default the entry needs.
    for (const auto& axis : pilo::mlt::ServicePointAxes(host.params(), controls))
        out += AxisParameter(axis, host.params().at(axis.index));
    return out;
}

}  // namespace

// The try block spans the whole body, so a failure in setup, quoting or writing ends in one
// message and exit status 1. Wrong usage returns 2.
int main(int argc, char** argv)
try {
    const bool markdown = argc == 2 && std::string_view(argv[1]) == "--markdown";
    // argv[1] is read only once argc is known to be 2. Any other argument starting with '-' is
    // refused, so a mistyped option does not become a file name; such a file can still be given as
    // ./-name.
    if (argc != 2 || (!markdown && argv[1][0] == '-')) {
        std::fprintf(stderr, "usage: pilo-mlt-metadata OUT.yml   (or --markdown: the README's rows on standard output)\n");
        return 2;
    }
    const auto host = pilo::embed::SetUpLinkedEffect();
    if (!host) throw std::runtime_error("the effect could not be set up");
    if (markdown) {
        // All rows are gathered before printing, so an exception part way leaves standard output
        // empty.
        std::string rows;
        const std::vector<int> controls = pilo::UserControls(host->params(), PARAM_POINTS_LIVE);
        for (const int index : controls) rows += MarkdownRow(index, host->params().at(index));
        for (const auto& axis : pilo::mlt::ServicePointAxes(host->params(), controls))
            rows += AxisRow(axis, host->params().at(axis.index));
        std::fputs(rows.c_str(), stdout);
        // Output may still be buffered after fputs. Flushing here lets a failed write, such as on
        // a full disk, show in the exit status.
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    // The text is complete before WriteFileWhole is called, so an exception while building it
    // leaves an existing file as it was.
    pilo::WriteFileWhole(argv[1], Yaml(*host));
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "pilo-mlt-metadata: %s\n", e.what());
    return 1;
}
