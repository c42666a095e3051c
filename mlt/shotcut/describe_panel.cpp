// Writes the generated half of Shotcut's panel of the MLT filter pilo_gradient from the effect's own parameter
// definitions:   pilo-shotcut-panel DIR
//   DIR/controls.js  the controls in the effect's order, each with its kind, default, range and unit, which the
//                    panel (ui.qml, through panel.js) lays out one row each and the handles (vui.qml) read;
//   DIR/meta.qml     Shotcut's entry for the filter: its name, its panels and the properties its keyframes
//                    animate, with their ranges.
// The rest of the panel (panel.js, ui.qml, vui.qml) is written by hand and reads the table, so a control the
// effect adds reaches the panel through this tool alone.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/file_output.h"
#include "base/numbers.h"
#include "editor_controls.h"
#include "linked_effect.h"
#include "plugin_info.h"

namespace {

using pilo::mlt::EditorControl;
using pilo::mlt::EditorKind;

using pilo::ShortestNumber;

const char* KindName(EditorKind kind)
{
    switch (kind) {
    case EditorKind::List: return "list";
    case EditorKind::Point: return "point";
    case EditorKind::Number: return "number";
    case EditorKind::Color: return "color";
    case EditorKind::Check: return "check";
    }
    return "";
}

std::string HexColor(const PF_Pixel& c)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c.red, c.green, c.blue);
    return text;
}

// One control as the panel reads it; `value` is the default, a point's in fractions of the frame.
nlohmann::ordered_json ControlJson(const EditorControl& c)
{
    nlohmann::ordered_json j = {{"name", c.name}, {"kind", KindName(c.kind)}};
    switch (c.kind) {
    case EditorKind::List:
        j["value"] = c.default_text;
        j["choices"] = c.choices;
        break;
    case EditorKind::Point: j["value"] = {c.x_percent / 100, c.y_percent / 100}; break;
    case EditorKind::Number:
        j["value"] = c.default_value;
        j["minimum"] = c.minimum;
        j["maximum"] = c.maximum;
        j["decimals"] = c.decimals;
        j["suffix"] = c.suffix;
        break;
    case EditorKind::Color: j["value"] = HexColor(c.color); break;
    case EditorKind::Check: j["value"] = c.checked; break;
    }
    return j;
}

std::string ControlsJs(const std::vector<EditorControl>& controls)
{
    std::string out =
        "// The controls of the filter pilo_gradient, written by pilo-shotcut-panel from the effect's parameters, in\n"
        "// the effect's order. Every property is named by the control and takes the control's own units; `value` is\n"
        "// the default (a point's in fractions of the frame's width and height), `minimum` and `maximum` what a\n"
        "// slider spans.\n"
        ".pragma library\n\n"
        "var controls = [\n";
    for (size_t i = 0; i < controls.size(); ++i)
        out += "    " + ControlJson(controls[i]).dump() + (i + 1 < controls.size() ? ",\n" : "\n");
    return out + "];\n";
}

// A QML string literal in single quotes.
std::string Quoted(std::string_view text)
{
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'' || c == '\\') out += '\\';
        if (c == '\n') throw std::invalid_argument("no line breaks in a QML string");
        out += c;
    }
    return out + "'";
}

std::string MetaQml(const std::vector<EditorControl>& controls)
{
    std::string out =
        "// Shotcut's entry for the MLT filter pilo_gradient, written by pilo-shotcut-panel from the effect's\n"
        "// parameters: its name in the filter list, its panels and the properties its keyframes can animate. Each\n"
        "// property is named by the effect's control and takes the control's own units; a point is written as a\n"
        "// rectangle of no size at the point.\n"
        "import QtQuick 2.0\n"
        "import org.shotcut.qml 1.0\n\n"
        "Metadata {\n"
        "    type: Metadata.Filter\n"
        "    objectName: 'piloGradient'\n"
        "    name: qsTr(" + Quoted(pilo::embed::kPluginName) + ")\n"
        "    keywords: qsTr('gradient linear ellipse rectangle polygon angular ramp colour blend', 'search keywords "
        "for the Pilo Gradient video filter') + ' pilo gradient'\n"
        "    mlt_service: 'pilo_gradient'\n"
        "    qml: 'ui.qml'\n"
        "    vui: 'vui.qml'\n\n"
        "    keyframes {\n"
        "        allowAnimateIn: false\n"
        "        allowAnimateOut: false\n"
        "        parameters: [\n";
    std::string rows;
    for (const EditorControl& c : controls) {
        std::string row;
        if (c.kind == EditorKind::Point)
            row = "isRectangle: true";
        else if (c.kind == EditorKind::Number)
            row = "isCurve: true; minimum: " + ShortestNumber(c.minimum) + "; maximum: " + ShortestNumber(c.maximum);
        else
            continue;
        if (!rows.empty()) rows += ",\n";
        rows += "            Parameter { name: qsTr(" + Quoted(c.name) + "); property: " + Quoted(c.name) + "; " + row +
                " }";
    }
    return out + rows + "\n        ]\n    }\n}\n";
}

}  // namespace

int main(int argc, char** argv)
try {
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: pilo-shotcut-panel DIR   (writes DIR/controls.js and DIR/meta.qml)\n");
        return 2;
    }
    const auto host = pilo::embed::SetUpLinkedEffect();
    if (!host) throw std::runtime_error("the effect could not be set up");
    const std::vector<EditorControl> controls = pilo::mlt::EditorControls(host->params());
    const std::filesystem::path dir = argv[1];
    pilo::WriteFileWhole((dir / "controls.js").string(), ControlsJs(controls));
    pilo::WriteFileWhole((dir / "meta.qml").string(), MetaQml(controls));
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "pilo-shotcut-panel: %s\n", e.what());
    return 1;
}
