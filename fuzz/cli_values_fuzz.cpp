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
#include "control_text.h"
#include "core/host.h"
#include "interaction/interaction.h"
#include "params/param_text.h"
#include "session_target.h"

namespace {

using pilo::Host;
using pilo::ParamEntry;
using pilo::cli::UsageError;
using fuzz::IsValued;
using fuzz::OutOfRange;
using fuzz::NumberText;
using fuzz::SameValue;
using fuzz::ValueText;

constexpr int kMaxActions = 16;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "cli_values_fuzz: %s\n", what.c_str());
    std::abort();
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

}  // namespace

PILO_FUZZ_SESSION_TARGET(Session)
