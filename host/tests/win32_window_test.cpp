/*
 * Tests Win32Window by calling its public members and sending it real Win32 messages, covering DPI
 * scaling, class registration, lifecycle, the message table and the adopted child view. Two tests
 * swap imported functions through ImportHook objects held as locals: the engine's GetMonitorDpi
 * and user32's CreateWindowExW. The fakes write what they saw into the file-level open_record,
 * which the test resets before each case. Win32WindowTest drains leftover WM_QUIT messages after
 * every test so a quit posted by one test cannot be mistaken for another's. WindowWithChildTest
 * opens and shows a window and attaches a parked child before each of its tests.
 */
#include "import_hook.h"
#include "test_window.h"
#include "tw/host/unique_handles.h"
#include "tw/host/win32_window.h"

#include <gtest/gtest.h>
#include <memory>

namespace tw::host {
namespace {

using testing::ClassRegistered;
using testing::ImportHook;
using testing::TakeQuitMessage;
using testing::TestWindow;

// RECT is a plain C struct with no operator==, so all four edges are compared one by one.
bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Formats as "left,top widthxheight"; for example {10, 10, 1290, 730} gives "10,10 1280x720".
std::string Describe(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) +
           "x" + std::to_string(r.bottom - r.top);
}

RECT WindowBounds(HWND window) {
    // Left zeroed so a failed GetWindowRect yields an empty rectangle instead of garbage.
    RECT bounds{};
    GetWindowRect(window, &bounds);
    return bounds;
}

// The bounds of a child in its parent's client coordinates.
RECT ChildBounds(HWND child) {
    RECT bounds = WindowBounds(child);
    // A null source window means screen coordinates; the RECT is passed as two POINTs so both
    // corners are mapped into the parent's client area.
    MapWindowPoints(nullptr, GetAncestor(child, GA_PARENT), reinterpret_cast<POINT*>(&bounds), 2);
    return bounds;
}

// A content window like the engine's view: a child window that waits, parked as a message-only
// window, until the top-level window adopts it.
unique_hwnd MakeChild() {
    // HWND_MESSAGE as parent makes it message-only. WS_VISIBLE lets it show once reparented, and
    // its 50x40 size differs from the client areas used here, so a fit shows in its bounds.
    return unique_hwnd{CreateWindowExW(0, L"STATIC", L"content", WS_CHILD | WS_VISIBLE, 0, 0, 50, 40,
                                       HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr)};
}

class Win32WindowTest : public ::testing::Test {
protected:
    // Quits posted by SetQuitWhenClosed or window teardown are removed here and do not leak into
    // the next test.
    void TearDown() override { TakeQuitMessage(); }
};

// ---- Scaling -------------------------------------------------------------------------------------

TEST(ScaleToDpi, MultipliesAndTruncatesTowardZero) {
    // Each case is value * scale cut toward zero: 10 * 1.25 = 12.5 gives 12, -10 * 1.25 = -12.5
    // gives -12 (flooring would give -13), and 7 * 0.5 = 3.5 gives 3.
    struct Case {
        int32_t value;
        double scale;
        int32_t expected;
    } cases[] = {
        {10, 1.0, 10},      {10, 1.25, 12},    {10, 1.5, 15},    {10, 1.75, 17},
        {1280, 1.25, 1600}, {720, 1.75, 1260}, {-10, 1.25, -12}, // toward zero, not down
        {0, 2.0, 0},        {7, 0.5, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Win32Window::ScaleToDpi(c.value, c.scale), c.expected) << c.value << " * " << c.scale;
    }
}

// What OpenWindow asked of the engine and of CreateWindowExW, seen through the import table.
struct OpenRecord {
    // Only the first member is given in OpenRecord{dpi}; the rest start at these defaults.
    UINT answered_dpi = 96;
    HMONITOR asked_monitor = nullptr;
    RECT created{};
    DWORD style = 0;
    int creations = 0;
};
// The fakes are plain WINAPI functions with no context argument, so they share state through these
// globals.
OpenRecord open_record;
// Filled from the hook's saved original before any window opens; the recording fake forwards every
// call through it.
decltype(&CreateWindowExW) real_create_window = nullptr;

UINT WINAPI FakeMonitorDpi(HMONITOR monitor) {
    open_record.asked_monitor = monitor;
    return open_record.answered_dpi;
}

HWND WINAPI RecordingCreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR title, DWORD style, int x,
                                     int y, int width, int height, HWND parent, HMENU menu,
                                     HINSTANCE instance, LPVOID parameter) {
    // Only calls that pass a creation parameter are recorded, so a window made with a null
    // parameter, such as MakeChild's, is forwarded without touching the record.
    if (parameter != nullptr) {
        ++open_record.creations;
        open_record.created = RECT{x, y, x + width, y + height};
        open_record.style = style;
    }
    return real_create_window(ex_style, class_name, title, style, x, y, width, height, parent, menu, instance,
                              parameter);
}

