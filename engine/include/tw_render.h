/* tw_render.h: the engine's rasteriser, as the embeddings and the app reach it.
 *
 * A surface is the frame buffer of one view: its logical size, its device pixel ratio and the
 * 32-bit pixels that a display list (tw_display_list.h) is rasterised into. Pixels are premultiplied
 * 8-bit colour, one uint32_t each holding 0xAARRGGBB, so in memory (little-endian) B, G, R, A: the
 * layout of a 32-bit top-down Windows DIB. Drawing is software, anti-aliased, and exact at shape
 * edges; rectangles whose device edges fall on whole pixels stay sharp.
 *
 * Every function returns a status. On failure tw_render_last_error() tells why, in English, for
 * the calling thread. Nothing here throws, and nothing allocated here is freed by the caller
 * except through the matching release function.
 *
 * All drawing and text calls belong to the engine's UI thread; they are serialised internally, so
 * a stray call from another thread is safe, merely not parallel.
 */
#ifndef TW_RENDER_H
#define TW_RENDER_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && defined(TW_RENDER_BUILD)
#define TW_RENDER_API __declspec(dllexport)
#elif defined(__GNUC__)
#define TW_RENDER_API __attribute__((visibility("default")))
#else
#define TW_RENDER_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef enum tw_render_status {
    TW_RENDER_OK = 0,
    TW_RENDER_ERR_INVALID_ARGUMENT = 1, /* a null pointer, a size or ratio out of range, a short struct */
    TW_RENDER_ERR_MALFORMED = 2,        /* a display list that breaks its format */
    TW_RENDER_ERR_FONT_NOT_FOUND = 3,   /* no font file for a family, or a font file that is not a font */
    TW_RENDER_ERR_IO = 4,               /* a file that could not be read or written */
    TW_RENDER_ERR_OUT_OF_MEMORY = 5,
    TW_RENDER_ERR_MISSING_RESOURCE = 6  /* the frame was drawn, but skipped a paragraph or font it named */
} tw_render_status;

/* Largest surface side in device pixels, and largest device pixel ratio. */
#define TW_RENDER_MAX_SIDE 16384
#define TW_RENDER_MAX_PIXEL_RATIO 8.0f

/* Why the last failing call on this thread failed; "" when none did. Valid until the next call. */
TW_RENDER_API const char* tw_render_last_error(void);

typedef struct tw_surface tw_surface;

typedef struct tw_view_metrics {
    uint32_t struct_size; /* sizeof(tw_view_metrics), set by the caller */
    float logical_width;
    float logical_height;
    float device_pixel_ratio;
    int32_t pixel_width; /* ceil(logical size * ratio) */
    int32_t pixel_height;
} tw_view_metrics;

typedef struct tw_pixel_buffer {
    uint32_t struct_size; /* sizeof(tw_pixel_buffer), set by the caller */
    const uint32_t* pixels; /* premultiplied 0xAARRGGBB, top row first; owned by the surface */
    int32_t width;
    int32_t height;
    int32_t stride_bytes;
} tw_pixel_buffer;

/* A surface for a view of the given logical size (> 0) at a device pixel ratio in (0, 8]. */
TW_RENDER_API tw_render_status tw_surface_create(float logical_width, float logical_height,
                                                 float device_pixel_ratio, tw_surface** out);
TW_RENDER_API void tw_surface_release(tw_surface* surface);

/* Changes the view's size or ratio; the pixels are cleared to transparent. */
TW_RENDER_API tw_render_status tw_surface_resize(tw_surface* surface, float logical_width,
                                                 float logical_height, float device_pixel_ratio);
TW_RENDER_API tw_render_status tw_surface_get_view(const tw_surface* surface, tw_view_metrics* out);

/* Submits a frame: clears to clear_argb (straight alpha) and rasterises the display list. A list
 * that breaks its format draws nothing (TW_RENDER_ERR_MALFORMED, the surface keeps its old frame).
 * A list that names a released paragraph or an unknown font is drawn without those and answers
 * TW_RENDER_ERR_MISSING_RESOURCE. */
TW_RENDER_API tw_render_status tw_surface_draw(tw_surface* surface, const uint8_t* display_list,
                                               size_t size, uint32_t clear_argb);

/* The surface's pixels; the pointer stays valid until the next draw, resize or release. */
TW_RENDER_API tw_render_status tw_surface_get_pixels(const tw_surface* surface, tw_pixel_buffer* out);

/* Writes the surface as an 8-bit RGBA PNG (straight alpha) to a UTF-8 path. */
TW_RENDER_API tw_render_status tw_surface_write_png(const tw_surface* surface, const char* utf8_path);

/* The headless road in one call: rasterises a display list for a view of the given logical size
 * and ratio and writes the frame to a PNG file. */
TW_RENDER_API tw_render_status tw_render_to_png(const uint8_t* display_list, size_t size,
                                                float logical_width, float logical_height,
                                                float device_pixel_ratio, uint32_t clear_argb,
                                                const char* utf8_path);

#ifdef __cplusplus
}
#endif

#endif
