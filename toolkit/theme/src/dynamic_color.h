#pragma once

#include "tw/theme/color_scheme.h"

// The rules that turn a scheme's palettes into its colour roles: each role's palette, its tone in
// light and dark, the role it stands on and the contrast it needs there, and the pairs of roles
// (an accent and its container) whose tones must stay apart.
namespace tw::theme::dynamic {

enum class Role {
    primary,
    onPrimary,
    primaryContainer,
    onPrimaryContainer,
    inversePrimary,
    secondary,
    onSecondary,
    secondaryContainer,
    onSecondaryContainer,
    tertiary,
    onTertiary,
    tertiaryContainer,
    onTertiaryContainer,
    error,
    onError,
    errorContainer,
    onErrorContainer,
    surface,
    onSurface,
    surfaceVariant,
    onSurfaceVariant,
    surfaceDim,
    surfaceBright,
    surfaceContainerLowest,
    surfaceContainerLow,
    surfaceContainer,
    surfaceContainerHigh,
    surfaceContainerHighest,
    outline,
    outlineVariant,
    shadow,
    scrim,
    inverseSurface,
    inverseOnSurface,
    surfaceTint,
};

struct Scheme {
    SchemePalettes palettes;
    bool isDark;
    double contrastLevel;
};

// The role's tone after every contrast adjustment, and its colour.
double toneOf(Role role, const Scheme& scheme);
Argb argbOf(Role role, const Scheme& scheme);

} // namespace tw::theme::dynamic
