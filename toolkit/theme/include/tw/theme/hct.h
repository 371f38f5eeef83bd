#pragma once

#include "tw/theme/color_math.h"

namespace tw::theme {

// A colour as hue and chroma of CAM16 (standard viewing conditions) and tone, its L*. Tone alone
// decides contrast, which is what lets a scheme pick colours by tone and still meet contrast ratios.
//
// An Hct always stands for a colour in the sRGB gamut: a request outside it gets the colour of that
// hue and tone with the most chroma the gamut allows, and hue() and chroma() then report what was
// reached, not what was asked.
class Hct {
public:
    static Hct from(double hue, double chroma, double tone);
    static Hct fromArgb(Argb argb);

    double hue() const { return hue_; }
    double chroma() const { return chroma_; }
    double tone() const { return tone_; }
    Argb toArgb() const { return argb_; }

private:
    explicit Hct(Argb argb);

    Argb argb_;
    double hue_;
    double chroma_;
    double tone_;
};

// The sRGB colour of the given hue (degrees), chroma and tone (L*, 0..100). When that chroma is out
// of gamut, the chroma is reduced while hue and tone are kept. Tones at or past the ends give black
// and white.
Argb solveHct(double hue, double chroma, double tone);

} // namespace tw::theme
