#pragma once

// What the renderer and the text API share for the whole process: the fonts, the glyph cache and
// the live paragraphs. One lock serialises every call that touches them.

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "font_collection.h"
#include "glyph_cache.h"
#include "paragraph.h"

namespace tw::render {

struct EngineContext {
    std::mutex mutex;
    FontCollection fonts;
    GlyphCache glyphs;
    std::unordered_map<uint64_t, Paragraph*> paragraphs;
    uint64_t nextParagraphId = 1;

    // Fonts come from the bundle beside the program (data/app_assets/fonts) until configured.
    static EngineContext& instance();

private:
    EngineContext();
};

} // namespace tw::render
