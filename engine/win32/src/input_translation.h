#pragma once

#include "tw_view.h"

#include <cstdint>
#include <optional>
#include <windows.h>

namespace tw::win32 {

// Turns the view window's input messages into TwInputEvents. Pure apart from the key state it is
// handed, so the mapping is tested without a window.
struct KeyState {
    bool shift = false;
    bool control = false;
    bool alt = false;
};

uint32_t ModifiersOf(const KeyState& keys);
// The toolkit's key for a virtual-key code (TW_KEY_OTHER for the rest).
int32_t KeyOf(WPARAM virtualKey);
// Wheel messages: one notch (WHEEL_DELTA) scrolls this many logical pixels.
inline constexpr double kWheelNotchPixels = 48.0;

// Joins UTF-16 units of WM_CHAR into code points: a high surrogate waits for its low one.
class CharacterJoiner {
public:
    // The typed character, when `unit` completes one that is not a control character.
    std::optional<uint32_t> Feed(uint16_t unit);

private:
    uint16_t pendingHigh_ = 0;
};

// The event for a mouse, wheel or key message, or nullopt for other messages. `point` is the
// pointer in client pixels (wheel messages carry screen coordinates; the caller converts them).
std::optional<TwInputEvent> TranslatePointer(UINT message, WPARAM wparam, POINT point, const KeyState& keys);
std::optional<TwInputEvent> TranslateKey(UINT message, WPARAM wparam, const KeyState& keys);

} // namespace tw::win32
