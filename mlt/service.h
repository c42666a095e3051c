// The filter service pilo_gradient: one filter's state, shared by the frames it renders at once. The
// properties' texts are copied where they are set (MLT's property-changed event, on the setter's thread) and
// read by the render threads from that copy, under the filter's lock, never from MLT's properties, whose text
// a set frees; values are kept parsed. The pixel work runs on renderers taken from a pool, so frames render
// concurrently with nothing mutable shared.
#pragma once

#include <framework/mlt.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/report_once.h"
#include "controls.h"
#include "core/host.h"
#include "frame_renderer.h"

namespace pilo::mlt {

// What one frame renders with: the controls' values at its position.
struct FrameSettings {
    std::vector<std::pair<int, PF_ParamDef>> values;  // (the effect's parameter index, value)
    double seconds = 0;
};

// MLT's constructor of the filter (null when the effect cannot be set up), and the reader of its description
// (`file` in pilo/ of MLT's data folder).
void* CreateFilter(mlt_profile profile, mlt_service_type type, const char* id, const void* arg);
mlt_properties ServiceMetadata(mlt_service_type type, const char* id, void* file);

class FilterState {
public:
    FilterState(const Host& set_up, mlt_filter filter, mlt_profile profile);

    // MLT's property `name` of `properties` (the filter's) was set or cleared: called on the thread that set
    // it, which alone may read its text then. A control's change (or `_pilo_overlay_frame`'s, or the
    // filter's in and out) publishes `_pilo_controls` and `_pilo_overlay` there too.
    void PropertyChanged(mlt_properties properties, const char* name);

    // The controls' values at `position` from the properties' latest text, on a layer of width × height.
    // A text a control cannot take leaves it as it was and is logged once.
    FrameSettings SettingsAt(int position, const AnimationClock& clock, A_long width, A_long height);

    // A renderer from the pool (made when none is idle) and back.
    std::unique_ptr<embed::FrameRenderer> TakeRenderer();
    void ReturnRenderer(std::unique_ptr<embed::FrameRenderer> renderer);

    // Logs `problem` through MLT's log, once per filter: an error (a frame passed unchanged), or a warning
    // (rendered, but not as asked).
    void ReportOnce(const std::string& problem);
    void WarnOnce(const std::string& problem);

private:
    struct Property {
        int index = 0;
        std::string name;      // the property's name: the control's, or one coordinate's of a point
        int axis = -1;         // -1: the control itself; 0 or 1: its x or y (see PointAxis)
        std::string text;      // the text `value` was read from
        bool set = false;      // the property held text
        std::optional<std::string> refused;  // the last text refused (logged once); none since one was taken
        ControlValue value;
        std::optional<std::string> latest;  // the property's text as last set (none: not set)
    };
    // The properties as read for one layer and clock: the render threads' (which log what they refuse) and
    // the editor's thread's (for what the filter publishes), each under its own lock.
    struct Reading {
        std::vector<Property> properties;
        A_long width = 0, height = 0;  // the layer the values were read for
        AnimationClock clock;
        bool logs = false;
    };
    // The property's text as its value on the reading's layer; throws as ControlValue::Parse does.
    ControlValue ParseProperty(const Reading& reading, const Property& property, const std::string& text) const;
    // Brings `property` up to its latest text on the reading's layer and clock.
    void Refresh(Reading& reading, Property& property, bool new_layer);
    // The values at `position` on a layer of width × height at `clock`, the reading brought up to date.
    FrameSettings ValuesAt(Reading& reading, int position, const AnimationClock& clock, A_long width,
                           A_long height);
    // `_pilo_controls` and `_pilo_overlay` for the latest texts, on the editor's thread.
    void Publish(mlt_properties properties);
    // Warns once of a property name that is one of the controls' but for case or a letter or two.
    void NameMisspelling(const char* name);

    const Host& set_up_;
    mlt_filter filter_;
    mlt_profile profile_;  // the one the filter was made with, when the service names none
    std::mutex mutex_;
    Reading render_;
    std::vector<std::unique_ptr<embed::FrameRenderer>> idle_;
    FirstReport first_problem_, first_warning_;

    std::mutex editor_mutex_;
    Reading editor_;
    std::unique_ptr<Host> editor_host_;  // the effect as the editor's panel and monitor see it
    std::string controls_json_, overlay_json_;  // as last published
    std::vector<std::string> misspellings_;  // property names warned of
};

}  // namespace pilo::mlt
