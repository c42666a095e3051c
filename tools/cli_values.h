// Values typed on the command line, checked before anything is made from them: numbers of the tool's own
// options (with short messages), control values against what the effect declared, times against what
// the host's time representation holds.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "core/host.h"

namespace pilo::cli {

// Option checks whose messages CLI11 prints as "--name: MESSAGE".
CLI::Validator WholeNumber(long min, long max);
CLI::Validator GreaterThanZero();
CLI::Validator FiniteNumber();
CLI::Validator OneOf(std::vector<std::string> choices);

// A control's value from the text after '=': popups by choice or number, points 'x,y' in layer pixels or
// 'x%,y%' of the layer, colours '#RRGGBB', numbers within the control's valid range. `shown` is the
// argument as the user typed it, for messages. Throws UsageError.
PF_ParamDef ParseControlValue(const Host& host, int index, const std::string& value, const std::string& shown);

// Throws UsageError unless `seconds` is finite and within the host's time representation.
void CheckTime(const Host& host, double seconds, const std::string& what);

}  // namespace pilo::cli
