/*
 * Turns widgets into a live element tree and keeps that tree reconciled as widgets change. mount
 * sets the depth and runs firstBuild. markNeedsBuild flags an element once and queues it with the
 * current BuildOwner, and rebuild clears the flag and calls performRebuild. For component
 * elements, performRebuild builds a widget and reconciles the single child through updateChild,
 * which keeps, updates or replaces that child depending on canUpdate. StateBase is tied to its
 * StatefulElement from firstBuild until willUnmount.
 */
#include "tw/ui/element.h"

#include "tw/ui/build_owner.h"
#include "tw/ui/render_object_widget.h"

#include <stdexcept>
#include <typeinfo>

namespace tw::ui {

// Two widgets with the same dynamic type and equal keys let the existing element be reused for the
// new widget.
bool Widget::canUpdate(const Widget& oldWidget, const Widget& newWidget) {
    return typeid(oldWidget) == typeid(newWidget) && oldWidget.key() == newWidget.key();
}

std::unique_ptr<Element> StatelessWidget::createElement() const {
    return std::make_unique<StatelessElement>();
}

std::unique_ptr<Element> StatefulWidget::createElement() const {
    return std::make_unique<StatefulElement>();
}

std::unique_ptr<Element> InheritedWidget::createElement() const {
    return std::make_unique<InheritedElement>();
}

// [SECTION] Element

Element::~Element() = default;

// Throws when no owner is set, so marking or unmounting outside a running binding fails instead of
// dereferencing null.
BuildOwner& Element::owner() const {
    BuildOwner* owner = BuildOwner::current();
    if (!owner)
        throw std::logic_error("tw::ui: no binding is running (runApp first)");
    return *owner;
}

void Element::markNeedsBuild() {
    // An element already dirty is queued only once, and an unmounted one is never queued.
    if (!mounted_ || dirty_)
        return;
    dirty_ = true;
    owner().scheduleBuildFor(*this);
}

void Element::mount(Element* parent) {
    parent_ = parent;
    // The root has depth 0 and each child is one deeper, and BuildOwner sorts its queue by this
    // value.
    depth_ = parent ? parent->depth_ + 1 : 0;
    mounted_ = true;
    firstBuild();
}

void Element::update(const WidgetRef& newWidget) {
    widget_ = newWidget;
}

void Element::unmount() {
    // Children are torn down first, so a subtree unmounts bottom-up. forget then drops this
    // element from any pending build queue before it is flagged unmounted.
    unmountChildren();
    willUnmount();
    for (InheritedElement* dependency : dependencies_)
        dependency->removeDependent(this);
    dependencies_.clear();
    owner().forget(*this);
    mounted_ = false;
}

void Element::rebuild() {
    if (!mounted_)
        return;
    // The flag is cleared before building, so a markNeedsBuild made during performRebuild queues
    // the element again.
    dirty_ = false;
    performRebuild();
}

std::unique_ptr<Element> Element::updateChild(std::unique_ptr<Element> child, const WidgetRef& newWidget) {
    if (!newWidget) {
        if (child)
            child->unmount();
        return nullptr;
    }
    if (child) {
        // The very same widget object: nothing in the subtree can differ.
        if (child->widget_ == newWidget && !child->dirty_)
            return child;
        // A reusable element is updated in place and keeps its state and subtree. Otherwise the
        // old subtree is unmounted before the replacement is inflated.
        if (Widget::canUpdate(child->widget(), *newWidget)) {
            child->update(newWidget);
            return child;
        }
        child->unmount();
        child.reset();
    }
    return inflateWidget(newWidget);
}

// Mirrors updateChild for the root, which has no parent element and so mounts with nullptr at
// depth 0. It has no same-widget shortcut.
std::unique_ptr<Element> Element::updateRoot(std::unique_ptr<Element> root, const WidgetRef& widget) {
    if (root && widget && Widget::canUpdate(root->widget(), *widget)) {
        root->update(widget);
        return root;
    }
    if (root)
        root->unmount();
    if (!widget)
        return nullptr;
    std::unique_ptr<Element> element = widget->createElement();
    element->widget_ = widget;
    element->mount(nullptr);
    return element;
}

std::unique_ptr<Element> Element::inflateWidget(const WidgetRef& widget) {
    std::unique_ptr<Element> element = widget->createElement();
    element->widget_ = widget;
    element->mount(this);
    return element;
}

// A plain element has no box of its own, so this returns the first box found depth-first among its
// children, or null.
RenderBox* Element::findRenderObject() const {
    RenderBox* found = nullptr;
    visitChildren([&](Element& child) {
        if (!found)
            found = child.findRenderObject();
    });
    return found;
}

RenderObjectElement* Element::ancestorRenderObjectElement() const {
    for (Element* e = parent_; e; e = e->parent_)
        if (auto* r = dynamic_cast<RenderObjectElement*>(e))
            return r;
    return nullptr;
}

// The comparison is against the exact dynamic type, so a subclass of the requested type does not
// match. found receives null when the matching element is not an InheritedElement.
const Widget* Element::findAncestorWidgetOfType(const std::type_info& type, InheritedElement** found) const {
    for (Element* e = parent_; e; e = e->parent_) {
        if (typeid(e->widget()) == type) {
            if (found)
                *found = dynamic_cast<InheritedElement*>(e);
            return &e->widget();
        }
    }
    return nullptr;
}

// [SECTION] Component elements

void ComponentElement::visitChildren(const std::function<void(Element&)>& visitor) const {
    if (child_)
        visitor(*child_);
}

void ComponentElement::performRebuild() {
    WidgetRef built = build();
    // A null build result unmounts the current child.
    child_ = updateChild(std::move(child_), built);
}

void ComponentElement::unmountChildren() {
    if (child_) {
        child_->unmount();
        child_.reset();
    }
}

void StatelessElement::update(const WidgetRef& newWidget) {
    Element::update(newWidget);
    rebuild();
}

WidgetRef StatelessElement::build() {
    return static_cast<const StatelessWidget&>(widget()).build(*this);
}

// The state is created once here and lives until willUnmount. initState runs before the first
// build.
void StatefulElement::firstBuild() {
    state_ = static_cast<const StatefulWidget&>(widget()).createState();
    state_->element_ = this;
    state_->initState();
    rebuild();
}

void StatefulElement::update(const WidgetRef& newWidget) {
    // Captured before Element::update replaces widget_, so didUpdateWidgetBase can still see the
    // previous widget.
    WidgetRef oldWidget = widgetRef();
    Element::update(newWidget);
    state_->didUpdateWidgetBase(static_cast<const StatefulWidget&>(*oldWidget));
    rebuild();
}

WidgetRef StatefulElement::build() {
    return state_->build(*this);
}

void StatefulElement::willUnmount() {
    state_->dispose();
    state_->element_ = nullptr;
}

void InheritedElement::update(const WidgetRef& newWidget) {
    WidgetRef oldWidget = widgetRef();
    Element::update(newWidget);
    // Dependents are only flagged when updateShouldNotify reports a change. The owner rebuilds
    // them later, not here.
    if (static_cast<const InheritedWidget&>(widget()).updateShouldNotify(
            static_cast<const InheritedWidget&>(*oldWidget)))
        for (Element* dependent : dependents_)
            dependent->markNeedsBuild();
    rebuild();
}

WidgetRef InheritedElement::build() {
    return static_cast<const InheritedWidget&>(widget()).child();
}

// [SECTION] State

void StateBase::setState(const std::function<void()>& change) {
    // element_ is null before mount and after willUnmount, so calls outside that span throw.
    if (!element_)
        throw std::logic_error("setState() called on a state that is not mounted");
    if (change)
        change();
    element_->markNeedsBuild();
}

BuildContext& StateBase::context() const {
    if (!element_)
        throw std::logic_error("context of a state that is not mounted");
    return *element_;
}

const StatefulWidget& StateBase::widgetBase() const {
    return static_cast<const StatefulWidget&>(context().widget());
}

} // namespace tw::ui
