// The shipped bundle as a whole: the real program, engine, plug-in libraries and bridges, with the
// tests' app as data\app.so. It starts, each of the six endpoints answers the app, the engine's
// frame is on the screen, and WM_CLOSE ends it with 0.
//
// The screen is read from outside Wine: bundle_screenshot.sh runs this program and, each time it
// prints "screenshot", takes one of the display into the file that TW_BUNDLE_SCREENSHOT names and
// answers "taken" on standard input.
#include "program_run.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include "tw/render/golden.h"

#include <nlohmann/json.hpp>
#include <sstream>


namespace tw::host {
namespace {

using nlohmann::json;
using testing::ProgramRun;

// What the tests' app paints over its whole view.
constexpr uint32_t kAppColour = 0x3949AB;

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    uint32_t At(int x, int y) const {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
};

// One screenshot of the display, taken by the script that runs this program.
std::optional<Screenshot> TakeScreenshot() {
    char path[MAX_PATH] = {};
    if (GetEnvironmentVariableA("TW_BUNDLE_SCREENSHOT", path, MAX_PATH) == 0) {
        return std::nullopt;
    }
    DeleteFileA(path);
    std::cout << "screenshot" << std::endl;
    std::string answer;
    if (!std::getline(std::cin, answer) || answer.rfind("taken", 0) != 0) {
        return std::nullopt;
    }
    render::testing::PngImage image;
    if (!render::testing::loadPng(path, image)) {
        return std::nullopt;
    }
    return Screenshot{image.width, image.height, std::move(image.rgba)};
}

// The client area on the screen, shrunk by a margin (the view's edge pixels are not what is asked).
RECT ClientOnScreen(HWND window, int margin) {
    RECT client{};
    GetClientRect(window, &client);
    POINT corner{0, 0};
    ClientToScreen(window, &corner);
    return RECT{corner.x + margin, corner.y + margin, corner.x + client.right - margin,
                corner.y + client.bottom - margin};
}

std::vector<POINT> ProbePoints(const RECT& r) {
    return {{r.left, r.top},
            {r.right - 1, r.top},
            {r.left, r.bottom - 1},
            {r.right - 1, r.bottom - 1},
            {(r.left + r.right) / 2, (r.top + r.bottom) / 2}};
}

bool ShowsTheAppsFrame(const Screenshot& shot, HWND window) {
    for (const POINT& p : ProbePoints(ClientOnScreen(window, 4))) {
        if (p.x < 0 || p.y < 0 || p.x >= shot.width || p.y >= shot.height ||
            shot.At(p.x, p.y) != kAppColour) {
            return false;
        }
    }
    return true;
}

// The app's report: channel -> its reply to the one call it made there.
std::map<std::string, json> ReadChannelReport(const std::string& report) {
    std::map<std::string, json> replies;
    std::istringstream lines(report);
    std::string channel, method, reply;
    while (lines >> channel >> method && std::getline(lines, reply)) {
        replies[channel] = json::parse(reply, nullptr, false);
    }
    return replies;
}

TEST(Bundle, StartsAnswersOnEveryEndpointShowsItsFrameAndEndsWithZeroWhenClosed) {
    const std::filesystem::path folder = testing::CopyTestBundle(L"Bundle.RealParts", L"real_bundle");
    // The layout the program and the app expect beside the executable.
    for (const wchar_t* entry :
         {L"tidewinkdesk.exe", L"ui_engine.dll", L"screen_info_plugin.dll", L"tray_icon_plugin.dll",
          L"window_control_plugin.dll", L"toast_service.dll", L"data\\app.so", L"data\\icudtl.dat",
          L"data\\app_assets\\assets\\icon\\icon.ico", L"data\\app_assets\\fonts\\OpenSans-Regular.ttf"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(folder / entry))
            << std::filesystem::path(entry).string();
    }

    const std::filesystem::path program = folder / L"tidewinkdesk.exe";
    const std::filesystem::path report_file = folder / L"channels.txt";
    ProgramRun run(program, L"\"" + program.wstring() + L"\"",
                   {{L"TW_HOST_TEST_CHANNEL_REPORT", report_file.wstring()},
                    {L"TIDEWINK_BACKEND_DIR", (folder / L"backend").wstring()}});
    ASSERT_TRUE(run.started());

    // Every endpoint answers with its own reply, none with the engine's "no_handler".
    const std::optional<std::string> report = run.WaitForFile(report_file);
    ASSERT_TRUE(report.has_value()) << run.StandardError();
    std::cout << *report;
    std::map<std::string, json> replies = ReadChannelReport(*report);
    ASSERT_EQ(replies.size(), 6u) << *report;
    EXPECT_EQ(replies["tidewink/backend/core"], json({{"result", nullptr}}));
    // No user is kept in the fresh state folder.
    EXPECT_EQ(replies["tidewink/backend/auth"], json({{"result", nullptr}}));
    EXPECT_TRUE(replies["tidewink/backend/firestore"]["result"]["stream"].is_number_integer());
    const json display = replies["tidewink/screen_info"]["result"];
    EXPECT_EQ(display.value("primary", false), true);
    EXPECT_EQ(display["bounds"], json({{"x", 0}, {"y", 0}, {"width", 1600}, {"height", 900}}));
    EXPECT_EQ(display["scaleFactor"], 1.0);
    // Wine's shell cannot tell where the icon is.
    EXPECT_EQ(replies["tidewink/tray_icon"], json({{"result", nullptr}}));
    EXPECT_EQ(replies["tidewink/window_control"], json({{"result", false}}));

    // The window "tidewinkdesk" shows once the engine has drawn; the screen catches up with it
    // when its paint has reached the X server, so look again until it has, within a bound.
    const HWND window = run.WaitForVisibleWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(FindWindowW(L"HOST_SHELL_WIN32_WINDOW", L"tidewinkdesk"), window);
    std::optional<Screenshot> shot;
    bool shown = false;
    for (int attempt = 0; attempt < 100 && !shown; ++attempt) {
        shot = TakeScreenshot();
        ASSERT_TRUE(shot.has_value()) << "no screenshot (run under bundle_screenshot.sh)";
        shown = ShowsTheAppsFrame(*shot, window);
    }
    EXPECT_TRUE(shown) << "the app's frame is not on the screen";
    // Outside the window the screen is not the app's colour: the check can tell.
    RECT frame{};
    GetWindowRect(window, &frame);
    ASSERT_LT(frame.right + 10, shot->width);
    EXPECT_NE(shot->At(frame.right + 10, shot->height - 10), kAppColour);

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(run.WaitForExit(), std::optional<DWORD>(0));
    EXPECT_EQ(run.StandardError(), "");
}

} // namespace
} // namespace tw::host
