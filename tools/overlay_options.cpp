// --overlay and --overlay-json: the effect's on-composition overlay, drawn through the host's layer or
// composition window over the rendered frame, or written as JSON.
#include <cmath>
#include <iostream>

#include "cli.h"
#include "cli_values.h"
#include "base/file_output.h"
#include "overlay/overlay.h"
#include "overlay/overlay_json.h"
#include "overlay_raster.h"
#include "params/param_text.h"

namespace pilo::cli {

namespace {

OverlayPoint ParsePosition(const std::string& text)
{
    // A part that is not a finite number ends the run with a usage error quoting the whole option
    // text, not just the bad half.
    const auto number = [&](const std::string& part) {
        double value = 0;
        if (!ParseFiniteNumber(part, value))
            throw UsageError("--layer-pos expects 'X,Y' in composition pixels, got '" + text + "'");
        return value;
    };
    const auto comma = text.find(',');
    if (comma == std::string::npos) number("");
    // The split is at the first comma: '10,-20' gives x 10 and y -20, while in '1,2,3' the second
    // part is '2,3'.
    return {number(text.substr(0, comma)), number(text.substr(comma + 1))};
}

// Frame pixels per layer pixel of the render: the host's downsampling.
double RenderScale(const Host& host)
{
    const PF_InData in = host.MakeInData();
    // Only the horizontal factor is read, which is enough while the render feature sets both axes
    // alike. A factor of 1/2 gives 0.5; a zero denominator counts as full size instead of dividing
    // by zero.
    return in.downsample_x.den ? static_cast<double>(in.downsample_x.num) / in.downsample_x.den : 1.0;
}

// Premultiplied bilinear sample of a frame; transparent outside it.
PixelValue Sample(const World& frame, double x, double y)
{
    // Pixel centres lie at half coordinates. x = 2.5 gives fx 2 and tx 0, pixel 2 alone; x = 3.0
    // gives fx 2 and tx 0.5, an even mix of pixels 2 and 3.
    const double fx = std::floor(x - 0.5);
    const double fy = std::floor(y - 0.5);
    const double tx = x - 0.5 - fx;
    const double ty = y - 0.5 - fy;
    PixelValue sum;
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            const double px = fx + i;
            const double py = fy + j;
            // A neighbour outside the frame adds nothing and its weight is not shared out among
            // the others, so the picture's edge fades to transparent over one pixel.
            if (px < 0 || py < 0 || px >= frame.width() || py >= frame.height()) continue;
            const double w = (i ? tx : 1 - tx) * (j ? ty : 1 - ty);
            const PixelValue p = frame.Get(static_cast<A_long>(px), static_cast<A_long>(py));
            sum.alpha += w * p.alpha;
            // Colour is weighted by alpha as well, so the hidden colour of a transparent pixel
            // does not bleed into its neighbours.
            sum.red += w * p.red * p.alpha;
            sum.green += w * p.green * p.alpha;
            sum.blue += w * p.blue * p.alpha;
        }
    }
    // Back to straight alpha, as worlds hold it. A sum without alpha is left alone, which avoids 0
    // ÷ 0.
    if (sum.alpha > 0) {
        sum.red /= sum.alpha;
        sum.green /= sum.alpha;
        sum.blue /= sum.alpha;
    }
    return sum;
}

// Straight source-over of an 8-bit ARGB picture onto a frame of any depth.
void CompositeOver(World& frame, const std::vector<uint8_t>& argb)
{
    const A_long width = frame.width();
    for (A_long y = 0; y < frame.height(); ++y) {
        for (A_long x = 0; x < width; ++x) {
            // Rows follow each other without padding, matching the width × 4 row stride Decorate
            // gives the rasterizer.
            const uint8_t* s = &argb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
            // Untouched pixels keep their exact value, with no round trip through doubles. Past
            // this line sa is at least 1/255, so the divisions by oa below cannot meet zero.
            if (s[0] == 0) continue;
            const double sa = s[0] / 255.0;
            const PixelValue d = frame.Get(x, y);
            // A picture alpha of 51 gives sa 0.2; over an opaque pixel keep is 0.8 and oa 1, so
            // full red over black comes out as red 0.2.
            const double keep = d.alpha * (1 - sa);
            const double oa = sa + keep;
            frame.Set(x, y, PixelValue{oa, (s[1] / 255.0 * sa + d.red * keep) / oa,
                                       (s[2] / 255.0 * sa + d.green * keep) / oa,
                                       (s[3] / 255.0 * sa + d.blue * keep) / oa});
        }
    }
}

// The window choice and placement are settled in Check. Run then writes the JSON at once but only
// queues the drawing, which happens when the render feature writes each frame.
class OverlayFeature : public Feature {
public:
    void AddOptions(CLI::App& app) override
    {
        app_ = &app;
        app.add_option("--overlay", window_,
                       "Draw the effect's overlay over the rendered frame as the host's 'layer' window (the "
                       "default) or 'comp' window shows it")
            ->expected(0, 1)
            ->default_str("layer")
            ->check(CLI::IsMember({"layer", "comp"}));
        app.add_option("--overlay-json", json_path_,
                       "Write the overlay's strokes and vertex markers at --time as JSON (frame coordinates of "
                       "the --overlay window); '-' for standard output");
        app.add_option("--comp-zoom", comp_zoom_, "Zoom of the composition window (--overlay comp)")
            ->capture_default_str()
            ->check(GreaterThanZero());
        app.add_option("--layer-pos", layer_pos_,
                       "Composition position of the layer's top-left corner, 'X,Y' (--overlay comp)");
    }

