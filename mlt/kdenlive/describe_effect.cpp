// Writes Kdenlive's effect description of the MLT filter pilo_gradient, from the effect's own parameter
// definitions:   pilo-kdenlive-effect OUT.xml
// Every property is named by the control's display name and takes the control's own units, so each control
// maps one to one: numbers and angles become keyframable numbers over the slider's range, popups lists of
// their choice texts, the checkbox a bool, colours colours. A point becomes a keyframable rectangle that
// Kdenlive draws and lets the user drag on the project monitor: the filter takes a rectangle's centre as the
// point; only the centre has a box, Start and End are numbers (see AppendParameter). The button (Swap Colors) and
// the hidden bookkeeping checkbox have nothing to hand to a filter.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_output.h"
#include "base/numbers.h"
#include "base/text.h"
#include "common/numeric.h"
#include "common/params.h"
#include "controls.h"
#include "linked_effect.h"
#include "plugin_info.h"

namespace {

using pilo::ShortestNumber;

using pilo::ParamEntry;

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
std::string PointBox(const PF_PointDef& p)
{
    const double x = FixedToDouble(p.x_dephault) - kBoxPercent / 2;
    const double y = FixedToDouble(p.y_dephault) - kBoxPercent / 2;
    return ShortestNumber(x) + "% " + ShortestNumber(y) + "% " + ShortestNumber(kBoxPercent) + "% " +
           ShortestNumber(kBoxPercent) + "%";
}

// A keyframable number over [min, max] shown with `decimals` digits and `suffix`.
std::string Animated(const ParamEntry& entry, double default_value, double min, double max, int decimals,
                     std::string_view suffix)
{
    std::string attrs = Attr("type", "animated") + Attr("name", entry.name) +
                        Attr("default", ShortestNumber(default_value)) + Attr("min", ShortestNumber(min)) +
                        Attr("max", ShortestNumber(max)) + Attr("decimals", std::to_string(decimals));
    if (!suffix.empty()) attrs += Attr("suffix", suffix);
    return attrs;
}

// How far beyond the frame a point's coordinate reaches on Kdenlive's slider: a frame's size either way.
constexpr double kMostPercent = 100;

// Angles turn on without end; Kdenlive's control needs ends: ten turns either way.
constexpr double kMostDegrees = 3600;

// Appends one <parameter> to `out`; false for a control that has nothing to hand to the filter.
// `axes`: the coordinate properties of the points (ServicePointAxes).
bool AppendParameter(int index, const ParamEntry& entry, const std::vector<pilo::mlt::PointAxis>& axes, std::string& out)
{
    const PF_ParamDef& def = entry.def;
    std::string attrs, comment;
    switch (def.param_type) {
    case PF_Param_POPUP: {
        const std::string list = pilo::Joined(pilo::ListedChoices(entry.choices), ";");
        const std::string& default_choice = entry.choices.at(static_cast<size_t>(def.u.pd.dephault - 1));
        attrs = Attr("type", "list") + Attr("name", entry.name) + Attr("default", default_choice) + Attr("paramlist", list);
        break;
    }
    case PF_Param_POINT:
        // Kdenlive 22.12 ties its project monitor to one box of an effect, and with three it took Gradient End
        // whatever their order: the centre has the box, which places the gradient in the default Size & Angle
        // mode; Start and End (Two Points) are numbers, each coordinate a property of its own in percent of the
        // frame (Kdenlive's defaults cannot depend on the frame's size).
        if (index != PARAM_CENTER) {
            for (const pilo::mlt::PointAxis& axis : axes) {
                if (axis.index != index) continue;
                const bool vertical = axis.vertical;
                const PF_Fixed default_percent = vertical ? def.u.td.y_dephault : def.u.td.x_dephault;
                const std::string& name = axis.name;
                out += "    <parameter" + Attr("type", "animated") + Attr("name", name) +
                       Attr("default", ShortestNumber(FixedToDouble(default_percent))) +
                       Attr("min", ShortestNumber(-kMostPercent)) + Attr("max", ShortestNumber(100 + kMostPercent)) +
                       Attr("decimals", "1") + Attr("suffix", "%") +
                       ">\n        <name>" + Escaped(name) + "</name>\n        <comment>" +
                       Escaped(std::string("Percent of the frame's ") + (vertical ? "height" : "width") +
                               ", from the " + (vertical ? "top" : "left") + "; used by Coord Mode Two Points.") +
                       "</comment>\n    </parameter>\n";
            }
            return true;
        }
        attrs = Attr("type", "animatedrect") + Attr("name", entry.name) + Attr("default", PointBox(def.u.td)) +
                Attr("opacity", "false");
        comment = "The centre of the box is the point; drag the box on the project monitor.";
        break;
    case PF_Param_ANGLE:
        attrs = Animated(entry, FixedToDouble(def.u.ad.dephault), -kMostDegrees, kMostDegrees, 1, "°");
        break;
    case PF_Param_FLOAT_SLIDER: {
        const PF_FloatSliderDef& s = def.u.fs_d;
        const bool percent = (s.display_flags & PF_ValueDisplayFlag_PERCENT) != 0;
        const bool pixels = index == PARAM_SIZE;
        // The slider's range: its ends are what a drag spans; typed values beyond it reach the filter through
        // melt or the project file.
        attrs = Animated(entry, s.dephault, s.slider_min, s.slider_max, s.precision,
                         percent ? "%" : pixels ? " px" : "");
        break;
    }
    case PF_Param_SLIDER: {
        const PF_SliderDef& s = def.u.sd;
        attrs = Animated(entry, s.dephault, s.slider_min, s.slider_max, 0, "");
        break;
    }
    case PF_Param_COLOR:
        attrs = Attr("type", "color") + Attr("name", entry.name) + Attr("default", Color(def.u.cd.dephault));
        break;
    case PF_Param_CHECKBOX:
        if (index == PARAM_POINTS_LIVE) return false;
        attrs = Attr("type", "bool") + Attr("name", entry.name) + Attr("default", def.u.bd.dephault ? "1" : "0");
        break;
    default:
        return false;
    }
    out += "    <parameter" + attrs + ">\n        <name>" + Escaped(entry.name) + "</name>\n";
    if (!comment.empty()) out += "        <comment>" + Escaped(comment) + "</comment>\n";
    out += "    </parameter>\n";
    return true;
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
    for (int i = 1; i < store.size(); ++i) AppendParameter(i, store.at(i), axes, xml);
    xml += "</effect>\n";
    try {
        pilo::WriteFileWhole(argv[1], xml);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pilo-kdenlive-effect: %s\n", e.what());
        return 1;
    }
    return 0;
}
