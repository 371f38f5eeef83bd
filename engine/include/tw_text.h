/* tw_text.h: fonts and paragraph layout, owned by the engine.
 *
 * Fonts. The engine knows two families. "Segoe UI" (also the family of a null or empty name) is the
 * UI font: taken from the system's font folder where it is installed (segoeui.ttf, seguisb.ttf,
 * segoeuib.ttf for weights 400, 600, 700), else from the app's bundled fonts (Open Sans in the same
 * three weights). "MaterialIcons" is the app's icon font. Any glyph a font lacks is looked up in the
 * bundled fallback font (DejaVu Sans), and a glyph no font has is drawn as a hollow box. A family
 * the engine does not know is drawn in the UI font. Weights pick the nearest available one.
 *
 * Paragraphs. A paragraph is UTF-8 text in one style, laid out once for a maximum width: lines
 * break at spaces and at "\n" (a word wider than the line breaks between characters), advances
 * carry kerning and letter spacing, lines follow the line-height factor, a line limit cuts the
 * text and, when asked, ends the last line with "…". The handle belongs to the caller until
 * tw_paragraph_release; a display list draws it by its id (TW_DL_DRAW_PARAGRAPH) and the id of a
 * released paragraph draws nothing. Invalid UTF-8 shows as U+FFFD.
 */
#ifndef TW_TEXT_H
#define TW_TEXT_H

#include "tw_render.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TW_TEXT_FAMILY_UI "Segoe UI"
#define TW_TEXT_FAMILY_ICONS "MaterialIcons"
#define TW_TEXT_MAX_FONT_SIZE 1000.0f

typedef struct tw_font_config {
    uint32_t struct_size;        /* sizeof(tw_font_config) */
    const char* asset_font_dir;  /* UTF-8 folder of the bundled fonts (data/app_assets/fonts) */
    const char* system_font_dir; /* UTF-8 folder of the system's fonts; null: the platform's own
                                    (Windows: its Fonts folder; elsewhere none) */
    uint32_t glyph_cache_bytes;  /* budget of rasterised glyphs; 0: 4 MiB */
} tw_font_config;

/* Sets where fonts come from. Earlier fonts, paragraphs keep theirs; fonts load on first use. */
TW_RENDER_API tw_render_status tw_fonts_configure(const tw_font_config* config);

/* Finds the font for a family and weight (100..900), loading it on first use; the id is the one
 * TW_DL_DRAW_GLYPH names. TW_RENDER_ERR_FONT_NOT_FOUND when no file for it can be loaded. */
TW_RENDER_API tw_render_status tw_font_resolve(const char* family, uint32_t weight, uint32_t* font_id);

typedef struct tw_font_metrics {
    uint32_t struct_size; /* sizeof(tw_font_metrics) */
    float ascent;         /* above the baseline, positive */
    float descent;        /* below the baseline, positive */
    float line_gap;
    int32_t from_system;  /* 1: the system's own font file, 0: a bundled one */
} tw_font_metrics;

/* The font's vertical metrics at a size (logical pixels per em). */
TW_RENDER_API tw_render_status tw_font_get_metrics(uint32_t font_id, float font_size, tw_font_metrics* out);

/* Whether the font itself (not its fallback) has a glyph for the code point; its advance if so. */
TW_RENDER_API tw_render_status tw_font_get_glyph(uint32_t font_id, uint32_t codepoint, float font_size,
                                                 int32_t* has_glyph, float* advance);

/* Drops every rasterised glyph (a cold cache, for benchmarks and after a change of fonts). */
TW_RENDER_API void tw_glyph_cache_clear(void);

typedef enum tw_text_align {
    TW_TEXT_ALIGN_LEFT = 0,
    TW_TEXT_ALIGN_CENTER = 1,
    TW_TEXT_ALIGN_RIGHT = 2
} tw_text_align;

typedef struct tw_text_style {
    uint32_t struct_size; /* sizeof(tw_text_style) */
    const char* font_family;
    uint32_t font_weight;  /* 100..900; 0: 400 */
    float font_size;       /* (0, TW_TEXT_MAX_FONT_SIZE] */
    float letter_spacing;  /* added after every character */
    float line_height;     /* factor of the font size; 0: the font's own line height */
    uint32_t align;        /* tw_text_align */
    uint32_t max_lines;    /* 0: no limit */
    int32_t ellipsis;      /* nonzero: a cut last line ends in "…" */
} tw_text_style;

typedef struct tw_paragraph tw_paragraph;

typedef struct tw_paragraph_metrics {
    uint32_t struct_size;        /* sizeof(tw_paragraph_metrics) */
    float width;                 /* the layout width: max_width if finite, else the longest line */
    float height;
    float longest_line;          /* widest line as laid out, trailing spaces excluded */
    float min_intrinsic_width;   /* widest word */
    float max_intrinsic_width;   /* widest line if nothing wrapped */
    float alphabetic_baseline;   /* first line's baseline, from the top */
    float ideographic_baseline;  /* first line's bottom of the em box, from the top */
    uint32_t line_count;
    int32_t did_exceed_max_lines; /* the text was cut at max_lines */
} tw_paragraph_metrics;

typedef struct tw_line_metrics {
    uint32_t struct_size; /* sizeof(tw_line_metrics) */
    float left;           /* after alignment */
    float top;
    float width;
    float height;
    float baseline;       /* from the paragraph's top */
    float ascent;
    float descent;
    uint32_t start_byte;  /* the line's text in the UTF-8 input */
    uint32_t end_byte;
} tw_line_metrics;

/* Lays out size bytes of UTF-8 at a maximum width (>= 0; INFINITY for none). */
TW_RENDER_API tw_render_status tw_paragraph_layout(const char* utf8, size_t size, const tw_text_style* style,
                                                   float max_width, tw_paragraph** out);
TW_RENDER_API void tw_paragraph_release(tw_paragraph* paragraph);
TW_RENDER_API uint64_t tw_paragraph_id(const tw_paragraph* paragraph);
TW_RENDER_API tw_render_status tw_paragraph_get_metrics(const tw_paragraph* paragraph,
                                                        tw_paragraph_metrics* out);
TW_RENDER_API tw_render_status tw_paragraph_get_line(const tw_paragraph* paragraph, uint32_t index,
                                                     tw_line_metrics* out);

#ifdef __cplusplus
}
#endif

#endif
