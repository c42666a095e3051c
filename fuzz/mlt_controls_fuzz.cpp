// The MLT filter's properties from fuzz bytes: each control's text as an editor or a user writes it (a
// constant in any form the control takes, points also as MLT's rectangles, or MLT's keyframes with any
// times, kinds and values), read for profiles of any size, frame rate and length. A text is refused with a
// message, or its value at every frame lies within what the control declares; one keyframe holds the value
// of the same text given as a constant, at every frame.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "common/params.h"
#include "control_text.h"
#include "controls.h"
#include "core/host.h"
#include "linked_effect.h"
#include "session_target.h"

namespace {

using pilo::ParamEntry;
using pilo::mlt::AnimationClock;
using pilo::mlt::ControlValue;

constexpr int kMaxActions = 12;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "mlt_controls_fuzz: %s\n", what.c_str());
    std::abort();
}

// A keyframe's time as a hand may type one: mostly a frame number, else a clock time or timecode with any
// parts, or what only looks like one (`1e1`, `0.16s`, a number past 32 bits, a missing part).
std::string KeyTimeText(FuzzedDataProvider& in)
{
    static const char* const kOdd[] = {"00:00:01.000", "00:00:00;12", "0:0:2", "1.5",  "-0",         "",
                                       "x",            "01:00",       "1e1",   "0.16s", "4294967296", "2147483648",
                                       "-2147483649",  " 12 ",        "+3",    "1:2:3:4:5", "::",     "1:",
                                       ":1",           "00:00:01,5",  "1.5.5", "0x10", "99999999:00:00.0"};
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0: return kOdd[in.ConsumeIntegralInRange<size_t>(0, std::size(kOdd) - 1)];
    case 1: {
        const int parts = in.ConsumeIntegralInRange<int>(1, 5);
        std::string text;
        for (int p = 0; p < parts; ++p) {
            if (p) text += ':';
            text += in.ConsumeBool() ? std::to_string(in.ConsumeIntegralInRange<int>(0, 99))
                                     : std::to_string(in.ConsumeIntegral<unsigned long long>() >> in.ConsumeIntegralInRange<int>(0, 63));
        }
        if (in.ConsumeBool()) text += (in.ConsumeBool() ? "." : ",") + std::to_string(in.ConsumeIntegralInRange<int>(0, 999999));
        return text;
    }
    case 2: return in.ConsumeRandomLengthString(8);
    default: return std::to_string(in.ConsumeIntegralInRange<int>(-20, 300));
    }
}

// MLT's keyframe text: "TIME=VALUE" items apart by ';', kinds '=' (linear), '~=' (smooth), '|=' (held) and
// what else a hand may type, the '=' itself forgotten now and then.
std::string KeyframeText(FuzzedDataProvider& in, const ParamEntry& entry)
{
    static const char* const kKinds[] = {"=", "~=", "|=", "$=", "-=", "==", "=~", "!=", ""};
    std::string text;
    const int keys = in.ConsumeIntegralInRange<int>(1, 4);
    for (int k = 0; k < keys; ++k) {
        if (k) text += in.ConsumeIntegralInRange<int>(0, 15) ? ";" : ";;";
        text += KeyTimeText(in);
        text += in.ConsumeIntegralInRange<int>(0, 3) ? "=" : kKinds[in.ConsumeIntegralInRange<size_t>(0, std::size(kKinds) - 1)];
        text += fuzz::ValueText(in, entry);
    }
    return text;
}

// The same keyframes with their times as frame numbers and as the clock time or timecode of each frame:
// "0:0:S.mmm" where the frame rate divides 1000, else the timecode "0:0:S:FF".
std::pair<std::string, std::string> KeyframeTwins(FuzzedDataProvider& in, const ParamEntry& entry, double fps)
{
    const int rate = static_cast<int>(fps);
    if (rate != fps) return {};
    std::string frames, clocks;
    const int keys = in.ConsumeIntegralInRange<int>(1, 4);
    for (int k = 0; k < keys; ++k) {
        const int frame = in.ConsumeIntegralInRange<int>(0, 3000);
        const std::string kind = in.ConsumeBool() ? "=" : in.ConsumeBool() ? "~=" : "|=";
        const std::string value = fuzz::ValueText(in, entry);
        char clock[64];
        if (1000 % rate == 0)
            std::snprintf(clock, sizeof clock, "0:%d:%02d.%03d", frame / rate / 60, frame / rate % 60,
                          frame % rate * (1000 / rate));
        else
            std::snprintf(clock, sizeof clock, "0:0:%d:%d", frame / rate, frame % rate);
        frames += (k ? ";" : "") + std::to_string(frame) + kind + value;
        clocks += (k ? ";" : "") + std::string(clock) + kind + value;
    }
    return {frames, clocks};
}

// A point as MLT's editors write one: "x y", "x,y" or a rectangle "x y w h [opacity]", parts in pixels or
// percentages.
std::string RectangleText(FuzzedDataProvider& in)
{
    std::string text;
    const int parts = in.ConsumeIntegralInRange<int>(2, 5);
    for (int p = 0; p < parts; ++p) {
        if (p) text += in.ConsumeBool() ? " " : in.ConsumeBool() ? "," : ", ";
        text += fuzz::NumberText(in, -40000, 40000);
        if (in.ConsumeIntegralInRange<int>(0, 3) == 0) text += "%";
    }
    return text;
}

