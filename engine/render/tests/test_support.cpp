#include "test_support.h"

#include <cstdlib>
#include <cstdio>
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

namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

bool load(const std::string& path, Image& out) {
    int channels = 0;
    stbi_uc* data = stbi_load(path.c_str(), &out.width, &out.height, &channels, 4);
    if (!data)
        return false;
    out.rgba.assign(data, data + size_t(out.width) * size_t(out.height) * 4);
    stbi_image_free(data);
    return true;
}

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
    return std::fclose(out) == 0 && ok;
}

} // namespace

void useBundledFonts() {
    tw_font_config config{};
    config.struct_size = sizeof config;
    config.asset_font_dir = TW_TEST_FONT_DIR;
    config.system_font_dir = TW_TEST_WORK_DIR "/no-system-fonts";
    ASSERT_EQ(tw_fonts_configure(&config), TW_RENDER_OK) << tw_render_last_error();
}

UniqueSurface makeSurface(float width, float height, float ratio) {
    tw_surface* s = nullptr;
    EXPECT_EQ(tw_surface_create(width, height, ratio, &s), TW_RENDER_OK) << tw_render_last_error();
    return UniqueSurface(s);
}

uint32_t pixelAt(const tw_surface* s, int x, int y) {
    tw_pixel_buffer b{};
    b.struct_size = sizeof b;
    if (tw_surface_get_pixels(s, &b) != TW_RENDER_OK || x < 0 || y < 0 || x >= b.width || y >= b.height)
        return 0xDEADBEEF;
    return b.pixels[size_t(y) * size_t(b.stride_bytes / 4) + size_t(x)];
}

void expectMatchesGolden(const DisplayListWriter& list, float width, float height, float ratio,
                         const std::string& name) {
    const std::string actual = std::string(TW_TEST_ACTUAL_DIR) + "/" + name + ".png";
    const std::string golden = std::string(TW_TEST_GOLDEN_DIR) + "/" + name + ".png";
    ASSERT_EQ(tw_render_to_png(list.data(), list.size(), width, height, ratio, 0xFFFFFFFF, actual.c_str()),
              TW_RENDER_OK)
        << tw_render_last_error();
    const char* update = std::getenv("TW_UPDATE_GOLDENS");
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(copyFile(actual, golden)) << "cannot write " << golden;
        GTEST_SKIP() << "golden rewritten: " << golden;
    }
    Image want, got;
    ASSERT_TRUE(load(golden, want)) << "no golden image " << golden << " (TW_UPDATE_GOLDENS=1 writes it)";
    ASSERT_TRUE(load(actual, got)) << "cannot read " << actual;
    ASSERT_EQ(got.width, want.width) << name;
    ASSERT_EQ(got.height, want.height) << name;
    // A channel may differ by a little (floating point differs between C libraries); a few
    // pixels may differ more, nothing may differ a lot.
    constexpr int kChannelSlack = 3, kFarOff = 48;
    size_t off = 0, farOff = 0;
    for (size_t i = 0; i < want.rgba.size(); i += 4) {
        int worst = 0;
        for (size_t c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs(int(want.rgba[i + c]) - int(got.rgba[i + c])));
        off += worst > kChannelSlack;
        farOff += worst > kFarOff;
    }
    const size_t pixels = want.rgba.size() / 4;
    EXPECT_LE(off, pixels / 1000) << name << ": " << off << " pixels differ from " << golden << "; see " << actual;
    EXPECT_EQ(farOff, 0u) << name << ": " << farOff << " pixels far off; see " << actual;
}

} // namespace tw::render::testing
