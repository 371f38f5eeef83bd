#pragma once

// Golden images for tests: a rendered PNG compared with the one kept in the repository.

#include <cstdint>
#include <string>
#include <vector>

namespace tw::render::testing {

// A PNG read back as 8-bit RGBA rows, top to bottom.
struct PngImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// Reads the PNG at `path`; false when it cannot be read.
bool loadPng(const std::string& path, PngImage& out);

struct GoldenOutcome {
    bool rewritten = false; // TW_UPDATE_GOLDENS=1: the actual image became the golden one
    std::string failure;    // empty when the images match (or the golden was rewritten)
};

// Compares the PNG at `actualPath` with the one at `goldenPath`. A channel may differ by a little
// (floating point differs between C libraries), a few pixels by more, none by a lot. With the
// environment's TW_UPDATE_GOLDENS=1 the actual image is copied over the golden one instead; that is
// the only way goldens change.
GoldenOutcome compareWithGolden(const std::string& actualPath, const std::string& goldenPath,
                                const std::string& name);

} // namespace tw::render::testing
