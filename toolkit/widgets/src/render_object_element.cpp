/*
 * Implements elements that own a render box and keep its child list in step with the element tree.
 * firstBuild creates the box and builds the children. It then queues both this element and the
 * nearest render-object ancestor with the BuildOwner, and update reconfigures the box and queues
 * itself again. In the flush, queued elements run syncRenderChildren, which collects the first box
 * under each child element and installs them with setChildren. The multi-child element reconciles
 * children by key and exact type, or by position for unkeyed ones.
 */
#include "tw/ui/build_owner.h"
#include "tw/ui/render_object_widget.h"

#include <map>

namespace tw::ui {

std::unique_ptr<Element> LeafRenderObjectWidget::createElement() const {
    return std::make_unique<LeafRenderObjectElement>();
}

std::unique_ptr<Element> SingleChildRenderObjectWidget::createElement() const {
    return std::make_unique<SingleChildRenderObjectElement>();
}

std::unique_ptr<Element> MultiChildRenderObjectWidget::createElement() const {
    return std::make_unique<MultiChildRenderObjectElement>();
}

RenderObjectElement::~RenderObjectElement() = default;

void RenderObjectElement::firstBuild() {
    renderObject_ = static_cast<const RenderObjectWidget&>(widget()).createRenderObject(*this);
    updateChildren();
    markRenderChildrenDirty();
    // The ancestor must resync too, because the new box has to appear among its render children.
    if (RenderObjectElement* ancestor = ancestorRenderObjectElement())
        ancestor->markRenderChildrenDirty();
}

void RenderObjectElement::update(const WidgetRef& newWidget) {
    Element::update(newWidget);
    static_cast<const RenderObjectWidget&>(widget()).updateRenderObject(*this, *renderObject_);
    updateChildren();
    markRenderChildrenDirty();
}

void RenderObjectElement::willUnmount() {
    // The box leaves its render parent immediately, and the ancestor is queued so its next sync
    // builds the list without it.
    if (RenderBox* parent = renderObject_->parent())
        parent->dropChild(renderObject_.get());
    if (RenderObjectElement* ancestor = ancestorRenderObjectElement())
        ancestor->markRenderChildrenDirty();
}

void RenderObjectElement::markRenderChildrenDirty() {
    if (mounted())
        owner().markRenderChildrenDirty(*this);
}

void RenderObjectElement::syncRenderChildren() {
    std::vector<RenderBox*> boxes;
    visitChildren([&](Element& child) {
        // A child element with no box of its own contributes the first box beneath it, so wrapper
        // elements are looked through.
        if (RenderBox* box = child.findRenderObject())
            boxes.push_back(box);
    });
    renderObject_->setChildren(std::move(boxes));
}

void SingleChildRenderObjectElement::visitChildren(const std::function<void(Element&)>& visitor) const {
    if (child_)
        visitor(*child_);
}

void SingleChildRenderObjectElement::updateChildren() {
    child_ =
        updateChild(std::move(child_), static_cast<const SingleChildRenderObjectWidget&>(widget()).child());
}

void SingleChildRenderObjectElement::unmountChildren() {
    if (child_) {
        child_->unmount();
        child_.reset();
    }
}

void MultiChildRenderObjectElement::visitChildren(const std::function<void(Element&)>& visitor) const {
    for (const auto& child : children_)
        visitor(*child);
}

// Keyed children find their old element wherever it stood; the others match by position.
void MultiChildRenderObjectElement::updateChildren() {
    const WidgetList& widgets = static_cast<const MultiChildRenderObjectWidget&>(widget()).children();
    std::vector<std::unique_ptr<Element>> old = std::move(children_);
    children_.clear();
    // Keys are matched together with the widget's exact type. On a duplicate key, emplace keeps
    // the first old index.
    std::map<std::pair<std::string, const std::type_info*>, size_t> keyed;
    for (size_t i = 0; i < old.size(); ++i)
        if (const auto& key = old[i]->widget().key())
            keyed.emplace(std::make_pair(key->value, &typeid(old[i]->widget())), i);

    for (size_t i = 0; i < widgets.size(); ++i) {
        const WidgetRef& w = widgets[i];
        if (!w)
            continue;
        std::unique_ptr<Element> match;
        if (w->key()) {
            auto it = keyed.find(std::make_pair(w->key()->value, &typeid(*w)));
            if (it != keyed.end() && old[it->second]) {
                match = std::move(old[it->second]);
                keyed.erase(it);
            }
        } else if (i < old.size() && old[i] && !old[i]->widget().key()) {
            match = std::move(old[i]);
        }
        // A mismatched match is replaced by updateChild, and a null result is not stored.
        std::unique_ptr<Element> child = updateChild(std::move(match), w);
        if (child)
            children_.push_back(std::move(child));
    }
    // Old elements that nothing matched are unmounted after the new list is complete.
    for (auto& left : old)
        if (left)
            left->unmount();
}

void MultiChildRenderObjectElement::unmountChildren() {
    for (auto& child : children_)
        child->unmount();
    children_.clear();
}

} // namespace tw::ui
