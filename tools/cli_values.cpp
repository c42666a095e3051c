/*
 * Turns text typed on the command line into checked numbers, control values, ratios, frame ranges
 * and file names. The four validators hand CLI11 a message, where an empty string means the text
 * is accepted. The parsing functions, FrameNumber and CheckTime throw UsageError instead, while
 * FramePath returns an empty optional when the name has no placeholder. The functions share no
 * state, so they can be called in any order.
 */
#include "cli_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "cli.h"
#include "params/control_text.h"
#include "params/param_text.h"

namespace pilo::cli {

CLI::Validator WholeNumber(long min, long max)
{
    // The bounds are captured by value because the validator outlives this call.
    return CLI::Validator(
        [min, max](std::string& text) -> std::string {
            long long value = 0;
            const NumberText reading = ReadWholeNumber(text, value);
            if (reading == NumberText::kNotANumber) return QuotedText(text) + " is not a whole number";
            // Text that is no number was answered above, so a reading other than kOk is reported
            // here as out of range, and value is not consulted for it.
            if (reading != NumberText::kOk || value < min || value > max)
                return QuotedText(text) + " is outside " + std::to_string(min) + ".." + std::to_string(max);
            return "";
        },
        std::to_string(min) + ".." + std::to_string(max));
}

CLI::Validator GreaterThanZero()
{
    return CLI::Validator(
        [](std::string& text) -> std::string {
            double value = 0;
            if (const NumberText reading = ReadNumber(text, value); reading != NumberText::kOk)
                return QuotedText(text) + " " + NumberTextProblem(reading);
            // Written as a negated comparison so that a NaN, which compares false with everything,
            // is refused as well.
            if (!(value > 0)) return "must be greater than 0";
            return "";
        },
        "> 0");
}

CLI::Validator FiniteNumber()
{
    return CLI::Validator(
        [](std::string& text) -> std::string {
            double value = 0;
            const NumberText reading = ReadNumber(text, value);
            return reading == NumberText::kOk ? "" : QuotedText(text) + " " + NumberTextProblem(reading);
        },
        "");
}

CLI::Validator OneOf(std::vector<std::string> choices)
{
    // Joined once and used twice: choices a and b give "a, b" in the error message and "{a, b}" as
    // the description. The match below is exact, letter case included.
    std::string listed;
    for (const auto& choice : choices) listed += (listed.empty() ? "" : ", ") + choice;
    return CLI::Validator(
        [choices, listed](std::string& text) -> std::string {
            for (const auto& choice : choices)
                if (text == choice) return "";
            return QuotedText(text) + " is not one of " + listed;
        },
        "{" + listed + "}");
}

PF_ParamDef ParseControlValue(const Host& host, int index, const std::string& value, const std::string& shown)
{
    try {
        return ParseControlText(host.params().at(index), value, host.width(), host.height(), shown);
    } catch (const std::invalid_argument& e) {
        // Only std::invalid_argument becomes a usage error; other exceptions pass through
        // unchanged.
        throw UsageError(e.what());
    }
}

namespace {

// A whole number of at most `most` digits at the start of `text`; `used` gets the digit count (0 if none).
long long LeadingNumber(const std::string& text, size_t& used, size_t most = 18)
{
    used = 0;
    long long value = 0;
    // Reading stops at `most` digits even when more follow, which keeps value from overflowing.
    // Callers must compare `used` with the text's length to notice a rest.
    while (used < text.size() && used < most && text[used] >= '0' && text[used] <= '9')
        value = value * 10 + (text[used++] - '0');
    return value;
}

}  // namespace

PF_RationalScale ParsePixelAspect(const std::string& text)
{
    const size_t split = text.find_first_of(":/");
    const std::string num = text.substr(0, split);
    // Without a separator the whole text is the numerator, so "2" is read as 2:1.
    const std::string den = split == std::string::npos ? "1" : text.substr(split + 1);
    long long n = 0, d = 0;
    // The range tests come after both readings in the chain, so n and d are compared only once
    // they hold numbers. The upper bound also makes the casts below lossless.
    if (ReadWholeNumber(num, n) != NumberText::kOk || ReadWholeNumber(den, d) != NumberText::kOk || n < 1 ||
        n > 65535 || d < 1 || d > 65535)
        throw UsageError("--pixel-aspect: " + QuotedText(text) +
                         " is not a ratio N:D of whole numbers 1..65535 (such as 4:3)");
    return {static_cast<A_long>(n), static_cast<A_u_long>(d)};
}

std::pair<long long, long long> ParseFrames(const std::string& text)
{
    size_t used = 0;
    const long long first = LeadingNumber(text, used);
    long long last = first;
    bool ok = used > 0;
    // For "10-20" the first number uses 2 characters, the dash 1 and the second number 2, which
    // adds up to the length of 5. "5-" fails because no digit follows the dash, and a lone "7"
    // skips this block with last equal to first.
    if (ok && used < text.size()) {
        size_t more = 0;
        ok = text[used] == '-';
        if (ok) last = LeadingNumber(text.substr(used + 1), more);
        ok = ok && more > 0 && used + 1 + more == text.size();
    }
    if (!ok) {
        // Eighteen digits always fit 64 bits; more are refused rather than cut.
        const bool digits = !text.empty() && text.find_first_not_of("0123456789-") == std::string::npos;
        throw UsageError(digits && text.size() > 18 ? "--frames '" + text + "': frame numbers have at most 18 digits"
                                                    : "--frames expects 'A-B', got '" + text + "'");
    }
    if (last < first) throw UsageError("--frames: the last frame comes before the first in '" + text + "'");
    return {first, last};
}

std::optional<std::string> FramePath(const std::string& pattern, long long frame)
{
    const auto digits = [frame](size_t width) {
        char text[48];
        // Pads with zeros but never cuts: frame 7 at width 4 gives 0007, and frame 12345 stays
        // 12345. The cap of 20, the longest a 64-bit number gets with its sign, keeps the text
        // inside the buffer.
        std::snprintf(text, sizeof text, "%0*lld", static_cast<int>(std::min<size_t>(width, 20)), frame);
        return std::string(text);
    };
    const size_t slash = pattern.rfind('/');
    for (size_t at = slash == std::string::npos ? 0 : slash + 1; at < pattern.size(); ++at) {
        if (pattern[at] == '#') {
            size_t end = at;
            while (end < pattern.size() && pattern[end] == '#') ++end;
            return pattern.substr(0, at) + digits(end - at) + pattern.substr(end);
        }
        if (pattern[at] != '%') continue;
        size_t end = at + 1;
        size_t width = 0;
        // A width counts only after a zero: "%04d" gives width 4 and moves end to the 'd', while
        // "%5d" and "%0d" are no placeholders and the scan goes on. Nine digits at most keep the
        // width small enough for any size_t.
        if (end < pattern.size() && pattern[end] == '0') {
            size_t used = 0;
            width = static_cast<size_t>(LeadingNumber(pattern.substr(end + 1), used, 9));
            if (used == 0) continue;
            end += 1 + used;
        }
        if (end >= pattern.size() || pattern[end] != 'd') continue;
        return pattern.substr(0, at) + digits(width) + pattern.substr(end + 1);
    }
    return std::nullopt;
}

long long FrameNumber(double seconds, double fps, const std::string& what)
{
    // The small addition absorbs rounding in the product: 0.29 s at 100 fps computes to just under
    // 29 and would otherwise floor to frame 28.
    const double number = std::floor(seconds * fps + 1e-9);
    // Doubles below 2^63 in magnitude convert exactly.
    if (!(std::fabs(number) < 0x1p63))
        throw UsageError(what + ": the frame number " + MessageNumber(seconds * fps) + " does not fit in 64 bits");
    return static_cast<long long>(number);
}

void CheckTime(const Host& host, double seconds, const std::string& what)
{
    const PF_InData in = host.MakeInData();
    // Times are held as an A_long count of 1/time_scale seconds, so the largest count divided by
    // the scale is the longest time.
    const double limit = static_cast<double>(std::numeric_limits<A_long>::max()) / in.time_scale;
    // A NaN would pass the comparison below, so it has to be caught separately.
    if (!std::isfinite(seconds)) throw UsageError(what + " is not a finite time");
    if (std::fabs(seconds) > limit)
        throw UsageError(what + " is outside -" + MessageNumber(std::floor(limit)) + ".." + MessageNumber(std::floor(limit)) +
                         " seconds, the host's time range");
}

}  // namespace pilo::cli
