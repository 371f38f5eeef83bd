// HostWindow on the real engine (ui_engine.dll) with the tests' own app (data\app.so), recording
// backend bridges and the tests' plug-in libraries. Import hooks watch the host's calls into the
// engine, the plug-in libraries and Windows, and pass every call on.
#include "import_hook.h"
#include "recording_bridges.h"
#include "test_window.h"
#include "tw/host/host_window.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <io.h>
#include <optional>
#include <string>
#include <vector>

namespace tw::host {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::ImportHook;
using testing::RegistrarNames;
using testing::RoadLog;

// ---- What the hooks saw -----------------------------------------------------------------------

struct SeenProperties {
    // Copied from the EngineProperties the host hands to CreateEngine, so a test can read them
    // after the host's call has returned.
    std::wstring assets_path;
    std::wstring icu_data_path;
    std::wstring app_path;
    std::string entry_point_name;
    // Starts true, like argument_count at -1, so values left at their defaults show that
    // SpyCreateEngine never ran.
    bool entry_point_name_null = true;
    int32_t argument_count = -1;
    bool arguments_null = false;
    std::vector<std::string> arguments;
    int32_t setting_1 = 0;
    int32_t setting_2 = 0;
};

// Everything the spies record during one test; SetUp resets it, and so does each properties case.
struct Seen {
    SeenProperties properties;
    // Return values of the real engine calls, kept so a test can drive the engine directly, as the
    // later-frame check does.
    TwEngine* engine = nullptr;
    TwViewController* controller = nullptr;
    // Stays -1 until SpyCreateViewController runs.
    int32_t view_width = -1;
    int32_t view_height = -1;
    // font_refreshes counts RefreshSystemFonts calls and default_font_changes counts WM_FONTCHANGE
    // reaching DefWindowProcW; the font test tells the engine-handled path from the default one by
    // these two.
    int font_refreshes = 0;
    int default_font_changes = 0;
    // The host's next-frame callback, which the spy runs in its place.
    void (*frame_callback)(void*) = nullptr;
    void* frame_callback_data = nullptr;
    // Set by RunFrameCallback; the two visibility flags bracket the host's callback, so a test can
    // see that this callback, and nothing earlier, showed the window.
    bool first_frame_ran = false;
    bool visible_before_first_frame_callback = true;
    bool visible_after_first_frame_callback = false;
    // Filled in by Open from GetHandle, so spies that receive only engine arguments can still
    // query the window.
    HWND host_window = nullptr;
    // Whether the host window still existed when DestroyViewController was called, which shows the
    // order of teardown.
    bool host_window_alive_at_view_controller_end = false;
};

// Global because the spies are plain function pointers written into the import table and receive
// no test object.
Seen seen;

// The functions the hooked entries pointed to before patching; each spy passes its call on through
// these, and SetUp refills them from the hooks for every test.
struct Originals {
    decltype(&::CreateEngine) create_engine;
    decltype(&::CreateViewController) create_view_controller;
    decltype(&::ObtainPluginRegistrar) obtain_registrar;
    decltype(&::NotifyAfterNextFrame) notify_after_next_frame;
    decltype(&::RequestFrame) request_frame;
    decltype(&::RefreshSystemFonts) refresh_fonts;
    decltype(&::DestroyViewController) destroy_view_controller;
    decltype(&::SetParent) set_parent;
    decltype(&::DefWindowProcW) def_window_proc;
    TwPluginRegisterFn register_screen_info;
    TwPluginRegisterFn register_tray_icon;
    TwPluginRegisterFn register_window_control;
};

Originals real;

// Copies every property before calling the real CreateEngine, then keeps the engine it returns.
// With arguments null the loop copies nothing, whatever argument_count says.
TwEngine* SpyCreateEngine(const EngineProperties* p) {
    SeenProperties& s = seen.properties;
    s.assets_path = p->assets_path;
    s.icu_data_path = p->icu_data_path;
    s.app_path = p->app_path;
    s.entry_point_name_null = p->entry_point_name == nullptr;
    // Null is recorded as an empty string here, so entry_point_name_null is what tells a null name
    // from an empty one.
    s.entry_point_name = p->entry_point_name ? p->entry_point_name : "";
    s.argument_count = p->argument_count;
    s.arguments_null = p->arguments == nullptr;
    for (int32_t i = 0; p->arguments && i < p->argument_count; ++i) {
        s.arguments.emplace_back(p->arguments[i]);
    }
    s.setting_1 = p->setting_1;
    s.setting_2 = p->setting_2;
    seen.engine = real.create_engine(p);
    return seen.engine;
}

// Records the size the host asks for, which the view test compares with the window's client area.
TwViewController* SpyCreateViewController(int32_t width, int32_t height, TwEngine* engine) {
    seen.view_width = width;
    seen.view_height = height;
    seen.controller = real.create_view_controller(width, height, engine);
    return seen.controller;
}

// Logs before the real call, so each obtain appears ahead of the registration that uses its
// registrar. Mapping the returned registrar to name lets a registration logged later be paired
// with the name it was obtained under, as the expected log entries show.
TwPluginRegistrar* SpyObtainRegistrar(TwEngine* engine, const char* name) {
    RoadLog().push_back(std::string("obtain ") + name);
    TwPluginRegistrar* registrar = real.obtain_registrar(engine, name);
    RegistrarNames()[registrar] = name;
    return registrar;
}

// Runs in place of the host's next-frame callback. It samples the window's visibility just before
// and just after calling the host's own callback with the host's data, so the test can tell that
// this callback is what shows the window.
void RunFrameCallback(void*) {
    seen.first_frame_ran = true;
    seen.visible_before_first_frame_callback = IsWindowVisible(seen.host_window) != FALSE;
    seen.frame_callback(seen.frame_callback_data);
    seen.visible_after_first_frame_callback = IsWindowVisible(seen.host_window) != FALSE;
}

// Keeps the host's callback and data and registers RunFrameCallback instead, with null data
// because RunFrameCallback reads both from seen. Only the last pair is kept, so a second call
// before the frame would replace the first.
void SpyNotifyAfterNextFrame(TwEngine* engine, void (*callback)(void*), void* user_data) {
    RoadLog().push_back("notify after next frame");
    seen.frame_callback = callback;
    seen.frame_callback_data = user_data;
    real.notify_after_next_frame(engine, &RunFrameCallback, nullptr);
}

void SpyRequestFrame(TwViewController* controller) {
    RoadLog().push_back("request frame");
    real.request_frame(controller);
}

void SpyRefreshFonts(TwEngine* engine) {
    ++seen.font_refreshes;
    real.refresh_fonts(engine);
}

// Checks the host window before passing the call on, so a test sees whether the engine ended while
// its window still existed.
void SpyDestroyViewController(TwViewController* controller) {
    RoadLog().push_back("destroy view controller");
    seen.host_window_alive_at_view_controller_end = IsWindow(seen.host_window) != FALSE;
    real.destroy_view_controller(controller);
}

// Logged as "adopt view"; the opening test expects exactly one such entry, after every plug-in
// registration.
HWND WINAPI SpySetParent(HWND child, HWND parent) {
    RoadLog().push_back("adopt view");
    return real.set_parent(child, parent);
}

// When it holds a value, the engine handles WM_FONTCHANGE with that result, through a top-level
// message delegate that the screen plug-in's registration adds.
std::optional<LRESULT> engine_font_change_answer;

// Returns FALSE to let the message go on unless it is WM_FONTCHANGE and an answer is set. In that
// case it writes the answer and returns TRUE to claim the message: with an answer of 0x5A,
// SendMessageW returns 0x5A and the font test expects no refresh and no default handling.
BOOL AnswerFontChange(void*, HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
    if (message != WM_FONTCHANGE || !engine_font_change_answer) {
        return FALSE;
    }
    *result = *engine_font_change_answer;
    return TRUE;
}

// Adds AnswerFontChange before the real registration runs, so every opened window has the
// delegate; while engine_font_change_answer is empty it passes every message on.
void SpyRegisterScreenInfo(TwPluginRegistrar* registrar) {
    testing::RecordRegistration("RegisterScreenInfoPlugin", registrar);
    TwWin32RegistrarAddTopLevelMessageDelegate(registrar, &AnswerFontChange, nullptr, nullptr);
    real.register_screen_info(registrar);
}

void SpyRegisterTrayIcon(TwPluginRegistrar* registrar) {
    testing::RecordRegistration("RegisterTrayIconPlugin", registrar);
    real.register_tray_icon(registrar);
}

void SpyRegisterWindowControl(TwPluginRegistrar* registrar) {
    testing::RecordRegistration("RegisterWindowControlPlugin", registrar);
    real.register_window_control(registrar);
}

// Counts each WM_FONTCHANGE that reaches default handling, then passes every message on unchanged.
LRESULT WINAPI SpyDefWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_FONTCHANGE) {
        ++seen.default_font_changes;
    }
    return real.def_window_proc(hwnd, message, wparam, lparam);
}

