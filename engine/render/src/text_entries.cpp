/*
 * Points the engine API table's font, paragraph and last-error entries at the render library's
 * functions, so callers reach text layout through that table.
 */
#include "tw/render/text_entries.h"

namespace tw::render {

void installTextEntries(TwEngineApi& api) {
    api.font_resolve = &tw_font_resolve;
    api.font_get_metrics = &tw_font_get_metrics;
    api.paragraph_layout = &tw_paragraph_layout;
    api.paragraph_release = &tw_paragraph_release;
    api.paragraph_id = &tw_paragraph_id;
    api.paragraph_get_metrics = &tw_paragraph_get_metrics;
    api.paragraph_get_line = &tw_paragraph_get_line;
    api.render_last_error = &tw_render_last_error;
}

} // namespace tw::render
