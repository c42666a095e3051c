// pilo-render's values from fuzz bytes: control values typed for --set, --key and --edit (every control
// type, points in pixels and percentages, any spelling of a number), --fill colours and times, on a layer of
// any size the tool takes. A value accepted must lie within what the control declares and what the host
// holds; the values --show-controls echoes (JSON and text) must read back through the same parser, the JSON
// exactly. A value refused must be refused with a message, never with another exception.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "cli.h"
#include "cli_values.h"
#include "common/numeric.h"
#include "core/host.h"
#include "interaction/interaction.h"
#include "params/param_text.h"

namespace {

using pilo::Host;
using pilo::ParamEntry;
using pilo::cli::UsageError;

constexpr int kMaxActions = 16;
// Largest magnitude of a point or angle the tool accepts, in pixels or degrees.
constexpr double kFixedLimit = 32767.0;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "cli_values_fuzz: %s\n", what.c_str());
    std::abort();
}

bool IsValued(const ParamEntry& entry)
{
    switch (entry.def.param_type) {
    case PF_Param_LAYER:
    case PF_Param_GROUP_START:
    case PF_Param_GROUP_END:
    case PF_Param_BUTTON:
        return false;
    default:
        return true;
    }
}

bool SameValue(const ParamEntry& entry, const PF_ParamDef& a, const PF_ParamDef& b)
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

// Why the value lies outside what the control declares (its valid range, its choices, the fixed-point
// range the tool promises), or empty.
std::string OutOfRange(const ParamEntry& entry, const PF_ParamDef& value)
{
    const PF_ParamDef& def = entry.def;
    const PF_Fixed limit = RoundToFixed(kFixedLimit);
    switch (def.param_type) {
    case PF_Param_POPUP: {
        const A_long v = value.u.pd.value;
        if (v < 1 || v > static_cast<A_long>(entry.choices.size())) return "choice " + std::to_string(v);
        if (entry.choices[static_cast<size_t>(v - 1)] == "(-") return "a separator chosen";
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
    case PF_Param_POINT:
        if (std::abs(static_cast<long long>(value.u.td.x_value)) > limit ||
            std::abs(static_cast<long long>(value.u.td.y_value)) > limit)
            return "point beyond the fixed-point range";
        return "";
    case PF_Param_ANGLE:
        return std::abs(static_cast<long long>(value.u.ad.value)) > limit ? "angle beyond the fixed-point range" : "";
    case PF_Param_COLOR:
        return value.u.cd.value.alpha == 255 ? "" : "colour with alpha " + std::to_string(value.u.cd.value.alpha);
    default:
        return "";
    }
}

// The text of a JSON value as --set takes it back: numbers as they are, [x, y] as "x,y", strings
// unquoted, true/false as on/off.
std::string JsonToValueText(const std::string& json)
{
    if (json == "true") return "on";
    if (json == "false") return "off";
    if (json.size() >= 2 && json.front() == '"' && json.back() == '"') {
        std::string out;
        for (size_t i = 1; i + 1 < json.size(); ++i) {
            if (json[i] == '\\' && i + 2 < json.size()) ++i;
            out += json[i];
        }
        return out;
    }
    if (json.size() >= 2 && json.front() == '[' && json.back() == ']') {
        std::string out = json.substr(1, json.size() - 2);
        out.erase(std::remove(out.begin(), out.end(), ' '), out.end());
        return out;
    }
    return json;
}

// Spellings of numbers a user (or a script with an unset variable) may type.
std::string NumberText(FuzzedDataProvider& in, double lo, double hi)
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
        std::snprintf(buffer, sizeof buffer, "%.17g", in.ConsumeFloatingPointInRange<double>(lo, hi));
        return buffer;
    case 2:
        std::snprintf(buffer, sizeof buffer, "%g", in.ConsumeFloatingPointInRange<double>(lo, hi));
        return buffer;
    case 3:
        return std::to_string(in.ConsumeIntegralInRange<long long>(static_cast<long long>(lo) - 2,
                                                                   static_cast<long long>(hi) + 2));
    case 4:
        std::snprintf(buffer, sizeof buffer, "%.17g", in.ConsumeFloatingPoint<double>());
        return buffer;
    default:
        return in.ConsumeRandomLengthString(24);
    }
}

