#pragma once

#include "tw/theme/color_math.h"

#include <array>

namespace tw::theme {

// The surround a colour is seen in, with everything CAM16 derives from it computed once.
struct ViewingConditions {
    double n = 0;
    double aw = 0;
    double nbb = 0;
    double ncb = 0;
    double c = 0;
    double nc = 0;
    std::array<double, 3> rgbD{};
    double fl = 0;
    double fLRoot = 0;
    double z = 0;

    // whitePoint in XYZ; adaptingLuminance in cd/m²; backgroundLstar the L* of the surround;
    // surround 0 (dark) .. 2 (average).
    static ViewingConditions make(std::array<double, 3> whitePoint, double adaptingLuminance,
                                  double backgroundLstar, double surround, bool discountingIlluminant);

    // sRGB's: D65, 200/π · Y(L* 50) / 100 cd/m², a mid-grey background, an average surround. HCT is
    // defined in these.
    static const ViewingConditions& standard();
};

// A colour in the CAM16 appearance model: hue angle, chroma and lightness as a person sees them,
// plus the model's other correlates and its UCS coordinates.
struct Cam16 {
    double hue = 0;    // degrees, [0, 360)
    double chroma = 0; // C
    double j = 0;      // lightness
    double q = 0;      // brightness
    double m = 0;      // colourfulness
    double s = 0;      // saturation
    double jstar = 0;  // CAM16-UCS
    double astar = 0;
    double bstar = 0;

    static Cam16 fromArgb(Argb argb, const ViewingConditions& vc = ViewingConditions::standard());
    static Cam16 fromXyz(double x, double y, double z,
                         const ViewingConditions& vc = ViewingConditions::standard());
    // From lightness, chroma and hue alone; the other correlates follow from them.
    static Cam16 fromJch(double j, double chroma, double hue,
                         const ViewingConditions& vc = ViewingConditions::standard());

    // Back to XYZ and to sRGB (rounded, clamped to the gamut) under the given conditions.
    std::array<double, 3> toXyz(const ViewingConditions& vc = ViewingConditions::standard()) const;
    Argb toArgb(const ViewingConditions& vc = ViewingConditions::standard()) const;
};

} // namespace tw::theme
