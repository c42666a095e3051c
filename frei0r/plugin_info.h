// The plug-in's name and one-line explanation, as frei0r hosts and the Kdenlive description show them.
#pragma once

namespace pilo::frei0r {

inline constexpr const char* kPluginName = "Pilo Gradient";
inline constexpr const char* kPluginAuthor = "Pilo Gradient developers";
inline constexpr const char* kPluginExplanation =
    "Shaped gradient (Linear, Ellipse, Rectangle, Polygon, Angular) composited over the frame";

}  // namespace pilo::frei0r
