/*
 * Implements a single-line text field. A state object owns or borrows a TextEditingController,
 * turns focus, key, text and pointer events into new editing values, and rebuilds when the
 * controller or the focus changes. Every edit goes through apply, which runs the input formatters
 * and the length limit before it stores the value and reports onChanged. Each build hands an
 * EditableLook snapshot to an EditableLine widget, whose render object lays out the text or hint
 * as one paragraph and measures the x of each caret position. A shared pointer slot links the
 * state to that render object so that a pointer-down can be turned into a text offset.
 */
#include "tw/ui/text_field.h"

#include "tw/async/ui.h"
#include "tw/theme/components.h"
#include "tw/ui/basic.h"
#include "tw/ui/binding.h"
#include "tw/ui/focus.h"
#include "tw/ui/gestures.h"
#include "tw/ui/theme.h"

#include <cmath>

namespace tw::ui {

namespace {

// [SECTION] The line of text with its caret and selection

struct EditableLook {
    std::string text;
    std::string hint;
    TextStyle style;
    TextStyle hintStyle;
    TextAlign align = TextAlign::left;
    // The selection and caret as byte offsets into text, matched against the byte offsets kept in
    // boundaries_.
    TextEditingValue value;
    bool showCaret = false;
    Color caretColor = 0;
    Color selectionColor = 0;
};

// Render box for one line of text: it keeps the laid-out paragraph and the x of each caret
// position, and rebuilds both only when something that changes the shape changes.
class RenderEditableLine : public RenderBox {
public:
    // Only text, hint, styles and alignment change the shape. A new selection, caret flag or
    // colour keeps the paragraph and boundaries, so moving the caret lays out no text. Dropping
    // the paragraph makes performLayout rebuild it.
    void set(EditableLook look) {
        const bool relayout = look.text != look_.text || look.hint != look_.hint ||
                              !(look.style == look_.style) || !(look.hintStyle == look_.hintStyle) ||
                              look.align != look_.align;
        look_ = std::move(look);
        if (relayout) {
            paragraph_.reset();
            boundaries_.clear();
        }
    }

    // The caret position nearest to a point, x in view coordinates.
    size_t offsetAt(double globalX) const {
        // Converts to local x, since boundaries_ are measured from the box's left edge.
        const double x = globalX - globalOffset().dx;
        size_t best = 0;
        double bestDistance = kInfinity;
        // Keeps the boundary at the smallest distance. Strict less-than means a tie keeps the
        // earlier offset, and with nothing measured the result is 0.
        for (const auto& [offset, bx] : boundaries_)
            if (std::abs(bx - x) < bestDistance) {
                bestDistance = std::abs(bx - x);
                best = offset;
            }
        return best;
    }

