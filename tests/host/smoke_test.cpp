/*
 * Checks that setup leaves the host with the full parameter list, match name and version, and that
 * the about command answers.
 */
#include "host_fixture.h"
#include "params.h"

TEST_F(HostTest, SetupDeclaresEveryControl)
{
    EXPECT_EQ(host->params().size(), PARAM_COUNT);
    EXPECT_EQ(host->registration().match_name, "Pilo_Gradient");
    EXPECT_EQ(host->effect_version(), 0x80601u);
    PF_OutData out{};
    EXPECT_EQ(host->Send(PF_Cmd_ABOUT, out), PF_Err_NONE);
    EXPECT_NE(std::string(out.return_msg).find("v1.0.0"), std::string::npos);
}
