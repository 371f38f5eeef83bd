/*
 * Converts between sRGB, CIE XYZ and L* for D65, with linear light and Y on 0..100. xyzFromArgb
 * linearises each channel and applies the sRGB-to-XYZ matrix; argbFromXyz applies the inverse
 * matrix, then rounds and clamps each channel separately. Input alpha is ignored and output is
 * always opaque. The L* functions use the CIELAB f with its linear segment near black, so very
 * dark values do not go through a cube root.
 */
#include "tw/theme/color_math.h"

#include <algorithm>
#include <cmath>

namespace tw::theme {

namespace {

constexpr double srgbToXyz[3][3] = {
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
};

constexpr double xyzToSrgb[3][3] = {
    {3.2413774792388685, -1.5376652402851851, -0.49885366846268053},
    {-0.9691452513005321, 1.8758853451067872, 0.04156585616912061},
    {0.05562093689691305, -0.20395524564742123, 1.0571799111220335},
};

// Below epsilon the Lab function is linear, with slope kappa.
constexpr double labEpsilon = 216.0 / 24389.0;
constexpr double labKappa = 24389.0 / 27.0;

double labF(double t) {
    return t > labEpsilon ? std::cbrt(t) : (labKappa * t + 16.0) / 116.0;
}

double labInvF(double ft) {
    const double ft3 = ft * ft * ft;
    return ft3 > labEpsilon ? ft3 : (116.0 * ft - 16.0) / labKappa;
}

} // namespace

Argb withOpacity(Argb argb, double opacity) {
    // Rounds opacity × 255 half up. For example, 0.08 gives floor(20.9) = 20, and 0.38 gives 97;
    // opacities outside 0..1 are clamped first.
    const int alpha = static_cast<int>(std::floor(std::clamp(opacity, 0.0, 1.0) * 255.0 + 0.5));
    return (argb & 0x00FFFFFFu) | (static_cast<Argb>(alpha) << 24);
}

double linearized(int channel) {
    const double normalized = channel / 255.0;
    // Dark channels use the linear segment of the sRGB curve; for example, channel 10 (about
    // 0.039) stays on the linear side.
    if (normalized <= 0.040449936) {
        return normalized / 12.92 * 100.0;
    }
    return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

int delinearized(double linear) {
    const double normalized = linear / 100.0;
    // The sRGB encoding; linear 100 encodes to 1.0, which becomes 255, and anything above clamps
    // there.
    const double encoded =
        normalized <= 0.0031308 ? normalized * 12.92 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    // Rounds half up, as the reference values were made.
    return std::clamp(static_cast<int>(std::floor(encoded * 255.0 + 0.5)), 0, 255);
}

std::array<double, 3> xyzFromArgb(Argb argb) {
    const double r = linearized(redOf(argb));
    const double g = linearized(greenOf(argb));
    const double b = linearized(blueOf(argb));
    std::array<double, 3> xyz{};
    for (int row = 0; row < 3; ++row) {
        // Row 1 is Y, so white (255, 255, 255) gives Y = 100 × (0.2126 + 0.7152 + 0.0722) = 100.
        xyz[row] = r * srgbToXyz[row][0] + g * srgbToXyz[row][1] + b * srgbToXyz[row][2];
    }
    return xyz;
}

Argb argbFromXyz(double x, double y, double z) {
    int channels[3];
    for (int row = 0; row < 3; ++row) {
        channels[row] = delinearized(xyzToSrgb[row][0] * x + xyzToSrgb[row][1] * y + xyzToSrgb[row][2] * z);
    }
    return argbFromRgb(channels[0], channels[1], channels[2]);
}

double lstarFromY(double y) {
    // Y = 100 gives L* = 100, and Y ≈ 18.42 gives L* ≈ 50.
    return 116.0 * labF(y / 100.0) - 16.0;
}

double yFromLstar(double lstar) {
    return 100.0 * labInvF((lstar + 16.0) / 116.0);
}

double lstarFromArgb(Argb argb) {
    return lstarFromY(xyzFromArgb(argb)[1]);
}

Argb argbFromLstar(double lstar) {
    // The grey channel comes from delinearising Y; L* 50 gives Y ≈ 18.42, which encodes to channel
    // 119.
    const int component = delinearized(yFromLstar(lstar));
    return argbFromRgb(component, component, component);
}

double sanitizeDegrees(double degrees) {
    // fmod keeps the sign of its input, so -30 becomes 330 after the correction, and 720 becomes
    // 0.
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0) {
        degrees += 360.0;
    }
    return degrees;
}

} // namespace tw::theme
