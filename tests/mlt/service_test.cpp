// The filter in MLT's framework, on frames made here: a bad value keeps the control as it was and is logged
// once, a frame it cannot take passes unchanged and says so once, and frames rendered at once on several
// threads equal the same frames rendered one at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/params.h"
#include "linked_effect.h"
#include "overlay/overlay.h"
#include "overlay/overlay_json.h"
#include "params/control_text.h"
#include "service.h"

namespace {

// Drives the filter through MLT's C API and compares the pixels that come back. Tests change
// properties through Set, then call Frame, which builds a frame in memory, runs it through the
// filter SetUp created and copies the image out. Warnings and errors arrive through Capture in one
// list guarded by a mutex, since frames may render on several threads. TakeLog empties that list,
// so a check sees only what was logged since the previous take.
std::mutex g_log_mutex;
std::vector<std::string> g_log;

void Capture(void*, int level, const char* format, va_list args)
{
    if (level > MLT_LOG_WARNING) return;
    va_list count;
    va_copy(count, args);
    const int length = std::vsnprintf(nullptr, 0, format, count);
    va_end(count);
    std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.pop_back();
    std::lock_guard lock(g_log_mutex);
    g_log.push_back(text);
}

std::vector<std::string> TakeLog()
{
    std::lock_guard lock(g_log_mutex);
    return std::exchange(g_log, {});
}

class MltFilter : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // No module folder: the filter is registered from this program, and the frames are made here.
        static const std::filesystem::path empty = std::filesystem::temp_directory_path() / "pilo-mlt-no-modules";
        std::filesystem::create_directories(empty);
        ASSERT_NE(mlt_factory_init(empty.c_str()), nullptr);
        mlt_repository_register(mlt_factory_repository(), mlt_service_filter_type, "pilo_gradient",
                                reinterpret_cast<mlt_register_callback>(pilo::mlt::CreateFilter));
        // Installed last, so messages from starting the factory stay out of the list.
        mlt_log_set_callback(Capture);
    }

    static void TearDownTestSuite() { mlt_factory_close(); }

    void SetUp() override
    {
        profile_ = mlt_profile_init(nullptr);
        profile_->width = 64;
        profile_->height = 36;
        profile_->frame_rate_num = 25;
        profile_->frame_rate_den = 1;
        profile_->sample_aspect_num = 1;  // square pixels unless a test says otherwise
        profile_->sample_aspect_den = 1;
        filter_ = mlt_factory_filter(profile_, "pilo_gradient", nullptr);
        ASSERT_NE(filter_, nullptr);
        TakeLog();
    }

    void TearDown() override
    {
        // The filter was created with a pointer to the profile, so it goes first.
        mlt_filter_close(filter_);
        mlt_profile_close(profile_);
    }

    void Set(const char* name, const char* value) { mlt_properties_set(MLT_FILTER_PROPERTIES(filter_), name, value); }

    // One frame at `position` of width × height (the profile's size unless given), `format` as its image.
    std::vector<uint32_t> Frame(int position, int width = 64, int height = 36,
                                mlt_image_format format = mlt_image_rgba) const
    {
        // Apart from filter_, everything here is local to the call, which lets several threads
        // render through the one filter.
        mlt_frame frame = mlt_frame_init(nullptr);
        const size_t count = static_cast<size_t>(width) * height;
        auto* pixels = static_cast<uint32_t*>(mlt_pool_alloc(static_cast<int>(count * 4)));
        // Opaque pixels that vary with the index: i = 0 gives 0xFF000000, i = 1 gives 0xFF9E3779.
        for (size_t i = 0; i < count; ++i) pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
        // The frame owns the buffer from here on and releases it to MLT's pool when closed.
        mlt_frame_set_image(frame, reinterpret_cast<uint8_t*>(pixels), static_cast<int>(count * 4), mlt_pool_release);
        mlt_properties properties = MLT_FRAME_PROPERTIES(frame);
        mlt_properties_set_int(properties, "format", format);
        mlt_properties_set_int(properties, "width", width);
        mlt_properties_set_int(properties, "height", height);
        // Set before the image is asked for, because keyframed values depend on the position.
        mlt_frame_set_position(frame, position);
        mlt_filter_process(filter_, frame);
        uint8_t* image = nullptr;
        mlt_image_format asked = mlt_image_rgba;
        int w = width, h = height;
        std::vector<uint32_t> out;
        // A failed render returns an empty vector. The copy comes before the close, which frees
        // the image.
        if (mlt_frame_get_image(frame, &image, &asked, &w, &h, 1) == 0 && image) {
            out.resize(count);
            std::memcpy(out.data(), image, count * 4);
        }
        mlt_frame_close(frame);
        return out;
    }

    mlt_profile profile_ = nullptr;
    mlt_filter filter_ = nullptr;
};

