/*
 * Lays out and paints the basic render boxes and implements the widgets that configure them. Each
 * widget creates its box through createAndUpdate, which fills the box's fields with the same
 * updateRenderObject used on rebuild, so a new box and an updated one end up alike. Each
 * performLayout reads constraints_, lays out children with derived constraints, sets their offsets
 * and then sets size_. Each paint draws at the offset it is given and calls paintChildren.
 * Container has no box of its own and only nests the other widgets.
 */
#include "render_basic.h"

#include <algorithm>
#include <cmath>

namespace tw::ui {

// [SECTION] Render boxes

void RenderPadding::performLayout() {
    const EdgeInsets& p = padding;
    if (RenderBox* c = child()) {
        // Constraints shrink by the padding on each axis, floored at 0. With maxWidth 100 and 16
        // on each side, the child gets at most 68; a padding wider than the maximum leaves it 0.
        BoxConstraints inner{std::max(0.0, constraints_.minWidth - p.horizontal()),
                             std::max(0.0, constraints_.maxWidth - p.horizontal()),
                             std::max(0.0, constraints_.minHeight - p.vertical()),
                             std::max(0.0, constraints_.maxHeight - p.vertical())};
        c->layout(inner);
        c->setOffset({p.left, p.top});
        // The box is the child's size plus the padding, brought back within the parent's
        // constraints.
        size_ = constraints_.constrain({c->size().width + p.horizontal(), c->size().height + p.vertical()});
    } else {
        size_ = constraints_.constrain({p.horizontal(), p.vertical()});
    }
}

void RenderConstrainedBox::performLayout() {
    // The box's own constraints are combined with the parent's through enforce, and the box then
    // takes its child's size unchanged.
    const BoxConstraints inner = additional.enforce(constraints_);
    if (RenderBox* c = child()) {
        c->layout(inner);
        c->setOffset({});
        size_ = c->size();
    } else {
        // Without a child, the box is the smallest size the combined constraints allow.
        size_ = inner.constrain({0, 0});
    }
}

void RenderAlign::performLayout() {
    // A box shrinks to its child on an axis that has a factor or is unbounded; on any other axis
    // kInfinity is constrained down to the maximum, so it fills. With maxWidth 300, widthFactor 2
    // and a 50-wide child, the width is 100.
    const bool shrinkWidth = widthFactor.has_value() || !constraints_.hasBoundedWidth();
    const bool shrinkHeight = heightFactor.has_value() || !constraints_.hasBoundedHeight();
    RenderBox* c = child();
    if (!c) {
        size_ = constraints_.constrain({shrinkWidth ? 0 : kInfinity, shrinkHeight ? 0 : kInfinity});
        return;
    }
    // Loosened so the child may be smaller than the box and be placed by the alignment.
    c->layout(constraints_.loosen());
    const Size cs = c->size();
    size_ = constraints_.constrain({shrinkWidth ? cs.width * widthFactor.value_or(1.0) : kInfinity,
                                    shrinkHeight ? cs.height * heightFactor.value_or(1.0) : kInfinity});
    c->setOffset(alignment.inscribe(size_, cs));
}

void RenderDecoratedBox::paint(PaintContext& context, Offset offset) const {
    const Rect rect = Rect::fromOffsetSize(offset, size_);
    const BoxDecoration& d = decoration;
    if (d.color) {
        // The circle's diameter is the shorter side of the box.
        if (d.shape == BoxShape::circle)
            context.fillCircle(rect.center(), std::min(rect.width, rect.height) / 2, *d.color);
        else
            context.fillRoundedRect(rect, d.borderRadius, *d.color);
    }
    if (d.border) {
        const Border& b = *d.border;
        // A uniform border with rounded corners or a circle is stroked as one path. Any other
        // border is filled side by side as rectangles inside the box, so side rectangles overlap
        // at the corners.
        if (b.isUniform() && b.top.width > 0 && (!d.borderRadius.isZero() || d.shape == BoxShape::circle)) {
            // The line lies inside the box: its centre runs half a width in from the edge.
            const double w = b.top.width;
            // For a width of 2 on a 100x40 box at the origin, the stroke runs at (1, 1, 98, 38).
            // Each radius shrinks by 1 so that the outer edge of the line keeps the outer radius.
            const Rect inner{rect.left + w / 2, rect.top + w / 2, rect.width - w, rect.height - w};
            BorderRadius r =
                d.shape == BoxShape::circle ? BorderRadius::circular(rect.width / 2) : d.borderRadius;
            r = {std::max(0.0, r.topLeft - w / 2), std::max(0.0, r.topRight - w / 2),
                 std::max(0.0, r.bottomRight - w / 2), std::max(0.0, r.bottomLeft - w / 2)};
            context.strokeRoundedRect(inner, r, w, b.top.color);
        } else {
            if (b.top.width > 0)
                context.fillRect({rect.left, rect.top, rect.width, b.top.width}, b.top.color);
            if (b.bottom.width > 0)
                context.fillRect({rect.left, rect.bottom() - b.bottom.width, rect.width, b.bottom.width},
                                 b.bottom.color);
            if (b.left.width > 0)
                context.fillRect({rect.left, rect.top, b.left.width, rect.height}, b.left.color);
            if (b.right.width > 0)
                context.fillRect({rect.right() - b.right.width, rect.top, b.right.width, rect.height},
                                 b.right.color);
        }
    }
    // Children are painted over the background and the border.
    paintChildren(context, offset);
}

void RenderClipRRect::paint(PaintContext& context, Offset offset) const {
    // Every push is paired with restore() after the children, so the clip covers only this
    // subtree.
    context.pushClipRoundedRect(Rect::fromOffsetSize(offset, size_), radius);
    paintChildren(context, offset);
    context.restore();
}

void RenderOpacity::paint(PaintContext& context, Offset offset) const {
    // Opacity at or below 0 skips the children entirely; at or above 1 it avoids the cost of a
    // layer.
    if (opacity <= 0)
        return;
    if (opacity >= 1) {
        paintChildren(context, offset);
        return;
    }
    context.pushLayer(opacity);
    paintChildren(context, offset);
    context.restore();
}

void RenderCustomPaint::performLayout() {
    // With a child, the box uses the base layout; without one, it takes preferredSize within the
    // constraints.
    if (child())
        RenderBox::performLayout();
    else
        size_ = constraints_.constrain(preferredSize);
}

void RenderCustomPaint::paint(PaintContext& context, Offset offset) const {
    const Rect rect = Rect::fromOffsetSize(offset, size_);
    // The painter draws beneath the children and the foreground painter above them, both in the
    // box's global rect.
    if (painter)
        painter(context, rect);
    paintChildren(context, offset);
    if (foregroundPainter)
        foregroundPainter(context, rect);
}

// Non-flexible children first, at their own size; then the flexible ones share what is left by
// their factors; then everything is placed along the main axis by the alignment.
void RenderFlex::performLayout() {
    const bool horizontal = axis == Axis::horizontal;
    const double maxMain = horizontal ? constraints_.maxWidth : constraints_.maxHeight;
    const double maxCross = horizontal ? constraints_.maxHeight : constraints_.maxWidth;
    const bool mainBounded = maxMain < kInfinity;
    // mainOf, crossOf and make map the main and cross axes onto width and height, so one code path
    // serves both rows and columns.
    auto mainOf = [&](Size s) {
        return horizontal ? s.width : s.height;
    };
    auto crossOf = [&](Size s) {
        return horizontal ? s.height : s.width;
    };
    auto make = [&](double minMain, double maxMainC, double minCross, double maxCrossC) {
        return horizontal ? BoxConstraints{minMain, maxMainC, minCross, maxCrossC}
                          : BoxConstraints{minCross, maxCrossC, minMain, maxMainC};
    };
    const bool stretch = crossAxisAlignment == CrossAxisAlignment::stretch;
    // Stretch sets the cross minimum to the cross maximum, so each child fills the cross axis.
    const double crossMin = stretch ? maxCross : 0;

    double allocated = 0, crossSize = 0;
    int totalFlex = 0;
    for (RenderBox* c : children()) {
        auto* flexible = dynamic_cast<RenderFlexible*>(c);
        // Flexible children wait for the second pass only when the main axis is bounded.
        // Unbounded, totalFlex stays 0 and they are laid out at their own size here.
        if (flexible && flexible->flex > 0 && mainBounded) {
            totalFlex += flexible->flex;
            continue;
        }
        c->layout(make(0, kInfinity, crossMin, maxCross));
        allocated += mainOf(c->size());
        crossSize = std::max(crossSize, crossOf(c->size()));
    }
    // Free space is the bounded main extent minus the non-flexible children, or 0 when unbounded.
    // For example, with maxMain 300, fixed children taking 100 and flexes of 1 and 2, perFlex is
    // 200/3, giving spaces of about 66.7 and 133.3.
    const double freeSpace = std::max(0.0, (mainBounded ? maxMain : 0) - allocated);
    if (totalFlex > 0) {
        const double perFlex = freeSpace / totalFlex;
        for (RenderBox* c : children()) {
            auto* flexible = dynamic_cast<RenderFlexible*>(c);
            if (!flexible || flexible->flex <= 0)
                continue;
            const double space = perFlex * flexible->flex;
            // A tight fit forces the child to exactly its share; a loose fit allows anything up to
            // it.
            c->layout(make(flexible->fit == FlexFit::tight ? space : 0, space, crossMin, maxCross));
            allocated += mainOf(c->size());
            crossSize = std::max(crossSize, crossOf(c->size()));
        }
    }
    // MainAxisSize::max claims the whole bounded main extent; otherwise the box is the sum of its
    // children's main sizes.
    const double idealMain = mainAxisSize == MainAxisSize::max && mainBounded ? maxMain : allocated;
    size_ = horizontal ? constraints_.constrain({idealMain, crossSize})
                       : constraints_.constrain({crossSize, idealMain});
    const double mainSize = mainOf(size_);
    // Re-read from the constrained size so that cross alignment uses the final box, not the
    // tallest child.
    crossSize = crossOf(size_);

    // This is the space left for the alignment; it is 0 when the children overflow.
    const double remaining = std::max(0.0, mainSize - allocated);
    const size_t count = children().size();
    double leading = 0, between = 0;
    switch (mainAxisAlignment) {
    case MainAxisAlignment::start:
        break;
    case MainAxisAlignment::end:
        leading = remaining;
        break;
    case MainAxisAlignment::center:
        leading = remaining / 2;
        break;
    case MainAxisAlignment::spaceBetween:
        // For 3 children with 60 left over: spaceBetween puts 30 between and none at the ends;
        // spaceAround puts 20 between and 10 before; spaceEvenly puts 15 everywhere.
        between = count > 1 ? remaining / double(count - 1) : 0;
        break;
    case MainAxisAlignment::spaceAround:
        between = count > 0 ? remaining / double(count) : 0;
        leading = between / 2;
        break;
    case MainAxisAlignment::spaceEvenly:
        between = remaining / double(count + 1);
        leading = between;
        break;
    }
    double position = leading;
    for (RenderBox* c : children()) {
        double cross = 0;
        switch (crossAxisAlignment) {
        case CrossAxisAlignment::start:
        // Stretched children already fill the cross axis, so they start at 0.
        case CrossAxisAlignment::stretch:
            break;
        case CrossAxisAlignment::end:
            cross = crossSize - crossOf(c->size());
            break;
        case CrossAxisAlignment::center:
            cross = (crossSize - crossOf(c->size())) / 2;
            break;
        }
        c->setOffset(horizontal ? Offset{position, cross} : Offset{cross, position});
        position += mainOf(c->size()) + between;
    }
}

void RenderStack::performLayout() {
    // Expand gives non-positioned children exactly the largest size allowed; otherwise they may be
    // any size up to the maximum.
    const BoxConstraints nonPositioned =
        fit == StackFit::expand ? BoxConstraints::tight(constraints_.biggest()) : constraints_.loosen();
    // Starting from the minimums keeps the stack from coming out smaller than its constraints
    // require.
    double width = constraints_.minWidth, height = constraints_.minHeight;
    bool any = false;
    for (RenderBox* c : children()) {
        if (dynamic_cast<RenderPositioned*>(c))
            continue;
        any = true;
        c->layout(nonPositioned);
        width = std::max(width, c->size().width);
        height = std::max(height, c->size().height);
    }
    // With only positioned children, nothing measures the stack, so it takes the largest size
    // allowed.
    size_ = any ? constraints_.constrain({width, height}) : constraints_.biggest();
    for (RenderBox* c : children()) {
        auto* p = dynamic_cast<RenderPositioned*>(c);
        if (!p) {
            c->setOffset(alignment.inscribe(size_, c->size()));
            continue;
        }
        BoxConstraints cc;
        // Left and right together fix the width and override width; the same holds for top, bottom
        // and height.
        if (p->left && p->right)
            cc.minWidth = cc.maxWidth = std::max(0.0, size_.width - *p->left - *p->right);
        else if (p->width)
            cc.minWidth = cc.maxWidth = *p->width;
        if (p->top && p->bottom)
            cc.minHeight = cc.maxHeight = std::max(0.0, size_.height - *p->top - *p->bottom);
        else if (p->height)
            cc.minHeight = cc.maxHeight = *p->height;
        c->layout(cc);
        const Size cs = c->size();
        const Offset aligned = alignment.inscribe(size_, cs);
        // Left wins, then right is measured back from the right edge, otherwise the alignment
        // applies. In a 200-wide stack, right 10 with a 50-wide child gives x = 140.
        const double x = p->left ? *p->left : p->right ? size_.width - *p->right - cs.width : aligned.dx;
        const double y = p->top ? *p->top : p->bottom ? size_.height - *p->bottom - cs.height : aligned.dy;
        c->setOffset({x, y});
    }
}

// [SECTION] Widgets

template <typename Box, typename Widget>
std::unique_ptr<RenderBox> createAndUpdate(const Widget& widget, BuildContext& context) {
    // Creating through updateRenderObject keeps a single place that copies widget fields into the
    // box.
    auto box = std::make_unique<Box>();
    widget.updateRenderObject(context, *box);
    return box;
}

std::unique_ptr<RenderBox> Padding::createRenderObject(BuildContext& c) const {
    return createAndUpdate<RenderPadding>(*this, c);
}
void Padding::updateRenderObject(BuildContext&, RenderBox& box) const {
    static_cast<RenderPadding&>(box).padding = padding_;
}

std::unique_ptr<RenderBox> ConstrainedBox::createRenderObject(BuildContext& c) const {
    return createAndUpdate<RenderConstrainedBox>(*this, c);
}
void ConstrainedBox::updateRenderObject(BuildContext&, RenderBox& box) const {
    static_cast<RenderConstrainedBox&>(box).additional = constraints_;
}

namespace {
BoxConstraints sizedConstraints(std::optional<double> width, std::optional<double> height) {
    // Each given dimension becomes tight; an unset one keeps the default BoxConstraints.
    BoxConstraints c;
    if (width)
        c.minWidth = c.maxWidth = *width;
    if (height)
        c.minHeight = c.maxHeight = *height;
    return c;
}
} // namespace

// SizedBox is a ConstrainedBox whose given dimensions are tight.
SizedBox::SizedBox(Props p) : ConstrainedBox({sizedConstraints(p.width, p.height), std::move(p.child)}) {}

std::unique_ptr<RenderBox> Align::createRenderObject(BuildContext& c) const {
    return createAndUpdate<RenderAlign>(*this, c);
}
void Align::updateRenderObject(BuildContext&, RenderBox& box) const {
    auto& a = static_cast<RenderAlign&>(box);
    a.alignment = props_.alignment;
    a.widthFactor = props_.widthFactor;
    a.heightFactor = props_.heightFactor;
}

std::unique_ptr<RenderBox> DecoratedBox::createRenderObject(BuildContext& c) const {
    return createAndUpdate<RenderDecoratedBox>(*this, c);
}
void DecoratedBox::updateRenderObject(BuildContext&, RenderBox& box) const {
    static_cast<RenderDecoratedBox&>(box).decoration = decoration_;
}

std::unique_ptr<RenderBox> ClipRRect::createRenderObject(BuildContext& c) const {
    return createAndUpdate<RenderClipRRect>(*this, c);
}
void ClipRRect::updateRenderObject(BuildContext&, RenderBox& box) const {
    static_cast<RenderClipRRect&>(box).radius = radius_;
}

std::unique_ptr<RenderBox> Opacity::createRenderObject(BuildContext& c) const {
    return createAndUpdate<RenderOpacity>(*this, c);
}
void Opacity::updateRenderObject(BuildContext&, RenderBox& box) const {
    static_cast<RenderOpacity&>(box).opacity = opacity_;
}

std::unique_ptr<RenderBox> CustomPaint::createRenderObject(BuildContext& c) const {
    return createAndUpdate<RenderCustomPaint>(*this, c);
}
void CustomPaint::updateRenderObject(BuildContext&, RenderBox& box) const {
    auto& p = static_cast<RenderCustomPaint&>(box);
    p.painter = props_.painter;
    p.foregroundPainter = props_.foregroundPainter;
    p.preferredSize = props_.size;
}

std::unique_ptr<RenderBox> Flex::createRenderObject(BuildContext& c) const {
    return createAndUpdate<RenderFlex>(*this, c);
}
void Flex::updateRenderObject(BuildContext&, RenderBox& box) const {
    auto& f = static_cast<RenderFlex&>(box);
    f.axis = axis_;
    f.mainAxisAlignment = props_.mainAxisAlignment;
    f.crossAxisAlignment = props_.crossAxisAlignment;
    f.mainAxisSize = props_.mainAxisSize;
}

std::unique_ptr<RenderBox> Flexible::createRenderObject(BuildContext& c) const {
    return createAndUpdate<RenderFlexible>(*this, c);
}
void Flexible::updateRenderObject(BuildContext&, RenderBox& box) const {
    auto& f = static_cast<RenderFlexible&>(box);
    f.flex = flex_;
    f.fit = fit_;
}

std::unique_ptr<RenderBox> Stack::createRenderObject(BuildContext& c) const {
    return createAndUpdate<RenderStack>(*this, c);
}
void Stack::updateRenderObject(BuildContext&, RenderBox& box) const {
    auto& s = static_cast<RenderStack&>(box);
    s.alignment = props_.alignment;
    s.fit = props_.fit;
}

std::unique_ptr<RenderBox> Positioned::createRenderObject(BuildContext& c) const {
    return createAndUpdate<RenderPositioned>(*this, c);
}
void Positioned::updateRenderObject(BuildContext&, RenderBox& box) const {
    auto& p = static_cast<RenderPositioned&>(box);
    p.left = props_.left;
    p.top = props_.top;
    p.right = props_.right;
    p.bottom = props_.bottom;
    p.width = props_.width;
    p.height = props_.height;
}

namespace {
class ExpandOrShrink : public LeafRenderObjectWidget {
public:
    std::unique_ptr<RenderBox> createRenderObject(BuildContext&) const override {
        return std::make_unique<RenderExpandOrShrink>();
    }
};
} // namespace

// Wrapping works from the inside out, giving child, alignment, padding, decoration, size
// constraints and margin. Padding therefore lies inside the decoration, and the margin outside
// both the decoration and the size.
WidgetRef Container::build(BuildContext&) const {
    const Props& p = props_;
    WidgetRef current = p.child;
    // With neither a child nor an alignment, a leaf box stands in so that the Container still has
    // a box to size.
    if (!current && !p.alignment)
        current = ExpandOrShrink();
    if (p.alignment)
        current = Align({.alignment = *p.alignment, .child = current});
    if (p.padding != EdgeInsets{})
        current = Padding({p.padding, current});
    // A decoration takes precedence over color; color alone becomes a decoration with only that
    // color.
    if (p.decoration)
        current = DecoratedBox({*p.decoration, current});
    else if (p.color)
        current = DecoratedBox({BoxDecoration{.color = p.color}, current});
    if (p.width || p.height || p.constraints) {
        BoxConstraints c = p.constraints.value_or(BoxConstraints{});
        // Width and height narrow the constraints through tighten; an unset one is passed as NAN.
        c = c.tighten(p.width.value_or(NAN), p.height.value_or(NAN));
        current = ConstrainedBox({c, current});
    }
    if (p.margin != EdgeInsets{})
        current = Padding({p.margin, current});
    return current;
}

} // namespace tw::ui
