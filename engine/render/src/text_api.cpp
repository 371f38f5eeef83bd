// The C API of tw_text.h.

#include <cmath>
#include <memory>
#include <mutex>
#include <new>

#include "engine_context.h"
#include "error.h"
#include "tw_text.h"

using namespace tw::render;

// The handle the app holds is the paragraph itself.
struct tw_paragraph : Paragraph {
    using Paragraph::Paragraph;
};


extern "C" {

TW_RENDER_API tw_render_status tw_fonts_configure(const tw_font_config* config) {
    return guarded([&] {
        if (!config || config->struct_size < sizeof(tw_font_config))
            return fail(TW_RENDER_ERR_INVALID_ARGUMENT, "tw_fonts_configure: null config or short struct");
        EngineContext& context = EngineContext::instance();
        std::lock_guard lock(context.mutex);
        // A null asset directory becomes an empty path, and a null system directory is passed as
        // nullopt, meaning none at all.
        context.fonts.configure(config->asset_font_dir ? config->asset_font_dir : "",
                                config->system_font_dir ? std::optional<std::string>(config->system_font_dir)
                                                        : std::nullopt);
        // A budget of 0 selects the 4 MiB default, the same as GlyphCache's own default; setBudget
        // evicts at once if the cache already holds more than the new budget.
        context.glyphs.setBudget(config->glyph_cache_bytes ? config->glyph_cache_bytes : 4u << 20);
        return TW_RENDER_OK;
    });
}

TW_RENDER_API tw_render_status tw_font_resolve(const char* family, uint32_t weight, uint32_t* font_id) {
    return guarded([&] {
        if (!font_id)
            return fail(TW_RENDER_ERR_INVALID_ARGUMENT, "tw_font_resolve: null font_id");
        *font_id = 0;
        // font_id was zeroed above, so a failed resolve leaves it 0; a null family is resolved as
        // the empty name.
        EngineContext& context = EngineContext::instance();
        std::lock_guard lock(context.mutex);
        std::string error;
        const Font* font = context.fonts.resolve(family ? family : "", weight, error);
        if (!font)
            return fail(TW_RENDER_ERR_FONT_NOT_FOUND, error);
        *font_id = font->id();
        return TW_RENDER_OK;
    });
}

TW_RENDER_API tw_render_status tw_font_get_metrics(uint32_t font_id, float font_size, tw_font_metrics* out) {
    return guarded([&] {
        // Size 0 is accepted here, unlike in tw_paragraph_layout; NaN fails the range test because
        // both comparisons are false for it.
        if (!out || out->struct_size < sizeof(tw_font_metrics) || !(font_size >= 0 && font_size <= TW_TEXT_MAX_FONT_SIZE))
            return fail(TW_RENDER_ERR_INVALID_ARGUMENT, "tw_font_get_metrics: bad argument");
        EngineContext& context = EngineContext::instance();
        std::lock_guard lock(context.mutex);
        const Font* font = context.fonts.byId(font_id);
        if (!font)
            return fail(TW_RENDER_ERR_INVALID_ARGUMENT, "tw_font_get_metrics: no font " + std::to_string(font_id));
        float s = font->scale(font_size);
        out->ascent = float(font->ascent()) * s;
        // The font's descent is negated here just as in Paragraph::finishMetrics, so both report
        // the same value.
        out->descent = float(-font->descent()) * s;
        out->line_gap = float(font->lineGap()) * s;
        out->from_system = font->fromSystem() ? 1 : 0;
        return TW_RENDER_OK;
    });
}

TW_RENDER_API tw_render_status tw_font_get_glyph(uint32_t font_id, uint32_t codepoint, float font_size,
                                                 int32_t* has_glyph, float* advance) {
    return guarded([&] {
        if (!has_glyph || !(font_size >= 0 && font_size <= TW_TEXT_MAX_FONT_SIZE))
            return fail(TW_RENDER_ERR_INVALID_ARGUMENT, "tw_font_get_glyph: bad argument");
        EngineContext& context = EngineContext::instance();
        std::lock_guard lock(context.mutex);
        const Font* font = context.fonts.byId(font_id);
        if (!font)
            return fail(TW_RENDER_ERR_INVALID_ARGUMENT, "tw_font_get_glyph: no font " + std::to_string(font_id));
        // Only this font is asked: unlike Paragraph::shapeOne, there is no fallback font, and the
        // advance carries no letter spacing.
        int glyph = font->glyphIndex(codepoint);
        *has_glyph = glyph != 0;
        // advance is optional, and a missing glyph reports an advance of 0.
        if (advance)
            *advance = glyph ? float(font->advance(glyph)) * font->scale(font_size) : 0.0f;
        return TW_RENDER_OK;
    });
}

// Not wrapped in guarded and returns nothing; it only takes the context mutex and empties the
// cache.
TW_RENDER_API void tw_glyph_cache_clear(void) {
    EngineContext& context = EngineContext::instance();
    std::lock_guard lock(context.mutex);
    context.glyphs.clear();
}

TW_RENDER_API tw_render_status tw_paragraph_layout(const char* utf8, size_t size, const tw_text_style* style,
                                                   float max_width, tw_paragraph** out) {
    return guarded([&] {
        if (!out)
            return fail(TW_RENDER_ERR_INVALID_ARGUMENT, "tw_paragraph_layout: null out");
        *out = nullptr;
        // Null text is allowed only with size 0, and then it is laid out as empty text.
        if ((!utf8 && size) || !style || style->struct_size < sizeof(tw_text_style))
            return fail(TW_RENDER_ERR_INVALID_ARGUMENT, "tw_paragraph_layout: null text or style, or short struct");
        if (!(style->font_size > 0 && style->font_size <= TW_TEXT_MAX_FONT_SIZE))
            return fail(TW_RENDER_ERR_INVALID_ARGUMENT,
                        "tw_paragraph_layout: font size " + std::to_string(style->font_size) + " is out of range");
        // Letter spacing may be negative, but its magnitude is at most the largest font size; a
        // line height of 0 keeps the font's own spacing.
        if (!std::isfinite(style->letter_spacing) || std::fabs(style->letter_spacing) > TW_TEXT_MAX_FONT_SIZE ||
            !(style->line_height >= 0 && style->line_height <= 100) || style->align > TW_TEXT_ALIGN_RIGHT)
            return fail(TW_RENDER_ERR_INVALID_ARGUMENT, "tw_paragraph_layout: letter spacing, line height or "
                                                        "alignment out of range");
        // Infinity passes and gives unbroken lines with the paragraph as wide as its longest line;
        // the 1 << 24 byte cap keeps every byte offset well within uint32_t.
        if (std::isnan(max_width) || max_width < 0 || size > (1u << 24))
            return fail(TW_RENDER_ERR_INVALID_ARGUMENT, "tw_paragraph_layout: bad maximum width or text too long");
        TextStyle s;
        s.family = style->font_family ? style->font_family : "";
        // A weight of 0 means the default, 400.
        s.weight = style->font_weight ? style->font_weight : 400;
        s.size = style->font_size;
        s.letterSpacing = style->letter_spacing;
        s.lineHeight = style->line_height;
        s.align = TextStyle::Align(style->align);
        s.maxLines = style->max_lines;
        s.ellipsis = style->ellipsis != 0;
        EngineContext& context = EngineContext::instance();
        // Resolving the font and laying out both read the shared font collection, so both happen
        // under the lock.
        std::lock_guard lock(context.mutex);
        std::string error;
        const Font* font = context.fonts.resolve(s.family, s.weight, error);
        if (!font)
            return fail(TW_RENDER_ERR_FONT_NOT_FOUND, error);
        // Layout runs entirely inside the constructor, so the returned paragraph is complete; it
        // holds a reference to the resolved font.
        auto p = std::make_unique<tw_paragraph>(std::string_view(utf8 ? utf8 : "", size), s, *font, max_width);
        // Ids come from a counter in the shared context, so each paragraph made here gets a new
        // one.
        p->setId(context.nextParagraphId++);
        // The registry maps each id to its live paragraph; tw_paragraph_release removes the entry
        // before deleting, under the same mutex.
        context.paragraphs[p->id()] = p.get();
        *out = p.release();
        return TW_RENDER_OK;
    });
}

// A null handle is ignored.
TW_RENDER_API void tw_paragraph_release(tw_paragraph* paragraph) {
    if (!paragraph)
        return;
    EngineContext& context = EngineContext::instance();
    std::lock_guard lock(context.mutex);
    context.paragraphs.erase(paragraph->id());
    delete paragraph;
}

// 0 stands for a null handle.
TW_RENDER_API uint64_t tw_paragraph_id(const tw_paragraph* paragraph) { return paragraph ? paragraph->id() : 0; }

TW_RENDER_API tw_render_status tw_paragraph_get_metrics(const tw_paragraph* paragraph, tw_paragraph_metrics* out) {
    return guarded([&] {
        if (!paragraph || !out || out->struct_size < sizeof(tw_paragraph_metrics))
            return fail(TW_RENDER_ERR_INVALID_ARGUMENT, "tw_paragraph_get_metrics: null argument or short struct");
        const ParagraphMetrics& m = paragraph->metrics();
        out->width = m.width;
        out->height = m.height;
        out->longest_line = m.longestLine;
        out->min_intrinsic_width = m.minIntrinsicWidth;
        out->max_intrinsic_width = m.maxIntrinsicWidth;
        out->alphabetic_baseline = m.alphabeticBaseline;
        out->ideographic_baseline = m.ideographicBaseline;
        // line_count gives callers the bound for the index taken by tw_paragraph_get_line.
        out->line_count = uint32_t(paragraph->lines().size());
        out->did_exceed_max_lines = m.didExceedMaxLines ? 1 : 0;
        return TW_RENDER_OK;
    });
}

TW_RENDER_API tw_render_status tw_paragraph_get_line(const tw_paragraph* paragraph, uint32_t index,
                                                     tw_line_metrics* out) {
    return guarded([&] {
        if (!paragraph || !out || out->struct_size < sizeof(tw_line_metrics))
            return fail(TW_RENDER_ERR_INVALID_ARGUMENT, "tw_paragraph_get_line: null argument or short struct");
        // An index past the last line is reported as an invalid argument; it is not clamped.
        if (index >= paragraph->lines().size())
            return fail(TW_RENDER_ERR_INVALID_ARGUMENT, "tw_paragraph_get_line: no line " + std::to_string(index));
        const TextLine& l = paragraph->lines()[index];
        out->left = l.left;
        out->top = l.top;
        out->width = l.width;
        out->height = l.height;
        out->baseline = l.baseline;
        out->ascent = l.ascent;
        out->descent = l.descent;
        out->start_byte = l.startByte;
        out->end_byte = l.endByte;
        return TW_RENDER_OK;
    });
}

} // extern "C"
