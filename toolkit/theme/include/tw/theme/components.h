#pragma once

#include "tw/theme/color_scheme.h"

// The Material 3 colours of the controls the screens use, derived from a scheme. Plain values:
// the widgets pick the one that matches their state. A state layer is an overlay painted over the
// control (inside its shape) while it is hovered, focused or pressed; when states coincide the
// strongest wins: pressed, then focused, then hovered.
namespace tw::theme {

// Opacities of the Material 3 interaction states and of disabled controls.
namespace opacity {
inline constexpr double hover = 0.08;
inline constexpr double focus = 0.10;
inline constexpr double pressed = 0.10;
inline constexpr double disabledContent = 0.38;
inline constexpr double disabledContainer = 0.12;
} // namespace opacity

// A control's content colour at each state-layer opacity.
struct StateLayers {
    Argb hovered = 0;
    Argb focused = 0;
    Argb pressed = 0;

    static StateLayers of(Argb content);
    bool operator==(const StateLayers&) const = default;
};

// The filled button: the highest-emphasis button, an accent-coloured container with its label.
struct FilledButtonColors {
    Argb container = 0;
    Argb label = 0; // also its icon
    Argb disabledContainer = 0;
    Argb disabledLabel = 0;
    StateLayers stateLayers; // drawn over the container

    static FilledButtonColors from(const ColorScheme& scheme);
};

// The standard icon button: a bare glyph, no container until a state layer shows.
struct IconButtonColors {
    Argb icon = 0;
    Argb disabledIcon = 0;
    StateLayers stateLayers;

    static IconButtonColors from(const ColorScheme& scheme);
};

// The outlined text field. Its error colours apply while the field shows an error.
struct OutlinedTextFieldColors {
    Argb outline = 0;
    Argb hoveredOutline = 0;
    Argb focusedOutline = 0;
    Argb disabledOutline = 0;
    Argb errorOutline = 0;
    Argb errorHoveredOutline = 0;
    Argb errorFocusedOutline = 0;

    Argb text = 0;
    Argb disabledText = 0;
    Argb hint = 0;
    Argb disabledHint = 0;
    Argb caret = 0;
    Argb errorCaret = 0;
    Argb selection = 0;
    Argb errorText = 0; // a message shown with the field

    // Logical pixels: the focused outline is thicker, whether in error or not.
    double outlineWidth = 1.0;
    double focusedOutlineWidth = 2.0;

    static OutlinedTextFieldColors from(const ColorScheme& scheme);
};

// Circular and linear progress indicators.
struct ProgressIndicatorColors {
    Argb indicator = 0;

    static ProgressIndicatorColors from(const ColorScheme& scheme);
};

// The plain tooltip: a small dark (in light schemes) label.
struct TooltipColors {
    Argb container = 0;
    Argb text = 0;

    static TooltipColors from(const ColorScheme& scheme);
};

} // namespace tw::theme
