// pilo-render: renders and inspects the Pilo Gradient effect through the reference host.
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "cli.h"
#include "params/param_text.h"

namespace fs = std::filesystem;
using namespace pilo;
using namespace pilo::cli;

namespace {

// The module built beside this program, or beside its parent directory.
std::string DefaultModulePath()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    for (const fs::path& dir : {exe.parent_path(), exe.parent_path().parent_path()}) {
        const fs::path candidate = dir / "PiloGradient.so";
        if (!ec && fs::exists(candidate)) return candidate.string();
    }
    return "PiloGradient.so";
}

}  // namespace

namespace pilo::cli {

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

std::pair<std::string, std::string> SplitAssignment(const std::string& text, const std::string& option)
{
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0)
        throw UsageError(option + " expects 'NAME=VALUE', got '" + text + "'");
    return {text.substr(0, eq), text.substr(eq + 1)};
}

}  // namespace pilo::cli

namespace {

void ApplySet(Host& host, const std::string& text)
{
    const auto [name, value] = SplitAssignment(text, "--set");
    const int index = FindParam(host, name);
    try {
        host.params().SetValue(index, ParseParamValue(host.params().at(index), value));
    } catch (const std::invalid_argument& e) {
        throw UsageError(e.what());
    }
}

void ApplyKey(Host& host, const std::string& text)
{
    const auto [target, value] = SplitAssignment(text, "--key");
    const auto at = target.rfind('@');
    if (at == std::string::npos || at == 0) throw UsageError("--key expects 'NAME@SECONDS=VALUE', got '" + text + "'");
    const std::string name = target.substr(0, at);
    double seconds = 0;
    try {
        size_t used = 0;
        seconds = std::stod(target.substr(at + 1), &used);
        if (used != target.size() - at - 1) throw std::invalid_argument("trailing text");
    } catch (const std::exception&) {
        throw UsageError("--key: '" + target.substr(at + 1) + "' is not a time in seconds");
    }
    const int index = FindParam(host, name);
    if (host.params().at(index).def.flags & PF_ParamFlag_CANNOT_TIME_VARY)
        throw UsageError("'" + name + "' cannot vary over time and takes no keyframes");
    try {
        host.params().SetKeyframe(index, seconds, ParseParamValue(host.params().at(index), value));
    } catch (const std::invalid_argument& e) {
        throw UsageError(e.what());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Renders the Pilo Gradient effect through the reference host, and shows what the effect declares.\n"
                 "Parameters are named by their display names, e.g. --set 'Gradient Geometry=Ellipse'."};
    app.set_help_all_flag("--help-all", "Show every option");

    std::string module_path = DefaultModulePath();
    int width = 1920, height = 1080;
    double seconds = 0;
    std::vector<std::string> sets, keys;
    Session session;
    app.add_option("--module", module_path, "Effect module to load")->capture_default_str();
    app.add_option("-W,--width", width, "Layer width in pixels")->capture_default_str()->check(CLI::Range(1, 65535));
    app.add_option("-H,--height", height, "Layer height in pixels")->capture_default_str()->check(CLI::Range(1, 65535));
    app.add_option("--time", seconds, "Time of the frame, in seconds")->capture_default_str();
    app.add_option("--set", sets, "Set a parameter: 'NAME=VALUE' (popups by choice, points 'x,y' in layer pixels, "
                                  "angles in degrees, colours '#RRGGBB', checkboxes on|off)");
    app.add_option("--key", keys, "Add a keyframe: 'NAME@SECONDS=VALUE'");
    app.add_flag("--json", session.json, "Print listings as JSON");

    std::vector<std::unique_ptr<Feature>> features;
    features.push_back(MakeControlsFeature());  // edits first: later features see the edited values
    features.push_back(MakeInfoFeature());
    features.push_back(MakeOverlayFeature());  // before rendering: it decorates the rendered frames
    features.push_back(MakeRenderFeature());
    for (auto& feature : features) feature->AddOptions(app);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }

    try {
        for (auto& feature : features) feature->ChooseLayerSize(width, height);
        session.host = std::make_unique<Host>(module_path);
        Host& host = *session.host;
        if (host.registration().result != PF_Err_NONE)
            throw std::runtime_error("the effect's registration failed (error " +
                                     std::to_string(host.registration().result) + ")");
        host.SetLayerSize(width, height);
        host.SetTime(seconds);
        if (const PF_Err err = host.Setup(); err != PF_Err_NONE)
            throw std::runtime_error("the effect's setup failed (error " + std::to_string(err) + ")");
        for (const auto& set : sets) ApplySet(host, set);
        for (const auto& key : keys) ApplyKey(host, key);
        for (auto& feature : features) {
            if (session.done) break;
            feature->Run(session);
        }
    } catch (const UsageError& e) {
        std::cerr << "pilo-render: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "pilo-render: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
