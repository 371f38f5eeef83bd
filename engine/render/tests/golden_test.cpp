// Golden images of the primitives, text and icons, each at 1x and 2x. Look at render-actual/ in
// the build tree after a run; TW_UPDATE_GOLDENS=1 rewrites golden/ from it.

#include <cmath>
#include <functional>
#include <numbers>

#include "test_support.h"

namespace tw::render::testing {
namespace {

using scenes::Scene;
using scenes::TextSpec;
constexpr float kPi = std::numbers::pi_v<float>;

// Anti-aliased edges, whole-pixel rectangles, per-corner radii, circles, line caps, outlines, arcs.
void shapes(Scene& s) {
    DisplayListWriter& dl = s.list;
    dl.fillRect(10, 10, 40, 30, 0xFF1E88E5);            // whole pixels: sharp
    dl.fillRect(60.5f, 10.25f, 40, 30, 0xFF1E88E5);     // fractional: soft edges
    dl.fillRect(110, 10, 40, 30, 0x801E88E5);           // half transparent
    dl.fillRoundedRect(10, 50, 60, 40, {0, 6, 12, 20}, 0xFFE53935);
    dl.fillRoundedRect(80, 50, 70, 40, CornerRadii::all(100), 0xFF4CAF50); // radii fit to a pill
    dl.fillCircle(175, 25, 15, 0xFF8E24AA);
    dl.fillCircle(175, 70, 3, 0xFF4CAF50);
    dl.strokeLine(10, 105, 90, 130, 6, TW_DL_CAP_ROUND, 0xFF212121);
    dl.strokeLine(10, 140, 90, 140, 6, TW_DL_CAP_BUTT, 0xFF212121);
    dl.strokeLine(10, 150.5f, 90, 150.5f, 1, TW_DL_CAP_BUTT, 0xFF9E9E9E);
    dl.strokeRoundedRect(100, 105, 80, 44, CornerRadii::all(10), 1, 0xFF757575);
    dl.strokeRoundedRect(106, 111, 68, 32, {0, 10, 0, 10}, 3, 0xFFE53935);
    dl.strokeArc(40, 185, 14, -kPi / 2, 1.5f * kPi, 2, TW_DL_CAP_ROUND, 0xFF1E88E5);
    dl.strokeArc(90, 185, 14, 0, kPi, 6, TW_DL_CAP_BUTT, 0xFFE53935);
    dl.strokeArc(140, 185, 14, 0, 2 * kPi, 4, TW_DL_CAP_BUTT, 0xFF8E24AA);
}

// Nested clips (a rounded one inside a rectangular one), transforms, and a layer at 50 %.
void clipsAndLayers(Scene& s) {
    DisplayListWriter& dl = s.list;
    dl.save();
    dl.clipRect(10, 10, 90, 90);
    dl.save();
    dl.clipRoundedRect(30, 30, 100, 100, {24, 0, 24, 0});
    dl.fillRect(0, 0, 200, 200, 0xFFE53935);
    dl.fillCircle(100, 100, 40, 0xFF1E88E5);
    dl.restore();
    dl.fillRect(0, 0, 30, 30, 0xFF4CAF50); // back to the outer clip only
    dl.restore();
    dl.fillRect(95, 95, 10, 10, 0xFF212121); // no clip at all

    // Two overlapping circles in one layer at 50 %: the overlap is no darker than the rest.
    dl.saveLayer(0.5f);
    dl.fillCircle(140, 40, 25, 0xFF8E24AA);
    dl.fillCircle(165, 40, 25, 0xFF8E24AA);
    dl.restore();
    // The same circles without a layer, each at 50 %: the overlap is darker.
    dl.fillCircle(140, 100, 25, 0x808E24AA);
    dl.fillCircle(165, 100, 25, 0x808E24AA);

    dl.save();
    dl.translate(20, 140);
    dl.scale(2, 0.5f);
    dl.fillRoundedRect(0, 0, 40, 80, CornerRadii::all(10), 0xFF1E88E5);
    dl.restore();
    // A layer inside a rounded clip: the clip's soft edge is applied once, not twice.
    dl.save();
    dl.clipRoundedRect(120, 140, 70, 40, CornerRadii::all(20));
    dl.saveLayer(0.5f);
    dl.fillRect(100, 120, 120, 80, 0xFF212121);
    dl.restore();
    dl.restore();
}

void text(Scene& s) {
    const uint32_t ink = 0xFF212121, grey = 0xFF757575;
    s.list.fillRect(10, 10, 180, 1, 0xFFE0E0E0);
    float y = 12;
    auto m = s.text(10, y, "Verbinde Tidewink mit deinem iPhone, um Events zu empfangen.", {.size = 12}, 180, ink);
    y += m.height + 8;
    m = s.text(10, y,
               "Morgen 18° und sonnig, am Nachmittag leichte Bewölkung, gegen Abend Schauer und Gewitter "
               "möglich.",
               {.size = 12, .maxLines = 2, .ellipsis = true}, 180, grey);
    y += m.height + 8;
    m = s.text(10, y, "Unbekannter Typ mit einem sehr langen Titel", {.size = 13, .weight = 600, .maxLines = 1,
                                                                       .ellipsis = true},
               180, ink);
    y += m.height + 8;
    s.list.strokeRoundedRect(10, y, 180, 44, CornerRadii::all(10), 1, 0xFFBDBDBD);
    m = s.text(10, y + 2, "042917", {.size = 30, .weight = 700, .align = TW_TEXT_ALIGN_CENTER, .letterSpacing = 10}, 180,
               ink);
    y += 44 + 8;
    m = s.text(10, y, "Öffne Tidewink auf deinem iPhone,\ngehe zu Einstellungen → PC / Mac verbinden\nund gib den "
                      "angezeigten Code ein.",
               {.size = 13, .align = TW_TEXT_ALIGN_CENTER, .lineHeight = 1.5f}, 180, grey);
    y += m.height + 8;
    m = s.text(10, y, "Kein iPhone verbunden", {.size = 14, .weight = 600, .align = TW_TEXT_ALIGN_RIGHT}, 180, ink);
    y += m.height + 4;
    s.text(10, y, "Grüße, Jörg — Straße Ä Ö Ü ß …", {.size = 12, .weight = 700}, 180, 0xFFE53935);
}

void icons(Scene& s) {
    const uint32_t font = scenes::fontId(TW_TEXT_FAMILY_ICONS);
    const uint32_t codepoints[] = {0xF5CA,  0xF007F, 0xF85A, 0xF813, 0xF859, 0xF647,
                                   0xF002A, 0xF85E,  0xF02B9, 0xF7E4, 0xF572};
    float x = 8;
    for (uint32_t cp : codepoints) {
        s.list.drawGlyph(x, 24, 24, font, cp, 0xFF212121);
        s.list.drawGlyph(x + 4, 48, 16, font, cp, 0xFFE53935);
        x += 28;
    }
    // The sizes and colours the screens use.
    s.list.fillRoundedRect(8, 60, 26, 26, CornerRadii::all(6), 0xFFE53935);
    s.list.drawGlyph(13, 81, 16, font, 0xF5CA, 0xFFFFFFFF);
    s.list.fillCircle(72, 73, 32 - 10, 0x14E53935);
    s.list.drawGlyph(57, 88, 30, font, 0xF007F, 0xFFE53935);
    s.list.drawGlyph(104, 93, 40, font, 0xF813, 0xFFBDBDBD);
    s.list.fillRoundedRect(152, 60, 34, 34, CornerRadii::all(8), 0x1F1E88E5);
    s.list.drawGlyph(160.5f, 85.5f, 17, font, 0xF85E, 0xFF1E88E5);
    s.list.fillRoundedRect(196, 60, 72, 72, CornerRadii::all(20), 0x1AE53935);
    s.list.drawGlyph(214, 114, 36, font, 0xF5CA, 0xFFE53935);
}

struct GoldenCase {
    const char* name;
    float width, height;
    std::function<void(Scene&)> build;
};

const GoldenCase kCases[] = {
    {"shapes", 200, 210, shapes},
    {"clips_layers", 200, 190, clipsAndLayers},
    {"text", 200, 330, text},
    {"icons", 320, 140, icons},
    {"home_frame", 360, 520, scenes::buildHomeFrame},
};

class GoldenTest : public RenderTest, public ::testing::WithParamInterface<std::tuple<int, float>> {};

TEST_P(GoldenTest, MatchesGolden) {
    const GoldenCase& c = kCases[std::get<0>(GetParam())];
    const float ratio = std::get<1>(GetParam());
    Scene scene;
    c.build(scene);
    expectMatchesGolden(scene.list, c.width, c.height, ratio,
                        std::string(c.name) + "_" + std::to_string(int(ratio)) + "x");
}

INSTANTIATE_TEST_SUITE_P(Scenes, GoldenTest,
                         ::testing::Combine(::testing::Range(0, int(std::size(kCases))), ::testing::Values(1.0f, 2.0f)),
                         [](const auto& info) {
                             return std::string(kCases[std::get<0>(info.param)].name) + "_" +
                                    std::to_string(int(std::get<1>(info.param))) + "x";
                         });

} // namespace
} // namespace tw::render::testing
