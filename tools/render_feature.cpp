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
#include "base/file_output.h"
#include "image_io.h"
#include "memory_budget.h"
#include "params/param_text.h"
#include "render/renderer.h"

namespace pilo::cli {

namespace {

// Scales 8-bit channels to the 0 to 1 range of PixelValue, whose order is alpha first: '#FF000080'
// becomes alpha 128 ÷ 255, about 0.502, with red 1.
PixelValue ParseFill(const std::string& text)
{
    PF_Pixel color{};
    if (!ParseHexColor(text, color)) throw UsageError("--fill expects '#RRGGBB' or '#RRGGBBAA', got '" + text + "'");
    return PixelValue{color.alpha / 255.0, color.red / 255.0, color.green / 255.0, color.blue / 255.0};
}

// A one-line bar on standard error, redrawn in place. It stays silent when standard error is not a
// terminal, so logs get no control characters, and when there is only one step to count.
class ProgressBar {
public:
    // `what` follows the count: "frames", or with `percent` the words after "N %".
    explicit ProgressBar(long long total, std::string what = "frames", bool percent = false)
        : total_(total), what_(std::move(what)), percent_(percent), shown_(isatty(STDERR_FILENO) && total > 1)
    {
    }
    void Show(long long done)
    {
        if (!shown_) return;
        constexpr long long kWidth = 40;
        // Whole cells only, rounded down: 30 done of 100 fills 12 of 40. Callers keep done between
        // 0 and total, or the lengths of the two strings below would go wrong.
        const long long filled = total_ ? done * kWidth / total_ : kWidth;
        // The carriage return goes back to the line's start, so each call overwrites the bar
        // before it.
        std::cerr << "\r[" << std::string(static_cast<size_t>(filled), '#')
                  << std::string(static_cast<size_t>(kWidth - filled), ' ') << "] ";
        if (percent_)
            std::cerr << done * 100 / total_ << " % " << what_ << std::flush;
        else
            std::cerr << done << "/" << total_ << " " << what_ << std::flush;
        // Reaching the total ends the line, so whatever is printed next starts on its own.
        if (done == total_) std::cerr << "\n";
    }
    // Ends the bar's line before a message.
    void Stop()
    {
        if (shown_) std::cerr << "\n";
        // Later calls of Show and Stop then print nothing.
        shown_ = false;
    }

private:
    long long total_;
    std::string what_;
    bool percent_;
    bool shown_;
};

// Check settles the options before any host exists, ChooseLayerSize fixes the layer's size from
// the input image, and Run renders and writes the frames. Each step relies on values stored by the
// ones before it.
class RenderFeature : public Feature {
public:
    void AddOptions(CLI::App& app) override
    {
        app_ = &app;
        app.add_option("-o,--output", output_,
                       "Write the rendered frame: .png (8/16-bit), .exr (32-bit float), .tif (any depth). A frame "
                       "number pattern (frame_%04d.png or frame_####.png) takes the frame's number");
        // Kept so that --resize can require this option and --fill can exclude it.
        auto* input = app.add_option("--input", input_, "Layer pixels from an image file; the layer takes its size");
        app.add_flag("--resize", resize_,
                     "With --input: resize the image to -W/-H (a long resize shows its progress on a terminal)")
            ->needs(input);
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
        // The range starts at 1, so a tile_ of 0 always means that no tiles were asked for.
        app.add_option("--tile", tile_, "Render as smart-render requests of NxN tiles and assemble them")
            ->check(WholeNumber(1, 65535));
        app.add_option("--threads", threads_, "Threads of the host's pixel iteration (0: one per core)")
            ->capture_default_str()
            ->check(WholeNumber(0, kMaxThreads));
        app.add_flag("--legacy-render", legacy_, "Render with PF_Cmd_RENDER instead of the smart-render pair");
    }

