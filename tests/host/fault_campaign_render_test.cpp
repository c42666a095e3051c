// The render commands under the fault campaign: the smart pre-render and render at each depth and the plain
// render, for one representative parameter set per shape, on worlds with padded rows and guard bands.
#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "common/params.h"
#include "fault_campaign.h"
#include "render/renderer.h"

namespace {

using namespace campaign;
using pilo::Host;
using pilo::PixelValue;
using pilo::Renderer;
using pilo::RenderOptions;
using pilo::World;

constexpr A_long kWidth = 29;
constexpr A_long kHeight = 21;
constexpr A_long kRowPadding = 12;  // a multiple of every channel size

// Varied colour and alpha, so that a render that loses its source shows it. The twin's layer is empty.
World Layer(int depth, bool empty)
{
    World layer(kWidth, kHeight, depth);
    if (empty) return layer;
    for (A_long y = 0; y < kHeight; ++y)
        for (A_long x = 0; x < kWidth; ++x)
            layer.Set(x, y, PixelValue{((x * 5 + y * 3) % 7 + 1) / 8.0, (x % 11) / 10.0, (y % 5) / 4.0,
                                       ((x + 2 * y) % 9) / 8.0});
    return layer;
}

// "untouched" while every pixel is still the transparent black the host made it; a digest otherwise.
std::string PixelsFact(const World& world)
{
    uint64_t hash = 1469598103934665603ull;
    bool touched = false;
    const size_t row_bytes = static_cast<size_t>(world.width()) * static_cast<size_t>(world.pixel_bytes());
    for (A_long y = 0; y < world.height(); ++y) {
        const auto* row = reinterpret_cast<const unsigned char*>(world.row(y));
        for (size_t i = 0; i < row_bytes; ++i) {
            touched |= row[i] != 0;
            hash = (hash ^ row[i]) * 1099511628211ull;
        }
    }
    if (!touched) return "untouched";
    return std::to_string(world.width()) + "x" + std::to_string(world.height()) + " " + Hex(hash);
}

std::string RectText(const PF_LRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

struct ShapeCase {
    const char* name;
    PF_LRect request;  // what the host asks the smart path for
    std::function<void(Host&)> set;
};

// One parameter set per shape that exercises placement, repeat, falloff, colour spaces, blends and dither.
const ShapeCase kShapes[] = {
    {"Linear, two points", PF_LRect{-3, 2, 24, 30},
     [](Host& h) {
         HostControls(h).SetPopup(PARAM_GEOMETRY, GEOMETRY_LINEAR);
         HostControls(h).SetPopup(PARAM_COORD_MODE, COORD_MODE_TWO_POINTS);
         HostControls(h).SetPoint(PARAM_START, 3.5, 4);
         HostControls(h).SetPoint(PARAM_END, 25, 17.25);
         HostControls(h).SetPopup(PARAM_REPEAT, REPEAT_MIRROR);
         HostControls(h).SetPopup(PARAM_FALLOFF, FALLOFF_SMOOTH_IN_OUT);
         HostControls(h).SetPopup(PARAM_INTERPOLATION, INTERP_LAB);
         HostControls(h).SetPopup(PARAM_BLEND_MODE, BLEND_MODE_MULTIPLY);
         HostControls(h).SetCheckbox(PARAM_DITHER, true);
     }},
    {"Ellipse", PF_LRect{5, 4, 26, 19},
     [](Host& h) {
         HostControls(h).SetPopup(PARAM_GEOMETRY, GEOMETRY_ELLIPSE);
         HostControls(h).SetPoint(PARAM_CENTER, 14.5, 9);
         HostControls(h).SetAngle(PARAM_ROTATION, 30);
         HostControls(h).SetFloat(PARAM_SIZE, 9);
         HostControls(h).SetFloat(PARAM_ASPECT, 60);
         HostControls(h).SetPopup(PARAM_REPEAT, REPEAT_CYCLE);
         HostControls(h).SetColor(PARAM_START_COLOR, 250, 40, 10);
         HostControls(h).SetFloat(PARAM_END_OPACITY, 70);
         HostControls(h).SetPopup(PARAM_BLEND_MODE, BLEND_MODE_OVERLAY);
         HostControls(h).SetFloat(PARAM_BLEND_OPACITY, 85);
     }},
    {"Rectangle", PF_LRect{0, 0, kWidth, kHeight},
     [](Host& h) {
         HostControls(h).SetPopup(PARAM_GEOMETRY, GEOMETRY_RECTANGLE);
         HostControls(h).SetPoint(PARAM_CENTER, 10, 12);
         HostControls(h).SetAngle(PARAM_ROTATION, -20);
         HostControls(h).SetFloat(PARAM_SIZE, 7);
         HostControls(h).SetFloat(PARAM_ASPECT, 150);
         HostControls(h).SetPopup(PARAM_INTERPOLATION, INTERP_LINEAR_RGB);
         HostControls(h).SetPopup(PARAM_BLEND_MODE, BLEND_MODE_DITHER);
         HostControls(h).SetSlider(PARAM_DITHER_SEED, 77);
     }},
    {"Polygon", PF_LRect{-10, -10, 18, 12},
     [](Host& h) {
         HostControls(h).SetPopup(PARAM_GEOMETRY, GEOMETRY_POLYGON);
         HostControls(h).SetSlider(PARAM_POINTS, 5);
         HostControls(h).SetPoint(PARAM_CENTER, 15, 10);
         HostControls(h).SetAngle(PARAM_ROTATION, 10);
         HostControls(h).SetFloat(PARAM_SIZE, 8);
         HostControls(h).SetPopup(PARAM_REPEAT, REPEAT_CYCLE);
         HostControls(h).SetPopup(PARAM_INTERPOLATION, INTERP_HSV_CW);
         HostControls(h).SetPopup(PARAM_BLEND_MODE, BLEND_MODE_HUE);
     }},
    {"Angular", PF_LRect{7, 3, 40, 21},
     [](Host& h) {
         HostControls(h).SetPopup(PARAM_GEOMETRY, GEOMETRY_ANGULAR);
         HostControls(h).SetPoint(PARAM_CENTER, 13, 11);
         HostControls(h).SetFloat(PARAM_DIVISIONS, 3);
         HostControls(h).SetPopup(PARAM_DIRECTION, DIRECTION_COUNTER_CLOCKWISE);
         HostControls(h).SetFloat(PARAM_OFFSET, 0.25);
         HostControls(h).SetFloat(PARAM_SPEED, 0.5);
         HostControls(h).SetPopup(PARAM_FALLOFF, FALLOFF_SMOOTH_OUT);
         HostControls(h).SetPopup(PARAM_INTERPOLATION, INTERP_HCL);
         HostControls(h).SetPopup(PARAM_BLEND_MODE, BLEND_MODE_NONE);
     }},
};

void Prepare(Host& h, const ShapeCase& shape)
{
    h.SetLayerSize(kWidth, kHeight);
    h.SetTime(0.5);
    shape.set(h);
}

// The parameters the gradient description is built from: every value from Geometry to Dither Seed, but not
// the group starts and ends or the Swap button, and the colour stops' controls.
bool DescribesTheGradient(int index)
{
    static const std::set<int> kNotRead = {PARAM_GRADIENT_TOPIC_END, PARAM_COLOR_TOPIC, PARAM_SWAP,
                                           PARAM_COLOR_TOPIC_END, PARAM_RENDERING_TOPIC};
    if (index >= PARAM_STOP_COUNT && index <= PARAM_STOP_7_POSITION) return true;
    return index >= PARAM_GEOMETRY && index <= PARAM_DITHER_SEED && !kNotRead.count(index);
}

const char* IterateSuite(int depth)
{
    return depth == 16 ? "suite:PF iterate16 Suite" : depth == 32 ? "suite:PF iterateFloat Suite" : "suite:PF Iterate8 Suite";
}

// Painting shared by both paths: without the pixel-format query the effect paints as for 8-bit output, which
// on a deeper world is not the picture (and is not checked); without the iterate suite or with a failing
// iterate nothing is painted and the render fails. Deeper output painted a row at a time through the Iterate8
// suite's iterate_generic goes through its own suite's per-pixel iterate when the Iterate8 suite is refused.
bool PaintingOracle(const FaultPoint& p, Mode mode, int depth, Expectation& e)
{
    if (p.site == "suite:PF World Suite" || p.site == "cb:PF_GetPixelFormat") {
        if (depth != 8) e.Set("pixels", Rule::Unchecked);
        return true;
    }
    if (p.site == "suite:PF Iterate8 Suite" && depth != 8) return true;  // painted by the depth's iterate instead
    if (p.site == IterateSuite(depth)) {
        e.result = PF_Err_BAD_CALLBACK_PARAM;
        e.Value("pixels", "untouched");
        return true;
    }
    if (p.site == "cb:iterate" || p.site == "cb:iterate_generic") {
        e.result = kInjected;
        e.Value("pixels", "untouched");
        return true;
    }
    (void)mode;
    return false;
}

// ---- PF_Cmd_SMART_PRE_RENDER and PF_Cmd_SMART_RENDER ----------------------------------------------------

Observed RunSmart(Host& h, bool twin, int depth, const PF_LRect& request)
{
    const World layer = Layer(depth, twin);
    RenderOptions options;
    options.depth = depth;
    options.row_padding = kRowPadding;
    const pilo::SmartRenderResult r = Renderer(h, layer, options).Smart(request);
    Observed o;
    o.result = r.pre_render_err != PF_Err_NONE ? r.pre_render_err : r.render_err;
    o.before = {{"pixels", "untouched"}};
    o.after = {
        {"pre-render result", std::to_string(r.pre_render_err)},
        {"result_rect", RectText(r.pre_render.result_rect)},
        {"max_result_rect", RectText(r.pre_render.max_result_rect)},
        {"solid", std::to_string(r.pre_render.solid)},
        {"pre-render data", r.had_pre_render_data ? "handed over" : "none"},
        {"input request", r.input_requested ? RectText(r.input_request.rect) + " field " +
                                                  std::to_string(r.input_request.field) + " mask " +
                                                  std::to_string(r.input_request.channel_mask)
                                            : "none"},
        {"pixels", r.output ? PixelsFact(*r.output) : "no output world"},
    };
    return o;
}

// The twin renders over an empty layer: what every render without its source must paint.
Expectation SmartOracle(const FaultPoint& p, Mode mode, int depth)
{
    if (mode == Mode::Throw) return Thrown();
    Expectation e;
    if (p.site == "alloc" && p.occurrence == 1) {
        // No room for the input's rectangle: the pre-render fails, and nothing is rendered.
        e.result = PF_Err_OUT_OF_MEMORY;
        e.Value("pre-render result", std::to_string(PF_Err_OUT_OF_MEMORY));
        e.Value("pre-render data", "none");
        e.Value("pixels", "no output world");
    } else if (p.site == "cb:checkout_layer") {
        // The layer has no pixels to give: the render composites over transparent black. A host that fails
        // the checkout does not note the request.
        e.Set("pixels", Rule::AsTwin);
        e.Set("input request", Rule::Unchecked);
    } else if (p.site == "cb:checkout_layer_pixels") {
        e.Set("pixels", Rule::AsTwin);
    } else if (p.site == "cb:checkout_output") {
        e.result = mode == Mode::ErrorCode ? kInjected : PF_Err_NONE;
        e.Value("pixels", "no output world");
    } else if (p.site == "cb:checkout_param") {
        // Checkouts run from Geometry (2) upward; the description cannot be built without one it reads.
        if (DescribesTheGradient(p.occurrence + 1)) {
            e.result = kInjected;
            e.Value("pixels", "untouched");
        }
    } else if (p.site == "alloc") {
        e.result = PF_Err_INTERNAL_STRUCT_DAMAGED;  // no room for the description
        e.Value("pixels", "untouched");
    } else if (!PaintingOracle(p, mode, depth, e) && p.site != "cb:checkin_param" &&
               p.site != "cb:checkin_layer_pixels") {
        ADD_FAILURE() << "the smart render made an unexpected call: " << p.site;
    }
    return e;
}

// Calls up to the render's first (the input's pixels) belong to the pre-render.
std::function<std::string(const std::vector<pilo::CallRecord>&, size_t)> SmartCommandOf(int depth)
{
    return [depth](const std::vector<pilo::CallRecord>& trace, size_t position) {
        const auto first = std::find_if(trace.begin(), trace.end(), [](const pilo::CallRecord& c) {
            return c.site == "cb:checkout_layer_pixels";
        });
        if (position < static_cast<size_t>(first - trace.begin())) return std::string("SMART_PRE_RENDER");
        return "SMART_RENDER (" + std::to_string(depth) + " bpc)";
    };
}

TEST(FaultCampaign, SmartRender)
{
    for (const int depth : {8, 16, 32}) {
        for (const ShapeCase& shape : kShapes) {
            Scenario s;
            s.command = "SMART";
            s.variant = std::string(shape.name) + ", " + std::to_string(depth) + " bpc, request " + RectText(shape.request);
            s.prepare = [&shape](Host& h, bool) { Prepare(h, shape); };
            s.run = [depth, &shape](Host& h, bool twin) { return RunSmart(h, twin, depth, shape.request); };
            s.oracle = [depth](const FaultPoint& p, Mode mode, const References&) { return SmartOracle(p, mode, depth); };
            s.has_twin = true;
            s.command_of = SmartCommandOf(depth);
            campaign::Run(s);
        }
    }
    PrintTally("SMART_PRE_RENDER");
    for (const int depth : {8, 16, 32}) PrintTally("SMART_RENDER (" + std::to_string(depth) + " bpc)");
}

// ---- PF_Cmd_RENDER --------------------------------------------------------------------------------------

Observed RunLegacy(Host& h, int depth)
{
    const World layer = Layer(depth, false);
    RenderOptions options;
    options.depth = depth;
    options.row_padding = kRowPadding;
    const pilo::LegacyRenderResult r = Renderer(h, layer, options).Legacy();
    Observed o;
    o.result = r.err;
    o.before = {{"pixels", "untouched"}};
    o.after = {{"pixels", PixelsFact(r.output)}};
    return o;
}

Expectation LegacyOracle(const FaultPoint& p, Mode mode, int depth)
{
    if (mode == Mode::Throw) return Thrown();
    Expectation e;
    if (p.site == "alloc") {
        e.result = PF_Err_INTERNAL_STRUCT_DAMAGED;
        e.Value("pixels", "untouched");
    } else if (!PaintingOracle(p, mode, depth, e)) {
        ADD_FAILURE() << "the render made an unexpected call: " << p.site;
    }
    return e;
}

TEST(FaultCampaign, Render)
{
    for (const int depth : {8, 16, 32}) {
        const std::string command = "RENDER (" + std::to_string(depth) + " bpc)";
        for (const ShapeCase& shape : kShapes) {
            Scenario s;
            s.command = command;
            s.variant = shape.name;
            s.prepare = [&shape](Host& h, bool) { Prepare(h, shape); };
            s.run = [depth](Host& h, bool) { return RunLegacy(h, depth); };
            s.oracle = [depth](const FaultPoint& p, Mode mode, const References&) { return LegacyOracle(p, mode, depth); };
            campaign::Run(s);
        }
        PrintTally(command);
    }
}

}  // namespace
