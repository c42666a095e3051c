// -o: renders frames through the host, smart path by default, and writes them as image files.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <iostream>

#include <OpenImageIO/imageio.h>

#include "cli.h"
#include "image_io.h"
#include "params/param_text.h"
#include "render/renderer.h"

namespace pilo::cli {

namespace {

PixelValue ParseFill(const std::string& text)
{
    PF_Pixel color{};
    if (!ParseHexColor(text, color)) throw UsageError("--fill expects '#RRGGBB' or '#RRGGBBAA', got '" + text + "'");
    return PixelValue{color.alpha / 255.0, color.red / 255.0, color.green / 255.0, color.blue / 255.0};
}

// A whole number of at most nine digits at the start of `text`; `used` gets the digit count (0 if none).
int LeadingNumber(const std::string& text, size_t& used)
{
    used = 0;
    int value = 0;
    while (used < text.size() && used < 9 && text[used] >= '0' && text[used] <= '9')
        value = value * 10 + (text[used++] - '0');
    return value;
}

// A frame range "A-B" (or a single frame "A").
std::pair<int, int> ParseFrames(const std::string& text)
{
    size_t used = 0;
    const int first = LeadingNumber(text, used);
    int last = first;
    bool ok = used > 0;
    if (ok && used < text.size()) {
        size_t more = 0;
        ok = text[used] == '-';
        if (ok) last = LeadingNumber(text.substr(used + 1), more);
        ok = ok && more > 0 && used + 1 + more == text.size();
    }
    if (!ok) throw UsageError("--frames expects 'A-B', got '" + text + "'");
    if (last < first) throw UsageError("--frames: the last frame comes before the first in '" + text + "'");
    return {first, last};
}

// The output name of frame n: the first printf-style %d / %0Nd in the pattern replaced.
std::string FramePath(const std::string& pattern, int frame)
{
    for (size_t at = pattern.find('%'); at != std::string::npos; at = pattern.find('%', at + 1)) {
        size_t end = at + 1;
        int width = 0;
        if (end < pattern.size() && pattern[end] == '0') {
            size_t used = 0;
            width = LeadingNumber(pattern.substr(end + 1), used);
            if (used == 0) continue;
            end += 1 + used;
        }
        if (end >= pattern.size() || pattern[end] != 'd') continue;
        char digits[32];
        std::snprintf(digits, sizeof digits, "%0*d", width > 20 ? 20 : width, frame);
        return pattern.substr(0, at) + digits + pattern.substr(end + 1);
    }
    throw UsageError("-o must hold a frame number pattern such as %04d when rendering --frames");
}

class ProgressBar {
public:
    explicit ProgressBar(int total) : total_(total), shown_(isatty(STDERR_FILENO) && total > 1) {}
    void Show(int done)
    {
        if (!shown_) return;
        constexpr int kWidth = 40;
        const int filled = total_ ? done * kWidth / total_ : kWidth;
        std::cerr << "\r[" << std::string(static_cast<size_t>(filled), '#')
                  << std::string(static_cast<size_t>(kWidth - filled), ' ') << "] " << done << "/" << total_
                  << " frames" << std::flush;
        if (done == total_) std::cerr << "\n";
    }

private:
    int total_;
    bool shown_;
};

class RenderFeature : public Feature {
public:
    void AddOptions(CLI::App& app) override
    {
        app_ = &app;
        app.add_option("-o,--output", output_,
                       "Write the rendered frame: .png (8/16-bit), .exr (32-bit float), .tif; with --frames a "
                       "pattern such as out/frame_%04d.png");
        auto* input = app.add_option("--input", input_, "Layer pixels from an image file (sizes the layer "
                                                        "unless -W/-H are given)");
        app.add_option("--fill", fill_, "Layer pixels of one colour, '#RRGGBB[AA]' (default transparent black)")
            ->excludes(input);
        app.add_option("--depth", depth_, "Bits per channel of the render: 8, 16 or 32")
            ->capture_default_str()
            ->check(CLI::IsMember({8, 16, 32}));
        app.add_option("--frames", frames_, "Render the frames A-B of a sequence (at --fps)");
        app.add_option("--fps", fps_, "Frames per second of --frames")->capture_default_str()->check(
            CLI::PositiveNumber);
        app.add_option("--downsample", downsample_, "Render at 1/N resolution")
            ->capture_default_str()
            ->check(CLI::Range(1, 64));
        app.add_option("--tile", tile_, "Render as smart-render requests of NxN tiles and assemble them")
            ->check(CLI::Range(1, 65535));
        app.add_option("--threads", threads_, "Threads of the host's pixel iteration (0: one per core)")
            ->capture_default_str()
            ->check(CLI::Range(0, 1024));
        app.add_flag("--legacy-render", legacy_, "Render with PF_Cmd_RENDER instead of the smart-render pair");
    }

