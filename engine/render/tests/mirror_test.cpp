// Mirrored glyphs: the exact left-to-right mirror of the plain glyph at every pen phase and ratio,
// from the same cached bitmaps; and version 1 lists, which have no glyph flags, drawing as before.

#include "canvas.h"
#include "file_io.h"
#include "font.h"
#include "glyph_cache.h"
#include "test_support.h"
#include "text_painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tw::render::testing {
namespace {

using scenes::fontId;

struct Pixels {
    int width = 0, height = 0;
    std::vector<uint32_t> data;
    uint32_t at(int x, int y) const { return data[size_t(y) * size_t(width) + size_t(x)]; }
};

Pixels draw(const DisplayListWriter& list, float width, float height, float ratio) {
    auto surface = makeSurface(width, height, ratio);
    EXPECT_EQ(tw_surface_draw(surface.get(), list.data(), list.size(), 0xFFFFFFFF), TW_RENDER_OK)
        << tw_render_last_error();
    tw_pixel_buffer b{};
    b.struct_size = sizeof b;
    EXPECT_EQ(tw_surface_get_pixels(surface.get(), &b), TW_RENDER_OK);
    Pixels p{b.width, b.height, {}};
    for (int y = 0; y < b.height; ++y)
        p.data.insert(p.data.end(), b.pixels + size_t(y) * size_t(b.stride_bytes / 4),
                      b.pixels + size_t(y) * size_t(b.stride_bytes / 4) + size_t(b.width));
    return p;
}

// The largest channel difference between `mirrored` and `plain` turned over left to right.
int worstMirrorDifference(const Pixels& plain, const Pixels& mirrored) {
    int worst = 0;
    for (int y = 0; y < plain.height; ++y)
        for (int x = 0; x < plain.width; ++x) {
            uint32_t a = plain.at(plain.width - 1 - x, y), b = mirrored.at(x, y);
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
        }
    return worst;
}

// A version 1 list of the same commands: draw_glyph without its flags word.
std::vector<uint8_t> asVersion1(const DisplayListWriter& list) {
    std::vector<uint8_t> out(list.bytes().begin(), list.bytes().begin() + TW_DL_HEADER_BYTES);
    out[4] = 1;
    out[5] = 0;
    for (size_t offset = TW_DL_HEADER_BYTES; offset < list.size();) {
        const uint8_t* c = list.data() + offset;
        const uint16_t opcode = uint16_t(c[0] | c[1] << 8), words = uint16_t(c[2] | c[3] << 8);
        if (opcode == TW_DL_DRAW_GLYPH) {
            uint32_t flags;
            std::memcpy(&flags, c + 28, 4);
            EXPECT_EQ(flags, 0u) << "version 1 cannot say that";
            const uint8_t header[4] = {c[0], c[1], 7, 0};
            out.insert(out.end(), header, header + 4);
            out.insert(out.end(), c + 4, c + 28);
        } else {
            out.insert(out.end(), c, c + size_t(words) * 4);
        }
        offset += size_t(words) * 4;
    }
    return out;
}

class MirrorTest : public RenderTest {};

TEST_F(MirrorTest, AMirroredGlyphIsTheExactMirrorOfThePlainOne) {
    const uint32_t icons = fontId(TW_TEXT_FAMILY_ICONS);
    struct Case {
        uint32_t codepoint;
        float ratio, size, pen,
            width;    // width: whole device pixels; the mirrored pen lies as far from the right edge
        bool clipped; // a clip over the left part (its mirror over the right part)
    };
    const Case cases[] = {
        {0xF572, 1, 24, 0, 24, false},     // arrow_back, whole pixels
        {0xF85E, 1, 24, 0.5f, 25, false},  // list, half a pixel
        {0xF7E4, 1, 24, 0.75f, 25, false}, // help_outline, opposite quarter phases
        {0xF85E, 1, 17, 8.5f, 34, false},  // the event row's badge
        {0xF572, 2, 18, 0.25f, 25, false}, // 2x: half a device pixel
        {0xF85E, 2, 24, 0.125f, 25, false}, {0xF7E4, 2, 17, 3, 23, true}, {0xF572, 1, 24, 0.25f, 25, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.codepoint << std::dec << " at " << c.ratio
                                          << "x, size " << c.size << ", pen " << c.pen);
        const float mirroredPen = c.width - c.pen - c.size; // icons advance by one em
        const float height = c.size * 1.5f;
        DisplayListWriter plain, mirrored;
        if (c.clipped) {
            const float clip = std::round(c.width * 0.4f * 4) / 4; // soft but exact edges
            plain.clipRect(0, 0, clip, height);
            mirrored.clipRect(c.width - clip, 0, clip, height);
        }
        plain.drawGlyph(c.pen, c.size, c.size, icons, c.codepoint, 0xFF1E88E5);
        mirrored.drawGlyph(mirroredPen, c.size, c.size, icons, c.codepoint, 0xFF1E88E5, TW_DL_GLYPH_MIRRORED);
        const Pixels a = draw(plain, c.width, height, c.ratio), b = draw(mirrored, c.width, height, c.ratio);
        EXPECT_EQ(worstMirrorDifference(a, b), 0);
        // The glyphs are not symmetric, so the plain one is not its own mirror.
        EXPECT_GT(worstMirrorDifference(a, a), 64);
    }
}

TEST_F(MirrorTest, GlyphsFilledFromOutlinesMirrorToo) {
    // Past the cache's largest size glyphs are filled from outlines; reflected, those differ by
    // rounding at most.
    const uint32_t icons = fontId(TW_TEXT_FAMILY_ICONS);
    DisplayListWriter plain, mirrored;
    plain.drawGlyph(0, 150, 150, icons, 0xF572, 0xFF000000);
    mirrored.drawGlyph(0, 150, 150, icons, 0xF572, 0xFF000000, TW_DL_GLYPH_MIRRORED);
    const Pixels a = draw(plain, 150, 160, 2), b = draw(mirrored, 150, 160, 2);
    EXPECT_LE(worstMirrorDifference(a, b), 2);
    EXPECT_GT(worstMirrorDifference(a, a), 200);
}

TEST_F(MirrorTest, MirroredGlyphsComeFromThePlainGlyphsCachedBitmaps) {
    auto bytes = readFile(TW_TEST_FONT_DIR "/MaterialIcons-Regular.ttf");
    ASSERT_TRUE(bytes);
    std::string error;
    auto font = Font::load(std::move(*bytes), "MaterialIcons-Regular.ttf", false, error);
    ASSERT_TRUE(font) << error;
    font->setId(1);
    std::vector<uint32_t> pixels(64 * 32);
    Canvas canvas(pixels.data(), 64, 32, 64, 1);
    GlyphCache cache;
    for (float pen : {0.0f, 0.25f, 0.5f, 0.75f})
        drawGlyph(canvas, cache, *font, 0xF572, 24, {pen, 24}, 0xFF000000);
    ASSERT_EQ(cache.count(), 4u);
    for (float pen : {0.0f, 0.25f, 0.5f, 0.75f, 30.25f})
        drawGlyph(canvas, cache, *font, 0xF572, 24, {pen, 24}, 0xFF000000, true);
    EXPECT_EQ(cache.count(), 4u);
    EXPECT_EQ(cache.misses(), 4u);
}

TEST_F(MirrorTest, VersionOneListsWithoutGlyphFlagsDrawAsBefore) {
    scenes::Scene scene;
    scenes::buildHomeFrame(scene);
    const std::vector<uint8_t> old = asVersion1(scene.list);
    ASSERT_LT(old.size(), scene.list.size()); // it has glyphs
    for (float ratio : {1.0f, 2.0f}) {
        auto surface = makeSurface(360, 520, ratio);
        ASSERT_EQ(tw_surface_draw(surface.get(), old.data(), old.size(), 0xFFFFFFFF), TW_RENDER_OK)
            << tw_render_last_error();
        tw_pixel_buffer b{};
        b.struct_size = sizeof b;
        ASSERT_EQ(tw_surface_get_pixels(surface.get(), &b), TW_RENDER_OK);
        const Pixels now = draw(scene.list, 360, 520, ratio);
        bool same = true;
        for (int y = 0; y < b.height && same; ++y)
            same = std::equal(now.data.begin() + ptrdiff_t(y) * b.width,
                              now.data.begin() + ptrdiff_t(y + 1) * b.width,
                              b.pixels + size_t(y) * size_t(b.stride_bytes / 4));
        EXPECT_TRUE(same) << "at " << ratio << "x";
    }
}

} // namespace
} // namespace tw::render::testing
