/*
 * Turns parameter values from typed text into PF_ParamDef values, and back into text or JSON.
 * Number text is trimmed and scanned by ReadWith; the readers built on it report a NumberText or a
 * bool, and ParseParamValue turns a failure into std::invalid_argument with the parameter's name
 * in front. On the way out, 16.16 values pass through FixedText, and ParamValueJson reuses
 * FormatParamValue where JSON shows the same text. No state is kept between calls, so their order
 * is free.
 */
#include "params/param_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "base/text.h"

namespace pilo {

namespace {

// The throwing form of ReadNumber: `what` opens the message, so '12x' for a parameter named Size
// reads "'Size': '12x' is not a number".
double ParseNumber(const std::string& text, const std::string& what)
{
    double value = 0;
    if (const NumberText reading = ReadNumber(text, value); reading != NumberText::kOk)
        throw std::invalid_argument(what + ": " + QuotedText(text) + " " + NumberTextProblem(reading));
    return value;
}

// The digits of a number: trimmed, one leading '+' dropped (from_chars takes none); empty when the text
// cannot be a decimal number at all.
std::string DecimalDigits(const std::string& text)
{
    std::string t = Trim(text);
    // The sign test keeps the plus of "+-5", which from_chars then refuses; dropping it would let
    // the text pass as -5. A lone "+" also stays and is refused.
    if (t.size() > 1 && t[0] == '+' && t[1] != '-' && t[1] != '+') t.erase(0, 1);
    return t;
}

// Writes `value` only on kOk, so a caller's variable keeps what it held when the text is refused.
template <class T>
NumberText ReadWith(const std::string& text, T& value)
{
    const std::string t = DecimalDigits(text);
    if (t.empty()) return NumberText::kNotANumber;
    T read{};
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), read);
    // The whole text must be consumed: "12px" stops at the p. This comes before the range test, so
    // "1e309x" is not a number while "1e309" is out of range.
    if (end != t.data() + t.size() || ec == std::errc::invalid_argument) return NumberText::kNotANumber;
    if (ec == std::errc::result_out_of_range) return NumberText::kOutOfRange;
    value = read;
    return NumberText::kOk;
}

// Separators are left out of the list but still counted, so the numbers shown are the ones
// ParseParamValue accepts: A, a separator and B give "'A' (1), 'B' (3)".
std::string ValidChoices(const ParamEntry& entry)
{
    std::string out;
    int number = 0;
    for (const auto& choice : entry.choices) {
        ++number;
        if (IsChoiceSeparator(choice)) continue;
        if (!out.empty()) out += ", ";
        out += "'" + choice + "' (" + std::to_string(number) + ")";
    }
    return out;
}

// Gives -1 for a character that is no hex digit, which ParseHexColor tests for.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string QuotedText(const std::string& text)
{
    return std::string(1, '\'').append(Excerpt(text)).append(1, '\'');
}

NumberText ReadNumber(const std::string& text, double& value)
{
    double read = 0;
    const NumberText reading = ReadWith(text, read);
    if (reading != NumberText::kOk) return reading;
    // from_chars accepts "inf" and "nan" as successful doubles, so they have to be caught here.
    if (!std::isfinite(read)) return NumberText::kNotFinite;  // inf, nan
    value = read;
    return NumberText::kOk;
}

// An integer scan stops at a decimal point, so "3.0" is not a number here although ReadNumber
// takes it.
NumberText ReadWholeNumber(const std::string& text, long long& value)
{
    return ReadWith(text, value);
}

std::string NumberTextProblem(NumberText reading)
{
    switch (reading) {
    case NumberText::kOk: return "";
    case NumberText::kNotANumber: return "is not a number";
    case NumberText::kNotFinite: return "is not a finite number";
    case NumberText::kOutOfRange: return "is out of range";
    }
    return "";
}

bool ParseFiniteNumber(const std::string& text, double& value)
{
    return ReadNumber(text, value) == NumberText::kOk;
}

bool ParseWholeNumber(const std::string& text, long& value)
{
    long long read = 0;
    if (ReadWholeNumber(text, read) != NumberText::kOk) return false;
    value = static_cast<long>(read);
    return true;
}