// Counts lines holding the text, not occurrences: a line adds 0 or 1.
size_t Mentions(const std::vector<std::string>& log, const std::string& part)
{
    size_t n = 0;
    for (const std::string& line : log) n += line.find(part) != std::string::npos;
    return n;
}

TEST_F(MltFilter, ABadValueKeepsTheValueBeforeItAndIsLoggedOnce)
{
    const std::vector<uint32_t> defaults = Frame(0);
    Set("Gradient Geometry", "Ellipse");
    Set("Gradient Size", "20");
    const std::vector<uint32_t> good = Frame(0);
    ASSERT_NE(good, defaults);

    Set("Gradient Size", "abc");
    EXPECT_EQ(Frame(1), good);
    EXPECT_EQ(Frame(2), good);
    const std::vector<std::string> log = TakeLog();
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(Mentions(log, "Gradient Size = \"abc\": 'Gradient Size': 'abc' is not a number"), 1u)
        << (log.empty() ? "" : log[0]);

    // An empty text is refused as any other, also by a control that never refused a text: with a warning, the
    // value kept.
    Set("Dither Seed", "");
    EXPECT_EQ(Frame(1), good);
    const std::vector<std::string> empty_log = TakeLog();
    EXPECT_EQ(Mentions(empty_log, "Dither Seed = \"\":"), 1u) << (empty_log.empty() ? "no warning" : empty_log[0]);

    // A keyframed text with one bad key is refused whole.
    Set("Gradient Size", "0=30;10=-5");
    EXPECT_EQ(Frame(3), good);
    EXPECT_EQ(Mentions(TakeLog(), "is outside 1..30000"), 1u);

    Set("Gradient Size", "30");
    EXPECT_NE(Frame(4), good);
    EXPECT_TRUE(TakeLog().empty());

    // A long text is named by its start and its length, beside the reason, which quotes it so too: the warning
    // stays one short line.
    const std::string long_text(1 << 20, '7');
    Set("Gradient Size", long_text.c_str());
    Frame(5);  // a refusal is logged when a frame reads the values
    const std::vector<std::string> long_log = TakeLog();
    ASSERT_EQ(long_log.size(), 1u);
    EXPECT_LT(long_log[0].size(), 500u);
    EXPECT_EQ(Mentions(long_log, "Gradient Size = \"" + long_text.substr(0, 80) + "... (1048576 characters)\""), 1u);
}

TEST_F(MltFilter, AFrameItCannotTakePassesUnchangedAndSaysSoOnce)
{
    Set("Gradient Geometry", "Ellipse");
    std::vector<uint32_t> in(64 * 36);
    // Must stay the same formula as in Frame, whose input this reproduces.
    for (size_t i = 0; i < in.size(); ++i) in[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    // Not rgba (there is no converter here): the image comes back as it was.
    EXPECT_EQ(Frame(0, 64, 36, mlt_image_yuv422), in);
    EXPECT_EQ(Frame(1, 64, 36, mlt_image_yuv422).size(), in.size());
    const std::vector<std::string> log = TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("passes unchanged"), std::string::npos) << log[0];
}

TEST_F(MltFilter, ConcurrentFramesEqualFramesRenderedAlone)
{
    Set("Gradient Geometry", "Polygon");
    Set("Gradient Size", "0=8;24=30");
    Set("Gradient Center", "0=10,10;24=50,30");
    Set("Gradient Speed", "0.7");
    Set("Repeat Mode", "Mirror");
    constexpr int kFrames = 24, kThreads = 4;
    std::vector<std::vector<uint32_t>> alone(kFrames), together(kFrames);
    for (int f = 0; f < kFrames; ++f) alone[f] = Frame(f);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Thread 1 takes frames 1, 5, … 21, so neighbouring positions render on different
            // threads. Each element has one writer and the vector is already sized, so no lock is
            // needed.
            for (int f = t; f < kFrames; f += kThreads) together[f] = Frame(f);
        });
    for (std::thread& thread : threads) thread.join();
    for (int f = 0; f < kFrames; ++f) EXPECT_EQ(together[f], alone[f]) << "frame " << f;
    // Equality alone would also hold if every frame came back empty or nothing was animated.
    EXPECT_NE(alone[0], alone[12]);
    EXPECT_TRUE(TakeLog().empty());
}