// ---- Fixture ----------------------------------------------------------------------------------

class HostWindowTest : public ::testing::Test {
protected:
    // Clears all shared state first, since it is global and outlives each test, then takes each
    // original from its hook. The hooks are fixture members, so they are patched before SetUp runs
    // and restored when the fixture is destroyed.
    void SetUp() override {
        seen = Seen{};
        RoadLog().clear();
        RegistrarNames().clear();
        engine_font_change_answer.reset();
        real.create_engine = create_engine_hook.original<decltype(real.create_engine)>();
        real.create_view_controller =
            create_view_controller_hook.original<decltype(real.create_view_controller)>();
        real.obtain_registrar = obtain_hook.original<decltype(real.obtain_registrar)>();
        real.notify_after_next_frame = notify_hook.original<decltype(real.notify_after_next_frame)>();
        real.request_frame = request_frame_hook.original<decltype(real.request_frame)>();
        real.refresh_fonts = refresh_fonts_hook.original<decltype(real.refresh_fonts)>();
        real.destroy_view_controller = destroy_hook.original<decltype(real.destroy_view_controller)>();
        real.set_parent = set_parent_hook.original<decltype(real.set_parent)>();
        real.def_window_proc = def_window_proc_hook.original<decltype(real.def_window_proc)>();
        real.register_screen_info = screen_info_hook.original<TwPluginRegisterFn>();
        real.register_tray_icon = tray_icon_hook.original<TwPluginRegisterFn>();
        real.register_window_control = window_control_hook.original<TwPluginRegisterFn>();
        for (const ImportHook* hook :
             {&create_engine_hook, &create_view_controller_hook, &obtain_hook, &notify_hook,
              &request_frame_hook, &refresh_fonts_hook, &destroy_hook, &set_parent_hook,
              &def_window_proc_hook, &screen_info_hook, &tray_icon_hook, &window_control_hook}) {
            // A hook that patched nothing would leave its spy silent and its original null; a
            // fatal assertion here keeps the test body from running.
            ASSERT_GT(hook->patched(), 0u);
        }
    }

