#pragma once

#include "tw/ui/change_notifier.h"

#include <cstdint>
#include <functional>

namespace tw::ui {

struct KeyEvent {
    enum class Kind { down, up };
    Kind kind = Kind::down;
    int32_t key = 0;        // TW_KEY_*
    uint32_t nativeKey = 0; // the platform's key code
    uint32_t modifiers = 0; // TW_MOD_*
};

// Where keyboard input goes. At most one node has the focus (the primary focus); key events and
// typed characters go to it. A node notifies its listeners when it gains or loses the focus.
class FocusNode : public ChangeNotifier {
public:
    FocusNode() = default;
    ~FocusNode() override;

    // Handlers of the node's owner (a text field): a key event answers whether it was handled.
    std::function<bool(const KeyEvent&)> onKeyEvent;
    std::function<void(uint32_t codepoint)> onText;

    void requestFocus();
    void unfocus();
    bool hasFocus() const;

private:
    friend class FocusManager;
    void changed() { notifyListeners(); }
};

class FocusManager {
public:
    FocusNode* primaryFocus() const { return primary_; }
    // Whether the view itself has the keyboard focus (the window is active).
    bool viewFocused() const { return viewFocused_; }

    void setPrimary(FocusNode* node);
    void forget(FocusNode* node);
    void setViewFocused(bool focused);

    bool dispatchKey(const KeyEvent& event);
    void dispatchText(uint32_t codepoint);

private:
    FocusNode* primary_ = nullptr;
    bool viewFocused_ = true;
};

} // namespace tw::ui
