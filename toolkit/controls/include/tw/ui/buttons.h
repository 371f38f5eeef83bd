#pragma once

// The buttons of the screens: the filled button (the theme's accent container with its label,
// or a label with an icon before it) and the icon button (a bare glyph, optionally with a tooltip).

#include "tw/ui/text.h"

#include <chrono>
#include <functional>
#include <optional>

namespace tw::ui {

class FilledButton : public StatelessWidget {
public:
    struct Props {
        std::function<void()> onPressed; // none: disabled
        WidgetRef child;
        std::optional<double> borderRadius; // default: fully rounded ends
        std::optional<Color> backgroundColor;
        std::optional<Color> foregroundColor;
        std::optional<EdgeInsets> padding;
    };
    explicit FilledButton(Props props) : props_(std::move(props)) {}
    // The icon, a gap of 8, then the label.
    static FilledButton icon(Props props, WidgetRef icon, WidgetRef label);
    bool enabled() const { return static_cast<bool>(props_.onPressed); }
    WidgetRef build(BuildContext& context) const override;

private:
    Props props_;
    bool withIcon_ = false;
};

class IconButton : public StatelessWidget {
public:
    struct Props {
        IconData icon;
        std::function<void()> onPressed; // none: disabled
        std::string tooltip;             // empty: none
        double iconSize = 24;
        std::optional<Color> color;
    };
    explicit IconButton(Props props) : props_(std::move(props)) {}
    WidgetRef build(BuildContext& context) const override;

private:
    Props props_;
};

// Shows `message` in a small label under (or, without room, above) its child after the pointer
// has rested on it for half a second; it goes when the pointer leaves or presses.
class Tooltip : public StatefulWidget {
public:
    struct Props {
        std::string message;
        WidgetRef child;
    };
    explicit Tooltip(Props props) : props_(std::move(props)) {}
    const Props& props() const { return props_; }
    std::unique_ptr<StateBase> createState() const override;
    static constexpr std::chrono::milliseconds waitDuration{500};

private:
    Props props_;
};

// The busy indicator: an arc that turns and grows and shrinks, for as long as it is shown.
class CircularProgressIndicator : public StatefulWidget {
public:
    struct Props {
        std::optional<Color> color;
        double strokeWidth = 4;
        double size = 36; // when the parent leaves the size open
    };
    explicit CircularProgressIndicator(Props props) : props_(props) {}
    CircularProgressIndicator() = default;
    const Props& props() const { return props_; }
    std::unique_ptr<StateBase> createState() const override;

private:
    Props props_;
};

} // namespace tw::ui
