#pragma once

// Plain geometry for the rasteriser: device-space rectangles and the transform of the display
// list (a scale and a translation; the list has no rotation, so shapes stay axis-aligned).

#include <algorithm>
#include <cmath>

namespace tw::render {

struct Point {
    float x = 0, y = 0;
};

struct RectF {
    float left = 0, top = 0, right = 0, bottom = 0;
    float width() const { return right - left; }
    float height() const { return bottom - top; }
    bool empty() const { return !(right > left && bottom > top); }
};

struct IRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    IRect intersect(const IRect& o) const {
        IRect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
        if (r.empty())
            return {};
        return r;
    }
    bool operator==(const IRect&) const = default;
};

// The smallest whole-pixel rectangle holding r, clamped so that absurd coordinates stay integers.
inline IRect roundOut(const RectF& r) {
    auto lo = [](float v) { return int(std::floor(std::clamp(v, -1e8f, 1e8f))); };
    auto hi = [](float v) { return int(std::ceil(std::clamp(v, -1e8f, 1e8f))); };
    return {lo(r.left), lo(r.top), hi(r.right), hi(r.bottom)};
}

struct Transform {
    float sx = 1, sy = 1, tx = 0, ty = 0;
    Point map(Point p) const { return {p.x * sx + tx, p.y * sy + ty}; }
    RectF mapRect(const RectF& r) const { return {r.left * sx + tx, r.top * sy + ty, r.right * sx + tx, r.bottom * sy + ty}; }
    void translate(float dx, float dy) {
        tx += dx * sx;
        ty += dy * sy;
    }
    void scale(float x, float y) {
        sx *= x;
        sy *= y;
    }
};

} // namespace tw::render