// An editor's thread sets properties while frames render on four threads: valid values, bad values and
// keyframes, to two properties whose texts never mix. Every frame renders, and every warning quotes a text
// that was set to the property it names (a render thread that read a text while it was freed or replaced
// would quote other bytes, or, under the sanitizers, be reported).
TEST_F(MltFilter, PropertiesSetWhileFramesRenderOnThreadsAreReadWhole)
{
    const std::map<std::string, std::vector<std::string>> texts = {
        {"Gradient Size", {"20", "0=8;24=30", "abc", "0=10;12=-5", "35.5", "0=100;x=500", "0|=12;10~=40"}},
        {"Form Divisions", {"3", "0=1;24=512", "513", "0=2;4", "7", "none", "0=3;10=9"}},
        {"Gradient Geometry", {"Angular", "Ellipse", "Hexagon", "0=Polygon;12=Angular"}},
        {"_pilo_overlay_frame", {"0", "5", "12"}},  // what the filter publishes, worked out as it is set
    };
    Set("Gradient Geometry", "Angular");
    ASSERT_FALSE(Frame(0).empty());  // one frame on its own before the threads start
    constexpr int kFrames = 200, kThreads = 4;
    std::atomic<bool> rendering{true};
    std::atomic<int> blank{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int f = t; f < kFrames; f += kThreads)
                if (Frame(f % 24).empty()) ++blank;
        });
    std::thread editor([&] {
        for (int round = 0; rendering; ++round)
            for (const auto& [name, values] : texts) Set(name.c_str(), values[round % values.size()].c_str());
    });
    for (std::thread& thread : threads) thread.join();
    rendering = false;
    editor.join();
    EXPECT_EQ(blank, 0);
    for (const std::string& line : TakeLog()) {
        const auto quote = line.find(" = \"");
        const auto end = line.find("\": ");
        ASSERT_TRUE(quote != std::string::npos && end != std::string::npos) << line;
        const std::string name = line.substr(0, quote), text = line.substr(quote + 4, end - quote - 4);
        ASSERT_TRUE(texts.count(name)) << line;
        const auto& set = texts.at(name);
        EXPECT_NE(std::find(set.begin(), set.end(), text), set.end()) << line;
    }
}

std::string Published(mlt_filter filter, const char* name)
{
    const char* text = mlt_properties_get(MLT_FILTER_PROPERTIES(filter), name);
    return text ? text : "";
}

struct ControlsCase {
    std::vector<std::pair<const char*, const char*>> sets;  // in order, on a new filter
    std::vector<std::pair<const char*, const char*>> states;  // property: "shown", "greyed" or "hidden"
};

// Past the host's clock (32-bit ticks of 1/600 s: 41 days at any frame rate) a frame renders at time 0,
// and the log says so once.
TEST_F(MltFilter, AFrameBeyondTheHostsClockRendersAtTimeZeroAndSaysSo)
{
    Set("Gradient Speed", "0.7");
    Set("Repeat Mode", "Mirror");
    const std::vector<uint32_t> at_zero = Frame(0);
    ASSERT_NE(Frame(25), at_zero);
    const int late = 25 * 86400 * 42;
    EXPECT_EQ(Frame(late), at_zero);
    EXPECT_EQ(Frame(late + 1), at_zero);
    const std::vector<std::string> log = TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(Mentions(log, "a frame at 3628800 s (42 days 0 h 0 min) is beyond the 3579139.412 s (41 days 10 h 12 "
                            "min) the host's clock counts"),
              1u)
        << log[0];
}

