#pragma once

#include "tw/ui/widget.h"

#include <functional>
#include <memory>

namespace tw::ui {

class StatefulElement;

// The mutable part of a StatefulWidget, kept by its element for as long as the element lives.
//
// Lifecycle: created by createState() when the widget is first placed; initState() once, before
// the first build(); didUpdateWidget() whenever a new widget of the same type and key replaces the
// old one (then build() follows); dispose() once, when the element is removed for good. After
// dispose() the element lets go of the state; mounted() is false from dispose() on.
//
// States are held by shared pointer, so asynchronous work that outlives the element can keep its
// state readable: `auto alive = keepAlive(this);` at the top of a coroutine member, and then
// `if (!mounted()) co_return;` after each wait.
class StateBase : public std::enable_shared_from_this<StateBase> {
public:
    virtual ~StateBase() = default;

    virtual void initState() {}
    virtual void dispose() {}
    virtual WidgetRef build(BuildContext& context) = 0;

    // Runs `change` at once, then has the widget rebuilt in the next frame. Calling it after
    // dispose() is a programming error (std::logic_error).
    void setState(const std::function<void()>& change = {});

    bool mounted() const { return element_ != nullptr; }
    BuildContext& context() const;

    template <typename S>
    std::shared_ptr<S> keepAlive(S* self) {
        return std::shared_ptr<S>(shared_from_this(), self);
    }

protected:
    const StatefulWidget& widgetBase() const;

private:
    friend class StatefulElement;
    virtual void didUpdateWidgetBase(const StatefulWidget& oldWidget) = 0;

    StatefulElement* element_ = nullptr;
};

// The state of a widget of type W: widget() is the current configuration.
template <typename W>
class State : public StateBase {
public:
    const W& widget() const { return static_cast<const W&>(widgetBase()); }

protected:
    // The widget was replaced by one of the same type and key; widget() is already the new one.
    virtual void didUpdateWidget(const W& oldWidget) { (void)oldWidget; }

private:
    void didUpdateWidgetBase(const StatefulWidget& oldWidget) final {
        didUpdateWidget(static_cast<const W&>(oldWidget));
    }
};

} // namespace tw::ui
