/*
 * Client side of the tray service: each request is a call on the "tidewink/tray_icon" method
 * channel whose Future completes when the native side replies, and the events channel is decoded
 * by dispatch into TrayEventHandler calls on each listener. setContextMenu numbers the entries
 * before sending them and keeps that numbered menu, so the id in a later "menuItemClick" event can
 * be mapped back to its MenuItem. The service is one function-local instance, built on the first
 * instance() call.
 */
#include "tw/tray_icon/tray_service.h"

#include "tw/channels/method_channel.h"

namespace tw::tray_icon {

namespace {

const tw::MethodChannel& channel() {
    // Created once, on first use, and shared by every request.
    static const tw::MethodChannel c("tidewink/tray_icon");
    return c;
}

// The reply's value is dropped; a failure from the native side surfaces through the returned
// Future.
Future<void> call(std::string method, nlohmann::json args = nullptr) {
    co_await channel().invoke(std::move(method), std::move(args));
}

} // namespace

TrayService& TrayService::instance() {
    static TrayService service;
    return service;
}

TrayService::TrayService()
    : listeners_("tidewink/tray_icon/events", [this](TrayEventHandler& handler, const nlohmann::json& event) {
          dispatch(handler, event);
      }) {}

void TrayService::dispatch(TrayEventHandler& handler, const nlohmann::json& event) const {
    // A non-object event gets an empty type and matches no branch, as does any unknown type, so
    // both are ignored.
    const std::string type = event.is_object() ? event.value("type", "") : "";
    if (type == "mouseDown") {
        handler.onTrayClick();
    } else if (type == "mouseUp") {
        handler.onTrayMouseUp();
    } else if (type == "rightMouseDown") {
        handler.onTrayRightClick();
    } else if (type == "rightMouseUp") {
        handler.onTrayRightMouseUp();
    } else if (type == "menuItemClick") {
        // A missing id reads as 0, which numberEntries never hands out, so the handler then gets
        // null.
        const int id = event.value("id", 0);
        const MenuItem* chosen = nullptr;
        for (const MenuItem& item : menu_.items)
            if (!item.separator && item.id == id)
                chosen = &item;
        handler.onTrayMenuChoice(chosen);
    }
}

Future<void> TrayService::setIcon(std::string absolutePath) {
    return call("setIcon", {{"path", absolutePath}});
}

Future<void> TrayService::setToolTip(std::string text) {
    return call("setToolTip", {{"toolTip", text}});
}

namespace {

// Numbers the entries and builds the message; outside the coroutine, where GCC 12 handles the
// initialiser lists.
nlohmann::json numberEntries(Menu& menu) {
    nlohmann::json items = nlohmann::json::array();
    // Only non-separator entries take a number, from 1: for Open, separator, Quit, Open gets 1 and
    // Quit 2, within the 1 to 65535 the native side accepts.
    int next = 1;
    for (MenuItem& item : menu.items) {
        if (item.separator) {
            items.push_back({{"type", "separator"}});
            continue;
        }
        item.id = next++;
        items.push_back(
            {{"type", "normal"}, {"id", item.id}, {"label", item.label}, {"disabled", item.disabled}});
    }
    return nlohmann::json{{"items", items}};
}

} // namespace

Future<void> TrayService::setContextMenu(Menu menu) {
    // The menu is numbered in its own copy; if the invocation throws, menu_ still holds the
    // previous menu.
    nlohmann::json args = numberEntries(menu);
    co_await channel().invoke(std::string("setContextMenu"), std::move(args));
    // Choices are resolved against the menu the native side holds, so it is kept only once set.
    menu_ = std::move(menu);
}

Future<void> TrayService::popUpContextMenu() {
    return call("popUpContextMenu");
}

Future<std::optional<plugins::Rect>> TrayService::getBounds(std::optional<double> devicePixelRatio) {
    nlohmann::json args = nlohmann::json::object();
    if (devicePixelRatio)
        args["devicePixelRatio"] = *devicePixelRatio;
    const nlohmann::json result = co_await channel().invoke(std::string("getBounds"), args);
    // The native side answers null when the shell cannot give the rect; missing fields of an
    // object read as 0.
    if (!result.is_object())
        co_return std::nullopt;
    co_return plugins::Rect{result.value("x", 0.0), result.value("y", 0.0), result.value("width", 0.0),
                            result.value("height", 0.0)};
}

Future<void> TrayService::destroy() {
    return call("destroy");
}

} // namespace tw::tray_icon
