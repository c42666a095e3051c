// The frei0r plug-in's own cost per frame: f0r_update's work (RGBA in and out, the host's smart render around
// the effect) beside the effect's pixel worker, timed inside the host's iterate suite.
//   frei0r-overhead [--size WxH] [--frames N] [--params 'Name=value;...' in frei0r units]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/host.h"
#include "timed_iterate.h"
#include "instance.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}


// "Name=value" in frei0r units, as ffmpeg's filter string takes them.
void SetParam(pilo::frei0r::Instance& instance, const pilo::frei0r::SetUpEffect& effect, const std::string& item)
{
    // Splits at the first '=', so the value may hold further ones: "A=b=c" gives the name "A" and
    // the value "b=c".
    const auto eq = item.find('=');
    if (eq == std::string::npos) throw std::invalid_argument("expected Name=value, got '" + item + "'");
    const std::string name = item.substr(0, eq), value = item.substr(eq + 1);
    // The position in effect.params doubles as the index handed to Set; names must match exactly,
    // case and spaces included.
    for (size_t i = 0; i < effect.params.size(); ++i) {
        if (effect.params[i].name != name) continue;
        const int type = effect.params[i].type;
        if (type == F0R_PARAM_STRING) {
            // A frei0r string parameter is passed as the address of a char pointer, hence &text
            // below; value stays alive until Set returns.
            const char* text = value.c_str();
            instance.Set(static_cast<int>(i), &text);
        } else if (type == F0R_PARAM_DOUBLE || type == F0R_PARAM_BOOL) {
            // Both kinds travel as a double. For a checkbox "y" gives 1.0 and other text 0.0;
            // std::stod throws on text that starts with no number, which ends the run through
            // main's handler.
            const double number = type == F0R_PARAM_BOOL ? (value == "y" ? 1.0 : 0.0) : std::stod(value);
            instance.Set(static_cast<int>(i), &number);
        } else {
            throw std::invalid_argument("'" + name + "': only numbers, checkboxes and popups here");
        }
        return;
    }
    throw std::invalid_argument("no parameter '" + name + "'");
}

}  // namespace

int main(int argc, char** argv)
try {
    int width = 1920, height = 1080, frames = 100;
    std::string params;
    // Options come in pairs of name and value. A --size that doesn't yield both numbers, such as
    // "1280", falls through to the usage error.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i], value = argv[i + 1];
        if (option == "--size" && std::sscanf(value.c_str(), "%dx%d", &width, &height) == 2) continue;
        if (option == "--frames") {
            // atoi gives 0 for text without a number, which the range check below then rejects.
            frames = std::atoi(value.c_str());
            continue;
        }
        if (option == "--params") {
            params = value;
            continue;
        }
        throw std::invalid_argument("usage: frei0r-overhead [--size WxH] [--frames N] [--params 'Name=value;...']");
    }
    if (width < 1 || height < 1 || width > 16384 || height > 16384 || frames < 1)
        throw std::invalid_argument("size or frame count out of range");
    const auto effect = pilo::frei0r::SetUpFrei0rEffect();
    if (!effect) throw std::runtime_error("the effect could not be set up");
    pilo::frei0r::Instance instance(*effect, width, height);
    for (size_t at = 0; at < params.size();) {
        // Without a further ';' find returns npos, so min cuts the last item at the end of the
        // text, and at = end + 1 then ends the loop.
        const size_t end = std::min(params.find(';', at), params.size());
        std::string item = params.substr(at, end - at);
        // An item of blanks only is erased whole, since find_first_not_of returns npos; empty
        // items, as after a trailing ';', are thus skipped.
        item.erase(0, item.find_first_not_of(' '));
        if (!item.empty()) SetParam(instance, *effect, item);
        at = end + 1;
    }
    pilo::bench::TimedIterate8::Install(instance.host());

    std::vector<uint32_t> in(size_t(width) * height, 0xff996633u), out(in.size());
    instance.Update(0, in.data(), out.data());  // warm-up: threads started, pages touched
    // Drops the warm-up's worker time, so that the worker's sum and the clock started next cover
    // the same frames.
    pilo::bench::TimedIterate8::Reset();
    const auto start = Clock::now();
    for (int f = 0; f < frames; ++f) instance.Update(f / 25.0, in.data(), out.data());
    const double total = Seconds(start);
    // What remains after the worker's time is the plug-in's share: with 100 frames, 1.0 s in total
    // and 0.8 s in the worker, that is 0.2 s, printed as 2.00 ms/frame and an OVERHEAD of 25.0 %.
    const double plugin = total - pilo::bench::TimedIterate8::seconds();
    std::printf("frames %d at %dx%d: f0r_update %.2f ms/frame, the effect's pixel worker %.2f ms/frame\n", frames,
                width, height, 1e3 * total / frames, 1e3 * pilo::bench::TimedIterate8::seconds() / frames);
    std::printf("OVERHEAD %.1f %% of the effect's time (conversion and host work: %.2f ms/frame)\n",
                100.0 * plugin / pilo::bench::TimedIterate8::seconds(), 1e3 * plugin / frames);
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "frei0r-overhead: %s\n", e.what());
    return 2;
}
