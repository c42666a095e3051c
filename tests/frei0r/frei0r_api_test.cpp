// The frei0r plug-in called as ffmpeg and MLT call it: parameters, values set and read back, several
// instances on several threads, and the plug-in beside the loaded effect module in one process.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/host.h"
#include "common/params.h"
#include "render/renderer.h"

extern "C" {
#include <frei0r.h>
}

namespace {

// The plug-in's entry points, looked up as a host does.
struct Plugin {
    void* handle = nullptr;
    int (*init)() = nullptr;
    void (*plugin_info)(f0r_plugin_info_t*) = nullptr;
    void (*param_info)(f0r_param_info_t*, int) = nullptr;
    f0r_instance_t (*construct)(unsigned, unsigned) = nullptr;
    void (*destruct)(f0r_instance_t) = nullptr;
    void (*set)(f0r_instance_t, f0r_param_t, int) = nullptr;
    void (*get)(f0r_instance_t, f0r_param_t, int) = nullptr;
    void (*update)(f0r_instance_t, double, const uint32_t*, uint32_t*) = nullptr;

    // A failed load leaves every pointer null, which SetUp turns into a failed test. The library
    // is not closed again, so the looked-up pointers stay valid until the process ends.
    Plugin()
    {
        // RTLD_NOW makes an unresolved symbol fail here and not at a later call; RTLD_LOCAL keeps
        // the plug-in's symbols from serving libraries loaded afterwards, such as the effect
        // module.
        handle = dlopen(PILO_FREI0R_PLUGIN, RTLD_NOW | RTLD_LOCAL);
        if (!handle) return;
        Find(init, "f0r_init");
        Find(plugin_info, "f0r_get_plugin_info");
        Find(param_info, "f0r_get_param_info");
        Find(construct, "f0r_construct");
        Find(destruct, "f0r_destruct");
        Find(set, "f0r_set_param_value");
        Find(get, "f0r_get_param_value");
        Find(update, "f0r_update");
    }
    // The type is deduced from the member, so the cast cannot drift from its declaration. A name
    // the library does not export leaves the member null.
    template <class F>
    void Find(F& f, const char* name)
    {
        f = reinterpret_cast<F>(dlsym(handle, name));
    }
    // Parameter index by name, -1 if none.
    int Param(const std::string& name) const
    {
        // Asks the plug-in anew at each call. The setters and getters pass the result on
        // unchecked, so a mistyped name reaches the plug-in as index -1.
        f0r_plugin_info_t info{};
        plugin_info(&info);
        for (int i = 0; i < info.num_params; ++i) {
            f0r_param_info_t p{};
            param_info(&p, i);
            if (name == p.name) return i;
        }
        return -1;
    }
};

const Plugin& ThePlugin()
{
    // Loaded at the first call and shared by all tests of the process; SetUp still calls f0r_init
    // before each of them.
    static const Plugin plugin;
    return plugin;
}

class Frei0rTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test's body from running, so no test calls through a
        // null handle's pointers.
        ASSERT_NE(p.handle, nullptr) << dlerror();
        ASSERT_TRUE(p.init && p.update && p.get && p.set);
        ASSERT_EQ(p.init(), 1);
    }
    const Plugin& p = ThePlugin();

    // A frame of width × height RGBA pixels with varied colour and alpha.
    static std::vector<uint32_t> Frame(unsigned width, unsigned height)
    {
        // Widened before multiplying, so the product is not cut to 32 bits.
        std::vector<uint32_t> frame(size_t{width} * height);
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x) {
                // The casts wrap, which spreads the values: the red at x = 52 is 260 - 256 = 4.
                // Pixel 0,0 is zero in all four channels, so full transparency is covered too.
                const uint8_t rgba[4] = {uint8_t(x * 5), uint8_t(y * 3), uint8_t(x ^ y), uint8_t((x + y) * 7)};
                // Copied as bytes, so memory holds red, green, blue, alpha in that order whatever
                // the machine's byte order.
                std::memcpy(&frame[size_t{y} * width + x], rgba, 4);
            }
        return frame;
    }
    void SetDouble(f0r_instance_t instance, const char* name, double value) const
    {
        p.set(instance, &value, p.Param(name));
    }
    void SetText(f0r_instance_t instance, const char* name, const char* text) const
    {
        // frei0r passes a string as a pointer to the char pointer, hence the address of the
        // parameter itself.
        p.set(instance, &text, p.Param(name));
    }
    double GetDouble(f0r_instance_t instance, const char* name) const
    {
        // Stays -1 if the plug-in writes nothing, so a getter that did nothing is not mistaken for
        // a value of 0.
        double value = -1;
        p.get(instance, &value, p.Param(name));
        return value;
    }
    std::string GetText(f0r_instance_t instance, const char* name) const
    {
        const char* text = nullptr;
        p.get(instance, &text, p.Param(name));
        // Copied into a string at once, so the result does not depend on how long the plug-in
        // keeps its text; a null must not reach the string's constructor.
        return text ? text : "(null)";
    }
};

