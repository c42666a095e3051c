// Numbers as the tools write them into text files.
#pragma once

#include <charconv>
#include <string>
#include <system_error>

namespace pilo::cli {

// The shortest text that reads back as the same double.
inline std::string ShortestNumber(double value)
{
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc{} ? std::string(text, end) : "0";
}

}  // namespace pilo::cli
