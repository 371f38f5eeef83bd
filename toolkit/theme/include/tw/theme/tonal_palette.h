#pragma once

#include "tw/theme/color_math.h"

namespace tw::theme {

// One hue and chroma at every tone: tone(40) of a primary palette is the primary colour, tone(90)
// its container. Tones whose chroma the gamut cannot hold get the most it can.
class TonalPalette {
public:
    TonalPalette(double hue, double chroma);

    // The palette of a colour's own hue and chroma.
    static TonalPalette fromArgb(Argb argb);

    double hue() const { return hue_; }
    double chroma() const { return chroma_; }

    // The colour at a tone of 0 (black) .. 100 (white).
    Argb tone(double tone) const;

private:
    double hue_;
    double chroma_;
};

} // namespace tw::theme
