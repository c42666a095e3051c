// -o: renders frames through the host, smart path by default, and writes them as image files.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <iostream>

#include <OpenImageIO/imageio.h>
#include <oneapi/tbb/info.h>

#include "cli.h"
#include "cli_values.h"
#include "image_io.h"
#include "memory_budget.h"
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

// The output name of frame n: the first printf-style %d / %0Nd, or run of N '#' (N digits, as in
// f_####.png), replaced; nothing when the pattern holds neither.
std::optional<std::string> FramePath(const std::string& pattern, int frame)
{
    const auto digits = [frame](int width) {
        char text[32];
        std::snprintf(text, sizeof text, "%0*d", width > 20 ? 20 : width, frame);
        return std::string(text);
    };
    for (size_t at = 0; at < pattern.size(); ++at) {
        if (pattern[at] == '#') {
            size_t end = at;
            while (end < pattern.size() && pattern[end] == '#') ++end;
            return pattern.substr(0, at) + digits(static_cast<int>(end - at)) + pattern.substr(end);
        }
        if (pattern[at] != '%') continue;
        size_t end = at + 1;
        int width = 0;
        if (end < pattern.size() && pattern[end] == '0') {
            size_t used = 0;
            width = LeadingNumber(pattern.substr(end + 1), used);
            if (used == 0) continue;
            end += 1 + used;
        }
        if (end >= pattern.size() || pattern[end] != 'd') continue;
        return pattern.substr(0, at) + digits(width) + pattern.substr(end + 1);
    }
    return std::nullopt;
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
    // Ends the bar's line before a message.
    void Stop()
    {
        if (shown_) std::cerr << "\n";
        shown_ = false;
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
                       "Write the rendered frame: .png (8/16-bit), .exr (32-bit float), .tif (any depth). A frame "
                       "number pattern (frame_%04d.png or frame_####.png) takes the frame's number");
        auto* input = app.add_option("--input", input_, "Layer pixels from an image file; the layer takes its size");
        app.add_flag("--resize", resize_, "With --input: resize the image to -W/-H")->needs(input);
        app.add_option("--fill", fill_, "Layer pixels of one colour, '#RRGGBB[AA]'; '#00000000' for a transparent "
                                        "layer")
            ->capture_default_str()
            ->excludes(input);
        app.add_option("--depth", depth_, "Bits per channel of the render: 8, 16 or 32")
            ->capture_default_str()
            ->check(OneOf({"8", "16", "32"}));
        app.add_option("--alpha", alpha_, "Alpha in .exr and .tif files: straight or premultiplied (default: "
                                          "premultiplied in .exr, straight in .tif; .png is always straight)")
            ->check(OneOf({"straight", "premultiplied"}));
        app.add_option("--frames", frames_, "Render the frames A-B of a sequence (at --fps) into the -o pattern");
        app.add_option("--fps", fps_, "Frames per second of --frames and of frame numbers")
            ->capture_default_str()
            ->check(GreaterThanZero());
        app.add_option("--downsample", downsample_, "Render at 1/N resolution")
            ->capture_default_str()
            ->check(WholeNumber(1, 64));
        app.add_option("--tile", tile_, "Render as smart-render requests of NxN tiles and assemble them")
            ->check(WholeNumber(1, 65535));
        app.add_option("--threads", threads_, "Threads of the host's pixel iteration (0: one per core)")
            ->capture_default_str()
            ->check(WholeNumber(0, kMaxThreads));
        app.add_flag("--legacy-render", legacy_, "Render with PF_Cmd_RENDER instead of the smart-render pair");
    }

    void Check() override
    {
        const bool asked = !input_.empty() || app_->count("--fill") || !frames_.empty() || tile_ || legacy_ ||
                           app_->count("--depth") || app_->count("--downsample") || app_->count("--alpha");
        if (output_.empty()) {
            if (asked) throw UsageError("nothing to write: give -o FILE");
            return;
        }
        if (tile_ && legacy_) throw UsageError("--tile renders by smart-render requests; it excludes --legacy-render");
        if (!frames_.empty() && app_->count("--time")) throw UsageError("--time and --frames exclude each other");
        if (!frames_.empty()) {
            frame_range_ = ParseFrames(frames_);
            if (!FramePath(output_, 0))
                throw UsageError("-o must hold a frame number pattern such as %04d or #### when rendering --frames");
        }
        CheckWritable(output_, depth_);
        if (input_.empty()) fill_value_ = ParseFill(fill_);
    }

    void ChooseLayerSize(int& width, int& height) override
    {
        if (input_.empty()) return;
        auto image = OIIO::ImageInput::open(input_);
        if (!image) throw std::runtime_error("cannot read image '" + input_ + "': " + OIIO::geterror());
        input_width_ = image->spec().width;
        input_height_ = image->spec().height;
        if (input_width_ < 1 || input_height_ < 1 || input_width_ > 65535 || input_height_ > 65535)
            throw std::runtime_error("image '" + input_ + "' has an unusable size");
        const int asked_width = app_->count("--width") ? width : input_width_;
        const int asked_height = app_->count("--height") ? height : input_height_;
        // The layer takes the image's size; another size stretches the image, which the user must ask for.
        if ((asked_width != input_width_ || asked_height != input_height_) && !resize_)
            throw UsageError("--input '" + input_ + "' is " + std::to_string(input_width_) + "x" +
                             std::to_string(input_height_) + " and -W/-H ask for " + std::to_string(asked_width) +
                             "x" + std::to_string(asked_height) + ": add --resize to resize the image");
        width = asked_width;
        height = asked_height;
    }

    void Run(Session& session) override
    {
        if (output_.empty()) return;
        Host& host = *session.host;
        host.SetDownsample(PF_RationalScale{1, static_cast<A_u_long>(downsample_)},
                           PF_RationalScale{1, static_cast<A_u_long>(downsample_)});
        // More threads than the machine runs at once gain nothing (and the thread library warns).
        host.iteration().SetThreads(std::min(threads_, static_cast<int>(tbb::info::default_concurrency())));
        const LayerSize size = LayerSizeOf(host);
        CheckMemory(size, session);

        // One frame, into the pattern's name for the frame at --time when -o holds one.
        if (frames_.empty()) {
            World layer = LayerPixels(size);
            const int number = static_cast<int>(std::floor(host.time_seconds() * fps_ + 1e-9));
            Write(session, RenderFrame(host, layer), FramePath(output_, number).value_or(output_));
            return;
        }
        const auto [first, last] = frame_range_;
        CheckTime(host, last / fps_, "frame " + std::to_string(last) + " at --fps " + FpsText());
        World layer = LayerPixels(size);
        ProgressBar progress(last - first + 1);
        for (int frame = first; frame <= last; ++frame) {
            host.SetTime(frame / fps_);
            const std::string path = *FramePath(output_, frame);
            try {
                Write(session, RenderFrame(host, layer), path);
            } catch (const std::exception& e) {
                progress.Stop();
                const std::string done = frame == first ? "no frame was written"
                                         : frame == first + 1
                                             ? "frame " + std::to_string(first) + " is written"
                                             : "frames " + std::to_string(first) + "-" + std::to_string(frame - 1) +
                                                   " are written";
                throw std::runtime_error(std::string(e.what()) + " (frame " + std::to_string(frame) + "; " + done + ")");
            }
            progress.Show(frame - first + 1);
        }
    }

