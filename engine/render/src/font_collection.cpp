/*
 * Maps a family name and weight to a loaded Font. "MaterialIcons", in any letter case, goes to the
 * bundled icon file; any other name goes to the UI font. The UI font is searched for in the system
 * folder, then among the bundled files, first at the wanted weight and then at 400, and it gets a
 * bundled fallback attached. Each path is loaded at most once and kept in m_fonts, where a font's
 * id is its index plus one. Successful lookups are cached by family and weight, and configure
 * clears only that cache.
 */
#include "font_collection.h"

#include <algorithm>
#include <cctype>

#include "file_io.h"

namespace tw::render {

namespace {

// The family half of m_resolved's key.
enum Family { kUi = 0, kIcons = 1 };

struct UiFiles {
    uint32_t weight;
    const char* system;  // Segoe UI, where Windows keeps it
    const char* bundled; // the open font of similar metrics the app ships
    const char* fallback;
};
constexpr UiFiles kUiFiles[] = {
    {400, "segoeui.ttf", "OpenSans-Regular.ttf", "DejaVuSans.ttf"},
    {600, "seguisb.ttf", "OpenSans-SemiBold.ttf", "DejaVuSans-Bold.ttf"},
    {700, "segoeuib.ttf", "OpenSans-Bold.ttf", "DejaVuSans-Bold.ttf"},
};
constexpr const char* kIconFile = "MaterialIcons-Regular.ttf";

// Compares without regard to ASCII case; the cast to unsigned char keeps tolower from receiving a
// negative value.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

void FontCollection::configure(std::string assetDir, std::optional<std::string> systemDir) {
    m_assetDir = std::move(assetDir);
    m_systemDir = systemDir ? std::move(*systemDir) : platformFontDir();
    // Only the lookup cache is cleared; loaded fonts and m_byPath stay, so pointers already handed
    // out remain valid.
    m_resolved.clear();
}

// Maps any weight to one of 400, 600 or 700: 300 gives 400, 550 gives 600, and 650 or 900 give
// 700.
uint32_t FontCollection::uiWeight(uint32_t weight) {
    if (weight == 0 || weight < 500)
        return 400;
    return weight < 650 ? 600 : 700;
}

const Font* FontCollection::byId(uint32_t id) const {
    // Ids start at 1, so 0 never names a font.
    if (id == 0 || id > m_fonts.size())
        return nullptr;
    return m_fonts[id - 1].get();
}

Font* FontCollection::loadFile(const std::string& path, bool fromSystem, std::string& error) {
    // The same path always returns the same Font, whatever fromSystem is this time; a failed load
    // is not stored, so it is tried again next time.
    if (auto it = m_byPath.find(path); it != m_byPath.end())
        return it->second;
    auto bytes = readFile(path);
    if (!bytes) {
        error = "cannot read font file " + path;
        return nullptr;
    }
    std::unique_ptr<Font> font = Font::load(std::move(*bytes), path, fromSystem, error);
    if (!font)
        return nullptr;
    // The id is set before the push so it equals the font's index plus one.
    font->setId(uint32_t(m_fonts.size() + 1));
    m_fonts.push_back(std::move(font));
    m_byPath[path] = m_fonts.back().get();
    return m_fonts.back().get();
}

const Font* FontCollection::resolveUi(uint32_t weight, std::string& error) {
    // A weight with no row falls back to the regular row.
    const UiFiles* want = &kUiFiles[0];
    for (const UiFiles& f : kUiFiles)
        if (f.weight == weight)
            want = &f;
    // The wanted weight from the system, then bundled; a missing weight takes the regular one.
    std::string ignored;
    Font* font = nullptr;
    // When the wanted weight is already 400, the second pass repeats the first.
    for (const UiFiles* files : {want, &kUiFiles[0]}) {
        if (!m_systemDir.empty() && fileExists(joinPath(m_systemDir, files->system)))
            font = loadFile(joinPath(m_systemDir, files->system), true, ignored);
        if (!font && !m_assetDir.empty())
            font = loadFile(joinPath(m_assetDir, files->bundled), false, ignored);
        if (font)
            break;
    }
    if (!font) {
        // The message names the wanted weight's files, even though the regular files were tried
        // too.
        error = "no font for \"Segoe UI\": neither " + joinPath(m_systemDir, want->system) + " nor " +
                joinPath(m_assetDir, want->bundled) + " could be loaded";
        return nullptr;
    }
    // The fallback is set only once; a font shared by several weights keeps the fallback from
    // whichever weight resolved it first.
    if (!font->fallback() && !m_assetDir.empty()) {
        if (const Font* fallback = loadFile(joinPath(m_assetDir, want->fallback), false, ignored))
            font->setFallback(fallback);
    }
    return font;
}

const Font* FontCollection::resolve(std::string_view family, uint32_t weight, std::string& error) {
    Family fam = sameName(family, "MaterialIcons") ? kIcons : kUi;
    // The icon font has a single weight, so all icon requests share one cache key.
    uint32_t w = fam == kUi ? uiWeight(weight) : 400;
    // Only successes are cached, so a failed family is searched again on the next call.
    if (auto it = m_resolved.find({fam, w}); it != m_resolved.end())
        return it->second;
    const Font* font = nullptr;
    if (fam == kIcons) {
        // With an empty asset folder, joinPath returns the bare file name, which is opened
        // relative to the working directory.
        font = loadFile(joinPath(m_assetDir, kIconFile), false, error);
        if (!font)
            error = "no font for \"MaterialIcons\": " + error;
    } else {
        font = resolveUi(w, error);
    }
    if (font)
        m_resolved[{fam, w}] = font;
    return font;
}

} // namespace tw::render
