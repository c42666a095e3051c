// Text as users type it and as lists show it: blanks trimmed, case set aside, a popup's choices without
// the separators between them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pilo {

// What counts as a blank around or between the parts of a value: C's white space (space, tab, newline,
// carriage return, vertical tab, form feed), so that a value typed, pasted or read from a file line reads
// the same.
inline constexpr const char* kBlanks = " \t\n\r\v\f";
// `text` without the blanks around it.
std::string Trim(const std::string& text);

// `text` in lower case (ASCII letters only).
std::string Lowercase(std::string text);
// Whether `a` and `b` are the same text but for the case of ASCII letters.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);

// A popup's entry that only draws a line between choices ("(-"); it keeps its place in the numbering.
bool IsChoiceSeparator(std::string_view choice);
// The choices a user can pick, in order, the separators left out.
std::vector<std::string> ListedChoices(const std::vector<std::string>& choices);
// The items one after another with `between` between each two.
std::string Joined(const std::vector<std::string>& items, std::string_view between);

// A text as a message quotes it: whole, or when long (a pasted file, a runaway script) its start and its length,
// so that a log line stays a line.
std::string Excerpt(const std::string& text);

}  // namespace pilo
