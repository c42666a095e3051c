// pilo-render's values from fuzz bytes: control values typed for --set, --key and --edit (every control
// type, points in pixels and percentages, any spelling of a number), --fill colours, times, --frames ranges,
// frame-number patterns of -o and the numbers of the tool's own options, on a layer of any size the tool
// takes. A value accepted must lie within what the control declares and what the host holds; the values
// --show-controls echoes (JSON and text) must read back through the same parser, the JSON exactly; frame
// names differ from frame to frame and never touch the folders. A value refused must be refused with a
// message, never with another exception.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>
#include <nlohmann/json.hpp>

#include "cli.h"
#include "cli_values.h"
#include "common/numeric.h"
#include "common/params.h"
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

// The text --set takes for a value --show-controls --json printed: numbers as printed, [x, y] as "x,y",
// strings as they are, true/false as on/off.
std::string ValueTextOfJson(const nlohmann::ordered_json& json)
{
    if (json.is_boolean()) return json.get<bool>() ? "on" : "off";
    if (json.is_string()) return json.get<std::string>();
    if (json.is_array() && json.size() == 2) return json[0].dump() + "," + json[1].dump();
    return json.dump();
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
            switch (in.ConsumeIntegralInRange<int>(0, 8)) {
            case 0: Set(in, false); break;
            case 1: Set(in, true); break;
            case 2: Key(in); break;
            case 3: Fill(in); break;
            case 4: Time(in); break;
            case 5: Frames(in); break;
            case 6: Pattern(in); break;
            case 7: OptionNumber(in); break;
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
        const auto seconds = AcceptedTime(time_text);
        if (!seconds) return;
        if (entry.def.flags & PF_ParamFlag_CANNOT_TIME_VARY) return;
        const std::string text = ValueText(in, entry);
        const auto value = Parse(index, text);
        if (!value) return;
        host_->params().SetKeyframe(index, *seconds, *value);
        if (!SameValue(entry, host_->params().ValueAt(index, *seconds), *value))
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

    // A time in seconds as --time and --key take it; nothing when refused.
    std::optional<double> AcceptedTime(const std::string& text) const
    {
        double seconds = 0;
        if (!pilo::ParseFiniteNumber(text, seconds)) return std::nullopt;
        try {
            pilo::cli::CheckTime(*host_, seconds, "'" + text + "'");
        } catch (const UsageError&) {
            return std::nullopt;
        }
        return seconds;
    }

    // --time: a time accepted is one the host holds, to a tick, and has a frame number at any rate.
    void Time(FuzzedDataProvider& in)
    {
        const std::string text = NumberText(in, -4e6, 4e6);
        const auto seconds = AcceptedTime(text);
        if (!seconds) return;
        host_->SetTime(*seconds);
        const PF_InData data = host_->MakeInData();
        if (!(std::fabs(host_->time_seconds() - *seconds) <= 1.0 / data.time_scale))
            Fail("--time " + text + " became " + std::to_string(host_->time_seconds()));
        static constexpr double kRates[] = {25, 30000.0 / 1001, 1e-3, 1e9, 1e300};
        const double fps = kRates[in.ConsumeIntegralInRange<size_t>(0, std::size(kRates) - 1)];
        try {
            const long long frame = pilo::cli::FrameNumber(*seconds, fps, "--time");
            if (!(std::fabs(static_cast<double>(frame) - *seconds * fps) <= 1.0 + std::fabs(*seconds * fps) * 1e-15))
                Fail("--time " + text + " at " + std::to_string(fps) + " fps is frame " + std::to_string(frame));
        } catch (const UsageError&) {
        }
    }

    // --frames A-B: a range accepted runs forwards from 0 up and reads back from its own numbers.
    static void Frames(FuzzedDataProvider& in)
    {
        std::string text = in.ConsumeBool() ? in.ConsumeRandomLengthString(40)
                                            : std::to_string(in.ConsumeIntegral<long long>()) + "-" +
                                                  std::to_string(in.ConsumeIntegral<long long>());
        std::pair<long long, long long> range;
        try {
            range = pilo::cli::ParseFrames(text);
        } catch (const UsageError& e) {
            if (std::string(e.what()).empty()) Fail("--frames '" + text + "' refused without a message");
            return;
        }
        if (range.first < 0 || range.second < range.first) Fail("--frames '" + text + "' accepted backwards");
        const std::string again = std::to_string(range.first) + "-" + std::to_string(range.second);
        if (pilo::cli::ParseFrames(again) != range) Fail("--frames '" + text + "' does not read back");
    }

    // -o with a frame-number pattern: the number goes into the file's own name, a different name for each
    // frame; a name without a pattern has none for any frame.
    static void Pattern(FuzzedDataProvider& in)
    {
        static const char* const kPieces[] = {"#", "##", "####", "%d", "%04d", "%0d", "%09d", "%099999999999d",
                                              "%", "%0", "%x", "/", "take#2/", "v%1d/", "f_", ".png", "%%d"};
        std::string pattern;
        const int pieces = in.ConsumeIntegralInRange<int>(0, 6);
        for (int p = 0; p < pieces; ++p)
            pattern += in.ConsumeBool() ? kPieces[in.ConsumeIntegralInRange<size_t>(0, std::size(kPieces) - 1)]
                                        : in.ConsumeRandomLengthString(6);
        const long long frame = in.ConsumeBool() ? in.ConsumeIntegralInRange<long long>(0, 100000)
                                                 : in.ConsumeIntegral<long long>();
        const auto path = pilo::cli::FramePath(pattern, frame);
        const long long other = frame == std::numeric_limits<long long>::max() ? frame - 1 : frame + 1;
        const auto next = pilo::cli::FramePath(pattern, other);
        if (path.has_value() != next.has_value()) Fail("'" + pattern + "' holds a pattern for one frame only");
        if (!path) return;
        const size_t slash = pattern.rfind('/');
        const std::string folder = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
        if (path->compare(0, folder.size(), folder) != 0 || path->find('/', folder.size()) != std::string::npos)
            Fail("'" + pattern + "' for frame " + std::to_string(frame) + " names '" + *path + "': not in its folder");
        if (*path == *next) Fail("'" + pattern + "' names frames " + std::to_string(frame) + " and the next alike");
        if (path->find(std::to_string(frame < 0 ? -(frame + 1) + 1ULL : frame)) == std::string::npos &&
            frame != std::numeric_limits<long long>::min())
            Fail("'" + pattern + "' for frame " + std::to_string(frame) + " names '" + *path + "'");
    }

    // The numbers of the tool's own options (-W, --fps, --time, ...): accepted only when they read as the
    // number they check.
    static void OptionNumber(FuzzedDataProvider& in)
    {
        std::string text = NumberText(in, -70000, 70000);
        std::string copy = text;
        switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: {
            long long value = 0;
            if (pilo::cli::WholeNumber(1, 65535)(copy).empty() &&
                (pilo::ReadWholeNumber(text, value) != pilo::NumberText::kOk || value < 1 || value > 65535))
                Fail("-W takes '" + text + "'");
            break;
        }
        case 1: {
            double value = 0;
            if (pilo::cli::GreaterThanZero()(copy).empty() &&
                (pilo::ReadNumber(text, value) != pilo::NumberText::kOk || !(value > 0) || !std::isfinite(value)))
                Fail("--fps takes '" + text + "'");
            break;
        }
        default: {
            double value = 0;
            if (pilo::cli::FiniteNumber()(copy).empty() &&
                (pilo::ReadNumber(text, value) != pilo::NumberText::kOk || !std::isfinite(value)))
                Fail("--time takes '" + text + "'");
            break;
        }
        }
    }

    // --show-controls: every value shown reads back through --set; the JSON form exactly, the text form to
    // its printed precision.
    void ShowControls()
    {
        if (user_->Refresh() != PF_Err_NONE) Fail("the effect could not update its controls");
        for (const pilo::ControlState& control : user_->Controls()) {
            const ParamEntry& entry = host_->params().at(control.index);
            if (!IsValued(entry)) continue;
            // Switching to Size & Angle sets the size to the points' distance as it is, which may lie beyond the
            // slider's maximum that typed values are held to: such a size is the effect's own, not a typo's.
            if (control.index == PARAM_SIZE && control.value.u.fs_d.value > entry.def.u.fs_d.valid_max) continue;
            if (const std::string why = OutOfRange(entry, control.value); !why.empty())
                Fail("'" + entry.name + "' shows " + why);
            // Printed as the tool prints it, read as a script reads it.
            const std::string printed = pilo::cli::JsonText(pilo::ParamValueJson(entry, control.value));
            const auto exact = Parse(control.index, ValueTextOfJson(nlohmann::ordered_json::parse(printed)));
            if (!exact || !SameValue(entry, *exact, control.value))
                Fail("'" + entry.name + "' shows " + printed + " in JSON, which does not read back");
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
