/*
 * Provides two vertical scrolling widgets driven by a ScrollController's offset.
 * SingleChildScrollView lays its child out at unbounded height inside a clipping viewport and
 * shifts it up by the offset. ListView's viewport builds only the rows that fall in view: it asks
 * its element for each row during layout and estimates unmeasured rows from the average measured
 * height. Both states share ScrollStateBase, which adopts the widget's controller or makes one,
 * schedules a frame when the offset changes, and wraps the viewport in a Listener for the wheel
 * and the scroll bar. Each layout reports view and content heights through applyExtents, which
 * pulls the offset back into range, so a jump past the end is corrected at the next layout.
 */
#include "tw/ui/scroll.h"

#include "tw/ui/basic.h"
#include "tw/ui/binding.h"
#include "tw/ui/gestures.h"
#include "tw/ui/render_object_widget.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace tw::ui {

void ScrollController::jumpTo(double offset) {
    // Only the lower end is clamped here; the scrolling widget clamps the upper one at its layout.
    offset = std::max(0.0, offset);
    // An unchanged offset returns without notifying, so repeated jumps to the same spot schedule
    // no frame; a wheel turned further at either end is one such case.
    if (offset == offset_)
        return;
    offset_ = offset;
    notifyListeners();
}

// Called by the viewports during layout. A negative maxScrollExtent, from content shorter than the
// view, becomes 0. The offset is clamped into [0, maxExtent] without notifying listeners, because
// the layout that called this goes on to read the clamped offset. For example, content shrinking
// from 500 to 300 in a 200-high view moves an offset of 250 to 100.
void ScrollController::applyExtents(double viewport, double maxScrollExtent) {
    viewport_ = viewport;
    maxExtent_ = std::max(0.0, maxScrollExtent);
    offset_ = std::clamp(offset_, 0.0, maxExtent_);
}

