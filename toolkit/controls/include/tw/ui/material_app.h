#pragma once

#include "tw/ui/theme.h"

#include <string>

namespace tw::ui {

// The application shell: the theme, left-to-right text in the theme's font family and colours,
// an overlay for floating things, and the home screen. The title names the application; this
// toolkit shows it nowhere itself (the window's title belongs to the host).
class MaterialApp : public StatelessWidget {
public:
    struct Props {
        std::string title;
        ThemeData theme;
        WidgetRef home;
    };
    explicit MaterialApp(Props props) : props_(std::move(props)) {}
    const Props& props() const { return props_; }
    WidgetRef build(BuildContext& context) const override;

private:
    Props props_;
};

} // namespace tw::ui
