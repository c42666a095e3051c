// pilo-render: renders and inspects the Pilo Gradient effect through the reference host.
//
// Exit status: 0 success, 1 a render or a file failed, 2 the command line asked for something invalid.
// Every message starts with "pilo-render:".
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "cli.h"
#include "cli_values.h"
#include "base/file_output.h"

namespace fs = std::filesystem;
using namespace pilo;
using namespace pilo::cli;

#ifndef PILO_TOOL_VERSION
#define PILO_TOOL_VERSION "unknown"
#endif

namespace {

constexpr const char* kUsage =
    "usage: pilo-render [options] (-o FILE | --overlay-json FILE | --show-controls | --list-params | --about | "
    "--version); pilo-render --help lists the options";

#ifndef PILO_MODULE_DIR_FROM_TOOL
#define PILO_MODULE_DIR_FROM_TOOL "../lib/pilo-gradient"  // the build sets the install's
#endif

// The module built beside this program or beside its parent directory, or installed with it (the install's
// module folder, relative to the program's).
std::string DefaultModulePath()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    const fs::path dir = exe.parent_path();
    for (const fs::path& folder : {dir, dir.parent_path(), (dir / PILO_MODULE_DIR_FROM_TOOL).lexically_normal()}) {
        const fs::path candidate = folder / "PiloGradient.so";
        if (!ec && fs::exists(candidate)) return candidate.string();
    }
    return "PiloGradient.so";
}

// The effect's version as the host shows it: major.minor.patch, the stage when not a release, the build.
std::string EffectVersionText(A_u_long packed)
{
    // From the top: 3 bits major, 4 minor, 4 patch, 2 stage, 9 build. 597509 reads as "1.2.3
    // (release build 5)". The two-bit mask keeps the stage within the four names below.
    const A_u_long major = (packed >> 19) & 0x7, minor = (packed >> 15) & 0xF, patch = (packed >> 11) & 0xF;
    const A_u_long stage = (packed >> 9) & 0x3, build = packed & 0x1FF;
    const char* stages[] = {"development", "alpha", "beta", "release"};
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch) + " (" +
           stages[stage] + " build " + std::to_string(build) + ")";
}

// CLI11's own messages, made short and prefixed like the tool's.
std::string ParseErrorText(const CLI::ParseError& e)
{
    const std::string text = e.what();
    const auto colon = text.find(": ");
    // Text before the colon counts as an option name only if it starts with a dash; other messages
    // fall through to the later cases.
    const std::string name = colon != std::string::npos && text[0] == '-' ? text.substr(0, colon) : "";
    const std::string rest = colon != std::string::npos ? text.substr(colon + 2) : "";
    // "--fps: must be greater than 0" reads better without the colon.
    if (!name.empty() && rest.rfind("must ", 0) == 0) return name + " " + rest;
    // Turns "--time: 1 required FLOAT missing" into "--time needs a value". The size test keeps
    // the subtraction in the compare from wrapping.
    if (!name.empty() && rest.find(" required ") != std::string::npos && rest.size() > 8 &&
        rest.compare(rest.size() - 8, 8, " missing") == 0)
        return name + " needs a value";
    // 15 is the length of " not expected: ", so only the offending arguments are kept. A change to
    // the searched text must change this number too.
    if (const auto at = text.find(" not expected: "); at != std::string::npos)
        return "unknown option or argument: " + text.substr(at + 15);
    return text;
}

}  // namespace

namespace pilo::cli {

// Returns the index of the named parameter, or throws a UsageError that lists the names to choose
// from. The list starts at index 1 and leaves out group markers and unnamed entries.
int FindParam(const Host& host, const std::string& name)
{
    const int index = host.params().Find(name);
    if (index >= 0) return index;
    std::string names;
    for (int i = 1; i < host.params().size(); ++i) {
        const auto& entry = host.params().at(i);
        const PF_ParamType type = entry.def.param_type;
        if (entry.name.empty() || type == PF_Param_GROUP_START || type == PF_Param_GROUP_END) continue;
        names += (names.empty() ? "" : ", ") + ("'" + entry.name + "'");
    }
    throw UsageError("no parameter named '" + name + "'; parameters: " + names);
}

// Splits at the first '=', so a value may contain more of them: "A=B=C" gives "A" and "B=C". An
// empty value is accepted, an empty name is not.
std::pair<std::string, std::string> SplitAssignment(const std::string& text, const std::string& option)
{
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0)
        throw UsageError(option + " expects 'NAME=VALUE', got '" + text + "'");
    return {text.substr(0, eq), text.substr(eq + 1)};
}

}  // namespace pilo::cli

namespace {

// What a listing wrote must reach standard output whole: a full disk or a file-size limit is a failure.
// Asked right after the writes, so errno still tells why.
std::string StandardOutputFault()
{
    // The C++ stream is emptied first, since it may hand its text on to stdio's buffer, which
    // fflush then pushes out. Only after both can the error flags be relied on.
    std::cout.flush();
    const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) || !std::cout;
    if (!failed) return "";
    return std::string("cannot write to standard output: ") + (errno ? std::strerror(errno) : "write error");
}