    // Opens the window as the entry point does.
    bool Open(HostWindow& window) {
        // The handle is stored only after OpenWindow returns, so spies that run during opening see
        // null; the spies that read it run later, during pumping or teardown.
        const bool opened = window.OpenWindow(L"tidewinkdesk", WindowOrigin{10, 10}, WindowExtent{1280, 720});
        seen.host_window = window.GetHandle();
        return opened;
    }

    // Runs the thread's messages, and with them the engine's tasks, until done holds.
    static bool PumpUntil(const std::function<bool()>& done) {
        // A 20-second bound, so a frame that never comes fails the test instead of hanging it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            // Sleeps up to 50 ms or until input arrives, then drains the queue; done is checked
            // again only after the queue is empty.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            MSG message{};
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (message.message == WM_QUIT) {
                    // Posts the quit again so it stays in the queue for the caller, and gives done
                    // one last check instead of waiting for the deadline.
                    PostQuitMessage(static_cast<int>(message.wParam));
                    return done();
                }
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        return true;
    }

    // Settings rooted at the data folder; a test may change them before building a HostWindow, as
    // the failure test does.
    ProjectSettings settings{L"data"};

private:
    // Each hook patches the test program's import entry for one function while the fixture lives,
    // with the matching spy as the replacement.
    const ImportHook create_engine_hook{"ui_engine.dll", "CreateEngine",
                                        reinterpret_cast<const void*>(&SpyCreateEngine)};
    const ImportHook create_view_controller_hook{"ui_engine.dll", "CreateViewController",
                                                 reinterpret_cast<const void*>(&SpyCreateViewController)};
    const ImportHook obtain_hook{"ui_engine.dll", "ObtainPluginRegistrar",
                                 reinterpret_cast<const void*>(&SpyObtainRegistrar)};
    const ImportHook notify_hook{"ui_engine.dll", "NotifyAfterNextFrame",
                                 reinterpret_cast<const void*>(&SpyNotifyAfterNextFrame)};
    const ImportHook request_frame_hook{"ui_engine.dll", "RequestFrame",
                                        reinterpret_cast<const void*>(&SpyRequestFrame)};
    const ImportHook refresh_fonts_hook{"ui_engine.dll", "RefreshSystemFonts",
                                        reinterpret_cast<const void*>(&SpyRefreshFonts)};
    const ImportHook destroy_hook{"ui_engine.dll", "DestroyViewController",
                                  reinterpret_cast<const void*>(&SpyDestroyViewController)};
    // The user32 hooks catch the host's own SetParent and DefWindowProcW calls made through the
    // program's import table.
    const ImportHook set_parent_hook{"user32.dll", "SetParent", reinterpret_cast<const void*>(&SpySetParent)};
    const ImportHook def_window_proc_hook{"user32.dll", "DefWindowProcW",
                                          reinterpret_cast<const void*>(&SpyDefWindowProc)};
    const ImportHook screen_info_hook{"screen_info_plugin.dll", "RegisterScreenInfoPlugin",
                                      reinterpret_cast<const void*>(&SpyRegisterScreenInfo)};
    const ImportHook tray_icon_hook{"tray_icon_plugin.dll", "RegisterTrayIconPlugin",
                                    reinterpret_cast<const void*>(&SpyRegisterTrayIcon)};
    const ImportHook window_control_hook{"window_control_plugin.dll", "RegisterWindowControlPlugin",
                                         reinterpret_cast<const void*>(&SpyRegisterWindowControl)};
};

