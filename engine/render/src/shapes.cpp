/*
 * Builds filled polygon contours for rounded rectangles, circles, and line, rectangle and arc
 * strokes. Each curve is flattened through appendArc, with a segment count from arcSegments that
 * keeps the chord error within kMaxError device pixels. Points pass through the transform as they
 * are made, so every contour comes out in device space. Holes such as a stroke's inner edge are
 * emitted in reversed point order, and strokes are built as outline shapes to be filled.
 */
#include "shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tw::render {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kMaxError = 0.05f;
constexpr int kMaxSegments = 2048;

// Only the larger of the two scale factors is used, so the segment count suits the most stretched
// direction.
float deviceScale(const Transform& t) { return std::max(std::fabs(t.sx), std::fabs(t.sy)); }

// Points of an arc, the start included and the end included, appended to a contour.
void appendArc(Contour& out, Point c, float r, float start, float sweep, const Transform& t) {
    // Emits n + 1 points with both ends included, so arcs that are joined end to end repeat no
    // work but keep both joint points.
    int n = arcSegments(r * deviceScale(t), sweep);
    for (int i = 0; i <= n; ++i) {
        float a = start + sweep * float(i) / float(n);
        out.push_back(t.map({c.x + r * std::cos(a), c.y + r * std::sin(a)}));
    }
}

} // namespace

int arcSegments(float deviceRadius, float sweep) {
    float s = std::fabs(sweep);
    // Radii at or below the allowed error, NaN radii and zero sweeps take one segment.
    if (!(deviceRadius > kMaxError) || s == 0)
        return 1;
    // A chord spanning angle θ on radius R strays R(1 - cos(θ/2)) from the arc; solving for
    // kMaxError gives this step. At R = 10 the step is about 0.2 radians, so a full circle takes
    // 32 segments.
    float step = 2.0f * std::acos(std::max(-1.0f, 1.0f - kMaxError / deviceRadius));
    float n = std::ceil(s / std::max(step, 1e-4f));
    // The count is capped at 2048 however large the radius.
    return int(std::clamp(n, 1.0f, float(kMaxSegments)));
}

Radii fitRadii(const RectF& r, Radii radii) {
    // Negative and NaN radii become 0.
    auto pos = [](float v) { return v > 0 ? v : 0.0f; };
    radii = {pos(radii.tl), pos(radii.tr), pos(radii.br), pos(radii.bl)};
    float w = r.width(), h = r.height();
    float f = 1.0f;
    // One factor, the smallest ratio of a side to its two radii, scales all four radii. On a
    // rectangle 100 wide with tl 80 and tr 40, f is 100/120 and they become about 66.7 and 33.3.
    // The a + b > 0 test keeps a negative side with zero radii from dividing by zero.
    auto fit = [&](float side, float a, float b) {
        if (a + b > side && a + b > 0)
            f = std::min(f, side / (a + b));
    };
    fit(w, radii.tl, radii.tr);
    fit(w, radii.bl, radii.br);
    fit(h, radii.tl, radii.bl);
    fit(h, radii.tr, radii.br);
    if (f < 1.0f)
        radii = {radii.tl * f, radii.tr * f, radii.br * f, radii.bl * f};
    return radii;
}

void addRoundedRect(Contours& out, const RectF& r, Radii radii, const Transform& t, bool reverse) {
    if (r.empty())
        return;
    radii = fitRadii(r, radii);
    Contour c;
    // Each corner arc is centred inset from the corner by its radius; a zero radius gives the bare
    // corner point.
    auto corner = [&](float cx, float cy, float rad, float start) {
        if (rad <= 0)
            c.push_back(t.map({cx, cy}));
        else
            appendArc(c, {cx, cy}, rad, start, kPi / 2, t);
    };
    // Clockwise on screen: top right, bottom right, bottom left, top left.
    corner(radii.tr > 0 ? r.right - radii.tr : r.right, radii.tr > 0 ? r.top + radii.tr : r.top, radii.tr, -kPi / 2);
    corner(radii.br > 0 ? r.right - radii.br : r.right, radii.br > 0 ? r.bottom - radii.br : r.bottom, radii.br, 0);
    corner(radii.bl > 0 ? r.left + radii.bl : r.left, radii.bl > 0 ? r.bottom - radii.bl : r.bottom, radii.bl,
           kPi / 2);
    corner(radii.tl > 0 ? r.left + radii.tl : r.left, radii.tl > 0 ? r.top + radii.tl : r.top, radii.tl, kPi);
    // Reversed order gives the opposite winding, used for holes.
    if (reverse)
        std::reverse(c.begin(), c.end());
    out.push_back(std::move(c));
}

