// Numbers as text, one function per form, and what 16.16 fixed point (points and angles) holds.
#pragma once

#include <string>

namespace pilo {

// A number as messages and descriptions show it: ten significant digits ("%.10g").
std::string MessageNumber(double value);
// Seventeen significant digits ("%.17g"): the text reads back as the same double, whatever it is.
std::string ExactNumber(double value);
// The shortest text that reads back as the same double ("0" should it not print).
std::string ShortestNumber(double value);

// Whether 16.16 fixed point holds `value` as RoundToFixed rounds it, unsaturated.
bool FixedHolds(double value);

}  // namespace pilo