// ---- Opening ----------------------------------------------------------------------------------

TEST_F(HostWindowTest, RegistersTheSixPluginsInOrderBeforeTheViewIsAdoptedAndTheFrameAwaited) {
    HostWindow window(settings);
    ASSERT_TRUE(Open(window));
    // Each plug-in is obtained and registered before the next is obtained, all six come before the
    // view is adopted, and the frame callback is set before the frame is requested.
    EXPECT_THAT(RoadLog(),
                ElementsAre("obtain DocumentStorePlugin",
                            "RegisterDocumentStorePlugin <- DocumentStorePlugin", "obtain BackendAuthPlugin",
                            "RegisterBackendAuthPlugin <- BackendAuthPlugin", "obtain BackendCorePlugin",
                            "RegisterBackendCorePlugin <- BackendCorePlugin", "obtain ScreenInfoPlugin",
                            "RegisterScreenInfoPlugin <- ScreenInfoPlugin", "obtain TrayIconPlugin",
                            "RegisterTrayIconPlugin <- TrayIconPlugin", "obtain WindowControlPlugin",
                            "RegisterWindowControlPlugin <- WindowControlPlugin", "adopt view",
                            "notify after next frame", "request frame"));
}

TEST_F(HostWindowTest, ViewStartsWithTheClientAreaAndFillsIt) {
    HostWindow window(settings);
    ASSERT_TRUE(Open(window));
    RECT client{};
    GetClientRect(window.GetHandle(), &client);
    // The view was created at the client area's size, and its own client area still matches after
    // opening.
    EXPECT_EQ(seen.view_width, client.right);
    EXPECT_EQ(seen.view_height, client.bottom);
    // The view is found as the host window's first child.
    const HWND view = GetWindow(window.GetHandle(), GW_CHILD);
    ASSERT_NE(view, nullptr);
    RECT view_client{};
    GetClientRect(view, &view_client);
    EXPECT_EQ(view_client.right, client.right);
    EXPECT_EQ(view_client.bottom, client.bottom);
}

TEST_F(HostWindowTest, BecomesVisibleOnlyAfterTheEnginesFirstFrameAndOnlyOnce) {
    HostWindow window(settings);
    ASSERT_TRUE(Open(window));
    // Hidden right after OpenWindow returns; it becomes visible only through the host's frame
    // callback.
    EXPECT_FALSE(IsWindowVisible(window.GetHandle()));
    ASSERT_TRUE(PumpUntil([] { return seen.first_frame_ran; }));
    EXPECT_FALSE(seen.visible_before_first_frame_callback);
    EXPECT_TRUE(seen.visible_after_first_frame_callback);

    // Hidden again (as the app's start-up may ask), later frames leave it hidden.
    ShowWindow(window.GetHandle(), SW_HIDE);
    bool later_frame = false;
    // Calls the real functions directly, bypassing the spies, so this frame's callback is the
    // lambda and RunFrameCallback is not run again.
    real.request_frame(seen.controller);
    real.notify_after_next_frame(
        seen.engine, [](void* flag) { *static_cast<bool*>(flag) = true; }, &later_frame);
    ASSERT_TRUE(PumpUntil([&] { return later_frame; }));
    EXPECT_FALSE(IsWindowVisible(window.GetHandle()));
}

