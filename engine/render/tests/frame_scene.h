#pragma once

// Scenes shared by the golden tests and the benchmark, built with the public C API only.

#include <memory>
#include <string>
#include <vector>

#include "tw/render/display_list_writer.h"
#include "tw_text.h"

namespace tw::render::scenes {

struct ParagraphDeleter {
    void operator()(tw_paragraph* p) const { tw_paragraph_release(p); }
};
using UniqueParagraph = std::unique_ptr<tw_paragraph, ParagraphDeleter>;

struct TextSpec {
    float size = 14;
    uint32_t weight = 400;
    tw_text_align align = TW_TEXT_ALIGN_LEFT;
    uint32_t maxLines = 0;
    bool ellipsis = false;
    float letterSpacing = 0;
    float lineHeight = 0;
    const char* family = TW_TEXT_FAMILY_UI;
};

// Lays out a paragraph; throws std::runtime_error with the engine's message when it cannot.
UniqueParagraph layout(const std::string& text, const TextSpec& spec, float maxWidth);
tw_paragraph_metrics metricsOf(const tw_paragraph* p);
uint32_t fontId(const char* family, uint32_t weight = 400);

// Paragraphs kept alive for as long as the display list that draws them.
class Scene {
public:
    DisplayListWriter list;
    // Lays out and draws a paragraph at (x, y); returns its metrics.
    tw_paragraph_metrics text(float x, float y, const std::string& s, const TextSpec& spec, float maxWidth,
                              uint32_t argb);

private:
    std::vector<UniqueParagraph> m_paragraphs;
};

// The home screen as a user sees it with ten events: header, rows with badges, titles, times,
// bodies and dividers, and the footer; 360 x 520.
void buildHomeFrame(Scene& scene);

} // namespace tw::render::scenes
