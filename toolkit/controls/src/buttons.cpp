/*
 * Builds the filled button and the icon button from the theme's component colours and wraps each
 * in an InkWell for its press reaction. It also implements the tooltip and the spinning progress
 * indicator. A Tooltip's state watches the pointer: entering starts a half-second timer, and when
 * it fires an overlay entry is inserted that places a label near the target's global rectangle.
 * Leaving, pressing or disposal cancels the timer and removes the entry. The progress indicator
 * repeats an animation controller and rebuilds on every tick. It paints an arc whose angle and
 * length are derived from the controller's value.
 */
#include "tw/ui/buttons.h"

#include "tw/theme/components.h"
#include "tw/ui/animation.h"
#include "tw/ui/basic.h"
#include "tw/ui/gestures.h"
#include "tw/ui/ink_well.h"
#include "tw/ui/overlay.h"
#include "tw/ui/theme.h"
#include "tw/ui/timer.h"

#include <cmath>
#include <numbers>

namespace tw::ui {

// [SECTION] FilledButton

FilledButton FilledButton::icon(Props props, WidgetRef icon, WidgetRef label) {
    // A min-sized, centred row makes the content only as wide as the icon, the 8-wide gap and the
    // label.
    props.child = Row({.mainAxisAlignment = MainAxisAlignment::center,
                       .mainAxisSize = MainAxisSize::min,
                       .children = {std::move(icon), SizedBox::width(8), std::move(label)}});
    FilledButton button(std::move(props));
    // Set after construction because the constructor takes only Props. It selects the asymmetric
    // padding in build.
    button.withIcon_ = true;
    return button;
}

WidgetRef FilledButton::build(BuildContext& context) const {
    const ThemeData& theme = Theme::of(context);
    const auto colors = theme::FilledButtonColors::from(theme.colorScheme);
    const bool on = enabled();
    // A disabled button ignores custom colours. With onPressed empty, the disabled container is
    // used even when backgroundColor is set.
    const Color container = on ? props_.backgroundColor.value_or(colors.container) : colors.disabledContainer;
    const Color foreground = on ? props_.foregroundColor.value_or(colors.label) : colors.disabledLabel;
    // Without a given radius, 1000 is used, which is far beyond half of the 40-high minimum; this
    // is how the fully rounded ends are produced.
    const BorderRadius radius = BorderRadius::circular(props_.borderRadius.value_or(1000));
    // The inherited default style is merged with the theme's labelLarge style in the theme's font
    // family.
    TextStyle label =
        DefaultTextStyle::of(context).merge(theme.textStyle(theme::material3TypeScale.labelLarge));
    label.height.reset();
    label.color = foreground;
    // With an icon, the padding is 16 on the icon side and 24 on the label side; a plain label
    // gets 24 on both sides.
    const EdgeInsets padding =
        props_.padding.value_or(withIcon_ ? EdgeInsets::only(16, 0, 24, 0) : EdgeInsets::symmetric(24, 0));
    // As large as its label, centred in whatever larger size the parent asks for.
    WidgetRef content = Padding(
        {padding,
         Align({.widthFactor = 1.0, .heightFactor = 1.0, .child = DefaultTextStyle(label, props_.child)})});
    // The minimum size is 64 wide by 40 high, with no maximum. The decoration sits outside the
    // InkWell, so the ink is drawn inside the container and clipped to the same radius.
    return ConstrainedBox({{64, kInfinity, 40, kInfinity},
                           DecoratedBox({BoxDecoration{.color = container, .borderRadius = radius},
                                         InkWell({.onTap = props_.onPressed,
                                                  .borderRadius = radius,
                                                  .overlayColor = foreground,
                                                  .child = content})})});
}

// [SECTION] IconButton

WidgetRef IconButton::build(BuildContext& context) const {
    const auto colors = theme::IconButtonColors::from(Theme::of(context).colorScheme);
    const bool on = static_cast<bool>(props_.onPressed);
    const Color color = on ? props_.color.value_or(colors.icon) : colors.disabledIcon;
    // Square, at least 40 across: an icon size of 24 gives 40, and an icon size of 32 gives 48.
    WidgetRef button = SizedBox::square(
        std::max(40.0, props_.iconSize + 16),
        InkWell({.onTap = props_.onPressed,
                 .overlayColor = color,
                 .circle = true,
                 .child = Center(Icon(props_.icon, {.size = props_.iconSize, .color = color}))}));
    // An empty tooltip string means no Tooltip wrapper.
    if (props_.tooltip.empty())
        return button;
    return Tooltip({.message = props_.tooltip, .child = button});
}

// [SECTION] Tooltip

namespace {

// Fills the overlay and places its child centred under the target, or above it without room,
// within the view's edges. Never hit: the label must not take the hover from its target.
class RenderTooltipPlacement : public RenderBox {
public:
    Rect target;
    bool hitTest(HitTestResult&, Offset) override { return false; }

protected:
    void performLayout() override {
        // Takes all the space the overlay offers, so the child can be placed anywhere in the view.
        size_ = constraints_.biggest();
        RenderBox* c = child();
        if (!c)
            return;
        constexpr double margin = 8, gap = 4;
        // The label may be at most as wide as the view less a margin on each side.
        c->layout(BoxConstraints{0, std::max(0.0, size_.width - 2 * margin), 0, size_.height});
        const Size cs = c->size();
        // Centres the label on the target, kept within the margins. The max() keeps the upper
        // bound from dropping below the lower one when the label is wider than the room. Example:
        // view 400 wide, label 100 wide, target centre at 380: the wanted 330 is clamped to 400 -
        // 8 - 100 = 292.
        double x = std::clamp(target.center().dx - cs.width / 2, margin,
                              std::max(margin, size_.width - margin - cs.width));
        double y = target.bottom() + gap;
        // Flips above only when the label would overflow below and fits above; otherwise it stays
        // below even if it overflows.
        if (y + cs.height > size_.height && target.top - gap - cs.height >= 0)
            y = target.top - gap - cs.height;
        c->setOffset({x, y});
    }
};

class TooltipPlacement : public SingleChildRenderObjectWidget {
public:
    TooltipPlacement(Rect target, WidgetRef child)
        : SingleChildRenderObjectWidget(std::move(child)), target_(target) {}
    std::unique_ptr<RenderBox> createRenderObject(BuildContext& context) const override {
        auto box = std::make_unique<RenderTooltipPlacement>();
        updateRenderObject(context, *box);
        return box;
    }
    void updateRenderObject(BuildContext&, RenderBox& box) const override {
        // Refreshed on every rebuild, so the render box always places the label at the current
        // target.
        static_cast<RenderTooltipPlacement&>(box).target = target_;
    }

private:
    Rect target_;
};

class TooltipState : public State<Tooltip> {
public:
    // The timer and the overlay entry must not outlive the state, because their callbacks refer to
    // it.
    void dispose() override { hide(); }

