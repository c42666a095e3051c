// Values typed on the command line, checked before anything is made from them: numbers of the tool's own
// options (with short messages), control values against what the effect declared, times against what
// the host's time representation holds.
#pragma once

#include <optional>
#include <string>
#include <utility>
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

// The width ÷ height of a pixel as 'N:D' (or 'N/D', or 'N' for N:1), whole numbers 1..65535, as video profiles
// give it: 4:3 for HDV's 1440x1080. UsageError otherwise.
PF_RationalScale ParsePixelAspect(const std::string& text);

// A frame range "A-B" or a single frame "A" of whole numbers from 0 up; UsageError otherwise.
std::pair<long long, long long> ParseFrames(const std::string& text);
// The output name of frame `frame`: in the file's own name (never its folders) the first printf-style
// %d / %0Nd, or run of N '#' (N digits, as in f_####.png), replaced; nothing when the name holds neither.
std::optional<std::string> FramePath(const std::string& pattern, long long frame);
// The number of the frame showing at `seconds` at `fps` frames a second; UsageError naming `what` when it
// does not fit 64 bits.
long long FrameNumber(double seconds, double fps, const std::string& what);

// Throws UsageError unless `seconds` is finite and within the host's time representation.
void CheckTime(const Host& host, double seconds, const std::string& what);

}  // namespace pilo::cli
