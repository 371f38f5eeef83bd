#pragma once

// One TrueType/OpenType font file, read through stb_truetype: code points to glyphs, metrics,
// kerning, glyph bitmaps and glyph outlines.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shapes.h"

namespace tw::render {

struct GlyphBitmap {
    int width = 0, height = 0;
    int left = 0, top = 0; // of the bitmap's top-left pixel, relative to the pen on the baseline
    std::vector<uint8_t> pixels;
};

class Font {
public:
    // Null (and error set) when the bytes are not a font stb_truetype can read.
    static std::unique_ptr<Font> load(std::vector<uint8_t> bytes, std::string path, bool fromSystem,
                                      std::string& error);
    ~Font();

    uint32_t id() const { return m_id; }
    void setId(uint32_t id) { m_id = id; }
    const std::string& path() const { return m_path; }
    bool fromSystem() const { return m_fromSystem; }
    // The font that glyphs missing here come from, if any.
    const Font* fallback() const { return m_fallback; }
    void setFallback(const Font* f) { m_fallback = f; }

    // 0 when the font has no glyph for the code point.
    int glyphIndex(uint32_t codepoint) const;
    // Pixels per font unit at a size in pixels per em.
    float scale(float size) const;
    // In font units; descent negative, as the font stores it.
    int ascent() const { return m_ascent; }
    int descent() const { return m_descent; }
    int lineGap() const { return m_lineGap; }
    int unitsPerEm() const { return m_unitsPerEm; }
    int advance(int glyph) const;
    int kerning(int glyph, int next) const;

    GlyphBitmap rasterize(int glyph, float scaleX, float scaleY, float shiftX) const;
    // The glyph's outline in device space, its pen at origin.
    void outline(int glyph, float scaleX, float scaleY, Point origin, Contours& out) const;

private:
    struct Impl;
    Font();

    std::unique_ptr<Impl> m_impl;
    std::string m_path;
    bool m_fromSystem = false;
    uint32_t m_id = 0;
    const Font* m_fallback = nullptr;
    int m_ascent = 0, m_descent = 0, m_lineGap = 0, m_unitsPerEm = 1;
    bool m_hasKerning = false;
};

} // namespace tw::render
