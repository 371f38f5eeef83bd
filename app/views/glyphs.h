#pragma once

#include "tw/ui/text.h"

// The screens' glyphs in the icon font, by code point. Those that point along the reading
// direction are marked to mirror in right-to-left text; the rest never turn.
namespace tidewink::glyphs {

inline const tw::ui::IconData bolt{0xF5CA};
inline const tw::ui::IconData phoneIphone{0xF007F};
inline const tw::ui::IconData link{0xF85A};
inline const tw::ui::IconData inbox{0xF813};
inline const tw::ui::IconData linkOff{0xF859};
inline const tw::ui::IconData close{0xF647};
inline const tw::ui::IconData notifications{0xF002A};
inline const tw::ui::IconData list{.codepoint = 0xF85E, .matchTextDirection = true};
inline const tw::ui::IconData nowWidgets{0xF02B9};
inline const tw::ui::IconData helpOutline{.codepoint = 0xF7E4, .matchTextDirection = true};
inline const tw::ui::IconData arrowBack{.codepoint = 0xF572, .matchTextDirection = true};

} // namespace tidewink::glyphs
