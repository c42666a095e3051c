/*
 * Draws gradient frames with cairo and pixman and times each draw. A frame is allocated by
 * MakePeerFrame, can be given a background by FillTestImage, and is then painted in place, its
 * pixels wrapped rather than copied. Both linear cairo draws go through PaintLinear; the float
 * draw calls pixman directly but takes its end points from the same GradientEnds. The clock covers
 * creating and releasing the library objects as well as painting. A blending draw starts from
 * whatever the previous one left in the frame.
 */
#include "peer.h"

#include <cairo.h>
#include <pixman.h>

#include <chrono>
#include <cmath>

namespace pilo::bench {

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Start and end points of a gradient of length size through the frame centre,
// pointing along the effect's rotation convention (0 = up, clockwise).
void GradientEnds(int width, int height, double rotation_degrees, double size, double* x0, double* y0, double* x1,
                  double* y1)
{
    const double a = rotation_degrees * 0.017453292519943295;
    // Half the length lies on each side of the centre, and y grows downwards. For 1920 x 1080 and
    // size 1000, rotation 0 runs from (960, 1040) up to (960, 40), and 90 degrees from (460, 540)
    // right to (1460, 540).
    const double cx = width * 0.5, cy = height * 0.5, h = size * 0.5;
    *x0 = cx - h * std::sin(a);
    *y0 = cy + h * std::cos(a);
    *x1 = cx + h * std::sin(a);
    *y1 = cy - h * std::cos(a);
}

// The surface borrows the frame's memory, so the pixel vector must not be resized or destroyed
// while the surface is in use.
cairo_surface_t* Wrap(PeerFrame& frame)
{
    return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(frame.pixels.data()),
                                               CAIRO_FORMAT_ARGB32, frame.width, frame.height, frame.stride);
}

double PaintLinear(PeerFrame& frame, double rotation_degrees, double opacity, double size, cairo_operator_t op)
{
    const auto start = Clock::now();
    cairo_surface_t* surface = Wrap(frame);
    cairo_t* cr = cairo_create(surface);
    double x0, y0, x1, y1;
    GradientEnds(frame.width, frame.height, rotation_degrees, size, &x0, &y0, &x1, &y1);
    cairo_pattern_t* pattern = cairo_pattern_create_linear(x0, y0, x1, y1);
    // White at the start, black at the end; cairo pads gradients by default, so pixels beyond
    // either end keep that end's colour.
    cairo_pattern_add_color_stop_rgba(pattern, 0, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(pattern, 1, 0, 0, 0, 1);
    cairo_set_source(cr, pattern);
    cairo_set_operator(cr, op);
    if (opacity < 1)
        cairo_paint_with_alpha(cr, opacity);
    else
        cairo_paint(cr);
    // Pending drawing has to reach the frame's memory before the clock is read.
    cairo_surface_flush(surface);
    cairo_pattern_destroy(pattern);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return Seconds(start);
}

}  // namespace

PeerFrame MakePeerFrame(int width, int height)
{
    PeerFrame frame;
    frame.width = width;
    frame.height = height;
    frame.stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    // The stride is in bytes and a pixel takes four, so a quarter of it is the row length in
    // words.
    frame.pixels.assign(static_cast<size_t>(frame.stride / 4) * static_cast<size_t>(height), 0);
    return frame;
}

void FillTestImage(PeerFrame& frame)
{
    for (int y = 0; y < frame.height; ++y) {
        uint32_t* row = frame.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(frame.stride / 4);
        for (int x = 0; x < frame.width; ++x) {
            // Scaled so that the last column reaches 255: at width 1920, x = 959 gives 127. A
            // width of 1 divides by 1 instead of 0.
            const uint32_t r = static_cast<uint32_t>((x * 255) / (frame.width > 1 ? frame.width - 1 : 1));
            const uint32_t g = static_cast<uint32_t>((y * 255) / (frame.height > 1 ? frame.height - 1 : 1));
            const uint32_t b = static_cast<uint32_t>(((x ^ y) * 7) & 255);
            row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
}

double PeerLinearOver(PeerFrame& frame, double rotation_degrees, double opacity, double size)
{
    return PaintLinear(frame, rotation_degrees, opacity, size, CAIRO_OPERATOR_OVER);
}

double PeerSoftLight(PeerFrame& frame, double rotation_degrees, double size)
{
    return PaintLinear(frame, rotation_degrees, 1.0, size, CAIRO_OPERATOR_SOFT_LIGHT);
}

double PeerRadial(PeerFrame& frame, double size)
{
    const auto start = Clock::now();
    cairo_surface_t* surface = Wrap(frame);
    cairo_t* cr = cairo_create(surface);
    const double cx = frame.width * 0.5, cy = frame.height * 0.5;
    // Here size is the outer radius itself, not halved as in GradientEnds.
    cairo_pattern_t* pattern = cairo_pattern_create_radial(cx, cy, 0, cx, cy, size);
    cairo_pattern_add_color_stop_rgba(pattern, 0, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(pattern, 1, 0, 0, 0, 1);
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    cairo_surface_flush(surface);
    cairo_pattern_destroy(pattern);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return Seconds(start);
}

double PeerLinearFloat(std::vector<float>& rgba, int width, int height, double rotation_degrees, double size)
{
    const auto start = Clock::now();
    // Four floats per pixel; this comes before the image is made because pixman keeps the pointer,
    // and a resize could move the buffer.
    rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    pixman_image_t* dest = pixman_image_create_bits(PIXMAN_rgba_float, width, height,
                                                    reinterpret_cast<uint32_t*>(rgba.data()), width * 16);
    double x0, y0, x1, y1;
    GradientEnds(width, height, rotation_degrees, size, &x0, &y0, &x1, &y1);
    // pixman takes 16.16 fixed point, so the end points must stay within about 32768 pixels of the
    // origin.
    const pixman_point_fixed_t p1 = {pixman_double_to_fixed(x0), pixman_double_to_fixed(y0)};
    const pixman_point_fixed_t p2 = {pixman_double_to_fixed(x1), pixman_double_to_fixed(y1)};
    const pixman_gradient_stop_t stops[2] = {
        {pixman_int_to_fixed(0), {0xffff, 0xffff, 0xffff, 0xffff}},
        {pixman_int_to_fixed(1), {0, 0, 0, 0xffff}},
    };
    pixman_image_t* gradient = pixman_image_create_linear_gradient(&p1, &p2, stops, 2);
    // A pixman image does not repeat by default, which would leave pixels beyond the ends
    // transparent; padding matches the cairo gradients.
    pixman_image_set_repeat(gradient, PIXMAN_REPEAT_PAD);
    // SRC overwrites the destination, so the buffer's earlier contents do not matter.
    pixman_image_composite32(PIXMAN_OP_SRC, gradient, nullptr, dest, 0, 0, 0, 0, 0, 0, width, height);
    pixman_image_unref(gradient);
    pixman_image_unref(dest);
    return Seconds(start);
}

}  // namespace pilo::bench
