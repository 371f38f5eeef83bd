#pragma once

// Shared by the renderer's tests: fonts from the build tree, surfaces, and golden images.

#include <gtest/gtest.h>

#include <string>

#include "frame_scene.h"
#include "tw_render.h"
#include "tw_text.h"

namespace tw::render::testing {

// Points the engine at the bundled fonts of the build tree and at no system font folder.
void useBundledFonts();

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override { useBundledFonts(); }
};

// Renders a list at a ratio, writes it under render-actual/NAME.png and compares it with
// golden/NAME.png; TW_UPDATE_GOLDENS=1 writes the golden instead.
void expectMatchesGolden(const DisplayListWriter& list, float width, float height, float ratio,
                         const std::string& name);

// The surface's pixel at device (x, y), premultiplied 0xAARRGGBB.
uint32_t pixelAt(const tw_surface* s, int x, int y);

struct SurfaceDeleter {
    void operator()(tw_surface* s) const { tw_surface_release(s); }
};
using UniqueSurface = std::unique_ptr<tw_surface, SurfaceDeleter>;
UniqueSurface makeSurface(float width, float height, float ratio);

} // namespace tw::render::testing
