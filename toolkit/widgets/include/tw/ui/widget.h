#pragma once

// Widgets: immutable descriptions of a piece of the screen. A screen is a tree of widgets that
// build() returns anew on every rebuild; the element tree (element.h) keeps what lives on between
// builds. Widgets are handed around as WidgetRef, a shared pointer to an immutable widget, which any
// widget value converts to implicitly:
//
//     WidgetRef build(BuildContext& context) const override {
//         return Padding({.padding = EdgeInsets::all(16), .child = Text("Tidewink", {.fontSize = 14})});
//     }

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace tw::ui {

class Element;
class StateBase;
// What build() gets: the element of the widget being built, the widget's place in the tree.
using BuildContext = Element;

// Tells siblings apart across rebuilds: an element, and its state, is kept when the new widget
// has the same type and the same key as the old one.
struct Key {
    std::string value;
    bool operator==(const Key&) const = default;
};

class Widget {
public:
    explicit Widget(std::optional<Key> key = std::nullopt) : key_(std::move(key)) {}
    virtual ~Widget() = default;

    const std::optional<Key>& key() const { return key_; }
    // The framework calls this once per element; the element then holds the widget.
    virtual std::unique_ptr<Element> createElement() const = 0;

    // Whether an element showing `oldWidget` may show `newWidget` instead (same type, same key).
    static bool canUpdate(const Widget& oldWidget, const Widget& newWidget);

protected:
    Widget(const Widget&) = default;
    Widget(Widget&&) = default;

private:
    std::optional<Key> key_;
};

// A shared, immutable widget; null is "no widget".
class WidgetRef {
public:
    WidgetRef() = default;
    WidgetRef(std::nullptr_t) {}
    WidgetRef(std::shared_ptr<const Widget> widget) : widget_(std::move(widget)) {}
    template <typename W>
    requires std::derived_from<std::decay_t<W>, Widget> WidgetRef(W&& widget)
        : widget_(std::make_shared<std::decay_t<W>>(std::forward<W>(widget))) {}

    const Widget* get() const { return widget_.get(); }
    const Widget& operator*() const { return *widget_; }
    const Widget* operator->() const { return widget_.get(); }
    explicit operator bool() const { return widget_ != nullptr; }
    bool operator==(const WidgetRef& other) const { return widget_ == other.widget_; }

private:
    std::shared_ptr<const Widget> widget_;
};

using WidgetList = std::vector<WidgetRef>;

// A widget made of other widgets, from its own fields alone.
class StatelessWidget : public Widget {
public:
    using Widget::Widget;
    virtual WidgetRef build(BuildContext& context) const = 0;
    std::unique_ptr<Element> createElement() const override;
};

// A widget whose element keeps a State object across rebuilds (see State).
class StatefulWidget : public Widget {
public:
    using Widget::Widget;
    virtual std::unique_ptr<StateBase> createState() const = 0;
    std::unique_ptr<Element> createElement() const override;
};

// Builds with a function; for the context of a place in the tree.
class Builder : public StatelessWidget {
public:
    explicit Builder(std::function<WidgetRef(BuildContext&)> builder) : builder_(std::move(builder)) {}
    WidgetRef build(BuildContext& context) const override { return builder_(context); }

private:
    std::function<WidgetRef(BuildContext&)> builder_;
};

// Gives a subtree a key, so that it keeps its elements and states among changing siblings.
class KeyedSubtree : public StatelessWidget {
public:
    KeyedSubtree(Key key, WidgetRef child) : StatelessWidget(std::move(key)), child_(std::move(child)) {}
    WidgetRef build(BuildContext&) const override { return child_; }

private:
    WidgetRef child_;
};

// Makes a shared widget from constructor arguments: make<HomeView>(Key{"home"}, onPair).
template <typename W, typename... Args>
WidgetRef make(Args&&... args) {
    return WidgetRef(std::shared_ptr<const Widget>(std::make_shared<const W>(std::forward<Args>(args)...)));
}

} // namespace tw::ui
