/*
 * Draws recorded overlay items with cairo and blends them into a caller's 8-bit ARGB buffer. The
 * shadowed items are first traced, shifted and slightly widened, into an alpha-only mask, which is
 * then blurred. A second, transparent surface receives that mask in black and the coloured strokes
 * and markers on top of it. Only this finished picture is blended into the caller's pixels, so the
 * frame is not written until all drawing is done.
 */
#include "overlay_raster.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace pilo {

namespace {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// Cairo reports failure through a surface in an error state, not a null pointer, hence the status
// test. The Surface already owns it by then, so it is released when this throws.
Surface MakeSurface(cairo_format_t format, int width, int height)
{
    Surface surface(cairo_image_surface_create(format, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot create a drawing surface for the overlay");
    return surface;
}

bool Finite(const OverlayItem& item)
{
    return std::all_of(item.points.begin(), item.points.end(),
                       [](const OverlayPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

// Traces every item; `grow` widens lines and markers (for the shadow), `shadow_only` keeps shadowed items.
void Paint(cairo_t* cr, const OverlayRecording& recording, const OverlayTheme& theme, double grow,
           bool shadow_only)
{
    cairo_set_line_width(cr, theme.stroke_width + grow);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Markers are at least one pixel wide, so a vertex_size of 0 still shows.
    const double marker = std::max<double>(recording.vertex_size, 1.0) + grow;
    for (const OverlayItem& item : recording.items) {
        // One NaN or infinite coordinate drops the whole item. The emptiness test also protects
        // the front() calls below.
        if ((shadow_only && !item.shadow) || item.points.empty() || !Finite(item)) continue;
        cairo_new_path(cr);
        if (item.kind == OverlayItem::Kind::Vertex) {
            // Only the first point counts for a marker, and the square is centred on it: size 7 at
            // x = 20 spans 16.5 to 23.5.
            const OverlayPoint& c = item.points.front();
            cairo_rectangle(cr, c.x - marker / 2, c.y - marker / 2, marker, marker);
            cairo_fill(cr);
            continue;
        }
        cairo_move_to(cr, item.points.front().x, item.points.front().y);
        for (size_t i = 1; i < item.points.size(); ++i) cairo_line_to(cr, item.points[i].x, item.points[i].y);
        // Joins the last point to the first with a proper line join instead of two round caps.
        if (item.closed) cairo_close_path(cr);
        cairo_stroke(cr);
    }
}

// One box-blur pass along rows (step 1) or columns (step stride) of an 8-bit mask.
void BoxBlur(uint8_t* data, int count, int lines, int step, int line_step, int radius)
{
    // A copy of the original values: the mask is overwritten in place, while the running sum still
    // has to subtract old ones.
    std::vector<int> line(static_cast<size_t>(count));
    const int window = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        uint8_t* base = data + static_cast<ptrdiff_t>(l) * line_step;
        for (int i = 0; i < count; ++i) line[static_cast<size_t>(i)] = base[static_cast<ptrdiff_t>(i) * step];
        int sum = 0;
        // Positions beyond the ends count as 0 but the divisor stays the full window, so the mask
        // fades towards the borders.
        for (int i = -radius; i <= radius; ++i)
            if (i >= 0 && i < count) sum += line[static_cast<size_t>(i)];
        for (int i = 0; i < count; ++i) {
            // Adding half the window rounds to nearest. With radius 2 a lone 255 spreads as (255 +
            // 2) / 5 = 51 over five pixels.
            base[static_cast<ptrdiff_t>(i) * step] = static_cast<uint8_t>((sum + window / 2) / window);
            const int out = i - radius;
            const int in = i + radius + 1;
            if (out >= 0) sum -= line[static_cast<size_t>(out)];
            if (in < count) sum += line[static_cast<size_t>(in)];
        }
    }
}

void Blur(cairo_surface_t* mask, int width, int height, int radius)
{
    if (radius <= 0) return;
    // Cairo needs the flush before its pixels are accessed directly, and mark_dirty after they
    // were changed.
    cairo_surface_flush(mask);
    uint8_t* data = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    for (int pass = 0; pass < 2; ++pass) {
        // Rows advance by 1 within a line and by stride between lines; columns swap the two.
        // Stride can exceed width, so it must not be replaced by it.
        BoxBlur(data, width, height, 1, stride, radius);
        BoxBlur(data, height, width, stride, 1, radius);
    }
    cairo_surface_mark_dirty(mask);
}

uint8_t ToByte(double v)
{
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

// Source-over of the premultiplied overlay onto the straight frame; untouched pixels keep their bytes.
void Composite(cairo_surface_t* overlay, uint8_t* pixels, int width, int height, int rowbytes)
{
    cairo_surface_flush(overlay);
    const uint8_t* data = cairo_image_surface_get_data(overlay);
    const int stride = cairo_image_surface_get_stride(overlay);
    for (int y = 0; y < height; ++y) {
        // Cairo's ARGB32 is a native-endian 32-bit word with alpha on top, so channels are taken
        // by shifts, not by byte position.
        const auto* src = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        uint8_t* dst = pixels + static_cast<ptrdiff_t>(y) * rowbytes;
        for (int x = 0; x < width; ++x, dst += 4) {
            const uint32_t s = src[x];
            const double sa = ((s >> 24) & 0xFF) / 255.0;
            if (sa == 0) continue;
            const double sr = ((s >> 16) & 0xFF) / 255.0;
            const double sg = ((s >> 8) & 0xFF) / 255.0;
            const double sb = (s & 0xFF) / 255.0;
            const double da = dst[0] / 255.0;
            const double keep = da * (1.0 - sa);
            const double oa = sa + keep;
            dst[0] = ToByte(oa);
            // The overlay's colour already carries its alpha, so only the frame's is weighted
            // here; dividing by oa makes the sum straight again. Half-covering white (128) over
            // opaque black gives 128.
            dst[1] = ToByte((sr + dst[1] / 255.0 * keep) / oa);
            dst[2] = ToByte((sg + dst[2] / 255.0 * keep) / oa);
            dst[3] = ToByte((sb + dst[3] / 255.0 * keep) / oa);
        }
    }
}

}  // namespace

void RasterizeOverlay(const OverlayRecording& recording, uint8_t* pixels, int width, int height, int rowbytes,
                      const OverlayTheme& theme)
{
    // Compared in 64 bits, since width * 4 could overflow an int.
    if (width <= 0 || height <= 0 || !pixels || rowbytes < static_cast<int64_t>(width) * 4)
        throw std::invalid_argument("overlay raster: bad frame size or row stride");

    // All shadows share one mask, so where items overlap their shadows do not darken twice.
    Surface mask = MakeSurface(CAIRO_FORMAT_A8, width, height);
    {
        // The scope ends the context before Blur works on the raw pixels.
        Context cr(cairo_create(mask.get()));
        cairo_translate(cr.get(), theme.shadow_offset, theme.shadow_offset);
        Paint(cr.get(), recording, theme, 1.0, true);
    }
    Blur(mask.get(), width, height, theme.shadow_blur);

    Surface overlay = MakeSurface(CAIRO_FORMAT_ARGB32, width, height);
    {
        Context cr(cairo_create(overlay.get()));
        cairo_set_source_rgba(cr.get(), 0, 0, 0, theme.shadow_alpha);
        cairo_mask_surface(cr.get(), mask.get(), 0, 0);
        cairo_set_source_rgb(cr.get(), theme.red, theme.green, theme.blue);
        // Painted after the shadow so that it lies on top; items without a shadow are included
        // this time.
        Paint(cr.get(), recording, theme, 0.0, false);
    }
    Composite(overlay.get(), pixels, width, height, rowbytes);
}

}  // namespace pilo
