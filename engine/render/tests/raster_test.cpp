// Pixel-exact properties of the rasteriser: sharp whole-pixel rectangles at every ratio, exact
// coverage and blending at edges, layers that fade a group as one.

#include "test_support.h"

namespace tw::render::testing {
namespace {

// Fixture for pixel checks read back with pixelAt.
class RasterTest : public RenderTest {};

// Each case picks logical values whose product with the ratio is whole, for example at 1.25 a
// rectangle at 4 with width 8 covers device pixels 5 to 15.
TEST_F(RasterTest, RectanglesOnWholeDevicePixelsStaySharpAtEveryRatio) {
    struct Case {
        float ratio, x, y, w, h; // logical, chosen to land on whole device pixels
    } cases[] = {
        {1, 3, 3, 5, 4}, {1.25f, 4, 4, 8, 4}, {1.5f, 2, 2, 4, 6}, {2, 1.5f, 2, 3.5f, 4}, {3, 1, 1, 2, 2}};
    for (const Case& c : cases) {
        auto s = makeSurface(20, 20, c.ratio);
        DisplayListWriter w;
        w.fillRect(c.x, c.y, c.w, c.h, 0xFF102030);
        ASSERT_EQ(tw_surface_draw(s.get(), w.data(), w.size(), 0xFFFFFFFF), TW_RENDER_OK);
        // Truncating with int() is exact here only because every product is already a whole
        // number.
        int l = int(c.x * c.ratio), t = int(c.y * c.ratio), r = int((c.x + c.w) * c.ratio),
            b = int((c.y + c.h) * c.ratio);
        // The scan includes a one-pixel ring outside the rectangle, which must stay the white
        // background, proving no soft edge bleeds out.
        for (int y = t - 1; y <= b; ++y)
            for (int x = l - 1; x <= r; ++x) {
                bool inside = x >= l && x < r && y >= t && y < b;
                ASSERT_EQ(pixelAt(s.get(), x, y), inside ? 0xFF102030u : 0xFFFFFFFFu)
                    << "ratio " << c.ratio << " at " << x << "," << y;
            }
    }
}

// Device size is logical size times the ratio, e.g. 360 × 1.75 = 630 and 520 × 1.75 = 910.
TEST_F(RasterTest, SurfaceSizeFollowsTheRatio) {
    struct Case {
        float ratio;
        int w, h;
    } cases[] = {{1, 360, 520}, {1.25f, 450, 650}, {1.5f, 540, 780}, {2, 720, 1040}, {1.75f, 630, 910}};
    for (const Case& c : cases) {
        auto s = makeSurface(360, 520, c.ratio);
        tw_view_metrics v{};
        v.struct_size = sizeof v;
        ASSERT_EQ(tw_surface_get_view(s.get(), &v), TW_RENDER_OK);
        EXPECT_EQ(v.pixel_width, c.w) << c.ratio;
        EXPECT_EQ(v.pixel_height, c.h) << c.ratio;
        EXPECT_EQ(v.device_pixel_ratio, c.ratio);
    }
}

TEST_F(RasterTest, EdgeCoverageAndBlendingAreExact) {
    auto s = makeSurface(10, 4, 1);
    DisplayListWriter w;
    w.fillRect(0, 0, 2.5f, 1, 0xFF000000);  // pixel 2 half covered
    w.fillRect(0, 1, 1.25f, 1, 0xFF000000); // pixel 1 a quarter covered
    w.fillRect(0, 2, 4, 1, 0x80000000);     // half-transparent black over white
    w.fillRect(0, 3, 4, 1, 0x80FF0000);
    w.fillRect(0, 3, 4, 1, 0x80FF0000); // twice
    // A transparent background makes the coverage show directly as the alpha of each pixel.
    ASSERT_EQ(tw_surface_draw(s.get(), w.data(), w.size(), 0x00000000), TW_RENDER_OK);
    EXPECT_EQ(pixelAt(s.get(), 1, 0), 0xFF000000u);
    EXPECT_EQ(pixelAt(s.get(), 2, 0), 0x80000000u); // 0.5 * 255 rounds to 128
    EXPECT_EQ(pixelAt(s.get(), 3, 0), 0x00000000u);
    EXPECT_EQ(pixelAt(s.get(), 1, 1), 0x40000000u); // 0.25 * 255 rounds to 64
    EXPECT_EQ(pixelAt(s.get(), 0, 2), 0x80000000u);
    // Premultiplied: red at 128 over itself gives alpha 128 + 128 * 127 / 255 = 192.
    EXPECT_EQ(pixelAt(s.get(), 0, 3), 0xC0C00000u);

    // Over white, 128 of black leaves 255 × 127 / 255 = 127 in each channel.
    ASSERT_EQ(tw_surface_draw(s.get(), w.data(), w.size(), 0xFFFFFFFF), TW_RENDER_OK);
    EXPECT_EQ(pixelAt(s.get(), 0, 2), 0xFF7F7F7Fu); // 128 of black over white leaves 127
}

// Both rectangles are composited as one group at half opacity, so the overlap at x 20 to 40
// matches the single-covered part and blue over white gives 0xFF7F7FFF.
TEST_F(RasterTest, ALayerFadesOverlappingShapesAsOneGroup) {
    auto s = makeSurface(60, 20, 1);
    DisplayListWriter w;
    w.saveLayer(0.5f);
    w.fillRect(0, 0, 40, 20, 0xFF0000FF);
    w.fillRect(20, 0, 40, 20, 0xFF0000FF);
    w.restore();
    ASSERT_EQ(tw_surface_draw(s.get(), w.data(), w.size(), 0xFFFFFFFF), TW_RENDER_OK);
    EXPECT_EQ(pixelAt(s.get(), 10, 10), pixelAt(s.get(), 30, 10)); // overlap no darker
    EXPECT_EQ(pixelAt(s.get(), 10, 10), 0xFF7F7FFFu);

    // A layer at 0 shows nothing, and one inside it neither.
    DisplayListWriter hidden;
    // An opacity-0 layer hides everything in it, including a nested layer at full opacity.
    hidden.saveLayer(0);
    hidden.saveLayer(1);
    hidden.fillRect(0, 0, 60, 20, 0xFF000000);
    hidden.restore();
    hidden.restore();
    ASSERT_EQ(tw_surface_draw(s.get(), hidden.data(), hidden.size(), 0xFFFFFFFF), TW_RENDER_OK);
    EXPECT_EQ(pixelAt(s.get(), 10, 10), 0xFFFFFFFFu);
}

TEST_F(RasterTest, ClipsNestAndRestore) {
    auto s = makeSurface(40, 40, 1);
    DisplayListWriter w;
    w.save();
    w.clipRect(0, 0, 20, 40);
    w.save();
    // A zero-radius rounded clip intersects the outer one, leaving only x 10 to 20; each restore
    // then widens the clip back one level.
    w.clipRoundedRect(10, 0, 30, 40, CornerRadii::all(0));
    w.fillRect(0, 0, 40, 40, 0xFF000000); // only x 10..20
    w.restore();
    w.fillRect(0, 30, 40, 10, 0xFFFF0000); // x 0..20 again
    w.restore();
    w.fillRect(30, 30, 10, 10, 0xFF00FF00); // unclipped
    ASSERT_EQ(tw_surface_draw(s.get(), w.data(), w.size(), 0xFFFFFFFF), TW_RENDER_OK);
    EXPECT_EQ(pixelAt(s.get(), 5, 5), 0xFFFFFFFFu);
    EXPECT_EQ(pixelAt(s.get(), 15, 5), 0xFF000000u);
    EXPECT_EQ(pixelAt(s.get(), 25, 5), 0xFFFFFFFFu);
    EXPECT_EQ(pixelAt(s.get(), 5, 35), 0xFFFF0000u);
    EXPECT_EQ(pixelAt(s.get(), 25, 35), 0xFFFFFFFFu);
    EXPECT_EQ(pixelAt(s.get(), 35, 35), 0xFF00FF00u);
}

} // namespace
} // namespace tw::render::testing
