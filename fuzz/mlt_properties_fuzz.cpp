// The MLT filter's properties set as an editor and MLT's own setters set them, read as a frame reads them: a
// filter made as MLT's factory makes it, its properties set, cleared and set again through mlt_properties_set,
// the typed setters and the animation setters (controls, their coordinates, misspelt and unknown names), and
// the frame's settings taken between the sets. The values a frame gets are the latest text each property holds
// where the control takes it, else the text taken before it (the default after a clear); a text the control
// refuses is logged once, until the property is set to another text.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <framework/mlt.h>
#include <fuzzer/FuzzedDataProvider.h>

#include "common/params.h"
#include "control_text.h"
#include "controls.h"
#include "core/host.h"
#include "linked_effect.h"
#include "service.h"
#include "session_target.h"

namespace {

using pilo::ParamEntry;
using pilo::mlt::AnimationClock;
using pilo::mlt::ControlValue;

constexpr int kMaxActions = 24;

int g_warnings = 0;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "mlt_properties_fuzz: %s\n", what.c_str());
    std::abort();
}

// Counts the warnings for a refused text (other warnings, such as for a name the filter does not know, are
// not followed here).
void CountWarnings(void*, int level, const char* format, va_list arguments)
{
    if (level != MLT_LOG_WARNING) return;
    va_list copy;
    va_copy(copy, arguments);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (size < 0) return;
    std::string message(static_cast<size_t>(size) + 1, '\0');
    std::vsnprintf(message.data(), message.size(), format, arguments);
    if (message.find("keeps its value") != std::string::npos) ++g_warnings;
}

// What a frame should read from one control's property.
struct Expected {
    int index = 0;
    std::string name;
    std::optional<std::string> latest;  // the property's text now, as MLT gives it back
    std::optional<std::string> taken;   // the text the control holds (none: its default)
    std::optional<std::string> refused;  // the text last refused, logged
    bool cleared = false;               // cleared since: the same text refused again may be logged again
};

class Session {
public:
    Session() : effect_(pilo::embed::SetUpLinkedEffect())
    {
        if (!effect_) Fail("the effect did not set up");
        mlt_log_set_callback(CountWarnings);
        const std::vector<int> controls = pilo::UserControls(effect_->params(), PARAM_POINTS_LIVE);
        for (const int index : controls)
            controls_.push_back({index, effect_->params().at(index).name, {}, {}, {}, false});
        for (const pilo::mlt::PointAxis& axis : pilo::mlt::ServicePointAxes(effect_->params(), controls))
            axes_.push_back(axis);
        if (controls_.empty() || axes_.empty()) Fail("the filter has no controls or no coordinates");
    }