class Session {
public:
    Session() : effect_(pilo::embed::SetUpLinkedEffect())
    {
        if (!effect_) Fail("the effect did not set up");
        controls_ = pilo::UserControls(effect_->params(), PARAM_POINTS_LIVE);
        if (controls_.empty()) Fail("the service has no controls");
    }

    void Run(FuzzedDataProvider& in)
    {
        static constexpr A_long kEdges[] = {1, 2, 3, 720, 1080, 1920, 32767, 65534, 65535};
        const auto extent = [&in] {
            return in.ConsumeBool() ? kEdges[in.ConsumeIntegralInRange<size_t>(0, std::size(kEdges) - 1)]
                                    : in.ConsumeIntegralInRange<A_long>(1, 65535);
        };
        static constexpr double kRates[] = {25, 24000.0 / 1001, 30000.0 / 1001, 50, 60, 1, 1000};
        const A_long width = extent(), height = extent();
        AnimationClock clock;
        clock.fps = kRates[in.ConsumeIntegralInRange<size_t>(0, std::size(kRates) - 1)];
        clock.length = in.ConsumeIntegralInRange<int>(0, 500);
        for (int step = 0; step < kMaxActions && in.remaining_bytes() > 0; ++step) {
            const int index = controls_[in.ConsumeIntegralInRange<size_t>(0, controls_.size() - 1)];
            const ParamEntry& entry = effect_->params().at(index);
            std::string text;
            switch (in.ConsumeIntegralInRange<int>(0, 4)) {
            case 0: text = KeyframeText(in, entry); break;
            case 4: {
                const auto [frames, clocks] = KeyframeTwins(in, entry, clock.fps);
                if (frames.empty()) continue;
                CheckTwins(entry, frames, clocks, width, height, clock, in);
                continue;
            }
            case 1:
                if (entry.def.param_type == PF_Param_POINT) {
                    text = RectangleText(in);
                    break;
                }
                [[fallthrough]];
            default: text = fuzz::ValueText(in, entry); break;
            }
            Check(entry, text, width, height, clock, in);
        }
    }

private:
    static std::optional<ControlValue> Parse(const ParamEntry& entry, const std::string& text, A_long width,
                                             A_long height, const AnimationClock& clock)
    {
        try {
            return ControlValue::Parse(entry, text, width, height, clock);
        } catch (const std::invalid_argument& e) {
            if (std::string(e.what()).empty()) Fail("'" + text + "' refused without a message");
            return std::nullopt;
        }
    }

    static void Check(const ParamEntry& entry, const std::string& text, A_long width, A_long height,
                      const AnimationClock& clock, FuzzedDataProvider& in)
    {
        const std::optional<ControlValue> value = Parse(entry, text, width, height, clock);
        if (!value) return;
        const bool keyed = text.find('=') != std::string::npos;
        std::vector<int> positions = {0, 1, clock.length - 1, clock.length, clock.length + 7, -1};
        for (int i = 0; i < 4; ++i) positions.push_back(in.ConsumeIntegralInRange<int>(-50, 600));
        for (const int position : positions) {
            const PF_ParamDef at = value->At(position);
            if (at.param_type != entry.def.param_type) Fail("'" + text + "' changed the control's type");
            if (const std::string why = fuzz::OutOfRange(entry, at); !why.empty())
                Fail("'" + entry.name + "=" + text + "' gives " + why + " at frame " + std::to_string(position));
        }
        // One keyframe of a constant holds it everywhere.
        if (keyed || text.find(';') != std::string::npos) return;
        const std::optional<ControlValue> one_key = Parse(entry, "0=" + text, width, height, clock);
        if (!one_key) Fail("'" + entry.name + "=" + text + "' is taken, but not as the keyframe '0=" + text + "'");
        for (const int position : positions)
            if (!fuzz::SameValue(entry, one_key->At(position), value->At(0)))
                Fail("the keyframe '0=" + text + "' of '" + entry.name + "' differs from the constant at frame " +
                     std::to_string(position));
    }

    // A keyframe at a clock time is the keyframe at the frame that time shows.
    static void CheckTwins(const ParamEntry& entry, const std::string& frames, const std::string& clocks,
                           A_long width, A_long height, const AnimationClock& clock, FuzzedDataProvider& in)
    {
        const std::optional<ControlValue> by_frame = Parse(entry, frames, width, height, clock);
        const std::optional<ControlValue> by_clock = Parse(entry, clocks, width, height, clock);
        if (by_frame.has_value() != by_clock.has_value())
            Fail("'" + frames + "' is " + (by_frame ? "taken" : "refused") + " but '" + clocks + "' is not");
        if (!by_frame) return;
        for (int i = 0; i < 6; ++i) {
            const int position = in.ConsumeIntegralInRange<int>(-50, 3100);
            if (!fuzz::SameValue(entry, by_frame->At(position), by_clock->At(position)))
                Fail("'" + entry.name + "=" + frames + "' and '" + clocks + "' differ at frame " +
                     std::to_string(position));
        }
    }

    std::unique_ptr<pilo::Host> effect_;
    std::vector<int> controls_;
};

}  // namespace

PILO_FUZZ_SESSION_TARGET(Session)
