// Parameter values as a user types and reads them: popups by choice text, points as "x,y" in layer pixels,
// angles in degrees, colours as #RRGGBB, checkboxes on/off, numbers as numbers.
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "base/numbers.h"
#include "common/numeric.h"
#include "core/param_store.h"

namespace pilo {

// Parses `text` as a value of the entry's type; throws std::invalid_argument with a message that says what
// is valid (the choices of a popup, the form of a point, ...).
PF_ParamDef ParseParamValue(const ParamEntry& entry, const std::string& text);
// The value as text the parser reads back: popups by choice, points and angles as the shortest decimals that
// give the same 16.16 value, colours #RRGGBB.
std::string FormatParamValue(const ParamEntry& entry, const PF_ParamDef& value);
// The value as JSON: points [x, y], angles in degrees, colours "#RRGGBB", popups their choice text,
// checkboxes true/false, numbers as numbers, anything without a value null.
nlohmann::ordered_json ParamValueJson(const ParamEntry& entry, const PF_ParamDef& value);
std::string ParamTypeName(PF_ParamType type);
// The definition with its default copied into the value (point defaults stay percentages, so points are left).
PF_ParamDef WithDefaultValue(const PF_ParamDef& def);

// How a number typed as text reads: decimal only (no hexadecimal), surrounding blanks and one leading '+'
// allowed. "inf" and "nan" read as not finite; a decimal beyond what the type holds (1e309, 1e-400, a
// whole number past 64 bits) as out of range.
enum class NumberText { kOk, kNotANumber, kNotFinite, kOutOfRange };
// Text as a message quotes it, a long one by its start and length (a number as a message shows it:
// MessageNumber).
std::string QuotedText(const std::string& text);

NumberText ReadNumber(const std::string& text, double& value);
NumberText ReadWholeNumber(const std::string& text, long long& value);
// "is not a number", "is not a finite number", "is out of range" (empty for kOk).
std::string NumberTextProblem(NumberText reading);

// Parses a finite decimal number, surrounding blanks allowed; false for anything else.
bool ParseFiniteNumber(const std::string& text, double& value);
// Parses a whole decimal number that fits a long, surrounding blanks allowed; false for anything else.
bool ParseWholeNumber(const std::string& text, long& value);
// Parses '#RRGGBB' or '#RRGGBBAA' (alpha 255 when absent); false when the text is neither.
bool ParseHexColor(const std::string& text, PF_Pixel& color);

}  // namespace pilo
