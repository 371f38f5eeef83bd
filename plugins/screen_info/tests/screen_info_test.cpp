// The screen queries' client against screen_info_plugin.dll.
#include "screen_info_plugin.h"
#include "tw/plugins/plugin_test_fixture.h"
#include "tw/screen_info/screen_info.h"

namespace {

using tw::screen_info::ScreenInfo;

class ScreenInfoTest : public tw::plugins::testing::PluginTest {
protected:
    // Registers the plugin under test through the fixture, so each test talks to a fresh handler.
    void SetUp() override { start("ScreenInfoPlugin", &RegisterScreenInfoPlugin); }
};

TEST_F(ScreenInfoTest, DisplaysAsWindowsReportsThem) {
    const auto displays = await(ScreenInfo::instance().getAllDisplays());
    // The plugin should report one entry per display that Windows counts.
    ASSERT_EQ(displays.size(), static_cast<size_t>(GetSystemMetrics(SM_CMONITORS)));
    const auto primary = await(ScreenInfo::instance().getPrimaryDisplay());
    EXPECT_TRUE(primary.primary);
    const double scale = GetMonitorDpi(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY)) / 96.0;
    EXPECT_DOUBLE_EQ(primary.scaleFactor, scale);
    // The expected sizes come from the system's own metrics for the primary display, divided by
    // the same scale the plugin uses.
    EXPECT_DOUBLE_EQ(primary.bounds.width, GetSystemMetrics(SM_CXSCREEN) / scale);
    EXPECT_DOUBLE_EQ(primary.bounds.height, GetSystemMetrics(SM_CYSCREEN) / scale);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_DOUBLE_EQ(primary.workArea.width, (work.right - work.left) / scale);
    int primaries = 0;
    for (const auto& d : displays)
        primaries += d.primary ? 1 : 0;
    // Exactly one display may carry the primary flag.
    EXPECT_EQ(primaries, 1);
}

} // namespace