TEST_F(Win32WindowTest, OpenWindowCreatesAHiddenWindowScaledToTheMonitorDpi) {
    // The DPI maps to a scale of dpi / 96: 120 gives 1.25, so 10 becomes 12, 1280 becomes 1600 and
    // 720 becomes 900; 168 gives 1.75, so 720 becomes 1260.
    struct Case {
        UINT dpi;
        RECT expected;
    } cases[] = {
        {96, {10, 10, 10 + 1280, 10 + 720}},
        {120, {12, 12, 12 + 1600, 12 + 900}},
        {144, {15, 15, 15 + 1920, 15 + 1080}},
        {168, {17, 17, 17 + 2240, 17 + 1260}},
    };
    const ImportHook dpi_hook("ui_engine.dll", "GetMonitorDpi",
                              reinterpret_cast<const void*>(&FakeMonitorDpi));
    const ImportHook create_hook("user32.dll", "CreateWindowExW",
                                 reinterpret_cast<const void*>(&RecordingCreateWindowExW));
    // GetMonitorDpi must be patched in exactly one import entry; CreateWindowExW in at least one.
    ASSERT_EQ(dpi_hook.patched(), 1u);
    ASSERT_GE(create_hook.patched(), 1u);
    real_create_window = create_hook.original<decltype(&CreateWindowExW)>();
    // Windows keeps a new window within the largest size a user could drag it to.
    const LONG max_width = GetSystemMetrics(SM_CXMAXTRACK);
    const LONG max_height = GetSystemMetrics(SM_CYMAXTRACK);

    for (const Case& c : cases) {
        SCOPED_TRACE("at " + std::to_string(c.dpi) + " dpi");
        // A fresh record per case, so counts and rectangles from an earlier case cannot pass for
        // this one.
        open_record = OpenRecord{c.dpi};
        TestWindow window;
        ASSERT_TRUE(window.OpenWindow(L"tidewinkdesk", WindowOrigin{10, 10}, WindowExtent{1280, 720}));
        EXPECT_EQ(open_record.creations, 1);
        EXPECT_TRUE(SameRect(open_record.created, c.expected)) << Describe(open_record.created);
        EXPECT_EQ(open_record.style, static_cast<DWORD>(WS_OVERLAPPEDWINDOW));
        // The monitor nearest to the origin as passed in, before scaling.
        EXPECT_EQ(open_record.asked_monitor, MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONEAREST));
        const RECT actual = WindowBounds(window.GetHandle());
        // At high DPI the scaled size can exceed the drag limit, so the real bounds are compared
        // only when the expected size fits within it.
        if (c.expected.right - c.expected.left <= max_width &&
            c.expected.bottom - c.expected.top <= max_height) {
            EXPECT_TRUE(SameRect(actual, c.expected)) << Describe(actual);
        }
        // OpenWindow leaves the window hidden; showing it is MakeVisible's job.
        EXPECT_FALSE(IsWindowVisible(window.GetHandle()));
        EXPECT_EQ(window.after_create_calls, 1);
    }
}

TEST_F(Win32WindowTest, TheMonitorIsTheOneNearestTheUnscaledOrigin) {
    const ImportHook dpi_hook("ui_engine.dll", "GetMonitorDpi",
                              reinterpret_cast<const void*>(&FakeMonitorDpi));
    open_record = OpenRecord{96};
    TestWindow window;
    // An origin far outside any desktop; MONITOR_DEFAULTTONEAREST still picks a monitor, hence the
    // non-null check below.
    ASSERT_TRUE(window.OpenWindow(L"far away", WindowOrigin{-30000, 25000}, WindowExtent{200, 100}));
    EXPECT_EQ(open_record.asked_monitor, MonitorFromPoint(POINT{-30000, 25000}, MONITOR_DEFAULTTONEAREST));
    EXPECT_NE(open_record.asked_monitor, nullptr);
}