    void Check() override
    {
        // An empty name is what an unset shell variable gives: refused, never taken as "no file".
        for (const char* option : {"--output", "--input"})
            if (app_->count(option) && app_->get_option(option)->as<std::string>().empty())
                throw UsageError(std::string(option == std::string("--output") ? "-o" : option) +
                                 ": the file name is empty");
        // Options that matter only to a rendered frame. Without -o they would have no effect, so
        // they are refused instead of ignored.
        const bool asked = app_->count("--input") || app_->count("--fill") || app_->count("--frames") || tile_ ||
                           legacy_ || app_->count("--depth") || app_->count("--downsample") || app_->count("--alpha");
        if (output_.empty()) {
            if (asked) throw UsageError("nothing to write: give -o FILE");
            return;
        }
        if (tile_ && legacy_) throw UsageError("--tile renders by smart-render requests; it excludes --legacy-render");
        if (app_->count("--frames") && app_->count("--time")) throw UsageError("--time and --frames exclude each other");
        if (app_->count("--frames")) {
            frame_range_ = ParseFrames(frames_);
            // Frame 0 is only a probe here: an empty result means the name holds no pattern. Run
            // relies on this when it dereferences the path of each frame.
            if (!FramePath(output_, 0))
                throw UsageError("-o must hold a frame number pattern such as %04d or #### in the file's name when "
                                 "rendering --frames");
        }
        // A name or depth no file format takes is the command line's mistake.
        try {
            CheckWritable(output_, depth_);
        } catch (const std::runtime_error& e) {
            // Rethrown as a usage error so the program exits with status 2, before any module is
            // loaded.
            throw UsageError(e.what());
        }
        // A name that cannot take the file (a folder, a pipe, a device) is refused before the render.
        if (!app_->count("--frames")) CheckOutputTarget(output_);
        if (input_.empty()) fill_value_ = ParseFill(fill_);
    }

    // On entry width and height hold -W/-H or their defaults, and the option counts tell which. An
    // 800x600 image with -W 400 alone asks for 400x600: the missing side comes from the image, not
    // from the proportions, and --resize is needed.
    void ChooseLayerSize(int& width, int& height) override
    {
        if (input_.empty()) return;
        // Kept for later: Run uses it to estimate the memory for reading the image and the length
        // of the resize.
        input_info_ = ReadImageInfo(input_);
        const int input_width = input_info_.width, input_height = input_info_.height;
        const int asked_width = app_->count("--width") ? width : input_width;
        const int asked_height = app_->count("--height") ? height : input_height;
        // The layer takes the image's size; another size stretches the image, which the user must ask for.
        if ((asked_width != input_width || asked_height != input_height) && !resize_)
            throw UsageError("--input '" + input_ + "' is " + std::to_string(input_width) + "x" +
                             std::to_string(input_height) + " and -W/-H ask for " + std::to_string(asked_width) +
                             "x" + std::to_string(asked_height) + ": add --resize to resize the image");
        width = asked_width;
        height = asked_height;
    }

