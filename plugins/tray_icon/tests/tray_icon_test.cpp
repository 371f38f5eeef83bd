// The tray service's client against tray_icon_plugin.dll, in Wine's notification area.
#include "tray_icon_plugin.h"
#include "tw/channels/method_channel.h"
#include "tw/channels/platform_error.h"
#include "tw/plugins/plugin_test_fixture.h"
#include "tw/tray_icon/tray_service.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <thread>

namespace {

using tw::tray_icon::Menu;
using tw::tray_icon::MenuItem;
using tw::tray_icon::TrayEventHandler;
using tw::tray_icon::TrayService;

struct Recorder : TrayEventHandler {
    std::vector<std::string> events;
    void onTrayClick() override { events.push_back("click"); }
    void onTrayMouseUp() override { events.push_back("up"); }
    void onTrayRightClick() override { events.push_back("right"); }
    void onTrayRightMouseUp() override { events.push_back("rightUp"); }
    void onTrayMenuChoice(const MenuItem* item) override {
        events.push_back(item ? "menu:" + item->key : "menu:none");
    }
};

// A 16x16 32-bit icon file, red.
std::string WriteIcon() {
    const std::string path = "test_icon.ico";
    std::ofstream out(path, std::ios::binary);
    auto u16 = [&](uint16_t v) {
        out.write(reinterpret_cast<const char*>(&v), 2);
    };
    auto u32 = [&](uint32_t v) {
        out.write(reinterpret_cast<const char*>(&v), 4);
    };
    const uint32_t image = 40 + 16 * 16 * 4 + 16 * 4;
    u16(0), u16(1), u16(1);
    out.put(16), out.put(16), out.put(0), out.put(0), u16(1), u16(32), u32(image), u32(22);
    u32(40), u32(16), u32(32), u16(1), u16(32), u32(0), u32(0), u32(0), u32(0), u32(0), u32(0);
    for (int i = 0; i < 16 * 16; ++i)
        u32(0xFFE53935u);
    for (int i = 0; i < 16; ++i)
        u32(0);
    return path;
}

// A top-level window of `thread` by class (visible ones only, or any). Only this process's own: the cases run
// side by side, each with a tray window and menus of its own.
HWND ThreadWindow(DWORD thread, const wchar_t* windowClass, bool visibleOnly) {
    struct Search {
        const wchar_t* windowClass;
        bool visibleOnly;
        HWND found = nullptr;
    } search{windowClass, visibleOnly};
    EnumThreadWindows(
        thread,
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto* search = reinterpret_cast<Search*>(param);
            wchar_t name[64] = {};
            GetClassNameW(hwnd, name, ARRAYSIZE(name));
            if (wcscmp(name, search->windowClass) != 0 || (search->visibleOnly && !IsWindowVisible(hwnd)))
                return TRUE;
            search->found = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND TrayWindow() {
    return ThreadWindow(GetCurrentThreadId(), L"TW_TRAY_ICON_WINDOW", false);
}

class TrayIconTest : public tw::plugins::testing::PluginTest {
protected:
    void SetUp() override { start("TrayIconPlugin", &RegisterTrayIconPlugin); }
    void TearDown() override {
        TrayService::instance().removeListener(&recorder);
        PluginTest::TearDown();
    }
    Recorder recorder;
};

Menu TrayMenu() {
    return Menu{{MenuItem::item("open", "Tidewink öffnen"), MenuItem::separatorItem(),
                 MenuItem::item("quit", "Beenden")}};
}

TEST_F(TrayIconTest, IconTooltipMenuAndTheIconsButtonEvents) {
    TrayService& tray = TrayService::instance();
    tray.addListener(&recorder);
    await(tray.setIcon(WriteIcon()));
    await(tray.setToolTip("Tidewink (3 neu)"));
    await(tray.setContextMenu(TrayMenu()));
    EXPECT_EQ(tray.menu().items[0].id, 1);
    EXPECT_EQ(tray.menu().items[2].id, 2);
    // Wine's shell cannot tell where the icon is (Shell_NotifyIconGetRect answers E_NOTIMPL).
    const std::optional<tw::plugins::Rect> bounds = await(tray.getBounds(1.0));
    if (bounds) {
        EXPECT_GT(bounds->width, 0);
    }

    HWND window = TrayWindow();
    ASSERT_NE(window, nullptr);
    for (UINT mouse : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP})
        PostMessageW(window, WM_APP + 1, 1, mouse);
    ASSERT_TRUE(pumpUntil([&] { return recorder.events.size() >= 4; }));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"click", "up", "right", "rightUp"}));

    EXPECT_THROW(await(tray.setIcon("no_such_icon.ico")), tw::PlatformError);
    await(tray.destroy());
}

