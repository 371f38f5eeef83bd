#pragma once

// The display list's shapes as polygon contours in device space, flattened finely enough that no
// point of a curve is off by more than a twentieth of a device pixel.

#include <vector>

#include "geometry.h"

namespace tw::render {

struct Radii {
    float tl = 0, tr = 0, br = 0, bl = 0;
};

using Contour = std::vector<Point>;
using Contours = std::vector<Contour>;

// Radii of at least 0 that fit the rectangle: too large ones shrink together, as CSS does.
Radii fitRadii(const RectF& r, Radii radii);

// The number of segments for an arc of the given sweep on a circle of a device radius.
int arcSegments(float deviceRadius, float sweep);

void addRoundedRect(Contours& out, const RectF& r, Radii radii, const Transform& t, bool reverse = false);
void addCircle(Contours& out, Point c, float radius, const Transform& t, bool reverse = false);
void addLineStroke(Contours& out, Point a, Point b, float width, bool roundCap, const Transform& t);
void addRoundedRectStroke(Contours& out, const RectF& r, Radii radii, float width, const Transform& t);
void addArcStroke(Contours& out, Point c, float radius, float start, float sweep, float width, bool roundCap,
                  const Transform& t);

// The device bounds of a set of contours.
RectF bounds(const Contours& contours);

} // namespace tw::render
