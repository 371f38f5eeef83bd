/*
 * Helpers for the renderer's gtest suites: fonts from the build tree, surfaces owned by
 * UniqueSurface, single device pixels, and a display list rendered to PNG and compared with a
 * stored golden image.
 */
#include "test_support.h"

#include "tw/render/golden.h"

namespace tw::render::testing {

void useBundledFonts() {
    tw_font_config config{};
    config.struct_size = sizeof config;
    config.asset_font_dir = TW_TEST_FONT_DIR;
    config.system_font_dir = TW_TEST_WORK_DIR "/no-system-fonts";
    // ASSERT returns from this void function on failure, so a RenderTest's SetUp stops here and
    // reports the engine's last error.
    ASSERT_EQ(tw_fonts_configure(&config), TW_RENDER_OK) << tw_render_last_error();
}

UniqueSurface makeSurface(float width, float height, float ratio) {
    tw_surface* s = nullptr;
    // EXPECT, not ASSERT, because gtest's ASSERT needs a void function; a failed create still
    // hands back a UniqueSurface.
    EXPECT_EQ(tw_surface_create(width, height, ratio, &s), TW_RENDER_OK) << tw_render_last_error();
    return UniqueSurface(s);
}

uint32_t pixelAt(const tw_surface* s, int x, int y) {
    tw_pixel_buffer b{};
    b.struct_size = sizeof b;
    if (tw_surface_get_pixels(s, &b) != TW_RENDER_OK || x < 0 || y < 0 || x >= b.width || y >= b.height)
        return 0xDEADBEEF;
    // The stride is in bytes and pixels are 32-bit, so with a 64-byte stride a row holds 16 pixels
    // and (3, 2) is index 2 * 16 + 3 = 35.
    return b.pixels[size_t(y) * size_t(b.stride_bytes / 4) + size_t(x)];
}

void expectMatchesGolden(const DisplayListWriter& list, float width, float height, float ratio,
                         const std::string& name) {
    const std::string actual = std::string(TW_TEST_ACTUAL_DIR) + "/" + name + ".png";
    const std::string golden = std::string(TW_TEST_GOLDEN_DIR) + "/" + name + ".png";
    ASSERT_EQ(tw_render_to_png(list.data(), list.size(), width, height, ratio, 0xFFFFFFFF, actual.c_str()),
              TW_RENDER_OK)
        << tw_render_last_error();
    const GoldenOutcome outcome = compareWithGolden(actual, golden, name);
    if (outcome.rewritten)
        GTEST_SKIP() << "golden rewritten: " << golden;
    EXPECT_EQ(outcome.failure, "");
}

} // namespace tw::render::testing
