#pragma once

// Golden images for tests: a rendered PNG compared with the one kept in the repository.

#include <string>

namespace tw::render::testing {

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