namespace {

// The scroll bar: a thin rounded thumb at the right edge while the content is taller than the
// view; it can be dragged, and a press on its track pages.
constexpr double kThumbThickness = 6, kThumbMargin = 2, kThumbMinLength = 24;

// Gives the thumb's rect inside a view of the given size, or nothing when there is nothing to
// scroll. The track is the view height less a margin at each end. The thumb's length is the
// visible share of the content scaled to the track, at least kThumbMinLength. Its top moves from
// the upper margin to the track's end as the offset goes from 0 to maxScroll.
std::optional<Rect> scrollbarThumb(Size view, double offset, double maxScroll) {
    if (maxScroll <= 0 || view.height <= 0)
        return std::nullopt;
    const double track = view.height - 2 * kThumbMargin;
    const double length = std::clamp(track * view.height / (view.height + maxScroll), kThumbMinLength, track);
    // For example, a 200-high view over 300 of scroll has a track of 196 and a thumb length of
    // 196*200/500 = 78.4. At offset 150 the top is 2 + (196 - 78.4) * 0.5 = 60.8, and the thumb's
    // left edge sits 8 in from the right.
    const double top = kThumbMargin + (track - length) * std::clamp(offset / maxScroll, 0.0, 1.0);
    return Rect{view.width - kThumbMargin - kThumbThickness, top, kThumbThickness, length};
}

// Scrolling changes only where things are, so it asks for a frame and rebuilds nothing.
class ScrollStateBase {
protected:
    void attach(const std::shared_ptr<ScrollController>& given) {
        // Without a controller from the widget the state owns a private one, so the viewport and
        // the input handlers always have a controller to read.
        controller_ = given ? given : std::make_shared<ScrollController>();
        // The listener id is kept so that detach removes exactly this listener from a controller
        // that other code may share.
        listener_ = controller_->addListener([] { WidgetsBinding::ensureInitialized().scheduleFrame(); });
    }
    void detach() {
        // The listener goes before the reference does, so a caller's controller that outlives this
        // state no longer schedules frames for it.
        if (controller_)
            controller_->removeListener(listener_);
        controller_.reset();
    }
    void follow(const std::shared_ptr<ScrollController>& given) {
        // Only a different non-null controller replaces the current one. A widget that drops its
        // controller keeps using the one already attached, and the same pointer changes nothing.
        if (given && given != controller_) {
            detach();
            attach(given);
        }
    }
    // The wheel, and the scroll bar's thumb and track, over `child` (the viewport).
    WidgetRef scrollInput(WidgetRef child) const {
        // The handlers hold the controller weakly, so they never keep it alive and do nothing once
        // it is gone. dragY is the state's single shared cell, so handlers from every build see
        // the same drag; NaN in it means no thumb drag is in progress.
        std::weak_ptr<ScrollController> weak = controller_;
        std::shared_ptr<double> dragY = dragY_;
        PointerHandlers handlers;
        // Returns whether the wheel event was used: false when there is no scroll extent or no
        // vertical movement. The upper bound is applied here and jumpTo applies the lower one, so
        // the offset stays within [0, max].
        handlers.onPointerWheel = [weak](const PointerEvent& e) {
            auto c = weak.lock();
            if (!c || c->maxScrollExtent() <= 0 || e.wheelDy == 0)
                return false;
            c->jumpTo(std::min(c->offset() + e.wheelDy, c->maxScrollExtent()));
            return true;
        };
        handlers.onPointerDown = [weak, dragY](const PointerEvent& e) {
            auto c = weak.lock();
            if (!c || !e.target)
                return;
            const Size view = e.target->size();
            const auto thumb = scrollbarThumb(view, c->offset(), c->maxScrollExtent());
            // A press is ignored when no thumb is shown, or when it lands left of the thumb's
            // column, measured from the thumb's left edge minus one margin.
            if (!thumb || e.localPosition.dx < thumb->left - kThumbMargin)
                return;
            // A press on the thumb starts a drag from that y. A press on the track above or below
            // pages one view height toward it. For example, in a 200-high view at offset 150, a
            // press above the thumb jumps to -50, which jumpTo turns into 0.
            if (e.localPosition.dy >= thumb->top && e.localPosition.dy < thumb->bottom())
                *dragY = e.localPosition.dy;
            else
                c->jumpTo(
                    std::min(c->maxScrollExtent(),
                             c->offset() + (e.localPosition.dy < thumb->top ? -view.height : view.height)));
        };
        handlers.onPointerMove = [weak, dragY](const PointerEvent& e) {
            auto c = weak.lock();
            // Moves apply only between a press on the thumb and the pointer's release or cancel.
            if (!c || std::isnan(*dragY) || !e.target)
                return;
            const Size view = e.target->size();
            const auto thumb = scrollbarThumb(view, c->offset(), c->maxScrollExtent());
            // travel is how far the thumb's top can move, and pointer movement is scaled by
            // maxScroll / travel. With 300 of scroll and 117.6 of travel, a move of 10 scrolls
            // about 25.5. A thumb filling the track gives no travel and no scroll. dragY then
            // follows the pointer, so each move applies only its own delta.
            const double travel = thumb ? view.height - 2 * kThumbMargin - thumb->height : 0;
            if (travel > 0)
                c->jumpTo(std::min(c->maxScrollExtent(), c->offset() + (e.localPosition.dy - *dragY) *
                                                                           c->maxScrollExtent() / travel));
            *dragY = e.localPosition.dy;
        };
        handlers.onPointerUp = [dragY](const PointerEvent&) {
            *dragY = NAN;
        };
        handlers.onPointerCancel = handlers.onPointerUp;
        return Listener({.handlers = std::move(handlers), .opaque = true, .child = std::move(child)});
    }

    std::shared_ptr<ScrollController> controller_;
    Listenable::ListenerId listener_ = 0;
    std::shared_ptr<double> dragY_ = std::make_shared<double>(NAN); // where a thumb drag is, if one is
};

// Clips its content, which it scrolls, and draws the scroll bar over it.
class RenderViewport : public RenderBox {
public:
    // Set through updateRenderObject, which createRenderObject calls at once, so it is in place
    // before the first layout or paint; paint and the subclasses use it unchecked.
    std::shared_ptr<ScrollController> controller;

    void paint(PaintContext& context, Offset offset) const override {
        const Rect view = Rect::fromOffsetSize(offset, size_);
        // The clip keeps children, which sit up to the offset above the view, inside the view's
        // rect. The thumb is painted after them so it lies on top, and restore drops the clip.
        context.pushClipRect(view);
        paintChildren(context, offset);
        if (auto thumb = scrollbarThumb(size_, controller->offset(), controller->maxScrollExtent()))
            context.fillRoundedRect(
                {offset.dx + thumb->left, offset.dy + thumb->top, thumb->width, thumb->height},
                BorderRadius::circular(kThumbThickness / 2), kScrollbarColor);
        context.restore();
    }

