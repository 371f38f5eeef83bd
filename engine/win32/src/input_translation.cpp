/*
 * Turns Win32 mouse, wheel and key messages, and UTF-16 character units, into engine input events.
 * Each event starts zeroed with its kind and the modifier bits of the KeyState the caller passes.
 * Pointer messages add the position, the buttons held and the button or wheel offset involved; key
 * messages add a mapped key and the raw virtual key. Characters are fed one unit at a time to
 * CharacterJoiner, which keeps a high surrogate until its low half arrives.
 */
#include "input_translation.h"

namespace tw::win32 {

namespace {

// Zero-initialised, so any field a translator does not set reads as zero, for example button on a
// move.
TwInputEvent NewEvent(int32_t kind, const KeyState& keys) {
    TwInputEvent event{};
    event.struct_size = sizeof(event);
    event.kind = kind;
    event.modifiers = ModifiersOf(keys);
    return event;
}

uint32_t ButtonsHeld(WPARAM wparam) {
    uint32_t buttons = 0;
    if (wparam & MK_LBUTTON)
        buttons |= TW_BUTTON_PRIMARY;
    if (wparam & MK_RBUTTON)
        buttons |= TW_BUTTON_SECONDARY;
    if (wparam & MK_MBUTTON)
        buttons |= TW_BUTTON_MIDDLE;
    return buttons;
}

} // namespace

uint32_t ModifiersOf(const KeyState& keys) {
    return (keys.shift ? uint32_t(TW_MOD_SHIFT) : 0u) | (keys.control ? uint32_t(TW_MOD_CONTROL) : 0u) |
           (keys.alt ? uint32_t(TW_MOD_ALT) : 0u);
}

// Win32 letter keys have virtual key codes equal to their uppercase ASCII, hence the character
// cases. Every key not listed maps to TW_KEY_OTHER.
int32_t KeyOf(WPARAM virtualKey) {
    switch (virtualKey) {
    case VK_BACK:
        return TW_KEY_BACKSPACE;
    case VK_DELETE:
        return TW_KEY_DELETE;
    case VK_LEFT:
        return TW_KEY_LEFT;
    case VK_RIGHT:
        return TW_KEY_RIGHT;
    case VK_UP:
        return TW_KEY_UP;
    case VK_DOWN:
        return TW_KEY_DOWN;
    case VK_HOME:
        return TW_KEY_HOME;
    case VK_END:
        return TW_KEY_END;
    case VK_RETURN:
        return TW_KEY_ENTER;
    case VK_TAB:
        return TW_KEY_TAB;
    case VK_ESCAPE:
        return TW_KEY_ESCAPE;
    case 'A':
        return TW_KEY_A;
    case 'C':
        return TW_KEY_C;
    case 'V':
        return TW_KEY_V;
    case 'X':
        return TW_KEY_X;
    default:
        return TW_KEY_OTHER;
    }
}

// Zero serves as "nothing pending", since it is never a high surrogate. A high unit followed by
// another high unit replaces it, and one followed by a non-surrogate is dropped. For example
// 0xD83D then 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
std::optional<uint32_t> CharacterJoiner::Feed(uint16_t unit) {
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        pendingHigh_ = unit;
        return std::nullopt;
    }
    uint32_t codepoint = unit;
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        if (pendingHigh_ == 0)
            return std::nullopt; // a lone low surrogate is no character
        codepoint = 0x10000u + ((uint32_t(pendingHigh_) - 0xD800u) << 10) + (uint32_t(unit) - 0xDC00u);
    }
    pendingHigh_ = 0;
    if (codepoint < 0x20 || (codepoint >= 0x7F && codepoint <= 0x9F))
        return std::nullopt; // control characters arrive as keys
    return codepoint;
}

// Only moves, the three buttons and both wheels are translated; any other message gives nullopt.
std::optional<TwInputEvent> TranslatePointer(UINT message, WPARAM wparam, POINT point, const KeyState& keys) {
    TwInputEvent event{};
    switch (message) {
    case WM_MOUSEMOVE:
        event = NewEvent(TW_INPUT_POINTER_MOVE, keys);
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        event = NewEvent(TW_INPUT_POINTER_DOWN, keys);
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        event = NewEvent(TW_INPUT_POINTER_UP, keys);
        break;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        event = NewEvent(TW_INPUT_WHEEL, keys);
        break;
    default:
        return std::nullopt;
    }
    event.x = point.x;
    event.y = point.y;
    // The low word of wparam carries the held buttons for button messages as well as for wheel
    // messages.
    event.buttons = ButtonsHeld(GET_KEYSTATE_WPARAM(wparam));
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        event.button = TW_BUTTON_PRIMARY;
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        event.button = TW_BUTTON_SECONDARY;
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        event.button = TW_BUTTON_MIDDLE;
        break;
    case WM_MOUSEWHEEL:
        // Rolling towards the user (a negative delta) scrolls down: the content moves up.
        event.wheel_dy = -double(GET_WHEEL_DELTA_WPARAM(wparam)) / WHEEL_DELTA * kWheelNotchPixels;
        break;
    case WM_MOUSEHWHEEL:
        // Not negated: a positive horizontal delta gives a positive wheel_dx.
        event.wheel_dx = double(GET_WHEEL_DELTA_WPARAM(wparam)) / WHEEL_DELTA * kWheelNotchPixels;
        break;
    default:
        break;
    }
    return event;
}

// The SYS variants, sent while Alt is held or for F10, become the same key events. native_key
// keeps the raw virtual key, including for keys that map to TW_KEY_OTHER.
std::optional<TwInputEvent> TranslateKey(UINT message, WPARAM wparam, const KeyState& keys) {
    int32_t kind = 0;
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        kind = TW_INPUT_KEY_DOWN;
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        kind = TW_INPUT_KEY_UP;
        break;
    default:
        return std::nullopt;
    }
    TwInputEvent event = NewEvent(kind, keys);
    event.key = KeyOf(wparam);
    event.native_key = static_cast<uint32_t>(wparam);
    return event;
}

} // namespace tw::win32