// A property named as a control but for case, blanks or a letter or two is ignored, as before, and named
// once per filter with the control it resembles; other properties are MLT's and the editors' own.
TEST_F(MltFilter, AMisspeltPropertyIsNamedOnce)
{
    const std::vector<uint32_t> defaults = Frame(0);
    for (const char* name : {"Gradient size", "Gradient size", "Gradient Sise", "kdenlive_id", "shotcut:filter", "Size"})
        Set(name, "300");
    EXPECT_EQ(Frame(1), defaults);
    const std::vector<std::string> log = TakeLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(Mentions(log, "Gradient size is not a property of pilo_gradient; did you mean Gradient Size?"), 1u);
    EXPECT_EQ(Mentions(log, "Gradient Sise is not a property"), 1u);
}

// The effect's own decision of which controls apply, published for the editor's panel as the properties
// are set; a point's coordinates follow the point.
TEST_F(MltFilter, ThePublishedControlsFollowTheEffectsDecision)
{
    const ControlsCase cases[] = {
        {{},
         {{"Coord Mode", "shown"}, {"Gradient Center", "shown"}, {"Gradient Center X", "shown"},
          {"Gradient Start", "hidden"}, {"Gradient End Y", "hidden"}, {"Gradient Size", "shown"},
          {"Form Points", "hidden"}, {"Form Aspect Ratio", "hidden"}, {"Dither Seed", "greyed"},
          {"Start Color", "shown"}}},
        {{{"Coord Mode", "Two Points"}},
         {{"Gradient Start", "shown"}, {"Gradient End Y", "shown"}, {"Gradient Center", "hidden"},
          {"Gradient Center X", "hidden"}, {"Gradient Rotation", "hidden"}, {"Gradient Size", "hidden"}}},
        {{{"Coord Mode", "Two Points"}, {"Gradient Geometry", "Ellipse"}},
         {{"Coord Mode", "hidden"}, {"Gradient Start", "hidden"}, {"Gradient Center", "shown"},
          {"Form Aspect Ratio", "shown"}}},
        {{{"Gradient Geometry", "Angular"}},
         {{"Gradient Size", "hidden"}, {"Form Divisions", "shown"}, {"Form Direction", "shown"},
          {"Form Points", "hidden"}}},
        {{{"Blend Mode", "Dither Only"}}, {{"Dither Seed", "shown"}}},
        // Colour stops beyond the count are hidden, as the effect hides them.
        {{}, {{"Stop Count", "shown"}, {"Stop 2 Color", "hidden"}, {"Stop 7 Position", "hidden"}}},
        {{{"Stop Count", "4"}},
         {{"Stop 2 Opacity", "shown"}, {"Stop 3 Position", "shown"}, {"Stop 4 Color", "hidden"}}},
        // Keyframed, at the frame the editor shows.
        {{{"Gradient Geometry", "0=Linear;10=Polygon"}}, {{"Form Points", "hidden"}}},
        {{{"Gradient Geometry", "0=Linear;10=Polygon"}, {"_pilo_overlay_frame", "12"}}, {{"Form Points", "shown"}}},
        // A value the control refuses leaves the decision as it was.
        {{{"Gradient Geometry", "Polygon"}, {"Gradient Geometry", "Hexagon"}}, {{"Form Points", "shown"}}},
    };
    // Every control but the bookkeeping flag, and the points' coordinates: 30, then the colour stops' 19.
    const size_t properties = 30 + 19;
    for (const ControlsCase& c : cases) {
        mlt_filter filter = mlt_factory_filter(profile_, "pilo_gradient", nullptr);
        ASSERT_NE(filter, nullptr);
        std::string trace;
        for (const auto& [name, value] : c.sets) {
            mlt_properties_set(MLT_FILTER_PROPERTIES(filter), name, value);
            trace += std::string(name) + "=" + value + "; ";
        }
        SCOPED_TRACE(trace);
        if (c.sets.empty()) mlt_properties_set(MLT_FILTER_PROPERTIES(filter), "Gradient Size", "500");
        const nlohmann::json states = nlohmann::json::parse(Published(filter, "_pilo_controls"));
        EXPECT_EQ(states.size(), properties);
        for (const auto& [name, state] : states.items())
            EXPECT_TRUE(state == "shown" || state == "greyed" || state == "hidden") << name << ": " << state;
        for (const auto& [name, state] : c.states) EXPECT_EQ(states.value(name, ""), state) << name;
        mlt_filter_close(filter);
    }
    TakeLog();
}

