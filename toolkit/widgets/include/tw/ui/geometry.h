/*
 * Value types made of doubles, compared member by member, with constexpr helpers that layout code
 * combines. BoxConstraints narrows, tightens and clamps sizes. Alignment turns a point in [-1, 1]
 * into an offset within the spare space. The colour helpers rewrite the top byte of a packed
 * colour. Nothing here keeps state; an infinite maximum means unbounded, and NaN passed to tighten
 * leaves that axis as it was.
 */
#pragma once

// Plain geometry in logical pixels: offsets, sizes, rectangles, box constraints, insets, alignment
// and corner radii. Values, no behaviour beyond arithmetic.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tw::ui {

// Default for maxWidth and maxHeight; hasBoundedWidth and hasBoundedHeight compare against it, so
// any finite maximum counts as bounded.
inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

// 0xAARRGGBB, straight alpha: the display list's colour form.
using Color = uint32_t;

// The colour with its alpha replaced by `opacity` (0..1) of full.
constexpr Color withOpacity(Color color, double opacity) {
    // Adding 0.5 before truncation rounds to nearest: opacity 0.5 gives 128 and 1 gives 255. The
    // clamp keeps the value within 0..255 so it fits the top byte.
    const double a = std::clamp(opacity, 0.0, 1.0) * 255.0 + 0.5;
    return (static_cast<Color>(a) << 24) | (color & 0x00FFFFFFu);
}
// The colour with its own alpha multiplied by `opacity`.
constexpr Color scaleOpacity(Color color, double opacity) {
    // Example: alpha 0x80 (128) with opacity 0.5 gives (128/255 * 0.5) * 255 + 0.5 = 64.5, which
    // truncates to alpha 64.
    return withOpacity(color, ((color >> 24) / 255.0) * opacity);
}

struct Offset {
    double dx = 0, dy = 0;
    constexpr Offset operator+(Offset o) const { return {dx + o.dx, dy + o.dy}; }
    constexpr Offset operator-(Offset o) const { return {dx - o.dx, dy - o.dy}; }
    constexpr bool operator==(const Offset&) const = default;
};

struct Size {
    double width = 0, height = 0;
    // Half-open from the origin: a point exactly at width or height is outside.
    constexpr bool contains(Offset p) const {
        return p.dx >= 0 && p.dy >= 0 && p.dx < width && p.dy < height;
    }
    constexpr bool operator==(const Size&) const = default;
};

struct Rect {
    double left = 0, top = 0, width = 0, height = 0;
    static constexpr Rect fromOffsetSize(Offset o, Size s) { return {o.dx, o.dy, s.width, s.height}; }
    constexpr double right() const { return left + width; }
    constexpr double bottom() const { return top + height; }
    constexpr Offset center() const { return {left + width / 2, top + height / 2}; }
    // Half-open like Size::contains: the left and top edges are inside and the right and bottom
    // edges are not, so a point on a border shared by two touching rects lies in only one of them.
    constexpr bool contains(Offset p) const {
        return p.dx >= left && p.dy >= top && p.dx < right() && p.dy < bottom();
    }
    constexpr bool operator==(const Rect&) const = default;
};

// The sizes a parent allows its child: min <= size <= max on each axis; max may be infinite.
struct BoxConstraints {
    double minWidth = 0, maxWidth = kInfinity, minHeight = 0, maxHeight = kInfinity;

    static constexpr BoxConstraints tight(Size s) { return {s.width, s.width, s.height, s.height}; }
    static constexpr BoxConstraints loose(Size s) { return {0, s.width, 0, s.height}; }