    void ChooseLayerSize(int& width, int& height) override
    {
        if (input_.empty() || app_->count("--width") || app_->count("--height")) return;
        auto image = OIIO::ImageInput::open(input_);
        if (!image) throw std::runtime_error("cannot read image '" + input_ + "': " + OIIO::geterror());
        width = image->spec().width;
        height = image->spec().height;
        if (width < 1 || height < 1 || width > 65535 || height > 65535)
            throw std::runtime_error("image '" + input_ + "' has an unusable size");
    }

    void Run(Session& session) override
    {
        const bool asked = !input_.empty() || !fill_.empty() || !frames_.empty() || tile_ || legacy_ ||
                           app_->count("--depth") || app_->count("--downsample");
        if (output_.empty()) {
            if (asked) throw UsageError("nothing to write: give -o FILE");
            return;
        }
        if (tile_ && legacy_) throw UsageError("--tile renders by smart-render requests; it excludes --legacy-render");
        if (!frames_.empty() && app_->count("--time")) throw UsageError("--time and --frames exclude each other");

        CheckWritable(output_, depth_);

        Host& host = *session.host;
        host.SetDownsample(PF_RationalScale{1, static_cast<A_u_long>(downsample_)},
                           PF_RationalScale{1, static_cast<A_u_long>(downsample_)});
        host.iteration().SetThreads(threads_);
        const LayerSize size = LayerSizeOf(host);
        World layer = LayerPixels(size);

        if (frames_.empty()) {
            Write(session, RenderFrame(host, layer), output_);
            return;
        }
        const auto [first, last] = ParseFrames(frames_);
        FramePath(output_, first);  // reject a pattern without a frame number before rendering
        ProgressBar progress(last - first + 1);
        for (int frame = first; frame <= last; ++frame) {
            host.SetTime(frame / fps_);
            Write(session, RenderFrame(host, layer), FramePath(output_, frame));
            progress.Show(frame - first + 1);
        }
    }

private:
    World LayerPixels(const LayerSize& size) const
    {
        if (!input_.empty()) return ReadImage(input_, depth_, std::make_pair(size.width, size.height));
        World layer(size.width, size.height, depth_);
        if (!fill_.empty()) layer.Fill(ParseFill(fill_));
        return layer;
    }

    World RenderFrame(Host& host, const World& layer) const
    {
        RenderOptions options;
        options.depth = depth_;
        Renderer renderer(host, layer, options);
        World frame = [&] {
            if (!legacy_) return tile_ ? renderer.Tiled(tile_, tile_) : renderer.Frame();
            LegacyRenderResult result = renderer.Legacy();
            if (result.err != PF_Err_NONE) throw RenderError("the effect's render failed", result.err);
            return std::move(result.output);
        }();
        if (!host.balance().Clean())
            std::cerr << "pilo-render: warning: the effect left the host unbalanced:\n" << host.balance().Report();
        return frame;
    }

    void Write(Session& session, World frame, const std::string& path) const
    {
        const double seconds = session.host->time_seconds();
        for (const auto& decorate : session.frame_decorators) decorate(frame, seconds);
        WriteImage(frame, path);
    }

    CLI::App* app_ = nullptr;
    std::string output_, input_, fill_, frames_;
    int depth_ = 8;
    double fps_ = 25;
    int downsample_ = 1;
    int tile_ = 0;
    int threads_ = 0;
    bool legacy_ = false;
};

}  // namespace

std::unique_ptr<Feature> MakeRenderFeature()
{
    return std::make_unique<RenderFeature>();
}

}  // namespace pilo::cli
