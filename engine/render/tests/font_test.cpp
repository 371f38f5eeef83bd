// Where fonts come from (the system's Segoe UI, else the bundled font), what happens when none
// can be found, glyphs no font has, and the glyph cache's bound.

#include "file_io.h"
#include "font.h"
#include "glyph_cache.h"
#include "test_support.h"

#include <cstdio>
#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tw::render::testing {
namespace {

using scenes::fontId;

tw_font_metrics metricsOf(uint32_t id) {
    tw_font_metrics m{};
    m.struct_size = sizeof m;
    EXPECT_EQ(tw_font_get_metrics(id, 10, &m), TW_RENDER_OK) << tw_render_last_error();
    return m;
}

void configure(const char* assets, const char* system) {
    tw_font_config config{};
    config.struct_size = sizeof config;
    config.asset_font_dir = assets;
    config.system_font_dir = system;
    ASSERT_EQ(tw_fonts_configure(&config), TW_RENDER_OK);
}

class FontTest : public RenderTest {
protected:
    void TearDown() override { useBundledFonts(); }
};

TEST_F(FontTest, WithoutSegoeUiTheBundledFontServesEachWeight) {
    struct Case {
        uint32_t asked, served;
    } cases[] = {{0, 400}, {300, 400}, {400, 400}, {500, 600}, {600, 600}, {700, 700}, {900, 700}};
    for (const Case& c : cases) {
        uint32_t id = fontId(TW_TEXT_FAMILY_UI, c.asked);
        EXPECT_EQ(id, fontId(TW_TEXT_FAMILY_UI, c.served)) << c.asked;
        EXPECT_EQ(metricsOf(id).from_system, 0) << c.asked;
    }
    EXPECT_NE(fontId(TW_TEXT_FAMILY_UI, 400), fontId(TW_TEXT_FAMILY_UI, 600));
    EXPECT_NE(fontId(TW_TEXT_FAMILY_UI, 600), fontId(TW_TEXT_FAMILY_UI, 700));
    // A family the engine does not know is drawn in the UI font.
    EXPECT_EQ(fontId("Comic Sans", 400), fontId(TW_TEXT_FAMILY_UI, 400));
    EXPECT_EQ(fontId(nullptr, 400), fontId(TW_TEXT_FAMILY_UI, 400));
}

TEST_F(FontTest, SegoeUiIsTakenFromTheSystemFolderWhereItExists) {
    // A stand-in system folder holding files by Segoe UI's names.
    const std::string dir = TW_TEST_WORK_DIR "/system-fonts";
    std::filesystem::create_directories(dir);
    for (const char* name : {"segoeui.ttf", "seguisb.ttf", "segoeuib.ttf"}) {
        // Removed first: MinGW's copy_file refuses to overwrite whatever the options say.
        std::filesystem::remove(dir + "/" + name);
        std::filesystem::copy_file(TW_TEST_FONT_DIR "/DejaVuSans.ttf", dir + "/" + name);
    }
    configure(TW_TEST_FONT_DIR, dir.c_str());
    for (uint32_t weight : {400u, 600u, 700u})
        EXPECT_EQ(metricsOf(fontId(TW_TEXT_FAMILY_UI, weight)).from_system, 1) << weight;
    // The icon font is always the app's own.
    EXPECT_EQ(metricsOf(fontId(TW_TEXT_FAMILY_ICONS)).from_system, 0);
}

TEST_F(FontTest, ThePlatformFontFolderIsUsedByDefault) {
    configure(TW_TEST_FONT_DIR, nullptr);
    const std::string platform = platformFontDir();
#ifdef _WIN32
    ASSERT_FALSE(platform.empty());
#endif
    const bool hasSegoe = !platform.empty() && fileExists(joinPath(platform, "segoeui.ttf"));
    // Under Wine there is usually no Segoe UI, so this takes the bundled road; on Windows the system one.
    EXPECT_EQ(metricsOf(fontId(TW_TEXT_FAMILY_UI)).from_system, hasSegoe ? 1 : 0) << platform;
}

TEST_F(FontTest, NoFontFilesGiveAClearError) {
    configure(TW_TEST_WORK_DIR "/nowhere", TW_TEST_WORK_DIR "/nowhere");
    uint32_t id = 7;
    EXPECT_EQ(tw_font_resolve(TW_TEXT_FAMILY_UI, 600, &id), TW_RENDER_ERR_FONT_NOT_FOUND);
    EXPECT_EQ(id, 0u);
    std::string message = tw_render_last_error();
    EXPECT_NE(message.find("Segoe UI"), std::string::npos) << message;
    EXPECT_NE(message.find("OpenSans-SemiBold.ttf"), std::string::npos) << message;
    EXPECT_EQ(tw_font_resolve(TW_TEXT_FAMILY_ICONS, 400, &id), TW_RENDER_ERR_FONT_NOT_FOUND);
    EXPECT_NE(std::string(tw_render_last_error()).find("MaterialIcons"), std::string::npos);

    tw_text_style style{};
    style.struct_size = sizeof style;
    style.font_size = 12;
    tw_paragraph* p = nullptr;
    EXPECT_EQ(tw_paragraph_layout("x", 1, &style, 100, &p), TW_RENDER_ERR_FONT_NOT_FOUND);
    EXPECT_EQ(p, nullptr);
}

TEST_F(FontTest, AFileThatIsNotAFontIsRefused) {
    const std::string dir = TW_TEST_WORK_DIR "/broken-fonts";
    std::filesystem::create_directories(dir);
    for (const char* name : {"OpenSans-Regular.ttf", "MaterialIcons-Regular.ttf"}) {
        FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("this is not a font, just some text that is long enough", f);
        std::fclose(f);
    }
    configure(dir.c_str(), "");
    uint32_t id = 0;
    EXPECT_EQ(tw_font_resolve(TW_TEXT_FAMILY_UI, 400, &id), TW_RENDER_ERR_FONT_NOT_FOUND);
    EXPECT_EQ(tw_font_resolve(TW_TEXT_FAMILY_ICONS, 400, &id), TW_RENDER_ERR_FONT_NOT_FOUND);
    EXPECT_NE(std::string(tw_render_last_error()).find("not a TrueType"), std::string::npos)
        << tw_render_last_error();
}

TEST_F(FontTest, TheIconFontMapsEveryScreenCodePoint) {
    const uint32_t icons = fontId(TW_TEXT_FAMILY_ICONS);
    for (uint32_t cp : {0xF5CAu, 0xF007Fu, 0xF85Au, 0xF813u, 0xF859u, 0xF647u, 0xF002Au, 0xF85Eu, 0xF02B9u,
                        0xF7E4u, 0xF572u}) {
        int32_t has = 0;
        float advance = 0;
        ASSERT_EQ(tw_font_get_glyph(icons, cp, 24, &has, &advance), TW_RENDER_OK);
        EXPECT_EQ(has, 1) << std::hex << cp;
        EXPECT_FLOAT_EQ(advance, 24) << std::hex << cp; // icons are square
    }
    int32_t has = 1;
    ASSERT_EQ(tw_font_get_glyph(icons, 0xE5C4, 24, &has, nullptr), TW_RENDER_OK);
    EXPECT_EQ(has, 0); // only the screens' code points are in the asset
}

TEST_F(FontTest, AGlyphNoFontHasIsDrawnAsAHollowBox) {
    auto surface = makeSurface(40, 40, 1);
    DisplayListWriter w;
    w.drawGlyph(4, 30, 30, fontId(TW_TEXT_FAMILY_ICONS), 0xF0000, 0xFF000000);
    ASSERT_EQ(tw_surface_draw(surface.get(), w.data(), w.size(), 0xFFFFFFFF), TW_RENDER_OK);
    // Box from x 7 to 19, y 9 to 30: its edge is ink, its middle is paper.
    EXPECT_EQ(pixelAt(surface.get(), 13, 10), 0xFF000000u);
    EXPECT_EQ(pixelAt(surface.get(), 13, 20), 0xFFFFFFFFu);

    // In a paragraph too, with the advance of a character.
    auto p = scenes::layout("a\xEE\x80\x80"
                            "b",
                            {.size = 20}, INFINITY); // U+E000: in no font
    EXPECT_GT(scenes::metricsOf(p.get()).width,
              scenes::metricsOf(scenes::layout("ab", {.size = 20}, INFINITY).get()).width + 8);
}

TEST(GlyphCacheTest, StaysWithinItsBudgetAndRasterisesOncePerKey) {
    auto bytes = readFile(TW_TEST_FONT_DIR "/OpenSans-Regular.ttf");
    ASSERT_TRUE(bytes);
    std::string error;
    auto font = Font::load(std::move(*bytes), "OpenSans-Regular.ttf", false, error);
    ASSERT_TRUE(font) << error;
    font->setId(1);
    GlyphCache cache(8 * 1024);
    const int glyph = font->glyphIndex('W');
    const GlyphBitmap& first = cache.get(*font, glyph, 20, 20, 0);
    std::vector<uint8_t> pixels = first.pixels;
    EXPECT_EQ(cache.get(*font, glyph, 20, 20, 0).pixels, pixels);
    EXPECT_EQ(cache.misses(), 1u);
    cache.get(*font, glyph, 20, 20, 1); // another subpixel phase is another bitmap
    EXPECT_EQ(cache.misses(), 2u);
    for (int size = 8; size < 200; ++size)
        cache.get(*font, glyph, float(size), float(size), 0);
    EXPECT_LE(cache.bytes(), 8 * 1024 + cache.get(*font, glyph, 199, 199, 0).pixels.size() + 96);
    EXPECT_LT(cache.count(), 50u);
    cache.clear();
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.get(*font, glyph, 20, 20, 0).pixels, pixels); // the same pixels after a clear
}

} // namespace
} // namespace tw::render::testing
