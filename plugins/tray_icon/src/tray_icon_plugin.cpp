// The tray service's native side: one notification-area icon with its tooltip and context menu, as
// the app asks for it over "tidewink/tray_icon", and its events over "tidewink/tray_icon/events".
#include "tray_icon_plugin.h"

#include "tw/channels/native.h"
#include "tw/plugins/event_broadcaster.h"
#include "ui_engine.h"

#include <cmath>
#include <memory>
#include <shellapi.h>
#include <string>
#include <vector>
#include <windows.h>

namespace {

using nlohmann::json;
using tw::native::MethodCall;
using tw::native::Reply;

constexpr char kChannel[] = "tidewink/tray_icon";
constexpr char kEventChannel[] = "tidewink/tray_icon/events";
constexpr wchar_t kWindowClass[] = L"TW_TRAY_ICON_WINDOW";
// Sent by the shell to the hidden window for mouse events on the icon.
constexpr UINT kCallbackMessage = WM_APP + 1;
// Posted to the window by popUpContextMenu so the menu opens from the message loop.
constexpr UINT kPopUpMessage = WM_APP + 2;
// One icon per window, so the window and this id identify it in every shell call.
constexpr UINT kIconId = 1;

// The first call asks only for the size; if it fails (0), the result is empty.
std::wstring Wide(const std::string& text) {
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(size > 0 ? size : 0, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

// Looks up the module holding this function, the plug-in itself, without touching its reference
// count, so the window class and window belong to it.
HINSTANCE ThisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

struct MenuEntry {
    UINT id = 0;
    std::wstring label;
    bool separator = false;
    bool disabled = false;
};

// Returns how many units of text go into a field of capacity units. Capacity 128 and length 200
// keep 127; if unit 126 is a high surrogate, 126 are kept so its pair is not split. A text shorter
// than capacity is kept whole.
size_t TruncatedTooltip(const wchar_t* text, size_t length, size_t capacity) {
    // szTip holds capacity units with the terminator; a surrogate pair is never split.
    if (capacity == 0)
        return 0;
    size_t keep = length < capacity - 1 ? length : capacity - 1;
    if (keep > 0 && keep < length && text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF)
        --keep;
    return keep;
}

class TrayIcon {
public:
    // The registered TaskbarCreated id is 0 if registration fails, which WindowProc checks before
    // comparing.
    explicit TrayIcon(TwPluginRegistrar* registrar) : registrar_(registrar) {
        TwPluginRegistrarGetMessenger(registrar_, &messenger_);
        taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
    }

    ~TrayIcon() {
        // The icon goes with the plug-in, or it would linger in the notification area.
        if (added_) {
            NOTIFYICONDATAW data = Base();
            Shell_NotifyIconW(NIM_DELETE, &data);
        }
        if (window_) {
            // The pointer is cleared first so messages sent while the window is destroyed go to
            // DefWindowProcW instead of this half-destroyed object.
            SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            DestroyWindow(window_);
        }
        if (icon_)
            DestroyIcon(icon_);
    }

    bool Attach(const std::shared_ptr<TrayIcon>& self) {
        // The class is registered once per process; if that fails, registered stays false and no
        // window is ever created.
        static const bool registered = [] {
            WNDCLASSW window{};
            window.lpfnWndProc = &TrayIcon::WindowProc;
            window.hInstance = ThisModule();
            window.lpszClassName = kWindowClass;
            return RegisterClassW(&window) != 0;
        }();
        // A top-level window (never shown): message-only windows do not hear TaskbarCreated.
        if (registered)
            window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                      nullptr, ThisModule(), this);
        events_.attach(messenger_, kEventChannel);
        // The handler holds a shared_ptr to this object, which keeps it alive while the handler is
        // set. It is set even without a window; Handle then answers every call with no_window.
        tw::native::setMethodHandler(messenger_, kChannel, [self](const MethodCall& call, Reply& reply) {
            self->Handle(call, reply);
        });
        return window_ != nullptr;
    }

private:
    NOTIFYICONDATAW Base() const {
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof(data);
        data.hWnd = window_;
        data.uID = kIconId;
        return data;
    }

    // Modifies the icon when the shell already holds it, else adds it; if the modify fails the
    // icon is added again, and added_ takes the result of that add.
    bool Publish() {
        NOTIFYICONDATAW data = Base();
        data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        data.uCallbackMessage = kCallbackMessage;
        data.hIcon = icon_;
        const size_t keep = TruncatedTooltip(tooltip_.c_str(), tooltip_.size(), ARRAYSIZE(data.szTip));
        wmemcpy(data.szTip, tooltip_.c_str(), keep);
        data.szTip[keep] = L'\0';
        if (added_ && Shell_NotifyIconW(NIM_MODIFY, &data))
            return true;
        added_ = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
        return added_;
    }

    // The invalid_argument thrown here is turned into a bad_arguments reply by Handle.
    static std::string Text(const json& args, const char* key) {
        if (!args.is_object() || !args.contains(key) || !args[key].is_string())
            throw std::invalid_argument(std::string("the argument \"") + key + "\" must be a text");
        return args[key].get<std::string>();
    }

    void Handle(const MethodCall& call, Reply& reply) {
        const std::string& m = call.method;
        if (!window_) {
            reply.error("no_window", "The tray icon's window could not be created.");
            return;
        }
        try {
            if (m == "setIcon") {
                SetIcon(Wide(Text(call.args, "path")), reply);
            } else if (m == "setToolTip") {
                // The tooltip is kept even before there is an icon and goes to the shell with the
                // next Publish; without an icon this succeeds with no shell call.
                tooltip_ = Wide(Text(call.args, "toolTip"));
                if (icon_ && !Publish()) {
                    reply.error("shell_failed", "The notification area refused the tooltip.");
                    return;
                }
                reply.success();
            } else if (m == "setContextMenu") {
                // SetMenu throws before assigning, so an invalid list leaves the previous menu in
                // place.
                SetMenu(call.args);
                reply.success();
            } else if (m == "popUpContextMenu") {
                // The menu runs a modal loop: it opens from the message loop, not inside this call.
                PostMessageW(window_, kPopUpMessage, 0, 0);
                reply.success();
            } else if (m == "getBounds") {
                reply.success(Bounds(call.args));
            } else if (m == "destroy") {
                // icon_ and tooltip_ are kept, so a later setIcon or setToolTip, or an Explorer
                // restart, adds the icon again.
                if (added_) {
                    NOTIFYICONDATAW data = Base();
                    Shell_NotifyIconW(NIM_DELETE, &data);
                    added_ = false;
                }
                reply.success();
            } else {
                reply.notImplemented(m);
            }
        } catch (const std::invalid_argument& e) {
            reply.error("bad_arguments", e.what());
        }
    }

    void SetIcon(const std::wstring& path, Reply& reply) {
        // The notification area shows small icons: load the size for the window's DPI.
        HWND top = TwWin32RegistrarGetTopLevelWindow(registrar_);
        // The DPI is the app's top-level window's monitor, or the hidden window's when there is
        // none.
        const UINT dpi = GetMonitorDpi(MonitorFromWindow(top ? top : window_, MONITOR_DEFAULTTOPRIMARY));
        // Scales the small-icon width by dpi/96: 16 at 144 dpi gives 24.
        const int side = MulDiv(GetSystemMetrics(SM_CXSMICON), static_cast<int>(dpi), 96);
        HICON icon =
            static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, side, side, LR_LOADFROMFILE));
        if (!icon) {
            reply.error("icon_not_loaded", "The icon file could not be loaded.");
            return;
        }
        // The old icon is destroyed only once the new one has loaded, so a failed load keeps it on
        // screen.
        if (icon_)
            DestroyIcon(icon_);
        icon_ = icon;
        // icon_ is already replaced here, so a refused icon is still the one a later Publish
        // sends.
        if (!Publish()) {
            reply.error("shell_failed", "The notification area refused the icon.");
            return;
        }
        reply.success();
    }