// A value's text for the control: its own form most of the time, anything at all otherwise.
std::string ValueText(FuzzedDataProvider& in, const ParamEntry& entry)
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

class Session {
public:
    Session() : base_(PILO_MODULE_PATH)
    {
        if (base_.registration().result != PF_Err_NONE || base_.Setup() != PF_Err_NONE) Fail("the effect did not set up");
        for (int i = 1; i < base_.params().size(); ++i)
            if (IsValued(base_.params().at(i))) valued_.push_back(i);
    }

    void Run(FuzzedDataProvider& in)
    {
        host_ = base_.NewInstance();
        pilo::Interaction user(*host_);
        // Any layer size -W and -H take, set before the effect places its points, as the tool does.
        const auto extent = [&in] {
            static constexpr A_long kEdges[] = {1, 2, 3, 1080, 1920, 32767, 32768, 65534, 65535};
            return in.ConsumeBool() ? kEdges[in.ConsumeIntegralInRange<size_t>(0, std::size(kEdges) - 1)]
                                    : in.ConsumeIntegralInRange<A_long>(1, 65535);
        };
        const A_long width = extent();
        host_->SetLayerSize(width, extent());
        if (host_->Setup() != PF_Err_NONE) Fail("the effect did not set up");
        user_ = &user;
        for (int step = 0; step < kMaxActions && in.remaining_bytes() > 0; ++step) {
            switch (in.ConsumeIntegralInRange<int>(0, 5)) {
            case 0: Set(in, false); break;
            case 1: Set(in, true); break;
            case 2: Key(in); break;
            case 3: Fill(in); break;
            case 4: Time(in); break;
            default: ShowControls(); break;
            }
        }
        ShowControls();
        user_ = nullptr;
        host_.reset();
    }

private:
    int AnyControl(FuzzedDataProvider& in) const
    {
        return valued_[in.ConsumeIntegralInRange<size_t>(0, valued_.size() - 1)];
    }

    // The value as the tool parses it: nothing if refused with a message.
    std::optional<PF_ParamDef> Parse(int index, const std::string& text) const
    {
        try {
            const PF_ParamDef value = pilo::cli::ParseControlValue(*host_, index, text, "NAME=" + text);
            const ParamEntry& entry = host_->params().at(index);
            if (value.param_type != entry.def.param_type) Fail("'" + text + "' changed the control's type");
            if (const std::string why = OutOfRange(entry, value); !why.empty())
                Fail("'" + entry.name + "=" + text + "' accepted with " + why);
            return value;
        } catch (const UsageError& e) {
            if (std::string(e.what()).empty()) Fail("'" + text + "' refused without a message");
            return std::nullopt;
        }
    }

    // --set (stored as it is) or --edit (through the effect, which may change other controls).
    void Set(FuzzedDataProvider& in, bool edit)
    {
        const int index = AnyControl(in);
        const ParamEntry& entry = host_->params().at(index);
        const std::string text = ValueText(in, entry);
        const auto value = Parse(index, text);
        if (!value) return;
        if (edit) {
            user_->Edit(index, *value);
            return;
        }
        host_->params().SetValue(index, *value);
        if (entry.keys.empty() && !SameValue(entry, host_->params().ValueAt(index, host_->time_seconds()), *value))
            Fail("'" + entry.name + "=" + text + "' is not the value the control then holds");
    }

    // --key NAME@SECONDS=VALUE: a keyframe holds its value at its own time.
    void Key(FuzzedDataProvider& in)
    {
        const int index = AnyControl(in);
        const ParamEntry& entry = host_->params().at(index);
        const std::string time_text = NumberText(in, -100, 100);
        double seconds = 0;
        if (!pilo::ParseFiniteNumber(time_text, seconds)) return;
        try {
            pilo::cli::CheckTime(*host_, seconds, "--key");
        } catch (const UsageError&) {
            return;
        }
        if (entry.def.flags & PF_ParamFlag_CANNOT_TIME_VARY) return;
        const std::string text = ValueText(in, entry);
        const auto value = Parse(index, text);
        if (!value) return;
        host_->params().SetKeyframe(index, seconds, *value);
        if (!SameValue(entry, host_->params().ValueAt(index, seconds), *value))
            Fail("the keyframe '" + entry.name + "@" + time_text + "=" + text + "' does not hold its value");
    }

