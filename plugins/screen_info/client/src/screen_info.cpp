/*
 * App-side client for the screen queries: each method invokes one method on the
 * "tidewink/screen_info" channel, awaits the reply, and converts the JSON into Display values.
 * Conversion is lenient: missing fields take defaults, a rectangle that is not an object becomes
 * all zeros, and a reply that is not an array gives no displays. A display that is not an object
 * throws FormatError.
 */
#include "tw/screen_info/screen_info.h"

#include "tw/channels/method_channel.h"
#include "tw/errors.h"

namespace tw::screen_info {

namespace {

const tw::MethodChannel& channel() {
    static const tw::MethodChannel c("tidewink/screen_info");
    return c;
}

plugins::Rect rectOf(const nlohmann::json& r) {
    if (!r.is_object())
        return {};
    return plugins::Rect{r.value("x", 0.0), r.value("y", 0.0), r.value("width", 0.0), r.value("height", 0.0)};
}

// json::value supplies a default only for an absent key; a key present with the wrong type throws
// nlohmann's type_error.
Display displayOf(const nlohmann::json& d) {
    if (!d.is_object())
        throw tw::FormatError("a display must be an object");
    return Display{d.value("id", ""),
                   d.value("name", ""),
                   rectOf(d.value("bounds", nlohmann::json())),
                   rectOf(d.value("workArea", nlohmann::json())),
                   d.value("scaleFactor", 1.0),
                   d.value("primary", false)};
}

std::vector<Display> displaysOf(const nlohmann::json& list) {
    std::vector<Display> displays;
    if (list.is_array())
        for (const nlohmann::json& d : list)
            displays.push_back(displayOf(d));
    return displays;
}

} // namespace

// One shared instance, created on first use; the private constructor keeps it the only one.
ScreenInfo& ScreenInfo::instance() {
    static ScreenInfo info;
    return info;
}

Future<std::vector<Display>> ScreenInfo::getAllDisplays() {
    const nlohmann::json result = co_await channel().invoke(std::string("getAllDisplays"));
    co_return displaysOf(result);
}

Future<Display> ScreenInfo::getPrimaryDisplay() {
    const nlohmann::json result = co_await channel().invoke(std::string("getPrimaryDisplay"));
    co_return displayOf(result);
}

} // namespace tw::screen_info
