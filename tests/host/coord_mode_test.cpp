// The coordinate-mode switch and the colour swap, as a user triggers them through the host.
#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "interaction_fixture.h"

namespace {

// The keyframe test compares this with the effect's message as a whole string, so a change of
// wording or punctuation in the effect has to be made here too.
constexpr char kKeyframedMessage[] =
    "Pilo Gradient: Start/End or Center/Rotation/Size are keyframed, so they were not converted into each other. "
    "The gradient may jump.";

// PlaceByCenter and PlaceByPoints write separate parameters, so a test can call both and have the
// two descriptions disagree. That makes it visible which one a conversion read and which one it
// overwrote.
class CoordModeTest : public InteractionTest {
protected:
    // Leaves Coord Mode and the points-live flag as they are: these values describe the gradient
    // in use only while that flag is off.
    void PlaceByCenter(double cx, double cy, double degrees, double size)
    {
        Store(PARAM_CENTER, PointValue(cx, cy));
        Store(PARAM_ROTATION, AngleValue(degrees));
        Store(PARAM_SIZE, FloatValue(size));
    }
    // Two Points chosen and in use, as after an earlier switch.
    void PlaceByPoints(double sx, double sy, double ex, double ey)
    {
        // The popup and the flag are stored together because the flag normally follows from an
        // edit the effect has handled. With the popup alone, the next edit would start from a
        // state in which the points are chosen but not yet in use.
        Store(PARAM_COORD_MODE, PopupValue(COORD_MODE_TWO_POINTS));
        Store(PARAM_POINTS_LIVE, CheckboxValue(true));
        Store(PARAM_START, PointValue(sx, sy));
        Store(PARAM_END, PointValue(ex, ey));
    }
    bool PointsLive() const { return Value(PARAM_POINTS_LIVE).u.bd.value != 0; }
};

// Compares in fixed point without a tolerance, so expected coordinates should be exact in 16.16,
// as 87.5 and 300.25 are.
void ExpectPoint(PF_FixedPoint actual, double x, double y, const char* what)
{
    EXPECT_EQ(actual.x, Fix(x)) << what << " x";
    EXPECT_EQ(actual.y, Fix(y)) << what << " y";
}

// One row is a conversion to points and back. In the first, 90 degrees gives the direction (1, 0)
// and half of size 50 is 25, so the centre (100, 100) yields a start at x 75 and an end at x 125,
// both at y 100.
struct RoundTrip {
    double cx, cy, degrees, size;
    double sx, sy, ex, ey;  // points expected
    // Differs from `degrees` where two angles give the same points: 270 comes back as -90, since
    // the points alone cannot tell them apart, while 180 stays 180.
    double back_degrees;    // rotation after converting back
    // Width to height of one pixel. At 2:1 the horizontal gradient of size 50 reaches 12.5 columns
    // to each side instead of 25, hence 87.5 and 112.5.
    PF_RationalScale pixel_aspect = {1, 1};
};

// The direction of angle θ is (sin θ, −cos θ): 0 points up, positive turns clockwise on screen. On pixels 2:1 wide
// the gradient stays as shown: a horizontal one's points lie half as many columns from the centre as its size has
// rows, a vertical one's as on square pixels.
constexpr RoundTrip kRoundTrips[] = {
    {100, 100, 90, 50, 75, 100, 125, 100, 90},
    {100, 100, 180, 50, 100, 75, 100, 125, 180},
    {100, 100, 270, 50, 125, 100, 75, 100, -90},
    {100, 100, 0, 50, 100, 125, 100, 75, 0},
    {-20.5, 300.25, -90, 1000, 479.5, 300.25, -520.5, 300.25, -90},
    {100, 100, 90, 50, 87.5, 100, 112.5, 100, 90, {2, 1}},
    {100, 100, 0, 50, 100, 125, 100, 75, 0, {2, 1}},
};

// Runs all rows on one host, each through two edits: to Two Points, then back to Size/Angle from
// the points the first edit wrote.
TEST_F(CoordModeTest, SwitchingConvertsEachWayAndKeepsTheGradientInPlace)
{
    for (const RoundTrip& c : kRoundTrips) {
        SCOPED_TRACE("rotation " + std::to_string(c.degrees) + ", pixels " + std::to_string(c.pixel_aspect.num) +
                     ":" + std::to_string(c.pixel_aspect.den));
        host->SetPixelAspect(c.pixel_aspect);
        // Puts mode and flag back to the centre description before each row, so that a row whose
        // expectations failed midway does not decide where the next one starts.
        Store(PARAM_COORD_MODE, PopupValue(COORD_MODE_SIZE_ANGLE));
        Store(PARAM_POINTS_LIVE, CheckboxValue(false));
        PlaceByCenter(c.cx, c.cy, c.degrees, c.size);

        pilo::EditOutcome to_points = user->Edit(PARAM_COORD_MODE, PopupValue(COORD_MODE_TWO_POINTS));
        EXPECT_EQ(to_points.err, PF_Err_NONE);
        EXPECT_EQ(to_points.out_flags, PF_OutFlag_REFRESH_UI);
        EXPECT_FALSE(to_points.message);
        // The exact list also shows that the switch leaves Center, Rotation and Size unwritten:
        // the description going out of use keeps its old values.
        EXPECT_EQ(to_points.changed, (std::vector<int>{PARAM_START, PARAM_END, PARAM_POINTS_LIVE}));
        ExpectPoint(PointAt(PARAM_START), c.sx, c.sy, "start");
        ExpectPoint(PointAt(PARAM_END), c.ex, c.ey, "end");
        EXPECT_TRUE(PointsLive());

        pilo::EditOutcome back = user->Edit(PARAM_COORD_MODE, PopupValue(COORD_MODE_SIZE_ANGLE));
        EXPECT_EQ(back.out_flags, PF_OutFlag_REFRESH_UI);
        // Lists what the effect wrote, not what differs: in the first row the centre, rotation and
        // size come back equal to the values still stored there, and are listed all the same.
        EXPECT_EQ(back.changed, (std::vector<int>{PARAM_CENTER, PARAM_ROTATION, PARAM_SIZE, PARAM_POINTS_LIVE}));
        ExpectPoint(PointAt(PARAM_CENTER), c.cx, c.cy, "centre");
        EXPECT_EQ(Value(PARAM_ROTATION).u.ad.value, Fix(c.back_degrees));
        EXPECT_EQ(Value(PARAM_SIZE).u.fs_d.value, c.size);
        EXPECT_FALSE(PointsLive());
    }
}

// Being enabled and being hidden are separate states of a control, so both are checked for each:
// the description in use is enabled and shown, the other one disabled and hidden.
TEST_F(CoordModeTest, TheUserSeesTheLiveDescriptionAfterTheSwitch)
{
    PlaceByCenter(100, 100, 90, 50);
    user->Edit(PARAM_COORD_MODE, PopupValue(COORD_MODE_TWO_POINTS));
    for (int index : {PARAM_START, PARAM_END}) {
        EXPECT_TRUE(user->Control(index).enabled);
        EXPECT_FALSE(user->Control(index).hidden);
    }
    for (int index : {PARAM_CENTER, PARAM_ROTATION, PARAM_SIZE}) {
        EXPECT_FALSE(user->Control(index).enabled);
        EXPECT_TRUE(user->Control(index).hidden);
    }
}

// Two equal points have no direction to take an angle from, and their distance of 0 is raised to
// the minimum size of 1.
TEST_F(CoordModeTest, CoincidentPointsKeepTheRotationAndGiveTheMinimumSize)
{
    // Values left from earlier use of the centre description. The rotation of 33 has to survive,
    // while the centre and the size of 400 differ from the expected results, so a conversion that
    // skipped them would show.
    PlaceByCenter(0, 0, 33, 400);
    PlaceByPoints(40.25, 60.5, 40.25, 60.5);
    const pilo::EditOutcome out = user->Edit(PARAM_COORD_MODE, PopupValue(COORD_MODE_SIZE_ANGLE));
    EXPECT_EQ(out.changed, (std::vector<int>{PARAM_CENTER, PARAM_SIZE, PARAM_POINTS_LIVE}));
    ExpectPoint(PointAt(PARAM_CENTER), 40.25, 60.5, "centre");
    EXPECT_EQ(Value(PARAM_ROTATION).u.ad.value, Fix(33));
    EXPECT_EQ(Value(PARAM_SIZE).u.fs_d.value, 1.0);
}

// Two Points takes effect only under Linear geometry, so a geometry change can convert the
// gradient just as the Coord Mode popup does. An edit that leaves the mode in effect alone must
// write nothing.
TEST_F(CoordModeTest, GeometryChangesSwitchOnlyWhenTheModeInEffectChanges)
{
    PlaceByCenter(0, 0, 0, 10);
    PlaceByPoints(10, 20, 10, 120);  // straight down: 180 degrees, size 100

    // Coord Mode still says Two Points, but Ellipse is placed by its centre, so the points are
    // converted: the midpoint of (10, 20) and (10, 120) is (10, 70).
    pilo::EditOutcome out = user->Edit(PARAM_GEOMETRY, PopupValue(GEOMETRY_ELLIPSE));
    EXPECT_EQ(out.out_flags, PF_OutFlag_REFRESH_UI);
    ExpectPoint(PointAt(PARAM_CENTER), 10, 70, "centre");
    EXPECT_EQ(Value(PARAM_ROTATION).u.ad.value, Fix(180));
    EXPECT_EQ(Value(PARAM_SIZE).u.fs_d.value, 100.0);
    EXPECT_FALSE(PointsLive());

    // Neither another non-Linear geometry nor Coord Mode under it changes the mode in effect.
    Store(PARAM_START, PointValue(1, 2));
    using Change = std::pair<int, A_long>;
    // The order matters: the last change leaves Two Points chosen, which is what makes the later
    // return to Linear a switch. The start point stored just before no longer matches the centre,
    // so the descriptions disagree while these edits run.
    for (auto [index, value] : {Change{PARAM_GEOMETRY, GEOMETRY_ANGULAR}, Change{PARAM_COORD_MODE, COORD_MODE_SIZE_ANGLE},
                                Change{PARAM_COORD_MODE, COORD_MODE_TWO_POINTS}}) {
        out = user->Edit(index, PopupValue(value));
        EXPECT_EQ(out.out_flags, 0);
        EXPECT_TRUE(out.changed.empty());
    }

    // Turned so that the new points cannot be mistaken for the old vertical ones: centre (10, 70),
    // size 100 and 90 degrees give x from 10 - 50 = -40 to 10 + 50 = 60.
    Store(PARAM_ROTATION, AngleValue(90));
    out = user->Edit(PARAM_GEOMETRY, PopupValue(GEOMETRY_LINEAR));
    EXPECT_EQ(out.out_flags, PF_OutFlag_REFRESH_UI);
    ExpectPoint(PointAt(PARAM_START), -40, 70, "start");
    ExpectPoint(PointAt(PARAM_END), 60, 70, "end");
    EXPECT_TRUE(PointsLive());
}

// Tries each of the five placing parameters as the only keyframed one, in both directions. The
// switch itself still happens and the points-live flag follows it, but no placing value may be
// written.
TEST_F(CoordModeTest, KeyframesOnEitherDescriptionPreventTheConversion)
{
    for (int keyed : {PARAM_START, PARAM_END, PARAM_CENTER, PARAM_ROTATION, PARAM_SIZE}) {
        for (bool to_points : {true, false}) {
            SCOPED_TRACE(host->params().at(keyed).name + (to_points ? " to points" : " to centre"));
            // The ten combinations share one host, so each begins with a new setup and an emptied
            // balance. The check at the end of the loop body then speaks for this combination
            // alone.
            ASSERT_EQ(host->Setup(), PF_Err_NONE);
            host->balance().Reset();
            PlaceByCenter(100, 100, 90, 50);
            // These points have their midpoint at (2, 3), far from the centre (100, 100), so a
            // conversion made in spite of the keyframe would alter the stored bytes.
            if (!to_points) PlaceByPoints(1, 2, 3, 4);
            // One keyframe away from the current time is enough.
            Key(keyed, 5.0, Value(keyed));
            // Taken after the keyframe is set, so the comparison below covers only what the edit
            // did.
            const pilo::ParamSnapshot before = host->Snapshot(0);

            const pilo::EditOutcome out = user->Edit(
                PARAM_COORD_MODE, PopupValue(to_points ? COORD_MODE_TWO_POINTS : COORD_MODE_SIZE_ANGLE));
            EXPECT_EQ(out.out_flags, PF_OutFlag_REFRESH_UI | PF_OutFlag_DISPLAY_ERROR_MESSAGE);
            EXPECT_EQ(out.message, std::string(kKeyframedMessage));
            EXPECT_EQ(out.changed, std::vector<int>{PARAM_POINTS_LIVE});
            EXPECT_EQ(PointsLive(), to_points);
            const pilo::ParamSnapshot after = host->Snapshot(0);
            for (int index : {PARAM_START, PARAM_END, PARAM_CENTER, PARAM_ROTATION, PARAM_SIZE})
                EXPECT_EQ(std::memcmp(&before.values[index].u, &after.values[index].u, sizeof(PF_ParamDefUnion)), 0)
                    << host->params().at(index).name;
            EXPECT_TRUE(host->balance().Clean()) << host->balance().Report();
        }
    }
}

// The keyframe is on Start, the first parameter asked about. One further stream request in the
// recorded calls would mean the search went on after its answer was known.
TEST_F(CoordModeTest, ThePlacingControlsAreOnlyAskedAboutUntilAKeyframeIsFound)
{
    PlaceByCenter(100, 100, 90, 50);
    Key(PARAM_START, 1.0, PointValue(0, 0));
    host->faults().StartRecording();
    user->Edit(PARAM_COORD_MODE, PopupValue(COORD_MODE_TWO_POINTS));
    std::vector<std::string> sites;
    for (const auto& call : host->faults().StopRecording()) {
        if (call.site == "cb:PF_UpdateParamUI") break;  // PF_Cmd_UPDATE_PARAMS_UI has begun
        // Keeps only names that begin with this prefix: rfind with position 0 can match nowhere
        // else.
        if (call.site.rfind("cb:AEGP_", 0) == 0) sites.push_back(call.site);
    }
    // The order is part of the expectation: the stream is given back before the effect reference
    // it was obtained through.
    EXPECT_EQ(sites, (std::vector<std::string>{"cb:AEGP_GetNewEffectForEffect", "cb:AEGP_GetNewEffectStreamByIndex",
                                               "cb:AEGP_GetStreamNumKFs", "cb:AEGP_DisposeStream",
                                               "cb:AEGP_DisposeEffect"}));
}

// With "Gradient End" keyframed, a keyframe query the host cannot answer counts as no keyframe; everything
// the query took is returned.
struct QueryFault {
    // Also becomes the name of the test instance, so it must be unique and made of letters and
    // digits.
    const char* what;
    std::string site;
    // 1 fails the first call to the site; 0 is used where all of them are to fail, as the two rows
    // for missing stream references show by their different outcomes.
    int nth;
    pilo::FaultMode mode;
    // Whether the keyframe on End is still found despite the fault. If so, the message appears and
    // nothing is converted; otherwise the conversion goes ahead.
    bool finds_keyframe;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const QueryFault& f, std::ostream* os)
{
    *os << f.what;
}

class KeyframeQueryTest : public CoordModeTest, public ::testing::WithParamInterface<QueryFault> {};

// The failure must not reach the host as an error. The edit succeeds either way, and only the
// message and the conversion depend on whether the keyframe was found.
TEST_P(KeyframeQueryTest, AHostThatCannotAnswerCountsAsNoKeyframes)
{
    const QueryFault& f = GetParam();
    PlaceByCenter(100, 100, 90, 50);
    Key(PARAM_END, 2.0, Value(PARAM_END));
    host->faults().FailCall(f.site, f.nth, PF_Err_INTERNAL_STRUCT_DAMAGED, f.mode);

    const pilo::EditOutcome out = user->Edit(PARAM_COORD_MODE, PopupValue(COORD_MODE_TWO_POINTS));
    EXPECT_EQ(out.err, PF_Err_NONE);
    EXPECT_EQ(out.message.has_value(), f.finds_keyframe);
    EXPECT_TRUE(PointsLive());
    // Start lies half of size 50 to the left of the centre: 100 - 25 = 75. It is checked only
    // where a conversion is due.
    if (!f.finds_keyframe) ExpectPoint(PointAt(PARAM_START), 75, 100, "start");
    EXPECT_EQ(host->references().Live(pilo::RefKind::Effect), 0);
    EXPECT_EQ(host->references().Live(pilo::RefKind::Stream), 0);
}

using pilo::FaultMode;
INSTANTIATE_TEST_SUITE_P(
    HostFaults, KeyframeQueryTest,
    ::testing::Values(
        QueryFault{"KeyframeSuite", "suite:AEGP Keyframe Suite", 0, FaultMode::ErrorCode, false},
        QueryFault{"KeyframeSuiteNull", "suite:AEGP Keyframe Suite", 0, FaultMode::NoResult, false},
        QueryFault{"StreamSuite", "suite:AEGP Stream Suite", 0, FaultMode::ErrorCode, false},
        QueryFault{"PFInterfaceSuite", "suite:AEGP PF Interface Suite", 0, FaultMode::ErrorCode, false},
        QueryFault{"EffectSuite", "suite:AEGP Effect Suite", 0, FaultMode::ErrorCode, false},
        QueryFault{"EffectRef", "cb:AEGP_GetNewEffectForEffect", 1, FaultMode::NoResult, false},
        QueryFault{"EveryStreamRef", "cb:AEGP_GetNewEffectStreamByIndex", 0, FaultMode::NoResult, false},
        QueryFault{"CountFails", "cb:AEGP_GetStreamNumKFs", 0, FaultMode::ErrorCode, false},
        // A missing stream for "Gradient Start" still lets "Gradient End" be asked.
        QueryFault{"StartStreamRef", "cb:AEGP_GetNewEffectStreamByIndex", 1, FaultMode::NoResult, true}),
    [](const auto& info) { return std::string(info.param.what); });

// Each coordinate is limited on its own: x runs out of range to both sides while y keeps its exact
// 100.
TEST_F(CoordModeTest, FarPointsAreClampedToTheFixedPointRange)
{
    // End lies 45000 pixels right and start 45000 pixels left of the origin: beyond ±32768.
    PlaceByCenter(0, 100, 90, 90000);
    user->Edit(PARAM_COORD_MODE, PopupValue(COORD_MODE_TWO_POINTS));
    // INT_MIN is -32768 in 16.16, and INT_MAX is 1/65536 below 32768.
    EXPECT_EQ(PointAt(PARAM_START).x, INT_MIN);
    EXPECT_EQ(PointAt(PARAM_END).x, INT_MAX);
    EXPECT_EQ(PointAt(PARAM_END).y, Fix(100));

    // A size the host let through as NaN gives no position at all; it is stored as the origin.
    Store(PARAM_COORD_MODE, PopupValue(COORD_MODE_SIZE_ANGLE));
    // The first half of the test left the points in use. Without this reset the next edit would
    // not change the mode in effect, and nothing would be converted.
    Store(PARAM_POINTS_LIVE, CheckboxValue(false));
    PlaceByCenter(30, 40, 45, std::nan(""));
    user->Edit(PARAM_COORD_MODE, PopupValue(COORD_MODE_TWO_POINTS));
    ExpectPoint(PointAt(PARAM_START), 0, 0, "start");
    ExpectPoint(PointAt(PARAM_END), 0, 0, "end");
}

// The colour's own alpha travels with it, apart from the opacity parameter. The four channels of
// the end colour all differ, so a mixed-up channel would show.
TEST_F(CoordModeTest, SwapExchangesColoursWithTheirOpacities)
{
    Store(PARAM_START_COLOR, ColorValue(255, 255, 255, 255));
    Store(PARAM_START_OPACITY, FloatValue(100));
    Store(PARAM_END_COLOR, ColorValue(128, 0, 10, 20));
    Store(PARAM_END_OPACITY, FloatValue(40));

    const pilo::EditOutcome out = user->Press(PARAM_SWAP);
    EXPECT_EQ(out.err, PF_Err_NONE);
    EXPECT_EQ(out.out_flags, 0);
    EXPECT_FALSE(out.message);
    EXPECT_EQ(out.changed,
              (std::vector<int>{PARAM_START_COLOR, PARAM_START_OPACITY, PARAM_END_COLOR, PARAM_END_OPACITY}));
    const PF_Pixel start = Value(PARAM_START_COLOR).u.cd.value, end = Value(PARAM_END_COLOR).u.cd.value;
    EXPECT_EQ((std::vector<int>{start.alpha, start.red, start.green, start.blue}), (std::vector<int>{128, 0, 10, 20}));
    EXPECT_EQ((std::vector<int>{end.alpha, end.red, end.green, end.blue}), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(Value(PARAM_START_OPACITY).u.fs_d.value, 40.0);
    EXPECT_EQ(Value(PARAM_END_OPACITY).u.fs_d.value, 100.0);
}

// The stop count includes Start and End, so a count of 5 puts stops 2 to 4 between them. Stops 2
// and 4 trade places, and stop 3 is its own partner.
TEST_F(CoordModeTest, SwapReversesEveryStopInUse)
{
    // Five stops: Start, Stop 2 .. Stop 4, End; Stop 5, beyond the count, stays as it is.
    Store(PARAM_STOP_COUNT, MakeValue([](ValueOf& d) { d.SetSlider(0, 5); }));
    struct StopValues {
        int stop;
        A_u_char red;
        double opacity, position;
    };
    // Red identifies each stop. The middle position is 45.5 rather than 50, because 50 would
    // mirror onto itself and hide a missing reflection.
    const StopValues before[] = {{2, 10, 90, 20}, {3, 30, 70, 45.5}, {4, 40, 60, 75}, {5, 50, 50, 33}};
    // Takes a reference to an array of exactly four, so it accepts both `before` and a braced list
    // written at the call.
    const auto expect_stops = [&](const StopValues(&values)[4]) {
        for (const StopValues& s : values) {
            SCOPED_TRACE(s.stop);
            EXPECT_EQ(Value(StopColorParam(s.stop)).u.cd.value.red, s.red);
            EXPECT_EQ(Value(StopOpacityParam(s.stop)).u.fs_d.value, s.opacity);
            EXPECT_EQ(Value(StopPositionParam(s.stop)).u.fs_d.value, s.position);
        }
    };
    for (const auto& s : before) {
        Store(StopColorParam(s.stop), ColorValue(255, s.red, 0, 0));
        Store(StopOpacityParam(s.stop), FloatValue(s.opacity));
        Store(StopPositionParam(s.stop), FloatValue(s.position));
    }
    Store(PARAM_START_COLOR, ColorValue(255, 1, 0, 0));
    Store(PARAM_END_COLOR, ColorValue(255, 255, 0, 0));

    const pilo::EditOutcome out = user->Press(PARAM_SWAP);
    EXPECT_EQ(out.err, PF_Err_NONE);
    EXPECT_EQ(out.out_flags, 0);
    std::vector<int> changed = {PARAM_START_COLOR, PARAM_START_OPACITY, PARAM_END_COLOR, PARAM_END_OPACITY};
    // Positions become 100 - 75 = 25 for stop 2 and 100 - 20 = 80 for stop 4. Stop 3 would take
    // its own colour and opacity, so only its position is written.
    for (int k : {2, 4}) changed.insert(changed.end(), {StopColorParam(k), StopOpacityParam(k), StopPositionParam(k)});
    changed.push_back(StopPositionParam(3));
    // The outcome is expected in ascending parameter order, and comparing vectors depends on
    // order, while the list above was built stop by stop.
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ(out.changed, changed);

    EXPECT_EQ(Value(PARAM_START_COLOR).u.cd.value.red, 255);
    EXPECT_EQ(Value(PARAM_END_COLOR).u.cd.value.red, 1);
    // Stop k takes stop (6 - k)'s colour and opacity at 100 - its position; the middle one is mirrored.
    expect_stops({{2, 40, 60, 25}, {3, 30, 70, 54.5}, {4, 10, 90, 80}, {5, 50, 50, 33}});

    // A second swap gives the gradient back as it was.
    user->Press(PARAM_SWAP);
    expect_stops(before);
    EXPECT_EQ(Value(PARAM_START_COLOR).u.cd.value.red, 1);
}

// At 1.0 the opacity between the keys 100 and 0 is 50. The swap gives End that 50 and Start the
// 40, which is stored as a third key, leaving the key at 2.0 alone. End was not animated and gains
// no keyframe.
TEST_F(CoordModeTest, AnAnimatedValueTheEffectChangesBecomesAKeyframeAtTheCurrentTime)
{
    Key(PARAM_START_OPACITY, 0.0, FloatValue(100));
    Key(PARAM_START_OPACITY, 2.0, FloatValue(0));
    Store(PARAM_END_OPACITY, FloatValue(40));
    host->SetTime(1.0);
    user->Press(PARAM_SWAP);
    EXPECT_EQ(host->params().KeyframeCount(PARAM_START_OPACITY), 3);
    EXPECT_EQ(Value(PARAM_START_OPACITY).u.fs_d.value, 40.0);
    EXPECT_EQ(host->params().ValueAt(PARAM_START_OPACITY, 2.0).u.fs_d.value, 0.0);
    EXPECT_EQ(host->params().KeyframeCount(PARAM_END_OPACITY), 0);
    EXPECT_EQ(Value(PARAM_END_OPACITY).u.fs_d.value, 50.0);
}

TEST_F(CoordModeTest, OtherSupervisedControlsChangeNothing)
{
    PlaceByCenter(100, 100, 90, 50);
    using Change = std::pair<int, PF_ParamDef>;
    for (auto [index, value] : {Change{PARAM_BLEND_MODE, PopupValue(26)}, Change{PARAM_DITHER, CheckboxValue(true)}}) {
        // Taken anew for each edit, so the value changed by the first edit counts as unchanged
        // during the second.
        const pilo::ParamSnapshot before = host->Snapshot(0);
        const pilo::EditOutcome out = user->Edit(index, value);
        EXPECT_EQ(out.err, PF_Err_NONE);
        EXPECT_EQ(out.out_flags, 0);
        EXPECT_TRUE(out.changed.empty());
        const pilo::ParamSnapshot after = host->Snapshot(0);
        for (int i = 0; i < host->params().size(); ++i) {
            // The edited parameter is the one value that is meant to differ.
            if (i == index) continue;
            EXPECT_EQ(std::memcmp(&before.values[i].u, &after.values[i].u, sizeof(PF_ParamDefUnion)), 0)
                << host->params().at(i).name;
        }
    }
    // The edits still refreshed the controls: the seed applies now.
    EXPECT_TRUE(user->Control(PARAM_DITHER_SEED).enabled);
}

}  // namespace
