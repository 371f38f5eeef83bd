/*
 * Serialises drawing calls into a display list byte vector: an eight-byte header, then one command
 * per call. Each command is a run of little-endian 32-bit words; its first word holds the opcode
 * in the low 16 bits and the command's total word count, itself included, in the high 16 bits.
 * Floats are stored as their bit patterns, while colours and ids are stored as plain words. reset
 * starts a fresh list, and bytes, data and size expose it for handing to the engine.
 */
#pragma once

// Builds display lists (tw_display_list.h) in C++. Header-only: it produces bytes and nothing
// else, so it may be compiled into any binary that hands lists to the engine.

#include "tw_display_list.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace tw::render {

// Radii are listed in the order the commands write them: top-left, top-right, bottom-right,
// bottom-left.
struct CornerRadii {
    float topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
    static CornerRadii all(float r) { return {r, r, r, r}; }
};

class DisplayListWriter {
public:
    DisplayListWriter() { reset(); }

    // The header is the magic 'TWDL', the format version as a little-endian 16-bit value, and two
    // zero bytes; reset also drops any commands already written.
    void reset() { m_bytes.assign({'T', 'W', 'D', 'L', TW_DL_VERSION & 0xFF, TW_DL_VERSION >> 8, 0, 0}); }

    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    const uint8_t* data() const { return m_bytes.data(); }
    size_t size() const { return m_bytes.size(); }

    void save() { command(TW_DL_SAVE, {}); }
    void restore() { command(TW_DL_RESTORE, {}); }
    void saveLayer(float alpha) { command(TW_DL_SAVE_LAYER, {f(alpha)}); }
    void translate(float dx, float dy) { command(TW_DL_TRANSLATE, {f(dx), f(dy)}); }
    void scale(float sx, float sy) { command(TW_DL_SCALE, {f(sx), f(sy)}); }
    void clipRect(float x, float y, float w, float h) { command(TW_DL_CLIP_RECT, {f(x), f(y), f(w), f(h)}); }
    void clipRoundedRect(float x, float y, float w, float h, CornerRadii r) {
        command(TW_DL_CLIP_RRECT,
                {f(x), f(y), f(w), f(h), f(r.topLeft), f(r.topRight), f(r.bottomRight), f(r.bottomLeft)});
    }
    void fillRect(float x, float y, float w, float h, uint32_t argb) {
        command(TW_DL_FILL_RECT, {f(x), f(y), f(w), f(h), argb});
    }
    void fillRoundedRect(float x, float y, float w, float h, CornerRadii r, uint32_t argb) {
        command(TW_DL_FILL_RRECT, {f(x), f(y), f(w), f(h), f(r.topLeft), f(r.topRight), f(r.bottomRight),
                                   f(r.bottomLeft), argb});
    }
    void fillCircle(float cx, float cy, float r, uint32_t argb) {
        command(TW_DL_FILL_CIRCLE, {f(cx), f(cy), f(r), argb});
    }
    void strokeLine(float x0, float y0, float x1, float y1, float width, tw_dl_cap cap, uint32_t argb) {
        command(TW_DL_STROKE_LINE, {f(x0), f(y0), f(x1), f(y1), f(width), uint32_t(cap), argb});
    }
    void strokeRoundedRect(float x, float y, float w, float h, CornerRadii r, float width, uint32_t argb) {
        command(TW_DL_STROKE_RRECT, {f(x), f(y), f(w), f(h), f(r.topLeft), f(r.topRight), f(r.bottomRight),
                                     f(r.bottomLeft), f(width), argb});
    }
    void strokeArc(float cx, float cy, float r, float start, float sweep, float width, tw_dl_cap cap,
                   uint32_t argb) {
        command(TW_DL_STROKE_ARC, {f(cx), f(cy), f(r), f(start), f(sweep), f(width), uint32_t(cap), argb});
    }
    void drawParagraph(float x, float y, uint64_t paragraphId, uint32_t argb) {
        // The 64-bit paragraph id travels as two words, low half first, so an id of 0x100000002 is
        // written as 2 then 1.
        command(TW_DL_DRAW_PARAGRAPH,
                {f(x), f(y), argb, uint32_t(paragraphId & 0xFFFFFFFFu), uint32_t(paragraphId >> 32)});
    }
    // glyphFlags: TW_DL_GLYPH_* bits (TW_DL_GLYPH_MIRRORED).
    void drawGlyph(float x, float baseline, float size, uint32_t fontId, uint32_t codepoint, uint32_t argb,
                   uint32_t glyphFlags = 0) {
        command(TW_DL_DRAW_GLYPH, {f(x), f(baseline), f(size), argb, fontId, codepoint, glyphFlags});
    }

    // Appends raw words, for tests of malformed lists.
    void raw(std::initializer_list<uint32_t> words) {
        // The words go in without a command word in front, so the caller controls every field, the
        // word count included.
        for (uint32_t w : words)
            put(w);
    }

private:
    // Copies the float's bits rather than converting its value, so 1.0f becomes 0x3F800000.
    static uint32_t f(float v) {
        uint32_t u;
        std::memcpy(&u, &v, sizeof u);
        return u;
    }
    // Least significant byte first, whatever the host's byte order.
    void put(uint32_t w) {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(uint8_t(w >> (8 * i)));
    }
    void command(tw_dl_opcode op, std::initializer_list<uint32_t> fields) {
        // fillRect, for example, passes five fields, so its command word carries 6 in the high
        // half and the command takes 24 bytes.
        put(uint32_t(op) | (uint32_t(fields.size() + 1) << 16));
        for (uint32_t w : fields)
            put(w);
    }

    std::vector<uint8_t> m_bytes;
};

} // namespace tw::render
