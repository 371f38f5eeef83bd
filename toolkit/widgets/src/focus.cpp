/*
 * Tracks one primary focus node through the binding's FocusManager and routes key and text input
 * to it. Each FocusNode method looks the manager up on every call and does nothing when no binding
 * exists. setPrimary calls changed() on the old node, then on the new one. Destroying a node
 * clears it as primary without any notification.
 */
#include "tw/ui/focus.h"

#include "tw/ui/binding.h"

namespace tw::ui {

namespace {
FocusManager* manager() {
    WidgetsBinding* binding = WidgetsBinding::instance();
    return binding ? &binding->focusManager() : nullptr;
}
} // namespace

FocusNode::~FocusNode() {
    if (FocusManager* m = manager())
        m->forget(this);
}

void FocusNode::requestFocus() {
    if (FocusManager* m = manager())
        m->setPrimary(this);
}

void FocusNode::unfocus() {
    if (FocusManager* m = manager(); m && m->primaryFocus() == this)
        m->setPrimary(nullptr);
}

bool FocusNode::hasFocus() const {
    FocusManager* m = manager();
    return m && m->primaryFocus() == this;
}

void FocusManager::setPrimary(FocusNode* node) {
    if (node == primary_)
        return;
    FocusNode* old = primary_;
    primary_ = node;
    if (old)
        old->changed();
    if (node)
        node->changed();
}

void FocusManager::forget(FocusNode* node) {
    if (primary_ == node)
        primary_ = nullptr;
}

void FocusManager::setViewFocused(bool focused) {
    if (focused == viewFocused_)
        return;
    viewFocused_ = focused;
    if (primary_)
        primary_->changed();
}

bool FocusManager::dispatchKey(const KeyEvent& event) {
    // Returns false when nothing is focused or no key handler is set, so the caller can treat the
    // key as unhandled.
    return primary_ && primary_->onKeyEvent && primary_->onKeyEvent(event);
}

void FocusManager::dispatchText(uint32_t codepoint) {
    if (primary_ && primary_->onText)
        primary_->onText(codepoint);
}

} // namespace tw::ui
