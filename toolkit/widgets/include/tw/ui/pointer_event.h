#pragma once

#include "tw/ui/geometry.h"

#include <cstdint>
#include <vector>

namespace tw::ui {

class RenderBox;

// A pointer event in logical pixels of the view.
struct PointerEvent {
    enum class Kind { down, up, move, exit, wheel, cancel };
    Kind kind = Kind::move;
    Offset position;      // in the view
    Offset localPosition; // in the box that handles it
    uint32_t buttons = 0; // TW_BUTTON_* held after the event
    uint32_t button = 0;  // down, up: the button that changed
    double wheelDx = 0, wheelDy = 0;
    int64_t timeUs = 0;
    RenderBox* target = nullptr; // the box that handles it
};

struct HitTestEntry {
    RenderBox* target;
    Offset localPosition;
};

// The boxes under a point, innermost first.
struct HitTestResult {
    std::vector<HitTestEntry> path;
    void add(RenderBox* box, Offset local) { path.push_back({box, local}); }
};

} // namespace tw::ui
