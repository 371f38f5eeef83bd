/*
 * Implements InkWell's ink reaction. Its state keeps a hover flag, a press point and two animation
 * controllers: one spreads the splash and one fades it out. Pointer enter and exit toggle the
 * hover flag. A tap down records the point and restarts both controllers, and a tap or a cancel
 * starts the fade; a tap then calls onTap. Every controller tick rebuilds the state, and the
 * painter reads the current flags and values to draw the hover layer and the splash, clipped to
 * the rounded or circular shape.
 */
#include "tw/ui/ink_well.h"

#include "tw/theme/components.h"
#include "tw/ui/animation.h"
#include "tw/ui/basic.h"
#include "tw/ui/gestures.h"
#include "tw/ui/theme.h"

#include <cmath>

namespace tw::ui {

namespace {

using std::chrono::milliseconds;

class InkWellState : public State<InkWell> {
public:
    void initState() override {
        // Every animation tick rebuilds the state, so the painter sees the new spread and fade
        // values.
        spread_.addListener([this] { repaint(); });
        fade_.addListener([this] { repaint(); });
    }

    void dispose() override {
        // Stops both controllers so no listener calls setState on a disposed state.
        spread_.stop();
        fade_.stop();
    }

    void didUpdateWidget(const InkWell&) override {
        // When the widget becomes inert, the hover and splash are cleared so they do not show
        // again if onTap returns later.
        if (!widget().props().onTap) {
            hovered_ = false;
            splash_.reset();
        }
    }

    WidgetRef build(BuildContext& context) override {
        const InkWell::Props& p = widget().props();
        // Without onTap, the child is returned bare: no pointer handlers and no painter.
        if (!p.onTap)
            return p.child;
        const Color content = p.overlayColor.value_or(Theme::of(context).colorScheme.onSurface);
        // Captures this, so hover, the splash and the controller values are read at paint time
        // rather than at build time.
        Painter painter = [this, content, radius = p.borderRadius, circle = p.circle](PaintContext& c,
                                                                                      const Rect& r) {
            paintInk(c, r, content, radius, circle);
        };
        return MouseRegion(
            {.handlers = {.onEnter = [this](const PointerEvent&) { setState([&] { hovered_ = true; }); },
                          .onExit =
                              [this](const PointerEvent&) {
                                  setState([&] { hovered_ = false; });
                              }},
             .child =
                 GestureDetector({.onTapDown = [this](Offset at) { startSplash(at); },
                                  .onTap = [this] { endSplash(true); },
                                  .onTapCancel = [this] { endSplash(false); },
                                  .child = CustomPaint({.painter = std::move(painter), .child = p.child})})});
    }

private:
    void repaint() {
        if (mounted())
            setState();
    }

    void startSplash(Offset at) {
        splash_ = at;
        pressed_ = true;
        // A fade value of 0 means a fully opaque splash. Both controllers restart even if an
        // earlier splash was still fading.
        fade_.setValue(0);
        spread_.setValue(0);
        spread_.forward();
    }

    void endSplash(bool tapped) {
        pressed_ = false;
        // The fade runs 200 ms and may overlap the 225 ms spread that is still running.
        fade_.forward();
        // The callback may remove this widget; nothing of the state is touched after it.
        if (tapped)
            if (auto onTap = widget().props().onTap)
                onTap();
    }

    void paintInk(PaintContext& c, const Rect& r, Color content, const BorderRadius& radius,
                  bool circle) const {
        // A splash is drawn until the fade reaches 1. The fade starts at 1.0, so nothing shows
        // before the first press.
        const bool splashing = splash_ && fade_.value() < 1.0;
        if (!hovered_ && !splashing)
            return;
        const BorderRadius shape = circle ? BorderRadius::circular(std::min(r.width, r.height) / 2) : radius;
        c.pushClipRoundedRect(r, shape);
        if (hovered_)
            c.fillRect(r, withOpacity(content, theme::opacity::hover));
        if (splashing) {
            const Offset center = r.center();
            // The press point is relative to the box and is moved into the paint rectangle's
            // coordinates.
            const Offset at{r.left + splash_->dx, r.top + splash_->dy};
            // Far enough to reach the farthest corner from the press point.
            const double reach = std::hypot(std::max(at.dx - r.left, r.right() - at.dx),
                                            std::max(at.dy - r.top, r.bottom() - at.dy));
            const double t = spread_.value();
            // The splash centre slides from the press point to the box centre as the spread goes
            // from 0 to 1.
            const Offset c0{at.dx + (center.dx - at.dx) * t, at.dy + (center.dy - at.dy) * t};
            const double alpha = theme::opacity::pressed * (1.0 - fade_.value());
            // The radius grows from 30% to 100% of the reach, and the opacity falls with the fade.
            c.fillCircle(c0, reach * (0.3 + 0.7 * t), withOpacity(content, alpha));
        }
        // Pairs with the clip pushed above. The early return happens before the push, so there is
        // nothing to restore then.
        c.restore();
    }

    bool hovered_ = false;
    bool pressed_ = false;
    std::optional<Offset> splash_;
    AnimationController spread_{milliseconds(225)};
    AnimationController fade_{milliseconds(200), 1.0};
};

} // namespace

std::unique_ptr<StateBase> InkWell::createState() const {
    return std::make_unique<InkWellState>();
}

} // namespace tw::ui
