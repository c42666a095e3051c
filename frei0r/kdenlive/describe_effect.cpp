// Writes Kdenlive's effect description of the frei0r plug-in, from the effect's own parameter definitions:
//   pilo-kdenlive-effect OUT.xml
// Kdenlive 22.12 shows a number as MLT's value × factor (its `offset` attribute changes nothing it shows), and
// `default` is MLT's value. So the controls whose frei0r range starts at the natural zero (degrees, the
// opacities, the dither seed) show natural values through the factor; whole-number controls that do not
// (Form Points) become a list of their whole numbers; the rest show the frei0r value, 0..1 spanning the
// slider range, with the mapping as the control's comment. Popups become lists of their choice texts, the
// checkbox a bool, colours colours. Positions are left out: MLT does not hand them to frei0r filters.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "file_output.h"
#include "instance.h"
#include "param_map.h"
#include "plugin_info.h"

namespace {

using pilo::ParamEntry;
using pilo::ParamStore;
using pilo::frei0r::Frei0rParam;

// Shortest text that reads back as the same double.
std::string Number(double value)
{
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc{} ? std::string(text, end) : "0";
}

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

// As Kdenlive writes a list's numbers.
std::string SixDigits(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// Appends `item` to a `separator`-separated list.
void Join(std::string& list, std::string_view separator, std::string_view item)
{
    if (!list.empty()) list += separator;
    list += item;
}

std::string Attr(const char* name, std::string_view value)
{
    return std::string(" ") + name + "=\"" + Escaped(value) + "\"";
}

// Kdenlive's colour text: 0xRRGGBBAA.
std::string Color(const f0r_param_color_t& c)
{
    const auto channel = [](float v) { return static_cast<unsigned>(std::lround(v * 255.0f)); };
    char text[16];
    std::snprintf(text, sizeof text, "0x%02x%02x%02xff", channel(c.r), channel(c.g), channel(c.b));
    return text;
}

// The unit of a number's natural value: the effect's percent sliders, degrees, and the size in pixels.
std::string Unit(const Frei0rParam& p, const PF_ParamDef& def)
{
    if (def.param_type == PF_Param_ANGLE) return "°";
    if (def.param_type == PF_Param_FLOAT_SLIDER && (def.u.fs_d.display_flags & PF_ValueDisplayFlag_PERCENT))
        return " %";
    if (p.name == "Gradient Size") return " px";
    return "";
}

int Decimals(const PF_ParamDef& def)
{
    switch (def.param_type) {
    case PF_Param_FLOAT_SLIDER: return def.u.fs_d.precision;
    case PF_Param_ANGLE: return 1;
    default: return 0;
    }
}

// A whole-number control with a longer range than this is no list.
constexpr double kMostListedNumbers = 100;

// One <parameter>; false for a kind Kdenlive cannot hand to the plug-in.
bool Describe(const Frei0rParam& p, const ParamEntry& entry, std::string& out)
{
    std::string attrs, children, comment;
    switch (p.type) {
    case F0R_PARAM_STRING: {
        std::string list;
        for (const std::string& choice : entry.choices) {
            if (choice == "(-") continue;
            Join(list, ";", choice);
        }
        attrs = Attr("type", "list") + Attr("name", p.name) + Attr("default", p.dephault.text) +
                Attr("paramlist", list);
        break;
    }
    case F0R_PARAM_BOOL:
        attrs = Attr("type", "bool") + Attr("name", p.name) + Attr("default", p.dephault.number >= 0.5 ? "1" : "0");
        break;
    case F0R_PARAM_COLOR:
        attrs = Attr("type", "color") + Attr("name", p.name) + Attr("default", Color(p.dephault.color));
        break;
    case F0R_PARAM_DOUBLE: {
        const pilo::frei0r::NaturalScale s = pilo::frei0r::ScaleOf(entry.def);
        const std::string dephault = Number(p.dephault.number);
        if (s.offset == 0) {
            // Angles turn on without end; Kdenlive's control needs ends: ten turns either way.
            const double min = std::isfinite(s.valid_min) ? s.valid_min : -3600.0;
            const double max = std::isfinite(s.valid_max) ? s.valid_max : 3600.0;
            attrs = Attr("type", "animated") + Attr("name", p.name) + Attr("default", dephault) +
                    Attr("min", Number(min)) + Attr("max", Number(max)) + Attr("factor", Number(s.factor)) +
                    Attr("decimals", std::to_string(Decimals(entry.def)));
            const std::string unit = Unit(p, entry.def);
            if (!unit.empty()) attrs += Attr("suffix", unit);
        } else if (s.whole && s.valid_max - s.valid_min <= kMostListedNumbers) {
            // Kdenlive keeps six significant digits of a list's numbers (the default too), which the effect
            // rounds back to the whole number.
            std::string values, shown;
            for (double n = s.valid_min; n <= s.valid_max; ++n) {
                Join(values, ";", SixDigits((n - s.offset) / s.factor));
                Join(shown, ",", Number(n));
            }
            attrs = Attr("type", "list") + Attr("name", p.name) + Attr("default", SixDigits(p.dephault.number)) +
                    Attr("paramlist", values);
            children = "        <paramlistdisplay>" + shown + "</paramlistdisplay>\n";
        } else {
            const int digits = static_cast<int>(std::ceil(std::log10(s.factor)));
            attrs = Attr("type", "animated") + Attr("name", p.name) + Attr("default", dephault) +
                    Attr("min", Number((s.valid_min - s.offset) / s.factor)) +
                    Attr("max", Number((s.valid_max - s.offset) / s.factor)) + Attr("factor", "1") +
                    Attr("decimals", std::to_string(Decimals(entry.def) + std::max(digits, 0)));
            const std::string unit = Unit(p, entry.def);
            comment = "In frei0r's units: " + p.explanation;
            if (unit == " px") comment += "; in pixels";
        }
        break;
    }
    default:
        return false;
    }
    out += "    <parameter" + attrs + ">\n        <name>" + Escaped(p.name) + "</name>\n" + children;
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
    const auto effect = pilo::frei0r::SetUpLinkedEffect();
    if (!effect) {
        std::fprintf(stderr, "the effect refused its set-up\n");
        return 1;
    }
    std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE kpartgui>\n";
    std::string positions;
    for (const Frei0rParam& p : effect->params)
        if (p.type == F0R_PARAM_POSITION) Join(positions, ", ", p.name);
    xml += "<!-- Kdenlive's description of the frei0r plug-in pilo_gradient.so, written by pilo-kdenlive-effect from\n"
           "     the effect's parameters. Kdenlive shows a number as MLT's value x factor; numbers without a factor\n"
           "     show the frei0r value (0..1 spans the effect's slider), their comment tells the effect's units.\n";
    if (!positions.empty())
        xml += "     Not listed, as MLT does not pass frei0r positions to filters (they keep their defaults):\n     " +
               Escaped(positions) + ".\n";
    xml += "-->\n";
    xml += "<effect" + Attr("tag", "frei0r.pilo_gradient") + Attr("id", "frei0r.pilo_gradient") + ">\n";
    xml += "    <name>" + Escaped(pilo::embed::kPluginName) + "</name>\n";
    xml += "    <description>" + Escaped(pilo::embed::kPluginExplanation) + "</description>\n";
    xml += "    <author>" + Escaped(pilo::embed::kPluginAuthor) + "</author>\n";
    const ParamStore& store = effect->host->params();
    for (const Frei0rParam& p : effect->params) Describe(p, store.at(p.index), xml);
    xml += "</effect>\n";
    try {
        pilo::cli::WriteFileWhole(argv[1], xml);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pilo-kdenlive-effect: %s\n", e.what());
        return 1;
    }
    return 0;
}
