#include "params/control_text.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "base/numbers.h"
#include "base/text.h"
#include "common/numeric.h"
#include "params/param_text.h"

namespace pilo {

namespace {

// Largest magnitude of a 16.16 fixed-point value (points in pixels, angles in degrees), as shown.
constexpr double kFixedLimit = 32767.99998;

// "x,y" with each part in pixels or "N%" of the layer's width or height.
std::string PointInPixels(const std::string& text, A_long width, A_long height, const std::string& shown)
{
    const auto comma = text.find(',');
    if (comma == std::string::npos) return text;  // the parser names the expected form
    auto part = [&](const std::string& piece, A_long extent) {
        const std::string t = Trim(piece);
        if (t.empty() || t.back() != '%') return t;
        double percent = 0;
        if (!ParseFiniteNumber(t.substr(0, t.size() - 1), percent))
            throw std::invalid_argument(QuotedText(shown) + ": '" + t + "' is not a percentage");
        return ExactNumber(percent / 100.0 * extent);
    };
    return part(text.substr(0, comma), width) + "," + part(text.substr(comma + 1), height);
}

// A 16.16 percentage of a length, as a 16.16 pixel value.
PF_Fixed PercentOfFixed(PF_Fixed percent, A_long length)
{
    return static_cast<PF_Fixed>(std::llround(static_cast<double>(percent) * length / 100.0));
}

}  // namespace

PF_ParamDef WithPointDefaultInPixels(const PF_ParamDef& def, A_long width, A_long height)
{
    PF_ParamDef out = def;
    if (out.param_type == PF_Param_POINT) {
        out.u.td.x_value = PercentOfFixed(out.u.td.x_dephault, width);
        out.u.td.y_value = PercentOfFixed(out.u.td.y_dephault, height);
    }
    return out;
}

PF_ParamDef DefaultControlValue(const ParamEntry& entry, A_long width, A_long height)
{
    return WithPointDefaultInPixels(WithDefaultValue(entry.def), width, height);
}

PF_ParamDef ParseControlText(const ParamEntry& entry, const std::string& value, A_long width, A_long height,
                             const std::string& shown)
{
    const PF_ParamDef& def = entry.def;
    const std::string text = def.param_type == PF_Param_POINT ? PointInPixels(value, width, height, shown) : value;
    const PF_ParamDef parsed = ParseParamValue(entry, text);
    const auto outside = [&](double min, double max, const std::string& what = "") {
        return std::invalid_argument(QuotedText(shown) + " is outside " + MessageNumber(min) + ".." + MessageNumber(max) + what);
    };
    switch (def.param_type) {
    case PF_Param_FLOAT_SLIDER:
        if (parsed.u.fs_d.value < def.u.fs_d.valid_min || parsed.u.fs_d.value > def.u.fs_d.valid_max)
            throw outside(def.u.fs_d.valid_min, def.u.fs_d.valid_max);
        break;
    case PF_Param_SLIDER:
        if (parsed.u.sd.value < def.u.sd.valid_min || parsed.u.sd.value > def.u.sd.valid_max)
            throw outside(def.u.sd.valid_min, def.u.sd.valid_max);
        break;
    case PF_Param_POINT:
    case PF_Param_ANGLE: {
        // Fixed point saturates; a value it cannot hold is refused rather than moved. The numbers as typed
        // decide: one that rounds to an end of the range is held there (the effect stores points it computes
        // beyond the range so, and shows them), only one beyond it saturates.
        const bool point = def.param_type == PF_Param_POINT;
        const auto comma = point ? text.find(',') : std::string::npos;
        const std::string parts[] = {point ? text.substr(0, comma) : text, point ? text.substr(comma + 1) : "0"};
        for (const std::string& part : parts) {
            double number = 0;
            if (ParseFiniteNumber(Trim(part), number) && !FixedHolds(number))
                throw outside(-kFixedLimit, kFixedLimit,
                              point ? " pixels, what a point holds (16.16 fixed point)" : " degrees");
        }
        break;
    }
    case PF_Param_COLOR:
        // The parser took '#RRGGBB' or '#RRGGBBAA'; an alpha byte would be dropped without a word.
        if (Trim(text).size() == 9)
            throw std::invalid_argument(QuotedText(shown) + ": '" + entry.name + "' takes no alpha; give '#RRGGBB'");
        break;
    default:
        break;
    }
    return parsed;
}

}  // namespace pilo
