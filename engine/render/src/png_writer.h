#pragma once

#include <cstdint>
#include <string>

namespace tw::render {

// Writes premultiplied 0xAARRGGBB pixels as an 8-bit RGBA PNG (straight alpha).
bool writePng(const std::string& utf8Path, const uint32_t* pixels, int width, int height, int strideWords);

} // namespace tw::render
