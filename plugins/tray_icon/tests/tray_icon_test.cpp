// The tray service's client against tray_icon_plugin.dll, in Wine's notification area.
#include "tray_icon_plugin.h"
#include "tw/channels/platform_error.h"
#include "tw/plugins/plugin_test_fixture.h"
#include "tw/tray_icon/tray_service.h"

#include <cstdio>
#include <fstream>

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

HWND TrayWindow() {
    return FindWindowExW(nullptr, nullptr, L"TW_TRAY_ICON_WINDOW", nullptr);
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

} // namespace
