// Bad input never crashes or hangs: malformed lists are refused whole with a message, missing
// resources are skipped and reported, absurd sizes are refused or clipped away.

#include "test_support.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <random>

namespace tw::render::testing {
namespace {

using scenes::layout;

// A version 1 header: the four magic bytes, the version in byte 4, the rest zero; used to build
// lists by hand.
std::vector<uint8_t> header() {
    return {'T', 'W', 'D', 'L', 1, 0, 0, 0};
}

// The raw bit pattern of a float, for writing numeric fields as list words.
uint32_t f(float v) {
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

class RobustnessTest : public RenderTest {};

// The surface is painted green first so each refused list can be shown to leave the previous frame
// untouched.
TEST_F(RobustnessTest, MalformedListsAreRefusedWholeAndTheOldFrameStays) {
    auto surface = makeSurface(20, 20, 1);
    DisplayListWriter good;
    good.fillRect(0, 0, 20, 20, 0xFF00FF00);
    ASSERT_EQ(tw_surface_draw(surface.get(), good.data(), good.size(), 0xFFFFFFFF), TW_RENDER_OK);

    // A valid red fill precedes the bad words, so any red at all would mean the list was partly
    // drawn.
    auto list = [](std::initializer_list<uint32_t> words) {
        DisplayListWriter w;
        w.fillRect(0, 0, 20, 20, 0xFFFF0000); // would paint red if the list were drawn at all
        w.raw(words);
        return w.bytes();
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    // A command word holds the opcode in its low 16 bits and the word count, itself included, in
    // its high 16 bits: 0x0006'0010 is opcode 0x10 with 6 words, and the truncated case supplies
    // only 3 of them.
    std::vector<Case> cases = {
        {"empty", {}, "header"},
        {"bad magic", {'T', 'W', 'D', 'X', 1, 0, 0, 0}, "header"},
        {"bad version", {'T', 'W', 'D', 'L', 9, 0, 0, 0}, "version 9"},
        {"unknown opcode", list({0x0001'0099}), "unknown opcode 153"},
        {"wrong length", list({0x0003'0001, 0, 0}), "save has 3 words"},
        {"truncated", list({0x0006'0010, 0, 0}), "runs past the end"},
        {"NaN coordinate", list({0x0006'0010, f(nan), 0, f(5), f(5), 0xFF000000}), "not a finite number"},
        {"infinite radius", list({0x0005'0012, 0, 0, f(INFINITY), 0xFF000000}), "not a finite number"},
        {"unknown cap", list({0x0008'0020, 0, 0, f(5), f(5), f(1), 7, 0xFF000000}), "unknown cap"},
        {"negative scale", list({0x0003'0005, f(-1), f(1)}), "negative"},
        {"restore without save", list({0x0001'0002}), "restore without a save"},
        {"absurd glyph size", list({0x0008'0031, 0, 0, f(1e9f), 0xFF000000, 1, 'a', 0}), "out of range"},
        {"unknown glyph flag", list({0x0008'0031, 0, 0, f(12), 0xFF000000, 1, 'a', 0x2}), "unknown flags 2"},
        {"glyph without flags in version 2", list({0x0007'0031, 0, 0, f(12), 0xFF000000, 1, 'a'}),
         "draw_glyph has 7 words, expected 8"},
        {"bad version 0", {'T', 'W', 'D', 'L', 0, 0, 0, 0}, "version 0"},
        {"version 3", {'T', 'W', 'D', 'L', 3, 0, 0, 0}, "version 3"},
    };
    {
        // Version 1 has no glyph flags: a glyph with them is malformed there.
        auto v1 = header();
        // The words are pushed little-endian: eight words for a glyph that takes seven in version
        // 1.
        for (uint32_t w : {0x0008'0031u, 0u, 0u, f(12), 0xFF000000u, 1u, uint32_t('a'), 0u})
            for (int i = 0; i < 4; ++i)
                v1.push_back(uint8_t(w >> (8 * i)));
        cases.push_back({"glyph flags in version 1", v1, "draw_glyph has 8 words, expected 7"});
        auto odd = header();
        odd.push_back(0);
        // The header plus one byte is 9 bytes, not a multiple of 4.
        cases.push_back({"size not a multiple of 4", odd, "multiple of 4"});
        DisplayListWriter deep;
        // 257 nested saves exceed the depth limit, while the next test shows 256 is accepted.
        for (int i = 0; i < 257; ++i)
            deep.save();
        cases.push_back({"nested too deep", deep.bytes(), "deeper than 256"});
    }
    for (const Case& c : cases) {
        EXPECT_EQ(tw_surface_draw(surface.get(), c.bytes.data(), c.bytes.size(), 0xFFFFFFFF),
                  TW_RENDER_ERR_MALFORMED)
            << c.what;
        // Messages are matched as substrings, so extra detail around them does not fail the check.
        EXPECT_NE(std::string(tw_render_last_error()).find(c.message), std::string::npos)
            << c.what << ": " << tw_render_last_error();
        EXPECT_EQ(pixelAt(surface.get(), 10, 10), 0xFF00FF00u) << c.what;
    }
    // A null list with size zero has no header and is malformed; a null surface is an invalid
    // argument instead.
    EXPECT_EQ(tw_surface_draw(surface.get(), nullptr, 0, 0), TW_RENDER_ERR_MALFORMED);
    EXPECT_EQ(tw_surface_draw(nullptr, good.data(), good.size(), 0), TW_RENDER_ERR_INVALID_ARGUMENT);
}

// The 256 layers are never restored; drawing still succeeds, and the clip inside them limits the
// blue fill to the top-left 10 × 10.
TEST_F(RobustnessTest, OpenSavesAreClosedAtTheEndAndMaximumNestingIsAllowed) {
    auto surface = makeSurface(20, 20, 1);
    DisplayListWriter w;
    for (int i = 0; i < 256; ++i)
        w.saveLayer(1.0f);
    w.clipRect(0, 0, 10, 10);
    w.fillRect(0, 0, 20, 20, 0xFF0000FF);
    ASSERT_EQ(tw_surface_draw(surface.get(), w.data(), w.size(), 0xFFFFFFFF), TW_RENDER_OK)
        << tw_render_last_error();
    EXPECT_EQ(pixelAt(surface.get(), 5, 5), 0xFF0000FFu);
    EXPECT_EQ(pixelAt(surface.get(), 15, 15), 0xFFFFFFFFu);
}

// The paragraph is released when the scope closes but its id is kept, so the list refers to a
// paragraph that no longer exists.
TEST_F(RobustnessTest, ReleasedParagraphsAndUnknownFontsAreSkippedAndReported) {
    auto surface = makeSurface(40, 40, 1);
    DisplayListWriter w;
    uint64_t id;
    {
        auto p = layout("gone", {}, INFINITY);
        id = tw_paragraph_id(p.get());
    }
    w.drawParagraph(0, 0, id, 0xFF000000);
    w.drawGlyph(0, 20, 16, 999999, 'a', 0xFF000000);
    w.fillRect(0, 0, 10, 10, 0xFF0000FF);
    // Missing resources do not refuse the list: the status reports them, both are named in one
    // message, and the blue fill after them is still drawn.
    EXPECT_EQ(tw_surface_draw(surface.get(), w.data(), w.size(), 0xFFFFFFFF), TW_RENDER_ERR_MISSING_RESOURCE);
    std::string message = tw_render_last_error();
    EXPECT_NE(message.find("no paragraph " + std::to_string(id)), std::string::npos) << message;
    EXPECT_NE(message.find("no font 999999"), std::string::npos) << message;
    EXPECT_EQ(pixelAt(surface.get(), 5, 5), 0xFF0000FFu); // the rest was drawn
}

TEST_F(RobustnessTest, AbsurdSurfaceAndTextSizesAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct View {
        float w, h, ratio;
    } views[] = {{0, 10, 1},        {-5, 10, 1}, {nan, 10, 1}, {10, INFINITY, 1}, {1e9f, 10, 1},
                 {20000, 20000, 1}, {10, 10, 0}, {10, 10, 9},  {10, 10, nan}};
    for (const View& v : views) {
        // The output is preset to a non-null value so the test proves a failed create writes
        // nullptr.
        tw_surface* s = reinterpret_cast<tw_surface*>(1);
        EXPECT_EQ(tw_surface_create(v.w, v.h, v.ratio, &s), TW_RENDER_ERR_INVALID_ARGUMENT)
            << v.w << " " << v.ratio;
        EXPECT_EQ(s, nullptr);
        EXPECT_STRNE(tw_render_last_error(), "");
    }
    tw_text_style style{};
    style.struct_size = sizeof style;
    tw_paragraph* p = nullptr;
    // Zero, negative, NaN and 1e6 font sizes are each refused and leave no paragraph behind.
    for (float size : {0.0f, -1.0f, nan, 1e6f}) {
        style.font_size = size;
        EXPECT_EQ(tw_paragraph_layout("a", 1, &style, 100, &p), TW_RENDER_ERR_INVALID_ARGUMENT) << size;
        EXPECT_EQ(p, nullptr);
    }
    style.font_size = 12;
    for (float width : {nan, -1.0f})
        EXPECT_EQ(tw_paragraph_layout("a", 1, &style, width, &p), TW_RENDER_ERR_INVALID_ARGUMENT) << width;
    // A struct_size of 4 is too small for any style with a font size and is refused.
    style.struct_size = 4;
    EXPECT_EQ(tw_paragraph_layout("a", 1, &style, 100, &p), TW_RENDER_ERR_INVALID_ARGUMENT);
}

TEST_F(RobustnessTest, HugeCoordinatesAreClippedAwayInBoundedTime) {
    auto surface = makeSurface(100, 100, 2);
    DisplayListWriter w;
    // The huge fill covers the whole surface; the other shapes reach far past it and must cost
    // only the pixels they actually touch.
    w.fillRect(-1e30f, -1e30f, 2e30f, 2e30f, 0xFF00FF00); // covers everything
    w.fillCircle(50, 1e30f, 1e30f, 0xFF0000FF);
    w.fillCircle(50, 50, 1e7f, 0x40FF0000);
    w.strokeLine(-1e30f, 50, 1e30f, 50, 2, TW_DL_CAP_ROUND, 0xFF000000);
    w.strokeArc(50, 50, 1e20f, 0, 6, 3e20f, TW_DL_CAP_ROUND, 0x20000000);
    w.strokeRoundedRect(-1e20f, -1e20f, 3e20f, 3e20f, CornerRadii::all(1e19f), 1e19f, 0x20000000);
    w.save();
    w.scale(1e30f, 1e30f);
    w.fillRoundedRect(0, 0, 1e30f, 1e30f, CornerRadii::all(5), 0x10000000);
    w.drawGlyph(0, 0, 1000, scenes::fontId(TW_TEXT_FAMILY_UI), 'W', 0x10000000);
    w.restore();
    // This translate is outside the save, so it moves the last red square far off the surface.
    w.translate(1e30f, -1e30f);
    w.fillRect(0, 0, 10, 10, 0xFFFF0000);
    auto start = std::chrono::steady_clock::now();
    tw_render_status st = tw_surface_draw(surface.get(), w.data(), w.size(), 0xFFFFFFFF);
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(st, TW_RENDER_OK) << tw_render_last_error();
    EXPECT_LT(seconds, 20.0) << "huge shapes must cost only the pixels they cover";
    // At ratio 2 the surface is 200 device pixels wide, so (199, 0) is the top-right corner, which
    // the huge fill must have made opaque.
    EXPECT_EQ(pixelAt(surface.get(), 199, 0) >> 24, 0xFFu);
}

TEST_F(RobustnessTest, RandomBytesNeverCrash) {
    auto surface = makeSurface(32, 32, 1.5f);
    auto p = layout("fuzz", {}, INFINITY);
    // The fixed seed makes every round repeatable when a failure is investigated.
    std::mt19937 random(1234);
    const uint16_t opcodes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x10,
                                0x11, 0x12, 0x20, 0x21, 0x22, 0x30, 0x31, 0x77};
    // lengths[k] is the word count used for opcodes[k], including the command word; 0x77 is not
    // among the opcodes the other tests use.
    const uint16_t lengths[] = {1, 1, 2, 3, 3, 5, 9, 6, 10, 5, 8, 11, 9, 6, 7, 1};
    for (int round = 0; round < 2000; ++round) {
        DisplayListWriter w;
        int commands = int(random() % 12);
        for (int c = 0; c < commands; ++c) {
            size_t k = random() % std::size(opcodes);
            // One command in twenty gets a random count from 0 to 11 instead, so wrong lengths are
            // fuzzed too.
            uint16_t words = random() % 20 == 0 ? uint16_t(random() % 12) : lengths[k];
            std::vector<uint32_t> fields;
            // The count includes the command word itself, so fields start at 1.
            for (int i = 1; i < words; ++i) {
                // Field kinds: random bits, whole numbers −50 to 149 as floats, powers of two from
                // 2^-100 to 2^99, or the live paragraph's id or a small integer 0 to 2.
                switch (random() % 4) {
                case 0:
                    fields.push_back(random());
                    break;
                case 1:
                    fields.push_back(f(float(int(random() % 200) - 50)));
                    break;
                case 2:
                    fields.push_back(f(std::ldexp(1.0f, int(random() % 200) - 100)));
                    break;
                default:
                    fields.push_back(random() % 2 ? uint32_t(tw_paragraph_id(p.get())) : random() % 3);
                    break;
                }
            }
            w.raw({uint32_t(opcodes[k]) | uint32_t(words) << 16});
            for (uint32_t v : fields)
                w.raw({v});
        }
        tw_render_status st = tw_surface_draw(surface.get(), w.data(), w.size(), 0xFFFFFFFF);
        // Any of the three expected statuses passes; a crash or any other status fails the round.
        ASSERT_TRUE(st == TW_RENDER_OK || st == TW_RENDER_ERR_MALFORMED ||
                    st == TW_RENDER_ERR_MISSING_RESOURCE)
            << round << ": " << st;
    }
}

TEST_F(RobustnessTest, UnwritablePngPathIsAnIoError) {
    DisplayListWriter w;
    // The directory does not exist, so writing fails as an IO error whose message names the file.
    EXPECT_EQ(tw_render_to_png(w.data(), w.size(), 10, 10, 1, 0, TW_TEST_WORK_DIR "/no/such/dir/x.png"),
              TW_RENDER_ERR_IO);
    EXPECT_NE(std::string(tw_render_last_error()).find("x.png"), std::string::npos);
}

} // namespace
} // namespace tw::render::testing
