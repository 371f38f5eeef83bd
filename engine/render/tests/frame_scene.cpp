/*
 * Builds the test home screen. The helpers wrap the C text API and throw std::runtime_error
 * carrying the library's last error. Scene::text lays out a paragraph, keeps it in the scene and
 * records a draw of it by id, so the recorded id refers to a paragraph held by the scene.
 * buildHomeFrame writes a 360×520 frame into the scene's display list: a header, ten event rows
 * clipped like a scrolling list, and a footer. Text that must be centred or right-aligned is first
 * laid out only to be measured.
 */
#include "frame_scene.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>

namespace tw::render::scenes {

namespace {

constexpr uint32_t kRed = 0xFFE53935, kBlue = 0xFF1E88E5, kPurple = 0xFF8E24AA, kGrey = 0xFF9E9E9E;
constexpr uint32_t kGreen = 0xFF4CAF50, kText = 0xFF212121, kBodyGrey = 0xFF757575, kLight = 0xFFBDBDBD;
constexpr uint32_t kLine = 0xFFE0E0E0;

// Replaces the alpha byte with alpha scaled to 0..255 and rounded. For example, 0.12 gives 31
// (0x1F), so withAlpha(kGreen, 0.12f) is 0x1F4CAF50.
uint32_t withAlpha(uint32_t argb, float alpha) { return (uint32_t(alpha * 255.0f + 0.5f) << 24) | (argb & 0xFFFFFF); }

} // namespace

// Copies every TextSpec field into a tw_text_style and passes ownership of the result to a
// UniqueParagraph. Callers pass INFINITY as maxWidth for text they only place or measure.
UniqueParagraph layout(const std::string& text, const TextSpec& spec, float maxWidth) {
    tw_text_style style{};
    style.struct_size = sizeof style;
    style.font_family = spec.family;
    style.font_weight = spec.weight;
    style.font_size = spec.size;
    style.letter_spacing = spec.letterSpacing;
    style.line_height = spec.lineHeight;
    style.align = spec.align;
    style.max_lines = spec.maxLines;
    style.ellipsis = spec.ellipsis;
    tw_paragraph* p = nullptr;
    if (tw_paragraph_layout(text.data(), text.size(), &style, maxWidth, &p) != TW_RENDER_OK)
        throw std::runtime_error(tw_render_last_error());
    return UniqueParagraph(p);
}

tw_paragraph_metrics metricsOf(const tw_paragraph* p) {
    tw_paragraph_metrics m{};
    m.struct_size = sizeof m;
    if (tw_paragraph_get_metrics(p, &m) != TW_RENDER_OK)
        throw std::runtime_error(tw_render_last_error());
    return m;
}

// Throws when no font can be found, so a scene fails loudly instead of drawing with id 0.
uint32_t fontId(const char* family, uint32_t weight) {
    uint32_t id = 0;
    if (tw_font_resolve(family, weight, &id) != TW_RENDER_OK)
        throw std::runtime_error(tw_render_last_error());
    return id;
}

// Returns the metrics so callers can stack the next element under this paragraph's height.
tw_paragraph_metrics Scene::text(float x, float y, const std::string& s, const TextSpec& spec, float maxWidth,
                                 uint32_t argb) {
    m_paragraphs.push_back(layout(s, spec, maxWidth));
    list.drawParagraph(x, y, tw_paragraph_id(m_paragraphs.back().get()), argb);
    return metricsOf(m_paragraphs.back().get());
}

void buildHomeFrame(Scene& scene) {
    DisplayListWriter& dl = scene.list;
    const uint32_t icons = fontId(TW_TEXT_FAMILY_ICONS);
    const float width = 360, height = 520;
    dl.fillRect(0, 0, width, height, 0xFFFFFFFF);

    // Header: product mark, name, connection badge, bottom line.
    dl.fillRoundedRect(16, 11, 26, 26, CornerRadii::all(6), kRed);
    dl.drawGlyph(21, 32, 16, icons, 0xF5CA, 0xFFFFFFFF);
    const TextSpec nameSpec{.size = 14, .weight = 700};
    // The name is measured first so it can be centred on y 24, the middle of the 48-pixel header,
    // like the mark and the badge.
    tw_paragraph_metrics name = metricsOf(layout("Tidewink", nameSpec, INFINITY).get());
    scene.text(50, 24 - name.height / 2, "Tidewink", nameSpec, INFINITY, kText);
    tw_paragraph_metrics badge = metricsOf(layout("Verbunden", {.size = 11, .weight = 600}, INFINITY).get());
    // The badge is 10 padding, a 6-pixel dot, a 6-pixel gap, the text and 10 padding. That puts
    // the dot's centre at badgeX+13 and the text at badgeX+22.
    float badgeW = 10 + 6 + 6 + badge.width + 10;
    float badgeX = width - 16 - badgeW;
    dl.fillRoundedRect(badgeX, 13, badgeW, 22, CornerRadii::all(20), withAlpha(kGreen, 0.12f));
    dl.fillCircle(badgeX + 13, 24, 3, kGreen);
    scene.text(badgeX + 22, 24 - badge.height / 2, "Verbunden", {.size = 11, .weight = 600}, INFINITY, kGreen);
    dl.fillRect(0, 47, width, 1, kLine);

    // Ten event rows, clipped to the list's area like a scrolling list.
    struct Row {
        uint32_t color, icon;
        const char* title;
        const char* body;
        const char* time;
    };
    const Row rows[] = {
        {kRed, 0xF002A, "Neuer Kommentar", "Anna hat auf deinen Beitrag geantwortet: „Sieht großartig aus!“", "Jetzt"},
        {kBlue, 0xF85E, "Feed aktualisiert", "3 neue Einträge in „Küche & Garten“", "2m"},
        {kPurple, 0xF02B9, "Widget", "", "5m"},
        {kGrey, 0xF7E4, "Unbekannter Typ mit einem sehr langen Titel, der nicht umbricht", "Typ „Push“", "12m"},
        {kRed, 0xF002A, "Zahlung eingegangen", "Überweisung über 42,00 € von Jörg Müller ist eingegangen.", "1h"},
        {kBlue, 0xF85E, "Neue Folge", "Die nächste Folge ist verfügbar. Jetzt ansehen → Bibliothek", "3h"},
        {kPurple, 0xF02B9, "Wetter", "Morgen 18° und sonnig, am Nachmittag leichte Bewölkung, gegen Abend "
                                     "Schauer und Gewitter möglich, nachts klar.", "23h"},
        {kRed, 0xF002A, "Erinnerung", "Termin um 15:30 Uhr", "1d"},
        {kBlue, 0xF85E, "Feed", "Ein Eintrag", "2d"},
        {kGrey, 0xF7E4, "", "Ereignis ohne Titel", "400d"},
    };
    dl.save();
    // The clip spans y 48 to 480, between the header line and the 40-pixel footer. save/restore
    // keeps this clip away from the footer.
    dl.clipRect(0, 48, width, height - 48 - 40);
    float y = 48;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const float top = y + 10;
        dl.fillRoundedRect(16, top, 34, 34, CornerRadii::all(8), withAlpha(r.color, 0.12f));
        dl.drawGlyph(24.5f, top + 25.5f, 17, icons, r.icon, r.color);
        const float textX = 62, textW = width - textX - 16;
        // The time is measured first so it can be right-aligned at the 16-pixel margin. The
        // title's width then leaves room for the time plus 8 pixels.
        tw_paragraph_metrics time = metricsOf(layout(r.time, {.size = 11}, INFINITY).get());
        scene.text(width - 16 - time.width, top + 2, r.time, {.size = 11}, INFINITY, kLight);
        // One line with ellipsis, so a long title such as the fourth row's stays a single line.
        tw_paragraph_metrics title = scene.text(textX, top, r.title, {.size = 13, .weight = 600, .maxLines = 1, .ellipsis = true},
                                                textW - time.width - 8, kText);
        float bottom = top + title.height;
        // An empty body, as in the widget row, adds neither a paragraph nor the 2-pixel gap.
        if (*r.body) {
            tw_paragraph_metrics body = scene.text(textX, bottom + 2, r.body, {.size = 12, .maxLines = 2, .ellipsis = true},
                                                   textW, kBodyGrey);
            bottom += 2 + body.height;
        }
        // A row is at least as tall as its 34-pixel icon tile. For example, text ending at top+30
        // still gives y = top+44. The separator follows, drawn between rows only.
        y = std::max(bottom, top + 34) + 10;
        if (i + 1 < std::size(rows))
            dl.fillRect(0, y, width, 1, 0xFFEEEEEE);
        y += 1;
    }
    dl.restore();

    // Footer: light grey bar, top line, "Trennen" left and "Beenden" right.
    const float footerTop = height - 40;
    dl.fillRect(0, footerTop, width, 40, 0xFFFAFAFA);
    dl.fillRect(0, footerTop, width, 1, kLine);
    // The icon's baseline at footerTop+27 and the text top at footerTop+12 sit both inside the
    // 40-pixel bar.
    dl.drawGlyph(16, footerTop + 27, 14, icons, 0xF859, kGrey);
    scene.text(34, footerTop + 12, "Trennen", {.size = 12}, INFINITY, kGrey);
    tw_paragraph_metrics quit = metricsOf(layout("Beenden", {.size = 12}, INFINITY).get());
    scene.text(width - 16 - quit.width, footerTop + 12, "Beenden", {.size = 12}, INFINITY, kGrey);
    // The quit icon sits 18 pixels left of "Beenden", which is itself right-aligned at the
    // 16-pixel margin.
    dl.drawGlyph(width - 16 - quit.width - 18, footerTop + 27, 14, icons, 0xF647, kGrey);
}

} // namespace tw::render::scenes