struct PropertiesCase {
    std::vector<std::string> arguments;
    int32_t setting_1;
    int32_t setting_2;
};

TEST_F(HostWindowTest, HandsItsCopyOfTheSettingsToTheEngine) {
    const PropertiesCase cases[] = {
        {{}, 0, 0},
        {{"--pair", "with space",
          "Gr\xc3\xbc\xc3\x9f"
          "e",
          ""},
         7,
         -3},
    };
    for (const PropertiesCase& c : cases) {
        // Traces by argument count, 0 or 4, which tells the two cases apart.
        SCOPED_TRACE(c.arguments.size());
        // Reset for each case because both cases run in one test and SpyCreateEngine appends to
        // arguments.
        seen = Seen{};
        ProjectSettings given(L"data");
        given.SetEntryPointArguments(c.arguments);
        given.engine_setting_1 = c.setting_1;
        given.engine_setting_2 = c.setting_2;
        HostWindow window(given);
        // The window keeps its own copy: what happens to the caller's settings afterwards is not seen.
        given = ProjectSettings(L"elsewhere");
        ASSERT_TRUE(Open(window));
        const SeenProperties& p = seen.properties;
        EXPECT_EQ(p.assets_path, L"data\\app_assets");
        EXPECT_EQ(p.icu_data_path, L"data\\icudtl.dat");
        EXPECT_EQ(p.app_path, L"data\\app.so");
        EXPECT_FALSE(p.entry_point_name_null);
        // The entry point name is passed as an empty string, never null.
        EXPECT_EQ(p.entry_point_name, "");
        EXPECT_EQ(p.argument_count, static_cast<int32_t>(c.arguments.size()));
        EXPECT_EQ(p.arguments_null, c.arguments.empty());
        EXPECT_THAT(p.arguments, ElementsAreArray(c.arguments));
        EXPECT_EQ(p.setting_1, c.setting_1);
        EXPECT_EQ(p.setting_2, c.setting_2);
    }
}

// ---- Messages ---------------------------------------------------------------------------------

struct FontChangeCase {
    const char* name;
    std::optional<LRESULT> engine_answer;
    LRESULT result;
    int refreshes;
    int default_handling;
};

TEST_F(HostWindowTest, FontChangeReloadsTheFontsUnlessTheEngineHandlesIt) {
    // Without an engine answer the message reaches default handling once, the fonts refresh once,
    // and 0 comes back; with 0x5A the delegate claims it, so 0x5A is returned and neither counter
    // moves.
    const FontChangeCase cases[] = {
        {"not handled by the engine", std::nullopt, 0, 1, 1},
        {"handled by the engine", 0x5A, 0x5A, 0, 0},
    };
    // One window serves both cases; the counters and the answer are reset in each case.
    HostWindow window(settings);
    ASSERT_TRUE(Open(window));
    for (const FontChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        seen.font_refreshes = 0;
        seen.default_font_changes = 0;
        engine_font_change_answer = c.engine_answer;
        EXPECT_EQ(SendMessageW(window.GetHandle(), WM_FONTCHANGE, 0, 0), c.result);
        EXPECT_EQ(seen.font_refreshes, c.refreshes);
        EXPECT_EQ(seen.default_font_changes, c.default_handling);
    }
}

// ---- Failure ----------------------------------------------------------------------------------