    constexpr BoxConstraints loosen() const { return {0, maxWidth, 0, maxHeight}; }
    constexpr bool hasBoundedWidth() const { return maxWidth < kInfinity; }
    constexpr bool hasBoundedHeight() const { return maxHeight < kInfinity; }
    // Uses >= rather than ==, so constraints whose min exceeds max also count as tight; constrain
    // then returns the min.
    constexpr bool isTight() const { return minWidth >= maxWidth && minHeight >= maxHeight; }
    constexpr double constrainWidth(double w) const {
        // The upper bound is max(minWidth, maxWidth), so std::clamp never gets a low above its
        // high; when min exceeds max the result is the min. Example: min 50, max 30 and w 10 give
        // 50.
        return std::clamp(w, minWidth, std::max(minWidth, maxWidth));
    }
    constexpr double constrainHeight(double h) const {
        return std::clamp(h, minHeight, std::max(minHeight, maxHeight));
    }
    constexpr Size constrain(Size s) const { return {constrainWidth(s.width), constrainHeight(s.height)}; }
    // The largest size allowed, with infinite sides replaced by the smallest.
    constexpr Size biggest() const {
        // Example: width 10..infinity and height 20..40 give 10 x 40.
        return {hasBoundedWidth() ? maxWidth : minWidth, hasBoundedHeight() ? maxHeight : minHeight};
    }
    constexpr Size smallest() const { return {minWidth, minHeight}; }
    // These constraints narrowed to lie within `outer`.
    constexpr BoxConstraints enforce(const BoxConstraints& outer) const {
        // Each bound is clamped into outer's range, so the result fits outer; where the two ranges
        // don't overlap, outer wins. Example: an inner width of 0..50 inside an outer 100..200
        // becomes 100..100.
        return {std::clamp(minWidth, outer.minWidth, outer.maxWidth),
                std::clamp(maxWidth, outer.minWidth, outer.maxWidth),
                std::clamp(minHeight, outer.minHeight, outer.maxHeight),
                std::clamp(maxHeight, outer.minHeight, outer.maxHeight)};
    }
    constexpr BoxConstraints tighten(double width, double height) const {
        // A NaN axis keeps its bounds; any other value is clamped into range and pins that axis.
        // Example: width 300 under 0..200 gives 200..200.
        return {std::isnan(width) ? minWidth : std::clamp(width, minWidth, maxWidth),
                std::isnan(width) ? maxWidth : std::clamp(width, minWidth, maxWidth),
                std::isnan(height) ? minHeight : std::clamp(height, minHeight, maxHeight),
                std::isnan(height) ? maxHeight : std::clamp(height, minHeight, maxHeight)};
    }
    constexpr bool operator==(const BoxConstraints&) const = default;
};

struct EdgeInsets {
    double left = 0, top = 0, right = 0, bottom = 0;
    static constexpr EdgeInsets all(double v) { return {v, v, v, v}; }
    static constexpr EdgeInsets symmetric(double horizontal, double vertical) {
        return {horizontal, vertical, horizontal, vertical};
    }
    static constexpr EdgeInsets only(double left, double top, double right, double bottom) {
        return {left, top, right, bottom};
    }
    constexpr double horizontal() const { return left + right; }
    constexpr double vertical() const { return top + bottom; }
    constexpr bool operator==(const EdgeInsets&) const = default;
};

// A point in a box: (-1, -1) top left, (0, 0) the centre, (1, 1) bottom right.
struct Alignment {
    double x = 0, y = 0;
    // Where a child of `child` size sits inside `parent`.
    constexpr Offset inscribe(Size parent, Size child) const {
        // Shares the spare space by (x + 1) / 2. Example: parent 100 wide and child 40 give 30 for
        // x = 0 and 60 for x = 1. A child bigger than its parent gets a negative offset.
        return {(parent.width - child.width) * (x + 1) / 2, (parent.height - child.height) * (y + 1) / 2};
    }
    static constexpr Alignment topLeft() { return {-1, -1}; }
    static constexpr Alignment topCenter() { return {0, -1}; }
    static constexpr Alignment center() { return {0, 0}; }
    static constexpr Alignment centerLeft() { return {-1, 0}; }
    static constexpr Alignment centerRight() { return {1, 0}; }
    static constexpr Alignment bottomCenter() { return {0, 1}; }
    constexpr bool operator==(const Alignment&) const = default;
};

struct BorderRadius {
    double topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
    static constexpr BorderRadius circular(double r) { return {r, r, r, r}; }
    static constexpr BorderRadius only(double topLeft, double topRight, double bottomRight,
                                       double bottomLeft) {
        return {topLeft, topRight, bottomRight, bottomLeft};
    }
    constexpr bool isZero() const {
        // Negative radii count as zero as well.
        return topLeft <= 0 && topRight <= 0 && bottomRight <= 0 && bottomLeft <= 0;
    }
    constexpr bool operator==(const BorderRadius&) const = default;
};

enum class TextDirection { ltr, rtl };

} // namespace tw::ui