void addCircle(Contours& out, Point c, float radius, const Transform& t, bool reverse) {
    if (!(radius > 0))
        return;
    Contour contour;
    appendArc(contour, c, radius, 0, 2 * kPi, t);
    contour.pop_back(); // the end repeats the start
    if (reverse)
        std::reverse(contour.begin(), contour.end());
    out.push_back(std::move(contour));
}

void addLineStroke(Contours& out, Point a, Point b, float width, bool roundCap, const Transform& t) {
    if (!(width > 0))
        return;
    float hw = width / 2;
    float dx = b.x - a.x, dy = b.y - a.y;
    float len = std::hypot(dx, dy);
    // A zero-length line draws a dot as wide as the stroke when caps are round, and nothing
    // otherwise.
    if (len == 0) {
        if (roundCap)
            addCircle(out, a, hw, t);
        return;
    }
    // (nx, ny) is the normal to the line, scaled to half the width.
    float nx = -dy / len * hw, ny = dx / len * hw;
    Contour c;
    if (!roundCap) {
        // With butt ends, the rectangle stops exactly at a and b.
        c = {t.map({a.x + nx, a.y + ny}), t.map({b.x + nx, b.y + ny}), t.map({b.x - nx, b.y - ny}),
             t.map({a.x - nx, a.y - ny})};
    } else {
        float normal = std::atan2(ny, nx);
        // Two half circles, one around each end and joined at their endpoints, form a capsule.
        appendArc(c, b, hw, normal, -kPi, t);
        appendArc(c, a, hw, normal - kPi, -kPi, t);
    }
    out.push_back(std::move(c));
}

void addRoundedRectStroke(Contours& out, const RectF& r, Radii radii, float width, const Transform& t) {
    if (!(width > 0) || r.width() < 0 || r.height() < 0)
        return;
    float hw = width / 2;
    radii = fitRadii(r, radii);
    // Radii grow outward and shrink inward by half the width, but a square corner stays square on
    // both edges. A radius of 10 with width 4 gives 12 outside and 8 inside; a radius of 1 gives 3
    // and 0.
    auto grow = [](float v, float d) { return v > 0 ? std::max(v + d, 0.0f) : 0.0f; };
    RectF outer{r.left - hw, r.top - hw, r.right + hw, r.bottom + hw};
    addRoundedRect(out, outer, {grow(radii.tl, hw), grow(radii.tr, hw), grow(radii.br, hw), grow(radii.bl, hw)}, t);
    RectF inner{r.left + hw, r.top + hw, r.right - hw, r.bottom - hw};
    // When the stroke is wider than the rectangle, the inner edge vanishes and the outer shape
    // fills solid.
    if (!inner.empty())
        addRoundedRect(out, inner, {grow(radii.tl, -hw), grow(radii.tr, -hw), grow(radii.br, -hw), grow(radii.bl, -hw)},
                       t, true);
}

void addArcStroke(Contours& out, Point c, float radius, float start, float sweep, float width, bool roundCap,
                  const Transform& t) {
    if (!(width > 0) || !(radius >= 0) || sweep == 0)
        return;
    float hw = width / 2;
    float outerR = radius + hw, innerR = std::max(radius - hw, 0.0f);
    // A sweep of a full turn or more is a ring: an outer circle, plus a reversed inner one unless
    // the stroke reaches the centre.
    if (std::fabs(sweep) >= 2 * kPi) {
        addCircle(out, c, outerR, t);
        if (innerR > 0)
            addCircle(out, c, innerR, t, true);
        return;
    }
    float end = start + sweep;
    float turn = sweep > 0 ? kPi : -kPi;
    Contour contour;
    // The contour runs out along the outer edge, around the end cap, back along the inner edge and
    // around the start cap; turn takes the sign of sweep, so the caps bulge away from the arc.
    appendArc(contour, c, outerR, start, sweep, t);
    if (roundCap)
        appendArc(contour, {c.x + radius * std::cos(end), c.y + radius * std::sin(end)}, hw, end, turn, t);
    // With no inner edge, the contour closes through the centre and gives a wedge.
    if (innerR > 0)
        appendArc(contour, c, innerR, end, -sweep, t);
    else
        contour.push_back(t.map(c));
    if (roundCap)
        appendArc(contour, {c.x + radius * std::cos(start), c.y + radius * std::sin(start)}, hw, start + kPi, turn,
                  t);
    out.push_back(std::move(contour));
}

RectF bounds(const Contours& contours) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    // The rectangle starts inverted at infinity, so empty input gives left and top of +inf and
    // right and bottom of -inf.
    RectF b{inf, inf, -inf, -inf};
    for (const auto& c : contours)
        for (Point p : c) {
            b.left = std::min(b.left, p.x);
            b.top = std::min(b.top, p.y);
            b.right = std::max(b.right, p.x);
            b.bottom = std::max(b.bottom, p.y);
        }
    return b;
}

} // namespace tw::render
