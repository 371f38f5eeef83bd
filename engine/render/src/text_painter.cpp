#include "text_painter.h"

#include <algorithm>
#include <cmath>

namespace tw::render {

namespace {

// Device sizes above this are filled from outlines: a cache of huge bitmaps would only thrash.
constexpr float kMaxCachedSize = 256.0f;

void drawMissing(Canvas& canvas, float size, Point pen, uint32_t argb) {
    float stroke = std::max(size / 14.0f, 1.0f / std::max(canvas.transform().sy, 1e-3f));
    RectF box{pen.x + 0.1f * size, pen.y - 0.7f * size, pen.x + 0.5f * size, pen.y};
    canvas.strokeRoundedRect(
        {box.left + stroke / 2, box.top + stroke / 2, box.right - stroke / 2, box.bottom - stroke / 2}, {},
        stroke, argb);
}

// Pens snap to a quarter pixel across and to whole pixels down, which keeps baselines crisp.
struct SnappedPen {
    float x;   // whole device pixels
    int phase; // quarter pixels past x, 0..3
};

SnappedPen snapPen(float x) {
    SnappedPen p{std::floor(x), 0};
    p.phase = int(std::lround((x - p.x) * GlyphCache::kSubpixelSteps));
    if (p.phase == GlyphCache::kSubpixelSteps) {
        p.x += 1;
        p.phase = 0;
    }
    return p;
}

// mirrored: turned over about the middle of the glyph's advance (tw_display_list.h).
void drawPlaced(Canvas& canvas, GlyphCache& cache, const Font* font, int glyph, float size, Point pen,
                uint32_t argb, bool mirrored = false) {
    if (!font) {
        drawMissing(canvas, size, pen, argb); // the hollow box mirrors onto itself
        return;
    }
    const Transform& t = canvas.transform();
    Point d = t.map(pen);
    float sizeX = size * t.sx, sizeY = size * t.sy;
    if (!(sizeX > 0 && sizeY > 0) || !std::isfinite(d.x) || !std::isfinite(d.y))
        return;
    // The mirrored glyph is the outline reflected (x -> -x) with its pen at the box's right end.
    const float originX = mirrored ? d.x + float(font->advance(glyph)) * font->scale(sizeX) : d.x;
    if (std::max(sizeX, sizeY) > kMaxCachedSize) {
        Contours contours;
        const float scaleX = font->scale(sizeX);
        font->outline(glyph, mirrored ? -scaleX : scaleX, font->scale(sizeY), {originX, d.y}, contours);
        canvas.fillContours(contours, argb);
        return;
    }
    const SnappedPen p = snapPen(originX);
    float baseline = std::round(d.y);
    if (std::fabs(p.x) > 1e8f || std::fabs(baseline) > 1e8f)
        return;
    if (!mirrored) {
        const GlyphBitmap& b = cache.get(*font, glyph, sizeX, sizeY, p.phase);
        if (b.width > 0)
            canvas.blendMask(int(p.x) + b.left, int(baseline) + b.top, b.width, b.height, b.pixels.data(),
                             b.width, argb);
        return;
    }
    // The reflection of a glyph whose pen sits a phase past a pixel edge is the plain bitmap of
    // the opposite phase, columns reversed: device column k holds bitmap column c (pen-relative) at
    // k = x - c - 1 for phase 0 and k = x - c otherwise. So mirrored glyphs share the cache.
    const int phase = (GlyphCache::kSubpixelSteps - p.phase) % GlyphCache::kSubpixelSteps;
    const GlyphBitmap& b = cache.get(*font, glyph, sizeX, sizeY, phase);
    if (b.width > 0) {
        const int right = int(p.x) - b.left - (p.phase == 0 ? 1 : 0); // where column 0 lands
        canvas.blendMask(right - (b.width - 1), int(baseline) + b.top, b.width, b.height, b.pixels.data(),
                         b.width, argb, true);
    }
}

} // namespace

void drawParagraph(Canvas& canvas, GlyphCache& cache, const Paragraph& paragraph, Point origin,
                   uint32_t argb) {
    if (!canvas.drawable())
        return;
    const float size = paragraph.style().size;
    const ParagraphMetrics& m = paragraph.metrics();
    // Glyphs may reach past the paragraph box (italic overhang, the hollow box); one em of slack.
    RectF box = canvas.transform().mapRect(
        RectF{origin.x - size, origin.y - size, origin.x + m.width + size, origin.y + m.height + size});
    if (roundOut(box).intersect(canvas.clipBounds()).empty())
        return;
    for (const TextLine& line : paragraph.lines()) {
        RectF lineBox = canvas.transform().mapRect(RectF{origin.x - size, origin.y + line.top - size,
                                                         origin.x + m.width + size,
                                                         origin.y + line.top + line.height + size});
        if (roundOut(lineBox).intersect(canvas.clipBounds()).empty())
            continue;
        for (const PlacedGlyph& g : line.glyphs)
            drawPlaced(canvas, cache, g.font, g.glyph, size,
                       {origin.x + line.left + g.x, origin.y + line.baseline}, argb);
    }
}

void drawGlyph(Canvas& canvas, GlyphCache& cache, const Font& font, uint32_t codepoint, float size, Point pen,
               uint32_t argb, bool mirrored) {
    if (!canvas.drawable() || !(size > 0))
        return;
    const Font* f = &font;
    int glyph = font.glyphIndex(codepoint);
    if (glyph == 0 && font.fallback()) {
        f = font.fallback();
        glyph = f->glyphIndex(codepoint);
    }
    drawPlaced(canvas, cache, glyph ? f : nullptr, glyph, size, pen, argb, mirrored);
}

} // namespace tw::render
