#pragma once

// Rasterised glyphs, kept by font, glyph, device size and horizontal subpixel phase, within a
// byte budget: the least recently used ones go first.

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>

#include "font.h"

namespace tw::render {

class GlyphCache {
public:
    // Horizontal pen positions are kept to a quarter pixel.
    static constexpr int kSubpixelSteps = 4;

    explicit GlyphCache(size_t budgetBytes = 4u << 20) : m_budget(budgetBytes) {}

    // The bitmap of a glyph drawn at device sizes (pixels per em) with the pen at a fractional x;
    // the reference stays valid until the next call.
    const GlyphBitmap& get(const Font& font, int glyph, float sizeX, float sizeY, int subpixel);

    void clear();
    void setBudget(size_t bytes);
    size_t bytes() const { return m_bytes; }
    size_t count() const { return m_entries.size(); }
    uint64_t misses() const { return m_misses; }

private:
    struct Key {
        uint32_t font, glyph, sizeX, sizeY, subpixel;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    struct Entry {
        Key key;
        GlyphBitmap bitmap;
    };
    void evict();

    size_t m_budget;
    size_t m_bytes = 0;
    uint64_t m_misses = 0;
    std::list<Entry> m_lru; // most recent first
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> m_entries;
};

} // namespace tw::render
