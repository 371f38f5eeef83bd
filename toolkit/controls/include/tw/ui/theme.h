#pragma once

// The Material 3 theme of the controls: the colour scheme (toolkit/theme), the font family of all
// text, and the type scale; the controls read it with Theme::of(context).

#include "tw/theme/color_scheme.h"
#include "tw/theme/components.h"
#include "tw/theme/type_scale.h"
#include "tw/ui/element.h"
#include "tw/ui/text.h"

#include <string>

namespace tw::ui {

struct ThemeData {
    theme::ColorScheme colorScheme;
    std::string fontFamily = TW_TEXT_FAMILY_UI;

    // The scheme the toolkit derives from a seed colour (tonal spot), as light or dark.
    static ThemeData fromSeed(Color seed, theme::Brightness brightness = theme::Brightness::light,
                              std::string fontFamily = TW_TEXT_FAMILY_UI);

    // A type-scale style as a text style in the theme's family.
    TextStyle textStyle(const theme::TextStyle& scaled) const;
    bool operator==(const ThemeData&) const = default;
};

class Theme : public InheritedWidget {
public:
    Theme(ThemeData data, WidgetRef child) : InheritedWidget(std::move(child)), data_(std::move(data)) {}
    const ThemeData& data() const { return data_; }
    bool updateShouldNotify(const InheritedWidget& old) const override {
        return !(static_cast<const Theme&>(old).data_ == data_);
    }
    // The theme in force; without one, the toolkit's default (the Material 3 baseline seed).
    static const ThemeData& of(BuildContext& context);

private:
    ThemeData data_;
};

} // namespace tw::ui