TEST_F(Frei0rTest, DescribesAFilterWithEveryUserControl)
{
    f0r_plugin_info_t info{};
    p.plugin_info(&info);
    EXPECT_EQ(info.plugin_type, F0R_PLUGIN_TYPE_FILTER);
    EXPECT_EQ(info.color_model, F0R_COLOR_MODEL_RGBA8888);
    EXPECT_EQ(info.frei0r_version, FREI0R_MAJOR_VERSION);
    // The map answers by name and the vector keeps the index order, which hosts address parameters
    // by.
    std::map<std::string, int> types;
    std::vector<std::string> names;
    for (int i = 0; i < info.num_params; ++i) {
        f0r_param_info_t param{};
        p.param_info(&param, i);
        types[param.name] = param.type;
        names.push_back(param.name);
        EXPECT_NE(param.explanation, nullptr);
    }
    // Everything a user sets but the button; no group, no bookkeeping flag.
    const std::map<std::string, int> expected = {
        {"Gradient Geometry", F0R_PARAM_STRING}, {"Gradient Center", F0R_PARAM_POSITION},
        {"Gradient Rotation", F0R_PARAM_DOUBLE}, {"Gradient Size", F0R_PARAM_DOUBLE},
        {"Form Points", F0R_PARAM_DOUBLE},       {"Start Color", F0R_PARAM_COLOR},
        {"Blend Mode", F0R_PARAM_STRING},        {"Dither (8-bit)", F0R_PARAM_BOOL},
        {"Stop Count", F0R_PARAM_DOUBLE},        {"Stop 2 Color", F0R_PARAM_COLOR},
        {"Stop 4 Opacity", F0R_PARAM_DOUBLE},    {"Stop 7 Position", F0R_PARAM_DOUBLE}};
    for (const auto& [name, type] : expected) {
        // Must come before the lookup below: operator[] would insert a missing name with type 0,
        // which is F0R_PARAM_BOOL, and a missing "Dither (8-bit)" would then pass.
        ASSERT_TRUE(types.count(name)) << name;
        EXPECT_EQ(types[name], type) << name;
    }
    for (const char* absent : {"Swap Colors", "Points Live", "Gradient", "Color", "Rendering", "Color Stops", ""})
        EXPECT_EQ(types.count(absent), 0u) << absent;
    // The colour stops come after every earlier parameter, so a saved filter's indices still hold.
    ASSERT_EQ(info.num_params, 24 + 1 + 3 * 6);
    // The earlier parameters hold indices 0 to 23 and Stop Count 24; three for each of stops 2 to
    // 7 follow, 43 in all with the last at 42. The count asserted above also keeps these lookups
    // within the vector.
    EXPECT_EQ(names[23], "Dither Seed");
    EXPECT_EQ(names[24], "Stop Count");
    EXPECT_EQ(names[25], "Stop 2 Color");
    EXPECT_EQ(names.back(), "Stop 7 Position");
}

