/*
 * Builds themes from a seed colour, turns type-scale entries into text styles, finds the nearest
 * Theme, and wraps an app's home in its theme, text defaults and an Overlay. The overlay keeps a
 * list of entries, each with a back-pointer to the state that shows it, and rebuilds itself
 * whenever an entry is added, removed or needs redrawing over the child.
 */
#include "tw/ui/theme.h"

#include "tw/ui/basic.h"
#include "tw/ui/material_app.h"
#include "tw/ui/overlay.h"

#include <algorithm>

namespace tw::ui {

ThemeData ThemeData::fromSeed(Color seed, theme::Brightness brightness, std::string fontFamily) {
    return {theme::ColorScheme::fromSeed(seed, brightness), std::move(fontFamily)};
}

TextStyle ThemeData::textStyle(const theme::TextStyle& s) const {
    // The line height becomes a multiple of the font size: a line height of 24 over a font size of
    // 16 gives 1.5.
    return {s.fontSize, s.fontWeight, std::nullopt, s.letterSpacing, s.lineHeight / s.fontSize, fontFamily};
}

const ThemeData& Theme::of(BuildContext& context) {
    // Built once, and returned whenever no Theme sits above the context.
    static const ThemeData fallback = ThemeData::fromSeed(0xFF6750A4);
    const Theme* theme = context.dependOnInheritedWidgetOfExactType<Theme>();
    return theme ? theme->data_ : fallback;
}

WidgetRef MaterialApp::build(BuildContext&) const {
    const ThemeData& theme = props_.theme;
    // Plain text takes the body style of the type scale, in the scheme's colour for text on surfaces.
    TextStyle body = theme.textStyle(theme::material3TypeScale.bodyMedium);
    body.height.reset(); // the font's own line height, as text sizes in the screens are given bare
    body.color = theme.colorScheme.onSurface;
    return Theme(theme, Directionality(TextDirection::ltr, DefaultTextStyle(body, Overlay(props_.home))));
}

// [SECTION] Overlay

void OverlayEntry::remove() {
    if (overlay_)
        overlay_->remove(this);
}

void OverlayEntry::markNeedsBuild() {
    if (overlay_ && overlay_->mounted())
        overlay_->setState();
}

std::unique_ptr<StateBase> Overlay::createState() const {
    return std::make_unique<OverlayState>();
}

OverlayState* Overlay::of(BuildContext& context) {
    return context.findAncestorStateOfType<OverlayState>();
}

void OverlayState::insert(std::shared_ptr<OverlayEntry> entry) {
    entry->overlay_ = this;
    entries_.push_back(std::move(entry));
    setState();
}

void OverlayState::remove(OverlayEntry* entry) {
    entry->overlay_ = nullptr;
    // The back-pointer is cleared first, so the entry's remove and markNeedsBuild do nothing
    // afterwards.
    std::erase_if(entries_, [entry](const auto& e) { return e.get() == entry; });
    if (mounted())
        setState();
}

void OverlayState::dispose() {
    // Detaches every entry so later calls on it don't reach a disposed state.
    for (auto& e : entries_)
        e->overlay_ = nullptr;
    entries_.clear();
}

namespace {
// Builds one entry where it stands, so its context sits inside the overlay.
class EntryHost : public StatelessWidget {
public:
    EntryHost(Key key, std::shared_ptr<OverlayEntry> entry, std::function<WidgetRef(BuildContext&)> builder)
        : StatelessWidget(std::move(key)), entry_(std::move(entry)), builder_(std::move(builder)) {}
    WidgetRef build(BuildContext& context) const override { return builder_(context); }

private:
    // Holds a share of the entry for as long as the host widget exists.
    std::shared_ptr<OverlayEntry> entry_;
    std::function<WidgetRef(BuildContext&)> builder_;
};
} // namespace

WidgetRef OverlayState::build(BuildContext&) {
    WidgetList children{widget().child()};
    for (const auto& e : entries_)
        children.push_back(EntryHost(Key{"overlay-" + std::to_string(reinterpret_cast<uintptr_t>(e.get()))},
                                     e, e->builder_));
    return Stack({.fit = StackFit::expand, .children = std::move(children)});
}

} // namespace tw::ui
