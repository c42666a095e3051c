// The filter's controls as an editor's panel shows them: one record per property a user sets, made from the
// effect's parameter definitions, so that every description written for an editor (Kdenlive's effect, the
// Shotcut panel) takes its kinds, defaults, ranges and units from one place, and a control the effect adds
// reaches every editor without an edit here.
#pragma once

#include <string>
#include <vector>

#include "core/param_store.h"

namespace pilo::mlt {

enum class EditorKind { List, Point, Number, Color, Check };

struct EditorControl {
    int index = 0;      // the effect's parameter index
    std::string name;   // the property: the control's display name
    EditorKind kind = EditorKind::Number;
    // List: the choices (separators left out) and the default's text.
    std::vector<std::string> choices;
    std::string default_text;
    // Number: the default and what a slider spans, with the digits shown and the unit after the number.
    double default_value = 0, minimum = 0, maximum = 0;
    int decimals = 0;
    std::string unit;    // as MLT's description names it ("degrees", "pixels", "%", "spans", ...), or empty
    std::string suffix;  // as an editor shows it after the number ("°", " px", "%", " spans", ...), or empty
    // Point: the default in percent of the frame's width and height.
    double x_percent = 0, y_percent = 0;
    // Color: the default; Check: the default.
    PF_Pixel color{};
    bool checked = false;
};

// The unit of a control's number as MLT's description names it, or empty.
std::string ControlUnit(int index, const PF_ParamDef& def);

// Angles turn on without end; an editor's slider needs ends: ten turns either way, in every editor.
inline constexpr double kEditorMostDegrees = 3600;

// Every control a user sets, in the effect's order (UserControls), as an editor shows it. Buttons and the
// bookkeeping flag are left out: they hand nothing to the filter.
std::vector<EditorControl> EditorControls(const ParamStore& store);

}  // namespace pilo::mlt
