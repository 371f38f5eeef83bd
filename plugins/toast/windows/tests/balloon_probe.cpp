// Shows one toast through the client and reports what Wine's notification area does with it, for
// balloon_screenshot.sh:
//   "balloon X Y W H"  once the balloon is on screen (then it waits for a line on its input),
//   "icon hidden"      once the balloon is gone and no notification-area icon is left in view.
// Exits 1 with a reason when either does not happen in time.
#include "tw/toast/toast_client.h"

#include <chrono>
#include <cstdio>
#include <future>
#include <iostream>
#include <string>
#include <thread>
#include <windows.h>

namespace {

struct Found {
    const wchar_t* className;
    DWORD ownProcess;
    HWND window = nullptr;
};

BOOL CALLBACK findVisible(HWND window, LPARAM param) {
    auto* found = reinterpret_cast<Found*>(param);
    wchar_t name[64]{};
    GetClassNameW(window, name, 64);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != found->ownProcess && IsWindowVisible(window) && wcscmp(name, found->className) == 0) {
        found->window = window;
        return FALSE;
    }
    if (wcscmp(found->className, L"__winex11_tray_icon") == 0)
        EnumChildWindows(window, findVisible, param);
    return found->window ? FALSE : TRUE;
}

HWND visibleWindow(const wchar_t* className) {
    Found found{className, GetCurrentProcessId()};
    EnumWindows(findVisible, reinterpret_cast<LPARAM>(&found));
    return found.window;
}

template <typename Condition>
bool waitUntil(Condition condition, std::chrono::seconds bound) {
    auto end = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        Sleep(50);
    }
    return true;
}

int fail(const char* why) {
    std::printf("failed: %s\n", why);
    std::fflush(stdout);
    return 1;
}

} // namespace

int main() {
    tw::toast::ToastClient client;
    if (!client.initialize(
            {"Tidewink", "com.example.tidewinkdesk", "0f8fad5b-d9cb-469f-a165-70867728950e", std::nullopt}))
        return fail("the service answered no");
    std::promise<std::exception_ptr> shown;
    client.show({1, "Neues Ereignis: Grüße aus Köln", "Käse, Öl und Müsli für Jürgen"},
                [&](std::exception_ptr error) { shown.set_value(error); });
    if (shown.get_future().get())
        return fail("the toast was not handed over");

    HWND balloon = nullptr;
    if (!waitUntil([&] { return (balloon = visibleWindow(L"tooltips_class32")) != nullptr; },
                   std::chrono::seconds(20)))
        return fail("no balloon appeared");
    RECT r;
    GetWindowRect(balloon, &r);
    std::printf("balloon %ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);

    if (!waitUntil(
            [] { return !visibleWindow(L"tooltips_class32") && !visibleWindow(L"__winex11_tray_icon"); },
            std::chrono::seconds(40)))
        return fail("the balloon or its icon stayed in view");
    std::printf("icon hidden\n");
    std::fflush(stdout);
    return 0;
}
