/*
 * Holds two stateful widgets. ListenableBuilder rebuilds through its builder whenever its
 * listenable notifies; it moves its one subscription when given another listenable and removes it
 * at dispose. AnimatedSwitcher fades children in and out, giving each child an entry with its own
 * AnimationController. A new child fades in from 0 while the current one reverses, and an outgoing
 * entry is marked gone when its animation is dismissed, then dropped at the next build. Entries
 * are stacked centred, oldest below, each at its controller's opacity.
 */
#include "tw/ui/animated_switcher.h"
#include "tw/ui/animation.h"
#include "tw/ui/basic.h"
#include "tw/ui/listenable_builder.h"

#include <algorithm>
#include <string>

namespace tw::ui {

// [SECTION] ListenableBuilder

namespace {

class ListenableBuilderState : public State<ListenableBuilder> {
public:
    void initState() override { subscribe(); }
    void didUpdateWidget(const ListenableBuilder& old) override {
        // Listenables are compared by pointer; the same one keeps its subscription.
        if (old.props().listenable != widget().props().listenable) {
            unsubscribe(old.props().listenable);
            subscribe();
        }
    }
    void dispose() override { unsubscribe(widget().props().listenable); }
    WidgetRef build(BuildContext& context) override { return widget().props().builder(context); }

private:
    // A null listenable subscribes nothing and leaves id_ at 0.
    void subscribe() {
        if (Listenable* l = widget().props().listenable)
            id_ = l->addListener([this] { setState(); });
    }
    void unsubscribe(Listenable* l) {
        if (l && id_)
            l->removeListener(id_);
        // Cleared so that a later unsubscribe, such as at dispose, removes nothing twice.
        id_ = 0;
    }
    Listenable::ListenerId id_ = 0;
};

} // namespace

std::unique_ptr<StateBase> ListenableBuilder::createState() const {
    return std::make_unique<ListenableBuilderState>();
}

// [SECTION] AnimatedSwitcher

namespace {

class AnimatedSwitcherState : public State<AnimatedSwitcher> {
public:
    void initState() override {
        if (widget().props().child)
            addEntry(widget().props().child, 1.0);
    }

    void didUpdateWidget(const AnimatedSwitcher&) override {
        const WidgetRef& child = widget().props().child;
        // The current entry is the newest one, unless that one is already fading out.
        Entry* current = entries_.empty() || entries_.back()->outgoing ? nullptr : entries_.back().get();
        // A widget that can update the current one replaces it in place, with no animation.
        if (current && child && Widget::canUpdate(*current->widget, *child)) {
            current->widget = child;
            return;
        }
        if (!current && !child)
            return;
        // For example, when showing A and then B, A reverses from its value while B runs forward
        // from 0. A switch to C before that ends reverses B in turn, and A keeps fading.
        if (current) {
            current->outgoing = true;
            current->controller->reverse();
        }
        if (child)
            addEntry(child, 0.0)->controller->forward();
    }

    void dispose() override { entries_.clear(); }

    WidgetRef build(BuildContext&) override {
        std::erase_if(entries_, [](const auto& e) { return e->gone; });
        WidgetList children;
        for (const auto& e : entries_)
            children.push_back(KeyedSubtree(Key{"switcher-" + std::to_string(e->serial)},
                                            Opacity({e->controller->value(), e->widget})));
        return Stack({.alignment = Alignment::center(), .children = std::move(children)});
    }

private:
    struct Entry {
        WidgetRef widget;
        std::unique_ptr<AnimationController> controller;
        uint64_t serial = 0;
        bool outgoing = false;
        bool gone = false;
    };

    // Returns the entry, which entries_ still owns. It lives on the heap, so the raw pointer stays
    // valid when the vector grows. The first child starts at 1.0 and shows without fading.
    Entry* addEntry(WidgetRef child, double value) {
        auto entry = std::make_unique<Entry>();
        entry->widget = std::move(child);
        entry->serial = nextSerial_++;
        entry->controller = std::make_unique<AnimationController>(widget().props().duration, value);
        Entry* raw = entry.get();
        // Every tick rebuilds, which updates the opacity.
        raw->controller->addListener([this] { setState(); });
        raw->controller->onStatus = [this, raw](AnimationStatus status) {
            // Removed in the next build, not here: the controller is still ticking.
            if (status == AnimationStatus::dismissed && raw->outgoing)
                setState([raw] { raw->gone = true; });
        };
        entries_.push_back(std::move(entry));
        return raw;
    }

    std::vector<std::unique_ptr<Entry>> entries_;
    uint64_t nextSerial_ = 1;
};

} // namespace

std::unique_ptr<StateBase> AnimatedSwitcher::createState() const {
    return std::make_unique<AnimatedSwitcherState>();
}

} // namespace tw::ui
