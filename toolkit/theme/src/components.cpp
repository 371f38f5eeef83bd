/*
 * Maps a ColorScheme onto the colours of Material controls; each function only reads scheme roles.
 * Disabled and state-layer colours come from withOpacity, which keeps a role's RGB and replaces
 * its alpha.
 */
#include "tw/theme/components.h"

namespace tw::theme {

// The alphas are 20 for hover and 26 for focus and pressed. Since focus and pressed share 0.10,
// those two layers are the same colour.
StateLayers StateLayers::of(Argb content) {
    return {withOpacity(content, opacity::hover), withOpacity(content, opacity::focus),
            withOpacity(content, opacity::pressed)};
}

FilledButtonColors FilledButtonColors::from(const ColorScheme& scheme) {
    // The values must follow FilledButtonColors' field order: container, label, disabledContainer,
    // disabledLabel, stateLayers.
    return {
        scheme.primary,
        scheme.onPrimary,
        withOpacity(scheme.onSurface, opacity::disabledContainer),
        withOpacity(scheme.onSurface, opacity::disabledContent),
        StateLayers::of(scheme.onPrimary),
    };
}

IconButtonColors IconButtonColors::from(const ColorScheme& scheme) {
    return {
        scheme.onSurfaceVariant,
        withOpacity(scheme.onSurface, opacity::disabledContent),
        StateLayers::of(scheme.onSurfaceVariant),
    };
}

OutlinedTextFieldColors OutlinedTextFieldColors::from(const ColorScheme& scheme) {
    OutlinedTextFieldColors c;
    c.outline = scheme.outline;
    c.hoveredOutline = scheme.onSurface;
    c.focusedOutline = scheme.primary;
    c.disabledOutline = withOpacity(scheme.onSurface, opacity::disabledContainer);
    c.errorOutline = scheme.error;
    // Hovering a field in error switches its outline to onErrorContainer, while focus keeps error.
    c.errorHoveredOutline = scheme.onErrorContainer;
    c.errorFocusedOutline = scheme.error;
    c.text = scheme.onSurface;
    c.disabledText = withOpacity(scheme.onSurface, opacity::disabledContent);
    c.hint = scheme.onSurfaceVariant;
    c.disabledHint = withOpacity(scheme.onSurface, opacity::disabledContent);
    c.caret = scheme.primary;
    c.errorCaret = scheme.error;
    // A 40 % selection gives alpha floor(102.5) = 102.
    c.selection = withOpacity(scheme.primary, 0.40);
    c.errorText = scheme.error;
    return c;
}

ProgressIndicatorColors ProgressIndicatorColors::from(const ColorScheme& scheme) {
    return {scheme.primary};
}

TooltipColors TooltipColors::from(const ColorScheme& scheme) {
    // The tooltip takes the inverse surface roles, so it contrasts with the scheme's own surface.
    return {scheme.inverseSurface, scheme.inverseOnSurface};
}

} // namespace tw::theme
