#pragma once

// Vertical scrolling: a scroll controller (the offset, shared with whoever wants to move it), a
// scrolling column for content of any height, and a list that builds only the rows in view.
// Both scroll by the mouse wheel and clip their content.

#include "tw/ui/change_notifier.h"
#include "tw/ui/geometry.h"
#include "tw/ui/state.h"

#include <functional>
#include <memory>

namespace tw::ui {

// The scroll offset of one scrolling widget, in logical pixels from the top. The widget clamps it
// to [0, maxScrollExtent] at each layout.
class ScrollController : public ChangeNotifier {
public:
    double offset() const { return offset_; }
    double maxScrollExtent() const { return maxExtent_; }
    double viewportExtent() const { return viewport_; }
    void jumpTo(double offset);

    // The scrolling widget reports its extents after each layout; the offset is clamped to them.
    void applyExtents(double viewport, double maxScrollExtent);

private:
    double offset_ = 0;
    double maxExtent_ = 0;
    double viewport_ = 0;
};

// A column of content taller than its box, scrolled vertically.
class SingleChildScrollView : public StatefulWidget {
public:
    struct Props {
        std::shared_ptr<ScrollController> controller; // null: one of its own
        EdgeInsets padding;
        WidgetRef child;
    };
    explicit SingleChildScrollView(Props props) : props_(std::move(props)) {}
    const Props& props() const { return props_; }
    std::unique_ptr<StateBase> createState() const override;

private:
    Props props_;
};

using IndexedWidgetBuilder = std::function<WidgetRef(BuildContext& context, int index)>;

// A vertical list whose rows are built on demand as they scroll into view, and dropped as they
// leave it, so a long list costs only the rows on screen. Rows are as wide as the list and as
// tall as they are; rows not yet built count at the average height of those that were.
class ListView : public StatefulWidget {
public:
    struct Props {
        int itemCount = 0;
        IndexedWidgetBuilder itemBuilder;
        // With a separator builder, a separator stands between each two neighbouring rows: n rows,
        // n - 1 separators, none before the first or after the last.
        IndexedWidgetBuilder separatorBuilder;
        std::shared_ptr<ScrollController> controller;
        EdgeInsets padding;
    };
    static ListView builder(int itemCount, IndexedWidgetBuilder itemBuilder,
                            std::shared_ptr<ScrollController> controller = nullptr);
    static ListView separated(int itemCount, IndexedWidgetBuilder itemBuilder,
                              IndexedWidgetBuilder separatorBuilder,
                              std::shared_ptr<ScrollController> controller = nullptr);

    explicit ListView(Props props) : props_(std::move(props)) {}
    const Props& props() const { return props_; }
    std::unique_ptr<StateBase> createState() const override;

private:
    Props props_;
};

} // namespace tw::ui
