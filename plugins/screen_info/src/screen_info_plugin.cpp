// The screen queries' native side: the displays as Windows enumerates them, over "tidewink/screen_info".
#include "screen_info_plugin.h"

#include "tw/channels/native.h"
#include "ui_engine.h"

#include <string>
#include <windows.h>

namespace {

using nlohmann::json;

// WideCharToMultiByte with a length of -1 counts the terminating null in `size`, so 0 (failure)
// and 1 (empty text) both give an empty string; the second call writes that null into the slot
// just past the string's last character.
std::string Utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string out(size - 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

// A rectangle in logical pixels of its own display.
json Logical(const RECT& r, double scale) {
    // Divides the physical rectangle by the display's scale; a display 2880 pixels wide at scale
    // 1.5 reports a width of 1920.
    return json{{"x", r.left / scale},
                {"y", r.top / scale},
                {"width", (r.right - r.left) / scale},
                {"height", (r.bottom - r.top) / scale}};
}

// Yields a JSON null when GetMonitorInfoW fails: Collect drops such displays, and
// getPrimaryDisplay replies with the null as it is.
json Describe(HMONITOR monitor) {
    MONITORINFOEXW info{};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(monitor, &info))
        return nullptr;
    // A DPI of 96 gives a scale of 1.0; 144 gives 1.5.
    const double scale = GetMonitorDpi(monitor) / 96.0;
    return json{{"id", Utf8(info.szDevice)},
                {"name", Utf8(info.szDevice)},
                {"bounds", Logical(info.rcMonitor, scale)},
                {"workArea", Logical(info.rcWork, scale)},
                {"scaleFactor", scale},
                {"primary", (info.dwFlags & MONITORINFOF_PRIMARY) != 0}};
}

// EnumDisplayMonitors calls this once per display; `data` is the JSON array passed in by
// getAllDisplays, and returning TRUE keeps the enumeration going to the last display.
BOOL CALLBACK Collect(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    json display = Describe(monitor);
    if (!display.is_null())
        reinterpret_cast<json*>(data)->push_back(std::move(display));
    return TRUE;
}

} // namespace

// Without a registrar or a messenger no handler is installed, and calls on the channel go
// unanswered by this plugin; any method other than the two below is answered as not implemented.
void RegisterScreenInfoPlugin(TwPluginRegistrar* registrar) {
    TwMessenger* messenger = nullptr;
    if (!registrar || TwPluginRegistrarGetMessenger(registrar, &messenger) != TW_STATUS_OK)
        return;
    tw::native::setMethodHandler(
        messenger, "tidewink/screen_info", [](const tw::native::MethodCall& call, tw::native::Reply& reply) {
            if (call.method == "getAllDisplays") {
                json displays = json::array();
                EnumDisplayMonitors(nullptr, nullptr, &Collect, reinterpret_cast<LPARAM>(&displays));
                reply.success(displays);
            } else if (call.method == "getPrimaryDisplay") {
                // The primary display has its top-left corner at (0, 0), and
                // MONITOR_DEFAULTTOPRIMARY also falls back to it when no display holds that point.
                reply.success(Describe(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY)));
            } else {
                reply.notImplemented(call.method);
            }
        });
}
