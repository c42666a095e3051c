// The overlay recording as JSON: {"window", "strokes": [{"points", "closed"}], "vertices"}.
#pragma once

#include <string>

#include "overlay/overlay.h"

namespace pilo {

std::string OverlayJson(const OverlayRecording& recording);

}  // namespace pilo