// Chooses in the next pop-up menu of this thread, from a helper thread, with the keys a user
// would press: the menu's modal loop holds the test's thread until the menu closes. `downs` presses
// of Down, then Return; none: Escape. The menu window is looked for and its closing waited on within
// a bound, and a menu that stays open is cancelled, so a failure cannot hang the test.
class MenuDriver {
public:
    explicit MenuDriver(std::optional<int> downs)
        : owner_(GetCurrentThreadId()), thread_([this, downs] { run(downs); }) {}
    ~MenuDriver() { join(); }

    // The helper has given up or the menu has closed after the keys.
    bool over() const { return over_; }
    // True once the menu was found and closed after the keys.
    bool finish() {
        join();
        return done_;
    }

private:
    void join() {
        if (thread_.joinable())
            thread_.join();
    }

    // A pop-up menu is a window of the class "#32768" on the thread that tracks it.
    HWND findMenu() const { return ThreadWindow(owner_, L"#32768", true); }

    bool waitFor(bool open, std::chrono::seconds bound = std::chrono::seconds(20)) const {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while ((findMenu() != nullptr) != open) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    void press(HWND menu, WPARAM key) const { PostMessageW(menu, WM_KEYDOWN, key, 1); }

    void run(std::optional<int> downs) {
        drive(downs);
        over_ = true;
        // Wakes the test's pump, which sleeps until a message comes.
        PostThreadMessageW(owner_, WM_NULL, 0, 0);
    }

    void drive(std::optional<int> downs) {
        if (!waitFor(true))
            return;
        HWND menu = findMenu();
        if (downs) {
            for (int i = 0; i < *downs; ++i)
                press(menu, VK_DOWN);
            press(menu, VK_RETURN);
        } else {
            press(menu, VK_ESCAPE);
        }
        if (waitFor(false)) {
            done_ = true;
            return;
        }
        for (int tries = 0; tries < 20; ++tries) {
            HWND stuck = findMenu();
            if (!stuck)
                return;
            press(stuck, VK_ESCAPE);
            PostMessageW(stuck, WM_CANCELMODE, 0, 0);
            waitFor(false, std::chrono::seconds(1));
        }
    }

    DWORD owner_;
    std::atomic<bool> done_{false};
    std::atomic<bool> over_{false};
    std::thread thread_;
};

class TrayMenuTest : public TrayIconTest {
protected:
    void SetUp() override {
        TrayIconTest::SetUp();
        TrayService::instance().addListener(&recorder);
    }

    // Pops the plug-in's menu up and chooses in it; waits until `events` choices have arrived.
    void choose(std::optional<int> downs, size_t events) {
        MenuDriver driver(downs);
        await(TrayService::instance().popUpContextMenu());
        // The menu opens from the message loop, so pump until it has come and gone.
        EXPECT_TRUE(host().pumpUntil([&] { return driver.over() && recorder.events.size() >= events; },
                                     std::chrono::seconds(30)));
        EXPECT_TRUE(driver.finish()) << "the menu did not open, or did not close";
    }

    // Sets the native side's menu past the client, as a menu the client does not know.
    void setNativeMenu(int id) {
        const nlohmann::json items = {{{"type", "normal"}, {"id", id}, {"label", "Fremd"}}};
        await(tw::MethodChannel("tidewink/tray_icon").invoke("setContextMenu", {{"items", items}}));
    }
};

TEST_F(TrayMenuTest, TheChosenEntryReachesTheHandlerByItsKey) {
    await(TrayService::instance().setContextMenu(TrayMenu()));
    choose(1, 1);
    choose(2, 2); // past the separator
    choose(std::nullopt, 2);
    choose(1, 3);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"menu:open", "menu:quit", "menu:open"}));
}

TEST_F(TrayMenuTest, ANewMenuReplacesTheOldIds) {
    TrayService& tray = TrayService::instance();
    await(tray.setContextMenu(TrayMenu()));
    await(tray.setContextMenu(Menu{{MenuItem::item("quit", "Beenden"), MenuItem::item("open", "Öffnen")}}));
    EXPECT_EQ(tray.menu().items[0].id, 1);
    choose(1, 1);
    choose(2, 2);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"menu:quit", "menu:open"}));
}

TEST_F(TrayMenuTest, AnIdOutsideTheClientsMenuReachesNoEntry) {
    TrayService& tray = TrayService::instance();
    std::vector<std::string> expected;
    // ctest runs each case in a process of its own: the client has set no menu yet.
    if (tray.menu().items.empty()) {
        setNativeMenu(1);
        choose(1, 1);
        expected.push_back("menu:none");
    }
    await(tray.setContextMenu(TrayMenu()));
    setNativeMenu(7);
    choose(1, expected.size() + 1);
    expected.push_back("menu:none");
    EXPECT_EQ(recorder.events, expected);
}

} // namespace
