/*
 * Lays out and draws text and icons through the engine's function table. Paragraph::layout turns a
 * resolved TextStyle and options into the engine's style record, lays the text out at a width, and
 * keeps the handle, metrics and id. A destroyed Paragraph queues its handle, and
 * releaseRetiredParagraphs hands that queue to the engine. Text merges its own style over the
 * inherited default, and RenderParagraph keeps its laid-out paragraph until the text, style,
 * options or width bounds change. Icons draw one glyph from a font that is looked up by family and
 * weight and cached.
 */
#include "tw/ui/text.h"

#include "tw/async/ui.h"

#include <cmath>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tw::ui {

namespace {

// Handles of destroyed paragraphs, waiting for releaseRetiredParagraphs.
std::vector<tw_paragraph*>& retired() {
    static std::vector<tw_paragraph*> list;
    return list;
}

// Throws logic_error when no engine is present or it has no paragraph_layout entry.
const TwEngineApi& table() {
    const TwEngineApi* api = ui::api();
    if (!api || !api->paragraph_layout)
        throw std::logic_error("tw::ui: the engine offers no text layout");
    return *api;
}

// The base for DefaultTextStyle::of, which merges the inherited style over it.
const TextStyle kFallbackStyle{14.0, 400, 0xFF000000, 0.0, std::nullopt, std::string(TW_TEXT_FAMILY_UI)};

} // namespace

TextStyle TextStyle::merge(const TextStyle& other) const {
    // Each field set in other overrides this one's; unset fields keep this value. For example,
    // {size 14, weight 400} merged with {weight 700} gives size 14 and weight 700.
    TextStyle s = *this;
    if (other.fontSize)
        s.fontSize = other.fontSize;
    if (other.fontWeight)
        s.fontWeight = other.fontWeight;
    if (other.color)
        s.color = other.color;
    if (other.letterSpacing)
        s.letterSpacing = other.letterSpacing;
    if (other.height)
        s.height = other.height;
    if (other.fontFamily)
        s.fontFamily = other.fontFamily;
    return s;
}

// [SECTION] Paragraph

std::unique_ptr<Paragraph> Paragraph::layout(const std::string& text, const TextStyle& resolved,
                                             const Options& options, double maxWidth) {
    // Unset style fields fall back to the UI family, weight 400, size 14, and zero letter spacing
    // and line height; a negative maxLines becomes 0.
    const TwEngineApi& api = table();
    const std::string family = resolved.fontFamily.value_or(TW_TEXT_FAMILY_UI);
    tw_text_style style{};
    style.struct_size = sizeof style;
    style.font_family = family.c_str();
    style.font_weight = static_cast<uint32_t>(resolved.fontWeight.value_or(400));
    style.font_size = static_cast<float>(resolved.fontSize.value_or(14.0));
    style.letter_spacing = static_cast<float>(resolved.letterSpacing.value_or(0.0));
    style.line_height = static_cast<float>(resolved.height.value_or(0.0));
    style.align = options.align == TextAlign::center  ? TW_TEXT_ALIGN_CENTER
                  : options.align == TextAlign::right ? TW_TEXT_ALIGN_RIGHT
                                                      : TW_TEXT_ALIGN_LEFT;
    style.max_lines = static_cast<uint32_t>(std::max(0, options.maxLines));
    style.ellipsis = options.ellipsis ? 1 : 0;
    std::unique_ptr<Paragraph> p(new Paragraph());
    // A finite width below 0 becomes 0; an infinite or NaN width goes to the engine as INFINITY.
    const float width = std::isfinite(maxWidth) ? static_cast<float>(std::max(0.0, maxWidth)) : INFINITY;
    // Failure throws runtime_error carrying the engine's last error message.
    if (api.paragraph_layout(text.data(), text.size(), &style, width, &p->handle_) != TW_RENDER_OK)
        throw std::runtime_error(std::string("text layout failed: ") + api.render_last_error());
    p->metrics_.struct_size = sizeof p->metrics_;
    api.paragraph_get_metrics(p->handle_, &p->metrics_);
    p->id_ = api.paragraph_id(p->handle_);
    // The requested width, possibly infinite, which performLayout compares with the width it
    // settles on.
    p->layoutWidth_ = maxWidth;
    return p;
}

Paragraph::~Paragraph() {
    // The handle is queued, not released, so it stays valid until the next
    // releaseRetiredParagraphs.
    if (handle_)
        retired().push_back(handle_);
}

tw_line_metrics Paragraph::line(uint32_t index) const {
    tw_line_metrics m{};
    m.struct_size = sizeof m;
    table().paragraph_get_line(handle_, index, &m);
    return m;
}

void releaseRetiredParagraphs() {
    const TwEngineApi* api = ui::api();
    // The whole queue is taken at once and handed to paragraph_release when the engine has one.
    std::vector<tw_paragraph*> list = std::exchange(retired(), {});
    if (!api || !api->paragraph_release)
        return;
    for (tw_paragraph* p : list)
        api->paragraph_release(p);
}

