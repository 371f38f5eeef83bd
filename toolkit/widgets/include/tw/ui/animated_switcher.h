#pragma once

#include "tw/ui/state.h"

#include <chrono>

namespace tw::ui {

// Shows one child and cross-fades when it is replaced by a child of another type or key: the
// outgoing child fades out while the incoming one fades in, linearly over `duration`, both
// stacked and centred; the outgoing one is removed when it has faded. A new child with the same
// type and key only updates the shown one: no fade. The first child shows at once.
class AnimatedSwitcher : public StatefulWidget {
public:
    struct Props {
        std::chrono::microseconds duration = std::chrono::milliseconds(200);
        WidgetRef child;
    };
    explicit AnimatedSwitcher(Props props) : props_(std::move(props)) {}
    const Props& props() const { return props_; }
    std::unique_ptr<StateBase> createState() const override;

private:
    Props props_;
};

} // namespace tw::ui
