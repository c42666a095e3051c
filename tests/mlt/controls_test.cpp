// A property's text read as a control's value over time, as the filter reads it: single values in each
// control's forms, MLT's keyframes (times, kinds, interpolation), and text the control cannot take.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "common/params.h"
#include "controls.h"
#include "linked_effect.h"
#include "params/param_text.h"

namespace {

using pilo::mlt::AnimationClock;
using pilo::mlt::ControlValue;

const pilo::Host& TheEffect()
{
    static const auto host = pilo::embed::SetUpLinkedEffect();
    return *host;
}

const pilo::ParamEntry& Entry(const std::string& name)
{
    const int index = TheEffect().params().Find(name);
    if (index < 0) throw std::invalid_argument("no control '" + name + "'");
    return TheEffect().params().at(index);
}

// A 1280x720 profile at 25 fps; the filter 100 frames long.
constexpr A_long kWidth = 1280, kHeight = 720;
const AnimationClock kClock{25, 100};

std::string ValueAt(const std::string& name, const std::string& text, int position)
{
    const ControlValue value = ControlValue::Parse(Entry(name), text, kWidth, kHeight, kClock);
    return pilo::FormatParamValue(Entry(name), value.At(position));
}

struct ReadCase {
    const char* name;
    const char* text;
    int position;
    const char* expected;  // as pilo-render shows values
};

TEST(MltControls, TextReadsAsTheControlsValueAtAPosition)
{
    const ReadCase cases[] = {
        // Single values, in each control's forms.
        {"Gradient Size", "300", 40, "300"},
        {"Gradient Size", " 2.5e2 ", 0, "250"},
        {"Gradient Geometry", "Ellipse", 0, "Ellipse"},
        {"Gradient Geometry", "4", 0, "Polygon"},
        // Choices whatever their case; blanks around any value, a line's end among them, as a tab is.
        {"Gradient Geometry", "ellipse", 0, "Ellipse"},
        {"Blend Mode", " SOFT light\n", 0, "Soft Light"},
        {"Gradient Size", "300\r\n", 0, "300"},
        {"Gradient Center", "\t640,360\n", 0, "640,360"},
        {"Gradient Center", "640\n360", 0, "640,360"},
        {"Start Color", "#12ABEF\n", 0, "#12ABEF"},
        {"Dither (8-bit)", "on\n", 0, "on"},
        {"Gradient Size", "0=100;24=300\n", 24, "300"},
        {"Coord Mode", "Two Points", 0, "Two Points"},
        {"Dither (8-bit)", "on", 0, "on"},
        {"Dither (8-bit)", "1", 0, "on"},
        {"Dither (8-bit)", "false", 0, "off"},
        {"Start Color", "#12aBEF", 0, "#12ABEF"},
        {"Start Color", "0x12abefff", 0, "#12ABEF"},  // as MLT and Kdenlive write a colour
        {"Gradient Rotation", "-450", 0, "-450"},
        {"Form Points", "7", 0, "7"},
        // Points: profile pixels, percentages, blanks, and a rectangle standing for its centre.
        {"Gradient Center", "640,360", 0, "640,360"},
        {"Gradient Center", "50%,25%", 0, "640,180"},
        {"Gradient Center", "10%, 100", 0, "128,100"},
        {"Gradient Center", "100.5 -20", 0, "100.5,-20"},
        {"Gradient Center", "768 432 384 216", 0, "960,540"},
        {"Gradient Center", "768 432 384 216 1", 0, "960,540"},
        {"Gradient Center", "640 360 0 0 1", 0, "640,360"},
        {"Gradient Center", "0% 0% 50% 50%", 0, "320,180"},
        // Keyframes: linear between keys, held before the first and after the last.
        {"Gradient Size", "0=100;24=300", 12, "200"},
        {"Gradient Size", "0=100;24=300", 24, "300"},
        {"Gradient Size", "0=100;24=300", 90, "300"},
        {"Gradient Size", "10=100;24=300", 3, "100"},
        {"Gradient Center", "0=100,100;24=300,200", 12, "200,150"},
        {"Gradient Center", "0=0 0 200 200;24=100 100 200 200", 12, "150,150"},
        {"Gradient Rotation", "0=0;24=90", 12, "45"},
        {"Start Color", "0=#000000;24=#FFFFFF", 12, "#808080"},
        {"Start Color", "0=#000000;24=#FFFFFF", 11, "#757575"},
        // Held keys ('|='), and popups and checkboxes always held.
        {"Gradient Size", "0|=100;24=300", 23, "100"},
        {"Repeat Mode", "0=Cycle;10=Mirror;20=Constant", 9, "Cycle"},
        {"Repeat Mode", "0=Cycle;10=Mirror;20=Constant", 10, "Mirror"},
        {"Dither (8-bit)", "0=off;5=on", 4, "off"},
        {"Dither (8-bit)", "0=off;5=on", 5, "on"},
        // Whole numbers round to the nearest between keys.
        {"Form Points", "0=5;10=6", 4, "5"},
        {"Form Points", "0=5;10=6", 5, "6"},
        // Times as clock values, and from the filter's end.
        {"Gradient Size", "0=100;00:00:01.000=400", 25, "400"},
        {"Gradient Size", "0=100;-1=1090", 9, "190"},
        {"Gradient Size", "0=100;00:01.000=400", 25, "400"},
        {"Gradient Size", "0=100;00:00:01,500=400", 25, "400"},  // MLT reads ',' without a locale as an end
        {"Gradient Size", "0=100;00:00:01:05=400", 30, "400"},   // a timecode: 1 s and 5 frames
        {"Gradient Size", "0=100;1:05=400", 30, "400"},
        {"Gradient Size", " 0 =100; +10 ~=300;", 10, "300"},       // blanks, a sign, a kind, a trailing ';'
        {"Gradient Size", "0=100;2147483647=300", 90, "100"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = \"" + c.text + "\" at " + std::to_string(c.position));
        EXPECT_EQ(ValueAt(c.name, c.text, c.position), c.expected);
    }
}

TEST(MltControls, SmoothKeysOvershootingAControlsRangeStopAtItsEnd)
{
    const ControlValue value =
        ControlValue::Parse(Entry("Start Opacity"), "0~=0;10~=100;20~=100;30~=0", kWidth, kHeight, kClock);
    bool above_keys = false;
    for (int position = 0; position <= 30; ++position) {
        const double opacity = value.At(position).u.fs_d.value;
        EXPECT_GE(opacity, 0.0) << position;
        EXPECT_LE(opacity, 100.0) << position;
        above_keys = above_keys || (position > 10 && position < 20 && opacity == 100.0);
    }
    EXPECT_TRUE(above_keys);
}

struct RefusedCase {
    const char* name;
    const char* text;
    const char* why;  // part of the message
};

TEST(MltControls, TextAControlCannotTakeIsRefusedSayingWhy)
{
    const RefusedCase cases[] = {
        {"Gradient Geometry", "Hexagon", "is not a choice"},
        {"Blend Mode", "(-", "is not a choice"},
        {"Gradient Geometry", "9", "is not a choice"},
        {"Gradient Size", "0", "is outside 1..30000"},
        {"Gradient Size", "abc", "is not a number"},
        {"Gradient Size", "12px", "is not a number"},
        {"Gradient Size", "", "is not a number"},
        {"Gradient Size", "0=100;24=abc", "'abc' is not a number"},
        {"Gradient Size", "0=100;24=", "is not a number"},
        {"Gradient Size", "0=100;24=0", "is outside"},
        {"Start Opacity", "101", "is outside 0..100"},
        {"Form Points", "2.5", "is not a whole number"},
        {"Form Points", "0=5;10=65", "is outside 2..64"},
        {"Gradient Center", "left", "expected a point"},
        {"Gradient Center", "1,2,3", "'2,3' is not a number"},
        {"Gradient Center", "1 2 3", "expected a point"},
        {"Gradient Center", "10%,x%", "is not a percentage"},
        {"Gradient Center", "40000,10", "is outside"},
        {"Gradient Center", "32768,0", "is outside"},
        {"Gradient Rotation", "-32768.0001", "is outside"},
        {"Gradient Rotation", "1e6", "is outside"},
        {"Start Color", "#FF000080", "takes no alpha"},
        {"Start Color", "0xff000080", "takes no alpha"},
        {"Start Color", "red", "expected a colour"},
        {"Dither (8-bit)", "maybe", "expected on or off"},
        // Keyframe times MLT would read as another frame, and keys without a time.
        {"Gradient Size", "0=100;x=500", "'x' is not a frame number or a clock time"},
        {"Gradient Size", "0=100;4", "keyframe '4' has no time"},
        {"Gradient Size", "0=100;4294967296=500", "beyond the frames a keyframe time counts"},
        {"Gradient Size", "0=100;-2147483649=500", "beyond the frames a keyframe time counts"},
        {"Gradient Size", "1e1=500", "'1e1' is not a frame number"},
        {"Gradient Size", "0.16s=500", "'0.16s' is not a frame number"},
        {"Gradient Size", "0=100;1.5=500", "'1.5' is not a frame number"},
        {"Gradient Size", "0=100;0x10=500", "'0x10' is not a frame number"},
        {"Gradient Size", "0=100;-00:00:01.000=500", "is not a frame number or a clock time"},
        {"Gradient Size", "0=100;00:00:0a.000=500", "is not a frame number or a clock time"},
        {"Gradient Size", "0=100;1:2:3:4:5=500", "is not a frame number or a clock time"},
        {"Gradient Size", "0=100;99999:00:00.000=500", "beyond the frames a keyframe time counts"},
        {"Gradient Size", "0=100;\"24=300\"", "has no time"},
        {"Gradient Geometry", "0=Linear;=Ellipse", "'' is not a frame number"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = \"" + c.text + "\"");
        try {
            ControlValue::Parse(Entry(c.name), c.text, kWidth, kHeight, kClock);
            ADD_FAILURE() << "taken";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
        }
    }
}

// The effect stores a point it computes beyond what 16.16 holds at the range's end; shown, it reads back as
// the same value (the refusal is for numbers beyond the range, not for those rounding to its ends).
TEST(MltControls, APointAtTheEndsOfTheFixedPointRangeReadsBack)
{
    const pilo::ParamEntry& end = Entry("Gradient End");
    PF_ParamDef stored = end.def;
    stored.u.td.x_value = std::numeric_limits<PF_Fixed>::max();
    stored.u.td.y_value = std::numeric_limits<PF_Fixed>::min();
    const std::string shown = pilo::FormatParamValue(end, stored);
    const PF_ParamDef read = ControlValue::Parse(end, shown, kWidth, kHeight, kClock).At(0);
    EXPECT_EQ(read.u.td.x_value, stored.u.td.x_value) << shown;
    EXPECT_EQ(read.u.td.y_value, stored.u.td.y_value) << shown;
}

TEST(MltControls, DefaultsAreTheEffectsOnTheProfile)
{
    const auto at = [](const std::string& name) {
        return pilo::FormatParamValue(Entry(name), ControlValue::Default(Entry(name), kWidth, kHeight).At(7));
    };
    EXPECT_EQ(at("Gradient Center"), "640,360");
    EXPECT_EQ(at("Gradient End"), "640,180");
    EXPECT_EQ(at("Gradient Size"), "500");
    EXPECT_EQ(at("Repeat Mode"), "Constant");
    EXPECT_EQ(at("Start Color"), "#FFFFFF");
    EXPECT_EQ(at("Stop Count"), "2");
    EXPECT_EQ(at("Stop 2 Color"), "#FF0000");
    EXPECT_EQ(at("Stop 3 Position"), "25");
}

TEST(MltControls, EveryControlButTheBookkeepingFlagIsAProperty)
{
    const std::vector<int> controls = pilo::UserControls(TheEffect().params(), PARAM_POINTS_LIVE);
    // 24, then Stop Count and each inner stop's colour, opacity and position.
    EXPECT_EQ(controls.size(), 24u + 1u + 18u);
    for (const int index : controls) {
        const PF_ParamType type = TheEffect().params().at(index).def.param_type;
        EXPECT_NE(type, PF_Param_BUTTON);
        EXPECT_NE(type, PF_Param_GROUP_START);
        EXPECT_NE(type, PF_Param_GROUP_END);
        EXPECT_NE(index, PARAM_POINTS_LIVE);
    }
}

// A point's coordinate as a property of its own, in percent of the frame, read as the point's value whose
// other coordinate is 0; what it cannot take is refused naming the coordinate's property.
TEST(MltControls, PointCoordinatesReadAsPercentagesOfTheFrame)
{
    const auto axes = pilo::mlt::ServicePointAxes(
        TheEffect().params(), pilo::UserControls(TheEffect().params(), PARAM_POINTS_LIVE));
    ASSERT_EQ(axes.size(), 6u);  // Center, Start, End: x then y
    EXPECT_EQ(axes[2].name, "Gradient Start X");
    EXPECT_EQ(axes[5].name, "Gradient End Y");
    const auto at = [&](size_t axis, const std::string& text, int position) {
        const pilo::ParamEntry& point = TheEffect().params().at(axes[axis].index);
        const ControlValue value = ControlValue::ParseAxis(point, axes[axis], text, kWidth, kHeight, kClock);
        return pilo::FormatParamValue(point, value.At(position));
    };
    EXPECT_EQ(at(2, "25", 0), "320,0");
    EXPECT_EQ(at(2, " 25% ", 0), "320,0");
    EXPECT_EQ(at(5, "-50", 0), "0,-360");
    EXPECT_EQ(at(5, "0=0;10=100", 5), "0,360");  // keyframes between keys
    // Refused: not a number, a point's form, beyond what a point holds.
    for (const char* text : {"abc", "10,20", "", "5000", "0=10;10=x"}) {
        SCOPED_TRACE(text);
        const pilo::ParamEntry& point = TheEffect().params().at(axes[2].index);
        try {
            ControlValue::ParseAxis(point, axes[2], text, kWidth, kHeight, kClock);
            ADD_FAILURE() << "taken";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("Gradient Start X"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