uint32_t resolveFont(const std::string& family, int weight) {
    // Caches by (family, weight) for the program's life. Only successful lookups are stored, so a
    // failure returns 0 and is tried again on the next call.
    static std::map<std::pair<std::string, int>, uint32_t> cache;
    auto key = std::make_pair(family, weight);
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    const TwEngineApi* api = ui::api();
    uint32_t id = 0;
    if (!api || !api->font_resolve ||
        api->font_resolve(family.c_str(), static_cast<uint32_t>(weight), &id) != TW_RENDER_OK)
        return 0;
    cache.emplace(key, id);
    return id;
}

// [SECTION] Inherited settings

TextStyle DefaultTextStyle::of(BuildContext& context) {
    const auto* style = context.dependOnInheritedWidgetOfExactType<DefaultTextStyle>();
    // With no DefaultTextStyle above, the fallback alone is used.
    return style ? kFallbackStyle.merge(style->style_) : kFallbackStyle;
}

TextDirection Directionality::of(BuildContext& context) {
    const auto* d = context.dependOnInheritedWidgetOfExactType<Directionality>();
    return d ? d->direction_ : TextDirection::ltr;
}

// [SECTION] Text

void RenderParagraph::set(std::string text, TextStyle style, Paragraph::Options options) {
    // Only a real change drops the paragraph, which makes the next layout lay the text out again.
    if (text == text_ && style == style_ && options.align == options_.align &&
        options.maxLines == options_.maxLines && options.ellipsis == options_.ellipsis)
        return;
    text_ = std::move(text);
    style_ = std::move(style);
    options_ = options;
    paragraph_.reset();
}

void RenderParagraph::performLayout() {
    const double maxWidth = constraints_.maxWidth;
    // Layout is the costly part: a paragraph laid out for the same widths before is kept.
    if (paragraph_ && laidOutFor_ == maxWidth && laidOutMin_ == constraints_.minWidth) {
        size_ = constraints_.constrain(size_);
        return;
    }
    paragraph_ = Paragraph::layout(text_, style_, options_, maxWidth);
    laidOutFor_ = maxWidth;
    laidOutMin_ = constraints_.minWidth;
    const double intrinsic = std::ceil(paragraph_->metrics().max_intrinsic_width);
    // The box is as wide as the text needs, rounded up and kept within the constraints. An
    // intrinsic width of 83.2 with maxWidth 200 and minWidth 0 gives 84.
    const double width = constraints_.constrainWidth(std::min(intrinsic, maxWidth));
    // Centred and right-aligned text aligns within the box it ends up in.
    if (options_.align != TextAlign::left && paragraph_->layoutWidth() != width)
        paragraph_ = Paragraph::layout(text_, style_, options_, width);
    size_ = constraints_.constrain({width, std::ceil(paragraph_->metrics().height)});
}

void RenderParagraph::paint(PaintContext& context, Offset offset) const {
    if (paragraph_ && !text_.empty())
        context.drawParagraph(offset, paragraph_->id(), style_.color.value_or(0xFF000000));
}

std::unique_ptr<RenderBox> Text::createRenderObject(BuildContext& context) const {
    auto box = std::make_unique<RenderParagraph>();
    updateRenderObject(context, *box);
    return box;
}

// The inherited default lies under the widget's own style; ellipsis is on only for
// TextOverflow::ellipsis.
void Text::updateRenderObject(BuildContext& context, RenderBox& box) const {
    static_cast<RenderParagraph&>(box).set(
        text_, DefaultTextStyle::of(context).merge(style_),
        {props_.textAlign, props_.maxLines, props_.overflow == TextOverflow::ellipsis});
}

// [SECTION] Icons

void RenderIcon::performLayout() {
    size_ = constraints_.constrain({iconSize, iconSize});
}

void RenderIcon::paint(PaintContext& context, Offset offset) const {
    // Looked up on every paint through resolveFont's cache; without a font or font metrics nothing
    // is drawn.
    const uint32_t font = resolveFont(icon.fontFamily, 400);
    const TwEngineApi* api = ui::api();
    if (!font || !api || !api->font_get_metrics)
        return;
    tw_font_metrics m{};
    m.struct_size = sizeof m;
    api->font_get_metrics(font, static_cast<float>(iconSize), &m);
    // The glyph's em box, centred in the box. Icon glyphs advance by one em, so the engine's mirror
    // about the advance is a mirror about the middle of this box.
    const double top = offset.dy + (size_.height - (m.ascent + m.descent)) / 2;
    const double left = offset.dx + (size_.width - iconSize) / 2;
    context.drawGlyph({left, top + m.ascent}, iconSize, font, icon.codepoint, color, mirrored);
}

std::unique_ptr<RenderBox> Icon::createRenderObject(BuildContext& context) const {
    auto box = std::make_unique<RenderIcon>();
    updateRenderObject(context, *box);
    return box;
}

void Icon::updateRenderObject(BuildContext& context, RenderBox& box) const {
    auto& icon = static_cast<RenderIcon&>(box);
    icon.icon = icon_;
    icon.iconSize = props_.size.value_or(24.0);
    // Size defaults to 24. Colour comes from the widget, else the inherited text colour, else the
    // constant fallback. Mirroring needs both matchTextDirection and a right-to-left context.
    icon.color = props_.color.value_or(DefaultTextStyle::of(context).color.value_or(0xFF000000));
    icon.mirrored = icon_.matchTextDirection && Directionality::of(context) == TextDirection::rtl;
}

} // namespace tw::ui
