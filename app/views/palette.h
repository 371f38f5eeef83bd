#pragma once

#include "tw/ui/geometry.h"

// The screens' own colours beside the theme's: the product's accent and the plain Material greys
// that the screens call grey and light grey.
namespace tidewink::palette {

inline constexpr tw::ui::Color accentRed = 0xFFE53935;
// Secondary text (an event's body).
inline constexpr tw::ui::Color grey = 0xFF757575; // Material grey 600
// Faint text (an event's time).
inline constexpr tw::ui::Color lightGrey = 0xFFBDBDBD; // Material grey 400

} // namespace tidewink::palette
