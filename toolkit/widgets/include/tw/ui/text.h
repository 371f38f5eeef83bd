#pragma once

// Text and icons on the engine's paragraphs and glyphs (tw_text.h, reached through the table).

#include "tw/ui/element.h"
#include "tw/ui/render_object_widget.h"
#include "tw_text.h"

#include <memory>
#include <optional>
#include <string>

namespace tw::ui {

// A text style; unset fields come from the enclosing DefaultTextStyle.
struct TextStyle {
    std::optional<double> fontSize;
    std::optional<int> fontWeight; // 100..900
    std::optional<Color> color;
    std::optional<double> letterSpacing;
    std::optional<double> height; // line height as a factor of the font size
    std::optional<std::string> fontFamily;

    // This style with the fields that `other` sets taken from `other`.
    TextStyle merge(const TextStyle& other) const;
    bool operator==(const TextStyle&) const = default;
};

enum class TextAlign { left, center, right };
enum class TextOverflow { clip, ellipsis };

// A laid-out paragraph owned by the toolkit. Released at the start of the frame after the last
// one that may draw it, because the engine rasterises a frame after the app has submitted it.
class Paragraph {
public:
    struct Options {
        TextAlign align = TextAlign::left;
        int maxLines = 0; // 0: no limit
        bool ellipsis = false;
    };
    // Throws std::runtime_error with the engine's message when the text cannot be laid out.
    static std::unique_ptr<Paragraph> layout(const std::string& text, const TextStyle& resolved,
                                             const Options& options, double maxWidth);
    ~Paragraph();
    Paragraph(const Paragraph&) = delete;
    Paragraph& operator=(const Paragraph&) = delete;

    const tw_paragraph_metrics& metrics() const { return metrics_; }
    tw_line_metrics line(uint32_t index) const;
    uint64_t id() const { return id_; }
    double layoutWidth() const { return layoutWidth_; }

private:
    Paragraph() = default;
    tw_paragraph* handle_ = nullptr;
    tw_paragraph_metrics metrics_{};
    uint64_t id_ = 0;
    double layoutWidth_ = 0;
};

void releaseRetiredParagraphs();

// The font id of a family and weight, through the table; 0 when there is none.
uint32_t resolveFont(const std::string& family, int weight);

// [SECTION] Inherited text settings

class DefaultTextStyle : public InheritedWidget {
public:
    DefaultTextStyle(TextStyle style, WidgetRef child)
        : InheritedWidget(std::move(child)), style_(std::move(style)) {}
    const TextStyle& style() const { return style_; }
    bool updateShouldNotify(const InheritedWidget& old) const override {
        return static_cast<const DefaultTextStyle&>(old).style_ != style_;
    }
    // The style in force at `context`: the toolkit's fallback when nothing above sets one.
    static TextStyle of(BuildContext& context);

private:
    TextStyle style_;
};

class Directionality : public InheritedWidget {
public:
    Directionality(TextDirection direction, WidgetRef child)
        : InheritedWidget(std::move(child)), direction_(direction) {}
    TextDirection direction() const { return direction_; }
    bool updateShouldNotify(const InheritedWidget& old) const override {
        return static_cast<const Directionality&>(old).direction_ != direction_;
    }
    static TextDirection of(BuildContext& context);

private:
    TextDirection direction_;
};

// [SECTION] Text

class RenderParagraph : public RenderBox {
public:
    void set(std::string text, TextStyle style, Paragraph::Options options);
    const std::string& text() const { return text_; }
    const Paragraph* paragraph() const { return paragraph_.get(); }
    void paint(PaintContext& context, Offset offset) const override;

protected:
    void performLayout() override;

private:
    std::string text_;
    TextStyle style_;
    Paragraph::Options options_;
    std::unique_ptr<Paragraph> paragraph_;
    double laidOutFor_ = -1, laidOutMin_ = -1; // the widths of the last layout
};

// A run of text in one style. Sized to its text within the constraints; with maxLines and
// ellipsis a cut last line ends in "…".
class Text : public LeafRenderObjectWidget {
public:
    struct Props {
        TextAlign textAlign = TextAlign::left;
        int maxLines = 0;
        TextOverflow overflow = TextOverflow::clip;
    };
    explicit Text(std::string text, TextStyle style = TextStyle())
        : text_(std::move(text)), style_(std::move(style)) {}
    Text(std::string text, TextStyle style, Props props)
        : text_(std::move(text)), style_(std::move(style)), props_(props) {}
    const std::string& data() const { return text_; }
    const TextStyle& style() const { return style_; }
    std::unique_ptr<RenderBox> createRenderObject(BuildContext& context) const override;
    void updateRenderObject(BuildContext& context, RenderBox& box) const override;

private:
    std::string text_;
    TextStyle style_;
    Props props_;
};

// [SECTION] Icons

// A glyph of the icon font by code point; mirrored in right-to-left text when asked.
struct IconData {
    uint32_t codepoint = 0;
    bool matchTextDirection = false;
    std::string fontFamily = TW_TEXT_FAMILY_ICONS;
    bool operator==(const IconData&) const = default;
};

class RenderIcon : public RenderBox {
public:
    IconData icon;
    double iconSize = 24;
    Color color = 0xFF000000;
    bool mirrored = false;
    void paint(PaintContext& context, Offset offset) const override;

protected:
    void performLayout() override;
};

class Icon : public LeafRenderObjectWidget {
public:
    struct Props {
        std::optional<double> size; // default 24
        std::optional<Color> color; // default: the text colour in force
    };
    explicit Icon(IconData icon) : icon_(std::move(icon)) {}
    Icon(IconData icon, Props props) : icon_(std::move(icon)), props_(props) {}
    const IconData& icon() const { return icon_; }
    std::unique_ptr<RenderBox> createRenderObject(BuildContext& context) const override;
    void updateRenderObject(BuildContext& context, RenderBox& box) const override;

private:
    IconData icon_;
    Props props_;
};

} // namespace tw::ui
