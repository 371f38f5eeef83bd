#pragma once

#include "tw/theme/color_math.h"

#include <nlohmann/json.hpp>
#include <string>

// Values made by the published colour utilities (see reference/generate.mjs).
namespace tw::theme::fixture {

const nlohmann::json& reference();

// "0xAARRGGBB" to a colour.
Argb parseArgb(const nlohmann::json& hex);
std::string hexOf(Argb argb);

} // namespace tw::theme::fixture