    void paint(PaintContext& context, Offset offset) const override {
        // Nothing is drawn before the first layout.
        if (!paragraph_)
            return;
        const double lineHeight = paragraph_->metrics().height;
        // A selection is a band from the x of its start to the x of its end, one line high.
        if (!look_.value.collapsed() && !look_.text.empty()) {
            const double x0 = xOf(look_.value.selectionStart()), x1 = xOf(look_.value.selectionEnd());
            context.fillRect({offset.dx + x0, offset.dy, x1 - x0, lineHeight}, look_.selectionColor);
        }
        const bool hint = look_.text.empty();
        // Falls back to opaque black when the chosen style carries no colour.
        const Color color = (hint ? look_.hintStyle.color : look_.style.color).value_or(0xFF000000);
        // With empty text and no hint, the paragraph holds only a space for height, so it isn't
        // drawn.
        if (!(hint && look_.hint.empty()))
            context.drawParagraph(offset, paragraph_->id(), color);
        if (look_.showCaret) {
            const double x = xOf(look_.value.selectionExtent);
            // A bar 2 wide, centred on the caret x and running from 10% to 90% of the line height:
            // a 40-high line gives y 4 to 36.
            context.fillRect({offset.dx + x - 1, offset.dy + lineHeight * 0.1, 2, lineHeight * 0.8},
                             look_.caretColor);
        }
    }

protected:
    void performLayout() override {
        // Fills the maximum width when it is bounded, otherwise takes the minimum width.
        const double width = constraints_.hasBoundedWidth() ? constraints_.maxWidth : constraints_.minWidth;
        const bool hint = look_.text.empty();
        // A hint too long for the field ends in an ellipsis; typed text is clipped at the border.
        Paragraph::Options options{look_.align, 1, hint};
        // Text is laid out again only after set dropped the paragraph or when the width changed.
        if (!paragraph_ || paragraph_->layoutWidth() != width) {
            // An empty line still has the height of a line of its style.
            const std::string& shown =
                hint ? (look_.hint.empty() ? std::string(" ") : look_.hint) : look_.text;
            paragraph_ = Paragraph::layout(shown, hint ? look_.hintStyle : look_.style, options, width);
            measureBoundaries();
        }
        // The height is rounded up to a whole unit, then clamped by the constraints.
        size_ = constraints_.constrain({width, std::ceil(paragraph_->metrics().height)});
    }

private:
    // The x of every caret position of the text: the line's start plus the width of what comes
    // before it.
    void measureBoundaries() {
        boundaries_.clear();
        const double left = paragraph_->line(0).left;
        if (look_.text.empty()) {
            // With no text, the only caret position sits at the alignment's anchor: a centred
            // field 180 wide puts it at x 90.
            const double x = look_.align == TextAlign::center  ? paragraph_->layoutWidth() / 2
                             : look_.align == TextAlign::right ? paragraph_->layoutWidth()
                                                               : 0;
            boundaries_.push_back({0, x});
            return;
        }
        boundaries_.push_back({0, left});
        for (size_t at = 1; at <= look_.text.size(); ++at) {
            // Skips UTF-8 continuation bytes (10xxxxxx) so carets fall only between code points;
            // for "äb" the offsets are 0, 2 and 3.
            if (at < look_.text.size() && (static_cast<unsigned char>(look_.text[at]) & 0xC0) == 0x80)
                continue;
            // Each prefix is laid out with unbounded width, and its intrinsic width gives the
            // caret's distance from the line start.
            auto prefix = Paragraph::layout(look_.text.substr(0, at), look_.style, {}, kInfinity);
            boundaries_.push_back({at, left + prefix->metrics().max_intrinsic_width});
        }
    }

    // Returns the x of the first boundary at or after offset, so an offset inside a code point
    // maps to that code point's end. Past the end it gives the last x, and 0 when nothing is
    // measured.
    double xOf(size_t offset) const {
        for (const auto& [at, x] : boundaries_)
            if (at >= offset)
                return x;
        return boundaries_.empty() ? 0 : boundaries_.back().second;
    }

    EditableLook look_;
    std::unique_ptr<Paragraph> paragraph_;
    // Pairs of byte offset and x, in rising offset order, starting at offset 0.
    std::vector<std::pair<size_t, double>> boundaries_;
};

// Widget that carries one EditableLook to the render line and, on each create or update, writes
// the render object's address into the shared link slot.
class EditableLine : public LeafRenderObjectWidget {
public:
    EditableLine(EditableLook look, std::shared_ptr<RenderEditableLine*> link)
        : look_(std::move(look)), link_(std::move(link)) {}
    std::unique_ptr<RenderBox> createRenderObject(BuildContext& context) const override {
        auto box = std::make_unique<RenderEditableLine>();
        updateRenderObject(context, *box);
        return box;
    }
    void updateRenderObject(BuildContext&, RenderBox& box) const override {
        auto& line = static_cast<RenderEditableLine&>(box);
        line.set(look_);
        *link_ = &line;
    }

private:
    EditableLook look_;
    std::shared_ptr<RenderEditableLine*> link_;
};

// Encodes one code point as 1 to 4 UTF-8 bytes, chosen by its range; for 0xE4 the bytes are 0xC3
// and 0xA4.
std::string utf8(uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    return s;
}

// Reads the clipboard through the engine API. It yields an empty string when the API or its getter
// is absent, when the call fails, or when it returns a null buffer. The bytes are copied before
// the engine's buffer goes back to free_buffer.
std::string clipboardText() {
    const TwEngineApi* api = ui::api();
    if (!api || !api->clipboard_get_text)
        return {};
    char* text = nullptr;
    size_t size = 0;
    if (api->clipboard_get_text(api->engine, &text, &size) != TW_STATUS_OK || !text)
        return {};
    std::string result(text, size);
    if (api->free_buffer)
        api->free_buffer(api->engine, text);
    return result;
}

// [SECTION] The field

class TextFieldState : public State<TextField> {
public:
    void initState() override {
        // Without a controller in the props the state owns one, and controller() picks between the
        // two.
        if (!widget().props().controller)
            own_ = std::make_unique<TextEditingController>();
        listen();
        focus_ = std::make_unique<FocusNode>();
        // Key events and typed code points reach the field through its focus node; both handlers
        // check enabled themselves.
        focus_->onKeyEvent = [this](const KeyEvent& e) {
            return handleKey(e);
        };
        focus_->onText = [this](uint32_t cp) {
            handleText(cp);
        };
        // Rebuilds on each focus change so the outline and caret follow it.
        focusListener_ = focus_->addListener([this] {
            if (mounted())
                setState();
        });
        // Autofocus waits for the first frame. The weak pointer and the mounted and enabled checks
        // keep a disposed or since-disabled field from taking focus.
        if (widget().props().autofocus && widget().props().enabled) {
            std::weak_ptr<StateBase> weak = keepAlive(static_cast<StateBase*>(this));
            WidgetsBinding::ensureInitialized().addPostFrameCallback([this, weak](std::chrono::microseconds) {
                if (auto alive = weak.lock(); alive && mounted() && widget().props().enabled)
                    focus_->requestFocus();
            });
        }
    }

