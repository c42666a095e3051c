/*
 * Formats doubles as text and tests the 16.16 range on the rounded value.
 */
#include "base/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "common/numeric.h"

namespace pilo {

namespace {

std::string Printed(const char* format, double value)
{
    // The longest "%.17g" text, such as -1.7976931348623157e+308, takes 24 characters and a
    // terminator.
    char text[40];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

std::string MessageNumber(double value)
{
    return Printed("%.10g", value);
}

std::string ExactNumber(double value)
{
    return Printed("%.17g", value);
}

std::string ShortestNumber(double value)
{
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc{} ? std::string(text, end) : "0";
}

bool FixedHolds(double value)
{
    // -32768 scales to exactly the lower bound and passes; 32768 gives 2147483648 and fails, as
    // does NaN.
    const double scaled = std::floor(value * kFixedOne + 0.5);
    return scaled >= -2147483648.0 && scaled <= 2147483647.0;
}

}  // namespace pilo
