/*
 * Runs the effect as an MLT filter. CreateFilter ties a FilterState to each filter, Process queues
 * GetImage on a frame, and GetImage evaluates the settings at the frame's position and renders
 * into the image with a renderer of its own. FilterState keeps two readings of the same
 * properties: render_, under mutex_, serves frames, and editor_, under editor_mutex_, serves the
 * JSON that Publish hands to editors, so drawing an overlay does not hold up rendering.
 * PropertyChanged stores a new text in both, and ValuesAt parses it when values are next needed.
 */
#include "service.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "base/numbers.h"
#include "base/text.h"
#include "common/params.h"
#include "interaction/interaction.h"
#include "linked_effect.h"
#include "overlay/overlay.h"
#include "overlay/overlay_json.h"

namespace pilo::mlt {

namespace {

const Host* TheEffect()
{
    // Set up on the first call and shared by the filters of the process; C++ runs a static local's
    // initialiser once even when threads race. A null result is kept too, so later calls to
    // CreateFilter fail the same way.
    static const std::unique_ptr<Host> effect = embed::SetUpLinkedEffect();
    return effect.get();
}

FilterState* StateOf(mlt_filter filter)
{
    // CreateFilter stores the FilterState in child and Close deletes it, so the cast holds only
    // for filters made here and not yet closed.
    return static_cast<FilterState*>(filter->child);
}

// The frame's size against the profile's, as the host's downsample factor (1/2 for a half-size frame).
PF_RationalScale Ratio(int frame, int profile)
{
    // A 960 wide frame in a 1920 wide profile has the divisor 960 and gives 1/2. Both sizes must
    // be positive, which GetImage checks first: two zeros would make the divisor zero.
    const int divisor = std::gcd(frame, profile);
    return {static_cast<A_long>(frame / divisor), static_cast<A_u_long>(profile / divisor)};
}

// The profile's sample aspect as the layer's pixel aspect; square where the profile gives none.
PF_RationalScale PixelAspect(const mlt_profile profile)
{
    if (profile->sample_aspect_num < 1 || profile->sample_aspect_den < 1) return {1, 1};
    return {static_cast<A_long>(profile->sample_aspect_num), static_cast<A_u_long>(profile->sample_aspect_den)};
}

// Fetches the image from the services before this filter and draws on it. Once there is an rgba
// image, each way out returns 0: a failure of the effect is logged and does not fail the frame.
int GetImage(mlt_frame frame, uint8_t** image, mlt_image_format* format, int* width, int* height, int writable)
{
    // Takes back the filter that Process pushed. This has to come before mlt_frame_get_image,
    // which runs the callbacks queued earlier, and those pop their own entries from the same
    // stack.
    auto filter = static_cast<mlt_filter>(mlt_frame_pop_service(frame));
    FilterState& state = *StateOf(filter);
    *format = mlt_image_rgba;
    // Asks for a writable image whatever the caller wanted, because the render writes into this
    // buffer. Format, width and height may come back different from what was requested, so they
    // are checked afterwards.
    const int error = mlt_frame_get_image(frame, image, format, width, height, 1);
    (void)writable;
    if (error || !*image) return error;
    if (*format != mlt_image_rgba) {
        state.ReportOnce("the frame came as " + std::string(mlt_image_format_name(*format)) +
                         ", not rgba; it passes unchanged");
        return 0;
    }
    mlt_profile profile = mlt_service_profile(MLT_FILTER_SERVICE(filter));
    if (!profile || profile->width < 1 || profile->height < 1 || *width < 1 || *height < 1) {
        state.ReportOnce("no profile size to place the gradient in; the frame passes unchanged");
        return 0;
    }
    mlt_log_debug(MLT_FILTER_SERVICE(filter), "frame %dx%d, profile %dx%d\n", *width, *height, profile->width,
                  profile->height);
    try {
        AnimationClock clock;
        clock.fps = mlt_profile_fps(profile);
        clock.length = static_cast<int>(mlt_filter_get_length2(filter, frame));
        // The position counts from the filter's in point, so keyframes and the effect's time start
        // with the filter.
        const int position = static_cast<int>(mlt_filter_get_position(filter, frame));
        FrameSettings settings = state.SettingsAt(position, clock, profile->width, profile->height);
        // Position 50 at 25 fps is 2.0 seconds; without a frame rate the time stays 0 and nothing
        // is divided by zero.
        settings.seconds = clock.fps > 0 ? position / clock.fps : 0.0;
        if (embed::UsableSeconds(settings.seconds) != settings.seconds)
            state.WarnOnce(embed::BeyondTheHostsClock(settings.seconds) + " (frame " + std::to_string(position) +
                           " of the filter at " + MessageNumber(clock.fps) + " fps)");

        // Each call has a renderer to itself, so frames rendered in parallel share no host. If a
        // later step throws, the renderer is destroyed with the pointer and a half-configured one
        // never returns to the idle list.
        std::unique_ptr<embed::FrameRenderer> renderer = state.TakeRenderer();
        renderer->SetLayer(profile->width, profile->height, Ratio(*width, profile->width),
                           Ratio(*height, profile->height));
        renderer->host().SetPixelAspect(PixelAspect(profile));
        // Render receives bare pointers without a size, so the size the renderer derived from the
        // profile and the ratios must equal the image's before it touches the buffer.
        if (renderer->frame_width() != *width || renderer->frame_height() != *height)
            throw std::invalid_argument("a frame of " + std::to_string(*width) + "x" + std::to_string(*height) +
                                        " does not match its profile's " + std::to_string(profile->width) + "x" +
                                        std::to_string(profile->height));
        // The settings hold a value for every control, set or default, so a reused renderer
        // carries none over from its last frame.
        for (const auto& [index, value] : settings.values) renderer->host().params().SetValue(index, value);
        auto* pixels = reinterpret_cast<uint32_t*>(*image);
        const embed::FrameOutcome outcome =
            renderer->Render(embed::UsableSeconds(settings.seconds), pixels, pixels);
        state.ReturnRenderer(std::move(renderer));
        if (!outcome.problem.empty()) state.ReportOnce(outcome.problem);
    } catch (const std::exception& e) {
        state.ReportOnce(std::string(e.what()) + "; the frame passes unchanged");
    } catch (...) {
        state.ReportOnce("the frame could not be rendered; it passes unchanged");
    }
    return 0;
}

mlt_frame Process(mlt_filter filter, mlt_frame frame)
{
    // Only queues the work; rendering waits until somebody asks for the image. GetImage pops what
    // is pushed here, so the two pushes belong together.
    mlt_frame_push_service(frame, filter);
    mlt_frame_push_get_image(frame, GetImage);
    return frame;
}

// Whether `typed` is `name` but for the case of its letters, the blanks around it, or up to two letters
// added, left out or changed (Levenshtein distance, ignoring case).
bool NearlyTheSameName(const std::string& typed, const std::string& name)
{
    const std::string a = Lowercase(Trim(typed)), b = Lowercase(name);
    if (a == b) return true;
    // Each added or missing letter changes the length by one, so lengths more than two apart
    // cannot be within two edits. The limit of 64 bounds the work on long names.
    if (a.size() + 2 < b.size() || b.size() + 2 < a.size() || a.size() > 64) return false;
    // One row stands for the whole distance table: row[j] is the distance between the letters of
    // `a` read so far and the first j letters of `b`. `diagonal` saves the previous row's value
    // before it is overwritten. "ofset" against "offset" ends at 1.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()] <= 2;
}

void PropertyChanged(mlt_properties owner, void* state, mlt_event_data data)
{
    // MLT calls this from C code, which an exception must not cross, so whatever FilterState
    // throws ends here.
    const char* name = mlt_event_data_to_string(data);
    if (!name) return;
    try {
        static_cast<FilterState*>(state)->PropertyChanged(owner, name);
    } catch (...) {
        // Out of memory while copying a text: the property keeps the text before it.
    }
}

void Close(mlt_filter filter)
{
    // The listener goes first, since an event after the delete would reach a freed FilterState.
    // The close pointers are cleared before mlt_service_close because it would otherwise call back
    // into the filter's own close.
    mlt_events_disconnect(MLT_FILTER_PROPERTIES(filter), StateOf(filter));
    delete StateOf(filter);
    filter->child = nullptr;
    filter->close = nullptr;
    filter->parent.close = nullptr;
    mlt_service_close(&filter->parent);
}

}  // namespace

FilterState::FilterState(const Host& set_up, mlt_filter filter, mlt_profile profile)
    : set_up_(set_up), filter_(filter), profile_(profile)
{
    // Whole controls come first and single coordinates after them; ValuesAt relies on this order.
    // editor_ repeats the list in the same order, so one position in it serves both readings.
    // Defaults start for a 1 by 1 layer and are made again when ValuesAt meets another size.
    const std::vector<int> controls = UserControls(set_up.params(), PARAM_POINTS_LIVE);
    auto& properties = render_.properties;
    for (const int index : controls) {
        const ParamEntry& entry = set_up.params().at(index);
        properties.push_back(
            Property{index, entry.name, -1, "", false, std::nullopt, ControlValue::Default(entry, 1, 1), {}});
    }
    for (const PointAxis& axis : ServicePointAxes(set_up.params(), controls))
        properties.push_back(Property{axis.index, axis.name, axis.vertical ? 1 : 0, "", false, std::nullopt,
                                      ControlValue::Default(set_up.params().at(axis.index), 1, 1), {}});
    // Both readings parse the same texts, so if both logged, a refused text would be warned about
    // twice.
    render_.logs = true;
    for (const Property& property : properties)
        editor_.properties.push_back(Property{property.index, property.name, property.axis, "", false, std::nullopt,
                                              ControlValue::Default(set_up.params().at(property.index), 1, 1),
                                              {}});
}

void FilterState::PropertyChanged(mlt_properties properties, const char* name)
{
    const std::string changed = name;
    // Publish's own sets raise this event again and end here, before the search. The overlay frame
    // shares the prefix but is an input, so it goes on.
    if (changed.rfind("_pilo_", 0) == 0 && changed != "_pilo_overlay_frame") return;  // what the filter publishes
    for (size_t i = 0; i < render_.properties.size(); ++i) {
        if (render_.properties[i].name != changed) continue;
        // Copied here, on the setter's thread: a later set frees the text MLT hands out.
        const char* text = mlt_properties_get(properties, name);
        // Stays empty when the property has no text, which makes Refresh restore the default. An
        // empty text is different: it is still parsed.
        std::optional<std::string> latest;
        if (text) latest.emplace(text);
        {
            // The two locks are taken one after the other and never nested, so they need no fixed
            // order. The first store copies because the second moves the text away.
            std::lock_guard lock(editor_mutex_);
            editor_.properties[i].latest = latest;
        }
        {
            std::lock_guard lock(mutex_);
            render_.properties[i].latest = std::move(latest);
        }
        Publish(properties);
        return;
    }
    // None of these is a control, but each changes what Publish works out: the frame the overlay
    // is drawn for, or the filter's length.
    if (changed == "_pilo_overlay_frame" || changed == "in" || changed == "out") {
        Publish(properties);
        return;
    }
    NameMisspelling(name);
}

ControlValue FilterState::ParseProperty(const Reading& reading, const Property& property,
                                        const std::string& text) const
{
    // An axis of -1 means the text describes the whole control, 0 the x and 1 the y coordinate of
    // a point. Text that cannot be read throws, and Refresh handles that.
    const ParamEntry& entry = set_up_.params().at(property.index);
    if (property.axis < 0) return ControlValue::Parse(entry, text, reading.width, reading.height, reading.clock);
    const PointAxis axis{property.index, property.axis == 1, property.name};
    return ControlValue::ParseAxis(entry, axis, text, reading.width, reading.height, reading.clock);
}

void FilterState::Refresh(Reading& reading, Property& property, bool new_layer)
{
    // `latest` is the text last set, `text` the one last accepted and `refused` the one last
    // rejected. If "50" is accepted and the text after it is refused, the value stays at 50 and
    // the refusal is logged once, however many frames follow.
    const ParamEntry& entry = set_up_.params().at(property.index);
    if (new_layer) {
        // Another layer size or clock: the text in use is read again (points in the new pixels, say).
        try {
            property.value = property.set ? ParseProperty(reading, property, property.text)
                                          : ControlValue::Default(entry, reading.width, reading.height);
        } catch (const std::exception&) {
        }
    }
    const std::optional<std::string>& text = property.latest;
    // The usual way out: the accepted text is still the latest, or none is set and the default is
    // in use. Frames with unchanged settings therefore parse nothing.
    if (text ? property.set && property.text == *text : !property.set) return;
    if (!text) {
        property.value = ControlValue::Default(entry, reading.width, reading.height);
        property.set = false;
        property.text.clear();
        property.refused.reset();
        return;
    }
    // A refused text is tried again only for a new layer or clock, since parsing depends on both.
    if (property.refused == *text && !new_layer) return;
    try {
        property.value = ParseProperty(reading, property, *text);
        property.text = *text;
        property.set = true;
        property.refused.reset();
    } catch (const std::exception& e) {
        // The retry after a layer change failed as before, and this text has had its warning.
        if (property.refused == *text) return;
        property.refused = *text;
        if (reading.logs)
            mlt_log_warning(MLT_FILTER_SERVICE(filter_), "%s = \"%s\": %s; the control keeps its value\n",
                            property.name.c_str(), Excerpt(*text).c_str(), e.what());
    }
}

FrameSettings FilterState::ValuesAt(Reading& reading, int position, const AnimationClock& clock, A_long width,
                                    A_long height)
{
    FrameSettings settings;
    settings.values.reserve(reading.properties.size());
    // The caller holds the mutex that guards `reading`, which is changed here. Length and frame
    // rate count like the size, because texts are parsed with the clock too.
    const bool new_layer = width != reading.width || height != reading.height ||
                           clock.length != reading.clock.length || clock.fps != reading.clock.fps;
    // Stored before the loop because Refresh parses with the size and clock found in the reading.
    reading.width = width;
    reading.height = height;
    reading.clock = clock;
    for (Property& property : reading.properties) {
        Refresh(reading, property, new_layer);
        if (property.axis < 0) {
            settings.values.emplace_back(property.index, property.value.At(position));
            continue;
        }
        // A coordinate set on its own replaces that coordinate of its point (listed before the coordinates).
        if (!property.set) continue;
        // A point at (100, 200) whose y property gives 50 becomes (100, 50); its x changes only if
        // the x property is set as well.
        const PF_ParamDef coordinate = property.value.At(position);
        for (auto& [index, value] : settings.values) {
            if (index != property.index) continue;
            if (property.axis == 1)
                value.u.td.y_value = coordinate.u.td.y_value;
            else
                value.u.td.x_value = coordinate.u.td.x_value;
        }
    }
    return settings;
}

FrameSettings FilterState::SettingsAt(int position, const AnimationClock& clock, A_long width, A_long height)
{
    // The settings are returned by value, so the lock ends here and GetImage renders without it.
    std::lock_guard lock(mutex_);
    return ValuesAt(render_, position, clock, width, height);
}

void FilterState::Publish(mlt_properties properties)
{
    mlt_profile profile = mlt_service_profile(MLT_FILTER_SERVICE(filter_));
    // Falls back on the profile given at creation while the service has none. Without a usable
    // size nothing is published.
    if (!profile) profile = profile_;
    if (!profile || profile->width < 1 || profile->height < 1) return;
    std::string controls, overlay;
    {
        std::lock_guard lock(editor_mutex_);
        AnimationClock clock;
        clock.fps = mlt_profile_fps(profile);
        // There is no frame here to ask, unlike in GetImage, so the length comes from the filter
        // alone.
        clock.length = static_cast<int>(mlt_filter_get_length(filter_));
        const int position = mlt_properties_get_int(properties, "_pilo_overlay_frame");
        const FrameSettings settings = ValuesAt(editor_, position, clock, profile->width, profile->height);
        // Made on first use and then kept for this filter's editor work, apart from the hosts that
        // render frames.
        if (!editor_host_) editor_host_ = set_up_.NewInstance();
        Host& host = *editor_host_;
        host.SetLayerSize(profile->width, profile->height);
        host.SetPixelAspect(PixelAspect(profile));
        for (const auto& [index, value] : settings.values) host.params().SetValue(index, value);
        host.SetTime(embed::UsableSeconds(clock.fps > 0 ? position / clock.fps : 0.0));

        // The effect's own decision of what applies, as it greys and hides its controls in its host.
        Interaction user(host);
        // Keeps the properties in their listed order. If the refresh fails, the object stays empty
        // and "{}" is published.
        nlohmann::ordered_json states = nlohmann::ordered_json::object();
        if (user.Refresh() == PF_Err_NONE) {
            for (const Property& property : editor_.properties) {
                const ControlState state = user.Control(property.index);
                states[property.name] = state.hidden ? "hidden" : state.enabled ? "shown" : "greyed";
            }
        }
        controls = states.dump();

        // The overlay it draws in its layer window, at the frame's own pixels.
        OverlaySession session(host, PF_Window_LAYER);
        const OverlayEventResult drawn = session.Draw();
        // A failed drawing publishes an empty recording, so an overlay of earlier settings does
        // not linger.
        overlay = OverlayJson(drawn.err == PF_Err_NONE ? session.recording() : OverlayRecording{});
        host.balance().Reset();
        // Unchanged texts are not set again, which spares listeners an event without news.
        if (controls == controls_json_ && overlay == overlay_json_) return;
        controls_json_ = controls;
        overlay_json_ = overlay;
    }
    // Set after the lock is released: each set raises property-changed, and a listener that
    // answers by setting a control would need editor_mutex_ on this same thread.
    mlt_properties_set(properties, "_pilo_controls", controls.c_str());
    mlt_properties_set(properties, "_pilo_overlay", overlay.c_str());
}

void FilterState::NameMisspelling(const char* name)
{
    const std::string typed = name;
    // In a name under four letters two edits replace most of it, so nearly any short name would
    // match. A leading '_' marks private properties in MLT, and a colon marks an application's
    // namespace.
    if (typed.size() < 4 || typed[0] == '_' || typed.find(':') != std::string::npos) return;
    // The names do not change after the constructor, so they are compared without the lock; it
    // guards the list of misspellings, which limits each typed name to one warning.
    for (const Property& property : editor_.properties) {
        if (!NearlyTheSameName(typed, property.name)) continue;
        std::lock_guard lock(editor_mutex_);
        if (std::find(misspellings_.begin(), misspellings_.end(), typed) != misspellings_.end()) return;
        misspellings_.push_back(typed);
        mlt_log_warning(MLT_FILTER_SERVICE(filter_), "%s is not a property of pilo_gradient; did you mean %s? It is "
                        "ignored\n", typed.c_str(), property.name.c_str());
        return;
    }
}

std::unique_ptr<embed::FrameRenderer> FilterState::TakeRenderer()
{
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            auto renderer = std::move(idle_.back());
            idle_.pop_back();
            return renderer;
        }
    }
    // Built outside the lock, so other frames can take or return renderers meanwhile.
    return std::make_unique<embed::FrameRenderer>(set_up_);
}

