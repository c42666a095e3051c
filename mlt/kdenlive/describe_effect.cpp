// Writes Kdenlive's effect description of the MLT filter pilo_gradient, from the effect's own parameter
// definitions:   pilo-kdenlive-effect OUT.xml
// Every property is named by the control's display name and takes the control's own units, so each control
// maps one to one: numbers and angles become keyframable numbers over the slider's range, popups lists of
// their choice texts, the checkbox a bool, colours colours. A point becomes a keyframable rectangle that
// Kdenlive draws and lets the user drag on the project monitor: the filter takes a rectangle's centre as the
// point; only the centre has a box, Start and End are numbers (see ParameterElements). The button (Swap Colors)
// and the hidden bookkeeping checkbox have nothing to hand to a filter.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_output.h"
#include "base/numbers.h"
#include "base/text.h"
#include "common/params.h"
#include "controls.h"
#include "editor_controls.h"
#include "linked_effect.h"
#include "plugin_info.h"

namespace {

using pilo::ShortestNumber;

using pilo::mlt::EditorControl;
using pilo::mlt::EditorKind;

std::string Escaped(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string Attr(const char* name, std::string_view value)
{
    return std::string(" ") + name + "=\"" + Escaped(value) + "\"";
}

// Kdenlive's colour text: 0xRRGGBBAA.
std::string Color(const PF_Pixel& c)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%02x%02x%02xff", c.red, c.green, c.blue);
    return text;
}

// A point's default as the rectangle Kdenlive starts with: a box of a fifth of the frame centred on it, in
// percent of the frame, which Kdenlive turns into the profile's pixels.
constexpr double kBoxPercent = 20;
std::string PointBox(double x_percent, double y_percent)
{
    const double x = x_percent - kBoxPercent / 2;
    const double y = y_percent - kBoxPercent / 2;
    return ShortestNumber(x) + "% " + ShortestNumber(y) + "% " + ShortestNumber(kBoxPercent) + "% " +
           ShortestNumber(kBoxPercent) + "%";
}

// A keyframable number over the control's slider range, in its unit.
std::string Animated(const std::string& name, double default_value, double min, double max, int decimals,
                     std::string_view suffix)
{
    std::string attrs = Attr("type", "animated") + Attr("name", name) + Attr("default", ShortestNumber(default_value)) +
                        Attr("min", ShortestNumber(min)) + Attr("max", ShortestNumber(max)) +
                        Attr("decimals", std::to_string(decimals));
    if (!suffix.empty()) attrs += Attr("suffix", suffix);
    return attrs;
}

// How far beyond the frame a point's coordinate reaches on Kdenlive's slider: a frame's size either way.
constexpr double kMostPercent = 100;

std::string Parameter(const std::string& attrs, const std::string& name, const std::string& comment)
{
    std::string out = "    <parameter" + attrs + ">\n        <name>" + Escaped(name) + "</name>\n";
    if (!comment.empty()) out += "        <comment>" + Escaped(comment) + "</comment>\n";
    return out + "    </parameter>\n";
}

// One control's <parameter> elements. `axes`: the coordinate properties of the points (ServicePointAxes).
std::string ParameterElements(const EditorControl& c, const std::vector<pilo::mlt::PointAxis>& axes)
{
    switch (c.kind) {
    case EditorKind::List: {
        return Parameter(Attr("type", "list") + Attr("name", c.name) + Attr("default", c.default_text) +
                             Attr("paramlist", pilo::Joined(c.choices, ";")),
                         c.name, "");
    }
    case EditorKind::Point: {
        // Kdenlive 22.12 ties its project monitor to one box of an effect, and with three it took Gradient End
        // whatever their order: the centre has the box, which places the gradient in the default Size & Angle
        // mode; Start and End (Two Points) are numbers, each coordinate a property of its own in percent of the
        // frame (Kdenlive's defaults cannot depend on the frame's size).
        if (c.index == PARAM_CENTER)
            return Parameter(Attr("type", "animatedrect") + Attr("name", c.name) +
                                 Attr("default", PointBox(c.x_percent, c.y_percent)) + Attr("opacity", "false"),
                             c.name,
                             "The centre of the box is the point (its size does nothing); drag the box on the project "
                             "monitor. Used by Coord Mode Size & Angle.");
        std::string out;
        for (const pilo::mlt::PointAxis& axis : axes) {
            if (axis.index != c.index) continue;
            const bool vertical = axis.vertical;
            // Kdenlive 22.12 cannot hide a control by another's value: the label says when it counts.
            out += Parameter(Animated(axis.name, vertical ? c.y_percent : c.x_percent, -kMostPercent,
                                      100 + kMostPercent, 1, "%"),
                             axis.name + " (Two Points)",
                             std::string("Percent of the frame's ") + (vertical ? "height" : "width") + ", from the " +
                                 (vertical ? "top" : "left") + "; used by Coord Mode Two Points.");
        }
        return out;
    }
    case EditorKind::Number:
        return Parameter(Animated(c.name, c.default_value, c.minimum, c.maximum, c.decimals, c.suffix), c.name, "");
    case EditorKind::Color:
        return Parameter(Attr("type", "color") + Attr("name", c.name) + Attr("default", Color(c.color)), c.name, "");
    case EditorKind::Check:
        return Parameter(Attr("type", "bool") + Attr("name", c.name) + Attr("default", c.checked ? "1" : "0"), c.name,
                         "");
    }
    return "";
}

// Kdenlive 22.12 names no part of the box's row (X, Y, W, H, Size), and it lays out every keyframable control in
// one block under all the others, the box's row first after the keyframe bar. A read-only row, the last of the
// others, heads that block with the centre's name. Its property starts with '_': MLT's XML never saves it and the
// filter ignores it, so projects hold what they held. Kdenlive shows a read-only row only when it has a value;
// the row's link copies that value, the property's name.
std::string CenterHeading(const EditorControl& center)
{
    return Parameter(Attr("type", "readonly") + Attr("name", "_center_heading") +
                         Attr("default", center.name),
                     center.name + " (X, Y below)",
                     center.name + " is the centre of the box in the X, Y, W, H row below the keyframe bar (the box's "
                                   "size does nothing); drag the box on the project monitor. Used by Coord Mode "
                                   "Size & Angle. The link copies the property's name.");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.xml\n", argv[0]);
        return 2;
    }
    const auto host = pilo::embed::SetUpLinkedEffect();
    if (!host) {
        std::fprintf(stderr, "the effect refused its set-up\n");
        return 1;
    }
    std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE kpartgui>\n";
    xml += "<!-- Kdenlive's description of the MLT filter pilo_gradient (libmltpilo.so), written by pilo-kdenlive-effect\n"
           "     from the effect's parameters. Every property takes the control's own units; Gradient Center takes the\n"
           "     centre of the box Kdenlive writes. Kdenlive's monitor edits one box of an effect: Gradient Start and End\n"
           "     (Linear, Two Points) are numbers, X and Y in percent of the frame. -->\n";
    xml += "<effect" + Attr("tag", "pilo_gradient") + Attr("id", "pilo_gradient") + Attr("type", "video") + ">\n";
    xml += "    <name>" + Escaped(pilo::embed::kPluginName) + "</name>\n";
    xml += "    <description>" + Escaped(pilo::embed::kPluginExplanation) + "</description>\n";
    xml += "    <author>" + Escaped(pilo::embed::kPluginAuthor) + "</author>\n";
    const pilo::ParamStore& store = host->params();
    const auto axes = pilo::mlt::ServicePointAxes(store, pilo::UserControls(store, PARAM_POINTS_LIVE));
    const std::vector<EditorControl> controls = pilo::mlt::EditorControls(store);
    for (const EditorControl& control : controls) xml += ParameterElements(control, axes);
    for (const EditorControl& control : controls)
        if (control.index == PARAM_CENTER) xml += CenterHeading(control);
    xml += "</effect>\n";
    try {
        pilo::WriteFileWhole(argv[1], xml);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pilo-kdenlive-effect: %s\n", e.what());
        return 1;
    }
    return 0;
}