    void Run(Session& session) override
    {
        if (output_.empty()) return;
        Host& host = *session.host;
        // Set before the layer size is asked of the host and before any pixels are made.
        host.SetDownsample(PF_RationalScale{1, static_cast<A_u_long>(downsample_)},
                           PF_RationalScale{1, static_cast<A_u_long>(downsample_)});
        // More threads than the machine runs at once gain nothing (and the thread library warns).
        host.iteration().SetThreads(std::min(threads_, static_cast<int>(tbb::info::default_concurrency())));
        const LayerSize size = LayerSizeOf(host);
        CheckMemory(size, session);

        // One frame, into the pattern's name for the frame at --time when -o holds one.
        if (!app_->count("--frames")) {
            std::string path = output_;
            if (FramePath(output_, 0))
                path = *FramePath(output_, FrameNumber(host.time_seconds(), fps_, "--time at --fps " + FpsText()));
            // Made only after the path is known, so a --time that gives no frame number fails
            // before the image is read.
            World layer = LayerPixels(size);
            Write(session, RenderFrame(host, layer), path);
            return;
        }
        const auto [first, last] = frame_range_;
        // The last frame has the latest time of the range, so checking it alone fails early: for
        // 0-49 at 25 frames per second that is 49 ÷ 25 = 1.96 seconds.
        CheckTime(host, static_cast<double>(last) / fps_, "frame " + std::to_string(last) + " at --fps " + FpsText());
        // Read or filled once and shared by all frames; RenderFrame takes it as const.
        World layer = LayerPixels(size);
        // Both ends of the range are rendered, so 0-49 counts 50.
        ProgressBar progress(last - first + 1);
        for (long long frame = first; frame <= last; ++frame) {
            // Comes before both the render and Write, which reads the time back from the host for
            // the decorators.
            host.SetTime(static_cast<double>(frame) / fps_);
            const std::string path = *FramePath(output_, frame);
            try {
                Write(session, RenderFrame(host, layer), path);
            } catch (const std::exception& e) {
                progress.Stop();
                // Frames finished before the failure stay on disk, and the message says which: a
                // failure at frame 7 of 5-9 reports "frames 5-6 are written".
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
    // Filter taps beyond which a resize takes seconds.
    static constexpr double kLongResizeWork = 5e7;

    // The option's own text, so messages show 29.97 and not the digits of a converted double.
    std::string FpsText() const { return app_->get_option("--fps")->as<std::string>(); }

    World LayerPixels(const LayerSize& size) const
    {
        if (!input_.empty()) {
            // A resize that takes long shows how far it has come (a 65535x1 image stretched to 1x65535 takes
            // minutes); a short one shows nothing.
            std::optional<ProgressBar> bar;
            ResizeProgress progress;
            // 65535x1 to 1x65535 scores 65535 × 65535, about 4.3e9, well above the limit. Under
            // the limit the callback stays empty.
            if (ResizeWork(input_info_, size.width, size.height) > kLongResizeWork)
                progress = [&](int done, int parts) {
                    // The bar is made at the first report, when the number of parts becomes known.
                    // If no resize takes place, there is no report and no bar.
                    if (!bar)
                        bar.emplace(parts, "of resizing the input to " + std::to_string(size.width) + "x" +
                                               std::to_string(size.height), true);
                    bar->Show(done);
                };
            return ReadImage(input_, depth_, std::make_pair(size.width, size.height), progress);
        }
        World layer(size.width, size.height, depth_);
        layer.Fill(fill_value_);
        return layer;
    }

    // Refuses, before anything is allocated, a frame whose worlds and file do not fit in memory.
    void CheckMemory(const LayerSize& size, const Session& session) const
    {
        // Computed as double: 65535 × 65535 would overflow a 32-bit integer.
        const double pixels = static_cast<double>(size.width) * size.height;
        const double world = pixels * BytesPerPixel(depth_);
        // Bytes per channel in the file: EXR takes 4 at every depth, other formats follow the
        // render's depth. An 8-bit PNG frame thus needs 4 × 4 for the worlds and 2 × 4 × 1 for the
        // file, 24 bytes per pixel, or about 50 MB at 1920x1080.
        const double channel = depth_ == 8 && !IsExr() ? 1 : depth_ == 16 && !IsExr() ? 2 : 4;
        // The layer, the input handed to the effect, its output and the assembled frame; the file's pixels
        // and its encoded bytes; the overlay's picture and composition window; an input image resized to
        // the layer, as floats. All of it shrinks with --downsample.
        double scaled = 4 * world + 2 * pixels * 4 * channel;
        // Decorators are queued by features that run before this one. The window's world is
        // counted even when only the layer window is drawn.
        if (!session.frame_decorators.empty()) scaled += pixels * 4 + world;
        // Two float images of 4 channels × 4 bytes, counted for every input whether or not it is
        // resized.
        if (!input_.empty()) scaled += 2 * pixels * 16;
        // The input image is read whole at its own size whatever the downsampling.
        const double fixed = input_.empty() ? 0 : ImageReadBytes(input_info_);
        const double needed = scaled + fixed;
        const MemoryBudget budget = AvailableMemory();
        // When no limit is known this is about 1.8e19, which every permitted frame size passes.
        const double free = static_cast<double>(budget.bytes);
        if (needed <= free) return;
        std::string hint = "; render a smaller frame";
        // The image's own size does not shrink with the downsample, so no factor could help here.
        if (fixed >= free) {
            hint = "; the input image alone takes about " + FormatBytes(fixed) + " to read: give a smaller image";
        } else {
            int factor = downsample_ + 1;
            // Memory falls with the square of the factor. From factor 1, with 8 GB scaled, 1 GB
            // fixed and 2 GB free, factor 2 still needs 3 GB and factor 3 about 1.9 GB, so 3 is
            // suggested. The search stops at 64, the most --downsample accepts, and then the
            // general hint stands.
            const auto ratio = [&](int f) { return double(downsample_) / f * (double(downsample_) / f); };
            while (factor <= 64 && scaled * ratio(factor) + fixed > free) ++factor;
            if (factor <= 64) hint = "; render smaller, e.g. with --downsample " + std::to_string(factor);
        }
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
        // Called on the spot, so the frame is initialised once from whichever path was chosen:
        // tiles, the whole frame, or the legacy command.
        World frame = [&] {
            if (!legacy_) return tile_ ? renderer.Tiled(tile_, tile_) : renderer.Frame();
            LegacyRenderResult result = renderer.Legacy();
            if (result.err != PF_Err_NONE) throw RenderError("the effect's render failed", result.err);
            // A member of a local is not moved by a plain return, so the move is spelled out to
            // avoid copying the pixels.
            return std::move(result.output);
        }();
        // Checked after every frame; the warning does not stop the frame from being written.
        if (!host.balance().Clean())
            std::cerr << "pilo-render: warning: the effect left the host unbalanced:\n" << host.balance().Report();
        return frame;
    }

    // Takes the frame by value, so decorators draw on this one and leave the shared layer
    // untouched. They run in the order they were queued, before the file is encoded.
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
    // Set by Check only when there is no input image, the one case in which LayerPixels uses it.
    PixelValue fill_value_;
    // First and last frame, both included; meaningful only with --frames.
    std::pair<long long, long long> frame_range_;
    ImageInfo input_info_;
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
