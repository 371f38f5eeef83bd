#pragma once

#include "tw/render/display_list_writer.h"
#include "tw/ui/geometry.h"

#include <cstdint>

namespace tw::ui {

// What render boxes paint into: the frame's display list, in logical pixels of the view. Boxes
// paint at absolute positions (their offset is passed down), so no transforms pile up.
class PaintContext {
public:
    explicit PaintContext(render::DisplayListWriter& list) : list_(list) {}
    render::DisplayListWriter& list() { return list_; }

    void fillRect(const Rect& r, Color color);
    void fillRoundedRect(const Rect& r, const BorderRadius& radius, Color color);
    void strokeRoundedRect(const Rect& r, const BorderRadius& radius, double width, Color color);
    void fillCircle(Offset center, double radius, Color color);
    void strokeArc(Offset center, double radius, double start, double sweep, double width, bool roundCap,
                   Color color);
    void drawParagraph(Offset topLeft, uint64_t paragraphId, Color color);
    // mirrored: turned over left to right about the middle of the glyph's advance.
    void drawGlyph(Offset pen, double size, uint32_t fontId, uint32_t codepoint, Color color,
                   bool mirrored = false);

    // Clips and layers nest: each push is undone by one restore().
    void pushClipRect(const Rect& r);
    void pushClipRoundedRect(const Rect& r, const BorderRadius& radius);
    void pushLayer(double opacity);
    void restore();

private:
    render::DisplayListWriter& list_;
};

} // namespace tw::ui
