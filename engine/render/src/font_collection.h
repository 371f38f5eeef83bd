#pragma once

// The engine's fonts: which file serves a family and weight, loaded once and kept for the life of
// the process (paragraphs and display lists refer to them by pointer and id).

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "font.h"

namespace tw::render {

class FontCollection {
public:
    // systemDir: none for the platform's own font folder.
    void configure(std::string assetDir, std::optional<std::string> systemDir);

    // Null, with the reason in error, when no file for the family can be loaded.
    const Font* resolve(std::string_view family, uint32_t weight, std::string& error);
    const Font* byId(uint32_t id) const;

    // The weights the UI font comes in; others map to the nearest.
    static uint32_t uiWeight(uint32_t weight);

private:
    Font* loadFile(const std::string& path, bool fromSystem, std::string& error);
    const Font* resolveUi(uint32_t weight, std::string& error);

    std::string m_assetDir;
    std::string m_systemDir;
    std::vector<std::unique_ptr<Font>> m_fonts; // id - 1
    std::unordered_map<std::string, Font*> m_byPath;
    std::map<std::pair<int, uint32_t>, const Font*> m_resolved;
};

} // namespace tw::render
