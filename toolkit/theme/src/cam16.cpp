/*
 * Implements the CAM16 colour appearance model in both directions. ViewingConditions::make
 * computes every surround-dependent factor once. standard() keeps sRGB's conditions in a
 * function-local static, so all default arguments share one instance. fromXyz maps XYZ to cone
 * responses, adapts and compresses them, then derives hue, lightness, chroma and the other
 * correlates; fromArgb converts sRGB to XYZ first. toXyz runs the same chain backwards through
 * detail::adaptedResponses, and toArgb then rounds and clamps the result to opaque sRGB. Every
 * constructor finishes through withUcs, which adds the UCS coordinates.
 */
#include "tw/theme/cam16.h"

#include "cam16_inverse.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tw::theme {

namespace {

constexpr double pi = std::numbers::pi;

// XYZ to the cone responses CAM16 adapts (its CAT16 matrix), and back.
constexpr double xyzToCam16Rgb[3][3] = {
    {0.401288, 0.650173, -0.051461},
    {-0.250268, 1.204414, 0.045854},
    {-0.002079, 0.048952, 0.953127},
};

constexpr double cam16RgbToXyz[3][3] = {
    {1.8620678, -1.0112547, 0.14918678},
    {0.38752654, 0.62144744, -0.00897398},
    {-0.01584150, -0.03412294, 1.0499644},
};

// Does not clamp: an amount outside 0..1 extrapolates.
double lerp(double start, double stop, double amount) {
    return (1.0 - amount) * start + amount * stop;
}

// Returns 0 for 0, so a zero cone response stays zero after compression.
double signum(double value) {
    return value < 0 ? -1.0 : value == 0 ? 0.0 : 1.0;
}

// The CAM16-UCS coordinates follow from lightness, colourfulness and hue.
Cam16 withUcs(double hue, double chroma, double j, double q, double m, double s) {
    const double hueRadians = hue * pi / 180.0;
    // J* = 1.7·J / (1 + 0.007·J). For example, J = 100 gives 170 / 1.7 = 100, and J = 0 gives 0.
    const double jstar = (1.0 + 100.0 * 0.007) * j / (1.0 + 0.007 * j);
    // M* compresses colourfulness logarithmically; log1p keeps small M accurate, and M = 0 gives
    // 0.
    const double mstar = 1.0 / 0.0228 * std::log1p(0.0228 * m);
    return Cam16{hue, chroma, j, q, m, s, jstar, mstar * std::cos(hueRadians), mstar * std::sin(hueRadians)};
}

} // namespace

