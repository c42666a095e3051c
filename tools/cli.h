// pilo-render is assembled from features; each adds its options and runs in the order main lists them.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "core/host.h"
#include "render/world.h"

namespace pilo::cli {

// A user error: printed as "pilo-render: <message>" with exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// State shared by the features of one run.
struct Session {
    std::unique_ptr<Host> host;
    // --json: listings are printed as JSON.
    bool json = false;
    // Set by a feature that answered the request on its own (a listing); later features then do nothing.
    bool done = false;

    // Called in order on every rendered frame before it is written: `frame` is the whole rendered layer
    // (at the chosen depth and downsampling), `seconds` its time. A decorator may draw on the frame; it
    // must keep its size and depth. Features add theirs in AddOptions or Run; the render feature calls them.
    using FrameDecorator = std::function<void(World& frame, double seconds)>;
    std::vector<FrameDecorator> frame_decorators;
};

class Feature {
public:
    virtual ~Feature() = default;
    virtual void AddOptions(CLI::App& app) = 0;
    // Called after parsing, before the host is made or any file written: refuses options that do not go
    // together (UsageError).
    virtual void Check() {}
    // Called after Check: may choose the layer size the user left open.
    virtual void ChooseLayerSize(int& /*width*/, int& /*height*/) {}
    // Called in order once the host is set up and the layer sized.
    virtual void Run(Session& session) = 0;
};

std::unique_ptr<Feature> MakeInfoFeature();
std::unique_ptr<Feature> MakeControlsFeature();

// The index of the parameter with this display name; a UsageError listing the names if there is none.
int FindParam(const Host& host, const std::string& name);
// "NAME=VALUE" split at the first '='; a UsageError naming `option` if the text has no name or no '='.
std::pair<std::string, std::string> SplitAssignment(const std::string& text, const std::string& option);
// A listing as JSON text, indented for reading; text that is not UTF-8 is replaced, never a failure.
inline std::string JsonText(const nlohmann::ordered_json& json)
{
    return json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
// Rendering frames and sequences to image files (-o).
std::unique_ptr<Feature> MakeRenderFeature();
// The effect's overlay over rendered frames (--overlay) and as JSON (--overlay-json).
std::unique_ptr<Feature> MakeOverlayFeature();

}  // namespace pilo::cli