TEST_F(Win32WindowTest, MakeVisibleShowsTheWindowAndTellsWhetherItWasVisible) {
    TestWindow window;
    ASSERT_TRUE(window.OpenWindow(L"tidewinkdesk", WindowOrigin{10, 10}, WindowExtent{300, 200}));
    // MakeVisible reports the visibility before the call: false the first time, true once shown.
    EXPECT_FALSE(window.MakeVisible());
    EXPECT_TRUE(IsWindowVisible(window.GetHandle()));
    EXPECT_TRUE(window.MakeVisible());
}

// ---- Class registration and lifecycle ------------------------------------------------------------

TEST_F(Win32WindowTest, OneRegistrationServesAllWindowsUntilTheLastObjectGoes) {
    // Needs no Win32Window object alive at the start, since the class stays registered while any
    // object exists.
    ASSERT_FALSE(ClassRegistered());
    auto first = std::make_unique<TestWindow>();
    auto second = std::make_unique<TestWindow>();
    EXPECT_FALSE(ClassRegistered()) << "registered by OpenWindow, not by the constructor";
    ASSERT_TRUE(first->OpenWindow(L"first", WindowOrigin{10, 10}, WindowExtent{300, 200}));
    ASSERT_TRUE(second->OpenWindow(L"second", WindowOrigin{20, 20}, WindowExtent{300, 200}));

    WNDCLASSW info{};
    ASSERT_TRUE(GetClassInfoW(GetModuleHandleW(nullptr), L"HOST_SHELL_WIN32_WINDOW", &info));
    EXPECT_EQ(info.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    // Every window of the class runs through DispatchToOwner, which finds the object for the
    // handle.
    EXPECT_EQ(info.lpfnWndProc, &Win32Window::DispatchToOwner);
    EXPECT_NE(info.hIcon, nullptr) << "icon group 101 of the executable";
    EXPECT_EQ(info.hCursor, LoadCursorW(nullptr, IDC_ARROW));
    // No background brush, so the system does not erase the client area with a class brush.
    EXPECT_EQ(info.hbrBackground, nullptr);
    EXPECT_EQ(GetClassLongPtrW(first->GetHandle(), GCW_ATOM),
              GetClassLongPtrW(second->GetHandle(), GCW_ATOM));

    // With the second object still alive, destroying the first object must leave the class
    // registered.
    first.reset();
    EXPECT_TRUE(ClassRegistered());
    // The second window ends the normal way first; its object then finds nothing but the class.
    DestroyWindow(second->GetHandle());
    EXPECT_EQ(second->GetHandle(), nullptr);
    EXPECT_TRUE(ClassRegistered());
    second.reset();
    EXPECT_FALSE(ClassRegistered());

    // A later window registers the class again.
    TestWindow third;
    ASSERT_TRUE(third.OpenWindow(L"third", WindowOrigin{10, 10}, WindowExtent{300, 200}));
    EXPECT_TRUE(ClassRegistered());
}

TEST_F(Win32WindowTest, AfterCreateFailingFailsOpenWindowAndLeavesTheHiddenWindowToTheObject) {
    HWND native = nullptr;
    {
        TestWindow window;
        window.after_create_result = false;
        // OpenWindow fails, but the created window stays with the object, hidden, rather than
        // being destroyed at once.
        EXPECT_FALSE(window.OpenWindow(L"tidewinkdesk", WindowOrigin{10, 10}, WindowExtent{300, 200}));
        EXPECT_EQ(window.after_create_calls, 1);
        native = window.GetHandle();
        ASSERT_NE(native, nullptr);
        EXPECT_TRUE(IsWindow(native));
        EXPECT_FALSE(IsWindowVisible(native));
    }
    // The destructor destroyed the window, and with the last object the class went too.
    EXPECT_FALSE(IsWindow(native));
    EXPECT_FALSE(ClassRegistered());
}

TEST_F(Win32WindowTest, OpeningAgainDestroysThePreviousWindowFirst) {
    TestWindow window;
    ASSERT_TRUE(window.OpenWindow(L"one", WindowOrigin{10, 10}, WindowExtent{300, 200}));
    const HWND previous = window.GetHandle();
    // The hook count is taken now so the reopen below must raise it by destroying the first
    // window.
    const int hooks_before = window.before_destroy_calls;
    ASSERT_TRUE(window.OpenWindow(L"two", WindowOrigin{10, 10}, WindowExtent{300, 200}));
    EXPECT_FALSE(IsWindow(previous));
    EXPECT_NE(window.GetHandle(), previous);
    EXPECT_GT(window.before_destroy_calls, hooks_before);
    EXPECT_TRUE(ClassRegistered()) << "the object itself is still counted";
}

TEST_F(Win32WindowTest, DestroyingTheWindowPostsQuitOnlyWhenAskedTo) {
    for (const bool quit_when_closed : {false, true}) {
        SCOPED_TRACE(quit_when_closed ? "quit when closed" : "default");
        // Drains quits from the previous round or earlier tests before this round's expectation.
        TakeQuitMessage();
        TestWindow window;
        ASSERT_TRUE(window.OpenWindow(L"tidewinkdesk", WindowOrigin{10, 10}, WindowExtent{300, 200}));
        if (quit_when_closed) {
            window.SetQuitWhenClosed(true);
        }
        const int hooks_before = window.before_destroy_calls;
        // The default handling of WM_CLOSE destroys the window.
        SendMessageW(window.GetHandle(), WM_CLOSE, 0, 0);
        EXPECT_EQ(window.GetHandle(), nullptr);
        EXPECT_EQ(window.before_destroy_calls, hooks_before + 1);
        // Only the round that called SetQuitWhenClosed(true) may find a WM_QUIT with exit code 0.
        EXPECT_EQ(TakeQuitMessage(), quit_when_closed);
    }
}

TEST_F(Win32WindowTest, MessagesAfterDestroyReachTheDefaultProcedureOfThatWindow) {
    TestWindow window;
    ASSERT_TRUE(window.OpenWindow(L"tidewinkdesk", WindowOrigin{10, 10}, WindowExtent{300, 200}));
    // -1 and the non-null handle below are sentinels; if the callback never ran on WM_NCDESTROY,
    // both expectations fail.
    LRESULT title_length = -1;
    HWND handle_seen = reinterpret_cast<HWND>(1);
    window.on_message = [&](HWND hwnd, UINT message) {
        if (message == WM_NCDESTROY) {
            handle_seen = window.GetHandle();
            // Sent to the dying window after WM_DESTROY: only DefWindowProcW of that window knows
            // its title.
            title_length = SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
        }
    };
    const HWND native = window.GetHandle();
    DestroyWindow(native);
    EXPECT_EQ(handle_seen, nullptr) << "WM_DESTROY cleared the handle before";
    // Twelve characters of "tidewinkdesk" prove the message reached the dying window's default
    // procedure.
    EXPECT_EQ(title_length, static_cast<LRESULT>(std::wstring(L"tidewinkdesk").size()));
    // After destruction the handle no longer leads to the object.
    EXPECT_EQ(Win32Window::OwnerOf(native), nullptr) << "the native window is gone";
}

// ---- The child view and the message table ---------------------------------------------------------

// A shown window with a child view attached.
class WindowWithChildTest : public Win32WindowTest {
protected:
    // The window is opened and shown before the child exists, so attaching is what reparents, fits
    // and focuses it.
    void SetUp() override {
        ASSERT_TRUE(window.OpenWindow(L"tidewinkdesk", WindowOrigin{10, 10}, WindowExtent{400, 300}));
        window.MakeVisible();
        child = MakeChild();
        window.AttachChildView(child.get());
    }

    void ExpectChildFillsClientArea(const std::string& when) {
        EXPECT_TRUE(SameRect(ChildBounds(child.get()), window.ClientBounds()))
            << when << ": child at " << Describe(ChildBounds(child.get())) << ", client area "
            << Describe(window.ClientBounds());
    }

    TestWindow window;
    unique_hwnd child; // destroyed before its parent
};

TEST_F(WindowWithChildTest, AttachChildViewAdoptsFitsAndFocusesTheChild) {
    EXPECT_EQ(GetAncestor(child.get(), GA_PARENT), window.GetHandle());
    ExpectChildFillsClientArea("attached");
    EXPECT_EQ(GetFocus(), child.get());
}

TEST_F(WindowWithChildTest, SizeChangesFitTheChildToTheClientArea) {
    SetWindowPos(window.GetHandle(), nullptr, 30, 40, 700, 500, SWP_NOZORDER | SWP_NOACTIVATE);
    ExpectChildFillsClientArea("resized");

    // Whatever kind of change wparam names.
    for (const WPARAM kind : {SIZE_RESTORED, SIZE_MINIMIZED, SIZE_MAXIMIZED, SIZE_MAXHIDE}) {
        // The child is moved off its fit each round, and WM_SIZE carries 0 in lparam, so the refit
        // must come from the window's own client bounds.
        MoveWindow(child.get(), 5, 5, 10, 10, FALSE);
        EXPECT_EQ(SendMessageW(window.GetHandle(), WM_SIZE, kind, 0), 0);
        ExpectChildFillsClientArea("WM_SIZE kind " + std::to_string(kind));
    }
}

TEST_F(WindowWithChildTest, ActivationGivesTheChildTheFocusEvenOnDeactivation) {
    for (const WPARAM state : {WA_ACTIVE, WA_CLICKACTIVE, WA_INACTIVE}) {
        // Focus is put back on the parent each round, so the check shows WM_ACTIVATE itself moved
        // it, even for WA_INACTIVE.
        SetFocus(window.GetHandle());
        ASSERT_EQ(GetFocus(), window.GetHandle());
        EXPECT_EQ(SendMessageW(window.GetHandle(), WM_ACTIVATE, state, 0), 0);
        EXPECT_EQ(GetFocus(), child.get()) << "state " << state;
    }
}

TEST_F(WindowWithChildTest, DpiChangeMovesToTheSuggestedRectWithoutActivating) {
    // Another window of the thread is the active one and stays so.
    TestWindow other;
    ASSERT_TRUE(other.OpenWindow(L"other", WindowOrigin{600, 10}, WindowExtent{300, 200}));
    other.MakeVisible();
    // The other window is made active so the WM_DPICHANGED move can be seen not to activate this
    // one.
    SetActiveWindow(other.GetHandle());
    ASSERT_EQ(GetActiveWindow(), other.GetHandle());

    // The suggested bounds are 500x375 at 50,60 in screen coordinates.
    RECT suggested{50, 60, 50 + 500, 60 + 375};
    // The wparam holds the new DPI, 120, in both words.
    EXPECT_EQ(SendMessageW(window.GetHandle(), WM_DPICHANGED, MAKEWPARAM(120, 120),
                           reinterpret_cast<LPARAM>(&suggested)),
              0);
    EXPECT_TRUE(SameRect(WindowBounds(window.GetHandle()), suggested))
        << Describe(WindowBounds(window.GetHandle()));
    EXPECT_EQ(GetActiveWindow(), other.GetHandle());
    ExpectChildFillsClientArea("after WM_DPICHANGED, through WM_SIZE");
}

TEST_F(Win32WindowTest, WithoutAChildSizeAndActivationChangeNothingAndReturnZero) {
    TestWindow window;
    ASSERT_TRUE(window.OpenWindow(L"tidewinkdesk", WindowOrigin{10, 10}, WindowExtent{400, 300}));
    window.MakeVisible();
    SetFocus(window.GetHandle());
    const RECT before = WindowBounds(window.GetHandle());
    // The lparam claims a 10x10 client area, yet with no child the window's bounds must stay as
    // they were.
    EXPECT_EQ(SendMessageW(window.GetHandle(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(10, 10)), 0);
    EXPECT_EQ(SendMessageW(window.GetHandle(), WM_ACTIVATE, WA_ACTIVE, 0), 0);
    EXPECT_TRUE(SameRect(WindowBounds(window.GetHandle()), before));
    EXPECT_EQ(GetFocus(), window.GetHandle());
    // Messages outside the table get the default procedure's answer.
    EXPECT_EQ(SendMessageW(window.GetHandle(), WM_GETTEXTLENGTH, 0, 0), 12);
}

TEST_F(Win32WindowTest, OwnerOfFindsTheObjectOfAWindowAndNothingForOthers) {
    TestWindow window;
    ASSERT_TRUE(window.OpenWindow(L"tidewinkdesk", WindowOrigin{10, 10}, WindowExtent{300, 200}));
    EXPECT_EQ(Win32Window::OwnerOf(window.GetHandle()), &window);
    // A STATIC window made outside Win32Window has no owning object, so OwnerOf gives nullptr.
    const unique_hwnd stranger = MakeChild();
    EXPECT_EQ(Win32Window::OwnerOf(stranger.get()), nullptr);
}

} // namespace
} // namespace tw::host
