#pragma once

// Draws the display list's operations into premultiplied 32-bit pixels. Keeps the state stack
// (transform, clip, opacity layers); all coordinates given to it are logical, and the device pixel
// ratio is the root transform.

#include "coverage_rasterizer.h"
#include "geometry.h"
#include "shapes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tw::render {

class Canvas {
public:
    // pixels: width * height words, rows stride words apart.
    Canvas(uint32_t* pixels, int width, int height, int stride, float devicePixelRatio);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void clear(uint32_t argb);

    void save();
    void saveLayer(float alpha);
    // False when there is nothing to restore.
    bool restore();
    void restoreAll();
    size_t depth() const { return m_states.size(); }

    void translate(float dx, float dy) { m_state.transform.translate(dx, dy); }
    void scale(float sx, float sy) { m_state.transform.scale(sx, sy); }
    const Transform& transform() const { return m_state.transform; }

    void clipRect(const RectF& r);
    void clipRoundedRect(const RectF& r, Radii radii);

    void fillRect(const RectF& r, uint32_t argb);
    void fillRoundedRect(const RectF& r, Radii radii, uint32_t argb);
    void fillCircle(Point c, float radius, uint32_t argb);
    void strokeLine(Point a, Point b, float width, bool roundCap, uint32_t argb);
    void strokeRoundedRect(const RectF& r, Radii radii, float width, uint32_t argb);
    void strokeArc(Point c, float radius, float start, float sweep, float width, bool roundCap,
                   uint32_t argb);

    // Fills device-space contours.
    void fillContours(const Contours& contours, uint32_t argb);
    // Blends a coverage mask whose top-left pixel lands on device pixel (x, y); mirrored, its
    // columns are taken right to left (the mask's last column lands on x).
    void blendMask(int x, int y, int w, int h, const uint8_t* mask, int maskStride, uint32_t argb,
                   bool mirrored = false);
    // Whether anything drawn now can show (not inside an invisible layer, clip not empty).
    bool drawable() const;
    IRect clipBounds() const { return m_state.clip.bounds; }

private:
    struct Clip {
        IRect bounds;
        // Coverage over bounds (stride bounds.width()) where the clip has soft or rounded edges.
        std::shared_ptr<const std::vector<uint8_t>> mask;
    };
    struct Layer {
        std::vector<uint32_t> pixels;
        IRect bounds;
        uint32_t alpha = 255;
    };
    struct State {
        Transform transform;
        Clip clip;
        bool opensLayer = false;
    };
    struct Target {
        uint32_t* pixels;
        int stride;
        IRect bounds;
        uint32_t* at(int x, int y) const {
            return pixels + size_t(y - bounds.top) * size_t(stride) + (x - bounds.left);
        }
    };

    void intersectClip(const RectF& deviceRect, const Contours* shape);
    void blendCoverage(const IRect& region, const uint8_t* coverage, int stride, uint32_t premul);
    void compositeLayer(const Layer& layer);
    Target target() const;

    uint32_t* m_pixels;
    int m_width, m_height, m_stride;
    State m_state;
    std::vector<State> m_states;
    std::vector<std::unique_ptr<Layer>> m_layers;
    CoverageRasterizer m_rasterizer;
    std::vector<uint8_t> m_coverage;
};

} // namespace tw::render