// The Shotcut panel hides and greys its rows by the published decision, row by row by name: its table of
// controls (controls.js, one JSON array) names exactly the controls the filter decides for, the points'
// coordinates aside (the panel has a row per point).
TEST_F(MltFilter, TheShotcutPanelsRowsAreThePublishedControls)
{
    std::ifstream file(PILO_SHOTCUT_PANEL_DIR "/controls.js");
    ASSERT_TRUE(file) << PILO_SHOTCUT_PANEL_DIR "/controls.js";
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string head = "var controls = ";
    const size_t at = text.find(head);
    ASSERT_NE(at, std::string::npos);
    const size_t end = text.rfind(']');
    ASSERT_NE(end, std::string::npos);
    const nlohmann::json table = nlohmann::json::parse(text.substr(at + head.size(), end + 1 - at - head.size()));
    std::set<std::string> rows;
    for (const auto& control : table) rows.insert(control.at("name").get<std::string>());
    Set("Gradient Size", "500");
    const nlohmann::json states = nlohmann::json::parse(Published(filter_, "_pilo_controls"));
    std::set<std::string> decided;
    for (const auto& [name, state] : states.items()) {
        const bool coordinate = name.size() > 2 && (name.compare(name.size() - 2, 2, " X") == 0 ||
                                                    name.compare(name.size() - 2, 2, " Y") == 0);
        if (!coordinate) decided.insert(name);
    }
    EXPECT_EQ(rows, decided);
    EXPECT_GT(rows.size(), 20u);
    TakeLog();
}

// The overlay published for the frame the editor shows is the one the effect draws in its host for the
// values at that frame, as pilo-render writes it, in the profile's pixels.
TEST_F(MltFilter, ThePublishedOverlayIsTheEffectsAtTheFrameShown)
{
    const auto effect = pilo::embed::SetUpLinkedEffect();
    ASSERT_NE(effect, nullptr);
    const auto drawn = [&](const std::vector<std::pair<const char*, const char*>>& values,
                           PF_RationalScale pixel_aspect = {1, 1}) {
        auto host = effect->NewInstance();
        host->SetLayerSize(64, 36);
        host->SetPixelAspect(pixel_aspect);
        for (const auto& [name, text] : values) {
            const int index = host->params().Find(name);
            host->params().SetValue(index, pilo::ParseControlText(host->params().at(index), text, 64, 36, name));
        }
        pilo::OverlaySession session(*host, PF_Window_LAYER);
        EXPECT_EQ(session.Draw().err, PF_Err_NONE);
        return pilo::OverlayJson(session.recording());
    };
    Set("Gradient Geometry", "Ellipse");
    Set("Gradient Size", "0=8;24=30");
    Set("Gradient Center", "0=10,10;24=50,30");
    EXPECT_EQ(Published(filter_, "_pilo_overlay"),
              drawn({{"Gradient Geometry", "Ellipse"}, {"Gradient Size", "8"}, {"Gradient Center", "10,10"}}));
    Set("_pilo_overlay_frame", "12");
    const std::string at12 = Published(filter_, "_pilo_overlay");
    EXPECT_EQ(at12, drawn({{"Gradient Geometry", "Ellipse"}, {"Gradient Size", "19"}, {"Gradient Center", "30,20"}}));
    EXPECT_FALSE(nlohmann::json::parse(at12).at("strokes").empty());
    // Moving a control moves what is drawn.
    Set("Gradient Center", "0=10,10;24=50,10");
    EXPECT_NE(Published(filter_, "_pilo_overlay"), at12);
    // On a profile of pixels 2:1 wide the circle is drawn as shown, half as many columns across.
    profile_->sample_aspect_num = 2;
    profile_->sample_aspect_den = 1;
    Set("Gradient Center", "0=10,10;24=50,30");
    EXPECT_EQ(Published(filter_, "_pilo_overlay"),
              drawn({{"Gradient Geometry", "Ellipse"}, {"Gradient Size", "19"}, {"Gradient Center", "30,20"}}, {2, 1}));
    EXPECT_NE(Published(filter_, "_pilo_overlay"), at12);
    EXPECT_TRUE(TakeLog().empty());
}

}  // namespace