TEST_F(Frei0rTest, ReadsBackWhatWasSetAndKeepsValuesItCannotTake)
{
    f0r_instance_t instance = p.construct(64, 48);
    ASSERT_NE(instance, nullptr);
    // Defaults in frei0r's units: the natural default on the slider's [0, 1].
    EXPECT_EQ(GetText(instance, "Gradient Geometry"), "Linear");
    // The effect's default of 500 on a slider from 1 to 2000: 499 / 1999, about 0.2496.
    EXPECT_DOUBLE_EQ(GetDouble(instance, "Gradient Size"), (500.0 - 1) / (2000 - 1));
    EXPECT_DOUBLE_EQ(GetDouble(instance, "Gradient Rotation"), 0.5);

    // A choice (whatever its case and the blanks around it, or its number) reads back as the effect names it;
    // one it does not have leaves it, and says so once.
    for (const auto& [typed, choice] : std::vector<std::pair<const char*, const char*>>{
             {"ellipse", "Ellipse"}, {" ANGULAR\n", "Angular"}, {"3", "Rectangle"}, {"polygon", "Polygon"}}) {
        // Numbers count from 1 (Linear 1, Ellipse 2, Rectangle 3). Polygon comes last in the list,
        // so it is the value that the refused texts below must leave in place.
        SetText(instance, "Gradient Geometry", typed);
        EXPECT_EQ(GetText(instance, "Gradient Geometry"), choice) << typed;
    }
    testing::internal::CaptureStderr();
    // Eight refusals of one parameter, of which the first alone, "Hexagon", is reported. "9" is
    // past the five choices.
    for (int twice = 0; twice < 2; ++twice)
        for (const char* refused : {"Hexagon", "(-", "", "9"}) {
            SetText(instance, "Gradient Geometry", refused);
            EXPECT_EQ(GetText(instance, "Gradient Geometry"), "Polygon") << refused;
        }
    // A different parameter still gets its own report, so the limit of one counts per parameter
    // and not per instance.
    SetText(instance, "Blend Mode", "Plus");
    const std::string said = testing::internal::GetCapturedStderr();
    // The whole output is compared, so a repeated or additional report fails as well.
    EXPECT_EQ(said,
              "pilo_gradient: Gradient Geometry has no choice \"Hexagon\"; it stays Polygon (one of: Linear, "
              "Ellipse, Rectangle, Polygon, Angular; default Linear)\n"
              "pilo_gradient: Blend Mode has no choice \"Plus\"; it stays Normal (one of: None, Normal, Stencil "
              "Alpha, Silhouette Alpha, Add, Negative Add, Multiply, Screen, Overlay, Soft Light, Hard Light, "
              "Linear Light, Lighten, Darken, Difference, Hue, Saturation, Color, Luminosity, Dither, Dither Only; "
              "default Normal)\n");
    SetDouble(instance, "Gradient Size", 7.5);  // beyond the slider: read back as set
    EXPECT_EQ(GetDouble(instance, "Gradient Size"), 7.5);
    // Tried after 7.5 was taken, which shows that a refusal keeps the last value set and does not
    // fall back to the default.
    for (double refused : {std::nan(""), std::numeric_limits<double>::infinity(), -HUGE_VAL}) {
        SetDouble(instance, "Gradient Size", refused);
        EXPECT_EQ(GetDouble(instance, "Gradient Size"), 7.5);
    }
    // One unusable component refuses the whole colour: red must stay 1.0 and not become the 0.2
    // that came with the NAN.
    const f0r_param_color_t orange{1.0f, 0.5f, 0.0f}, bad{0.2f, NAN, 0.1f};
    p.set(instance, const_cast<f0r_param_color_t*>(&orange), p.Param("End Color"));
    p.set(instance, const_cast<f0r_param_color_t*>(&bad), p.Param("End Color"));
    f0r_param_color_t color{};
    p.get(instance, &color, p.Param("End Color"));
    EXPECT_EQ(color.r, 1.0f);
    EXPECT_EQ(color.g, 0.5f);
    // Likewise for a position: the 0.5 beside the infinity is usable by itself, yet y must stay
    // 0.75.
    const f0r_param_position_t at{0.25, 0.75}, nowhere{INFINITY, 0.5};
    p.set(instance, const_cast<f0r_param_position_t*>(&at), p.Param("Gradient Center"));
    p.set(instance, const_cast<f0r_param_position_t*>(&nowhere), p.Param("Gradient Center"));
    f0r_param_position_t position{};
    p.get(instance, &position, p.Param("Gradient Center"));
    EXPECT_EQ(position.x, 0.25);
    EXPECT_EQ(position.y, 0.75);
    // Out-of-range indices and null values are ignored.
    double ignored = 1;
    // These calls pass by returning at all; no value is compared after them.
    p.set(instance, &ignored, -1);
    p.set(instance, &ignored, 1000);
    p.set(instance, nullptr, 0);
    p.destruct(instance);
}

