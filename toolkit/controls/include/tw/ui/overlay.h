#pragma once

// A layer above the app's screens for things that float (tooltips). The application shell puts one
// at the root; Overlay::of(context) finds it.

#include "tw/ui/state.h"

#include <functional>
#include <memory>
#include <vector>

namespace tw::ui {

class OverlayState;

class OverlayEntry {
public:
    explicit OverlayEntry(std::function<WidgetRef(BuildContext&)> builder) : builder_(std::move(builder)) {}
    // Takes the entry off its overlay (if on one).
    void remove();
    // Has the entry built again.
    void markNeedsBuild();
    bool mounted() const { return overlay_ != nullptr; }

private:
    friend class OverlayState;
    std::function<WidgetRef(BuildContext&)> builder_;
    OverlayState* overlay_ = nullptr;
};

class Overlay : public StatefulWidget {
public:
    explicit Overlay(WidgetRef child) : child_(std::move(child)) {}
    const WidgetRef& child() const { return child_; }
    std::unique_ptr<StateBase> createState() const override;
    // The nearest overlay's state, or null.
    static OverlayState* of(BuildContext& context);

private:
    WidgetRef child_;
};

class OverlayState : public State<Overlay> {
public:
    void insert(std::shared_ptr<OverlayEntry> entry);
    void remove(OverlayEntry* entry);
    void dispose() override;
    WidgetRef build(BuildContext& context) override;

private:
    std::vector<std::shared_ptr<OverlayEntry>> entries_;
};

} // namespace tw::ui
