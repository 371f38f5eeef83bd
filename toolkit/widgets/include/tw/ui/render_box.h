#pragma once

// The render tree: boxes that lay out under constraints (a parent gives its child min and max
// sizes, the child picks its size, the parent places it), paint into the display list and answer
// hit tests. Each box belongs to the element of its widget; a parent box only points at its
// children, in paint order.

#include "tw/ui/geometry.h"
#include "tw/ui/paint_context.h"
#include "tw/ui/pointer_event.h"

#include <memory>
#include <vector>

namespace tw::ui {

class RenderBox {
public:
    RenderBox() = default;
    virtual ~RenderBox();
    RenderBox(const RenderBox&) = delete;
    RenderBox& operator=(const RenderBox&) = delete;

    // Lays the box out under `constraints`; afterwards size() holds its size.
    void layout(const BoxConstraints& constraints);
    const BoxConstraints& constraints() const { return constraints_; }
    Size size() const { return size_; }

    // Where the parent placed this box, relative to the parent's top left.
    Offset offset() const { return offset_; }
    void setOffset(Offset offset) { offset_ = offset; }
    RenderBox* parent() const { return parent_; }
    // This box's top left in the view.
    Offset globalOffset() const;
    Rect globalRect() const { return Rect::fromOffsetSize(globalOffset(), size_); }

    // Paints the box with its top left at `offset` (view coordinates).
    virtual void paint(PaintContext& context, Offset offset) const;
    // Adds the boxes under `position` (local) to `result`, innermost first; true when this box is hit.
    virtual bool hitTest(HitTestResult& result, Offset position);
    // A pointer event that hit this box (or, for down-up sequences, hit it at the down).
    virtual void handleEvent(const PointerEvent& event) { (void)event; }

    const std::vector<RenderBox*>& children() const { return children_; }
    RenderBox* child() const { return children_.empty() ? nullptr : children_.front(); }
    virtual void setChildren(std::vector<RenderBox*> children);
    // Forgets a child that is going away.
    void dropChild(RenderBox* child);

    // A token that expires with this box, for those who keep a box across frames (hover, gestures).
    std::weak_ptr<void> lifetimeToken();

protected:
    // Sets size_ (within constraints_) and lays out and places the children. The default is a
    // proxy: the child gets the same constraints and the box takes its size.
    virtual void performLayout();
    // Whether a point inside the box counts as a hit on the box itself, beside its children.
    virtual bool hitTestSelf(Offset position) const {
        (void)position;
        return false;
    }
    void paintChildren(PaintContext& context, Offset offset) const;

    Size size_;
    BoxConstraints constraints_;

private:
    Offset offset_;
    RenderBox* parent_ = nullptr;
    std::vector<RenderBox*> children_;
    std::shared_ptr<char> lifetime_;
};

} // namespace tw::ui
