#pragma once

// Exact-area coverage of polygons. Each edge adds the signed area it sweeps to the cells it
// crosses; a running sum along each row then gives every pixel the fraction of it that the shape
// covers. Windings add up, so a ring is an outer contour plus an inner one turning the other way.
// Work is bounded by the region, however large or far away the polygon is.

#include <cstdint>
#include <span>
#include <vector>

#include "geometry.h"

namespace tw::render {

class CoverageRasterizer {
public:
    // Starts a shape over a region of device pixels (coverage outside it is not kept).
    void begin(const IRect& region);
    void addLine(Point a, Point b);
    // A closed contour in device coordinates.
    void addContour(std::span<const Point> points);
    // Coverage 0..255 of each pixel in the region, row by row (stride: region width).
    void finish(std::vector<uint8_t>& out);
    const IRect& region() const { return m_region; }

private:
    void accumulate(Point a, Point b);

    IRect m_region;
    int m_stride = 0;
    std::vector<float> m_cells;
};

} // namespace tw::render
