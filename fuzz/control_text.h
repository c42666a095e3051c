// Controls' values as a user types them, from fuzz bytes, and what a value read from text must be: shared by
// the targets that fuzz the tools' and the plug-ins' value parsers.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "base/controls.h"
#include "base/numbers.h"
#include "base/text.h"
#include "common/numeric.h"
#include "core/param_store.h"

namespace fuzz {

// A control with a value (not the input, a topic or a button).
inline bool IsValued(const pilo::ParamEntry& entry)
{
    return pilo::IsUserControl(entry.def.param_type);
}

inline bool SameValue(const pilo::ParamEntry& entry, const PF_ParamDef& a, const PF_ParamDef& b)
{
    switch (entry.def.param_type) {
    case PF_Param_POPUP: return a.u.pd.value == b.u.pd.value;
    case PF_Param_POINT: return a.u.td.x_value == b.u.td.x_value && a.u.td.y_value == b.u.td.y_value;
    case PF_Param_ANGLE: return a.u.ad.value == b.u.ad.value;
    case PF_Param_FLOAT_SLIDER: return a.u.fs_d.value == b.u.fs_d.value;
    case PF_Param_SLIDER: return a.u.sd.value == b.u.sd.value;
    case PF_Param_CHECKBOX: return a.u.bd.value == b.u.bd.value;
    case PF_Param_COLOR:
        return a.u.cd.value.red == b.u.cd.value.red && a.u.cd.value.green == b.u.cd.value.green &&
               a.u.cd.value.blue == b.u.cd.value.blue && a.u.cd.value.alpha == b.u.cd.value.alpha;
    default: return true;
    }
}

// Why the value lies outside what the control declares (its valid range, its choices, opaque colours); empty
// when it does not. Points and angles hold any 16.16 value: the ends of the range are values the parser gives
// to numbers rounding to them, and the effect stores there what it computes beyond.
inline std::string OutOfRange(const pilo::ParamEntry& entry, const PF_ParamDef& value)
{
    const PF_ParamDef& def = entry.def;
    switch (def.param_type) {
    case PF_Param_POPUP: {
        const A_long v = value.u.pd.value;
        if (v < 1 || v > static_cast<A_long>(entry.choices.size())) return "choice " + std::to_string(v);
        if (pilo::IsChoiceSeparator(entry.choices[static_cast<size_t>(v - 1)])) return "a separator chosen";
        return "";
    }
    case PF_Param_FLOAT_SLIDER: {
        const double v = value.u.fs_d.value;
        if (!(v >= def.u.fs_d.valid_min && v <= def.u.fs_d.valid_max)) return "value " + std::to_string(v);
        return "";
    }
    case PF_Param_SLIDER:
        if (value.u.sd.value < def.u.sd.valid_min || value.u.sd.value > def.u.sd.valid_max)
            return "value " + std::to_string(value.u.sd.value);
        return "";
    case PF_Param_CHECKBOX:
        return value.u.bd.value == 0 || value.u.bd.value == 1 ? "" : "checkbox " + std::to_string(value.u.bd.value);
    case PF_Param_COLOR:
        return value.u.cd.value.alpha == 255 ? "" : "colour with alpha " + std::to_string(value.u.cd.value.alpha);
    default:
        return "";
    }
}

// Spellings of numbers a user (or a script with an unset variable) may type.
inline std::string NumberText(FuzzedDataProvider& in, double lo, double hi)
{
    static const char* const kOdd[] = {"",     " ",     "nan",   "-nan", "inf",  "-inf", "infinity", "1e309",
                                       "-1e309", "1e-400", "0x10", "0x1p4", "+5",  "-0",   "1.",       ".5",
                                       "5e",   "1,5",   "5 5",   "\t7\t", "0b1",  "1e+02", "32767.5",  "-32768",
                                       "2147483647", "2147483648", "-2147483649", "9223372036854775808", "1e15"};
    char buffer[64];
    switch (in.ConsumeIntegralInRange<int>(0, 5)) {
    case 0:
        return kOdd[in.ConsumeIntegralInRange<size_t>(0, std::size(kOdd) - 1)];
    case 1:
        return pilo::ExactNumber(in.ConsumeFloatingPointInRange<double>(lo, hi));
    case 2:
        std::snprintf(buffer, sizeof buffer, "%g", in.ConsumeFloatingPointInRange<double>(lo, hi));
        return buffer;
    case 3:
        return std::to_string(in.ConsumeIntegralInRange<long long>(static_cast<long long>(lo) - 2,
                                                                   static_cast<long long>(hi) + 2));
    case 4:
        return pilo::ExactNumber(in.ConsumeFloatingPoint<double>());
    default:
        return in.ConsumeRandomLengthString(24);
    }
}

// A value's text for the control: its own form most of the time, anything at all otherwise.
inline std::string ValueText(FuzzedDataProvider& in, const pilo::ParamEntry& entry)
{
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0) return in.ConsumeRandomLengthString(48);
    const PF_ParamDef& def = entry.def;
    std::string text;
    switch (def.param_type) {
    case PF_Param_POPUP:
        if (in.ConsumeBool() && !entry.choices.empty())
            text = entry.choices[in.ConsumeIntegralInRange<size_t>(0, entry.choices.size() - 1)];
        else
            text = NumberText(in, -1, static_cast<double>(entry.choices.size()) + 1);
        break;
    case PF_Param_POINT: {
        const auto part = [&] {
            std::string piece = NumberText(in, -40000, 40000);
            if (in.ConsumeIntegralInRange<int>(0, 2) == 0) piece += "%";
            return piece;
        };
        text = part();
        if (in.ConsumeIntegralInRange<int>(0, 7) != 0) text += ",";
        text += part();
        if (in.ConsumeIntegralInRange<int>(0, 15) == 0) text += "," + part();
        break;
    }
    case PF_Param_ANGLE: text = NumberText(in, -40000, 40000); break;
    case PF_Param_FLOAT_SLIDER:
        text = NumberText(in, def.u.fs_d.valid_min - 10, def.u.fs_d.valid_max + 10);
        break;
    case PF_Param_SLIDER: text = NumberText(in, def.u.sd.valid_min - 10, def.u.sd.valid_max + 10); break;
    case PF_Param_CHECKBOX: {
        static const char* const kWords[] = {"on", "off", "1", "0", "true", "false", "yes", "ON", "2", ""};
        text = kWords[in.ConsumeIntegralInRange<size_t>(0, std::size(kWords) - 1)];
        break;
    }
    case PF_Param_COLOR: {
        static const char kHex[] = "0123456789abcdefABCDEFg#";
        const size_t digits = in.ConsumeBool() ? 6 : in.ConsumeIntegralInRange<size_t>(0, 10);
        text = in.ConsumeIntegralInRange<int>(0, 7) ? "#" : "";
        for (size_t i = 0; i < digits; ++i) text += kHex[in.ConsumeIntegralInRange<size_t>(0, sizeof kHex - 2)];
        break;
    }
    default: break;
    }
    // Blanks around the value, as a shell quote may leave them.
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0) text = " " + text;
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0) text += "\t";
    return text;
}

}  // namespace fuzz
