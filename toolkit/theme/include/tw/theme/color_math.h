#pragma once

#include <array>
#include <cstdint>

// The colour arithmetic under HCT: sRGB transfer functions, CIE XYZ and L*, all for the D65 white
// point. Linear RGB and Y are on a 0..100 scale, like the published colour science they follow.
namespace tw::theme {

// 0xAARRGGBB, the colour format of the whole toolkit.
using Argb = std::uint32_t;

constexpr int alphaOf(Argb argb) {
    return static_cast<int>((argb >> 24) & 0xFF);
}
constexpr int redOf(Argb argb) {
    return static_cast<int>((argb >> 16) & 0xFF);
}
constexpr int greenOf(Argb argb) {
    return static_cast<int>((argb >> 8) & 0xFF);
}
constexpr int blueOf(Argb argb) {
    return static_cast<int>(argb & 0xFF);
}

// An opaque colour from channels in 0..255.
constexpr Argb argbFromRgb(int red, int green, int blue) {
    return 0xFF000000u | (static_cast<Argb>(red & 0xFF) << 16) | (static_cast<Argb>(green & 0xFF) << 8) |
           static_cast<Argb>(blue & 0xFF);
}

// The colour with its alpha replaced by `opacity` (0..1) of full: how a role is used "at 12 %".
Argb withOpacity(Argb argb, double opacity);

// An sRGB channel (0..255) to linear light (0..100), and back with rounding and clamping.
double linearized(int channel);
int delinearized(double linear);

std::array<double, 3> xyzFromArgb(Argb argb);
Argb argbFromXyz(double x, double y, double z);

// L* from Y (0..100) and back; L* is the HCT tone.
double lstarFromY(double y);
double yFromLstar(double lstar);
double lstarFromArgb(Argb argb);
// The grey of that L*.
Argb argbFromLstar(double lstar);

// Angles brought into [0, 360).
double sanitizeDegrees(double degrees);

// D65, the white the standard viewing conditions adapt to.
inline constexpr std::array<double, 3> whitePointD65{95.047, 100.0, 108.883};

} // namespace tw::theme
