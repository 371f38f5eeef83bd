#pragma once

#include <functional>
#include <set>
#include <vector>

namespace tw::ui {

class Element;
class RenderObjectElement;

// Keeps the elements to rebuild and the render boxes whose children changed, and runs the build
// pass: dirty elements rebuild parents first (by depth), then render children are brought in step.
class BuildOwner {
public:
    // Called when the first element becomes dirty: a frame is needed.
    explicit BuildOwner(std::function<void()> onNeedsFrame) : onNeedsFrame_(std::move(onNeedsFrame)) {}

    void scheduleBuildFor(Element& element);
    void markRenderChildrenDirty(RenderObjectElement& element);
    // An element being unmounted is forgotten by both lists.
    void forget(Element& element);

    // Rebuilds every dirty element, including those that become dirty meanwhile, then syncs the
    // render children.
    void buildScope();
    void flushRenderChildren();
    bool hasDirtyElements() const { return !dirty_.empty(); }

    // The owner of the running binding; elements reach it here.
    static BuildOwner* current();
    static void setCurrent(BuildOwner* owner);

private:
    std::function<void()> onNeedsFrame_;
    std::vector<Element*> dirty_;
    std::set<RenderObjectElement*> renderDirty_;
};

} // namespace tw::ui
