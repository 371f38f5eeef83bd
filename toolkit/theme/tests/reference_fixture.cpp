/*
 * Loads the reference JSON once from the working directory, and converts colours to and from
 * "0xAARRGGBB" text so tests can compare them as readable strings.
 */
#include "reference_fixture.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace tw::theme::fixture {

const nlohmann::json& reference() {
    static const nlohmann::json fixture = [] {
        std::ifstream in("reference.json");
        if (!in) {
            throw std::runtime_error("reference.json is not in the working directory");
        }
        return nlohmann::json::parse(in);
    }();
    return fixture;
}

Argb parseArgb(const nlohmann::json& hex) {
    return static_cast<Argb>(std::stoul(hex.get<std::string>(), nullptr, 16));
}

std::string hexOf(Argb argb) {
    // Two characters for "0x", eight hex digits and the terminating null.
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(argb));
    return text;
}

} // namespace tw::theme::fixture
