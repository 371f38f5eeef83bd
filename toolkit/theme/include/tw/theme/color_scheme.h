#pragma once

#include "tw/theme/color_math.h"
#include "tw/theme/tonal_palette.h"

namespace tw::theme {

enum class Brightness { light, dark };

// The key palettes of the "tonal spot" scheme variant, the Material 3 default for a seed colour:
// a calm primary of the seed's hue, a muted secondary, a tertiary turned 60° away, near-grey
// neutrals tinted with the seed, and a fixed red for errors. Only the seed's hue is used.
struct SchemePalettes {
    TonalPalette primary;
    TonalPalette secondary;
    TonalPalette tertiary;
    TonalPalette neutral;
    TonalPalette neutralVariant;
    TonalPalette error;

    static SchemePalettes tonalSpot(Argb seed);
};

// The Material 3 colour roles of a scheme. Each role is a tone of one of the palettes; the tones
// are the published dynamic-colour ones, adjusted where needed so that each foreground keeps its
// contrast against its background at the chosen contrast level.
struct ColorScheme {
    Brightness brightness = Brightness::light;

    Argb primary = 0;
    Argb onPrimary = 0;
    Argb primaryContainer = 0;
    Argb onPrimaryContainer = 0;
    Argb inversePrimary = 0;

    Argb secondary = 0;
    Argb onSecondary = 0;
    Argb secondaryContainer = 0;
    Argb onSecondaryContainer = 0;

    Argb tertiary = 0;
    Argb onTertiary = 0;
    Argb tertiaryContainer = 0;
    Argb onTertiaryContainer = 0;

    Argb error = 0;
    Argb onError = 0;
    Argb errorContainer = 0;
    Argb onErrorContainer = 0;

    Argb surface = 0;
    Argb onSurface = 0;
    Argb surfaceVariant = 0;
    Argb onSurfaceVariant = 0;
    Argb surfaceDim = 0;
    Argb surfaceBright = 0;
    Argb surfaceContainerLowest = 0;
    Argb surfaceContainerLow = 0;
    Argb surfaceContainer = 0;
    Argb surfaceContainerHigh = 0;
    Argb surfaceContainerHighest = 0;

    Argb outline = 0;
    Argb outlineVariant = 0;
    Argb shadow = 0;
    Argb scrim = 0;
    Argb inverseSurface = 0;
    Argb inverseOnSurface = 0;
    Argb surfaceTint = 0;

    // The tonal-spot scheme of a seed colour. contrastLevel runs from -1 (reduced) over 0 (standard)
    // to 1 (high).
    static ColorScheme fromSeed(Argb seed, Brightness brightness, double contrastLevel = 0.0);

    bool operator==(const ColorScheme&) const = default;
};

} // namespace tw::theme
