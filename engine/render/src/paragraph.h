#pragma once

// A laid-out paragraph: UTF-8 text in one style, broken into lines for a maximum width, each
// glyph placed. Layout happens once, when the paragraph is made; drawing only reads it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "font.h"

namespace tw::render {

class FontCollection;

struct TextStyle {
    std::string family;
    uint32_t weight = 400;
    float size = 14;
    float letterSpacing = 0;
    float lineHeight = 0; // factor of the size; 0: the font's own
    enum Align { kLeft, kCenter, kRight } align = kLeft;
    uint32_t maxLines = 0;
    bool ellipsis = false;
};

struct PlacedGlyph {
    const Font* font; // null: no font has it; drawn as a hollow box
    int glyph;
    float x; // pen position from the line's left
};

struct TextLine {
    float left = 0, top = 0, width = 0, height = 0, baseline = 0, ascent = 0, descent = 0;
    uint32_t startByte = 0, endByte = 0;
    std::vector<PlacedGlyph> glyphs;
};

struct ParagraphMetrics {
    float width = 0, height = 0, longestLine = 0;
    float minIntrinsicWidth = 0, maxIntrinsicWidth = 0;
    float alphabeticBaseline = 0, ideographicBaseline = 0;
    bool didExceedMaxLines = false;
};

class Paragraph {
public:
    // The primary font comes resolved; glyphs it lacks come from its fallback.
    Paragraph(std::string_view utf8, const TextStyle& style, const Font& font, float maxWidth);

    const TextStyle& style() const { return m_style; }
    const std::vector<TextLine>& lines() const { return m_lines; }
    const ParagraphMetrics& metrics() const { return m_metrics; }
    uint64_t id() const { return m_id; }
    void setId(uint64_t id) { m_id = id; }

private:
    struct Shaped {
        const Font* font;
        int glyph;
        float advance; // with letter spacing
        float kern;    // towards the next character
        uint32_t codepoint;
        uint32_t byteOffset;
    };
    void shape(std::string_view utf8);
    Shaped shapeOne(uint32_t codepoint, uint32_t offset) const;
    float span(size_t begin, size_t end) const; // width of [begin, end), trailing spaces excluded
    void breakLines(float maxWidth, size_t totalBytes);
    void addLine(size_t begin, size_t end, uint32_t endByte, bool ellipsis, float maxWidth);
    void finishMetrics(float maxWidth);

    TextStyle m_style;
    const Font& m_font;
    uint64_t m_id = 0;
    std::vector<Shaped> m_chars;
    std::vector<float> m_prefix; // pen position before each character, from the text's start
    std::vector<TextLine> m_lines;
    ParagraphMetrics m_metrics;
};

} // namespace tw::render