private:
    static constexpr int kMaxThreads = 256;

    std::string FpsText() const { return app_->get_option("--fps")->as<std::string>(); }

    World LayerPixels(const LayerSize& size) const
    {
        if (!input_.empty()) return ReadImage(input_, depth_, std::make_pair(size.width, size.height));
        World layer(size.width, size.height, depth_);
        layer.Fill(fill_value_);
        return layer;
    }

    // Refuses, before anything is allocated, a frame whose worlds and file do not fit in memory.
    void CheckMemory(const LayerSize& size, const Session& session) const
    {
        const double pixels = static_cast<double>(size.width) * size.height;
        const double world = pixels * BytesPerPixel(depth_);
        const double channel = depth_ == 8 && !IsExr() ? 1 : depth_ == 16 && !IsExr() ? 2 : 4;
        // The layer, the input handed to the effect, its output and the assembled frame; the file's pixels
        // and its encoded bytes; the overlay's picture and composition window; an input image as floats.
        double needed = 4 * world + 2 * pixels * 4 * channel;
        if (!session.frame_decorators.empty()) needed += pixels * 4 + world;
        if (!input_.empty()) needed += 3 * static_cast<double>(input_width_) * input_height_ * 16;
        const MemoryBudget budget = AvailableMemory();
        if (needed <= static_cast<double>(budget.bytes)) return;
        int factor = downsample_;
        while (factor < 64 && needed / ((double(factor + 1) / downsample_) * (double(factor + 1) / downsample_)) >
                                  static_cast<double>(budget.bytes))
            ++factor;
        std::string hint = factor < 64 ? "; render smaller, e.g. with --downsample " + std::to_string(factor + 1)
                                       : "; render a smaller frame";
        throw std::runtime_error("a " + std::to_string(size.width) + "x" + std::to_string(size.height) + " frame at " +
                                 std::to_string(depth_) + " bits needs about " + FormatBytes(needed) +
                                 " of memory, and " + FormatBytes(static_cast<double>(budget.bytes)) + " is free (" +
                                 budget.limited_by + ")" + hint);
    }

    bool IsExr() const
    {
        const std::string ext = std::filesystem::path(output_).extension().string();
        return ext == ".exr" || ext == ".EXR";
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
        WriteImage(frame, path, alpha_ == "straight"        ? AlphaMode::kStraight
                                : alpha_ == "premultiplied" ? AlphaMode::kPremultiplied
                                                            : AlphaMode::kFormatDefault);
    }

    CLI::App* app_ = nullptr;
    std::string output_, input_, fill_ = "#000000", frames_, alpha_;
    bool resize_ = false;
    PixelValue fill_value_;
    std::pair<int, int> frame_range_;
    int input_width_ = 0, input_height_ = 0;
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