void FilterState::ReturnRenderer(std::unique_ptr<embed::FrameRenderer> renderer)
{
    std::lock_guard lock(mutex_);
    // The list has no limit of its own: it grows to the number of renderers that were in use at
    // one time.
    idle_.push_back(std::move(renderer));
}

void FilterState::WarnOnce(const std::string& problem)
{
    // Warnings and errors have separate claims, so a clock warning does not use up the one error
    // report. The claim ignores the text: a second, different warning is dropped.
    if (!first_warning_.Claim()) return;
    mlt_log_warning(MLT_FILTER_SERVICE(filter_), "%s\n", problem.c_str());
}

void FilterState::ReportOnce(const std::string& problem)
{
    if (!first_problem_.Claim()) return;
    mlt_log_error(MLT_FILTER_SERVICE(filter_), "%s\n", problem.c_str());
}

void* CreateFilter(mlt_profile profile, mlt_service_type, const char*, const void*)
{
    const Host* effect = TheEffect();
    if (!effect) {
        mlt_log_error(nullptr, "pilo_gradient: the effect could not be set up\n");
        return nullptr;
    }
    mlt_filter filter = mlt_filter_new();
    if (!filter) return nullptr;
    try {
        filter->child = new FilterState(*effect, filter, profile);
    } catch (...) {
        // filter->close is not set yet, so this runs MLT's own clean-up and not Close, which
        // expects a FilterState in child.
        mlt_filter_close(filter);
        return nullptr;
    }
    // Listens only once the state exists, and passes the same pointer that Close later uses to
    // disconnect.
    mlt_events_listen(MLT_FILTER_PROPERTIES(filter), filter->child, "property-changed", PropertyChanged);
    filter->process = Process;
    filter->close = Close;
    return filter;
}

mlt_properties ServiceMetadata(mlt_service_type, const char*, void* file)
{
    char path[PATH_MAX];
    // `file` is the name given at registration. With MLT_DATA at /usr/share/mlt the path becomes
    // /usr/share/mlt/pilo/filter_pilo_gradient.yml; snprintf cuts a path longer than the buffer.
    std::snprintf(path, sizeof path, "%s/pilo/%s", mlt_environment("MLT_DATA"), static_cast<const char*>(file));
    return mlt_properties_parse_yaml(path);
}

}  // namespace pilo::mlt
