/*
 * Trims, compares, filters and joins text, returning new values and leaving the caller's own
 * unchanged.
 */
#include "base/text.h"

#include <algorithm>
#include <cctype>

namespace pilo {

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) return "";
    // A non-blank exists here, so the second search succeeds: " ab " has first 1 and last 2,
    // length 2.
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::string Lowercase(std::string text)
{
    // Taken as unsigned char because tolower is undefined for negative values other than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b)
{
    // Sizes are compared first, since this form of std::equal would read past a shorter `b`.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool IsChoiceSeparator(std::string_view choice)
{
    return choice == "(-";
}

std::vector<std::string> ListedChoices(const std::vector<std::string>& choices)
{
    std::vector<std::string> out;
    for (const std::string& choice : choices)
        if (!IsChoiceSeparator(choice)) out.push_back(choice);
    return out;
}

std::string Joined(const std::vector<std::string>& items, std::string_view between)
{
    std::string out;
    for (const std::string& item : items) {
        // Compares addresses, not text, so a later item equal to the first still gets its
        // separator.
        if (&item != &items.front()) out += between;
        out += item;
    }
    return out;
}

std::string Excerpt(const std::string& text)
{
    constexpr size_t kShown = 80;
    // Up to 160 bytes stay whole; 161 become the first 80 and the length.
    if (text.size() <= 2 * kShown) return text;
    return text.substr(0, kShown) + "... (" + std::to_string(text.size()) + " characters)";
}

}  // namespace pilo
