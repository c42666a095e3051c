/*
 * Translates between the effect's parameter definitions and frei0r's few value types, in both
 * directions. MapParams runs once over the store to produce the list, with defaults and
 * explanations in frei0r's units; ToEffectValue later turns a host's value back into the effect's.
 * Both directions rest on the same line through the slider range, with SliderFraction going one
 * way and ScaleOf with SliderValue the other, so a change to one needs the matching change in the
 * other.
 */
#include "param_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "base/numbers.h"
#include "base/text.h"
#include "params/param_text.h"

namespace pilo::frei0r {

namespace {

// The slider range sets the scale of 0..1; the valid range sets where values stop.
struct Range {
    double slider_min, slider_max, valid_min, valid_max, default_value;
};

// Only for integer and float sliders: whatever is not PF_Param_SLIDER is read as a float slider
// from the union.
Range RangeOf(const PF_ParamDef& def)
{
    if (def.param_type == PF_Param_SLIDER) {
        const PF_SliderDef& s = def.u.sd;
        return {double(s.slider_min), double(s.slider_max), double(s.valid_min), double(s.valid_max),
                double(s.dephault)};
    }
    const PF_FloatSliderDef& s = def.u.fs_d;
    return {s.slider_min, s.slider_max, s.valid_min, s.valid_max, s.dephault};
}

// Where a natural value sits on [0, 1] of the slider range.
double SliderFraction(const Range& r, double natural)
{
    // A slider of no width would divide by zero, so it maps to 0. Otherwise 50 on a slider of
    // 0..200 gives 0.25, and a value outside the slider range falls outside 0..1.
    return r.slider_max > r.slider_min ? (natural - r.slider_min) / (r.slider_max - r.slider_min) : 0.0;
}

// One control as a frei0r parameter: its type, default and explanation; type -1 for none.
void MapControl(Frei0rParam& p, const ParamEntry& entry)
{
    const PF_ParamDef& def = entry.def;
    const bool percent = def.param_type == PF_Param_FLOAT_SLIDER && (def.u.fs_d.display_flags & 1);
    const std::string unit = percent ? " %" : "";
    switch (def.param_type) {
    case PF_Param_POPUP:
        p.type = F0R_PARAM_STRING;
        // Popup values count from 1 and the choices from 0. A default of 0 or one past the list
        // makes at() throw.
        p.frei0r_default.text = entry.choices.at(static_cast<size_t>(def.u.pd.dephault - 1));
        p.natural_default = p.frei0r_default.text;
        p.explanation = "one of: " + Joined(ListedChoices(entry.choices), ", ");
        break;
    case PF_Param_CHECKBOX:
        p.type = F0R_PARAM_BOOL;
        p.frei0r_default.number = def.u.bd.dephault ? 1.0 : 0.0;
        p.natural_default = def.u.bd.dephault ? "on" : "off";
        p.explanation = "on or off";
        break;
    case PF_Param_COLOR: {
        p.type = F0R_PARAM_COLOR;
        const PF_Pixel& c = def.u.cd.dephault;
        p.frei0r_default.color = {c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f};
        // Room for '#', six digits and the closing null.
        char hex[8];
        std::snprintf(hex, sizeof hex, "#%02X%02X%02X", c.red, c.green, c.blue);
        p.natural_default = hex;
        p.explanation = "red, green, blue in 0..1";
        break;
    }
    case PF_Param_POINT:
        p.type = F0R_PARAM_POSITION;
        // Point defaults are percentages of the frame, so 50 becomes the fraction 0.5.
        p.frei0r_default.position = {FixedToDouble(def.u.td.x_dephault) / 100.0, FixedToDouble(def.u.td.y_dephault) / 100.0};
        p.natural_default = MessageNumber(FixedToDouble(def.u.td.x_dephault)) + " %, " +
                            MessageNumber(FixedToDouble(def.u.td.y_dephault)) + " % of the frame";
        p.explanation = "x, y in fractions of the frame's width and height";
        break;
    case PF_Param_ANGLE:
        p.type = F0R_PARAM_DOUBLE;
        p.frei0r_default.number = FixedToDouble(def.u.ad.dephault) / 360.0;
        p.natural_default = MessageNumber(FixedToDouble(def.u.ad.dephault)) + "°";
        p.explanation = "degrees: 0..1 = 0..360, beyond turns further";
        break;
    case PF_Param_SLIDER:
    case PF_Param_FLOAT_SLIDER: {
        p.type = F0R_PARAM_DOUBLE;
        const Range r = RangeOf(def);
        p.frei0r_default.number = SliderFraction(r, r.default_value);
        p.natural_default = MessageNumber(r.default_value) + unit;
        p.explanation = "0..1 = " + MessageNumber(r.slider_min) + ".." + MessageNumber(r.slider_max) + unit +
                        " (valid " + MessageNumber(r.valid_min) + ".." + MessageNumber(r.valid_max) + ")" +
                        (def.param_type == PF_Param_SLIDER ? ", whole numbers" : "");
        break;
    }
    default:
        // Marks a kind with no frei0r counterpart; MapParams leaves it out of the list.
        p.type = -1;
        break;
    }
    // Follows the switch because each case must have filled natural_default first.
    if (p.type >= 0) p.explanation += "; default " + p.natural_default;
}

bool Finite(const f0r_param_color_t& c)
{
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b);
}

// Clamped before scaling, so the result fits a byte; 0.5 gives 127.5, which rounds to 128. NaN
// would pass through the clamp, so callers test with Finite first.
A_u_char Channel(float v)
{
    return static_cast<A_u_char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// An angle the 16.16 fixed point holds keeps its exact value; beyond that (about ±91 turns) whole turns are
// taken off first, so that 36000° is 0° and not the largest angle the fixed point holds.
double WithinFixedRange(double degrees)
{
    // fmod keeps the sign, so -36090° becomes -90°.
    return FixedHolds(degrees) ? degrees : std::fmod(degrees, 360.0);
}

}  // namespace

// A parameter's place in the result is its frei0r index, while `index` keeps its place in the
// effect's store. The two drift apart as soon as a control is skipped.
std::vector<Frei0rParam> MapParams(const ParamStore& store, int skip_index)
{
    std::vector<Frei0rParam> out;
    for (const int i : UserControls(store, skip_index)) {
        const ParamEntry& entry = store.at(i);
        Frei0rParam p;
        p.index = i;
        p.name = entry.name;
        MapControl(p, entry);
        if (p.type >= 0) out.push_back(std::move(p));
    }
    return out;
}

NaturalScale ScaleOf(const PF_ParamDef& def)
{
    if (def.param_type == PF_Param_ANGLE) {
        constexpr double kEndless = std::numeric_limits<double>::infinity();
        // With infinite ends the clamp in SliderValue lets every finite angle through.
        return {.factor = 360.0, .offset = 0.0, .valid_min = -kEndless, .valid_max = kEndless};
    }
    const Range r = RangeOf(def);
    return {.factor = r.slider_max - r.slider_min,
            .offset = r.slider_min,
            .valid_min = r.valid_min,
            .valid_max = r.valid_max,
            .whole = def.param_type == PF_Param_SLIDER};
}

// With a slider of 0..100 valid to 1000, 2.5 gives 250 and 20 stops at 1000. The number must be
// finite, since clamp does not stop NaN.
double SliderValue(const PF_ParamDef& def, double number)
{
    const NaturalScale s = ScaleOf(def);
    return std::clamp(s.offset + number * s.factor, s.valid_min, s.valid_max);
}

bool ToEffectValue(const ParamEntry& entry, const Frei0rValue& frei0r, A_long width, A_long height,
                   PF_ParamDef& value)
{
    // All writes go to this copy, which replaces `value` only at the end, so returning false
    // midway changes nothing.
    PF_ParamDef out = value;
    switch (entry.def.param_type) {
    case PF_Param_POPUP: {
        // As every host of the effect reads a choice: by its name, whatever the case and the blanks around
        // it, or by its number in the list.
        try {
            // Only invalid_argument counts as an unknown choice; other exceptions go on to the
            // caller.
            out.u.pd.value = ParseParamValue(entry, frei0r.text).u.pd.value;
        } catch (const std::invalid_argument&) {
            return false;
        }
        break;
    }
    case PF_Param_CHECKBOX:
        if (!std::isfinite(frei0r.number)) return false;
        out.u.bd.value = frei0r.number >= 0.5 ? 1 : 0;
        break;
    case PF_Param_COLOR:
        if (!Finite(frei0r.color)) return false;
        // Only red, green and blue are written; alpha stays as the caller passed it.
        out.u.cd.value.red = Channel(frei0r.color.r);
        out.u.cd.value.green = Channel(frei0r.color.g);
        out.u.cd.value.blue = Channel(frei0r.color.b);
        break;
    case PF_Param_POINT:
        if (!std::isfinite(frei0r.position.x) || !std::isfinite(frei0r.position.y)) return false;
        // Fractions become pixels of this frame: 0.5 on a width of 1920 is 960. They are not
        // clamped, so a point may lie outside the frame.
        out.u.td.x_value = RoundToFixed(frei0r.position.x * width);
        out.u.td.y_value = RoundToFixed(frei0r.position.y * height);
        break;
    case PF_Param_ANGLE:
        if (!std::isfinite(frei0r.number)) return false;
        // 0.25 gives 90°. 100.25 gives 36090°, too large for the fixed point, and is brought back
        // to 90°.
        out.u.ad.value = RoundToFixed(WithinFixedRange(SliderValue(entry.def, frei0r.number)));
        break;
    case PF_Param_FLOAT_SLIDER:
        if (!std::isfinite(frei0r.number)) return false;
        out.u.fs_d.value = SliderValue(entry.def, frei0r.number);
        break;
    case PF_Param_SLIDER:
        if (!std::isfinite(frei0r.number)) return false;
        // Rounds halves upwards, below zero too: 2.5 becomes 3 and -2.5 becomes -2. An integer
        // slider's valid ends are whole, so rounding after the clamp cannot step past them.
        out.u.sd.value = static_cast<A_long>(std::floor(SliderValue(entry.def, frei0r.number) + 0.5));
        break;
    default:
        return false;
    }
    value = out;
    return true;
}

}  // namespace pilo::frei0r
