/*
 * Handles pointer input in four parts: an arena that settles competing recognizers, a tap
 * recognizer, hover tracking for mouse regions, and render boxes that dispatch pointer events.
 * GestureDetector ties these together. On a primary-button press, its recognizer records the press
 * and joins the arena. On release, the recognizer notes whether the pointer was inside the box. On
 * sweep, the first live member is accepted and fires onTap or onTapCancel, and the rest are
 * rejected. The arena and tracker hold weak references, so destroyed recognizers and regions are
 * skipped.
 */
#include "tw/ui/gestures.h"

#include "tw/ui/binding.h"

#include <algorithm>

namespace tw::ui {

// [SECTION] Arena

void GestureArena::sweep() {
    // Members are moved out first, so a callback that adds to the arena starts a new round instead
    // of joining this one.
    std::vector<std::weak_ptr<GestureArenaMember>> members = std::move(members_);
    members_.clear();
    bool decided = false;
    for (auto& weak : members) {
        if (auto member = weak.lock()) {
            // The earliest live member wins, and expired ones neither win nor block others. For
            // example, members [expired, A, B] accept A and reject B.
            if (!decided) {
                decided = true;
                member->acceptGesture();
            } else {
                member->rejectGesture();
            }
        }
    }
}

void GestureArena::reject() {
    std::vector<std::weak_ptr<GestureArenaMember>> members = std::move(members_);
    members_.clear();
    for (auto& weak : members)
        if (auto member = weak.lock())
            member->rejectGesture();
}

void TapGestureRecognizer::handleDown(const PointerEvent& event) {
    tracking_ = true;
    upInside_ = false;
    if (onTapDown)
        onTapDown(event.localPosition);
}

void TapGestureRecognizer::handleUp(const PointerEvent& event, Size boxSize) {
    // Only a release while a press is tracked counts, and upInside_ stays false otherwise.
    if (tracking_)
        upInside_ = boxSize.contains(event.localPosition);
}

void TapGestureRecognizer::acceptGesture() {
    // A tap needs both a tracked press and a release inside the box. Accepting after a release
    // outside, for example, reports onTapCancel instead.
    const bool tap = tracking_ && upInside_;
    tracking_ = false;
    if (tap) {
        if (onTap)
            onTap();
    } else if (onTapCancel) {
        onTapCancel();
    }
}

void TapGestureRecognizer::rejectGesture() {
    // Cancel is reported only for a press in progress, so rejecting an idle recognizer does
    // nothing.
    const bool wasTracking = tracking_;
    tracking_ = false;
    if (wasTracking && onTapCancel)
        onTapCancel();
}

// [SECTION] Hover

void MouseTracker::update(const HitTestResult& hits, const PointerEvent& event, bool hover) {
    inView_ = true;
    last_ = event.position;
    std::vector<Tracked> now;
    // Regions on the hit path are recorded with a lifetime token, so a region destroyed by a
    // callback can be detected and skipped.
    for (const HitTestEntry& entry : hits.path)
        if (auto* region = dynamic_cast<RenderMouseRegion*>(entry.target))
            now.push_back({region, region->lifetimeToken()});
    auto contains = [](const std::vector<Tracked>& list, RenderMouseRegion* r) {
        return std::any_of(list.begin(), list.end(), [r](const Tracked& t) { return t.region == r; });
    };
    std::vector<Tracked> before = std::move(over_);
    // over_ is replaced before any callback runs, so a re-entrant update compares against the new
    // set.
    over_ = now;
    // Exits go first, to regions that were under the pointer and no longer are.
    for (const Tracked& t : before)
        if (!t.alive.expired() && !contains(now, t.region) && t.region->handlers.onExit)
            t.region->handlers.onExit(event);
    for (const Tracked& t : now) {
        if (t.alive.expired())
            continue;
        PointerEvent local = event;
        // The local position is the global pointer position minus the region's global offset. For
        // example, a pointer at (120,80) over a region at (100,50) gives (20,30).
        local.localPosition = event.position - t.region->globalOffset();
        if (!contains(before, t.region) && t.region->handlers.onEnter)
            t.region->handlers.onEnter(local);
        // Liveness is checked again because onEnter may have destroyed the region.
        if (hover && !t.alive.expired() && t.region->handlers.onHover)
            t.region->handlers.onHover(local);
    }
}

// Every tracked region that is still alive gets onExit with the unmodified event, and the tracked
// set is emptied.
void MouseTracker::exitAll(const PointerEvent& event) {
    inView_ = false;
    std::vector<Tracked> before = std::move(over_);
    over_.clear();
    for (const Tracked& t : before)
        if (!t.alive.expired() && t.region->handlers.onExit)
            t.region->handlers.onExit(event);
}

// [SECTION] Render boxes

void RenderPointerListener::handleEvent(const PointerEvent& event) {
    switch (event.kind) {
    case PointerEvent::Kind::down:
        if (handlers.onPointerDown)
            handlers.onPointerDown(event);
        break;
    case PointerEvent::Kind::move:
        if (handlers.onPointerMove)
            handlers.onPointerMove(event);
        break;
    case PointerEvent::Kind::up:
        if (handlers.onPointerUp)
            handlers.onPointerUp(event);
        break;
    case PointerEvent::Kind::cancel:
        if (handlers.onPointerCancel)
            handlers.onPointerCancel(event);
        break;
    default:
        break;
    }
}

std::unique_ptr<RenderBox> Listener::createRenderObject(BuildContext& context) const {
    auto box = std::make_unique<RenderPointerListener>();
    // Creation goes through updateRenderObject, so new and updated boxes receive the same fields.
    updateRenderObject(context, *box);
    return box;
}

void Listener::updateRenderObject(BuildContext&, RenderBox& box) const {
    auto& listener = static_cast<RenderPointerListener&>(box);
    listener.handlers = props_.handlers;
    listener.opaque = props_.opaque;
}

std::unique_ptr<RenderBox> MouseRegion::createRenderObject(BuildContext& context) const {
    auto box = std::make_unique<RenderMouseRegion>();
    updateRenderObject(context, *box);
    return box;
}

void MouseRegion::updateRenderObject(BuildContext&, RenderBox& box) const {
    static_cast<RenderMouseRegion&>(box).handlers = props_.handlers;
}

std::unique_ptr<RenderBox> IgnorePointer::createRenderObject(BuildContext& context) const {
    auto box = std::make_unique<RenderIgnorePointer>();
    updateRenderObject(context, *box);
    return box;
}

void IgnorePointer::updateRenderObject(BuildContext&, RenderBox& box) const {
    static_cast<RenderIgnorePointer&>(box).ignoring = ignoring_;
}

// [SECTION] GestureDetector

namespace {

class GestureDetectorState : public State<GestureDetector> {
public:
    // One recognizer per state, kept across rebuilds and shared weakly with the pointer handlers.
    void initState() override { recognizer_ = std::make_shared<TapGestureRecognizer>(); }

