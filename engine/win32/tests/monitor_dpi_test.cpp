#include "ui_engine.h"

#include <gtest/gtest.h>

TEST(GetMonitorDpi, FallsBackTo96WithoutAMonitor) {
    EXPECT_EQ(GetMonitorDpi(nullptr), 96u);
    // A handle that names no monitor makes Windows fail the query.
    EXPECT_EQ(GetMonitorDpi(reinterpret_cast<HMONITOR>(static_cast<INT_PTR>(0x7ffe1234))), 96u);
}

TEST(GetMonitorDpi, AnswersTheDpiOfARealMonitor) {
    const HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    ASSERT_NE(primary, nullptr);
    // With a single monitor, its effective DPI is the system DPI that the screen's DC reports.
    HDC screen = GetDC(nullptr);
    const int system_dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(GetMonitorDpi(primary), static_cast<UINT>(system_dpi));
}
