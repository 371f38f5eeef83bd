/*
 * Wraps stb_truetype for one font file. load keeps the file's bytes in Impl, checks that
 * stb_truetype can open them, and takes the vertical metrics and units per em. The other methods
 * answer questions about glyphs: their indices, advances and kerning. They also render a glyph
 * into a bitmap cut to its bounding box, or flatten its outline into point contours in device
 * space, with y growing downward.
 */
#include "font.h"

#include <algorithm>
#include <cmath>

// stb_truetype's code is kept private to this file: no other binary or library of the process
// sees its symbols, so another copy elsewhere cannot clash with this one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace tw::render {

// info points into bytes, so bytes must stay alive and unchanged for as long as info is used.
struct Font::Impl {
    std::vector<uint8_t> bytes;
    stbtt_fontinfo info{};
};

Font::Font() : m_impl(std::make_unique<Impl>()) {}
Font::~Font() = default;

std::unique_ptr<Font> Font::load(std::vector<uint8_t> bytes, std::string path, bool fromSystem, std::string& error) {
    std::unique_ptr<Font> font(new Font());
    // The bytes are moved in before stb_truetype is set up, so info points into storage the font
    // owns.
    font->m_impl->bytes = std::move(bytes);
    const auto& data = font->m_impl->bytes;
    // stb_truetype trusts its input; check at least that the tables it reads first are there.
    if (data.size() < 12 || stbtt_GetFontOffsetForIndex(data.data(), 0) < 0 ||
        !stbtt_InitFont(&font->m_impl->info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
        error = "not a TrueType or OpenType font: " + path;
        return nullptr;
    }
    const stbtt_fontinfo& info = font->m_impl->info;
    stbtt_GetFontVMetrics(&info, &font->m_ascent, &font->m_descent, &font->m_lineGap);
    // units per em is the big-endian 16-bit value at offset 18 of the head table; max(1, …) keeps
    // scale() from dividing by zero, and it stays 1 if there is no head table.
    int head = int(stbtt__find_table(info.data, uint32_t(info.fontstart), "head"));
    if (head)
        font->m_unitsPerEm = std::max(1, int(ttUSHORT(info.data + head + 18)));
    // Ascent minus descent is the line height, for example 1900 - (-500) = 2400 units; zero or
    // less is refused.
    if (font->m_ascent - font->m_descent <= 0) {
        error = "font has no usable vertical metrics: " + path;
        return nullptr;
    }
    // Kerning lookups are skipped for fonts with neither a kern nor a GPOS table.
    font->m_hasKerning = info.kern != 0 || info.gpos != 0;
    font->m_path = std::move(path);
    font->m_fromSystem = fromSystem;
    return font;
}

int Font::glyphIndex(uint32_t codepoint) const {
    // Values above the Unicode range map to the missing glyph instead of being passed to
    // stb_truetype.
    if (codepoint > 0x10FFFF)
        return 0;
    return stbtt_FindGlyphIndex(&m_impl->info, int(codepoint));
}

// For example, size 16 with 2048 units per em gives 0.0078125 pixels per unit.
float Font::scale(float size) const { return size / float(m_unitsPerEm); }

int Font::advance(int glyph) const {
    int advance = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&m_impl->info, glyph, &advance, &lsb);
    return advance;
}

int Font::kerning(int glyph, int next) const {
    // Glyph 0 is the missing glyph and is never kerned.
    if (!m_hasKerning || glyph == 0 || next == 0)
        return 0;
    return stbtt_GetGlyphKernAdvance(&m_impl->info, glyph, next);
}

GlyphBitmap Font::rasterize(int glyph, float scaleX, float scaleY, float shiftX) const {
    GlyphBitmap b;
    int x0, y0, x1, y1;
    stbtt_GetGlyphBitmapBoxSubpixel(&m_impl->info, glyph, scaleX, scaleY, shiftX, 0, &x0, &y0, &x1, &y1);
    // Glyphs with no ink, such as a space, return an empty bitmap.
    if (x1 <= x0 || y1 <= y0)
        return b;
    b.width = x1 - x0;
    b.height = y1 - y0;
    b.left = x0;
    b.top = y0;
    // Rows are packed with a stride equal to the width.
    b.pixels.assign(size_t(b.width) * size_t(b.height), 0);
    stbtt_MakeGlyphBitmapSubpixel(&m_impl->info, b.pixels.data(), b.width, b.height, b.width, scaleX, scaleY, shiftX,
                                  0, glyph);
    return b;
}

void Font::outline(int glyph, float scaleX, float scaleY, Point origin, Contours& out) const {
    stbtt_vertex* v = nullptr;
    int n = stbtt_GetGlyphShape(&m_impl->info, glyph, &v);
    // Negates y, because font units grow upward and device space grows downward.
    auto map = [&](float x, float y) { return Point{origin.x + x * scaleX, origin.y - y * scaleY}; };
    Contour* c = nullptr;
    Point pen{};
    for (int i = 0; i < n; ++i) {
        const stbtt_vertex& e = v[i];
        Point to = map(e.x, e.y);
        // Only a move starts a contour; lines or curves before the first move are dropped because
        // c is still null.
        if (e.type == STBTT_vmove) {
            out.emplace_back();
            c = &out.back();
            c->push_back(to);
        } else if (c && e.type == STBTT_vline) {
            c->push_back(to);
        } else if (c && (e.type == STBTT_vcurve || e.type == STBTT_vcubic)) {
            Point c1 = map(e.cx, e.cy);
            Point c2 = e.type == STBTT_vcubic ? map(e.cx1, e.cy1) : c1;
            // Estimates the curve's length as the chord plus the distance to the first control
            // point; steps is ceil(sqrt(2 × length)), held to 1..64, so 32 pixels gives 8 steps
            // and 0 gives 1.
            float length = std::hypot(to.x - pen.x, to.y - pen.y) + std::hypot(c1.x - pen.x, c1.y - pen.y);
            int steps = std::clamp(int(std::ceil(std::sqrt(length * 2))), 1, 64);
            for (int s = 1; s <= steps; ++s) {
                float t = float(s) / float(steps), u = 1 - t;
                Point p;
                if (e.type == STBTT_vcurve) {
                    p = {u * u * pen.x + 2 * u * t * c1.x + t * t * to.x, u * u * pen.y + 2 * u * t * c1.y + t * t * to.y};
                } else {
                    p = {u * u * u * pen.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * to.x,
                         u * u * u * pen.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * to.y};
                }
                c->push_back(p);
            }
        }
        // The pen follows every vertex, including dropped ones, so each curve starts from the
        // previous end point.
        pen = to;
    }
    // Frees the vertex array that stbtt_GetGlyphShape allocated.
    stbtt_FreeShape(&m_impl->info, v);
}

} // namespace tw::render
