#pragma once

// The binding between the widget tree and the engine's view: it mounts the root widget, asks the
// engine for a frame only when something changed (an idle window costs no CPU), and runs each
// frame: frame callbacks (animations), the build pass, layout at the view's size, paint into a
// display list, submit, then the post-frame callbacks. Input from the view goes to hit-tested
// render boxes, the gesture arena and the focused node.

#include "tw/ui/build_owner.h"
#include "tw/ui/element.h"
#include "tw/ui/geometry.h"
#include "tw_view.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace tw::ui {

class FocusManager;
class GestureArena;
class MouseTracker;
class RenderBox;

class WidgetsBinding {
public:
    using FrameCallback = std::function<void(std::chrono::microseconds frameTime)>;

    // The binding, created on first use; the toolkit must be bound to the engine (tw::ui::bind).
    static WidgetsBinding& ensureInitialized();
    static WidgetsBinding* instance();
    // Unmounts the tree (states are disposed) and ends the binding; for tests that end an engine.
    static void shutdown();

    ~WidgetsBinding();

    // Mounts `app` as the root of the tree, in place of an earlier root.
    void attachRootWidget(WidgetRef app);
    Element* rootElement() const { return root_.get(); }
    RenderBox* renderRoot() const;

    // Asks the engine for one frame, once, however often it is called before that frame.
    void scheduleFrame();
    bool framePending() const { return framePending_; }

    // Runs `callback` once at the end of the next frame, after it has been submitted. It does not
    // ask for a frame itself.
    void addPostFrameCallback(FrameCallback callback);
    // Runs `callback` once at the start of the next frame (animations), and asks for that frame.
    int scheduleFrameCallback(FrameCallback callback);
    void cancelFrameCallback(int id);

    Size viewSize() const { return viewSize_; }
    double devicePixelRatio() const { return devicePixelRatio_; }
    std::chrono::microseconds lastFrameTime() const { return lastFrameTime_; }
    // Whether a frame is being produced right now (inside on_begin_frame).
    bool inFrame() const { return inFrame_; }
    uint64_t framesDrawn() const { return framesDrawn_; }

    BuildOwner& buildOwner() { return owner_; }
    FocusManager& focusManager() { return *focus_; }
    GestureArena& gestureArena() { return *arena_; }
    MouseTracker& mouseTracker() { return *mouse_; }

    // The steps of one frame and of one event, as the engine's callbacks call them.
    void handleMetrics(const TwViewMetrics& metrics);
    void handleBeginFrame(std::chrono::microseconds frameTime);
    void handleInput(const TwInputEvent& event);

private:
    WidgetsBinding();
    void drawFrame();
    void dispatchPointer(const TwInputEvent& event);

    BuildOwner owner_;
    std::unique_ptr<FocusManager> focus_;
    std::unique_ptr<GestureArena> arena_;
    std::unique_ptr<MouseTracker> mouse_;
    std::unique_ptr<Element> root_;
    Size viewSize_{360, 520};
    double devicePixelRatio_ = 1.0;
    bool framePending_ = false;
    bool inFrame_ = false;
    std::chrono::microseconds lastFrameTime_{0};
    uint64_t framesDrawn_ = 0;
    std::vector<FrameCallback> postFrameCallbacks_;
    std::map<int, FrameCallback> frameCallbacks_;
    int nextFrameCallbackId_ = 1;
};

// Makes `app` the root of the screen: ensures the binding and mounts it; the first frame follows.
void runApp(WidgetRef app);

} // namespace tw::ui
