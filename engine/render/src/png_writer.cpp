/*
 * Converts a premultiplied 0xAARRGGBB buffer, whose row stride is given in 32-bit words, into a
 * packed straight-alpha RGBA byte buffer. It encodes that buffer as PNG into memory through
 * stb_image_write's callback, then hands the bytes to writeFile. False comes back if encoding or
 * writing fails.
 */
#include "png_writer.h"

#include <algorithm>
#include <vector>

#include "file_io.h"

// Private to this file, like stb_truetype in font.cpp.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace tw::render {

bool writePng(const std::string& utf8Path, const uint32_t* pixels, int width, int height, int strideWords) {
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = pixels + size_t(y) * size_t(strideWords);
        uint8_t* out = rgba.data() + size_t(y) * size_t(width) * 4;
        for (int x = 0; x < width; ++x) {
            uint32_t p = row[x], a = p >> 24;
            // Undoes premultiplication with rounding: alpha 128 and red 64 give (64 * 255 + 64) /
            // 128 = 128. A channel above its alpha is clamped to 255, and alpha 0 yields 0.
            auto un = [a](uint32_t c) { return a == 0 ? 0u : std::min(255u, (c * 255 + a / 2) / a); };
            out[4 * x + 0] = uint8_t(un((p >> 16) & 0xFF));
            out[4 * x + 1] = uint8_t(un((p >> 8) & 0xFF));
            out[4 * x + 2] = uint8_t(un(p & 0xFF));
            out[4 * x + 3] = uint8_t(a);
        }
    }
    std::vector<uint8_t> png;
    // Each call appends its chunk to the vector passed as context, so the whole file collects in
    // png.
    auto sink = [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<uint8_t>*>(context);
        bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    };
    if (!stbi_write_png_to_func(sink, &png, width, height, 4, rgba.data(), width * 4))
        return false;
    return writeFile(utf8Path, png);
}

} // namespace tw::render
