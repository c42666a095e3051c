// The MLT filter's own share of a frame: what it adds to a frame MLT renders (the image asked writable, the
// properties read and their keyframes evaluated, a renderer taken from the pool, RGBA to the effect's ARGB and
// back, the host's smart render around the effect) beside the effect's pixel worker, timed inside the host's
// iterate suite on a renderer of its own with the same values.
//   mlt-overhead [--size WxH] [--frames N] [--set 'Name=value' as the filter's properties take them]...
#include <framework/mlt.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/params.h"
#include "controls.h"
#include "frame_renderer.h"
#include "linked_effect.h"
#include "service.h"
#include "timed_iterate.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}


// Seconds of frame `f` of `producer` asked as writable RGBA.
double FrameSeconds(mlt_producer producer, int f, int width, int height)
{
    const auto start = Clock::now();
    mlt_producer_seek(producer, f);
    mlt_frame frame = nullptr;
    if (mlt_service_get_frame(MLT_PRODUCER_SERVICE(producer), &frame, 0) != 0 || !frame)
        throw std::runtime_error("MLT gave no frame");
    mlt_image_format format = mlt_image_rgba;
    uint8_t* image = nullptr;
    int w = width, h = height;
    if (mlt_frame_get_image(frame, &image, &format, &w, &h, 1) != 0 || !image || format != mlt_image_rgba)
        throw std::runtime_error("MLT gave no RGBA image");
    mlt_frame_close(frame);
    return Seconds(start);
}

}  // namespace

int main(int argc, char** argv)
try {
    int width = 1920, height = 1080, frames = 50;
    std::vector<std::pair<std::string, std::string>> settings;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i], value = argv[i + 1];
        if (option == "--size" && std::sscanf(value.c_str(), "%dx%d", &width, &height) == 2) continue;
        if (option == "--frames") {
            frames = std::atoi(value.c_str());
            continue;
        }
        if (option == "--set" && value.find('=') != std::string::npos) {
            settings.emplace_back(value.substr(0, value.find('=')), value.substr(value.find('=') + 1));
            continue;
        }
        throw std::invalid_argument("usage: mlt-overhead [--size WxH] [--frames N] [--set 'Name=value']...");
    }
    if (width < 2 || height < 2 || width > 16384 || height > 16384 || frames < 1)
        throw std::invalid_argument("size or frame count out of range");
    if (settings.empty())
        settings = {{"Gradient Geometry", "Ellipse"},  {"Gradient Center", "0=400,300;49=1500,800"},
                    {"Gradient Size", "300"},          {"Repeat Mode", "Mirror"},
                    {"Interpolation", "Lab"},          {"Blend Mode", "Overlay"}};

    // MLT with its own modules (the colour producer); the filter is this program's copy, so that nothing
    // installed is measured by mistake.
    if (!mlt_factory_init(nullptr)) throw std::runtime_error("MLT could not start");
    mlt_repository_register(mlt_factory_repository(), mlt_service_filter_type, "pilo_gradient",
                            reinterpret_cast<mlt_register_callback>(pilo::mlt::CreateFilter));
    mlt_profile profile = mlt_profile_init(nullptr);
    profile->width = width;
    profile->height = height;
    profile->frame_rate_num = 25;
    profile->frame_rate_den = 1;
    profile->sample_aspect_num = profile->sample_aspect_den = 1;
    profile->display_aspect_num = width;
    profile->display_aspect_den = height;
    profile->progressive = 1;
    // Two colour clips, one with the filter attached.
    mlt_producer plain = mlt_factory_producer(profile, "color", "#336699");
    mlt_producer filtered = mlt_factory_producer(profile, "color", "#336699");
    if (!plain || !filtered) throw std::runtime_error("MLT has no colour producer");
    for (mlt_producer producer : {plain, filtered}) {
        mlt_properties_set_int(MLT_PRODUCER_PROPERTIES(producer), "length", frames);
        mlt_properties_set_int(MLT_PRODUCER_PROPERTIES(producer), "out", frames - 1);
    }
    mlt_filter filter = mlt_factory_filter(profile, "pilo_gradient", nullptr);
    if (!filter) throw std::runtime_error("the filter could not be made");
    for (const auto& [name, value] : settings) mlt_properties_set(MLT_FILTER_PROPERTIES(filter), name.c_str(), value.c_str());
    mlt_producer_attach(filtered, filter);

    // The same frames on a renderer of this program's own, its iterate suite timed.
    const auto effect = pilo::embed::SetUpLinkedEffect();
    if (!effect) throw std::runtime_error("the effect could not be set up");
    pilo::embed::FrameRenderer renderer(*effect);
    renderer.SetLayer(width, height);
    std::vector<std::pair<int, pilo::mlt::ControlValue>> values;
    for (const auto& [name, value] : settings) {
        const int index = effect->params().Find(name);
        if (index < 0) throw std::invalid_argument("no control '" + name + "'");
        values.emplace_back(index, pilo::mlt::ControlValue::Parse(effect->params().at(index), value, width, height,
                                                                 pilo::mlt::AnimationClock{25, frames}));
    }
    pilo::bench::TimedIterate8::Install(renderer.host());
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0xff996633u);
    const auto render_frame = [&](int f) {
        const auto start = Clock::now();
        for (const auto& [index, value] : values) renderer.host().params().SetValue(index, value.At(f));
        if (!renderer.Render(f / 25.0, pixels.data(), pixels.data()).rendered)
            throw std::runtime_error("the effect did not render");
        return Seconds(start);
    };

    // Warm-up (threads started, pages touched, the filter's pool filled), then the three side by side, frame by
    // frame, so that a machine busy with other work slows each alike; the fastest of five runs of each.
    FrameSeconds(plain, 0, width, height);
    FrameSeconds(filtered, 0, width, height);
    render_frame(0);
    double plain_time = 1e30, filtered_time = 1e30, render = 1e30, pixel_work = 1e30;
    for (int run = 0; run < 5; ++run) {
        double p = 0, q = 0, r = 0;
        pilo::bench::TimedIterate8::Reset();
        for (int f = 0; f < frames; ++f) {
            p += FrameSeconds(plain, f, width, height);
            q += FrameSeconds(filtered, f, width, height);
            r += render_frame(f);
        }
        plain_time = std::min(plain_time, p / frames);
        filtered_time = std::min(filtered_time, q / frames);
        render = std::min(render, r / frames);
        pixel_work = std::min(pixel_work, pilo::bench::TimedIterate8::seconds() / frames);
    }

    const double added = filtered_time - plain_time;
    std::printf("frames %d at %dx%d: MLT's colour frame %.2f ms, with the filter %.2f ms: the filter adds %.2f ms\n",
                frames, width, height, 1e3 * plain_time, 1e3 * filtered_time, 1e3 * added);
    std::printf("the effect's pixel worker %.2f ms/frame; the renderer around it (RGBA to ARGB and back, the "
                "host's smart render) %.2f ms; the properties, the pool and MLT's writable image %.2f ms\n",
                1e3 * pixel_work, 1e3 * (render - pixel_work), 1e3 * (added - render));
    std::printf("SERVICE_SHARE %.1f %% of the effect's time (the filter's own work: %.2f ms/frame)\n",
                100.0 * (added - pixel_work) / pixel_work, 1e3 * (added - pixel_work));
    mlt_producer_close(filtered);
    mlt_producer_close(plain);
    mlt_filter_close(filter);
    mlt_profile_close(profile);
    mlt_factory_close();
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "mlt-overhead: %s\n", e.what());
    return 2;
}
