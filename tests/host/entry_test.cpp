// Registration, dispatch and the small commands, observed as a host sees them.
#include <cmath>
#include <cstring>
#include <limits>

#include "common/params.h"
#include "host_fixture.h"

using pilo::FaultMode;

// Sends commands to the effect through the simulated host and compares what comes back with exact
// expectations. Most tests follow one pattern: prepare the output structure or inject a fault,
// send one command, then check the returned error, the fields written and, where it matters, the
// suites or parameters still held. Output is often filled beforehand, so that an unwanted write
// shows as well as a missing one.
TEST_F(HostTest, RegistrationNamesTheEffect)
{
    const pilo::Registration& reg = host->registration();
    EXPECT_EQ(reg.result, PF_Err_NONE);
    EXPECT_EQ(reg.calls, 1);
    EXPECT_EQ(reg.name, "Pilo Gradient");
    EXPECT_EQ(reg.match_name, "Pilo_Gradient");
    EXPECT_EQ(reg.category, "pilo-gradient.example");
    EXPECT_EQ(reg.entry_point, "EffectMain");
    EXPECT_EQ(reg.kind, 0x65464B54);
    EXPECT_EQ(reg.api_version, 13);
    EXPECT_EQ(reg.api_sub_version, 29);
    EXPECT_EQ(reg.reserved_info, 8);
    EXPECT_EQ(reg.support_url, "");
}

