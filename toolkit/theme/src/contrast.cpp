/*
 * Computes WCAG contrast ratios between L* tones, and finds the tone lighter or darker than a
 * given one that meets a target ratio. Each search solves the ratio formula for Y directly, checks
 * it, converts back to L* and steps past by a margin. The unsafe variants turn a failed search
 * into white or black.
 */
#include "contrast.h"

#include "tw/theme/color_math.h"

#include <algorithm>
#include <cmath>

namespace tw::theme::contrast {

namespace {

// The order of the arguments does not matter: the larger Y goes on top, so the result is at least
// 1. For example, Y 100 against Y 0 gives 105 / 5 = 21.
double ratioOfYs(double y1, double y2) {
    const double lighterY = std::max(y1, y2);
    const double darkerY = std::min(y1, y2);
    return (lighterY + 5.0) / (darkerY + 5.0);
}

// Ratios are reached only to within this, since Y is solved for, not searched.
constexpr double tolerance = 0.04;
// How far past the exact tone the answer goes.
constexpr double margin = 0.4;

} // namespace

double ratioOfTones(double toneA, double toneB) {
    return ratioOfYs(yFromLstar(std::clamp(toneA, 0.0, 100.0)), yFromLstar(std::clamp(toneB, 0.0, 100.0)));
}

double lighter(double tone, double ratio) {
    if (tone < 0.0 || tone > 100.0) {
        return -1.0;
    }
    const double darkY = yFromLstar(tone);
    // Solves ratio = (lightY + 5) / (darkY + 5) for lightY: darkY 20 and ratio 3 give 3 × 25 − 5 =
    // 70.
    const double lightY = ratio * (darkY + 5.0) - 5.0;
    const double realContrast = ratioOfYs(lightY, darkY);
    if (realContrast < ratio && std::abs(realContrast - ratio) > tolerance) {
        return -1.0;
    }
    const double answer = lstarFromY(lightY) + margin;
    return answer < 0.0 || answer > 100.0 ? -1.0 : answer;
}

double darker(double tone, double ratio) {
    if (tone < 0.0 || tone > 100.0) {
        return -1.0;
    }
    const double lightY = yFromLstar(tone);
    const double darkY = (lightY + 5.0) / ratio - 5.0;
    const double realContrast = ratioOfYs(lightY, darkY);
    if (realContrast < ratio && std::abs(realContrast - ratio) > tolerance) {
        return -1.0;
    }
    const double answer = lstarFromY(darkY) - margin;
    return answer < 0.0 || answer > 100.0 ? -1.0 : answer;
}

double lighterUnsafe(double tone, double ratio) {
    const double safe = lighter(tone, ratio);
    // A result of -1 means no tone reaches the ratio, so white, the lightest tone, is returned
    // instead.
    return safe < 0.0 ? 100.0 : safe;
}

double darkerUnsafe(double tone, double ratio) {
    const double safe = darker(tone, ratio);
    return safe < 0.0 ? 0.0 : safe;
}

} // namespace tw::theme::contrast
