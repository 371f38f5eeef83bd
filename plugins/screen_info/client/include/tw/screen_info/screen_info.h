#pragma once

#include "tw/async/future.h"
#include "tw/plugins/geometry.h"

#include <string>
#include <vector>

namespace tw::screen_info {

// One display. Bounds and work area are logical pixels of that display (its pixels divided by its
// scale factor).
struct Display {
    std::string id;
    std::string name;
    plugins::Rect bounds;
    plugins::Rect workArea;
    double scaleFactor = 1;
    bool primary = false;
};

// The screen queries, over "tidewink/screen_info" (plugins/README.md). UI thread.
class ScreenInfo {
public:
    static ScreenInfo& instance();
    Future<std::vector<Display>> getAllDisplays();
    Future<Display> getPrimaryDisplay();

private:
    ScreenInfo() = default;
};

} // namespace tw::screen_info
