/*
 * Loads PNGs with stb_image and compares a rendered image with its golden copy. When
 * TW_UPDATE_GOLDENS is 1 it copies the rendered file over the golden one instead. The comparison
 * takes each pixel's worst channel difference and fails on too many slightly-off pixels or on any
 * far-off one.
 */
#include "tw/render/golden.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace tw::render::testing {

bool loadPng(const std::string& path, PngImage& out) {
    int channels = 0;
    // Asking for 4 channels makes stb_image return RGBA whatever the file stores, so the buffer is
    // width*height*4 bytes.
    stbi_uc* data = stbi_load(path.c_str(), &out.width, &out.height, &channels, 4);
    if (!data)
        return false;
    out.rgba.assign(data, data + size_t(out.width) * size_t(out.height) * 4);
    stbi_image_free(data);
    return true;
}

namespace {

bool copyFile(const std::string& from, const std::string& to) {
    FILE* in = std::fopen(from.c_str(), "rb");
    if (!in)
        return false;
    FILE* out = std::fopen(to.c_str(), "wb");
    if (!out) {
        std::fclose(in);
        return false;
    }
    char buffer[65536];
    size_t n;
    bool ok = true;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        ok = ok && std::fwrite(buffer, 1, n, out) == n;
    std::fclose(in);
    // The output is closed before the result is reported, so a failure to flush buffered data also
    // counts as failure.
    return std::fclose(out) == 0 && ok;
}

} // namespace

GoldenOutcome compareWithGolden(const std::string& actualPath, const std::string& goldenPath,
                                const std::string& name) {
    const char* update = std::getenv("TW_UPDATE_GOLDENS");
    // Only the exact value "1" rewrites; any other value falls through to comparing.
    if (update && std::string(update) == "1") {
        if (!copyFile(actualPath, goldenPath))
            return {false, "cannot write " + goldenPath};
        return {true, ""};
    }
    PngImage want, got;
    if (!loadPng(goldenPath, want))
        return {false, "no golden image " + goldenPath + " (TW_UPDATE_GOLDENS=1 writes it)"};
    if (!loadPng(actualPath, got))
        return {false, "cannot read " + actualPath};
    if (got.width != want.width || got.height != want.height)
        return {false, name + ": size differs from " + goldenPath + "; see " + actualPath};
    constexpr int kChannelSlack = 3, kFarOff = 48;
    size_t off = 0, farOff = 0;
    for (size_t i = 0; i < want.rgba.size(); i += 4) {
        int worst = 0;
        for (size_t c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs(int(want.rgba[i + c]) - int(got.rgba[i + c])));
        off += worst > kChannelSlack;
        farOff += worst > kFarOff;
    }
    // Up to one pixel in a thousand may differ by more than 3, and none by more than 48. For a
    // 360×520 image that allows 187 slightly-off pixels.
    if (off > want.rgba.size() / 4 / 1000 || farOff > 0)
        return {false, name + ": " + std::to_string(off) + " pixels differ (" + std::to_string(farOff) +
                           " far off) from " + goldenPath + "; see " + actualPath};
    return {};
}

} // namespace tw::render::testing
