/*
 * Implements the base render box, a node with non-owning parent and child pointers, a size, and an
 * offset relative to its parent. layout stores constraints and runs performLayout. Painting and
 * hit testing recurse through children, adding each child's offset. setChildren, dropChild and the
 * destructor keep parent and child pointers consistent on both sides.
 */
#include "tw/ui/render_box.h"

#include <algorithm>

namespace tw::ui {

RenderBox::~RenderBox() {
    // Children are orphaned and the parent drops this box, so neither side keeps a dangling
    // pointer.
    for (RenderBox* c : children_)
        if (c->parent_ == this)
            c->parent_ = nullptr;
    if (parent_)
        parent_->dropChild(this);
}

void RenderBox::layout(const BoxConstraints& constraints) {
    constraints_ = constraints;
    performLayout();
}

void RenderBox::performLayout() {
    if (RenderBox* c = child()) {
        // The child gets the same constraints at offset zero, and the resulting size is clamped
        // back into them. With no child, the box takes the smallest allowed size.
        c->layout(constraints_);
        c->setOffset({});
        size_ = constraints_.constrain(c->size());
    } else {
        size_ = constraints_.smallest();
    }
}

Offset RenderBox::globalOffset() const {
    Offset total;
    for (const RenderBox* b = this; b; b = b->parent_)
        total = total + b->offset_;
    return total;
}

void RenderBox::paint(PaintContext& context, Offset offset) const {
    paintChildren(context, offset);
}

void RenderBox::paintChildren(PaintContext& context, Offset offset) const {
    for (const RenderBox* c : children_)
        c->paint(context, offset + c->offset_);
}

bool RenderBox::hitTest(HitTestResult& result, Offset position) {
    if (!size_.contains(position))
        return false;
    bool hit = false;
    // Children are tried last to first, so the one painted on top wins, and the loop stops at the
    // first hit.
    for (auto it = children_.rbegin(); it != children_.rend() && !hit; ++it)
        hit = (*it)->hitTest(result, position - (*it)->offset_);
    if (hit || hitTestSelf(position)) {
        // A hit child adds itself before this box does, so entries run from deepest to outermost.
        result.add(this, position);
        return true;
    }
    return false;
}

void RenderBox::setChildren(std::vector<RenderBox*> children) {
    // Only children missing from the new list lose their parent link, and every box in the new
    // list is then pointed here.
    for (RenderBox* c : children_)
        if (c->parent_ == this && std::find(children.begin(), children.end(), c) == children.end())
            c->parent_ = nullptr;
    children_ = std::move(children);
    for (RenderBox* c : children_)
        c->parent_ = this;
}

void RenderBox::dropChild(RenderBox* child) {
    std::erase(children_, child);
    if (child->parent_ == this)
        child->parent_ = nullptr;
}

std::weak_ptr<void> RenderBox::lifetimeToken() {
    // Created on first request and owned only by this box, so the weak token expires exactly when
    // the box is destroyed.
    if (!lifetime_)
        lifetime_ = std::make_shared<char>(0);
    return lifetime_;
}

} // namespace tw::ui
