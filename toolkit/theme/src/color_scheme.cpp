/*
 * Builds colour schemes from a seed. tonalSpot makes six tonal palettes from the seed's HCT hue
 * alone. fromSeed passes them, with the brightness and contrast level, to dynamic::Scheme, then
 * reads each ColorScheme role through dynamic::argbOf. The tone choices and contrast adjustments
 * are made in that dynamic-colour code, not here. Seeds with the same hue therefore give equal
 * schemes.
 */
#include "tw/theme/color_scheme.h"

#include "dynamic_color.h"
#include "tw/theme/hct.h"

namespace tw::theme {

SchemePalettes SchemePalettes::tonalSpot(Argb seed) {
    // Only the hue is kept; the seed's chroma and tone do not affect any palette.
    const double hue = Hct::fromArgb(seed).hue();
    // The values must follow SchemePalettes' field order: primary (chroma 36), secondary (16),
    // tertiary (hue + 60, chroma 24), neutral (6), neutralVariant (8), then error.
    return SchemePalettes{
        TonalPalette(hue, 36.0),
        TonalPalette(hue, 16.0),
        TonalPalette(sanitizeDegrees(hue + 60.0), 24.0),
        TonalPalette(hue, 6.0),
        TonalPalette(hue, 8.0),
        // Errors look the same whatever the seed.
        TonalPalette(25.0, 84.0),
    };
}

ColorScheme ColorScheme::fromSeed(Argb seed, Brightness brightness, double contrastLevel) {
    using dynamic::Role;
    // The scheme takes dark mode as a bool and the contrast level unchanged.
    const dynamic::Scheme scheme{SchemePalettes::tonalSpot(seed), brightness == Brightness::dark,
                                 contrastLevel};
    // Each call resolves one role against the same scheme, which the lambda captures by reference.
    const auto role = [&](Role r) {
        return dynamic::argbOf(r, scheme);
    };

    // Fields start at 0 and each one is assigned below. A role added to ColorScheme but not
    // assigned here stays 0, and the defaulted operator== still compares it.
    ColorScheme s;
    s.brightness = brightness;
    s.primary = role(Role::primary);
    s.onPrimary = role(Role::onPrimary);
    s.primaryContainer = role(Role::primaryContainer);
    s.onPrimaryContainer = role(Role::onPrimaryContainer);
    s.inversePrimary = role(Role::inversePrimary);
    s.secondary = role(Role::secondary);
    s.onSecondary = role(Role::onSecondary);
    s.secondaryContainer = role(Role::secondaryContainer);
    s.onSecondaryContainer = role(Role::onSecondaryContainer);
    s.tertiary = role(Role::tertiary);
    s.onTertiary = role(Role::onTertiary);
    s.tertiaryContainer = role(Role::tertiaryContainer);
    s.onTertiaryContainer = role(Role::onTertiaryContainer);
    s.error = role(Role::error);
    s.onError = role(Role::onError);
    s.errorContainer = role(Role::errorContainer);
    s.onErrorContainer = role(Role::onErrorContainer);
    s.surface = role(Role::surface);
    s.onSurface = role(Role::onSurface);
    s.surfaceVariant = role(Role::surfaceVariant);
    s.onSurfaceVariant = role(Role::onSurfaceVariant);
    s.surfaceDim = role(Role::surfaceDim);
    s.surfaceBright = role(Role::surfaceBright);
    s.surfaceContainerLowest = role(Role::surfaceContainerLowest);
    s.surfaceContainerLow = role(Role::surfaceContainerLow);
    s.surfaceContainer = role(Role::surfaceContainer);
    s.surfaceContainerHigh = role(Role::surfaceContainerHigh);
    s.surfaceContainerHighest = role(Role::surfaceContainerHighest);
    s.outline = role(Role::outline);
    s.outlineVariant = role(Role::outlineVariant);
    s.shadow = role(Role::shadow);
    s.scrim = role(Role::scrim);
    s.inverseSurface = role(Role::inverseSurface);
    s.inverseOnSurface = role(Role::inverseOnSurface);
    s.surfaceTint = role(Role::surfaceTint);
    return s;
}

} // namespace tw::theme