    // --fill '#RRGGBB[AA]': what is accepted reads back the same.
    static void Fill(FuzzedDataProvider& in)
    {
        const std::string text = in.ConsumeRandomLengthString(12);
        PF_Pixel color{};
        if (!pilo::ParseHexColor(text, color)) return;
        char echo[16];
        std::snprintf(echo, sizeof echo, "#%02X%02X%02X%02X", color.red, color.green, color.blue, color.alpha);
        PF_Pixel again{};
        if (!pilo::ParseHexColor(echo, again) || again.red != color.red || again.green != color.green ||
            again.blue != color.blue || again.alpha != color.alpha || (text.size() == 7 && color.alpha != 255))
            Fail("--fill '" + text + "' does not read back");
    }

    // --time: a time accepted is one the host holds, to a tick.
    void Time(FuzzedDataProvider& in)
    {
        const std::string text = NumberText(in, -4e6, 4e6);
        double seconds = 0;
        if (!pilo::ParseFiniteNumber(text, seconds)) return;
        try {
            pilo::cli::CheckTime(*host_, seconds, "--time");
        } catch (const UsageError&) {
            return;
        }
        host_->SetTime(seconds);
        const PF_InData data = host_->MakeInData();
        if (!(std::fabs(host_->time_seconds() - seconds) <= 1.0 / data.time_scale))
            Fail("--time " + text + " became " + std::to_string(host_->time_seconds()));
    }

    // --show-controls: every value shown reads back through --set; the JSON form exactly, the text form to
    // its printed precision.
    void ShowControls()
    {
        if (user_->Refresh() != PF_Err_NONE) Fail("the effect could not update its controls");
        for (const pilo::ControlState& control : user_->Controls()) {
            const ParamEntry& entry = host_->params().at(control.index);
            if (!IsValued(entry)) continue;
            if (const std::string why = OutOfRange(entry, control.value); !why.empty())
                Fail("'" + entry.name + "' shows " + why);
            pilo::JsonWriter json;
            pilo::WriteParamValueJson(json, entry, control.value);
            const std::string json_text = JsonToValueText(json.str());
            const auto exact = Parse(control.index, json_text);
            if (!exact || !SameValue(entry, *exact, control.value))
                Fail("'" + entry.name + "' shows " + json.str() + " in JSON, which does not read back");
            const std::string shown = pilo::FormatParamValue(entry, control.value);
            const auto near = Parse(control.index, shown);
            if (!near) Fail("'" + entry.name + "' shows '" + shown + "', which --set refuses");
            if (!Close(entry, *near, control.value))
                Fail("'" + entry.name + "' shows '" + shown + "', which reads back as another value");
        }
    }

    // Equal, or equal to the six significant digits the listing prints.
    static bool Close(const ParamEntry& entry, const PF_ParamDef& a, const PF_ParamDef& b)
    {
        const auto near = [](double x, double y) { return std::fabs(x - y) <= 5e-6 * std::fabs(y) + 1.0 / 65536; };
        switch (entry.def.param_type) {
        case PF_Param_FLOAT_SLIDER: return near(a.u.fs_d.value, b.u.fs_d.value);
        case PF_Param_ANGLE: return near(FixedToDouble(a.u.ad.value), FixedToDouble(b.u.ad.value));
        case PF_Param_POINT:
            return near(FixedToDouble(a.u.td.x_value), FixedToDouble(b.u.td.x_value)) &&
                   near(FixedToDouble(a.u.td.y_value), FixedToDouble(b.u.td.y_value));
        default: return SameValue(entry, a, b);
        }
    }

    Host base_;
    std::vector<int> valued_;
    std::unique_ptr<Host> host_;
    pilo::Interaction* user_ = nullptr;
};

Session* g_session = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_session = new Session();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    g_session->Run(in);
    return 0;
}
