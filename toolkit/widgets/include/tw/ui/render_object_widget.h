#pragma once

// Widgets that draw: each has a render box (render_box.h), made once by its element and updated
// from every new widget. Their elements keep the render tree in step with the element tree.

#include "tw/ui/element.h"
#include "tw/ui/render_box.h"

namespace tw::ui {

class RenderObjectWidget : public Widget {
public:
    using Widget::Widget;
    virtual std::unique_ptr<RenderBox> createRenderObject(BuildContext& context) const = 0;
    virtual void updateRenderObject(BuildContext& context, RenderBox& renderObject) const {
        (void)context;
        (void)renderObject;
    }
};

// A render object widget with no children.
class LeafRenderObjectWidget : public RenderObjectWidget {
public:
    using RenderObjectWidget::RenderObjectWidget;
    std::unique_ptr<Element> createElement() const override;
};

class SingleChildRenderObjectWidget : public RenderObjectWidget {
public:
    explicit SingleChildRenderObjectWidget(WidgetRef child, std::optional<Key> key = std::nullopt)
        : RenderObjectWidget(std::move(key)), child_(std::move(child)) {}
    const WidgetRef& child() const { return child_; }
    std::unique_ptr<Element> createElement() const override;

private:
    WidgetRef child_;
};

class MultiChildRenderObjectWidget : public RenderObjectWidget {
public:
    explicit MultiChildRenderObjectWidget(WidgetList children, std::optional<Key> key = std::nullopt)
        : RenderObjectWidget(std::move(key)), children_(std::move(children)) {}
    const WidgetList& children() const { return children_; }
    std::unique_ptr<Element> createElement() const override;

private:
    WidgetList children_;
};

class RenderObjectElement : public Element {
public:
    ~RenderObjectElement() override;
    RenderBox* findRenderObject() const override { return renderObject_.get(); }
    RenderBox& renderObject() const { return *renderObject_; }
    void update(const WidgetRef& newWidget) override;

    // Sets the render box's children from the child elements' render boxes, in order. The build
    // owner calls it after a build pass for every element whose render children changed.
    virtual void syncRenderChildren();
    void markRenderChildrenDirty();

protected:
    void firstBuild() override;
    void willUnmount() override;
    // Builds the children for the current widget.
    virtual void updateChildren() = 0;

    std::unique_ptr<RenderBox> renderObject_;
};

class LeafRenderObjectElement final : public RenderObjectElement {
public:
    void visitChildren(const std::function<void(Element&)>&) const override {}

protected:
    void updateChildren() override {}
    void unmountChildren() override {}
};

class SingleChildRenderObjectElement final : public RenderObjectElement {
public:
    void visitChildren(const std::function<void(Element&)>& visitor) const override;

protected:
    void updateChildren() override;
    void unmountChildren() override;

private:
    std::unique_ptr<Element> child_;
};

class MultiChildRenderObjectElement final : public RenderObjectElement {
public:
    void visitChildren(const std::function<void(Element&)>& visitor) const override;

protected:
    void updateChildren() override;
    void unmountChildren() override;

private:
    std::vector<std::unique_ptr<Element>> children_;
};

} // namespace tw::ui
