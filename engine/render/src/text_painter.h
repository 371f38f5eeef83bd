#pragma once

// Draws laid-out paragraphs and single glyphs on a canvas, from the glyph cache; glyphs too large
// for it are filled from their outlines, and glyphs no font has are drawn as hollow boxes.

#include "canvas.h"
#include "glyph_cache.h"
#include "paragraph.h"

#include <cstdint>

namespace tw::render {

void drawParagraph(Canvas& canvas, GlyphCache& cache, const Paragraph& paragraph, Point origin,
                   uint32_t argb);
// mirrored: turned over left to right about the middle of the glyph's advance.
void drawGlyph(Canvas& canvas, GlyphCache& cache, const Font& font, uint32_t codepoint, float size, Point pen,
               uint32_t argb, bool mirrored = false);

} // namespace tw::render