    static constexpr Color kScrollbarColor = 0x66000000;

protected:
    // The view itself takes hits across its whole rect, including parts no content covers.
    bool hitTestSelf(Offset) const override { return true; }
};

// [SECTION] The scrolling column

class RenderScrollViewport : public RenderViewport {
protected:
    void performLayout() override {
        RenderBox* c = child();
        // Without a child the viewport takes its smallest allowed size and reports no scroll
        // extents.
        if (!c) {
            size_ = constraints_.smallest();
            return;
        }
        // The child keeps the view's width range but gets unbounded height, so it lays out at its
        // full natural height.
        c->layout({constraints_.minWidth, constraints_.maxWidth, 0, kInfinity});
        size_ = constraints_.constrain(c->size());
        // The overflow is the scroll extent: a 500-high child in a 200-high view gives 300, and a
        // shorter child gives 0. The child is then placed at minus the clamped offset.
        controller->applyExtents(size_.height, c->size().height - size_.height);
        c->setOffset({0, -controller->offset()});
    }
};

class ScrollViewport : public SingleChildRenderObjectWidget {
public:
    ScrollViewport(std::shared_ptr<ScrollController> controller, WidgetRef child)
        : SingleChildRenderObjectWidget(std::move(child)), controller_(std::move(controller)) {}
    // updateRenderObject runs here as well, so a new box starts with its controller.
    std::unique_ptr<RenderBox> createRenderObject(BuildContext& context) const override {
        auto box = std::make_unique<RenderScrollViewport>();
        updateRenderObject(context, *box);
        return box;
    }
    void updateRenderObject(BuildContext&, RenderBox& box) const override {
        static_cast<RenderScrollViewport&>(box).controller = controller_;
    }

private:
    std::shared_ptr<ScrollController> controller_;
};

class SingleChildScrollViewState : public State<SingleChildScrollView>, ScrollStateBase {
public:
    void initState() override { attach(widget().props().controller); }
    void didUpdateWidget(const SingleChildScrollView&) override { follow(widget().props().controller); }
    void dispose() override { detach(); }
    WidgetRef build(BuildContext&) override {
        const auto& p = widget().props();
        // The padding sits inside the scrolled content, so it scrolls with the child and adds to
        // the scroll extent.
        return scrollInput(ScrollViewport(controller_, Padding({p.padding, p.child})));
    }
};

// [SECTION] The lazy list

class ListChildManager {
public:
    // Implemented by the list's element; the list render object uses it to create and release rows
    // while it lays out.
    virtual ~ListChildManager() = default;
    virtual int childCount() const = 0;
    // Returns a box for the row at index, building or rebuilding its widget as needed; the list
    // then lays it out and positions it.
    virtual RenderBox* buildChild(int index) = 0;
    // first and last are inclusive; last is first - 1 when no row was built.
    virtual void keepOnly(int first, int last) = 0;
};

class RenderListViewport : public RenderViewport {
public:
    // Set by the element each time its children are updated. Layout asks it for the row count, for
    // each visible row and to keep the final range.
    ListChildManager* manager = nullptr;
    EdgeInsets padding;

protected:
    void performLayout() override {
        // The list fills the largest size allowed rather than sizing to its rows.
        size_ = constraints_.biggest();
        const int count = manager ? manager->childCount() : 0;
        // resize keeps the measured heights of rows that still exist, drops those past a shorter
        // count, and marks new rows unmeasured with NaN.
        extents_.resize(static_cast<size_t>(count), NAN);
        const double height = size_.height;
        // Every row gets exactly the padded width and unbounded height.
        const double rowWidth = std::max(0.0, size_.width - padding.horizontal());
        const BoxConstraints rowConstraints{rowWidth, rowWidth, 0, kInfinity};
        double offset = controller->offset();
        int first = 0, last = -1;
        // Runs up to three passes. A pass that finds the offset beyond the new maximum lowers it
        // and lays out again, because rows measured in that pass change the estimates. After the
        // third pass the loop stops regardless.
        for (int pass = 0; pass < 3; ++pass) {
            // Taken from heights measured in earlier passes and layouts; rows skipped above the
            // view are estimated by it.
            average_ = averageExtent();
            double position = padding.top;
            int i = 0;
            // Rows above the view are skipped by their heights; with none known yet, build from the top.
            for (double e; i < count && !std::isnan(e = extentOf(i)) && position + e <= offset; ++i)
                position += e;
            // A row is skipped only if it ends at or above the offset. For example, at offset 100
            // with rows 40 high, rows 0 and 1 end at 40 and 80 and row 2 ends at 120, so first is
            // 2.
            first = i;
            // Rows are built while their top lies above the view's bottom. Row 2 above is placed
            // at 80 - 100 = -20, partly above the view and clipped.
            while (i < count && position < offset + height) {
                RenderBox* box = manager->buildChild(i);
                box->layout(rowConstraints);
                extents_[static_cast<size_t>(i)] = box->size().height;
                box->setOffset({padding.left, position - offset});
                position += box->size().height;
                ++i;
            }
            last = i - 1;
            average_ = averageExtent();
            // Total content height is both paddings plus measured rows plus the average for each
            // unmeasured row; while nothing is measured, unmeasured rows add nothing. For example,
            // 100 rows averaging 40 with no padding give 4000, so a 400-high view can scroll 3600.
            double total = padding.vertical();
            for (int k = 0; k < count; ++k)
                if (const double e = extentOf(k); !std::isnan(e))
                    total += e;
            const double maxScroll = std::max(0.0, total - height);
            controller->applyExtents(height, maxScroll);
            if (offset <= maxScroll)
                break;
            offset = maxScroll; // scrolled past the end (the list got shorter): lay out again
        }
        // Rows built in an earlier pass or layout but outside the final pass's range are released
        // here.
        manager->keepOnly(first, last);
    }

private:
    // A row's height as last laid out, else the average of those known; NaN while none is.
    double extentOf(int index) const {
        const double known = extents_[static_cast<size_t>(index)];
        return std::isnan(known) ? average_ : known;
    }

