#include "cli_values.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "cli.h"
#include "params/param_text.h"

namespace pilo::cli {

namespace {

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

std::string Number(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return buffer;
}

// Largest magnitude of a 16.16 fixed-point value (points in pixels, angles in degrees).
constexpr double kFixedLimit = 32767.0;

// "x,y" with each part in pixels or "N%" of the layer's width or height.
std::string PointInPixels(const Host& host, const std::string& text, const std::string& shown)
{
    const auto comma = text.find(',');
    if (comma == std::string::npos) return text;  // the parser names the expected form
    auto part = [&](std::string piece, A_long extent) {
        const auto first = piece.find_first_not_of(" \t");
        const auto last = piece.find_last_not_of(" \t");
        piece = first == std::string::npos ? "" : piece.substr(first, last - first + 1);
        if (piece.empty() || piece.back() != '%') return piece;
        double percent = 0;
        if (!ParseFiniteNumber(piece.substr(0, piece.size() - 1), percent))
            throw UsageError(Quoted(shown) + ": '" + piece + "' is not a percentage");
        return Number(percent / 100.0 * extent);
    };
    return part(text.substr(0, comma), host.width()) + "," + part(text.substr(comma + 1), host.height());
}

}  // namespace

CLI::Validator WholeNumber(long min, long max)
{
    return CLI::Validator(
        [min, max](std::string& text) -> std::string {
            long value = 0;
            if (!ParseWholeNumber(text, value)) return Quoted(text) + " is not a whole number";
            if (value < min || value > max)
                return Quoted(text) + " is outside " + std::to_string(min) + ".." + std::to_string(max);
            return "";
        },
        std::to_string(min) + ".." + std::to_string(max));
}

CLI::Validator GreaterThanZero()
{
    return CLI::Validator(
        [](std::string& text) -> std::string {
            double value = 0;
            if (!ParseFiniteNumber(text, value)) return Quoted(text) + " is not a finite number";
            if (!(value > 0)) return "must be greater than 0";
            return "";
        },
        "> 0");
}

CLI::Validator FiniteNumber()
{
    return CLI::Validator(
        [](std::string& text) -> std::string {
            double value = 0;
            return ParseFiniteNumber(text, value) ? "" : Quoted(text) + " is not a finite number";
        },
        "");
}

CLI::Validator OneOf(std::vector<std::string> choices)
{
    std::string listed;
    for (const auto& choice : choices) listed += (listed.empty() ? "" : ", ") + choice;
    return CLI::Validator(
        [choices, listed](std::string& text) -> std::string {
            for (const auto& choice : choices)
                if (text == choice) return "";
            return Quoted(text) + " is not one of " + listed;
        },
        "{" + listed + "}");
}

PF_ParamDef ParseControlValue(const Host& host, int index, const std::string& value, const std::string& shown)
{
    const ParamEntry& entry = host.params().at(index);
    const PF_ParamDef& def = entry.def;
    const std::string text = def.param_type == PF_Param_POINT ? PointInPixels(host, value, shown) : value;
    PF_ParamDef parsed;
    try {
        parsed = ParseParamValue(entry, text);
    } catch (const std::invalid_argument& e) {
        throw UsageError(e.what());
    }
    const auto outside = [&](double min, double max) {
        return UsageError(Quoted(shown) + " is outside " + Number(min) + ".." + Number(max));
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
        // Fixed point saturates; a value it cannot hold is refused rather than moved.
        const PF_Fixed limit = RoundToFixed(kFixedLimit);
        const bool point = def.param_type == PF_Param_POINT;
        const PF_Fixed a = point ? parsed.u.td.x_value : parsed.u.ad.value;
        const PF_Fixed b = point ? parsed.u.td.y_value : 0;
        if (a > limit || a < -limit || b > limit || b < -limit) throw outside(-kFixedLimit, kFixedLimit);
        break;
    }
    case PF_Param_COLOR:
        // The effect's colours have no alpha: an alpha byte would be dropped without a word. The parser
        // took '#RRGGBB' or '#RRGGBBAA' (blanks around allowed).
        if (text.find_last_not_of(" \t") - text.find_first_not_of(" \t") + 1 == 9)
            throw UsageError(Quoted(shown) + ": '" + entry.name + "' takes no alpha; give '#RRGGBB'");
        break;
    default:
        break;
    }
    return parsed;
}

void CheckTime(const Host& host, double seconds, const std::string& what)
{
    const PF_InData in = host.MakeInData();
    const double limit = static_cast<double>(std::numeric_limits<A_long>::max()) / in.time_scale;
    if (!std::isfinite(seconds)) throw UsageError(what + " is not a finite time");
    if (std::fabs(seconds) > limit)
        throw UsageError(what + " is outside -" + Number(std::floor(limit)) + ".." + Number(std::floor(limit)) +
                         " seconds, the host's time range");
}

}  // namespace pilo::cli
