#include "overlay/overlay_json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/json_writer.h"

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

void WritePoint(JsonWriter& json, const OverlayPoint& p)
{
    json.BeginArray().Number(Tidy(p.x)).Number(Tidy(p.y)).EndArray();
}

}  // namespace

std::string OverlayJson(const OverlayRecording& recording)
{
    JsonWriter json;
    json.BeginObject();
    json.Key("window").String(recording.window == PF_Window_COMP ? "comp" : "layer");
    json.Key("strokes").BeginArray();
    for (const OverlayItem& stroke : recording.Strokes()) {
        json.BeginObject();
        json.Key("points").BeginArray();
        for (const OverlayPoint& p : stroke.points) WritePoint(json, p);
        json.EndArray();
        json.Key("closed").Bool(stroke.closed);
        json.EndObject();
    }
    json.EndArray();
    json.Key("vertices").BeginArray();
    for (const OverlayPoint& v : recording.Vertices()) WritePoint(json, v);
    json.EndArray();
    json.EndObject();
    return json.str();
}

}  // namespace pilo
