/*
 * Turns the effect's parameter definitions into the records that editor descriptions are written
 * from. EditorControls walks the indices UserControls returns and picks kind, default and range by
 * parameter type. ControlUnit names the unit first and Suffix derives the displayed text from that
 * name, so a unit renamed in one has to be renamed in the other. Nothing is kept between calls.
 */
#include "editor_controls.h"

#include <stdexcept>

#include "base/text.h"
#include "common/numeric.h"
#include "common/params.h"

namespace pilo::mlt {

namespace {

// What an editor prints after a number of this unit.
std::string Suffix(const std::string& unit)
{
    if (unit == "degrees") return "°";
    if (unit == "pixels") return " px";
    if (unit == "%") return "%";
    if (unit == "spans/second") return " spans/s";
    // A unit without a line of its own gets a leading blank, so "spans" becomes " spans"; an empty
    // unit stays empty.
    return unit.empty() ? "" : " " + unit;
}

}  // namespace

std::string ControlUnit(int index, const PF_ParamDef& def)
{
    // The parameter's type decides first; the index is consulted only for units that the
    // definition itself does not carry.
    if (def.param_type == PF_Param_ANGLE) return "degrees";
    if (def.param_type == PF_Param_POINT) return "pixels";
    if (def.param_type == PF_Param_FLOAT_SLIDER && (def.u.fs_d.display_flags & PF_ValueDisplayFlag_PERCENT))
        return "%";
    switch (index) {
    case PARAM_SIZE: return "pixels";
    // Offset moves the gradient by whole spans (start to end); Speed moves it so many spans a second.
    case PARAM_OFFSET: return "spans";
    case PARAM_SPEED: return "spans/second";
    default: return "";
    }
}

std::vector<EditorControl> EditorControls(const ParamStore& store)
{
    std::vector<EditorControl> out;
    for (const int index : UserControls(store, PARAM_POINTS_LIVE)) {
        const ParamEntry& entry = store.at(index);
        const PF_ParamDef& def = entry.def;
        EditorControl c;
        c.index = index;
        c.name = entry.name;
        c.unit = ControlUnit(index, def);
        c.suffix = Suffix(c.unit);
        switch (def.param_type) {
        case PF_Param_POPUP:
            c.kind = EditorKind::List;
            c.choices = ListedChoices(entry.choices);
            // A popup's default counts from 1, so a default of 1 reads choices[0]. It also counts
            // separators, hence the lookup in the full list and not in c.choices. A default
            // outside the list throws.
            c.default_text = entry.choices.at(static_cast<size_t>(def.u.pd.dephault - 1));
            break;
        case PF_Param_POINT:
            c.kind = EditorKind::Point;
            c.x_percent = FixedToDouble(def.u.td.x_dephault);
            c.y_percent = FixedToDouble(def.u.td.y_dephault);
            break;
        case PF_Param_ANGLE:
            c.default_value = FixedToDouble(def.u.ad.dephault);
            c.minimum = -kEditorMostDegrees;
            c.maximum = kEditorMostDegrees;
            c.decimals = 1;
            break;
        case PF_Param_FLOAT_SLIDER:
            // The slider's range: its ends are what a drag spans; typed values beyond it reach the filter through
            // melt or the project file.
            c.default_value = def.u.fs_d.dephault;
            c.minimum = def.u.fs_d.slider_min;
            c.maximum = def.u.fs_d.slider_max;
            c.decimals = def.u.fs_d.precision;
            break;
        case PF_Param_SLIDER:
            c.default_value = def.u.sd.dephault;
            c.minimum = def.u.sd.slider_min;
            c.maximum = def.u.sd.slider_max;
            break;
        case PF_Param_COLOR:
            c.kind = EditorKind::Color;
            c.color = def.u.cd.dephault;
            break;
        case PF_Param_CHECKBOX:
            c.kind = EditorKind::Check;
            c.checked = def.u.bd.dephault != 0;
            break;
        default:
            // An unhandled type stops the whole description, so that no control goes missing from
            // it unnoticed.
            throw std::logic_error("no editor control for '" + entry.name + "'");
        }
        out.push_back(std::move(c));
    }
    return out;
}

}  // namespace pilo::mlt