// The host's own error has to come back unchanged, and the count of 1 shows that a failed
// registration is not tried again.
TEST_F(HostTest, RegistrationReturnsTheCallbacksResult)
{
    host->faults().FailCall("cb:registration", 0, PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(host->Register(), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(host->registration().calls, 1);
}

TEST_F(HostTest, UnlistedCommandsChangeNothing)
{
    for (PF_Cmd cmd : {2u, 3u, 5u, 6u, 7u, 8u, 9u, 10u, 12u, 16u, 17u, 19u, 20u, 21u, 22u, 25u, 1000u}) {
        PF_OutData out;
        // A non-zero fill makes even a write of zeros visible, so the comparison below catches a
        // command that merely clears the structure.
        std::memset(&out, 0xA5, sizeof out);
        PF_OutData before = out;
        EXPECT_EQ(host->Send(cmd, out), PF_Err_NONE) << "command " << cmd;
        EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0) << "command " << cmd;
    }
}

TEST_F(HostTest, GlobalSetupWritesVersionAndFlagsOnly)
{
    PF_OutData out;
    std::memset(&out, 0x5A, sizeof out);
    PF_OutData expected = out;
    // The three fields must be assigned outright: combining the flags with the 0x5A fill by OR
    // would leave extra bits set, and the comparison of the whole structure would fail.
    expected.my_version = 0x80601;
    expected.out_flags = 0x4008004;
    expected.out_flags2 = 0x8001409;
    ASSERT_EQ(host->Send(PF_Cmd_GLOBAL_SETUP, out), PF_Err_NONE);
    EXPECT_EQ(std::memcmp(&out, &expected, sizeof out), 0);
    EXPECT_FALSE(out.out_flags & PF_OutFlag_DEEP_COLOR_AWARE);
}

TEST_F(HostTest, AboutShowsVersionThenDescription)
{
    PF_OutData out{};
    ASSERT_EQ(host->Send(PF_Cmd_ABOUT, out), PF_Err_NONE);
    EXPECT_STREQ(out.return_msg,
                 "Pilo Gradient v1.0.0 - pilo-gradient.example\r"
                 "Shaped gradient generator: Linear / Ellipse / Rectangle / Polygon / Angular.");
    EXPECT_EQ(host->balance().Acquired(pilo::kSuite), 1);
}

// The host's code 7 is not passed on; a suite that reports an error and one that yields no pointer
// end in the same result.
TEST_F(HostTest, AboutWithoutAnsiSuiteFailsAndLeavesMessage)
{
    for (FaultMode mode : {FaultMode::ErrorCode, FaultMode::NoResult}) {
        // Removes the fault of the previous round, so that each mode is tested alone.
        host->faults().Clear();
        host->faults().FailCall("suite:PF ANSI Suite", 0, 7, mode);
        PF_OutData out{};
        std::strcpy(out.return_msg, "unchanged");
        EXPECT_EQ(host->Send(PF_Cmd_ABOUT, out), PF_Err_BAD_CALLBACK_PARAM);
        EXPECT_STREQ(out.return_msg, "unchanged");
    }
}

// An exception thrown inside a host callback must not leave the entry point. It becomes an error
// code, and the suite acquired before the throw is still released.
TEST_F(HostTest, ForeignExceptionBecomesInternalErrorWithSuitesReleased)
{
    host->faults().FailCall("cb:ansi.sprintf", 0, 0, FaultMode::Throw);
    PF_OutData out{};
    EXPECT_EQ(host->Send(PF_Cmd_ABOUT, out), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(host->balance().Outstanding(pilo::kSuite), 0);
}

TEST_F(HostTest, NullBasicSuiteIsAMissingSuite)
{
    PF_InData in = host->MakeInData();
    in.pica_basicP = nullptr;
    PF_OutData out{};
    EXPECT_EQ(host->Call(PF_Cmd_ABOUT, in, out, nullptr, nullptr, nullptr), PF_Err_BAD_CALLBACK_PARAM);
}

TEST_F(HostTest, DynamicFlagsFollowSpeedAtCurrentTime)
{
    struct Case {
        double speed;
        bool varies;
    };
    // The test is for exactly zero, with no threshold: -0.0 equals zero and does not vary, while
    // 1e-300 does, and NaN counts as varying because it compares unequal to zero.
    const Case cases[] = {
        {0.0, false},
        {-0.0, false},
        {1e-300, true},
        {-2.5, true},
        {std::numeric_limits<double>::quiet_NaN(), true},
    };
    for (const Case& c : cases) {
        // Starting with the flag both clear and set shows that it is actively cleared at speed
        // zero, and that unrelated bits are preserved.
        for (PF_OutFlags before : {PF_OutFlags{0}, PF_OutFlags{PF_OutFlag_NON_PARAM_VARY | PF_OutFlag_CUSTOM_UI}}) {
            PF_ParamDef speed = host->params().at(PARAM_SPEED).def;
            speed.u.fs_d.value = c.speed;
            host->params().SetValue(PARAM_SPEED, speed);
            PF_OutData out{};
            out.out_flags = before;
            ASSERT_EQ(host->Send(PF_Cmd_QUERY_DYNAMIC_FLAGS, out), PF_Err_NONE);
            EXPECT_EQ((out.out_flags & PF_OutFlag_NON_PARAM_VARY) != 0, c.varies) << "speed " << c.speed;
            EXPECT_EQ(out.out_flags & ~PF_OutFlag_NON_PARAM_VARY, before & ~PF_OutFlag_NON_PARAM_VARY);
        }
    }
}

// At 0.5 both neighbouring keys are 0, so the flag stays clear although the speed rises later. At
// 1.5 the value lies between 0 and 3 and sets it.
TEST_F(HostTest, DynamicFlagsReadOnlyTheCurrentTime)
{
    PF_ParamDef speed = host->params().at(PARAM_SPEED).def;
    speed.u.fs_d.value = 0;
    host->params().SetKeyframe(PARAM_SPEED, 0.0, speed);
    host->params().SetKeyframe(PARAM_SPEED, 1.0, speed);
    speed.u.fs_d.value = 3;
    host->params().SetKeyframe(PARAM_SPEED, 2.0, speed);
    PF_OutData out{};
    host->SetTime(0.5);
    ASSERT_EQ(host->Send(PF_Cmd_QUERY_DYNAMIC_FLAGS, out), PF_Err_NONE);
    EXPECT_FALSE(out.out_flags & PF_OutFlag_NON_PARAM_VARY);
    host->SetTime(1.5);
    ASSERT_EQ(host->Send(PF_Cmd_QUERY_DYNAMIC_FLAGS, out), PF_Err_NONE);
    EXPECT_TRUE(out.out_flags & PF_OutFlag_NON_PARAM_VARY);
}

// With the speed unknown, the frame is reported as varying. A parameter that was not checked out
// must not be checked in.
TEST_F(HostTest, DynamicFlagsWithFailedCheckoutSetTheFlagAndSkipCheckin)
{
    host->faults().FailCall("cb:checkout_param", 0, PF_Err_OUT_OF_MEMORY);
    host->faults().StartRecording();
    PF_OutData out{};
    EXPECT_EQ(host->Send(PF_Cmd_QUERY_DYNAMIC_FLAGS, out), PF_Err_OUT_OF_MEMORY);
    EXPECT_TRUE(out.out_flags & PF_OutFlag_NON_PARAM_VARY);
    for (const auto& call : host->faults().StopRecording()) EXPECT_NE(call.site, "cb:checkin_param");
}

// The speed was already read when the check-in fails, so the flag is still decided by it while the
// error is returned.
TEST_F(HostTest, DynamicFlagsReturnTheCheckinResult)
{
    host->faults().FailCall("cb:checkin_param", 0, PF_Err_INVALID_INDEX);
    PF_OutData out{};
    EXPECT_EQ(host->Send(PF_Cmd_QUERY_DYNAMIC_FLAGS, out), PF_Err_INVALID_INDEX);
    EXPECT_FALSE(out.out_flags & PF_OutFlag_NON_PARAM_VARY);
}
