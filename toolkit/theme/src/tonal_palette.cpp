#include "tw/theme/tonal_palette.h"

#include "tw/theme/hct.h"

#include <cmath>

namespace tw::theme {

namespace {

bool isYellow(double hue) {
    return hue >= 105.0 && hue < 125.0;
}

Argb average(Argb a, Argb b) {
    const auto mean = [](int x, int y) {
        return static_cast<int>(std::floor((x + y) / 2.0 + 0.5));
    };
    return argbFromRgb(mean(redOf(a), redOf(b)), mean(greenOf(a), greenOf(b)), mean(blueOf(a), blueOf(b)));
}

} // namespace

TonalPalette::TonalPalette(double hue, double chroma) : hue_(hue), chroma_(chroma) {}

TonalPalette TonalPalette::fromArgb(Argb argb) {
    const Hct hct = Hct::fromArgb(argb);
    return TonalPalette(hct.hue(), hct.chroma());
}

Argb TonalPalette::tone(double tone) const {
    // The published palettes give yellow hues at tone 99 the mean of tones 98 and 100 rather than
    // the solver's colour; schemes use neither, but the palettes must agree.
    if (tone == 99.0 && isYellow(hue_)) {
        return average(this->tone(98.0), this->tone(100.0));
    }
    return solveHct(hue_, chroma_, tone);
}

} // namespace tw::theme