    double averageExtent() const {
        double sum = 0;
        int n = 0;
        for (double e : extents_)
            if (!std::isnan(e)) {
                sum += e;
                ++n;
            }
        return n > 0 ? sum / n : NAN;
    }

    std::vector<double> extents_;
    double average_ = NAN; // of the known extents, taken at the start and end of each pass
};

class ListViewport : public RenderObjectWidget {
public:
    ListViewport(ListView::Props props, std::shared_ptr<ScrollController> controller)
        : props_(std::move(props)), controller_(std::move(controller)) {}
    const ListView::Props& props() const { return props_; }

    // n items with a separator builder give 2n - 1 children, with a separator between each pair of
    // items; a negative count counts as 0.
    int childCount() const {
        const int n = std::max(0, props_.itemCount);
        return props_.separatorBuilder && n > 0 ? 2 * n - 1 : n;
    }
    WidgetRef childFor(BuildContext& context, int index) const {
        if (!props_.separatorBuilder)
            return props_.itemBuilder(context, index);
        // Even indexes are items and odd ones separators, both halved. With 3 items, index 3 is
        // separator 1, between items 1 and 2, and index 4 is item 2.
        return index % 2 == 0 ? props_.itemBuilder(context, index / 2)
                              : props_.separatorBuilder(context, index / 2);
    }

    // Defined after ListViewportElement, which it creates.
    std::unique_ptr<Element> createElement() const override;
    std::unique_ptr<RenderBox> createRenderObject(BuildContext& context) const override {
        auto box = std::make_unique<RenderListViewport>();
        updateRenderObject(context, *box);
        return box;
    }
    void updateRenderObject(BuildContext&, RenderBox& box) const override {
        auto& list = static_cast<RenderListViewport&>(box);
        list.controller = controller_;
        list.padding = props_.padding;
    }

private:
    ListView::Props props_;
    std::shared_ptr<ScrollController> controller_;
};

// Builds rows while the list lays out; a new widget (the screen rebuilt) has every row built
// anew when it is next laid out.
class ListViewportElement final : public RenderObjectElement, public ListChildManager {
public:
    void visitChildren(const std::function<void(Element&)>& visitor) const override {
        // children_ is ordered by index, so rows are visited top to bottom.
        for (const auto& [index, child] : children_)
            visitor(*child.element);
    }

    int childCount() const override { return viewport().childCount(); }

    RenderBox* buildChild(int index) override {
        // operator[] makes an empty slot for a new index. A slot is rebuilt only when it is empty
        // or was built for an earlier widget, so each row is rebuilt at most once per widget
        // update and is reused across passes and frames.
        Child& slot = children_[index];
        if (!slot.element || slot.generation != generation_) {
            slot.element = updateChild(std::move(slot.element), viewport().childFor(*this, index));
            slot.generation = generation_;
            owner().flushRenderChildren();
        }
        // A row whose update yields no element loses its slot and gets the shared placeholder.
        if (!slot.element) {
            children_.erase(index);
            return placeholder();
        }
        RenderBox* box = slot.element->findRenderObject();
        return box ? box : placeholder();
    }