// Does no trimming, so callers pass trimmed text. `color` is written only after all digits have
// passed; a refused text leaves it unchanged.
bool ParseHexColor(const std::string& text, PF_Pixel& color)
{
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    int digits[8] = {};
    for (size_t i = 1; i < text.size(); ++i) {
        digits[i - 1] = HexDigit(text[i]);
        if (digits[i - 1] < 0) return false;
    }
    // Two digits make a byte: '#FF8000' gives 15*16+15 = 255 red, 8*16+0 = 128 green, 0 blue and
    // alpha 255.
    color.red = static_cast<A_u_char>(digits[0] * 16 + digits[1]);
    color.green = static_cast<A_u_char>(digits[2] * 16 + digits[3]);
    color.blue = static_cast<A_u_char>(digits[4] * 16 + digits[5]);
    color.alpha = text.size() == 9 ? static_cast<A_u_char>(digits[6] * 16 + digits[7]) : 255;
    return true;
}

std::string ParamTypeName(PF_ParamType type)
{
    switch (type) {
    case PF_Param_LAYER: return "layer";
    case PF_Param_SLIDER: return "slider";
    case PF_Param_FIX_SLIDER: return "fixed slider";
    case PF_Param_ANGLE: return "angle";
    case PF_Param_CHECKBOX: return "checkbox";
    case PF_Param_COLOR: return "color";
    case PF_Param_POINT: return "point";
    case PF_Param_POPUP: return "popup";
    case PF_Param_FLOAT_SLIDER: return "float slider";
    case PF_Param_GROUP_START: return "group start";
    case PF_Param_GROUP_END: return "group end";
    case PF_Param_BUTTON: return "button";
    default: return "type " + std::to_string(type);
    }
}

// Works on a copy; a type without a case below comes back with its value as it was.
PF_ParamDef WithDefaultValue(const PF_ParamDef& def)
{
    PF_ParamDef out = def;
    switch (def.param_type) {
    case PF_Param_POPUP: out.u.pd.value = def.u.pd.dephault; break;
    case PF_Param_ANGLE: out.u.ad.value = def.u.ad.dephault; break;
    case PF_Param_FLOAT_SLIDER: out.u.fs_d.value = def.u.fs_d.dephault; break;
    case PF_Param_SLIDER: out.u.sd.value = def.u.sd.dephault; break;
    case PF_Param_CHECKBOX: out.u.bd.value = def.u.bd.dephault; break;
    case PF_Param_COLOR: out.u.cd.value = def.u.cd.dephault; break;
    default: break;
    }
    return out;
}

PF_ParamDef ParseParamValue(const ParamEntry& entry, const std::string& text)
{
    // Starting from the definition carries its type, limits and other fields into the result; only
    // the value is replaced below.
    PF_ParamDef value = entry.def;
    const std::string what = "'" + entry.name + "'";
    const std::string t = Trim(text);
    switch (entry.def.param_type) {
    case PF_Param_POPUP: {
        // Choice text is tried before position: with choices "2", "4", "8", typing "4" selects the
        // second one. Popup values count from 1, hence i + 1, and the first of two equal choices
        // wins.
        for (size_t i = 0; i < entry.choices.size(); ++i) {
            if (!IsChoiceSeparator(entry.choices[i]) && SameTextIgnoringCase(entry.choices[i], t)) {
                value.u.pd.value = static_cast<A_long>(i + 1);
                return value;
            }
        }
        long number = 0;
        // The bounds are tested before the index is used; with no choices the upper bound is 0 and
        // no number passes.
        if (ParseWholeNumber(t, number) && number >= 1 && number <= static_cast<long>(entry.choices.size()) &&
            !IsChoiceSeparator(entry.choices[static_cast<size_t>(number - 1)])) {
            value.u.pd.value = static_cast<A_long>(number);
            return value;
        }
        throw std::invalid_argument(what + ": " + QuotedText(text) + " is not a choice; valid: " + ValidChoices(entry));
    }
    case PF_Param_POINT: {
        // Splits at the first comma, so "1,2,3" leaves "2,3" for y, which ParseNumber refuses.
        // "10.5, 20" becomes 688128 and 1310720 in 16.16.
        const auto comma = t.find(',');
        if (comma == std::string::npos)
            throw std::invalid_argument(what + ": expected a point as X,Y in layer pixels, got " + QuotedText(text));
        value.u.td.x_value = RoundToFixed(ParseNumber(t.substr(0, comma), what));
        value.u.td.y_value = RoundToFixed(ParseNumber(t.substr(comma + 1), what));
        return value;
    }
    case PF_Param_ANGLE:
        value.u.ad.value = RoundToFixed(ParseNumber(t, what + " (degrees)"));
        return value;
    // The valid range is not tested here; ParseControlText compares the result with valid_min and
    // valid_max.
    case PF_Param_FLOAT_SLIDER:
        value.u.fs_d.value = ParseNumber(t, what);
        return value;
    case PF_Param_SLIDER: {
        // Read as a double, so "5.0" and "1e2" count as whole while 2.5 does not. The magnitude
        // test must precede the cast, since converting a double that A_long cannot hold is
        // undefined.
        const double number = ParseNumber(t, what);
        if (number != std::floor(number) || std::fabs(number) > 2147483647.0)
            throw std::invalid_argument(what + ": " + QuotedText(text) + " is not a whole number");
        value.u.sd.value = static_cast<A_long>(number);
        return value;
    }
    case PF_Param_CHECKBOX:
        // These words match in lower case only, unlike popup choices, which ignore case.
        if (t == "on" || t == "1" || t == "true") {
            value.u.bd.value = 1;
        } else if (t == "off" || t == "0" || t == "false") {
            value.u.bd.value = 0;
        } else {
            throw std::invalid_argument(what + ": expected on or off, got " + QuotedText(text));
        }
        return value;
    case PF_Param_COLOR:
        // The eight-digit form passes here with its alpha; ParseControlText is the one that
        // refuses it.
        if (!ParseHexColor(t, value.u.cd.value))
            throw std::invalid_argument(what + ": expected a colour as #RRGGBB, got " + QuotedText(text));
        return value;
    default:
        throw std::invalid_argument(what + " (" + ParamTypeName(entry.def.param_type) + ") takes no value");
    }
}

