#pragma once

#include "tw/async/future.h"
#include "tw/plugins/event_listeners.h"
#include "tw/plugins/geometry.h"

#include <optional>
#include <string>
#include <vector>

namespace tw::tray_icon {

// One entry of the context menu. `key` is the app's name for it; the service numbers the entries
// (`id`) when the menu is set and reports the chosen entry by that number.
struct MenuItem {
    std::string key;
    std::string label;
    bool separator = false;
    bool disabled = false;
    int id = 0; // set by TrayService::setContextMenu

    static MenuItem item(std::string key, std::string label) {
        return MenuItem{std::move(key), std::move(label)};
    }
    static MenuItem separatorItem() { return MenuItem{{}, {}, true}; }
};

struct Menu {
    std::vector<MenuItem> items;
};

// The icon's events. Override what you need.
class TrayEventHandler {
public:
    virtual ~TrayEventHandler() = default;
    virtual void onTrayClick() {}      // the left button went down on the icon
    virtual void onTrayMouseUp() {}    // the left button came up
    virtual void onTrayRightClick() {} // the right button went down
    virtual void onTrayRightMouseUp() {}
    // An entry of the menu last set was chosen; null when the reported id is not in it.
    virtual void onTrayMenuChoice(const MenuItem* item) { (void)item; }
};

// The tray service, over "tidewink/tray_icon" (plugins/README.md). Requests complete when the
// native side has handled them; a failure raises tw::PlatformError. UI thread.
class TrayService {
public:
    static TrayService& instance();

    Future<void> setIcon(std::string absolutePath);
    Future<void> setToolTip(std::string text);
    Future<void> setContextMenu(Menu menu);
    // Opens the menu at the pointer without bringing the app's window to the front.
    Future<void> popUpContextMenu();
    // The icon's bounds in logical pixels at `devicePixelRatio`; nullopt when the system cannot tell.
    Future<std::optional<plugins::Rect>> getBounds(std::optional<double> devicePixelRatio = std::nullopt);
    // Removes the icon.
    Future<void> destroy();

    void addListener(TrayEventHandler* handler) { listeners_.add(handler); }
    void removeListener(TrayEventHandler* handler) { listeners_.remove(handler); }

    const Menu& menu() const { return menu_; }

private:
    TrayService();
    void dispatch(TrayEventHandler& handler, const nlohmann::json& event) const;

    Menu menu_;
    plugins::EventListeners<TrayEventHandler> listeners_;
};

} // namespace tw::tray_icon