    void didUpdateWidget(const TextField& old) override {
        // A swapped controller moves the single listener. When the props stop naming a controller
        // and none is owned yet, a new owned controller starts from the old one's text.
        if (old.props().controller != widget().props().controller) {
            unlisten(old.props().controller ? old.props().controller : own_.get());
            if (!widget().props().controller && !own_)
                own_ = std::make_unique<TextEditingController>(old.props().controller->text());
            listen();
        }
        // A disabled field gives up focus, so it takes no keys or text.
        if (!widget().props().enabled)
            focus_->unfocus();
    }

    void dispose() override {
        // Removes the listener from whichever controller is current before the focus node goes.
        unlisten(&controller());
        focus_->removeListener(focusListener_);
        focus_.reset();
    }

    WidgetRef build(BuildContext& context) override {
        const TextField::Props& p = widget().props();
        const ThemeData& theme = Theme::of(context);
        const auto colors = theme::OutlinedTextFieldColors::from(theme.colorScheme);
        const bool focused = focus_->hasFocus();
        Color outline = colors.outline;
        double outlineWidth = colors.outlineWidth;
        // Outline priority: disabled first, then focused (which also thickens it), then hovered.
        if (!p.enabled) {
            outline = colors.disabledOutline;
        } else if (focused) {
            outline = colors.focusedOutline;
            outlineWidth = colors.focusedOutlineWidth;
        } else if (hovered_) {
            outline = colors.hoveredOutline;
        }
        TextStyle base =
            DefaultTextStyle::of(context).merge(theme.textStyle(theme::material3TypeScale.bodyLarge));
        // Drops the line-height multiplier so the line takes the font's own height.
        base.height.reset();
        EditableLook look;
        look.style = base.merge(p.style);
        // A disabled field ignores the style's colour; an enabled one uses it, or the theme's text
        // colour when it has none.
        look.style.color = p.enabled ? p.style.color.value_or(colors.text) : colors.disabledText;
        look.hintStyle = look.style.merge(p.decoration.hintStyle);
        look.hintStyle.color =
            p.enabled ? p.decoration.hintStyle.color.value_or(colors.hint) : colors.disabledHint;
        look.text = controller().text();
        look.hint = p.decoration.hintText;
        look.align = p.textAlign;
        look.value = controller().value();
        // The caret shows only when this node has focus, the field is enabled and the view itself
        // has focus.
        look.showCaret =
            focused && p.enabled && WidgetsBinding::ensureInitialized().focusManager().viewFocused();
        look.caretColor = colors.caret;
        look.selectionColor = colors.selection;
        const BorderRadius radius = BorderRadius::circular(p.decoration.borderRadius);
        // Hover drives the outline, a pointer-down focuses the field and places the caret, and the
        // padded, bordered container holds the line.
        return MouseRegion(
            {.handlers = {.onEnter = [this](const PointerEvent&) { setState([&] { hovered_ = true; }); },
                          .onExit =
                              [this](const PointerEvent&) {
                                  setState([&] { hovered_ = false; });
                              }},
             .child = Listener({.handlers = {.onPointerDown =
                                                 [this](const PointerEvent& e) {
                                                     tapAt(e.position);
                                                 }},
                                .child = Container({.padding = p.decoration.contentPadding,
                                                    .decoration = BoxDecoration{.borderRadius = radius,
                                                                                .border = Border::all(
                                                                                    outlineWidth, outline)},
                                                    .child = EditableLine(std::move(look), link_)})})});
    }

private:
    TextEditingController& controller() const {
        return widget().props().controller ? *widget().props().controller : *own_;
    }
    // Keeps one listener id, so unlisten must be given the controller this listener was added to.
    void listen() {
        controllerListener_ = controller().addListener([this] {
            if (mounted())
                setState();
        });
    }
    void unlisten(TextEditingController* c) {
        if (c)
            c->removeListener(controllerListener_);
    }

