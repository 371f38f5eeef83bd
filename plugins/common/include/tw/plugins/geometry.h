#pragma once

// Geometry in logical pixels, as the plug-ins' clients hand it over: real numbers, never rounded
// on the app's side.
namespace tw::plugins {

struct Offset {
    double x = 0;
    double y = 0;
    bool operator==(const Offset&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    double right() const { return left + width; }
    double bottom() const { return top + height; }
    bool operator==(const Rect&) const = default;
};

} // namespace tw::plugins