ViewingConditions ViewingConditions::make(std::array<double, 3> whitePoint, double adaptingLuminance,
                                          double backgroundLstar, double surround,
                                          bool discountingIlluminant) {
    // A black background would make the model degenerate.
    backgroundLstar = std::max(0.1, backgroundLstar);
    const auto& m = xyzToCam16Rgb;
    // The white point's cone responses, which the adaptation gains below are scaled against.
    const double rW = whitePoint[0] * m[0][0] + whitePoint[1] * m[0][1] + whitePoint[2] * m[0][2];
    const double gW = whitePoint[0] * m[1][0] + whitePoint[1] * m[1][1] + whitePoint[2] * m[1][2];
    const double bW = whitePoint[0] * m[2][0] + whitePoint[1] * m[2][1] + whitePoint[2] * m[2][2];
    // Surround 0..2 maps f onto 0.8..1.0. The two pieces of c meet at f = 0.9, so surround 0 gives
    // c = 0.525, surround 1 gives 0.59 and surround 2 gives 0.69.
    const double f = 0.8 + surround / 10.0;
    const double c = f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
    // The degree of adaptation D. Discounting the illuminant forces full adaptation, and the clamp
    // keeps D within 0..1.
    double d =
        discountingIlluminant ? 1.0 : f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    d = std::clamp(d, 0.0, 1.0);
    const double nc = f;
    // Per-channel gains that move each white response toward 100. At D = 1 the gain is 100 / rW;
    // at D = 0 it is 1, which means no adaptation.
    const std::array<double, 3> rgbD{d * (100.0 / rW) + 1.0 - d, d * (100.0 / gW) + 1.0 - d,
                                     d * (100.0 / bW) + 1.0 - d};
    // k and FL make the model depend on the adapting luminance; fLRoot is FL to the power 0.25 and
    // is stored for the correlates.
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4F = 1.0 - k4;
    const double fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
    // n is the background's luminance relative to the white. For background L* 50, Y is about
    // 18.42, so n is about 0.184.
    const double n = yFromLstar(backgroundLstar) / whitePoint[1];
    const double z = 1.48 + std::sqrt(n);
    const double nbb = 0.725 / std::pow(n, 0.2);
    const double ncb = nbb;
    const double rgbAFactors[3] = {std::pow(fl * rgbD[0] * rW / 100.0, 0.42),
                                   std::pow(fl * rgbD[1] * gW / 100.0, 0.42),
                                   std::pow(fl * rgbD[2] * bW / 100.0, 0.42)};
    double rgbA[3];
    for (int i = 0; i < 3; ++i) {
        rgbA[i] = (400.0 * rgbAFactors[i]) / (rgbAFactors[i] + 27.13);
    }
    // The achromatic response of the white. fromXyz computes ac the same way, so the white point
    // itself comes out at J = 100.
    const double aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;
    // The values must follow ViewingConditions' field order: n, aw, nbb, ncb, c, nc, rgbD, fl,
    // fLRoot, z.
    return ViewingConditions{n, aw, nbb, ncb, c, nc, rgbD, fl, std::pow(fl, 0.25), z};
}

const ViewingConditions& ViewingConditions::standard() {
    // The adapting luminance works out to about 63.66 × 18.42 / 100, roughly 11.7 cd/m². The
    // static is initialised once, on the first call.
    static const ViewingConditions conditions =
        make(whitePointD65, (200.0 / pi) * yFromLstar(50.0) / 100.0, 50.0, 2.0, false);
    return conditions;
}

Cam16 Cam16::fromArgb(Argb argb, const ViewingConditions& vc) {
    const auto xyz = xyzFromArgb(argb);
    return fromXyz(xyz[0], xyz[1], xyz[2], vc);
}

