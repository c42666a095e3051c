// A reference host over the built module, set up as a new effect instance.
#pragma once

#include <gtest/gtest.h>

#include "core/host.h"

class HostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = std::make_unique<pilo::Host>(PILO_MODULE_PATH);
        ASSERT_EQ(host->Setup(), PF_Err_NONE);
        host->balance().Reset();
    }
    void TearDown() override
    {
        if (host) {
            EXPECT_TRUE(host->balance().Clean()) << host->balance().Report();
        }
    }
    std::unique_ptr<pilo::Host> host;
};
