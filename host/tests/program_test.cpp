// tidewinkdesk.exe as a whole, started as a real process from a copy of the test bundle: its
// arguments reaching the app, its plug-in libraries, its window, its exit codes.
#include "argument_report.h"
#include "program_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tw::host {
namespace {

using ::testing::ElementsAreArray;
using testing::ProgramRun;
using testing::ReadFileBytes;

constexpr DWORD kDllNotFound = 0xC0000135; // STATUS_DLL_NOT_FOUND

std::wstring RunName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();
    return std::wstring(name.begin(), name.end());
}

// One run of the program from a fresh bundle copy, with the tests' app and plug-ins reporting
// into files of that copy.
struct BundleRun {
    explicit BundleRun(const std::wstring& name) : folder(testing::CopyTestBundle(name)) {}

    std::unique_ptr<ProgramRun> Start(const std::wstring& after_program) {
        const std::filesystem::path program = folder / L"tidewinkdesk.exe";
        return std::make_unique<ProgramRun>(
            program, L"\"" + program.wstring() + L"\"" + after_program,
            std::vector<std::pair<std::wstring, std::wstring>>{
                {L"TW_HOST_TEST_ARGUMENTS_FILE", (folder / L"arguments.txt").wstring()},
                {L"TW_HOST_TEST_PLUGIN_LOG", (folder / L"plugins.txt").wstring()}});
    }

    std::filesystem::path ArgumentsFile() const { return folder / L"arguments.txt"; }

    // What the app reported, when it has (it need not have started when the window shows).
    std::optional<std::vector<std::string>> AppArguments(ProgramRun& program) const {
        const auto report = program.WaitForFile(ArgumentsFile());
        return report ? testing::DecodeArgumentReport(*report) : std::nullopt;
    }

    std::optional<std::string> PluginLog() const { return ReadFileBytes(folder / L"plugins.txt"); }

    std::filesystem::path folder;
};

struct LaunchCase {
    const wchar_t* after_program;
    std::vector<std::string> arguments;
};

TEST(Program, RunsTheAppWithItsArgumentsShowsItsWindowAndEndsWithZeroWhenClosed) {
    const LaunchCase cases[] = {
        {L"", {}},
        {L" --pair \"with space\" Gr\u00fc\u00dfe \u65e5\u672c \"\" bad\xd800"
         L"x last",
         {"--pair", "with space",
          "Gr\xc3\xbc\xc3\x9f"
          "e",
          "\xe6\x97\xa5\xe6\x9c\xac", "", "", "last"}},
    };
    int index = 0;
    for (const LaunchCase& c : cases) {
        SCOPED_TRACE(c.arguments.size());
        BundleRun run(RunName() + L"." + std::to_wstring(index++));
        const auto program = run.Start(c.after_program);
        ASSERT_TRUE(program->started());

        const HWND window = program->WaitForVisibleWindow();
        ASSERT_NE(window, nullptr) << program->StandardError();
        wchar_t title[64] = {};
        GetWindowTextW(window, title, 64);
        EXPECT_STREQ(title, L"tidewinkdesk");
        // Wine has one monitor at 96 DPI, and no window manager moves the window under Xvfb.
        RECT bounds{};
        GetWindowRect(window, &bounds);
        EXPECT_EQ(bounds.left, 10);
        EXPECT_EQ(bounds.top, 10);
        EXPECT_EQ(bounds.right - bounds.left, 1280);
        EXPECT_EQ(bounds.bottom - bounds.top, 720);

        EXPECT_THAT(run.AppArguments(*program), ::testing::Optional(ElementsAreArray(c.arguments)));
        EXPECT_EQ(run.PluginLog(), "RegisterScreenInfoPlugin adopted=0\n"
                                   "RegisterTrayIconPlugin adopted=0\n"
                                   "RegisterWindowControlPlugin adopted=0\n");

        PostMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(program->WaitForExit(), 0u);
        EXPECT_EQ(program->StandardError(), "");
    }
}

TEST(Program, WithoutTheAppEndsWithOneAndItsOneLine) {
    BundleRun run(RunName());
    std::filesystem::remove(run.folder / L"data" / L"app.so");
    const auto program = run.Start(L" --pair 123456");
    ASSERT_TRUE(program->started());
    EXPECT_EQ(program->WaitForExit(), 1u);
    std::string error = program->StandardError();
    // The C runtime writes its line ends in text mode.
    EXPECT_THAT(error, ::testing::AnyOf("Failed to create view controller.\r\n",
                                        "Failed to create view controller.\n"));
    EXPECT_EQ(run.PluginLog(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(run.ArgumentsFile()));
}

TEST(Program, DoesNotStartWithoutAnyOfTheLibrariesItImports) {
    for (const wchar_t* library : {L"screen_info_plugin.dll", L"tray_icon_plugin.dll",
                                   L"window_control_plugin.dll", L"ui_engine.dll"}) {
        SCOPED_TRACE(std::filesystem::path(library).string());
        BundleRun run(RunName() + L"." + library);
        ASSERT_TRUE(std::filesystem::remove(run.folder / library));
        const auto program = run.Start(L"");
        ASSERT_TRUE(program->started());
        EXPECT_EQ(program->WaitForExit(), kDllNotFound);
        EXPECT_EQ(run.PluginLog(), std::nullopt);
        EXPECT_FALSE(std::filesystem::exists(run.ArgumentsFile()));
    }
}

} // namespace
} // namespace tw::host
