#include "ui_engine.h"

#include <shellscalingapi.h>

namespace {
constexpr UINT kDefaultDpi = 96;
} // namespace

UINT GetMonitorDpi(HMONITOR monitor) {
    if (monitor == nullptr) {
        return kDefaultDpi;
    }
    // The effective DPI is the one that carries the user's scale setting; the raw and angular
    // values describe the panel and would make the window too small or too large.
    UINT dpi_x = 0;
    UINT dpi_y = 0;
    if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y)) || dpi_x == 0) {
        return kDefaultDpi;
    }
    return dpi_x;
}
