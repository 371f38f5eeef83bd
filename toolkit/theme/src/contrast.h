#pragma once

// Contrast ratios between tones, as WCAG defines them on relative luminance: (Y₁ + 5) / (Y₂ + 5)
// with Y on a 0..100 scale, so the ratio runs from 1 to 21.
namespace tw::theme::contrast {

double ratioOfTones(double toneA, double toneB);

// The tone lighter (or darker) than `tone` that reaches `ratio`, slightly past it so that rounding
// to sRGB cannot fall short; -1 when none within 0..100 does.
double lighter(double tone, double ratio);
double darker(double tone, double ratio);

// As above, but white (or black) when the ratio cannot be reached: the best that exists.
double lighterUnsafe(double tone, double ratio);
double darkerUnsafe(double tone, double ratio);

} // namespace tw::theme::contrast
