#pragma once

// Premultiplied 8-bit colour arithmetic. Pixels are 0xAARRGGBB words; every product is rounded
// exactly (x * y / 255 to the nearest), so blending a shape over itself at full coverage and
// opacity gives back the same value, and edge pixels are exact to the last bit.

#include <cstdint>

namespace tw::render {

// Round(a * b / 255) for a, b in 0..255.
inline uint32_t mul255(uint32_t a, uint32_t b) {
    uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// Every channel of a premultiplied pixel times c / 255, rounded; two channels per multiply.
inline uint32_t scalePixel(uint32_t p, uint32_t c) {
    uint32_t rb = (p & 0x00FF00FFu) * c + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t ag = ((p >> 8) & 0x00FF00FFu) * c + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return rb | ag;
}

// Source over destination, both premultiplied.
inline uint32_t srcOver(uint32_t src, uint32_t dst) {
    uint32_t sa = src >> 24;
    if (sa == 255)
        return src;
    return src + scalePixel(dst, 255 - sa);
}

// Straight-alpha 0xAARRGGBB (the app's colours) to premultiplied.
inline uint32_t premultiply(uint32_t argb) {
    uint32_t a = argb >> 24;
    if (a == 255)
        return argb;
    uint32_t rgb = scalePixel(argb | 0xFF000000u, a);
    return (rgb & 0x00FFFFFFu) | (a << 24);
}

} // namespace tw::render
