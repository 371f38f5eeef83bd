/*
 * Hct holds an ARGB colour with its CAM16 hue and chroma and its L* tone; from() builds one
 * through solveHct.
 */
#include "tw/theme/hct.h"

#include "tw/theme/cam16.h"

namespace tw::theme {

Hct::Hct(Argb argb) : argb_(argb) {
    const Cam16 cam = Cam16::fromArgb(argb);
    hue_ = cam.hue;
    chroma_ = cam.chroma;
    tone_ = lstarFromArgb(argb);
}

Hct Hct::from(double hue, double chroma, double tone) {
    return Hct(solveHct(hue, chroma, tone));
}

Hct Hct::fromArgb(Argb argb) {
    return Hct(argb);
}

} // namespace tw::theme