    WidgetRef build(BuildContext&) override {
        // Pointer enter schedules the tooltip and pointer exit hides it; the Listener below hides
        // it on a press.
        return MouseRegion({.handlers = {.onEnter = [this](const PointerEvent&) { scheduleShow(); },
                                         .onExit =
                                             [this](const PointerEvent&) {
                                                 hide();
                                             }},
                            .child = Listener({.handlers = {.onPointerDown =
                                                                [this](const PointerEvent&) {
                                                                    hide();
                                                                }},
                                               .opaque = false,
                                               .child = widget().props().child})});
    }

private:
    void scheduleShow() {
        // Already showing, so no new timer is started.
        if (entry_)
            return;
        // The wait is converted to microseconds for the Timer.
        wait_ = Timer(std::chrono::duration_cast<std::chrono::microseconds>(Tooltip::waitDuration),
                      [this] { show(); });
    }

    void show() {
        OverlayState* overlay = Overlay::of(context());
        RenderBox* box = context().findRenderObject();
        // Nothing is shown without an overlay, before the target has a render box, or when an
        // entry already exists.
        if (!overlay || !box || entry_)
            return;
        // The target rectangle is taken once, at show time; the label does not follow the target
        // if it later moves.
        const Rect target = box->globalRect();
        const std::string message = widget().props().message;
        // The builder captures the rectangle and the message by value, so it never reaches back
        // into this state.
        entry_ = std::make_shared<OverlayEntry>([target, message](BuildContext& context) -> WidgetRef {
            const ThemeData& theme = Theme::of(context);
            const auto colors = theme::TooltipColors::from(theme.colorScheme);
            TextStyle style = theme.textStyle(theme::material3TypeScale.bodySmall);
            style.height.reset();
            style.color = colors.text;
            return TooltipPlacement(
                target, Container({.padding = EdgeInsets::symmetric(8, 4),
                                   .decoration = BoxDecoration{.color = colors.container,
                                                               .borderRadius = BorderRadius::circular(4)},
                                   .child = Text(message, style)}));
        });
        overlay->insert(entry_);
    }

    void hide() {
        wait_.cancel();
        if (entry_) {
            // The entry is taken off the overlay before the pointer is dropped, so the label
            // disappears now rather than whenever the last owner lets go.
            entry_->remove();
            entry_.reset();
        }
    }

    Timer wait_;
    std::shared_ptr<OverlayEntry> entry_;
};

} // namespace

std::unique_ptr<StateBase> Tooltip::createState() const {
    return std::make_unique<TooltipState>();
}

// [SECTION] CircularProgressIndicator

namespace {

class ProgressState : public State<CircularProgressIndicator> {
public:
    void initState() override {
        // Ticks can arrive after unmounting, and setState is called only while mounted.
        turn_.addListener([this] {
            if (mounted())
                setState();
        });
        // Loops over the 1400 ms period for as long as the state lives; dispose stops it.
        turn_.repeat();
    }
    void dispose() override { turn_.stop(); }

    WidgetRef build(BuildContext& context) override {
        const auto& p = widget().props();
        const Color color =
            p.color.value_or(theme::ProgressIndicatorColors::from(Theme::of(context).colorScheme).indicator);
        const double t = turn_.value();
        const double width = p.strokeWidth;
        return CustomPaint({.painter =
                                [t, color, width](PaintContext& c, const Rect& r) {
                                    constexpr double pi = std::numbers::pi;
                                    // The radius is inset by half the stroke so the stroke stays
                                    // inside the box. A box no wider than the stroke paints
                                    // nothing.
                                    const double radius = (std::min(r.width, r.height) - width) / 2;
                                    if (radius <= 0)
                                        return;
                                    // Turns once per period while the arc grows and shrinks between a
                                    // tenth and three quarters of the circle.
                                    const double sweep =
                                        2 * pi * (0.1 + 0.65 * (0.5 - 0.5 * std::cos(2 * pi * t)));
                                    // Begins at the top (-pi/2), advances 1.5 turns per period,
                                    // and is centred on the current sweep.
                                    const double start = -pi / 2 + 2 * pi * t * 1.5 - sweep / 2;
                                    c.strokeArc(r.center(), radius, start, sweep, width, false, color);
                                },
                            .size = {p.size, p.size}});
    }

private:
    AnimationController turn_{std::chrono::milliseconds(1400)};
};

} // namespace

std::unique_ptr<StateBase> CircularProgressIndicator::createState() const {
    return std::make_unique<ProgressState>();
}

} // namespace tw::ui
