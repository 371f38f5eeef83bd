#pragma once

// Reads the display list format (tw_display_list.h): checks a whole list, then plays it onto a
// canvas.

#include <cstddef>
#include <cstdint>
#include <string>

#include "canvas.h"
#include "engine_context.h"

namespace tw::render {

// Empty when the list is well-formed, else what is wrong and at which byte.
std::string validateDisplayList(const uint8_t* data, size_t size);

// Plays a validated list. Returns the paragraphs and fonts it had to skip, empty when none.
std::string playDisplayList(const uint8_t* data, size_t size, Canvas& canvas, EngineContext& context);

} // namespace tw::render
