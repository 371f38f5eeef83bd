#pragma once

// The Material 3 type scale: the default sizes of text where a screen gives none. Sizes and line
// heights in logical pixels, letter spacing in logical pixels, weight on the CSS 100..900 scale.
namespace tw::theme {

struct TextStyle {
    double fontSize;
    double lineHeight;
    double letterSpacing;
    int fontWeight;

    constexpr bool operator==(const TextStyle&) const = default;
};

struct TypeScale {
    TextStyle displayLarge;
    TextStyle displayMedium;
    TextStyle displaySmall;
    TextStyle headlineLarge;
    TextStyle headlineMedium;
    TextStyle headlineSmall;
    TextStyle titleLarge;
    TextStyle titleMedium;
    TextStyle titleSmall;
    TextStyle bodyLarge;  // text field input
    TextStyle bodyMedium; // plain text
    TextStyle bodySmall;  // tooltips
    TextStyle labelLarge; // button labels
    TextStyle labelMedium;
    TextStyle labelSmall;
};

inline constexpr TypeScale material3TypeScale{
    {57, 64, -0.25, 400}, {45, 52, 0, 400},   {36, 44, 0, 400},    {32, 40, 0, 400},   {28, 36, 0, 400},
    {24, 32, 0, 400},     {22, 28, 0, 400},   {16, 24, 0.15, 500}, {14, 20, 0.1, 500}, {16, 24, 0.5, 400},
    {14, 20, 0.25, 400},  {12, 16, 0.4, 400}, {14, 20, 0.1, 500},  {12, 16, 0.5, 500}, {11, 16, 0.5, 500},
};

} // namespace tw::theme
