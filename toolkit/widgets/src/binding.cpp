/*
 * Connects the toolkit to the engine through a single WidgetsBinding, created by the first
 * ensureInitialized. That binding registers view callbacks for metrics, frame starts and input.
 * Each frame runs the scheduled frame callbacks, rebuilds dirty elements, lays the render tree out
 * to the view size, paints it into a display list and submits it. Post-frame callbacks then run
 * and the hover state is refreshed. Pointer input is hit-tested against the render tree; boxes hit
 * on a down keep receiving the moves and the up through the down path. shutdown detaches the
 * callbacks, unmounts the tree and frees the binding.
 */
#include "tw/ui/binding.h"

#include "tw/async/ui.h"
#include "tw/async/uncaught_error.h"
#include "tw/render/display_list_writer.h"
#include "tw/ui/focus.h"
#include "tw/ui/gestures.h"
#include "tw/ui/render_box.h"
#include "tw/ui/text.h"

#include <stdexcept>

namespace tw::ui {

namespace {

std::unique_ptr<WidgetsBinding>& bindingSlot() {
    static std::unique_ptr<WidgetsBinding> binding;
    return binding;
}

// The view's callbacks reach the binding through these; each runs as a task of its own.
void onMetrics(void*, const TwViewMetrics* metrics) {
    // Callbacks look the binding up on each call, so after shutdown they do nothing.
    if (WidgetsBinding* b = WidgetsBinding::instance(); b && metrics)
        b->handleMetrics(*metrics);
}
void onBeginFrame(void*, int64_t frameTimeUs) {
    if (WidgetsBinding* b = WidgetsBinding::instance())
        b->handleBeginFrame(std::chrono::microseconds(frameTimeUs));
}
void onInput(void*, const TwInputEvent* event) {
    if (WidgetsBinding* b = WidgetsBinding::instance(); b && event) {
        try {
            b->handleInput(*event);
        } catch (...) {
            // Exceptions from input handling are reported rather than let through to the engine.
            reportUncaughtError(std::current_exception());
        }
    }
}

// Boxes that saw the pointer go down; they hear its moves and its up even outside their bounds.
struct DownTarget {
    RenderBox* box;
    // A weak token from lifetimeToken, so a box destroyed between the down and the up is skipped
    // rather than called.
    std::weak_ptr<void> alive;
};
std::vector<DownTarget>& downPath() {
    static std::vector<DownTarget> path;
    return path;
}

} // namespace

WidgetsBinding& WidgetsBinding::ensureInitialized() {
    auto& slot = bindingSlot();
    if (slot)
        return *slot;
    const TwEngineApi* api = ui::api();
    if (!api)
        throw std::logic_error("tw::ui: the toolkit is not bound to an engine (tw::ui::bind first)");
    // The slot is filled before the callbacks are registered, so a callback can already find the
    // binding.
    slot.reset(new WidgetsBinding());
    if (api->set_view_callbacks) {
        TwViewCallbacks callbacks{};
        callbacks.struct_size = sizeof callbacks;
        callbacks.on_metrics = &onMetrics;
        callbacks.on_begin_frame = &onBeginFrame;
        callbacks.on_input = &onInput;
        api->set_view_callbacks(api->engine, &callbacks);
    }
    return *slot;
}

WidgetsBinding* WidgetsBinding::instance() {
    return bindingSlot().get();
}

void WidgetsBinding::shutdown() {
    auto& slot = bindingSlot();
    if (!slot)
        return;
    // Callbacks are detached first, so no event reaches the binding while its tree is torn down.
    if (const TwEngineApi* api = ui::api(); api && api->set_view_callbacks) {
        TwViewCallbacks none{};
        none.struct_size = sizeof none;
        api->set_view_callbacks(api->engine, &none);
    }
    // Updating to a null widget unmounts the whole element tree while the binding still exists.
    slot->root_ = Element::updateRoot(std::move(slot->root_), nullptr);
    downPath().clear();
    slot.reset();
    releaseRetiredParagraphs();
}

WidgetsBinding::WidgetsBinding()
    : owner_([this] { scheduleFrame(); }), focus_(std::make_unique<FocusManager>()),
      arena_(std::make_unique<GestureArena>()), mouse_(std::make_unique<MouseTracker>()) {
    // The destructor clears this again after dropping the root.
    BuildOwner::setCurrent(&owner_);
}

WidgetsBinding::~WidgetsBinding() {
    root_.reset();
    BuildOwner::setCurrent(nullptr);
}

void WidgetsBinding::attachRootWidget(WidgetRef app) {
    root_ = Element::updateRoot(std::move(root_), app);
    owner_.flushRenderChildren();
    scheduleFrame();
}

RenderBox* WidgetsBinding::renderRoot() const {
    return root_ ? root_->findRenderObject() : nullptr;
}

void WidgetsBinding::scheduleFrame() {
    // Requests are coalesced: only one frame request is outstanding until handleBeginFrame clears
    // the flag.
    if (framePending_)
        return;
    framePending_ = true;
    if (const TwEngineApi* api = ui::api(); api && api->request_frame)
        api->request_frame(api->engine);
}

void WidgetsBinding::addPostFrameCallback(FrameCallback callback) {
    postFrameCallbacks_.push_back(std::move(callback));
}

int WidgetsBinding::scheduleFrameCallback(FrameCallback callback) {
    const int id = nextFrameCallbackId_++;
    frameCallbacks_.emplace(id, std::move(callback));
    // Scheduling a callback always requests a frame, so a ticker keeps frames coming while it
    // runs.
    scheduleFrame();
    return id;
}

void WidgetsBinding::cancelFrameCallback(int id) {
    frameCallbacks_.erase(id);
}

void WidgetsBinding::handleMetrics(const TwViewMetrics& metrics) {
    // A non-positive ratio counts as 1. The view size is in logical pixels, so 1920x1080 at a
    // ratio of 2 gives 960x540.
    const double ratio = metrics.device_pixel_ratio > 0 ? metrics.device_pixel_ratio : 1.0;
    devicePixelRatio_ = ratio;
    viewSize_ = {metrics.width_px / ratio, metrics.height_px / ratio};
    scheduleFrame();
}

void WidgetsBinding::handleBeginFrame(std::chrono::microseconds frameTime) {
    framePending_ = false;
    inFrame_ = true;
    lastFrameTime_ = frameTime;
    try {
        releaseRetiredParagraphs();
        // Callbacks are moved out before they run, so those scheduled during the loop (as each
        // ticker tick does) wait for the next frame. A callback cancelled during the loop still
        // runs from this copy.
        std::map<int, FrameCallback> callbacks = std::move(frameCallbacks_);
        frameCallbacks_.clear();
        for (auto& [id, callback] : callbacks)
            callback(frameTime);
        drawFrame();
    } catch (...) {
        // An exception skips the rest of the frame but is reported, and inFrame_ is still cleared.
        reportUncaughtError(std::current_exception());
    }
    inFrame_ = false;
    std::vector<FrameCallback> post = std::move(postFrameCallbacks_);
    postFrameCallbacks_.clear();
    // Each post-frame callback has its own try, so one failure does not stop the others.
    for (auto& callback : post) {
        try {
            callback(frameTime);
        } catch (...) {
            reportUncaughtError(std::current_exception());
        }
    }
    // What lies under a resting pointer may have changed with the frame.
    if (mouse_->pointerInView())
        if (RenderBox* root = renderRoot()) {
            HitTestResult hits;
            root->hitTest(hits, mouse_->lastPosition());
            PointerEvent event;
            event.position = mouse_->lastPosition();
            mouse_->update(hits, event, false);
        }
}

void WidgetsBinding::drawFrame() {
    owner_.buildScope();
    RenderBox* root = renderRoot();
    if (!root)
        return;
    // The root is laid out tightly to the view size on every frame.
    root->setOffset({});
    root->layout(BoxConstraints::tight(viewSize_));
    render::DisplayListWriter list;
    PaintContext context(list);
    root->paint(context, {});
    if (const TwEngineApi* api = ui::api(); api && api->submit_frame)
        api->submit_frame(api->engine, list.data(), list.size());
    ++framesDrawn_;
}

void WidgetsBinding::handleInput(const TwInputEvent& event) {
    switch (event.kind) {
    case TW_INPUT_KEY_DOWN:
    case TW_INPUT_KEY_UP:
        focus_->dispatchKey({event.kind == TW_INPUT_KEY_DOWN ? KeyEvent::Kind::down : KeyEvent::Kind::up,
                             event.key, event.native_key, event.modifiers});
        break;
    case TW_INPUT_TEXT:
        focus_->dispatchText(event.codepoint);
        break;
    case TW_INPUT_FOCUS_IN:
    case TW_INPUT_FOCUS_OUT:
        focus_->setViewFocused(event.kind == TW_INPUT_FOCUS_IN);
        break;
    default:
        dispatchPointer(event);
    }
}

void WidgetsBinding::dispatchPointer(const TwInputEvent& input) {
    PointerEvent event;
    // Positions arrive in device pixels and are converted to logical pixels here.
    event.position = {input.x / devicePixelRatio_, input.y / devicePixelRatio_};
    event.buttons = input.buttons;
    event.button = input.button;
    event.wheelDx = input.wheel_dx;
    event.wheelDy = input.wheel_dy;
    event.timeUs = input.time_us;
    RenderBox* root = renderRoot();
    // Exit is handled before the root check, so hover state clears even with no tree.
    if (input.kind == TW_INPUT_POINTER_EXIT) {
        event.kind = PointerEvent::Kind::exit;
        mouse_->exitAll(event);
        return;
    }
    if (!root)
        return;
    HitTestResult hits;
    root->hitTest(hits, event.position);
    auto sendToDownPath = [&](PointerEvent::Kind kind) {
        event.kind = kind;
        // A copy, because handlers may change the down path while it is being walked.
        std::vector<DownTarget> targets = downPath();
        for (const DownTarget& t : targets) {
            if (t.alive.expired())
                continue;
            event.localPosition = event.position - t.box->globalOffset();
            event.target = t.box;
            t.box->handleEvent(event);
        }
    };
    switch (input.kind) {
    case TW_INPUT_POINTER_DOWN:
        // A down replaces the path with the whole hit path, in hit-test order.
        downPath().clear();
        for (const HitTestEntry& entry : hits.path)
            downPath().push_back({entry.target, entry.target->lifetimeToken()});
        sendToDownPath(PointerEvent::Kind::down);
        mouse_->update(hits, event, false);
        break;
    case TW_INPUT_POINTER_MOVE:
        event.kind = PointerEvent::Kind::move;
        mouse_->update(hits, event, true);
        // Moves reach the down path only while a button is held; hover always updates.
        if (input.buttons && !downPath().empty())
            sendToDownPath(PointerEvent::Kind::move);
        break;
    case TW_INPUT_POINTER_UP:
        sendToDownPath(PointerEvent::Kind::up);
        downPath().clear();
        // The gesture arena is swept once the up has reached every target.
        arena_->sweep();
        mouse_->update(hits, event, false);
        break;
    case TW_INPUT_WHEEL:
        event.kind = PointerEvent::Kind::wheel;
        // The wheel is offered along the hit path until a handler returns true.
        for (const HitTestEntry& entry : hits.path) {
            auto* listener = dynamic_cast<RenderPointerListener*>(entry.target);
            if (listener && listener->handlers.onPointerWheel) {
                event.localPosition = entry.localPosition;
                event.target = listener;
                if (listener->handlers.onPointerWheel(event))
                    break;
            }
        }
        break;
    default:
        break;
    }
}

void runApp(WidgetRef app) {
    WidgetsBinding::ensureInitialized().attachRootWidget(std::move(app));
}

} // namespace tw::ui