int Run(int argc, char** argv)
{
    CLI::App app{"pilo-render renders the Pilo Gradient effect through the reference host, as a compositing host\n"
                 "would, and shows what the effect declares. Controls are named by their display names.\n\n"
                 "Examples:\n"
                 "  pilo-render -o ellipse.png --set 'Gradient Geometry=Ellipse' --set 'Gradient Size=300'\n"
                 "  pilo-render --input photo.jpg -o out.png --set 'Blend Mode=Overlay'\n"
                 "  pilo-render -W 640 -H 360 --frames 0-49 -o seq/frame_####.png --set 'Gradient Speed=0.5'\n"
                 "  pilo-render --list-params\n\n"
                 "Exit status: 0 done, 1 a render or a file failed, 2 the command line is wrong.",
                 "pilo-render"};
    app.set_help_all_flag("--help-all", "Show every option");

    std::string module_path = DefaultModulePath();
    int width = 1920, height = 1080;
    double seconds = 0;
    std::string pixel_aspect = "1:1";
    bool version = false;
    Session session;
    app.add_option("-W,--width", width, "Layer width in pixels")->capture_default_str()->check(WholeNumber(1, 65535));
    app.add_option("-H,--height", height, "Layer height in pixels")->capture_default_str()->check(WholeNumber(1, 65535));
    app.add_option("--pixel-aspect", pixel_aspect,
                   "Width:height of the layer's pixels as shown (4:3 for HDV 1440x1080, 16:15 for PAL DV 4:3); the "
                   "gradient is shaped as the picture is seen")
        ->capture_default_str();
    app.add_option("--time", seconds, "Time of the frame, in seconds")->capture_default_str()->check(FiniteNumber());
    app.add_flag("--json", session.json, "Print listings as JSON");
    app.add_flag("--version", version, "Print the tool's and the effect's versions and exit");
    app.add_option("--module", module_path, "Effect module to load")->capture_default_str();

    std::vector<std::unique_ptr<Feature>> features;
    features.push_back(MakeControlsFeature());  // edits first: later features see the edited values
    features.push_back(MakeInfoFeature());
    features.push_back(MakeOverlayFeature());  // before rendering: it decorates the rendered frames
    features.push_back(MakeRenderFeature());
    for (auto& feature : features) feature->AddOptions(app);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::CallForAllHelp&) {
        std::cout << app.help("", CLI::AppFormatMode::All);
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << "pilo-render: " << ParseErrorText(e) << "\n" << kUsage << "\n";
        return 2;
    }
    bool work = version;
    for (const char* action : {"--output", "--overlay-json", "--show-controls", "--list-params", "--about"})
        work = work || app.count(action) > 0;
    if (!work) {
        std::cerr << "pilo-render: nothing to do: give -o FILE, or ask for a listing\n" << kUsage << "\n";
        return 2;
    }

    try {
        for (auto& feature : features) feature->Check();
        const PF_RationalScale aspect = ParsePixelAspect(pixel_aspect);
        for (auto& feature : features) feature->ChooseLayerSize(width, height);
        session.host = std::make_unique<Host>(module_path);
        Host& host = *session.host;
        if (host.registration().result != PF_Err_NONE)
            throw std::runtime_error("the effect's registration failed (error " +
                                     std::to_string(host.registration().result) + ")");
        host.SetLayerSize(width, height);
        host.SetPixelAspect(aspect);
        CheckTime(host, seconds, "--time " + app.get_option("--time")->as<std::string>());
        host.SetTime(seconds);
        if (const PF_Err err = host.Setup(); err != PF_Err_NONE)
            throw std::runtime_error("the effect's setup failed (error " + std::to_string(err) + ")");
        if (version) {
            std::cout << "pilo-render " << PILO_TOOL_VERSION << "\n"
                      << host.registration().name << " " << EffectVersionText(host.effect_version()) << ", "
                      << module_path << "\n";
            return 0;
        }
        for (auto& feature : features) {
            if (session.done) break;
            feature->Run(session);
            if (const std::string fault = StandardOutputFault(); !fault.empty()) throw std::runtime_error(fault);
        }
    } catch (const UsageError& e) {
        std::cerr << "pilo-render: " << e.what() << "\n";
        return 2;
    } catch (const std::bad_alloc&) {
        std::cerr << "pilo-render: out of memory: render a smaller frame (--downsample) or use a smaller --input\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "pilo-render: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

// Under an address-space limit (ulimit -v) every malloc arena reserves 64 MB of it, and the render makes one per
// worker thread: on a machine with many cores the arenas alone would take what the memory check promised the
// frame. Two arenas are enough for the few large blocks a render allocates.
void ShareMallocArenasUnderAnAddressLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) ::mallopt(M_ARENA_MAX, 2);
}

}  // namespace

int main(int argc, char** argv)
{
    ShareMallocArenasUnderAnAddressLimit();
    RemoveTemporaryFilesOnInterrupt();
    const int status = Run(argc, argv);
    // Help and version go out outside the features.
    if (const std::string fault = StandardOutputFault(); status == 0 && !fault.empty()) {
        std::cerr << "pilo-render: " << fault << "\n";
        return 1;
    }
    return status;
}
