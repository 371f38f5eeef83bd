/*
 * Declares the render boxes behind the basic widgets. Each box exposes public fields that a
 * widget's createRenderObject and updateRenderObject fill in. Each overrides performLayout, paint,
 * or both, except RenderFlexible and RenderPositioned, which only carry fields and otherwise lay
 * out and paint as a plain RenderBox.
 */
#pragma once

// The render boxes behind the widgets of basic.h.

#include "tw/ui/basic.h"
#include "tw/ui/render_box.h"

namespace tw::ui {

class RenderPadding : public RenderBox {
public:
    EdgeInsets padding;

protected:
    void performLayout() override;
};

class RenderConstrainedBox : public RenderBox {
public:
    BoxConstraints additional;

protected:
    void performLayout() override;
};

// Fills what it is allowed on bounded sides, nothing on unbounded ones: Container without a child.
class RenderExpandOrShrink : public RenderBox {
protected:
    void performLayout() override { size_ = constraints_.biggest(); }
};

class RenderAlign : public RenderBox {
public:
    Alignment alignment;
    std::optional<double> widthFactor, heightFactor;

protected:
    void performLayout() override;
};

class RenderDecoratedBox : public RenderBox {
public:
    BoxDecoration decoration;
    void paint(PaintContext& context, Offset offset) const override;
};

class RenderClipRRect : public RenderBox {
public:
    BorderRadius radius;
    void paint(PaintContext& context, Offset offset) const override;
};

class RenderOpacity : public RenderBox {
public:
    double opacity = 1.0;
    void paint(PaintContext& context, Offset offset) const override;
};

class RenderCustomPaint : public RenderBox {
public:
    Painter painter, foregroundPainter;
    Size preferredSize;
    void paint(PaintContext& context, Offset offset) const override;

protected:
    void performLayout() override;
};

// Overrides nothing, so it sizes to its child exactly as RenderBox does, and flex and fit are
// plain data read by whoever holds the box.
class RenderFlexible : public RenderBox {
public:
    int flex = 1;
    FlexFit fit = FlexFit::loose;
};

class RenderFlex : public RenderBox {
public:
    Axis axis = Axis::horizontal;
    MainAxisAlignment mainAxisAlignment = MainAxisAlignment::start;
    CrossAxisAlignment crossAxisAlignment = CrossAxisAlignment::center;
    MainAxisSize mainAxisSize = MainAxisSize::max;

protected:
    void performLayout() override;
};

class RenderPositioned : public RenderBox {
public:
    // Every side and extent is optional, so an unset value is distinguishable from an explicit
    // zero.
    std::optional<double> left, top, right, bottom, width, height;
};

class RenderStack : public RenderBox {
public:
    Alignment alignment;
    StackFit fit = StackFit::loose;

protected:
    void performLayout() override;
};

} // namespace tw::ui
