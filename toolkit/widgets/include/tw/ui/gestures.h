#pragma once

// Pointer input: boxes that hear pointer events (Listener), hover tracking (MouseRegion), taps
// with a gesture arena (GestureDetector), and IgnorePointer. The binding hit-tests each pointer
// down, sends the down, moves and up to the boxes hit at the down, innermost first; a wheel event
// goes to the innermost box that takes it.

#include "tw/ui/render_object_widget.h"
#include "tw/ui/state.h"

#include <functional>
#include <memory>
#include <vector>

namespace tw::ui {

// [SECTION] Arena: of the tap recognizers that saw a down, the innermost wins at the up.

class GestureArenaMember {
public:
    virtual ~GestureArenaMember() = default;
    virtual void acceptGesture() = 0;
    virtual void rejectGesture() = 0;
};

class GestureArena {
public:
    void add(std::weak_ptr<GestureArenaMember> member) { members_.push_back(std::move(member)); }
    // The pointer went up: the first member still alive wins, the others lose.
    void sweep();
    // The pointer sequence ended without an up (the view lost the pointer): everyone loses.
    void reject();

private:
    std::vector<std::weak_ptr<GestureArenaMember>> members_;
};

class TapGestureRecognizer : public GestureArenaMember,
                             public std::enable_shared_from_this<TapGestureRecognizer> {
public:
    std::function<void(Offset localPosition)> onTapDown;
    std::function<void()> onTap;
    std::function<void()> onTapCancel;

    // Called by the box the recognizer listens on.
    void handleDown(const PointerEvent& event);
    void handleUp(const PointerEvent& event, Size boxSize);

    void acceptGesture() override;
    void rejectGesture() override;

private:
    bool tracking_ = false;
    bool upInside_ = false;
};

// [SECTION] Hover

class RenderMouseRegion;

// Which mouse regions the pointer is over; enter and exit as that set changes.
class MouseTracker {
public:
    void update(const HitTestResult& hits, const PointerEvent& event, bool hover);
    void exitAll(const PointerEvent& event);
    bool pointerInView() const { return inView_; }
    Offset lastPosition() const { return last_; }

private:
    struct Tracked {
        RenderMouseRegion* region;
        std::weak_ptr<void> alive;
    };
    std::vector<Tracked> over_;
    bool inView_ = false;
    Offset last_;
};

// [SECTION] Render boxes

struct PointerHandlers {
    std::function<void(const PointerEvent&)> onPointerDown;
    std::function<void(const PointerEvent&)> onPointerMove;
    std::function<void(const PointerEvent&)> onPointerUp;
    std::function<void(const PointerEvent&)> onPointerCancel;
    // Answers whether it used the wheel event; an unused one goes to the next box out.
    std::function<bool(const PointerEvent&)> onPointerWheel;
};

class RenderPointerListener : public RenderBox {
public:
    PointerHandlers handlers;
    bool opaque = true; // hit inside its whole box, not only where a child is
    void handleEvent(const PointerEvent& event) override;

protected:
    bool hitTestSelf(Offset) const override { return opaque; }
};

struct MouseRegionHandlers {
    std::function<void(const PointerEvent&)> onEnter;
    std::function<void(const PointerEvent&)> onExit;
    std::function<void(const PointerEvent&)> onHover;
};

class RenderMouseRegion : public RenderBox {
public:
    MouseRegionHandlers handlers;

protected:
    bool hitTestSelf(Offset) const override { return true; }
};

class RenderIgnorePointer : public RenderBox {
public:
    bool ignoring = true;
    bool hitTest(HitTestResult& result, Offset position) override {
        return !ignoring && RenderBox::hitTest(result, position);
    }
};

// [SECTION] Widgets

class Listener : public SingleChildRenderObjectWidget {
public:
    struct Props {
        PointerHandlers handlers;
        bool opaque = true;
        WidgetRef child;
    };
    explicit Listener(Props props) : SingleChildRenderObjectWidget(props.child), props_(std::move(props)) {}
    std::unique_ptr<RenderBox> createRenderObject(BuildContext&) const override;
    void updateRenderObject(BuildContext&, RenderBox& box) const override;

private:
    Props props_;
};

class MouseRegion : public SingleChildRenderObjectWidget {
public:
    struct Props {
        MouseRegionHandlers handlers;
        WidgetRef child;
    };
    explicit MouseRegion(Props props)
        : SingleChildRenderObjectWidget(props.child), props_(std::move(props)) {}
    std::unique_ptr<RenderBox> createRenderObject(BuildContext&) const override;
    void updateRenderObject(BuildContext&, RenderBox& box) const override;

private:
    Props props_;
};

class IgnorePointer : public SingleChildRenderObjectWidget {
public:
    IgnorePointer(WidgetRef child, bool ignoring = true)
        : SingleChildRenderObjectWidget(std::move(child)), ignoring_(ignoring) {}
    std::unique_ptr<RenderBox> createRenderObject(BuildContext&) const override;
    void updateRenderObject(BuildContext&, RenderBox& box) const override;

private:
    bool ignoring_;
};

// Taps on its child. Without onTap (and onTapDown) it takes no part in gestures.
class GestureDetector : public StatefulWidget {
public:
    struct Props {
        std::function<void(Offset localPosition)> onTapDown;
        std::function<void()> onTap;
        std::function<void()> onTapCancel;
        WidgetRef child;
    };
    explicit GestureDetector(Props props) : props_(std::move(props)) {}
    const Props& props() const { return props_; }
    std::unique_ptr<StateBase> createState() const override;

private:
    Props props_;
};

} // namespace tw::ui
