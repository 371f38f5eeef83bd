/* tw_display_list.h: the display list, the flat byte format in which the app hands a frame to the
 * engine.
 *
 * A display list is one contiguous byte buffer, little-endian throughout, made of 32-bit words:
 *
 *     header   4 bytes "TWDL", u16 version (TW_DL_VERSION or an earlier one, below), u16 flags (0)
 *     command  u16 opcode, u16 length of the whole command in 32-bit words (header word included),
 *              then the command's fields, each one word: f32 numbers, u32 integers and colours
 *     command  ...
 *
 * Colours are u32 0xAARRGGBB with straight (not premultiplied) alpha, as the app writes them.
 * Coordinates are logical pixels; the engine multiplies by the view's device pixel ratio. Angles
 * are radians, 0 pointing right, positive turning clockwise (the y axis points down).
 *
 * State commands work as a stack: TW_DL_SAVE and TW_DL_SAVE_LAYER push the transform and the clip,
 * TW_DL_RESTORE pops them (and composites the layer that the matching TW_DL_SAVE_LAYER opened).
 * Saves left open at the end of the list are restored then. A clip only ever narrows the clip in
 * force; a layer is drawn into a transparent buffer and composited at its alpha on restore, so
 * overlapping shapes inside it fade as one group (cross-fades).
 *
 * Strokes straddle their geometry: half the line width falls on each side.
 *
 * The engine checks a whole list before it draws anything: a wrong magic or version, an unknown
 * opcode, a length that does not match the opcode, a command running past the end, a non-finite
 * number, a restore without a save or nesting deeper than TW_DL_MAX_DEPTH make it refuse the list
 * with TW_RENDER_ERR_MALFORMED and a message naming the byte offset. Paragraphs and fonts named by
 * a list that no longer exist are skipped and reported the same way after the frame is drawn.
 *
 * Field lists (after the command's header word):
 *
 *   TW_DL_SAVE            -
 *   TW_DL_RESTORE         -
 *   TW_DL_SAVE_LAYER      f32 alpha (0..1)
 *   TW_DL_TRANSLATE       f32 dx, f32 dy
 *   TW_DL_SCALE           f32 sx, f32 sy                (positive)
 *   TW_DL_CLIP_RECT       f32 x, y, w, h
 *   TW_DL_CLIP_RRECT      f32 x, y, w, h, r_top_left, r_top_right, r_bottom_right, r_bottom_left
 *   TW_DL_FILL_RECT       f32 x, y, w, h, u32 colour
 *   TW_DL_FILL_RRECT      f32 x, y, w, h, 4 radii as above, u32 colour
 *   TW_DL_FILL_CIRCLE     f32 cx, cy, r, u32 colour
 *   TW_DL_STROKE_LINE     f32 x0, y0, x1, y1, line width, u32 cap, u32 colour
 *   TW_DL_STROKE_RRECT    f32 x, y, w, h, 4 radii, line width, u32 colour
 *   TW_DL_STROKE_ARC      f32 cx, cy, r, start angle, sweep angle, line width, u32 cap, u32 colour
 *   TW_DL_DRAW_PARAGRAPH  f32 x, y (top left of the paragraph box), u32 colour,
 *                         u32 paragraph id low word, u32 paragraph id high word (tw_paragraph_id)
 *   TW_DL_DRAW_GLYPH      f32 x, y (pen position on the baseline), f32 font size, u32 colour,
 *                         u32 font id (tw_font_resolve), u32 Unicode code point,
 *                         u32 glyph flags (TW_DL_GLYPH_*; unknown bits refuse the list)
 *
 * TW_DL_GLYPH_MIRRORED draws the glyph mirrored left to right about the middle of its own box,
 * the span from the pen to the pen plus the glyph's advance: the box stays where it is and only
 * the glyph turns over (icons that point along the reading direction, in right-to-left text).
 * Under the list's transform (positive scales only) that is the same as mirroring the device
 * pixels about the box's middle, so a mirrored glyph is the exact mirror of the plain one
 * wherever that middle falls on a whole or half device pixel. A glyph no font has is drawn as
 * its hollow box, which mirrors onto itself.
 *
 * Versions: version 1 lists have no glyph flags field (TW_DL_DRAW_GLYPH is 7 words) and draw as
 * they always did; version 2 (TW_DL_VERSION, what DisplayListWriter writes) adds it (8 words).
 * Every other command is the same in both.
 *
 * Radii larger than their rectangle allows are scaled down together, as CSS does, and negative
 * radii count as 0. Rectangles with a negative width or height draw nothing.
 */
#ifndef TW_DISPLAY_LIST_H
#define TW_DISPLAY_LIST_H

#include <stdint.h>

#define TW_DL_MAGIC "TWDL"
#define TW_DL_VERSION 2u
#define TW_DL_VERSION_MIN 1u
#define TW_DL_HEADER_BYTES 8u
#define TW_DL_MAX_DEPTH 256u

typedef enum tw_dl_opcode {
    TW_DL_SAVE = 0x01,
    TW_DL_RESTORE = 0x02,
    TW_DL_SAVE_LAYER = 0x03,
    TW_DL_TRANSLATE = 0x04,
    TW_DL_SCALE = 0x05,
    TW_DL_CLIP_RECT = 0x06,
    TW_DL_CLIP_RRECT = 0x07,
    TW_DL_FILL_RECT = 0x10,
    TW_DL_FILL_RRECT = 0x11,
    TW_DL_FILL_CIRCLE = 0x12,
    TW_DL_STROKE_LINE = 0x20,
    TW_DL_STROKE_RRECT = 0x21,
    TW_DL_STROKE_ARC = 0x22,
    TW_DL_DRAW_PARAGRAPH = 0x30,
    TW_DL_DRAW_GLYPH = 0x31
} tw_dl_opcode;

typedef enum tw_dl_cap { TW_DL_CAP_BUTT = 0, TW_DL_CAP_ROUND = 1 } tw_dl_cap;

/* Bits of TW_DL_DRAW_GLYPH's flags field (version 2). */
#define TW_DL_GLYPH_MIRRORED 0x1u
#define TW_DL_GLYPH_KNOWN_FLAGS TW_DL_GLYPH_MIRRORED

#endif