    // Focuses the field, then collapses the selection at the caret position nearest the pointer's
    // x. Until the render line is linked, only focus is taken.
    void tapAt(Offset position) {
        if (!widget().props().enabled)
            return;
        focus_->requestFocus();
        if (*link_)
            controller().setValue(editing::collapseTo(controller().value(), (*link_)->offsetAt(position.dx)));
    }

    // Passes the formatters (only when the text changes), then the length limit; reports a change.
    void apply(const TextEditingValue& next) {
        const TextField::Props& p = widget().props();
        const TextEditingValue old = controller().value();
        TextEditingValue value = next;
        // Formatters and the limit run only when the text changes, so caret moves and selections
        // skip them. Each formatter gets the old value and the previous formatter's result, and
        // the limit runs last.
        if (value.text != old.text) {
            for (const auto& formatter : p.inputFormatters)
                value = formatter(old, value);
            if (p.maxLength)
                value = formatters::lengthLimiting(*p.maxLength)(old, value);
        }
        controller().setValue(value);
        // Reports the stored text only when it differs from before, so a letter removed by a
        // formatter reports nothing.
        if (controller().text() != old.text && p.onChanged)
            p.onChanged(controller().text());
    }

    bool handleKey(const KeyEvent& e) {
        const TextField::Props& p = widget().props();
        // Only key-down events on an enabled field are handled; all others return false.
        if (!p.enabled || e.kind != KeyEvent::Kind::down)
            return false;
        const bool shift = e.modifiers & TW_MOD_SHIFT;
        const bool control = e.modifiers & TW_MOD_CONTROL;
        // A reference to the current value; each case reads it once before apply replaces it.
        const TextEditingValue& v = controller().value();
        switch (e.key) {
        case TW_KEY_BACKSPACE:
            apply(editing::backspace(v));
            return true;
        case TW_KEY_DELETE:
            apply(editing::deleteForward(v));
            return true;
        case TW_KEY_LEFT:
            apply(editing::moveLeft(v, shift));
            return true;
        case TW_KEY_RIGHT:
            apply(editing::moveRight(v, shift));
            return true;
        case TW_KEY_HOME:
            apply(editing::moveHome(v, shift));
            return true;
        case TW_KEY_END:
            apply(editing::moveEnd(v, shift));
            return true;
        case TW_KEY_A:
            // Plain A without Control is left unhandled.
            if (!control)
                return false;
            apply(editing::selectAll(v));
            return true;
        case TW_KEY_V: {
            if (!control)
                return false;
            // One line: line breaks of the pasted text are dropped.
            std::string pasted = clipboardText();
            std::erase_if(pasted, [](char c) { return c == '\n' || c == '\r'; });
            // An empty paste leaves the value untouched but still consumes the key.
            if (!pasted.empty())
                apply(editing::insert(v, pasted));
            return true;
        }
        case TW_KEY_ENTER:
            // Enter is consumed even without an onSubmitted callback.
            if (p.onSubmitted)
                p.onSubmitted(controller().text());
            return true;
        default:
            return false;
        }
    }

    void handleText(uint32_t codepoint) {
        // Drops C0 control codes, DEL and anything beyond the last code point 0x10FFFF; the rest
        // goes through apply as UTF-8.
        if (!widget().props().enabled || codepoint < 0x20 || codepoint == 0x7F || codepoint > 0x10FFFF)
            return;
        apply(editing::insert(controller().value(), utf8(codepoint)));
    }

    std::unique_ptr<TextEditingController> own_;
    std::unique_ptr<FocusNode> focus_;
    Listenable::ListenerId controllerListener_ = 0, focusListener_ = 0;
    bool hovered_ = false;
    // Shared with every EditableLine this state builds, so the slot points at the current render
    // line; it stays null until the render object is created.
    std::shared_ptr<RenderEditableLine*> link_ = std::make_shared<RenderEditableLine*>(nullptr);
};

} // namespace

// Each TextField gets a fresh TextFieldState.
std::unique_ptr<StateBase> TextField::createState() const {
    return std::make_unique<TextFieldState>();
}

} // namespace tw::ui
