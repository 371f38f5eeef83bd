/*
 * Checks that withOpacity rewrites only the alpha byte, and that component colour sets built from
 * a seeded light scheme take their colours directly from scheme roles. Disabled states use
 * onSurface at fixed alphas. A few type-scale values are also checked.
 */
#include "tw/theme/components.h"
#include "tw/theme/type_scale.h"

#include <gtest/gtest.h>

namespace {

using namespace tw::theme;

// Keeps only the RGB bytes, so that an expected alpha can be ORed in.
constexpr Argb rgbOf(Argb argb) {
    return argb & 0x00FFFFFFu;
}

TEST(Opacity, ReplacesAlphaWithTheRoundedFraction) {
    // Alpha is the fraction of 255, rounded: 0.12 × 255 = 30.6 → 31 = 0x1F, and 0.38 × 255 = 96.9
    // → 97 = 0x61. The input alpha is ignored, and an opacity of 2.0 ends at 0xFF.
    EXPECT_EQ(withOpacity(0xFF123456, 0.12), 0x1F123456u);
    EXPECT_EQ(withOpacity(0xFF123456, 0.38), 0x61123456u);
    EXPECT_EQ(withOpacity(0x80123456, 1.0), 0xFF123456u);
    EXPECT_EQ(withOpacity(0xFF123456, 0.0), 0x00123456u);
    EXPECT_EQ(withOpacity(0xFF123456, 2.0), 0xFF123456u);
}

TEST(Components, TakeTheirRolesFromTheScheme) {
    const ColorScheme s = ColorScheme::fromSeed(0xFFE53935, Brightness::light);

    const FilledButtonColors button = FilledButtonColors::from(s);
    EXPECT_EQ(button.container, s.primary);
    EXPECT_EQ(button.label, s.onPrimary);
    // Disabled parts reuse onSurface's RGB at alpha 0x1F (12%) for containers and outlines, and at
    // 0x61 (38%) for labels, text and icons.
    EXPECT_EQ(button.disabledContainer, 0x1F000000u | rgbOf(s.onSurface));
    EXPECT_EQ(button.disabledLabel, 0x61000000u | rgbOf(s.onSurface));
    // State layers are onPrimary at alpha 0x14, then 0x1A twice: about 8% and 10% of 255.
    EXPECT_EQ(button.stateLayers,
              (StateLayers{0x14000000u | rgbOf(s.onPrimary), 0x1A000000u | rgbOf(s.onPrimary),
                           0x1A000000u | rgbOf(s.onPrimary)}));

    const IconButtonColors icon = IconButtonColors::from(s);
    EXPECT_EQ(icon.icon, s.onSurfaceVariant);
    EXPECT_EQ(icon.disabledIcon, 0x61000000u | rgbOf(s.onSurface));
    EXPECT_EQ(icon.stateLayers, StateLayers::of(s.onSurfaceVariant));

    const OutlinedTextFieldColors field = OutlinedTextFieldColors::from(s);
    EXPECT_EQ(field.outline, s.outline);
    EXPECT_EQ(field.focusedOutline, s.primary);
    EXPECT_EQ(field.focusedOutlineWidth, 2.0);
    EXPECT_EQ(field.outlineWidth, 1.0);
    EXPECT_EQ(field.disabledOutline, 0x1F000000u | rgbOf(s.onSurface));
    EXPECT_EQ(field.disabledText, 0x61000000u | rgbOf(s.onSurface));
    EXPECT_EQ(field.text, s.onSurface);
    EXPECT_EQ(field.hint, s.onSurfaceVariant);
    EXPECT_EQ(field.errorOutline, s.error);
    EXPECT_EQ(field.errorFocusedOutline, s.error);
    EXPECT_EQ(field.errorText, s.error);
    EXPECT_EQ(field.caret, s.primary);

    EXPECT_EQ(ProgressIndicatorColors::from(s).indicator, s.primary);
    EXPECT_EQ(TooltipColors::from(s).container, s.inverseSurface);
    EXPECT_EQ(TooltipColors::from(s).text, s.inverseOnSurface);
}

TEST(TypeScale, Material3Defaults) {
    EXPECT_EQ(material3TypeScale.bodyMedium, (TextStyle{14, 20, 0.25, 400}));
    EXPECT_EQ(material3TypeScale.labelLarge, (TextStyle{14, 20, 0.1, 500}));
    EXPECT_EQ(material3TypeScale.bodySmall, (TextStyle{12, 16, 0.4, 400}));
    EXPECT_EQ(material3TypeScale.displayLarge, (TextStyle{57, 64, -0.25, 400}));
    EXPECT_EQ(material3TypeScale.labelSmall, (TextStyle{11, 16, 0.5, 500}));
}

} // namespace
