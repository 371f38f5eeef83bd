#pragma once

#include <array>

namespace tw::theme::detail {

// The first half of running CAM16 backwards: from the achromatic response p2, the chroma term t and
// the hue (as its eccentricity factor p1, sine and cosine) to the adapted cone responses. Shared by
// the model's inverse and the HCT solver, which repeats it for each Newton step.
inline std::array<double, 3> adaptedResponses(double p2, double t, double p1, double hSin, double hCos) {
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    return {(460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0, (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
            (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0};
}

} // namespace tw::theme::detail
