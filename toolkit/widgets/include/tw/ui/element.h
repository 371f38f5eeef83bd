#pragma once

// The element tree: one element per widget in place, kept across rebuilds while the widget at its
// place keeps its type and key. Elements own their children (unique_ptr) and, for widgets that
// draw, their render object; states live in their StatefulElement.

#include "tw/ui/state.h"
#include "tw/ui/widget.h"

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace tw::ui {

class BuildOwner;
class InheritedElement;
class RenderBox;
class RenderObjectElement;

class Element {
public:
    virtual ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    const Widget& widget() const { return *widget_; }
    const WidgetRef& widgetRef() const { return widget_; }
    Element* parent() const { return parent_; }
    int depth() const { return depth_; }
    bool mounted() const { return mounted_; }

    // The nearest inherited widget of type T above this place, and a rebuild of this element
    // whenever that widget changes in a way it says matters. Null when there is none.
    template <typename T>
    const T* dependOnInheritedWidgetOfExactType();
    // The same without the dependency.
    template <typename T>
    const T* findAncestorWidgetOfExactType() const;
    // The state of the nearest stateful ancestor whose state is an S.
    template <typename S>
    S* findAncestorStateOfType() const;

    // The render box of this element or of its first descendant that has one.
    virtual RenderBox* findRenderObject() const;

    // Has this element built again in the next frame.
    void markNeedsBuild();

    virtual void visitChildren(const std::function<void(Element&)>& visitor) const = 0;

    // Framework.
    // Inflates and mounts `widget` as the root of a tree, or updates `root` to show it.
    static std::unique_ptr<Element> updateRoot(std::unique_ptr<Element> root, const WidgetRef& widget);
    void mount(Element* parent);
    virtual void update(const WidgetRef& newWidget);
    void unmount();
    void rebuild();
    bool dirty() const { return dirty_; }

protected:
    Element() = default;

    virtual void firstBuild() { rebuild(); }
    virtual void performRebuild() {}
    virtual void willUnmount() {}
    virtual void unmountChildren() = 0;

    // The child for `newWidget` in place of `child`: the same element updated when it can be,
    // else a new one (the old one unmounted); null for a null widget.
    std::unique_ptr<Element> updateChild(std::unique_ptr<Element> child, const WidgetRef& newWidget);
    std::unique_ptr<Element> inflateWidget(const WidgetRef& widget);

    RenderObjectElement* ancestorRenderObjectElement() const;
    BuildOwner& owner() const;

private:
    friend class InheritedElement;
    const Widget* findAncestorWidgetOfType(const std::type_info& type, InheritedElement** found) const;

    WidgetRef widget_;
    Element* parent_ = nullptr;
    int depth_ = 0;
    bool mounted_ = false;
    bool dirty_ = false;
    std::set<InheritedElement*> dependencies_;
};

// An element with at most one child, built by a function of its own.
class ComponentElement : public Element {
public:
    void visitChildren(const std::function<void(Element&)>& visitor) const override;

protected:
    virtual WidgetRef build() = 0;
    void performRebuild() override;
    void unmountChildren() override;

    std::unique_ptr<Element> child_;
};

class StatelessElement final : public ComponentElement {
public:
    void update(const WidgetRef& newWidget) override;

protected:
    WidgetRef build() override;
};

class StatefulElement final : public ComponentElement {
public:
    StateBase& state() const { return *state_; }
    void update(const WidgetRef& newWidget) override;

protected:
    void firstBuild() override;
    WidgetRef build() override;
    void willUnmount() override;

private:
    std::shared_ptr<StateBase> state_;
};

// A widget that descendants look up by type (Theme, DefaultTextStyle, Directionality...).
class InheritedWidget : public Widget {
public:
    InheritedWidget(WidgetRef child, std::optional<Key> key = std::nullopt)
        : Widget(std::move(key)), child_(std::move(child)) {}
    const WidgetRef& child() const { return child_; }
    // Whether dependents must rebuild when this widget replaces `oldWidget`.
    virtual bool updateShouldNotify(const InheritedWidget& oldWidget) const = 0;
    std::unique_ptr<Element> createElement() const override;

private:
    WidgetRef child_;
};

class InheritedElement final : public ComponentElement {
public:
    void update(const WidgetRef& newWidget) override;
    void addDependent(Element* element) { dependents_.insert(element); }
    void removeDependent(Element* element) { dependents_.erase(element); }

protected:
    WidgetRef build() override;

private:
    std::set<Element*> dependents_;
};

template <typename T>
const T* Element::dependOnInheritedWidgetOfExactType() {
    InheritedElement* found = nullptr;
    const Widget* widget = findAncestorWidgetOfType(typeid(T), &found);
    if (found && dependencies_.insert(found).second)
        found->addDependent(this);
    return static_cast<const T*>(widget);
}

template <typename T>
const T* Element::findAncestorWidgetOfExactType() const {
    return static_cast<const T*>(findAncestorWidgetOfType(typeid(T), nullptr));
}

template <typename S>
S* Element::findAncestorStateOfType() const {
    for (Element* e = parent_; e; e = e->parent_)
        if (auto* stateful = dynamic_cast<StatefulElement*>(e))
            if (auto* state = dynamic_cast<S*>(&stateful->state()))
                return state;
    return nullptr;
}

} // namespace tw::ui
