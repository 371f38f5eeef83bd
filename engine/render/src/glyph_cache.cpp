/*
 * Caches rasterised glyph bitmaps in a list kept most recent first, with a hash map from each key
 * to its list node for lookup. get moves a hit to the front. On a miss it rasterises at the
 * quantised size, pushes the result to the front, counts its cost and evicts from the back while
 * the total exceeds the budget.
 */
#include "glyph_cache.h"

#include <cmath>

namespace tw::render {

namespace {
constexpr size_t kEntryOverhead = 96;
// An entry's cost is the element count of its pixels plus a fixed per-entry overhead, so a glyph
// with no pixels, such as a space, still uses part of the budget.
size_t cost(const GlyphBitmap& b) { return b.pixels.size() + kEntryOverhead; }
// Sizes are keyed in 1/64 pixel steps: 12.3 becomes lround(787.2) = 787, so sizes that round to
// the same step share one entry.
uint32_t sizeKey(float size) { return uint32_t(std::lround(size * 64.0f)); }
} // namespace

size_t GlyphCache::KeyHash::operator()(const Key& k) const {
    // Each field is xored in and then multiplied in turn; the last step folds the high 32 bits
    // into the low ones, so a 32-bit size_t still depends on all of them.
    uint64_t h = 1469598103934665603ull;
    for (uint32_t v : {k.font, k.glyph, k.sizeX, k.sizeY, k.subpixel}) {
        h ^= v;
        h *= 1099511628211ull;
    }
    return size_t(h ^ (h >> 32));
}

const GlyphBitmap& GlyphCache::get(const Font& font, int glyph, float sizeX, float sizeY, int subpixel) {
    Key key{font.id(), uint32_t(glyph), sizeKey(sizeX), sizeKey(sizeY), uint32_t(subpixel)};
    auto it = m_entries.find(key);
    if (it != m_entries.end()) {
        // splice relinks the node at the front without invalidating list iterators, so the
        // iterator stored in the map stays valid.
        m_lru.splice(m_lru.begin(), m_lru, it->second);
        return it->second->bitmap;
    }
    ++m_misses;
    // The bitmap follows the quantised size, so a hit and a miss draw the same pixels.
    float sx = font.scale(float(key.sizeX) / 64.0f), sy = font.scale(float(key.sizeY) / 64.0f);
    m_lru.push_front({key, font.rasterize(glyph, sx, sy, float(subpixel) / kSubpixelSteps)});
    m_entries.emplace(key, m_lru.begin());
    m_bytes += cost(m_lru.front().bitmap);
    // Runs after the new entry is counted; that entry sits at the front, so older entries leave
    // from the back first.
    evict();
    return m_lru.front().bitmap;
}

void GlyphCache::evict() {
    // The newest entry stays even over budget: it is the one being drawn.
    while (m_bytes > m_budget && m_lru.size() > 1) {
        Entry& last = m_lru.back();
        m_bytes -= cost(last.bitmap);
        m_entries.erase(last.key);
        m_lru.pop_back();
    }
}

void GlyphCache::clear() {
    m_entries.clear();
    m_lru.clear();
    m_bytes = 0;
}

void GlyphCache::setBudget(size_t bytes) {
    m_budget = bytes;
    evict();
}

} // namespace tw::render
