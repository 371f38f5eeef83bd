#pragma once

#include "tw_engine_api.h"

namespace tw::render {

// Fills the font and paragraph entries of the app-face table with the engine's text functions, so
// every embedding offers the app the same text layout.
void installTextEntries(TwEngineApi& api);

} // namespace tw::render