    void keepOnly(int first, int last) override {
        bool changed = false;
        for (auto it = children_.begin(); it != children_.end();) {
            // Releases every row outside [first, last]. For example, with rows 0 to 9 held and a
            // range of 2 to 8, rows 0, 1 and 9 are unmounted.
            if (it->first < first || it->first > last) {
                if (it->second.element)
                    it->second.element->unmount();
                it = children_.erase(it);
                changed = true;
            } else {
                ++it;
            }
        }
        // Render children are re-synced only when a row was dropped.
        if (changed)
            syncRenderChildren();
    }

    void syncRenderChildren() override {
        // The render object's children follow row order; rows without a render object are left
        // out.
        std::vector<RenderBox*> boxes;
        for (const auto& [index, child] : children_)
            if (child.element)
                if (RenderBox* box = child.element->findRenderObject())
                    boxes.push_back(box);
        renderObject().setChildren(std::move(boxes));
    }

protected:
    void updateChildren() override {
        // Bumping the generation marks every held row as stale, so buildChild rebuilds it from the
        // new widget the first time it is asked for.
        ++generation_;
        auto& list = static_cast<RenderListViewport&>(renderObject());
        // The render object learns its manager here, before the layout that this update schedules.
        list.manager = this;
        // Heights measured before stay as estimates until their rows are laid out again, so the
        // scroll position keeps its rows.
        // Rows past the new end go at once; the others are rebuilt at the next layout.
        const int count = childCount();
        for (auto it = children_.begin(); it != children_.end();) {
            if (it->first >= count) {
                it->second.element->unmount();
                it = children_.erase(it);
            } else {
                ++it;
            }
        }
        // A frame is requested so that layout runs and rebuilds the stale rows.
        WidgetsBinding::ensureInitialized().scheduleFrame();
    }

    void unmountChildren() override {
        for (auto& [index, child] : children_)
            if (child.element)
                child.element->unmount();
        children_.clear();
    }

private:
    struct Child {
        std::unique_ptr<Element> element;
        // The element generation this row was last built for.
        uint64_t generation = 0;
    };
    const ListViewport& viewport() const { return static_cast<const ListViewport&>(widget()); }
    // A row whose builder gave no widget takes no room.
    RenderBox* placeholder() {
        if (!empty_)
            empty_ = std::make_unique<RenderBox>();
        return empty_.get();
    }

    // Holds only rows built by the last layout, keyed by index and kept in index order.
    std::map<int, Child> children_;
    uint64_t generation_ = 0;
    // One box, made on first need, stands in for every empty row.
    std::unique_ptr<RenderBox> empty_;
};

std::unique_ptr<Element> ListViewport::createElement() const {
    return std::make_unique<ListViewportElement>();
}

class ListViewState : public State<ListView>, ScrollStateBase {
public:
    void initState() override { attach(widget().props().controller); }
    void didUpdateWidget(const ListView&) override { follow(widget().props().controller); }
    void dispose() override { detach(); }
    WidgetRef build(BuildContext&) override {
        // Each build hands the current props and the attached controller to a new viewport widget.
        return scrollInput(ListViewport(widget().props(), controller_));
    }
};

} // namespace

std::unique_ptr<StateBase> SingleChildScrollView::createState() const {
    return std::make_unique<SingleChildScrollViewState>();
}

ListView ListView::builder(int itemCount, IndexedWidgetBuilder itemBuilder,
                           std::shared_ptr<ScrollController> controller) {
    // Without a separator builder the list has exactly itemCount children.
    return ListView({itemCount, std::move(itemBuilder), nullptr, std::move(controller), {}});
}

ListView ListView::separated(int itemCount, IndexedWidgetBuilder itemBuilder,
                             IndexedWidgetBuilder separatorBuilder,
                             std::shared_ptr<ScrollController> controller) {
    return ListView(
        {itemCount, std::move(itemBuilder), std::move(separatorBuilder), std::move(controller), {}});
}

std::unique_ptr<StateBase> ListView::createState() const {
    return std::make_unique<ListViewState>();
}

} // namespace tw::ui
