#pragma once

// The layout and painting widgets: padding, fixed sizes, alignment, rows and columns with flexible
// children, stacking, decorated boxes, rounded clipping, opacity, custom painting, and Container,
// which composes the usual ones.

#include "tw/ui/paint_context.h"
#include "tw/ui/render_object_widget.h"

#include <functional>
#include <optional>

namespace tw::ui {

// [SECTION] Single child

class Padding : public SingleChildRenderObjectWidget {
public:
    struct Props {
        EdgeInsets padding;
        WidgetRef child;
    };
    explicit Padding(Props p) : SingleChildRenderObjectWidget(p.child), padding_(p.padding) {}
    std::unique_ptr<RenderBox> createRenderObject(BuildContext&) const override;
    void updateRenderObject(BuildContext&, RenderBox&) const override;

private:
    EdgeInsets padding_;
};

// Extra constraints on the child: SizedBox for fixed sides, ConstrainedBox for ranges.
class ConstrainedBox : public SingleChildRenderObjectWidget {
public:
    struct Props {
        BoxConstraints constraints;
        WidgetRef child;
    };
    explicit ConstrainedBox(Props p) : SingleChildRenderObjectWidget(p.child), constraints_(p.constraints) {}
    std::unique_ptr<RenderBox> createRenderObject(BuildContext&) const override;
    void updateRenderObject(BuildContext&, RenderBox&) const override;

private:
    BoxConstraints constraints_;
};

class SizedBox : public ConstrainedBox {
public:
    struct Props {
        std::optional<double> width; // kInfinity: as wide as allowed
        std::optional<double> height;
        WidgetRef child;
    };
    explicit SizedBox(Props p);
    static SizedBox square(double side, WidgetRef child = nullptr) {
        return SizedBox({side, side, std::move(child)});
    }
    static SizedBox width(double w) { return SizedBox({w, std::nullopt, nullptr}); }
    static SizedBox height(double h) { return SizedBox({std::nullopt, h, nullptr}); }
    static SizedBox expand(WidgetRef child = nullptr) {
        return SizedBox({kInfinity, kInfinity, std::move(child)});
    }
};

// Places the child at an alignment within itself; as large as allowed unless a factor says the
// child's size times the factor.
class Align : public SingleChildRenderObjectWidget {
public:
    struct Props {
        Alignment alignment = Alignment::center();
        std::optional<double> widthFactor;
        std::optional<double> heightFactor;
        WidgetRef child;
    };
    explicit Align(Props p) : SingleChildRenderObjectWidget(p.child), props_(std::move(p)) {}
    std::unique_ptr<RenderBox> createRenderObject(BuildContext&) const override;
    void updateRenderObject(BuildContext&, RenderBox&) const override;

private:
    Props props_;
};

class Center : public Align {
public:
    explicit Center(WidgetRef child) : Align({.child = std::move(child)}) {}
};

struct BorderSide {
    double width = 0;
    Color color = 0xFF000000;
    bool operator==(const BorderSide&) const = default;
};

struct Border {
    BorderSide top, right, bottom, left;
    static Border all(double width, Color color) {
        const BorderSide s{width, color};
        return {s, s, s, s};
    }
    bool isUniform() const { return top == right && top == bottom && top == left; }
    bool operator==(const Border&) const = default;
};

enum class BoxShape { rectangle, circle };

struct BoxDecoration {
    std::optional<Color> color;
    BorderRadius borderRadius;
    std::optional<Border> border; // lines on the chosen sides; with a radius only a uniform one
    BoxShape shape = BoxShape::rectangle;
    bool operator==(const BoxDecoration&) const = default;
};

class DecoratedBox : public SingleChildRenderObjectWidget {
public:
    struct Props {
        BoxDecoration decoration;
        WidgetRef child;
    };
    explicit DecoratedBox(Props p)
        : SingleChildRenderObjectWidget(p.child), decoration_(std::move(p.decoration)) {}
    std::unique_ptr<RenderBox> createRenderObject(BuildContext&) const override;
    void updateRenderObject(BuildContext&, RenderBox&) const override;

private:
    BoxDecoration decoration_;
};

class ClipRRect : public SingleChildRenderObjectWidget {
public:
    struct Props {
        BorderRadius borderRadius;
        WidgetRef child;
    };
    explicit ClipRRect(Props p) : SingleChildRenderObjectWidget(p.child), radius_(p.borderRadius) {}
    std::unique_ptr<RenderBox> createRenderObject(BuildContext&) const override;
    void updateRenderObject(BuildContext&, RenderBox&) const override;

private:
    BorderRadius radius_;
};

// The child as one group at an opacity; 0 paints nothing (the child still takes part in layout
// and hit testing).
class Opacity : public SingleChildRenderObjectWidget {
public:
    struct Props {
        double opacity = 1.0;
        WidgetRef child;
    };
    explicit Opacity(Props p) : SingleChildRenderObjectWidget(p.child), opacity_(p.opacity) {}
    std::unique_ptr<RenderBox> createRenderObject(BuildContext&) const override;
    void updateRenderObject(BuildContext&, RenderBox&) const override;

private:
    double opacity_;
};

// Paints with functions behind and in front of its child, in the box's rectangle (view coordinates).
using Painter = std::function<void(PaintContext& context, const Rect& rect)>;
class CustomPaint : public SingleChildRenderObjectWidget {
public:
    struct Props {
        Painter painter;
        Painter foregroundPainter;
        Size size; // without a child
        WidgetRef child;
    };
    explicit CustomPaint(Props p) : SingleChildRenderObjectWidget(p.child), props_(std::move(p)) {}
    std::unique_ptr<RenderBox> createRenderObject(BuildContext&) const override;
    void updateRenderObject(BuildContext&, RenderBox&) const override;

private:
    Props props_;
};

// [SECTION] Rows and columns

enum class Axis { horizontal, vertical };
enum class MainAxisAlignment { start, end, center, spaceBetween, spaceAround, spaceEvenly };
enum class CrossAxisAlignment { start, end, center, stretch };
enum class MainAxisSize { min, max };
enum class FlexFit { tight, loose };

struct FlexProps {
    MainAxisAlignment mainAxisAlignment = MainAxisAlignment::start;
    CrossAxisAlignment crossAxisAlignment = CrossAxisAlignment::center;
    MainAxisSize mainAxisSize = MainAxisSize::max;
    WidgetList children;
};

class Flex : public MultiChildRenderObjectWidget {
public:
    Flex(Axis axis, FlexProps p)
        : MultiChildRenderObjectWidget(std::move(p.children)), axis_(axis), props_(p) {}
    std::unique_ptr<RenderBox> createRenderObject(BuildContext&) const override;
    void updateRenderObject(BuildContext&, RenderBox&) const override;

private:
    Axis axis_;
    FlexProps props_; // children moved out
};

class Row : public Flex {
public:
    explicit Row(FlexProps p) : Flex(Axis::horizontal, std::move(p)) {}
};

class Column : public Flex {
public:
    explicit Column(FlexProps p) : Flex(Axis::vertical, std::move(p)) {}
};

// A child of a row or column that shares the free space by its flex factor.
class Flexible : public SingleChildRenderObjectWidget {
public:
    struct Props {
        int flex = 1;
        FlexFit fit = FlexFit::loose;
        WidgetRef child;
    };
    explicit Flexible(Props p) : SingleChildRenderObjectWidget(p.child), flex_(p.flex), fit_(p.fit) {}
    std::unique_ptr<RenderBox> createRenderObject(BuildContext&) const override;
    void updateRenderObject(BuildContext&, RenderBox&) const override;

private:
    int flex_;
    FlexFit fit_;
};

// Fills its share of the free space.
class Expanded : public Flexible {
public:
    explicit Expanded(WidgetRef child, int flex = 1) : Flexible({flex, FlexFit::tight, std::move(child)}) {}
};

// Empty space that takes its share of the free space.
class Spacer : public Expanded {
public:
    explicit Spacer(int flex = 1) : Expanded(SizedBox({}), flex) {}
};

// [SECTION] Stacking

enum class StackFit { loose, expand };

struct StackProps {
    Alignment alignment = Alignment::topLeft();
    StackFit fit = StackFit::loose;
    WidgetList children; // painted in order: the last on top
};

class Stack : public MultiChildRenderObjectWidget {
public:
    explicit Stack(StackProps p) : MultiChildRenderObjectWidget(std::move(p.children)), props_(p) {}
    std::unique_ptr<RenderBox> createRenderObject(BuildContext&) const override;
    void updateRenderObject(BuildContext&, RenderBox&) const override;

private:
    StackProps props_;
};

// A child of a stack placed by its edges instead of the stack's alignment.
class Positioned : public SingleChildRenderObjectWidget {
public:
    struct Props {
        std::optional<double> left, top, right, bottom, width, height;
        WidgetRef child;
    };
    explicit Positioned(Props p) : SingleChildRenderObjectWidget(p.child), props_(std::move(p)) {}
    std::unique_ptr<RenderBox> createRenderObject(BuildContext&) const override;
    void updateRenderObject(BuildContext&, RenderBox&) const override;

private:
    Props props_;
};

// [SECTION] Container

// Margin, fixed size or constraints, decoration (or a plain colour), padding and alignment around
// a child, in the usual order. Without a child it fills what it is allowed.
class Container : public StatelessWidget {
public:
    struct Props {
        std::optional<Key> key;
        std::optional<double> width;
        std::optional<double> height;
        std::optional<BoxConstraints> constraints;
        EdgeInsets margin;
        EdgeInsets padding;
        std::optional<Color> color;
        std::optional<BoxDecoration> decoration;
        std::optional<Alignment> alignment;
        WidgetRef child;
    };
    explicit Container(Props p) : StatelessWidget(p.key), props_(std::move(p)) {}
    WidgetRef build(BuildContext&) const override;

private:
    Props props_;
};

} // namespace tw::ui
