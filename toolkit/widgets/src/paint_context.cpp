/*
 * Adapts double-precision toolkit geometry to a display list that takes floats, narrowing every
 * coordinate with f. Rects are passed as left, top, width and height. Corner radii are reordered
 * into top-left, top-right, bottom-right, bottom-left. Each clip push saves the list before
 * clipping and pushLayer saves a layer with an opacity, so every push is paired with one restore.
 */
#include "tw/ui/paint_context.h"

namespace tw::ui {

namespace {
float f(double v) {
    return static_cast<float>(v);
}
render::CornerRadii radii(const BorderRadius& r) {
    return {f(r.topLeft), f(r.topRight), f(r.bottomRight), f(r.bottomLeft)};
}
} // namespace

void PaintContext::fillRect(const Rect& r, Color color) {
    list_.fillRect(f(r.left), f(r.top), f(r.width), f(r.height), color);
}

void PaintContext::fillRoundedRect(const Rect& r, const BorderRadius& radius, Color color) {
    // When radius.isZero() holds, the plain rectangle fill is used. strokeRoundedRect has no such
    // shortcut.
    if (radius.isZero())
        fillRect(r, color);
    else
        list_.fillRoundedRect(f(r.left), f(r.top), f(r.width), f(r.height), radii(radius), color);
}

void PaintContext::strokeRoundedRect(const Rect& r, const BorderRadius& radius, double width, Color color) {
    list_.strokeRoundedRect(f(r.left), f(r.top), f(r.width), f(r.height), radii(radius), f(width), color);
}

void PaintContext::fillCircle(Offset center, double radius, Color color) {
    list_.fillCircle(f(center.dx), f(center.dy), f(radius), color);
}

void PaintContext::strokeArc(Offset center, double radius, double start, double sweep, double width,
                             bool roundCap, Color color) {
    // Angles and width are narrowed unchanged, and roundCap selects the round or butt cap flag.
    list_.strokeArc(f(center.dx), f(center.dy), f(radius), f(start), f(sweep), f(width),
                    roundCap ? TW_DL_CAP_ROUND : TW_DL_CAP_BUTT, color);
}

void PaintContext::drawParagraph(Offset topLeft, uint64_t paragraphId, Color color) {
    list_.drawParagraph(f(topLeft.dx), f(topLeft.dy), paragraphId, color);
}

void PaintContext::drawGlyph(Offset pen, double size, uint32_t fontId, uint32_t codepoint, Color color,
                             bool mirrored) {
    // mirrored selects the mirrored glyph flag, and otherwise no flag bits are passed.
    list_.drawGlyph(f(pen.dx), f(pen.dy), f(size), fontId, codepoint, color,
                    mirrored ? TW_DL_GLYPH_MIRRORED : 0u);
}

void PaintContext::pushClipRect(const Rect& r) {
    list_.save();
    list_.clipRect(f(r.left), f(r.top), f(r.width), f(r.height));
}

void PaintContext::pushClipRoundedRect(const Rect& r, const BorderRadius& radius) {
    list_.save();
    list_.clipRoundedRect(f(r.left), f(r.top), f(r.width), f(r.height), radii(radius));
}

void PaintContext::pushLayer(double opacity) {
    // Uses saveLayer instead of save and is undone by the same restore as the clip pushes.
    list_.saveLayer(f(opacity));
}

void PaintContext::restore() {
    list_.restore();
}

} // namespace tw::ui
