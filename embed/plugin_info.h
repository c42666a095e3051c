// The plug-ins' name and one-line explanation, as frei0r and MLT hosts and the editors' descriptions show them.
#pragma once

namespace pilo::embed {

inline constexpr const char* kPluginName = "Pilo Gradient";
inline constexpr const char* kPluginAuthor = "Pilo Gradient developers";
inline constexpr const char* kPluginExplanation =
    "Shaped gradient (Linear, Ellipse, Rectangle, Polygon, Angular) composited over the frame";

}  // namespace pilo::embed