    WidgetRef build(BuildContext&) override {
        const auto& props = widget().props();
        // The recognizer calls whatever the current widget says, so it survives rebuilds.
        recognizer_->onTapDown = props.onTapDown;
        recognizer_->onTap = props.onTap;
        recognizer_->onTapCancel = props.onTapCancel;
        // Without tap callbacks, no Listener is inserted and the child is returned as is.
        if (!props.onTap && !props.onTapDown)
            return props.child;
        // Once dispose releases recognizer_ and no other owner holds it, lock() fails and the
        // handlers do nothing.
        std::weak_ptr<TapGestureRecognizer> weak = recognizer_;
        PointerHandlers handlers;
        handlers.onPointerDown = [this, weak](const PointerEvent& e) {
            // Only presses whose button mask includes the primary bit start tracking.
            if (auto r = weak.lock(); r && (e.button & TW_BUTTON_PRIMARY)) {
                r->handleDown(e);
                arena().add(r);
            }
        };
        handlers.onPointerUp = [weak, this](const PointerEvent& e) {
            if (auto r = weak.lock())
                if (RenderBox* box = context().findRenderObject())
                    r->handleUp(e, box->size());
        };
        return Listener({.handlers = std::move(handlers), .opaque = true, .child = props.child});
    }

    void dispose() override {
        // Callbacks are cleared before the reference is dropped, so a recognizer still held
        // elsewhere, such as locked during a sweep, fires nothing.
        recognizer_->onTapDown = nullptr;
        recognizer_->onTap = nullptr;
        recognizer_->onTapCancel = nullptr;
        recognizer_.reset();
    }

private:
    static GestureArena& arena() { return WidgetsBinding::ensureInitialized().gestureArena(); }
    std::shared_ptr<TapGestureRecognizer> recognizer_;
};

} // namespace

std::unique_ptr<StateBase> GestureDetector::createState() const {
    return std::make_unique<GestureDetectorState>();
}

} // namespace tw::ui
