// The shared floor: the edges where a slip would change a message, a saved value or a report.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "base/numbers.h"
#include "base/report_once.h"
#include "base/text.h"

namespace {

TEST(FixedHoldsTest, EndsOfSixteenSixteen)
{
    // A power of two, so the sums and halves below are exact doubles and land on the intended side
    // of each edge: 32768 - one / 2 is 2147483647.5 steps.
    const double one = 1.0 / 65536;  // one step of the fixed point
    struct Case {
        double value;
        bool holds;
    };
    const Case cases[] = {
        {0, true},
        {32767.99998, true},              // the largest value shown, as messages state it
        {32768 - one, true},              // 2147483647 / 65536
        {32768 - one / 2, false},         // rounds up to 2^31
        {32768, false},
        {-32768, true},                   // -2^31 itself
        {-32768 - one / 2, true},         // halves round upwards, back onto -2^31
        {-32768 - one, false},
        {std::numeric_limits<double>::infinity(), false},
        {std::numeric_limits<double>::quiet_NaN(), false},
    };
    // Seventeen digits in the failure text, since a stream's usual six would print 32768 for
    // several of these neighbours.
    for (const Case& c : cases) EXPECT_EQ(pilo::FixedHolds(c.value), c.holds) << pilo::ExactNumber(c.value);
}

TEST(NumberTextTest, EachFormItsOwnDigits)
{
    struct Case {
        double value;
        const char* message;   // ten significant digits
        const char* exact;     // seventeen
        const char* shortest;  // the shortest that reads back
    };
    // 0.1 + 0.2 is not the double nearest to 0.3, so its shortest form needs all seventeen digits,
    // while 0.1 reads back from one.
    const Case cases[] = {
        {0.5, "0.5", "0.5", "0.5"},
        {0.1 + 0.2, "0.3", "0.30000000000000004", "0.30000000000000004"},
        {0.1, "0.1", "0.10000000000000001", "0.1"},
        {-9999, "-9999", "-9999", "-9999"},
        {1e21, "1e+21", "1e+21", "1e+21"},
        {32767.99998, "32767.99998", "32767.999980000001", "32767.99998"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pilo::MessageNumber(c.value), c.message);
        EXPECT_EQ(pilo::ExactNumber(c.value), c.exact);
        EXPECT_EQ(pilo::ShortestNumber(c.value), c.shortest);
        // Compared without tolerance: both forms must give back the same double. The message form
        // is left out, as ten digits cannot promise that: "0.3" does not read back as 0.1 + 0.2.
        EXPECT_EQ(std::stod(pilo::ExactNumber(c.value)), c.value);
        EXPECT_EQ(std::stod(pilo::ShortestNumber(c.value)), c.value);
    }
}

TEST(TextTest, TrimCaseAndChoices)
{
    EXPECT_EQ(pilo::Trim(" \t a b\t "), "a b");
    EXPECT_EQ(pilo::Trim(" \t "), "");
    EXPECT_EQ(pilo::Trim("\r\n\vx y\f\n"), "x y");  // a line's end is a blank as a tab is
    // The length keeps the zero byte in the string, where the plain constructor would stop at it;
    // Trim must not take it for a blank.
    EXPECT_EQ(pilo::Trim(std::string("x\0", 2)), std::string("x\0", 2));
    EXPECT_EQ(pilo::Lowercase("Linear RGB"), "linear rgb");
    EXPECT_TRUE(pilo::SameTextIgnoringCase("HSV CW", "hsv cw"));
    EXPECT_FALSE(pilo::SameTextIgnoringCase("HSV CW", "HSV CCW"));
    EXPECT_FALSE(pilo::SameTextIgnoringCase("Lab", "Lab "));

    // Dropping separators shifts places: Dither is the sixth entry here but the fourth listed
    // choice.
    const std::vector<std::string> popup = {"Normal", "(-", "Add", "Multiply", "(-", "Dither"};
    EXPECT_TRUE(pilo::IsChoiceSeparator(popup[1]));
    EXPECT_FALSE(pilo::IsChoiceSeparator("(-)"));
    EXPECT_EQ(pilo::ListedChoices(popup), (std::vector<std::string>{"Normal", "Add", "Multiply", "Dither"}));
    EXPECT_EQ(pilo::Joined(pilo::ListedChoices(popup), ", "), "Normal, Add, Multiply, Dither");
    EXPECT_EQ(pilo::Joined({}, ";"), "");
    EXPECT_EQ(pilo::Joined({"", "a"}, ";"), ";a");
}

TEST(FirstReportTest, OneClaimAmongThreads)
{
    pilo::FirstReport report;
    // One counter per thread, sized beforehand, so the threads share nothing but the report.
    std::vector<int> claimed(8, 0);
    {
        // A jthread joins when destroyed, so the block's end waits for all eight before the
        // counters are read.
        std::vector<std::jthread> threads;
        for (size_t i = 0; i < claimed.size(); ++i)
            threads.emplace_back([&, i] {
                for (int k = 0; k < 1000; ++k) claimed[i] += report.Claim() ? 1 : 0;
            });
    }
    int total = 0;
    for (const int n : claimed) total += n;
    EXPECT_EQ(total, 1);
    EXPECT_FALSE(report.Claim());
}

}  // namespace