// Gradient Rotation beyond what the effect's 16.16 fixed point holds (about ±91 turns) loses whole turns
// first: the same picture as the angle within one turn.
TEST_F(Frei0rTest, RotationBeyondTheFixedPointLosesWholeTurns)
{
    constexpr unsigned kWidth = 40, kHeight = 30;
    const std::vector<uint32_t> in = Frame(kWidth, kHeight);
    // A new instance for every angle, so no picture can depend on the angle rendered before it.
    auto render = [&](double turns) {
        f0r_instance_t instance = p.construct(kWidth, kHeight);
        // A shape whose picture changes with its angle, with a size of about 11 on the slider from
        // 1 to 2000.
        SetText(instance, "Gradient Geometry", "Rectangle");
        SetDouble(instance, "Gradient Size", 0.005);
        SetDouble(instance, "Gradient Rotation", turns);
        std::vector<uint32_t> out(in.size());
        p.update(instance, 0, in.data(), out.data());
        // Whole turns are dropped for rendering alone; the host gets back the number it set.
        EXPECT_EQ(GetDouble(instance, "Gradient Rotation"), turns);  // read back as set
        p.destruct(instance);
        return out;
    };
    // Without this the comparisons below would also hold if the rotation were ignored.
    EXPECT_NE(render(0), render(0.02));  // the picture shows 7.2°
    // 100 turns are 36000°, past the 32768 the fixed point reaches. The remainder keeps the sign,
    // -1000000.5 becoming -0.5, and the fractions are powers of two, so even 1e12 + 0.125 is an
    // exact double.
    const struct {
        double turns, within;
    } cases[] = {{100, 0}, {-100, 0}, {1000.25, 0.25}, {-1e6 - 0.5, -0.5}, {1e12 + 0.125, 0.125}};
    for (const auto& c : cases) EXPECT_EQ(render(c.turns), render(c.within)) << c.turns << " turns";
}