    void SetMenu(const json& args) {
        const json items = args.is_object() ? args.value("items", json()) : json();
        if (!items.is_array())
            throw std::invalid_argument("the argument \"items\" must be a list");
        std::vector<MenuEntry> entries;
        for (const json& item : items) {
            MenuEntry entry;
            // An item without "type" is a normal entry; a non-object item counts as normal too and
            // then fails the id check.
            entry.separator = item.is_object() && item.value("type", "normal") == "separator";
            if (!entry.separator) {
                // Negative or fractional ids fail is_number_unsigned; 0 is excluded because
                // TrackPopupMenu returns 0 when nothing is chosen, and the cap keeps ids within 16
                // bits.
                if (!item.is_object() || !item.contains("id") || !item["id"].is_number_unsigned() ||
                    item["id"].get<uint64_t>() == 0 || item["id"].get<uint64_t>() > 0xFFFF)
                    throw std::invalid_argument("each item needs an id from 1 to 65535");
                entry.id = item["id"].get<UINT>();
                entry.label = Wide(item.value("label", ""));
                entry.disabled = item.value("disabled", false);
            }
            entries.push_back(std::move(entry));
        }
        menu_ = std::move(entries);
    }

    // Returns the icon's rect divided by the given ratio, or null when the icon is not added or
    // the shell cannot tell.
    json Bounds(const json& args) const {
        NOTIFYICONIDENTIFIER identifier{};
        identifier.cbSize = sizeof(identifier);
        identifier.hWnd = window_;
        identifier.uID = kIconId;
        RECT rect{};
        // Not every shell can tell (Wine answers E_NOTIMPL): then there are no bounds.
        if (!added_ || FAILED(Shell_NotifyIconGetRect(&identifier, &rect)))
            return nullptr;
        double ratio = 0;
        if (args.is_object() && args.contains("devicePixelRatio") && args["devicePixelRatio"].is_number())
            ratio = args["devicePixelRatio"].get<double>();
        // The negated test also catches NaN; without a usable ratio the monitor's DPI is used, so
        // a 32-pixel-wide icon at 144 dpi reports a width of about 21.33.
        if (!(ratio > 0) || !std::isfinite(ratio))
            ratio = GetMonitorDpi(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST)) / 96.0;
        return json{{"x", rect.left / ratio},
                    {"y", rect.top / ratio},
                    {"width", (rect.right - rect.left) / ratio},
                    {"height", (rect.bottom - rect.top) / ratio}};
    }

    void PopUp() {
        // With no menu set, or an empty one, nothing opens.
        if (menu_.empty())
            return;
        // The menu is built afresh from menu_ each time and destroyed once the choice is known.
        HMENU menu = CreatePopupMenu();
        for (const MenuEntry& entry : menu_) {
            if (entry.separator)
                AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            else
                AppendMenuW(menu, MF_STRING | (entry.disabled ? MF_GRAYED : 0u), entry.id,
                            entry.label.c_str());
        }
        POINT cursor{};
        GetCursorPos(&cursor);
        // The documented dance for a notification-area menu: the menu's owner must be in the
        // foreground or the menu does not close when the user clicks elsewhere; the owner is this
        // hidden window, so the app's own window is not brought up.
        SetForegroundWindow(window_);
        // TPM_RETURNCMD makes the call return the chosen id, or 0 when the menu is dismissed,
        // instead of sending a command message; TPM_NONOTIFY keeps the menu's notifications away
        // from the window.
        const UINT chosen = static_cast<UINT>(
            TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_BOTTOMALIGN | TPM_NONOTIFY, cursor.x,
                           cursor.y, 0, window_, nullptr));
        // The posted message is the closing step of that same dance for notification-area menus.
        PostMessageW(window_, WM_NULL, 0, 0);
        DestroyMenu(menu);
        // The id is the one the client assigned, which it maps back to its own entry.
        if (chosen != 0)
            events_.sendType("menuItemClick", {{"id", chosen}});
    }

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
        // WM_NCCREATE carries the object pointer passed to CreateWindowExW; it is stored for every
        // later message.
        if (message == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
            return DefWindowProcW(hwnd, message, wparam, lparam);
        }
        auto* self = reinterpret_cast<TrayIcon*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // Messages before WM_NCCREATE or after the destructor cleared the pointer go straight to
        // the default handling.
        if (!self)
            return DefWindowProcW(hwnd, message, wparam, lparam);
        if (message == kCallbackMessage) {
            // The low word of lparam holds the mouse message; other notifications such as mouse
            // moves are ignored.
            switch (LOWORD(lparam)) {
            case WM_LBUTTONDOWN:
                self->events_.sendType("mouseDown");
                break;
            case WM_LBUTTONUP:
                self->events_.sendType("mouseUp");
                break;
            case WM_RBUTTONDOWN:
                self->events_.sendType("rightMouseDown");
                break;
            case WM_RBUTTONUP:
                self->events_.sendType("rightMouseUp");
                break;
            default:
                break;
            }
            return 0;
        }
        if (message == kPopUpMessage) {
            self->PopUp();
            return 0;
        }
        // Without the nonzero check, a failed registration would make every WM_NULL, including the
        // one PopUp posts, re-add the icon.
        if (message == self->taskbarCreated_ && self->taskbarCreated_ != 0) {
            // Explorer restarted: its notification area knows no icon of ours any more.
            if (self->icon_) {
                // added_ is reset so Publish goes straight to NIM_ADD.
                self->added_ = false;
                self->Publish();
            }
            return 0;
        }
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }

    TwPluginRegistrar* registrar_;
    TwMessenger* messenger_ = nullptr;
    tw::plugins::EventBroadcaster events_;
    UINT taskbarCreated_ = 0;
    HWND window_ = nullptr;
    HICON icon_ = nullptr;
    // Whether the shell currently holds the icon; it decides between modify, add and delete.
    bool added_ = false;
    std::wstring tooltip_;
    // The last valid menu from setContextMenu, used by PopUp.
    std::vector<MenuEntry> menu_;
};

} // namespace

void RegisterTrayIconPlugin(TwPluginRegistrar* registrar) {
    if (!registrar)
        return;
    // The local shared_ptr goes out of scope here; the method handler's copy keeps the plug-in
    // alive.
    auto plugin = std::make_shared<TrayIcon>(registrar);
    plugin->Attach(plugin);
}
