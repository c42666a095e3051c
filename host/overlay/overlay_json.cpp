#include "overlay/overlay_json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

namespace pilo {

namespace {

// Frame coordinates are floats widened to double; print them as the float's shortest decimal form.
double Tidy(double v)
{
    const float f = static_cast<float>(v);
    if (!std::isfinite(v) || static_cast<double>(f) != v) return v;
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, f);
    *result.ptr = '\0';
    return std::strtod(buffer, nullptr);
}

nlohmann::ordered_json PointJson(const OverlayPoint& p)
{
    return {Tidy(p.x), Tidy(p.y)};
}

}  // namespace

std::string OverlayJson(const OverlayRecording& recording)
{
    nlohmann::ordered_json json;
    json["window"] = recording.window == PF_Window_COMP ? "comp" : "layer";
    json["strokes"] = nlohmann::ordered_json::array();
    for (const OverlayItem& stroke : recording.Strokes()) {
        nlohmann::ordered_json points = nlohmann::ordered_json::array();
        for (const OverlayPoint& p : stroke.points) points.push_back(PointJson(p));
        json["strokes"].push_back({{"points", std::move(points)}, {"closed", stroke.closed}});
    }
    json["vertices"] = nlohmann::ordered_json::array();
    for (const OverlayPoint& v : recording.Vertices()) json["vertices"].push_back(PointJson(v));
    // One line: thousands of points read better as data than as an indented page each.
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace pilo
