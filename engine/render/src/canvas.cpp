/*
 * Carries out drawing operations on a premultiplied pixel buffer. Each shape is mapped through the
 * current transform into device pixels and turned into an 8-bit coverage mask: exact overlaps for
 * rectangles, the coverage rasterizer for curved contours. blendCoverage then blends it, applying
 * the clip's soft mask as it goes. save and saveLayer push copies of the state; saveLayer also
 * opens an offscreen layer whose pixels reach the buffer beneath only when restore or restoreAll
 * composites it. Within one state clips only shrink, and a soft clip is a read-only shared mask
 * that saved states keep.
 */
#include "canvas.h"

#include "color.h"

#include <algorithm>
#include <cmath>

namespace tw::render {

namespace {

// Device coordinates a hair from a whole pixel (scaling by 1.25 gives 1.0000001) count as whole,
// so rectangles meant to be sharp are.
float snap(float v) {
    // A value within 1/512 of an integer becomes that integer: 2.0019 snaps to 2, while 2.003
    // stays as it is.
    float r = std::round(v);
    return std::fabs(v - r) < 1.0f / 512 ? r : v;
}

RectF snap(const RectF& r) {
    return {snap(r.left), snap(r.top), snap(r.right), snap(r.bottom)};
}

// An exact comparison, meant for snapped values; a whole rectangle needs no coverage mask, because
// every pixel inside it is fully covered.
bool whole(const RectF& r) {
    return r.left == std::round(r.left) && r.top == std::round(r.top) && r.right == std::round(r.right) &&
           r.bottom == std::round(r.bottom);
}

// How much of the pixel span [i, i + 1) lies within [lo, hi).
float overlap(int i, float lo, float hi) {
    // For i = 2, lo = 2.25, hi = 5 this gives min(3, 5) - max(2, 2.25) = 0.75; a span wholly
    // outside gives a negative value, which is clamped to 0.
    return std::clamp(std::min(float(i + 1), hi) - std::max(float(i), lo), 0.0f, 1.0f);
}

} // namespace

Canvas::Canvas(uint32_t* pixels, int width, int height, int stride, float devicePixelRatio)
    : m_pixels(pixels), m_width(width), m_height(height), m_stride(stride) {
    // The device pixel ratio is the root transform's scale, so the logical coordinates given later
    // come out in physical pixels; the initial clip is the whole surface.
    m_state.transform.sx = m_state.transform.sy = devicePixelRatio;
    m_state.clip.bounds = {0, 0, width, height};
}

Canvas::~Canvas() = default;

// Writes every pixel of the surface directly, ignoring the clip, the transform and any open layer.
void Canvas::clear(uint32_t argb) {
    uint32_t p = premultiply(argb);
    for (int y = 0; y < m_height; ++y)
        std::fill_n(m_pixels + size_t(y) * size_t(m_stride), m_width, p);
}

// Drawing goes into the innermost open layer if there is one. A layer's buffer is tightly packed
// (its stride is its width) and is addressed by device coordinates offset by its bounds.
Canvas::Target Canvas::target() const {
    if (m_layers.empty())
        return {m_pixels, m_stride, {0, 0, m_width, m_height}};
    Layer& l = *m_layers.back();
    return {l.pixels.data(), l.bounds.width(), l.bounds};
}

bool Canvas::drawable() const {
    // An invisible layer (alpha 0, or opened where nothing could show) has no pixels at all.
    return !m_state.clip.bounds.empty() && (m_layers.empty() || !m_layers.back()->bounds.empty());
}

void Canvas::save() {
    m_states.push_back(m_state);
    // A plain save must not composite a layer when it is restored, even if the state it copied
    // opened one.
    m_state.opensLayer = false;
}

void Canvas::saveLayer(float alpha) {
    save();
    m_state.opensLayer = true;
    auto layer = std::make_unique<Layer>();
    // The layer only needs to cover the current clip, since every blend is limited to the clip
    // bounds.
    layer->bounds = m_state.clip.bounds;
    // Opacity is clamped to 0..1 and rounded to 0..255, so 0.5 gives lround(127.5) = 128.
    layer->alpha = uint32_t(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
    // Empty bounds make drawable() false for everything drawn inside this layer, and
    // compositeLayer skips it.
    if (layer->alpha == 0 || !drawable())
        layer->bounds = {};
    layer->pixels.assign(size_t(layer->bounds.width()) * size_t(layer->bounds.height()), 0);
    m_layers.push_back(std::move(layer));
}

bool Canvas::restore() {
    if (m_states.empty())
        return false;
    // The layer is popped before compositing so that target() then returns the buffer beneath it.
    if (m_state.opensLayer) {
        std::unique_ptr<Layer> layer = std::move(m_layers.back());
        m_layers.pop_back();
        compositeLayer(*layer);
    }
    // Restoring the saved state also brings back the transform and clip that were in force at the
    // matching save.
    m_state = m_states.back();
    m_states.pop_back();
    return true;
}

void Canvas::restoreAll() {
    while (restore()) {
    }
}

void Canvas::compositeLayer(const Layer& layer) {
    if (layer.bounds.empty() || layer.alpha == 0)
        return;
    Target t = target();
    const int w = layer.bounds.width();
    for (int y = layer.bounds.top; y < layer.bounds.bottom; ++y) {
        const uint32_t* src = layer.pixels.data() + size_t(y - layer.bounds.top) * size_t(w);
        uint32_t* dst = t.at(layer.bounds.left, y);
        for (int x = 0; x < w; ++x) {
            uint32_t s = src[x];
            // A premultiplied zero is fully transparent and would leave the destination unchanged.
            if (s == 0)
                continue;
            // Layer opacity scales all four premultiplied channels before the source-over blend.
            dst[x] = srcOver(layer.alpha == 255 ? s : scalePixel(s, layer.alpha), dst[x]);
        }
    }
}

// A premul of 0 is fully transparent, so it draws nothing. Otherwise each pixel's coverage is
// multiplied by the clip mask, and the result scales the colour before the source-over blend.
void Canvas::blendCoverage(const IRect& region, const uint8_t* coverage, int stride, uint32_t premul) {
    // region lies within the clip bounds; coverage (null: full) is region-relative.
    if (region.empty() || premul == 0)
        return;
    Target t = target();
    const Clip& clip = m_state.clip;
    const int w = region.width();
    for (int y = region.top; y < region.bottom; ++y) {
        uint32_t* dst = t.at(region.left, y);
        const uint8_t* cov = coverage ? coverage + size_t(y - region.top) * size_t(stride) : nullptr;
        // The clip mask has its origin at clip.bounds and a stride of clip.bounds.width(), so rows
        // and columns are offset from there.
        const uint8_t* mask = clip.mask ? clip.mask->data() +
                                              size_t(y - clip.bounds.top) * size_t(clip.bounds.width()) +
                                              (region.left - clip.bounds.left)
                                        : nullptr;
        // With no coverage and no mask, every pixel in the row is fully covered, and an opaque
        // colour simply overwrites the destination.
        if (!cov && !mask) {
            if ((premul >> 24) == 255) {
                std::fill_n(dst, w, premul);
            } else {
                for (int x = 0; x < w; ++x)
                    dst[x] = srcOver(premul, dst[x]);
            }
            continue;
        }
        for (int x = 0; x < w; ++x) {
            uint32_t c = cov ? cov[x] : 255;
            if (mask)
                c = mul255(c, mask[x]);
            if (c == 0)
                continue;
            // Coverage 128 under a mask of 255 gives c = 128, which blends in about half of the
            // colour.
            dst[x] = srcOver(c == 255 ? premul : scalePixel(premul, c), dst[x]);
        }
    }
}

void Canvas::blendMask(int x, int y, int w, int h, const uint8_t* mask, int maskStride, uint32_t argb,
                       bool mirrored) {
    if (!drawable())
        return;
    IRect region = IRect{x, y, x + w, y + h}.intersect(m_state.clip.bounds);
    if (region.empty())
        return;
    if (!mirrored) {
        // This is the first mask byte that lands inside the clipped region; rows and columns cut
        // off above or left of the clip are skipped.
        const uint8_t* first = mask + size_t(region.top - y) * size_t(maskStride) + (region.left - x);
        blendCoverage(region, first, maskStride, premultiply(argb));
        return;
    }
    // Turned over into the scratch coverage, so the cached bitmap serves both ways round.
    const int rw = region.width();
    // m_coverage is scratch space shared with fillContours and fillRect, and each call overwrites
    // it.
    m_coverage.resize(size_t(rw) * size_t(region.height()));
    for (int row = region.top; row < region.bottom; ++row) {
        // Destination column k (counted from x) reads mask column w - 1 - k. With w = 3 and
        // region.left = x, the first output column takes mask column 2.
        const uint8_t* src = mask + size_t(row - y) * size_t(maskStride) + (x + w - 1 - region.left);
        uint8_t* dst = m_coverage.data() + size_t(row - region.top) * size_t(rw);
        for (int i = 0; i < rw; ++i)
            dst[i] = *(src - i);
    }
    blendCoverage(region, m_coverage.data(), rw, premultiply(argb));
}

void Canvas::fillContours(const Contours& contours, uint32_t argb) {
    if (!drawable() || contours.empty())
        return;
    // The contours are already in device space, so only their bounds, rounded outward and clipped,
    // limit the rasterised area.
    IRect region = roundOut(bounds(contours)).intersect(m_state.clip.bounds);
    if (region.empty())
        return;
    m_rasterizer.begin(region);
    for (const Contour& c : contours)
        m_rasterizer.addContour(c);
    m_rasterizer.finish(m_coverage);
    blendCoverage(region, m_coverage.data(), region.width(), premultiply(argb));
}

void Canvas::fillRect(const RectF& r, uint32_t argb) {
    if (!drawable() || r.empty())
        return;
    // Snapping before the whole-pixel test lets a rectangle that scaling by 1.25 maps to 1.0000001
    // still take the fast path.
    RectF d = snap(m_state.transform.mapRect(r));
    IRect region = roundOut(d).intersect(m_state.clip.bounds);
    if (region.empty())
        return;
    uint32_t premul = premultiply(argb);
    if (whole(d)) {
        blendCoverage(region, nullptr, 0, premul);
        return;
    }
    // A rectangle's coverage is exactly the product of its row and column overlaps.
    const int w = region.width(), h = region.height();
    // Take a device rect spanning 0.5..2.5 across and 0.25..1 down: the column overlaps are 0.5, 1
    // and 0.5, and the row overlap is 0.75. The first pixel therefore stores uint8(0.5 * 0.75 *
    // 255 + 0.5) = 96.
    m_coverage.resize(size_t(w) * size_t(h));
    std::vector<float> cols(size_t(w), 0.0f);
    for (int x = 0; x < w; ++x)
        cols[size_t(x)] = overlap(region.left + x, d.left, d.right);
    for (int y = 0; y < h; ++y) {
        float cy = overlap(region.top + y, d.top, d.bottom);
        uint8_t* row = m_coverage.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x)
            row[x] = uint8_t(cols[size_t(x)] * cy * 255.0f + 0.5f);
    }
    blendCoverage(region, m_coverage.data(), w, premul);
}

void Canvas::fillRoundedRect(const RectF& r, Radii radii, uint32_t argb) {
    Radii fitted = fitRadii(r, radii);
    // When every radius fits to zero, the rectangle path is used instead, which keeps
    // pixel-aligned rectangles sharp and skips the rasterizer.
    if (fitted.tl == 0 && fitted.tr == 0 && fitted.br == 0 && fitted.bl == 0) {
        fillRect(r, argb);
        return;
    }
    Contours c;
    addRoundedRect(c, r, fitted, m_state.transform);
    fillContours(c, argb);
}

// Circles, lines and arcs are all outlined as device-space contours and filled, so they share the
// clip and coverage path.
void Canvas::fillCircle(Point center, float radius, uint32_t argb) {
    Contours c;
    addCircle(c, center, radius, m_state.transform);
    fillContours(c, argb);
}

void Canvas::strokeLine(Point a, Point b, float width, bool roundCap, uint32_t argb) {
    Contours c;
    addLineStroke(c, a, b, width, roundCap, m_state.transform);
    fillContours(c, argb);
}

void Canvas::strokeRoundedRect(const RectF& r, Radii radii, float width, uint32_t argb) {
    Contours c;
    addRoundedRectStroke(c, r, radii, width, m_state.transform);
    fillContours(c, argb);
}

void Canvas::strokeArc(Point center, float radius, float start, float sweep, float width, bool roundCap,
                       uint32_t argb) {
    Contours c;
    addArcStroke(c, center, radius, start, sweep, width, roundCap, m_state.transform);
    fillContours(c, argb);
}

void Canvas::clipRect(const RectF& r) {
    // Snapped just as in fillRect, so a clip meant to be pixel-aligned needs no mask.
    RectF d = snap(m_state.transform.mapRect(r));
    intersectClip(d, nullptr);
}

void Canvas::clipRoundedRect(const RectF& r, Radii radii) {
    Radii fitted = fitRadii(r, radii);
    if (fitted.tl == 0 && fitted.tr == 0 && fitted.br == 0 && fitted.bl == 0) {
        clipRect(r);
        return;
    }
    Contours c;
    addRoundedRect(c, r, fitted, m_state.transform);
    // The unsnapped mapped rectangle bounds the new clip, while the mask itself comes from the
    // rounded contours.
    intersectClip(m_state.transform.mapRect(r), &c);
}

void Canvas::intersectClip(const RectF& d, const Contours* shape) {
    Clip& clip = m_state.clip;
    // An empty rectangle empties the clip and drops any mask, so drawable() stays false until a
    // restore.
    if (d.empty()) {
        clip = {};
        return;
    }
    IRect nb = roundOut(d).intersect(clip.bounds);
    if (nb.empty()) {
        clip = {};
        return;
    }
    // A whole-pixel rectangle over a clip with no mask only needs to shrink the bounds.
    if (!shape && whole(d) && !clip.mask) {
        clip.bounds = nb;
        return;
    }
    const int w = nb.width(), h = nb.height();
    // A fresh mask is made every time, starting fully covered; the old mask may be shared by saved
    // states and is only read here.
    auto mask = std::make_shared<std::vector<uint8_t>>(size_t(w) * size_t(h), uint8_t(255));
    if (shape) {
        m_rasterizer.begin(nb);
        for (const Contour& c : *shape)
            m_rasterizer.addContour(c);
        // finish resizes the mask to nb's size and overwrites every byte.
        m_rasterizer.finish(*mask);
    } else if (!whole(d)) {
        for (int y = 0; y < h; ++y) {
            float cy = overlap(nb.top + y, d.top, d.bottom);
            for (int x = 0; x < w; ++x)
                (*mask)[size_t(y) * size_t(w) + size_t(x)] =
                    uint8_t(overlap(nb.left + x, d.left, d.right) * cy * 255.0f + 0.5f);
        }
    }
    // Masks combine by multiplication, so a pixel half covered by each clip ends at mul255(128,
    // 128) = 64.
    if (clip.mask) {
        const int ow = clip.bounds.width();
        for (int y = 0; y < h; ++y) {
            // nb lies inside the old bounds, so the old mask is read at nb's offset within them.
            const uint8_t* old = clip.mask->data() + size_t(nb.top + y - clip.bounds.top) * size_t(ow) +
                                 (nb.left - clip.bounds.left);
            uint8_t* row = mask->data() + size_t(y) * size_t(w);
            for (int x = 0; x < w; ++x)
                row[x] = uint8_t(mul255(row[x], old[x]));
        }
    }
    clip.bounds = nb;
    clip.mask = std::move(mask);
}

} // namespace tw::render
