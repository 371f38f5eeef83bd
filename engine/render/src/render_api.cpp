// The C API of tw_render.h.

#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "canvas.h"
#include "display_list.h"
#include "engine_context.h"
#include "error.h"
#include "png_writer.h"
#include "tw_render.h"

using namespace tw::render;

// The C handle holds the logical size and device pixel ratio as given, the device pixel size
// derived from them, and one 32-bit pixel per device pixel, with rows packed at a stride of width.
struct tw_surface {
    float logicalWidth = 0, logicalHeight = 0, ratio = 1;
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

namespace {

// Pixels per surface, at most: 64 M (256 MiB), far past any screen.
constexpr double kMaxPixels = double(1 << 26);

// NaN is rejected along with out-of-range values, since each test is written so that a NaN
// comparison fails it; on success pw and ph hold the device size, each at least 1.
tw_render_status checkView(float w, float h, float ratio, int& pw, int& ph) {
    if (!(std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0))
        return fail(TW_RENDER_ERR_INVALID_ARGUMENT, "view size must be positive and finite");
    if (!(ratio > 0 && ratio <= TW_RENDER_MAX_PIXEL_RATIO))
        return fail(TW_RENDER_ERR_INVALID_ARGUMENT, "device pixel ratio must lie in (0, 8]");
    // A hair below a whole pixel counts as that pixel: 360 * 1.25 is 450, not 451.
    double dw = std::ceil(double(w) * ratio - 1.0 / 1024), dh = std::ceil(double(h) * ratio - 1.0 / 1024);
    // The limits are checked on doubles before any conversion to int; 100.3 at ratio 2 gives
    // ceil(200.6 - 1/1024) = 201.
    if (dw > TW_RENDER_MAX_SIDE || dh > TW_RENDER_MAX_SIDE || dw * dh > kMaxPixels)
        return fail(TW_RENDER_ERR_INVALID_ARGUMENT, "view of " + std::to_string(dw) + " x " + std::to_string(dh) +
                                                        " device pixels is too large");
    // A tiny view such as 0.0001 logical pixels rounds to 0 device pixels and is raised to 1.
    pw = std::max(1, int(dw));
    ph = std::max(1, int(dh));
    return TW_RENDER_OK;
}


tw_render_status setView(tw_surface& s, float w, float h, float ratio) {
    int pw = 0, ph = 0;
    if (tw_render_status st = checkView(w, h, ratio, pw, ph); st != TW_RENDER_OK)
        return st;
    // The new buffer is made before any field changes, so a failed check or a throwing allocation
    // leaves the surface as it was. A successful resize starts from all-zero pixels, and a pointer
    // taken earlier from tw_surface_get_pixels is no longer valid.
    std::vector<uint32_t> pixels(size_t(pw) * size_t(ph), 0);
    s.logicalWidth = w;
    s.logicalHeight = h;
    s.ratio = ratio;
    s.width = pw;
    s.height = ph;
    s.pixels = std::move(pixels);
    return TW_RENDER_OK;
}

} // namespace

extern "C" {

TW_RENDER_API tw_render_status tw_surface_create(float logical_width, float logical_height, float device_pixel_ratio,
                                                 tw_surface** out) {
    return guarded([&] {
        if (!out)
            return fail(TW_RENDER_ERR_INVALID_ARGUMENT, "tw_surface_create: null out");
        *out = nullptr;
        // The unique_ptr frees the surface on each failing path; release hands ownership to the
        // caller only after setView succeeded, and the caller frees it with tw_surface_release.
        auto s = std::make_unique<tw_surface>();
        if (tw_render_status st = setView(*s, logical_width, logical_height, device_pixel_ratio); st != TW_RENDER_OK)
            return st;
        *out = s.release();
        return TW_RENDER_OK;
    });
}

// Deleting null does nothing, so a null surface is accepted.
TW_RENDER_API void tw_surface_release(tw_surface* surface) { delete surface; }

TW_RENDER_API tw_render_status tw_surface_resize(tw_surface* surface, float logical_width, float logical_height,
                                                 float device_pixel_ratio) {
    return guarded([&] {
        if (!surface)
            return fail(TW_RENDER_ERR_INVALID_ARGUMENT, "tw_surface_resize: null surface");
        return setView(*surface, logical_width, logical_height, device_pixel_ratio);
    });
}

TW_RENDER_API tw_render_status tw_surface_get_view(const tw_surface* surface, tw_view_metrics* out) {
    return guarded([&] {
        // struct_size lets callers built against a smaller struct be turned away instead of
        // written past.
        if (!surface || !out || out->struct_size < sizeof(tw_view_metrics))
            return fail(TW_RENDER_ERR_INVALID_ARGUMENT, "tw_surface_get_view: null argument or short struct");
        out->logical_width = surface->logicalWidth;
        out->logical_height = surface->logicalHeight;
        out->device_pixel_ratio = surface->ratio;
        out->pixel_width = surface->width;
        out->pixel_height = surface->height;
        return TW_RENDER_OK;
    });
}

TW_RENDER_API tw_render_status tw_surface_draw(tw_surface* surface, const uint8_t* display_list, size_t size,
                                               uint32_t clear_argb) {
    return guarded([&] {
        if (!surface)
            return fail(TW_RENDER_ERR_INVALID_ARGUMENT, "tw_surface_draw: null surface");
        // The list is checked before the lock is taken and before clearing, so a malformed list
        // leaves the pixels untouched.
        if (std::string problem = validateDisplayList(display_list, size); !problem.empty())
            return fail(TW_RENDER_ERR_MALFORMED, problem);
        EngineContext& context = EngineContext::instance();
        // The engine context is one instance for all surfaces; its mutex is held for the whole
        // draw, so playback's use of it does not overlap other calls that take the same lock.
        std::lock_guard lock(context.mutex);
        Canvas canvas(surface->pixels.data(), surface->width, surface->height, surface->width, surface->ratio);
        canvas.clear(clear_argb);
        // A non-empty result names what the list asked for but the context lacked; the canvas
        // keeps whatever playback drew.
        std::string missing = playDisplayList(display_list, size, canvas, context);
        if (!missing.empty())
            return fail(TW_RENDER_ERR_MISSING_RESOURCE, missing);
        return TW_RENDER_OK;
    });
}

TW_RENDER_API tw_render_status tw_surface_get_pixels(const tw_surface* surface, tw_pixel_buffer* out) {
    return guarded([&] {
        if (!surface || !out || out->struct_size < sizeof(tw_pixel_buffer))
            return fail(TW_RENDER_ERR_INVALID_ARGUMENT, "tw_surface_get_pixels: null argument or short struct");
        // The pointer points into the surface's own buffer and stays usable until the surface is
        // resized or released.
        out->pixels = surface->pixels.data();
        out->width = surface->width;
        out->height = surface->height;
        // Rows are packed, so the stride is exactly width * 4 bytes.
        out->stride_bytes = surface->width * 4;
        return TW_RENDER_OK;
    });
}

TW_RENDER_API tw_render_status tw_surface_write_png(const tw_surface* surface, const char* utf8_path) {
    return guarded([&] {
        if (!surface || !utf8_path)
            return fail(TW_RENDER_ERR_INVALID_ARGUMENT, "tw_surface_write_png: null argument");
        // The stride passed is in words and equals the width, because rows are packed.
        if (!writePng(utf8_path, surface->pixels.data(), surface->width, surface->height, surface->width))
            return fail(TW_RENDER_ERR_IO, std::string("cannot write PNG file ") + utf8_path);
        return TW_RENDER_OK;
    });
}

TW_RENDER_API tw_render_status tw_render_to_png(const uint8_t* display_list, size_t size, float logical_width,
                                                float logical_height, float device_pixel_ratio, uint32_t clear_argb,
                                                const char* utf8_path) {
    tw_surface* raw = nullptr;
    tw_render_status st = tw_surface_create(logical_width, logical_height, device_pixel_ratio, &raw);
    if (st != TW_RENDER_OK)
        return st;
    // The deleter is tw_surface_release, so the surface is freed on every return below.
    std::unique_ptr<tw_surface, decltype(&tw_surface_release)> surface(raw, tw_surface_release);
    st = tw_surface_draw(surface.get(), display_list, size, clear_argb);
    // Missing resources do not stop the PNG: the image is written with whatever could be drawn.
    if (st != TW_RENDER_OK && st != TW_RENDER_ERR_MISSING_RESOURCE)
        return st;
    // The message is copied now because the write that follows is another API call that can record
    // its own error. It is raised again at the end, so a written PNG still reports what was
    // missing.
    std::string drawnWithout = st == TW_RENDER_OK ? std::string() : tw_render_last_error();
    tw_render_status written = tw_surface_write_png(surface.get(), utf8_path);
    if (written != TW_RENDER_OK)
        return written;
    return drawnWithout.empty() ? TW_RENDER_OK : fail(TW_RENDER_ERR_MISSING_RESOURCE, drawnWithout);
}

} // extern "C"