// Each instance decides its time unit at its first frame: PILO_FREI0R_TIME_UNIT when set, otherwise from its
// caller (this program: seconds). A frame without a usable time renders at time 0, said once per instance.
TEST_F(Frei0rTest, TimeUnitDecidedOncePerInstanceAndAnUnusableTimeSaidOnce)
{
    constexpr unsigned kWidth = 32, kHeight = 18;
    const std::vector<uint32_t> in = Frame(kWidth, kHeight);
    // The speed makes the picture depend on time, so a frame shows which time the plug-in
    // understood.
    auto moving = [&] {
        f0r_instance_t instance = p.construct(kWidth, kHeight);
        SetText(instance, "Gradient Geometry", "Angular");
        SetDouble(instance, "Gradient Speed", 0.75);
        return instance;
    };
    auto at = [&](f0r_instance_t instance, double time) {
        std::vector<uint32_t> out(in.size());
        p.update(instance, time, in.data(), out.data());
        return out;
    };
    f0r_instance_t seconds = moving();
    // Rendered before the variable is set: the first of these frames fixes this instance's unit as
    // seconds, and both serve as references for the rest of the test.
    const std::vector<uint32_t> at_zero = at(seconds, 0), at_half = at(seconds, 0.5);
    ASSERT_NE(at_zero, at_half);

    // Has to stay set until the second instance has rendered its first frame, where the unit is
    // decided; 500 ms must then give the picture of 0.5 s.
    ASSERT_EQ(setenv("PILO_FREI0R_TIME_UNIT", "ms", 1), 0);
    f0r_instance_t milliseconds = moving();
    EXPECT_EQ(at(milliseconds, 500), at_half);
    EXPECT_EQ(at(seconds, 0.5), at_half);  // decided at its first frame
    // The environment belongs to the whole process, so it is restored for later tests; the next
    // line shows that the instance keeps milliseconds without it.
    ASSERT_EQ(unsetenv("PILO_FREI0R_TIME_UNIT"), 0);
    EXPECT_EQ(at(milliseconds, 500), at_half);

    testing::internal::CaptureStderr();
    // Five times but two reports: NaN and the infinities share one, the finite times out of range
    // the other. Each quotes the first of its kind, so the order here decides the expected text.
    // The limit in it is 2147483647 / 600 = 3579139.412 s.
    for (double unusable : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -9.2e15})
        EXPECT_EQ(at(seconds, unusable), at_zero) << unusable;
    // An unusable time must not spoil the instance for the usable ones after it.
    EXPECT_EQ(at(seconds, 0.5), at_half);
    const std::string said = testing::internal::GetCapturedStderr();
    p.destruct(seconds);
    p.destruct(milliseconds);
    // Once for a time that is none, once for a time past the host's clock.
    EXPECT_EQ(said, "pilo_gradient: the host handed over nan as the frame's time, which the effect cannot use; such "
                    "frames render at time 0.\n"
                    "pilo_gradient: a frame at 1e+300 s (beyond any timeline) is beyond the 3579139.412 s (41 days "
                    "10 h 12 min) the host's clock counts, in 1/600 s of 32 bits; such frames render at time 0, "
                    "where Gradient Speed stands still.\n");
}

// Frames of several instances rendered at once on several threads equal the frames each renders alone.
TEST_F(Frei0rTest, ConcurrentInstancesRenderAsAlone)
{
    // Sizes, shapes and speeds all differ, so state leaking from one instance into another would
    // change a picture.
    struct Job {
        unsigned width, height;
        const char* geometry;
        double size, speed;
    };
    const std::vector<Job> jobs = {{96, 54, "Ellipse", 0.02, 0.75},
                                   {61, 37, "Angular", 0.1, 0.3},
                                   {128, 72, "Polygon", 0.05, 0.5},
                                   {33, 90, "Rectangle", 0.01, 0.6}};
    constexpr int kFrames = 6;
    // Writes into vectors the caller has already sized to kFrames, so threads working on different
    // jobs need no lock.
    auto render = [&](const Job& job, std::vector<std::vector<uint32_t>>& frames) {
        f0r_instance_t instance = p.construct(job.width, job.height);
        SetText(instance, "Gradient Geometry", job.geometry);
        SetDouble(instance, "Gradient Size", job.size);
        SetDouble(instance, "Gradient Speed", job.speed);
        SetText(instance, "Blend Mode", "Overlay");
        const std::vector<uint32_t> in = Frame(job.width, job.height);
        for (int f = 0; f < kFrames; ++f) {
            frames[f].assign(in.size(), 0);
            p.update(instance, f / 25.0, in.data(), frames[f].data());
        }
        p.destruct(instance);
    };
    // Indexed by job, then frame. These references are rendered one after another on this thread
    // before any other thread starts.
    std::vector<std::vector<std::vector<uint32_t>>> alone(jobs.size(), std::vector<std::vector<uint32_t>>(kFrames));
    for (size_t j = 0; j < jobs.size(); ++j) render(jobs[j], alone[j]);
    // Repeated because threads interleave differently from run to run; one round could miss an
    // overlap.
    for (int round = 0; round < 3; ++round) {
        std::vector<std::vector<std::vector<uint32_t>>> together(jobs.size(),
                                                                 std::vector<std::vector<uint32_t>>(kFrames));
        std::vector<std::thread> threads;
        // The index is captured by value because the loop goes on changing it; the rest may be
        // references, as the threads are joined before `together` goes out of scope.
        for (size_t j = 0; j < jobs.size(); ++j) threads.emplace_back([&, j] { render(jobs[j], together[j]); });
        for (auto& t : threads) t.join();
        for (size_t j = 0; j < jobs.size(); ++j)
            for (int f = 0; f < kFrames; ++f) EXPECT_EQ(together[j][f], alone[j][f]) << "job " << j << " frame " << f;
    }
    // The gradient moves with time.
    EXPECT_NE(alone[0][0], alone[0][1]);
}