// Sends what this process writes to standard error into a file for the scope.
class StandardErrorCapture {
public:
    // Flushes stderr first so earlier buffered text does not land in the file. Descriptor 2 is
    // saved with _dup and pointed at a temporary file that GetTempFileNameW creates, which is why
    // _wopen can open it without _O_CREAT.
    StandardErrorCapture() {
        wchar_t folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        GetTempFileNameW(folder, L"twh", 0, path);
        std::fflush(stderr);
        saved = _dup(2);
        const int file = _wopen(path, _O_WRONLY | _O_TRUNC | _O_BINARY);
        _dup2(file, 2);
        // The file stays open through descriptor 2 after its own descriptor is closed.
        _close(file);
    }
    ~StandardErrorCapture() {
        Restore();
        DeleteFileW(path);
    }
    // Restores stderr before reading, which flushes everything written so far into the file;
    // output after this goes to the real stderr again.
    std::string Text() {
        Restore();
        std::string text;
        if (FILE* file = _wfopen(path, L"rb")) {
            char buffer[256];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
                text.append(buffer, n);
            }
            std::fclose(file);
        }
        return text;
    }

private:
    // saved becomes -1 once restored, so Text and the destructor can both call this and only the
    // first call restores.
    void Restore() {
        if (saved >= 0) {
            std::fflush(stderr);
            _dup2(saved, 2);
            _close(saved);
            saved = -1;
        }
    }
    wchar_t path[MAX_PATH]{};
    int saved = -1;
};

// With the app library missing, opening fails before any registrar is obtained or the view is
// adopted.
TEST_F(HostWindowTest, WithoutTheAppOpeningFailsWithOneLineAndNothingRegisteredOrShown) {
    settings.app_library_path = L"data\\missing-app.so";
    HostWindow window(settings);
    StandardErrorCapture error;
    EXPECT_FALSE(Open(window));
    std::string text = error.Text();
    // The line may end with CRLF; a trailing CRLF is turned into LF, so either ending matches the
    // expected text.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) {
        text.replace(text.size() - 2, 2, "\n");
    }
    EXPECT_EQ(text, "Failed to create view controller.\n");
    EXPECT_TRUE(RoadLog().empty());
    // The native window exists even though opening failed.
    ASSERT_NE(window.GetHandle(), nullptr);
    EXPECT_FALSE(IsWindowVisible(window.GetHandle()));
    // The window stays until the object goes; without an engine its messages are the base's.
    EXPECT_EQ(SendMessageW(window.GetHandle(), WM_FONTCHANGE, 0, 0), 0);
    // The 0 came from default handling, which counted the message once, and there is no engine to
    // refresh fonts.
    EXPECT_EQ(seen.font_refreshes, 0);
    EXPECT_EQ(seen.default_font_changes, 1);
}

// ---- Ending -----------------------------------------------------------------------------------

TEST_F(HostWindowTest, DestroyingTheWindowEndsTheEngineBeforeTheLoopEnds) {
    // Kept past the window's scope to check that destroying the host window also destroyed the
    // view.
    HWND view = nullptr;
    {
        HostWindow window(settings);
        // The window is expected to leave a quit message when it is destroyed, which
        // TakeQuitMessage checks.
        window.SetQuitWhenClosed(true);
        ASSERT_TRUE(Open(window));
        view = GetWindow(window.GetHandle(), GW_CHILD);
        // Waits for the first frame so destruction happens on a running engine.
        ASSERT_TRUE(PumpUntil([] { return seen.first_frame_ran; }));
        // Cleared so only what destruction does is compared.
        RoadLog().clear();

        // What the window service does on the app's quit.
        DestroyWindow(window.GetHandle());
        EXPECT_THAT(RoadLog(), ElementsAre("destroy view controller"));
        // The handle reads null once the native window is gone.
        EXPECT_EQ(window.GetHandle(), nullptr);
        EXPECT_FALSE(IsWindow(view));
        EXPECT_TRUE(testing::TakeQuitMessage());
    }
    // The object's end finds nothing more to end.
    EXPECT_THAT(RoadLog(), ElementsAre("destroy view controller"));
    // The window class is no longer registered once the object is gone.
    EXPECT_FALSE(testing::ClassRegistered());
}

TEST_F(HostWindowTest, TheObjectsEndEndsTheEngineBeforeTheNativeWindow) {
    {
        HostWindow window(settings);
        ASSERT_TRUE(Open(window));
        RoadLog().clear();
    }
    EXPECT_THAT(RoadLog(), ElementsAre("destroy view controller"));
    // Here teardown starts from the C++ object: the view controller is destroyed while the host
    // window still exists, and the window is gone afterwards.
    EXPECT_TRUE(seen.host_window_alive_at_view_controller_end);
    EXPECT_FALSE(IsWindow(seen.host_window));
    EXPECT_FALSE(testing::ClassRegistered());
}

} // namespace
} // namespace tw::host