Cam16 Cam16::fromXyz(double x, double y, double z, const ViewingConditions& vc) {
    const auto& m = xyzToCam16Rgb;
    const double rC = m[0][0] * x + m[0][1] * y + m[0][2] * z;
    const double gC = m[1][0] * x + m[1][1] * y + m[1][2] * z;
    const double bC = m[2][0] * x + m[2][1] * y + m[2][2] * z;

    // Chromatic adaptation, then the compressed cone responses.
    const double rD = vc.rgbD[0] * rC;
    const double gD = vc.rgbD[1] * gC;
    const double bD = vc.rgbD[2] * bC;
    // Compression is applied to the magnitude and the sign restored after, so negative cone
    // responses compress symmetrically instead of giving NaN from pow.
    const double rAF = std::pow(vc.fl * std::abs(rD) / 100.0, 0.42);
    const double gAF = std::pow(vc.fl * std::abs(gD) / 100.0, 0.42);
    const double bAF = std::pow(vc.fl * std::abs(bD) / 100.0, 0.42);
    const double rA = signum(rD) * 400.0 * rAF / (rAF + 27.13);
    const double gA = signum(gD) * 400.0 * gAF / (gAF + 27.13);
    const double bA = signum(bD) * 400.0 * bAF / (bAF + 27.13);

    // Opponent dimensions: redness-greenness a and yellowness-blueness b.
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    // u enters the chroma term t, and p2 is the achromatic response that lightness is built on.
    const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
    const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;

    const double atanDegrees = std::atan2(b, a) * 180.0 / pi;
    // atan2 gives angles in (-180, 180], so a negative angle is moved up by 360; for example, -90
    // becomes 270.
    const double hue = atanDegrees < 0      ? atanDegrees + 360.0
                       : atanDegrees >= 360 ? atanDegrees - 360.0
                                            : atanDegrees;

    const double ac = p2 * vc.nbb;
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    const double q = 4.0 / vc.c * std::sqrt(j / 100.0) * (vc.aw + 4.0) * vc.fLRoot;
    const double huePrime = hue < 20.14 ? hue + 360 : hue;
    const double eHue = 0.25 * (std::cos(huePrime * pi / 180.0 + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    // t grows with the opponent vector's length, hypot(a, b), and shrinks as the overall response
    // u grows.
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    // Chroma is alpha scaled by √(J/100), and toXyz divides by the same factor to recover alpha.
    const double chroma = alpha * std::sqrt(j / 100.0);
    const double colourfulness = chroma * vc.fLRoot;
    const double saturation = 50.0 * std::sqrt((alpha * vc.c) / (vc.aw + 4.0));
    return withUcs(hue, chroma, j, q, colourfulness, saturation);
}

Cam16 Cam16::fromJch(double j, double chroma, double hue, const ViewingConditions& vc) {
    // Builds the correlates from J, C and h with the same formulas as fromXyz. The hue is stored
    // as given and is not wrapped into [0, 360).
    const double q = 4.0 / vc.c * std::sqrt(j / 100.0) * (vc.aw + 4.0) * vc.fLRoot;
    const double colourfulness = chroma * vc.fLRoot;
    // Black has no saturation rather than 0/0.
    const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(j / 100.0);
    const double saturation = 50.0 * std::sqrt((alpha * vc.c) / (vc.aw + 4.0));
    return withUcs(hue, chroma, j, q, colourfulness, saturation);
}

std::array<double, 3> Cam16::toXyz(const ViewingConditions& vc) const {
    const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(j / 100.0);
    const double t = std::pow(alpha / std::pow(1.64 - std::pow(0.29, vc.n), 0.73), 1.0 / 0.9);
    const double hRad = hue * pi / 180.0;
    const double eHue = 0.25 * (std::cos(hRad + 2.0) + 3.8);
    // Inverts J = 100·(ac/aw)^(c·z) to recover the achromatic response.
    const double ac = vc.aw * std::pow(j / 100.0, 1.0 / vc.c / vc.z);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double p2 = ac / vc.nbb;
    const double hSin = std::sin(hRad);
    const double hCos = std::cos(hRad);
    const auto [rA, gA, bA] = detail::adaptedResponses(p2, t, p1, hSin, hCos);
    const auto unadapt = [&](double adapted) {
        // When |adapted| reaches 400 or more the denominator turns negative or zero, and the max
        // clamps the base to 0 so that channel gives no light.
        const double base = std::max(0.0, (27.13 * std::abs(adapted)) / (400.0 - std::abs(adapted)));
        return signum(adapted) * (100.0 / vc.fl) * std::pow(base, 1.0 / 0.42);
    };
    // Dividing by the adaptation gains undoes the chromatic adaptation before mapping back to XYZ.
    const double rF = unadapt(rA) / vc.rgbD[0];
    const double gF = unadapt(gA) / vc.rgbD[1];
    const double bF = unadapt(bA) / vc.rgbD[2];
    const auto& m = cam16RgbToXyz;
    return {m[0][0] * rF + m[0][1] * gF + m[0][2] * bF, m[1][0] * rF + m[1][1] * gF + m[1][2] * bF,
            m[2][0] * rF + m[2][1] * gF + m[2][2] * bF};
}

Argb Cam16::toArgb(const ViewingConditions& vc) const {
    // The result is always opaque, and each channel is rounded and clamped by delinearized.
    const auto xyz = toXyz(vc);
    return argbFromXyz(xyz[0], xyz[1], xyz[2]);
}

} // namespace tw::theme
