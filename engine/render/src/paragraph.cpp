/*
 * Lays out a paragraph in three passes, which the constructor runs in order. shape turns the UTF-8
 * into one Shaped entry per character, holding its advance and kerning, and builds a running
 * prefix of pen positions. breakLines groups the characters into lines greedily at spaces, or
 * mid-word when a word alone is too wide, then applies the line limit and ellipsis through
 * addLine. finishMetrics stacks the lines, aligns them and derives the paragraph metrics. span,
 * built on the prefix array, is the one width measure all passes use, so fitting, line widths and
 * intrinsic widths agree.
 */
#include "paragraph.h"

#include <algorithm>
#include <cmath>

#include "utf8.h"

namespace tw::render {

namespace {

constexpr uint32_t kNewline = '\n';
constexpr uint32_t kEllipsis = 0x2026;
constexpr int kNoGlyph = -1; // a control character: no glyph, no advance
// Widths within this of the limit still fit, so a width measured from a paragraph lays it out
// again the same way.
constexpr float kFitSlack = 1e-3f;

// Only U+0020 counts: tabs have already become spaces in shape, and any other character is treated
// as part of a word.
bool isSpace(uint32_t cp) { return cp == ' '; }

} // namespace

Paragraph::Paragraph(std::string_view utf8, const TextStyle& style, const Font& font, float maxWidth)
    : m_style(style), m_font(font) {
    // A negative width is clamped to 0, which puts one character on each line, and infinity turns
    // wrapping off. breakLines reads m_chars and m_prefix from shape, and finishMetrics reads the
    // lines, so this order is required.
    shape(utf8);
    breakLines(std::max(maxWidth, 0.0f), utf8.size());
    finishMetrics(std::max(maxWidth, 0.0f));
}

Paragraph::Shaped Paragraph::shapeOne(uint32_t cp, uint32_t offset) const {
    const float size = m_style.size;
    // A newline keeps glyph 0 and no width, so it ends a line but draws nothing; other C0 controls
    // and DEL get kNoGlyph.
    if (cp == kNewline || cp < 0x20 || cp == 0x7F)
        return {nullptr, cp == kNewline ? 0 : kNoGlyph, 0, 0, cp, offset};
    const Font* font = &m_font;
    int glyph = font->glyphIndex(cp);
    // Glyph 0 means the font lacks the character; the fallback font is used only when it has one.
    if (glyph == 0 && m_font.fallback()) {
        if (int g = m_font.fallback()->glyphIndex(cp)) {
            font = m_font.fallback();
            glyph = g;
        }
    }
    // Neither font has it: the result has no font and the width of a box of 0.6 em plus letter
    // spacing, 8.4 at size 14.
    if (glyph == 0)
        return {nullptr, 0, 0.6f * size + m_style.letterSpacing, 0, cp, offset};
    // Letter spacing is added after every glyph, the last one included.
    float advance = float(font->advance(glyph)) * font->scale(size) + m_style.letterSpacing;
    return {font, glyph, advance, 0, cp, offset};
}

void Paragraph::shape(std::string_view utf8) {
    std::vector<DecodedChar> decoded = decodeUtf8(utf8);
    m_chars.reserve(decoded.size());
    for (size_t i = 0; i < decoded.size(); ++i) {
        uint32_t cp = decoded[i].codepoint;
        // CR LF collapses to one newline by skipping the CR, a lone CR becomes a newline and a tab
        // becomes one space; byte offsets stay those of the source bytes.
        if (cp == '\r') {
            if (i + 1 < decoded.size() && decoded[i + 1].codepoint == '\n')
                continue;
            cp = kNewline;
        } else if (cp == '\t') {
            cp = ' ';
        }
        m_chars.push_back(shapeOne(cp, decoded[i].byteOffset));
    }
    for (size_t i = 0; i + 1 < m_chars.size(); ++i) {
        Shaped& a = m_chars[i];
        const Shaped& b = m_chars[i + 1];
        // Kerning applies only between neighbours drawn from the same font, and it is stored on
        // the first of the pair.
        if (a.font && a.font == b.font)
            a.kern = float(a.font->kerning(a.glyph, b.glyph)) * a.font->scale(m_style.size);
    }
    // m_prefix has one more entry than m_chars; its last entry is the width of the whole run.
    m_prefix.resize(m_chars.size() + 1);
    m_prefix[0] = 0;
    for (size_t i = 0; i < m_chars.size(); ++i)
        m_prefix[i + 1] = m_prefix[i] + m_chars[i].advance + m_chars[i].kern;
}

float Paragraph::span(size_t begin, size_t end) const {
    while (end > begin && isSpace(m_chars[end - 1].codepoint))
        --end;
    if (end == begin)
        return 0;
    // The kern on the last kept character pairs it with one outside the span, so it is taken back
    // out. For advances 5 and 6 with kern -1 on the first and -0.5 on the second, prefix[2] is 9.5
    // and span(0, 2) is 10.
    return m_prefix[end] - m_prefix[begin] - m_chars[end - 1].kern;
}

void Paragraph::breakLines(float maxWidth, size_t totalBytes) {
    struct Range {
        size_t begin, end, hardEnd;
    };
    std::vector<Range> ranges;
    const size_t n = m_chars.size();
    // With an infinite width, lines break only at newlines.
    const bool limited = std::isfinite(maxWidth);
    size_t hardStart = 0;
    // The test is <= so that text ending in a newline gets a last empty line, and empty text gets
    // one empty line.
    while (hardStart <= n) {
        size_t hardEnd = hardStart;
        while (hardEnd < n && m_chars[hardEnd].codepoint != kNewline)
            ++hardEnd;
        // An empty hard line still gets a range, so blank lines keep their height.
        if (hardStart == hardEnd)
            ranges.push_back({hardStart, hardEnd, hardEnd});
        for (size_t s = hardStart; s < hardEnd;) {
            size_t e = s, lastBreak = s;
            while (e < hardEnd) {
                if (isSpace(m_chars[e].codepoint)) {
                    lastBreak = ++e; // spaces hang past the edge; a line may end after them
                    continue;
                }
                // Because of e > s, the first character of a line always goes on it however wide
                // it is, so every pass moves forward; only non-space characters are tested against
                // the limit.
                if (limited && e > s && span(s, e + 1) > maxWidth + kFitSlack) {
                    // If the line has a space before this point, the break moves back to just
                    // after it; if not, the word is split before character e. At width 0 each line
                    // then holds a single character.
                    if (lastBreak > s)
                        e = lastBreak;
                    break; // else the word itself is too wide: break it here
                }
                ++e;
            }
            ranges.push_back({s, e, hardEnd});
            s = e;
        }
        hardStart = hardEnd + 1;
    }

    // A line's end byte is the offset of the character after it, or the text's length at the very
    // end; a line ended by a newline excludes that newline.
    auto endByte = [&](size_t index) { return index < n ? m_chars[index].byteOffset : uint32_t(totalBytes); };
    // maxLines 0 means no limit; lines past the limit are dropped.
    const bool cut = m_style.maxLines > 0 && ranges.size() > m_style.maxLines;
    if (cut)
        ranges.resize(m_style.maxLines);
    m_metrics.didExceedMaxLines = cut;
    for (size_t i = 0; i < ranges.size(); ++i) {
        const Range& r = ranges[i];
        bool last = i + 1 == ranges.size();
        if (last && cut && m_style.ellipsis) {
            // The last line takes the rest of its text, cut to leave room for the ellipsis.
            addLine(r.begin, r.hardEnd, endByte(r.hardEnd), true, maxWidth);
        } else {
            addLine(r.begin, r.end, endByte(r.end), false, maxWidth);
        }
    }
}

void Paragraph::addLine(size_t begin, size_t end, uint32_t endByte, bool ellipsis, float maxWidth) {
    TextLine line;
    // An empty line at the very end has no character to take its start from, so it starts where it
    // ends.
    line.startByte = begin < m_chars.size() ? m_chars[begin].byteOffset : endByte;
    line.endByte = endByte;
    Shaped mark{};
    if (ellipsis) {
        mark = shapeOne(kEllipsis, endByte);
        // The ellipsis glyph's own advance is reserved; with no width limit, nothing is removed.
        float room = std::isfinite(maxWidth) ? maxWidth - mark.advance : INFINITY;
        // Characters come off the end one at a time until the rest fits beside the mark. The mark
        // is added even when nothing was removed, since the line was cut by maxLines.
        while (end > begin && span(begin, end) > room + kFitSlack)
            --end;
        // Spaces left before the mark are dropped, so the ellipsis follows the last word directly.
        while (end > begin && isSpace(m_chars[end - 1].codepoint))
            --end;
        line.endByte = end < m_chars.size() ? m_chars[end].byteOffset : endByte;
    }
    for (size_t k = begin; k < end; ++k) {
        const Shaped& c = m_chars[k];
        // Spaces, newlines and controls take room through the prefix but get no placed glyph;
        // missing characters keep their null-font entry.
        if (c.glyph == kNoGlyph || isSpace(c.codepoint) || c.codepoint == kNewline)
            continue;
        // x is measured from the line's first character, so everything before the line does not
        // shift it.
        line.glyphs.push_back({c.font, c.glyph, m_prefix[k] - m_prefix[begin]});
    }
    line.width = span(begin, end);
    if (ellipsis) {
        // The mark sits right after the trimmed text, at the line's width, and widens the line by
        // its own advance.
        line.glyphs.push_back({mark.font, mark.glyph, line.width});
        line.width += mark.advance;
    }
    m_lines.push_back(std::move(line));
}

void Paragraph::finishMetrics(float maxWidth) {
    const float size = m_style.size;
    const float scale = m_font.scale(size);
    const float ascent = float(m_font.ascent()) * scale;
    const float descent = float(-m_font.descent()) * scale;
    const float gap = float(m_font.lineGap()) * scale;
    float height, lineAscent;
    if (m_style.lineHeight > 0) {
        // The extra height is shared above and below in the proportion of ascent and descent.
        height = m_style.lineHeight * size;
        // With ascent 12, descent 4, line height 2 and size 14, the height is 28 and the baseline
        // sits 21 below the line's top.
        lineAscent = ascent * height / (ascent + descent);
    } else {
        height = ascent + descent + gap;
        // The default spacing puts half the line gap above the ascent and half below the descent.
        lineAscent = ascent + gap / 2;
    }
    float longest = 0;
    for (const TextLine& l : m_lines)
        longest = std::max(longest, l.width);
    // With a width limit the paragraph is exactly that wide, even when every line is shorter;
    // without one it is as wide as its longest line.
    const float width = std::isfinite(maxWidth) ? maxWidth : longest;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        TextLine& l = m_lines[i];
        l.top = float(i) * height;
        l.height = height;
        l.ascent = lineAscent;
        l.descent = height - lineAscent;
        l.baseline = l.top + lineAscent;
        float free = width - l.width;
        l.left = m_style.align == TextStyle::kCenter ? free / 2 : m_style.align == TextStyle::kRight ? free : 0;
    }
    m_metrics.width = width;
    m_metrics.height = float(m_lines.size()) * height;
    m_metrics.longestLine = longest;
    m_metrics.alphabeticBaseline = lineAscent;
    // Both baselines are measured from the first line's top; with a line height set, the
    // ideographic one lands on that line's bottom.
    m_metrics.ideographicBaseline = lineAscent + descent * height / (ascent + descent);

    // Intrinsic widths: the widest unbroken line, and the widest word.
    float maxIntrinsic = 0, minIntrinsic = 0;
    size_t lineStart = 0, wordStart = 0;
    // One step past the last character acts as a final newline, so the last word and the last line
    // are measured too.
    for (size_t i = 0; i <= m_chars.size(); ++i) {
        bool end = i == m_chars.size();
        uint32_t cp = end ? kNewline : m_chars[i].codepoint;
        if (cp == kNewline || isSpace(cp)) {
            // minIntrinsic ends up as the widest run between breaks, the narrowest width that
            // needs no word split; maxIntrinsic is the widest hard line, the width that needs no
            // wrapping.
            minIntrinsic = std::max(minIntrinsic, span(wordStart, i));
            wordStart = i + 1;
        }
        if (cp == kNewline) {
            maxIntrinsic = std::max(maxIntrinsic, span(lineStart, i));
            lineStart = i + 1;
        }
    }
    m_metrics.minIntrinsicWidth = minIntrinsic;
    m_metrics.maxIntrinsicWidth = maxIntrinsic;
}

} // namespace tw::render
