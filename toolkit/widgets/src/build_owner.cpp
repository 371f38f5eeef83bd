/*
 * Collects elements that need rebuilding and render-object elements whose render children changed,
 * then processes both in one pass. scheduleBuildFor queues an element and requests a frame through
 * onNeedsFrame_ when the queue was empty. buildScope rebuilds the queue shallowest first and then
 * runs flushRenderChildren. forget nulls the entries of an unmounted element.
 */
#include "tw/ui/build_owner.h"

#include "tw/ui/element.h"
#include "tw/ui/render_object_widget.h"

#include <algorithm>

namespace tw::ui {

namespace {
BuildOwner* currentOwner = nullptr;

// Orders by depth so parents rebuild before their descendants, and stable_sort keeps queue order
// among equal depths.
bool shallowerFirst(const Element* a, const Element* b) {
    if (!a || !b)
        return a != nullptr && b == nullptr; // forgotten entries go last
    return a->depth() < b->depth();
}
} // namespace

BuildOwner* BuildOwner::current() {
    return currentOwner;
}

void BuildOwner::setCurrent(BuildOwner* owner) {
    currentOwner = owner;
}

void BuildOwner::scheduleBuildFor(Element& element) {
    const bool first = dirty_.empty();
    dirty_.push_back(&element);
    if (first && onNeedsFrame_)
        onNeedsFrame_();
}

void BuildOwner::markRenderChildrenDirty(RenderObjectElement& element) {
    renderDirty_.insert(&element);
}

void BuildOwner::forget(Element& element) {
    // Entries are nulled, not erased, because a build pass may be walking the list.
    std::replace(dirty_.begin(), dirty_.end(), &element, static_cast<Element*>(nullptr));
    if (auto* r = dynamic_cast<RenderObjectElement*>(&element))
        renderDirty_.erase(r);
}

void BuildOwner::buildScope() {
    size_t sortedUpTo = 0;
    for (size_t i = 0; i < dirty_.size(); ++i) {
        // Rebuilds can append new dirty elements, and whenever the list has grown the unprocessed
        // tail from i on is sorted again. For example, a depth-1 element queued mid-pass still
        // runs before a queued depth-3 one.
        if (sortedUpTo < dirty_.size()) {
            std::stable_sort(dirty_.begin() + static_cast<std::ptrdiff_t>(i), dirty_.end(), shallowerFirst);
            sortedUpTo = dirty_.size();
        }
        Element* element = dirty_[i];
        // An element already rebuilt through its parent's update is no longer dirty and is
        // skipped.
        if (element && element->dirty())
            element->rebuild();
    }
    dirty_.clear();
    flushRenderChildren();
}

void BuildOwner::flushRenderChildren() {
    while (!renderDirty_.empty()) {
        RenderObjectElement* element = *renderDirty_.begin();
        renderDirty_.erase(renderDirty_.begin());
        element->syncRenderChildren();
    }
}

} // namespace tw::ui