    void Check() override
    {
        // The count tells an option given with an empty name from one not given at all.
        if (app_->count("--overlay-json") && json_path_.empty())
            throw UsageError("--overlay-json: the file name is empty (give '-' for standard output)");
        const bool overlay = app_->count("--overlay") > 0;
        // A bare --overlay may leave the text empty; from here on, an overlay that was asked for
        // has its window named.
        if (overlay && window_.empty()) window_ = "layer";
        const bool comp = window_ == "comp";
        if ((app_->count("--comp-zoom") || app_->count("--layer-pos")) && !comp)
            throw UsageError("--comp-zoom and --layer-pos place the composition window: add --overlay comp");
        if (!layer_pos_.empty()) position_ = ParsePosition(layer_pos_);
        if (overlay && app_->count("--output") == 0 && json_path_.empty())
            throw UsageError("--overlay draws over the rendered frame: give -o FILE (or --overlay-json FILE)");
    }

    void Run(Session& session) override
    {
        const bool overlay = app_->count("--overlay") > 0;
        // With --overlay-json alone, --overlay only names the window.
        const bool render = app_->count("--output") > 0;
        if (!json_path_.empty()) WriteJson(*session.host);
        if (overlay && render) {
            Host* host = session.host.get();
            // The decorator keeps bare pointers to this feature and to the session's host, so both
            // must be alive whenever a frame is written. Queuing it here also lets the render
            // feature's memory check count the overlay.
            session.frame_decorators.push_back([this, host](World& frame, double) { Decorate(*host, frame); });
        }
    }

private:
    // Anything but "comp" means the layer window, including the empty text left when --overlay is
    // not given.
    PF_WindowType window() const { return window_ == "comp" ? PF_Window_COMP : PF_Window_LAYER; }

    // The window's view: the layer window shows the rendered layer pixel for pixel, the composition window
    // shows the composition at --comp-zoom with the layer at --layer-pos.
    OverlayView View(const Host& host) const
    {
        OverlayView view;
        if (window() == PF_Window_COMP) {
            view.layer_x = position_.x;
            view.layer_y = position_.y;
            view.zoom = comp_zoom_;
        } else {
            // The layer window shows the downsampled frame itself, so at half resolution the
            // overlay is drawn at zoom 0.5 to stay on the picture.
            view.zoom = RenderScale(host);
        }
        return view;
    }

    OverlayRecording Record(Host& host) const
    {
        OverlaySession session(host, window());
        session.SetView(View(host));
        const OverlayEventResult result = session.Draw();
        if (result.err != PF_Err_NONE)
            throw std::runtime_error("the effect's overlay failed (error " + std::to_string(result.err) + ")");
        // An unbalanced host is only reported; the recording is still used.
        if (!host.balance().Clean())
            std::cerr << "pilo-render: warning: the overlay left the host unbalanced:\n" << host.balance().Report();
        return session.recording();
    }

    void WriteJson(Host& host) const
    {
        const std::string json = OverlayJson(Record(host)) + "\n";
        if (json_path_ == "-") {
            // The flush brings a write error out here, where the check below can turn it into a
            // failure.
            std::cout << json << std::flush;
            if (!std::cout) throw std::runtime_error("cannot write the overlay to standard output");
            return;
        }
        WriteFileWhole(json_path_, json);
    }

    // The composition window of the frame's size: the rendered layer placed and zoomed, transparent around.
    World CompositionWindow(const Host& host, const World& layer) const
    {
        World window(layer.width(), layer.height(), layer.depth());
        const double scale = RenderScale(host);
        for (A_long y = 0; y < window.height(); ++y) {
            for (A_long x = 0; x < window.width(); ++x) {
                // Undoes the window's zoom and offset for the pixel's centre. With zoom 2 and
                // position 10, x = 29 gives 29.5 ÷ 2 - 10 = 4.75 layer pixels, which a render
                // scale of 0.5 turns into 2.375 frame pixels.
                const double cx = (x + 0.5) / comp_zoom_ - position_.x;
                const double cy = (y + 0.5) / comp_zoom_ - position_.y;
                window.Set(x, y, Sample(layer, cx * scale, cy * scale));
            }
        }
        return window;
    }

    void Decorate(Host& host, World& frame) const
    {
        // The window is built as a separate world before being pasted, so no sample reads a pixel
        // already replaced. It goes first because the overlay is drawn on top of it.
        if (window() == PF_Window_COMP) frame.Paste(CompositionWindow(host, frame), 0, 0);
        // Recorded anew for each frame, after the render feature has set the host's time to that
        // frame.
        const OverlayRecording recording = Record(host);
        // All zero is a transparent picture, so CompositeOver changes the frame only where the
        // rasterizer painted.
        std::vector<uint8_t> picture(static_cast<size_t>(frame.width()) * static_cast<size_t>(frame.height()) * 4, 0);
        RasterizeOverlay(recording, picture.data(), frame.width(), frame.height(), frame.width() * 4);
        CompositeOver(frame, picture);
    }

    CLI::App* app_ = nullptr;
    std::string window_;
    std::string json_path_;
    std::string layer_pos_;
    double comp_zoom_ = 1;
    // In composition pixels, set by Check from --layer-pos.
    OverlayPoint position_;
};

}  // namespace

std::unique_ptr<Feature> MakeOverlayFeature()
{
    return std::make_unique<OverlayFeature>();
}

}  // namespace pilo::cli