    void Run(FuzzedDataProvider& in)
    {
        mlt_profile profile = mlt_profile_init(nullptr);
        profile->width = in.ConsumeIntegralInRange<int>(1, 4096);
        profile->height = in.ConsumeIntegralInRange<int>(1, 4096);
        profile->frame_rate_num = in.ConsumeBool() ? 25 : 30000;
        profile->frame_rate_den = profile->frame_rate_num == 25 ? 1 : 1001;
        // Made as MLT's factory makes it, without the factory (whose repository MLT never frees).
        auto* filter = static_cast<mlt_filter>(
            pilo::mlt::CreateFilter(profile, mlt_service_filter_type, "pilo_gradient", nullptr));
        if (!filter) Fail("no filter made");
        mlt_properties properties = MLT_FILTER_PROPERTIES(filter);
        auto* state = static_cast<pilo::mlt::FilterState*>(filter->child);
        AnimationClock clock;
        clock.fps = mlt_profile_fps(profile);
        clock.length = in.ConsumeIntegralInRange<int>(0, 500);

        std::vector<Expected> expected = controls_;
        std::map<int, bool> coordinate_set;  // points whose coordinates were set on their own
        for (int step = 0; step < kMaxActions && in.remaining_bytes() > 0; ++step) {
            if (in.ConsumeIntegralInRange<int>(0, 3) == 0) {
                Read(*state, expected, coordinate_set, clock, profile->width, profile->height, in);
                continue;
            }
            // A control, one of a point's coordinates, or a name the filter does not know.
            const int pick = in.ConsumeIntegralInRange<int>(0, 9);
            std::string name;
            const ParamEntry* entry = nullptr;
            if (pick < 6) {
                const Expected& control = expected[in.ConsumeIntegralInRange<size_t>(0, expected.size() - 1)];
                name = control.name;
                entry = &effect_->params().at(control.index);
            } else if (pick < 8) {
                const pilo::mlt::PointAxis& axis = axes_[in.ConsumeIntegralInRange<size_t>(0, axes_.size() - 1)];
                name = axis.name;
                entry = &effect_->params().at(axis.index);
            } else {
                static const char* const kOthers[] = {"gradient size", "Gradient Size ", "in", "out", "disable",
                                                      "_pilo_overlay_frame", "_pilo_controls", ""};
                name = pick == 8 ? kOthers[in.ConsumeIntegralInRange<size_t>(0, std::size(kOthers) - 1)]
                                 : in.ConsumeRandomLengthString(12);
                entry = &effect_->params().at(expected[0].index);
                name = name.c_str();  // MLT's names end at a NUL
            }
            Set(properties, name, *entry, clock, in);
            const char* now = mlt_properties_get(properties, name.c_str());
            for (Expected& control : expected)
                if (control.name == name) control.latest = now ? std::optional<std::string>(now) : std::nullopt;
            for (const pilo::mlt::PointAxis& axis : axes_)
                if (axis.name == name) coordinate_set[axis.index] = true;
        }
        Read(*state, expected, coordinate_set, clock, profile->width, profile->height, in);
        mlt_filter_close(filter);
        mlt_profile_close(profile);
    }

private:
    // One set of property `name` through one of MLT's setters.
    static void Set(mlt_properties properties, const std::string& name, const ParamEntry& entry,
                    const AnimationClock& clock, FuzzedDataProvider& in)
    {
        const char* key = name.c_str();
        switch (in.ConsumeIntegralInRange<int>(0, 6)) {
        case 0: mlt_properties_set(properties, key, nullptr); break;
        case 1: mlt_properties_set_int(properties, key, in.ConsumeIntegral<int>()); break;
        case 2: mlt_properties_set_double(properties, key, in.ConsumeFloatingPoint<double>()); break;
        case 3:
            mlt_properties_anim_set_double(properties, key, in.ConsumeFloatingPointInRange<double>(-100, 4000),
                                           in.ConsumeIntegralInRange<int>(-5, 600), clock.length,
                                           static_cast<mlt_keyframe_type>(in.ConsumeIntegralInRange<int>(0, 2)));
            break;
        case 4: {
            // MLT's keyframes, as an editor writes them.
            std::string text;
            const int keys = in.ConsumeIntegralInRange<int>(1, 3);
            for (int k = 0; k < keys; ++k)
                text += (k ? ";" : "") + std::to_string(in.ConsumeIntegralInRange<int>(-10, 600)) +
                        (in.ConsumeBool() ? "=" : "|=") + fuzz::ValueText(in, entry);
            mlt_properties_set(properties, key, text.c_str());
            break;
        }
        default: mlt_properties_set(properties, key, fuzz::ValueText(in, entry).c_str()); break;
        }
    }

    // A frame's settings against the properties' latest texts.
    void Read(pilo::mlt::FilterState& state, std::vector<Expected>& expected, const std::map<int, bool>& coordinate_set,
              const AnimationClock& clock, A_long width, A_long height, FuzzedDataProvider& in) const
    {
        const int position = in.ConsumeIntegralInRange<int>(-5, 600);
        const int warnings_before = g_warnings;
        const pilo::mlt::FrameSettings settings = state.SettingsAt(position, clock, width, height);
        int refusals = 0, maybe = 0;
        for (Expected& control : expected) {
            const ParamEntry& entry = effect_->params().at(control.index);
            if (!control.latest) {
                control.taken.reset();
                control.cleared = true;
            } else if (control.latest != control.taken) {
                try {
                    ControlValue::Parse(entry, *control.latest, width, height, clock);
                    control.taken = control.latest;
                    control.refused.reset();
                } catch (const std::invalid_argument&) {
                    // An empty text, or one after a clear: warned or not, counted as either (lenient on purpose).
                    if (control.refused != control.latest && !control.latest->empty())
                        ++refusals;
                    else if (control.cleared || control.latest->empty())
                        ++maybe;
                    control.refused = control.latest;
                }
                control.cleared = false;
            }
            const PF_ParamDef want = control.taken
                                         ? ControlValue::Parse(entry, *control.taken, width, height, clock).At(position)
                                         : ControlValue::Default(entry, width, height).At(position);
            const PF_ParamDef* got = nullptr;
            for (const auto& [index, value] : settings.values)
                if (index == control.index) got = &value;
            if (!got) Fail("a frame has no value for '" + control.name + "'");
            if (coordinate_set.count(control.index)) continue;
            if (!fuzz::SameValue(entry, want, *got))
                Fail("'" + control.name + "' reads other than " +
                     (control.taken ? "its text '" + *control.taken + "'" : std::string("its default")) +
                     " at frame " + std::to_string(position));
        }
        // Warnings for the coordinates are not counted here: only the controls' texts are followed.
        const int warnings = g_warnings - warnings_before;
        if (coordinate_set.empty() && (warnings < refusals || warnings > refusals + maybe))
            Fail(std::to_string(warnings) + " warnings for " + std::to_string(refusals) +
                 " texts refused for the first time");
    }

    std::unique_ptr<pilo::Host> effect_;
    std::vector<Expected> controls_;
    std::vector<pilo::mlt::PointAxis> axes_;
};

}  // namespace

PILO_FUZZ_SESSION_TARGET(Session)
