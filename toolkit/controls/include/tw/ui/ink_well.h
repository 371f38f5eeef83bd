#pragma once

#include "tw/ui/geometry.h"
#include "tw/ui/state.h"

#include <functional>
#include <optional>

namespace tw::ui {

// A pressable area with the ink reaction, inside its rounded shape: a highlight while the pointer
// hovers, and a splash that spreads from the press point and fades when the press ends. Without
// onTap it is inert: no reaction, no taps.
class InkWell : public StatefulWidget {
public:
    struct Props {
        std::function<void()> onTap;
        BorderRadius borderRadius;
        std::optional<Color> overlayColor; // the content colour the state layers are made of
        bool circle = false;               // a circular shape inside the box instead
        WidgetRef child;
    };
    explicit InkWell(Props props) : props_(std::move(props)) {}
    const Props& props() const { return props_; }
    std::unique_ptr<StateBase> createState() const override;

private:
    Props props_;
};

} // namespace tw::ui