// The plug-in's linked-in effect and the effect module loaded by a host in the same process keep apart,
// and give the same pixels.
TEST_F(Frei0rTest, EqualsTheLoadedModuleInTheSameProcess)
{
    constexpr unsigned kWidth = 75, kHeight = 41;
    // SetUp has already loaded the plug-in, so from here both copies of the effect live in this
    // process.
    pilo::Host host(PILO_MODULE_PATH);
    host.SetLayerSize(kWidth, kHeight);
    ASSERT_EQ(host.Setup(), PF_Err_NONE);
    PF_ParamDef geometry = host.params().at(PARAM_GEOMETRY).def;
    geometry.u.pd.value = GEOMETRY_ANGULAR;
    host.params().SetValue(PARAM_GEOMETRY, geometry);
    PF_ParamDef blend = host.params().at(PARAM_BLEND_MODE).def;
    // The popup's own value, which counts separators too; among the choices the plug-in lists in
    // its messages, Difference is the fifteenth.
    blend.u.pd.value = 18;  // Difference
    host.params().SetValue(PARAM_BLEND_MODE, blend);
    // Has to be the time given to the plug-in's update below, or the two would render different
    // moments.
    host.SetTime(0.5);

    const std::vector<uint32_t> in = Frame(kWidth, kHeight);
    pilo::World layer(kWidth, kHeight, 8);
    for (unsigned y = 0; y < kHeight; ++y)
        for (unsigned x = 0; x < kWidth; ++x) {
            uint8_t rgba[4];
            std::memcpy(rgba, &in[size_t{y} * kWidth + x], 4);
            // PF_Pixel puts alpha first: the bytes 5, 3, 0, 14 of pixel 1,1 become alpha 14, red
            // 5, green 3, blue 0.
            layer.at<PF_Pixel>(x, y) = PF_Pixel{rgba[3], rgba[0], rgba[1], rgba[2]};
        }
    const pilo::World expected = pilo::Renderer(host, layer).Frame();

    // The remaining parameters stay at their defaults on both sides, so equal pixels also need the
    // plug-in's defaults to convert back to the effect's, as 499 / 1999 to a size of 500.
    f0r_instance_t instance = p.construct(kWidth, kHeight);
    SetText(instance, "Gradient Geometry", "Angular");
    SetText(instance, "Blend Mode", "Difference");
    std::vector<uint32_t> out(in.size());
    p.update(instance, 0.5, in.data(), out.data());
    p.destruct(instance);
    for (unsigned y = 0; y < kHeight; ++y)
        for (unsigned x = 0; x < kWidth; ++x) {
            uint8_t rgba[4];
            std::memcpy(rgba, &out[size_t{y} * kWidth + x], 4);
            const PF_Pixel& e = expected.at<PF_Pixel>(x, y);
            // Compared as ints so that a failure prints numbers and not characters. The outer
            // parentheses keep the macro from splitting its arguments at the commas, and the
            // assertion stops at the first differing pixel.
            ASSERT_EQ((std::vector<int>{rgba[3], rgba[0], rgba[1], rgba[2]}),
                      (std::vector<int>{e.alpha, e.red, e.green, e.blue}))
                << "pixel " << x << "," << y;
        }
}

TEST_F(Frei0rTest, RefusesSizesItCannotRender)
{
    EXPECT_EQ(p.construct(0, 10), nullptr);
    EXPECT_EQ(p.construct(10, 0), nullptr);
    // Neither side is zero here, but the product of 10000000000 pixels does not fit 32 bits and
    // would wrap to 1410065408. Null means that no instance exists, so there is nothing to
    // destruct.
    EXPECT_EQ(p.construct(100000, 100000), nullptr);
}

}  // namespace