namespace {

// The shortest decimal text that reads back as the same 16.16 value (as RoundToFixed rounds): five decimals
// always do (their error, times 65536, stays below half a unit), and a value typed with fewer shows as typed.
std::string FixedText(PF_Fixed value)
{
    char buffer[32];
    // Tries the fewest decimals first: 6554 (about 0.100006) fails as "0", then "0.1" gives 6553.6
    // + 0.5, floored to 6554, and is kept.
    for (int decimals = 0; decimals <= 5; ++decimals) {
        std::snprintf(buffer, sizeof buffer, "%.*f", decimals, FixedToDouble(value));
        // Compared before saturation: 32768 is no text for the largest value.
        if (std::floor(std::strtod(buffer, nullptr) * kFixedOne + 0.5) == static_cast<double>(value)) break;
    }
    return buffer;
}

}  // namespace

// The entry decides which union member is read, so `value` must be of the entry's type.
std::string FormatParamValue(const ParamEntry& entry, const PF_ParamDef& value)
{
    char buffer[64];
    switch (entry.def.param_type) {
    case PF_Param_POPUP: {
        const A_long v = value.u.pd.value;
        // A value outside the choices is shown as its number instead of indexing past the list.
        if (v >= 1 && v <= static_cast<A_long>(entry.choices.size())) return entry.choices[static_cast<size_t>(v - 1)];
        return std::to_string(v);
    }
    case PF_Param_POINT:
        return FixedText(value.u.td.x_value) + "," + FixedText(value.u.td.y_value);
    case PF_Param_ANGLE:
        return FixedText(value.u.ad.value);
    case PF_Param_FLOAT_SLIDER:
        // %g keeps six significant digits: 1234.5678 shows as 1234.57. ParamValueJson passes on
        // the full double.
        std::snprintf(buffer, sizeof buffer, "%g", value.u.fs_d.value);
        return buffer;
    case PF_Param_SLIDER:
        return std::to_string(value.u.sd.value);
    case PF_Param_CHECKBOX:
        return value.u.bd.value ? "on" : "off";
    case PF_Param_COLOR:
        // Alpha is not shown; %02X pads each byte to two digits, so 5 becomes 05.
        std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", value.u.cd.value.red, value.u.cd.value.green,
                      value.u.cd.value.blue);
        return buffer;
    default:
        return "";
    }
}

nlohmann::ordered_json ParamValueJson(const ParamEntry& entry, const PF_ParamDef& value)
{
    switch (entry.def.param_type) {
    // Two numbers in braces make a JSON array, x first.
    case PF_Param_POINT: return {FixedToDouble(value.u.td.x_value), FixedToDouble(value.u.td.y_value)};
    case PF_Param_ANGLE: return FixedToDouble(value.u.ad.value);
    case PF_Param_FLOAT_SLIDER: return value.u.fs_d.value;
    case PF_Param_SLIDER: return value.u.sd.value;
    case PF_Param_CHECKBOX: return value.u.bd.value != 0;
    // Both go out as strings, so a popup value outside the choices is its number in quotes.
    case PF_Param_POPUP:
    case PF_Param_COLOR: return FormatParamValue(entry, value);
    default: return nullptr;
    }
}

}  // namespace pilo
