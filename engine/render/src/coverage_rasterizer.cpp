/*
 * Turns closed polygon contours into an 8-bit coverage mask over an integer region, in three
 * steps. begin sizes and zeroes a grid of float cells, and addContour adds each edge's signed area
 * contribution row by row. finish then sums each row left to right, takes the absolute value
 * capped at 1, and writes bytes. Edges are clipped to the region's top and bottom and folded onto
 * its sides, so shapes that are partly outside still give exact coverage inside. begin must run
 * again before each new shape, because the cells only accumulate.
 */
#include "coverage_rasterizer.h"

#include <algorithm>
#include <cmath>

namespace tw::render {

void CoverageRasterizer::begin(const IRect& region) {
    m_region = region;
    // There are two spare columns beyond the width, because edges clamped to x = w write into
    // columns w and w + 1, which finish never reads.
    m_stride = region.width() + 2;
    m_cells.assign(size_t(m_stride) * size_t(std::max(region.height(), 0)), 0.0f);
}

void CoverageRasterizer::addContour(std::span<const Point> points) {
    // Fewer than three points enclose no area; otherwise the last point is joined back to the
    // first.
    if (points.size() < 3)
        return;
    for (size_t i = 0; i < points.size(); ++i)
        addLine(points[i], points[(i + 1) % points.size()]);
}

void CoverageRasterizer::addLine(Point a, Point b) {
    if (m_region.empty())
        return;
    // Into region coordinates, then cut at the top and bottom: nothing outside them counts.
    float w = float(m_region.width());
    float h = float(m_region.height());
    a = {a.x - float(m_region.left), a.y - float(m_region.top)};
    b = {b.x - float(m_region.left), b.y - float(m_region.top)};
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
        return;
    // Horizontal edges add no area, and edges lying wholly above or below the region cannot affect
    // it.
    if (a.y == b.y || (a.y <= 0 && b.y <= 0) || (a.y >= h && b.y >= h))
        return;
    auto atY = [&](float y) {
        float t = (y - a.y) / (b.y - a.y);
        return Point{a.x + (b.x - a.x) * t, y};
    };
    Point p0 = a, p1 = b;
    // An endpoint beyond the top or bottom is moved along the edge to y = 0 or y = h.
    if (p0.y < 0)
        p0 = atY(0);
    else if (p0.y > h)
        p0 = atY(h);
    if (p1.y < 0)
        p1 = atY(0);
    else if (p1.y > h)
        p1 = atY(h);
    // An edge left of the region covers whole rows, as if it ran along the left side; one to the
    // right covers nothing. Split where the edge crosses either side so each part is exact.
    auto clampX = [&](Point p) { return Point{std::clamp(p.x, 0.0f, w), p.y}; };
    float xs[2] = {0, w};
    Point parts[4] = {p0};
    int n = 1;
    float tCuts[2];
    int cuts = 0;
    // There is at most one cut per side, so two cuts give at most four points and three parts.
    for (float side : xs) {
        if ((p0.x < side) != (p1.x < side) && p0.x != p1.x) {
            float t = (side - p0.x) / (p1.x - p0.x);
            if (t > 0 && t < 1)
                tCuts[cuts++] = t;
        }
    }
    // The cuts are sorted by t, so the parts follow the edge in order from p0 to p1.
    if (cuts == 2 && tCuts[0] > tCuts[1])
        std::swap(tCuts[0], tCuts[1]);
    for (int i = 0; i < cuts; ++i)
        parts[n++] = {p0.x + (p1.x - p0.x) * tCuts[i], p0.y + (p1.y - p0.y) * tCuts[i]};
    parts[n++] = p1;
    for (int i = 0; i + 1 < n; ++i)
        accumulate(clampX(parts[i]), clampX(parts[i + 1]));
}

void CoverageRasterizer::accumulate(Point p0, Point p1) {
    if (p0.y == p1.y)
        return;
    // dir records the edge's direction: downward edges add area and upward ones subtract it, so
    // the cells of a closed contour sum to its coverage.
    float dir = 1.0f;
    if (p0.y > p1.y) {
        std::swap(p0, p1);
        dir = -1.0f;
    }
    const int rows = m_region.height();
    const float dxdy = (p1.x - p0.x) / (p1.y - p0.y);
    float x = p0.x;
    // After clipping p0.y is at least 0, so int() truncates like floor; each row handles only the
    // slice of the edge that lies inside it.
    int yStart = std::max(0, int(p0.y));
    int yEnd = std::min(rows, int(std::ceil(p1.y)));
    for (int y = yStart; y < yEnd; ++y) {
        float* row = m_cells.data() + size_t(y) * size_t(m_stride);
        float dy = std::min(float(y + 1), p1.y) - std::max(float(y), p0.y);
        float xNext = x + dxdy * dy;
        float d = dy * dir;
        float x0 = std::min(x, xNext), x1 = std::max(x, xNext);
        float x0Floor = std::floor(x0);
        int x0i = int(x0Floor);
        int x1i = int(std::ceil(x1));
        // Take an edge falling straight through a whole row at x = 2.25: it gives d = 1, so row[2]
        // += 0.75 and row[3] += 0.25. Summed left to right, column 2 reads 0.75 and every column
        // from 3 on reads 1.
        if (x1i <= x0i + 1) {
            // Within one column: the part of the column right of the edge's mean x is covered.
            float xmf = 0.5f * (x + xNext) - x0Floor;
            row[x0i] += d - d * xmf;
            row[x0i + 1] += d * xmf;
        } else {
            // When the edge spans several columns, s is the reciprocal of its horizontal span
            // within the row. The first and last columns take the triangular pieces a0 and am, and
            // each whole column between them takes s.
            float s = 1.0f / (x1 - x0);
            float x0f = x0 - x0Floor;
            float a0 = 0.5f * s * (1 - x0f) * (1 - x0f);
            float x1f = x1 - float(x1i) + 1;
            float am = 0.5f * s * x1f * x1f;
            row[x0i] += d * a0;
            if (x1i == x0i + 2) {
                row[x0i + 1] += d * (1 - a0 - am);
            } else {
                float a1 = s * (1.5f - x0f);
                row[x0i + 1] += d * (a1 - a0);
                for (int xi = x0i + 2; xi < x1i - 1; ++xi)
                    row[xi] += d * s;
                float a2 = a1 + float(x1i - x0i - 3) * s;
                row[x1i - 1] += d * (1 - a2 - am);
            }
            row[x1i] += d * am;
        }
        x = xNext;
    }
}

void CoverageRasterizer::finish(std::vector<uint8_t>& out) {
    const int w = m_region.width(), h = m_region.height();
    // The output has a stride of w, unlike the cells' stride of w + 2.
    out.resize(size_t(std::max(w, 0)) * size_t(std::max(h, 0)));
    for (int y = 0; y < h; ++y) {
        const float* row = m_cells.data() + size_t(y) * size_t(m_stride);
        uint8_t* o = out.data() + size_t(y) * size_t(w);
        float acc = 0;
        for (int x = 0; x < w; ++x) {
            // The running sum is the covered fraction at this column, and its absolute value lets
            // either winding direction count as covered.
            acc += row[x];
            float c = std::fabs(acc);
            if (!(c < 1.0f))
                c = c >= 1.0f ? 1.0f : 0.0f; // a NaN from degenerate input covers nothing
            o[x] = uint8_t(c * 255.0f + 0.5f);
        }
    }
}

} // namespace tw::render
