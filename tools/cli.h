// pilo-render is assembled from features; each adds its options and runs in the order main lists them.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "host.h"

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
};

class Feature {
public:
    virtual ~Feature() = default;
    virtual void AddOptions(CLI::App& app) = 0;
    // Called once the host is set up, the layer sized and --set/--key applied.
    virtual void Run(Session& session) = 0;
};

std::unique_ptr<Feature> MakeInfoFeature();
std::unique_ptr<Feature> MakeControlsFeature();

// The index of the parameter with this display name; a UsageError listing the names if there is none.
int FindParam(const Host& host, const std::string& name);
// "NAME=VALUE" split at the first '='; a UsageError naming `option` if the text has no name or no '='.
std::pair<std::string, std::string> SplitAssignment(const std::string& text, const std::string& option);

}  // namespace pilo::cli
