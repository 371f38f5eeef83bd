// The engine's Win32 embedding under real Win32: the tests' own app in data\app.so, a small host.
#include "test_host.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;
using tw::win32::testing::TestHost;

// The value of the reply's result member; at() throws when a reply has none, which fails the
// calling test.
json Result(const std::string& reply) {
    return json::parse(reply).at("result");
}

// True when any native message the host collected from the app is JSON whose event member equals
// `event`; a message without one counts as an empty event.
bool HasNative(const TestHost& host, const std::string& event) {
    const auto& messages = host.nativeMessages();
    return std::any_of(messages.begin(), messages.end(),
                       [&](const std::string& m) { return json::parse(m).value("event", "") == event; });
}

TEST(Embedding, RunsTheAppsEntryWithItsArgumentsAndDrainsItsTasks) {
    TestHost::Options options;
    // A space inside one argument and non-ASCII letters check that each argument reaches the app
    // whole and unchanged.
    options.arguments = {"eins", "zwei drei", "Grüße"};
    TestHost host(options);
    ASSERT_TRUE(host.ok());
    // The app starts from the message loop, not inside CreateViewController.
    EXPECT_FALSE(HasNative(host, "started"));
    // Pumps messages until the app reports its delayed event; only then is the state expected to
    // show both tasks as run.
    ASSERT_TRUE(host.pumpUntil([&] { return HasNative(host, "delayed"); }));
    const json state = Result(host.callApp("state"));
    EXPECT_EQ(state["entry"], "tw_app_main");
    EXPECT_EQ(state["arguments"], json({"eins", "zwei drei", "Grüße"}));
    EXPECT_TRUE(state["taskRan"]);
    EXPECT_TRUE(state["delayedTaskRan"]);
}

TEST(Embedding, RunsANamedEntry) {
    TestHost::Options options;
    // A non-default entry name; no arguments are given, so the app is expected to see an empty
    // array.
    options.entryPointName = "tw_test_other_main";
    TestHost host(options);
    ASSERT_TRUE(host.ok());
    EXPECT_EQ(Result(host.callApp("state"))["entry"], "tw_test_other_main");
    EXPECT_EQ(Result(host.callApp("state"))["arguments"], json::array());
}

TEST(Embedding, AMissingAppOrEntryFailsTheViewController) {
    // Three ways to fail: a file that does not exist, a real app without the named entry, and an
    // existing file that is not an app at all.
    const struct {
        const wchar_t* app;
        const char* entry;
    } cases[] = {
        {L"data\\no_such_app.so", ""}, {L"data\\app.so", "no_such_entry"}, {L"data\\icudtl.dat", ""}};
    for (const auto& c : cases) {
        TestHost::Options options;
        options.appPath = c.app;
        options.entryPointName = c.entry;
        TestHost host(options);
        // The entry name is streamed into the failure message to tell the cases apart.
        EXPECT_FALSE(host.ok()) << c.entry;
    }
}

TEST(Embedding, TheViewShowsTheAppsFrameAndReportsItsMetrics) {
    TestHost host;
    ASSERT_TRUE(host.ok());
    bool shown = false;
    // The callback sets the bool through its void* argument; waiting for it and then for the app's
    // frame count makes sure a frame has been drawn and shown before pixels are read.
    NotifyAfterNextFrame(
        host.engine(), [](void* flag) { *static_cast<bool*>(flag) = true; }, &shown);
    RequestFrame(host.controller());
    ASSERT_TRUE(host.pumpUntil([&] { return shown; }));
    ASSERT_TRUE(host.pumpUntil([&] { return Result(host.callApp("state"))["frames"].get<int>() > 0; }));

    RECT client{};
    GetClientRect(host.view(), &client);
    const json metrics = Result(host.callApp("state"))["metrics"];
    EXPECT_EQ(metrics["width"], client.right);
    EXPECT_EQ(metrics["height"], client.bottom);
    // The expected ratio is the effective DPI of the top-level window's monitor over 96.
    EXPECT_DOUBLE_EQ(metrics["ratio"].get<double>(),
                     GetMonitorDpi(MonitorFromWindow(host.window(), 0)) / 96.0);

    // What the screen shows: the app's blue at the corner, its white card, its red dot in the middle.
    HDC dc = GetDC(host.view());
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0x1E, 0x88, 0xE5));
    // Probe points are taken relative to the client size, so they hold at any window size or DPI.
    EXPECT_EQ(GetPixel(dc, client.right / 4 + 30, client.bottom / 2), RGB(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(GetPixel(dc, client.right / 2, client.bottom / 2), RGB(0xE5, 0x39, 0x35));
    ReleaseDC(host.view(), dc);

    // A new colour comes with the next frame; the view follows a new size.
    host.callApp("paint", R"({"argb": 4278255360})"); // 0xFF00FF00
    // The colour is polled from the screen, since the new frame arrives only after some pumping.
    ASSERT_TRUE(host.pumpUntil([&] {
        HDC probe = GetDC(host.view());
        const COLORREF corner = GetPixel(probe, 2, 2);
        ReleaseDC(host.view(), probe);
        return corner == RGB(0, 0xFF, 0);
    }));
    // Resizes the top-level window, then reads the view's client width back and waits for the
    // app's metrics to report it.
    SetWindowPos(host.window(), nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    GetClientRect(host.view(), &client);
    ASSERT_TRUE(
        host.pumpUntil([&] { return Result(host.callApp("state"))["metrics"]["width"] == client.right; }));
}

TEST(Embedding, InputMessagesReachTheAppAsEvents) {
    TestHost host;
    ASSERT_TRUE(host.ok());
    ASSERT_TRUE(host.waitForApp());
    host.callApp("clearInputs");
    HWND view = host.view();
    // SendMessageW runs the view's window procedure synchronously, so the view handles these
    // messages in this order before the pump lets the app read them.
    SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20));
    SendMessageW(view, WM_LBUTTONUP, 0, MAKELPARAM(11, 21));
    // A surrogate pair sent as two messages, expected as one text event with code point 0x1F600.
    SendMessageW(view, WM_CHAR, 0xD83D, 0);
    SendMessageW(view, WM_CHAR, 0xDE00, 0);
    SendMessageW(view, WM_KEYDOWN, VK_LEFT, 0);
    POINT screen{5, 6};
    ClientToScreen(view, &screen);
    // One notch away from the user (positive delta) at client point 5,6, given in screen
    // coordinates; expected as wheel_dy of minus one notch, -48.
    SendMessageW(view, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
    json inputs;
    ASSERT_TRUE(host.pumpUntil([&] {
        inputs = Result(host.callApp("state"))["inputs"];
        return inputs.size() >= 5;
    }));
    std::vector<json> relevant;
    // Focus and pointer-exit events can come with clicks and window activation, so they are left
    // out before the order is checked.
    for (const json& e : inputs)
        if (e["kind"] != TW_INPUT_FOCUS_IN && e["kind"] != TW_INPUT_FOCUS_OUT &&
            e["kind"] != TW_INPUT_POINTER_EXIT)
            relevant.push_back(e);
    ASSERT_EQ(relevant.size(), 5u) << inputs.dump();
    EXPECT_EQ(relevant[0]["kind"], TW_INPUT_POINTER_DOWN);
    EXPECT_EQ(relevant[0]["x"], 10);
    EXPECT_EQ(relevant[0]["y"], 20);
    EXPECT_EQ(relevant[0]["button"], TW_BUTTON_PRIMARY);
    EXPECT_EQ(relevant[1]["kind"], TW_INPUT_POINTER_UP);
    EXPECT_EQ(relevant[2]["kind"], TW_INPUT_TEXT);
    EXPECT_EQ(relevant[2]["codepoint"], 0x1F600);
    EXPECT_EQ(relevant[3]["kind"], TW_INPUT_KEY_DOWN);
    EXPECT_EQ(relevant[3]["key"], TW_KEY_LEFT);
    EXPECT_EQ(relevant[4]["kind"], TW_INPUT_WHEEL);
    EXPECT_EQ(relevant[4]["x"], 5);
    EXPECT_DOUBLE_EQ(relevant[4]["wheel_dy"].get<double>(), -48.0);

    // Focus moving away from the view and back.
    host.callApp("clearInputs");
    // Removing focus sends WM_KILLFOCUS and giving it back sends WM_SETFOCUS, hence focus-out
    // before focus-in.
    SetFocus(nullptr);
    SetFocus(view);
    ASSERT_TRUE(host.pumpUntil([&] { return Result(host.callApp("state"))["inputs"].size() >= 2; }));
    inputs = Result(host.callApp("state"))["inputs"];
    EXPECT_EQ(inputs[0]["kind"], TW_INPUT_FOCUS_OUT);
    EXPECT_EQ(inputs[1]["kind"], TW_INPUT_FOCUS_IN);
}

TEST(Embedding, ClipboardTextReachesTheAppAsUtf8) {
    TestHost host;
    ASSERT_TRUE(host.ok());
    const std::wstring text = L"Grüße \U0001F600";
    ASSERT_TRUE(OpenClipboard(host.window()));
    EmptyClipboard();
    // Room for the text plus its terminating null, as CF_UNICODETEXT requires; after
    // SetClipboardData the clipboard owns the memory.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
    // The same text encoded as UTF-8: the umlaut and the sharp s take two bytes each, the emoji
    // four.
    EXPECT_EQ(Result(host.callApp("clipboard")), "Grüße \xF0\x9F\x98\x80");
}

// Counts how often the delegate answered and records whether its release callback ran.
struct DelegateProbe {
    int calls = 0;
    bool released = false;
};

BOOL AnswerFortyTwo(void* data, HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
    auto* probe = static_cast<DelegateProbe*>(data);
    // Only this private message is answered; every other message gets FALSE from this delegate.
    if (message != WM_APP + 7)
        return FALSE;
    ++probe->calls;
    *result = 42;
    return TRUE;
}

TEST(Embedding, PluginDelegatesSeeTopLevelMessagesFirstUntilRemoved) {
    TestHost host;
    ASSERT_TRUE(host.ok());
    TwPluginRegistrar* registrar = host.registrar("ProbePlugin");
    EXPECT_EQ(TwWin32RegistrarGetView(registrar), host.view());
    EXPECT_EQ(TwWin32RegistrarGetTopLevelWindow(registrar), host.window());
    DelegateProbe probe;
    const int32_t id =
        TwWin32RegistrarAddTopLevelMessageDelegate(registrar, &AnswerFortyTwo, &probe, [](void* data) {
            static_cast<DelegateProbe*>(data)->released = true;
        });
    ASSERT_GT(id, 0);
    // The delegate's 42 comes back from SendMessageW, showing it answered before the window's own
    // procedure.
    EXPECT_EQ(SendMessageW(host.window(), WM_APP + 7, 0, 0), 42);
    EXPECT_EQ(probe.calls, 1);
    // Removal runs the release callback at once, and afterwards the same message returns 0, not
    // the delegate's answer.
    TwWin32RegistrarRemoveTopLevelMessageDelegate(registrar, id);
    EXPECT_TRUE(probe.released);
    EXPECT_EQ(SendMessageW(host.window(), WM_APP + 7, 0, 0), 0);
    EXPECT_EQ(probe.calls, 1);

    // A delegate still registered when the engine ends is released with it.
    DelegateProbe late;
    TwWin32RegistrarAddTopLevelMessageDelegate(registrar, &AnswerFortyTwo, &late, [](void* data) {
        static_cast<DelegateProbe*>(data)->released = true;
    });
    host.destroyWindow();
    EXPECT_TRUE(late.released);
}

TEST(Embedding, ThePluginMayDestroyTheWindowFromInsideTheEnginesTask) {
    TestHost host;
    ASSERT_TRUE(host.ok());
    HWND window = host.window();
    // sizeof counts the terminating null, so the length passed is sizeof minus one.
    const char channel[] = "test/destroy";
    TwMessengerSetHandler(
        GetEngineMessenger(host.engine()), channel, sizeof channel - 1,
        [](void* data, const char*, size_t, TwReplyHandle* reply) {
            // 15 is the byte length of the JSON reply, which is sent before the window goes away.
            TwReplySend(reply, "{\"result\":null}", 15);
            DestroyWindow(static_cast<HWND>(data)); // ends the engine that runs this handler
        },
        window, nullptr);
    const TwEngineApi* api = nullptr;
    // The app's API becomes available only once the app runs, so it is polled rather than read at
    // once.
    ASSERT_TRUE(host.pumpUntil([&] { return (api = host.appApi()) != nullptr; }));
    api->messenger_send(api->messenger, channel, sizeof channel - 1, "{}", 2, nullptr, nullptr, nullptr);
    // Success means the window was destroyed from inside the handler and the host has dropped its
    // controller.
    ASSERT_TRUE(host.pumpUntil([&] { return !IsWindow(window); }));
    EXPECT_EQ(host.controller(), nullptr);
}

TEST(Embedding, DestroyingTheViewControllerDropsTheHostsAfterFrameCallbacksAtOnce) {
    TestHost host;
    ASSERT_TRUE(host.ok());
    // The first frame, and then past the frame pace, so that the next frame is due the moment it
    // is asked for: it then runs in the same task run as the destroying handler.
    bool first = false;
    NotifyAfterNextFrame(
        host.engine(), [](void* data) { *static_cast<bool*>(data) = true; }, &first);
    RequestFrame(host.controller());
    ASSERT_TRUE(host.pumpUntil([&] { return first; }));
    const auto framed = std::chrono::steady_clock::now();
    ASSERT_TRUE(host.pumpUntil(
        [&] { return std::chrono::steady_clock::now() - framed > std::chrono::milliseconds(50); }));

    // Records calls from both after-frame callbacks and whether any came after destroyWindow
    // returned inside the handler.
    struct Probe {
        TestHost* host;
        bool destroyReturned = false;
        int calls = 0;
        int callsAfterDestroy = 0;
    } probe{&host};
    const auto onFrame = [](void* data) {
        auto* p = static_cast<Probe*>(data);
        ++p->calls;
        if (p->destroyReturned)
            ++p->callsAfterDestroy;
    };
    // Queued before the task and inside it, as a host's first-frame callback is.
    NotifyAfterNextFrame(host.engine(), onFrame, &probe);
    const char channel[] = "test/destroy-with-frame";
    TwMessengerSetHandler(
        GetEngineMessenger(host.engine()), channel, sizeof channel - 1,
        [](void* data, const char*, size_t, TwReplyHandle* reply) {
            auto* p = static_cast<Probe*>(data);
            TwReplySend(reply, "{\"result\":null}", 15);
            NotifyAfterNextFrame(
                p->host->engine(), [](void* d) { ++static_cast<Probe*>(d)->calls; }, p);
            RequestFrame(p->host->controller());
            p->host->destroyWindow(); // DestroyViewController inside the engine's task
            p->destroyReturned = true;
        },
        &probe, nullptr);
    const TwEngineApi* api = nullptr;
    ASSERT_TRUE(host.pumpUntil([&] { return (api = host.appApi()) != nullptr; }));
    api->messenger_send(api->messenger, channel, sizeof channel - 1, "{}", 2, nullptr, nullptr, nullptr);
    // The engine ends as the task run that destroyed it returns, with whatever that run still held.
    ASSERT_TRUE(host.pumpUntil([&] { return probe.destroyReturned; }));
    // Neither callback ran: the one queued before the task and the one queued inside it were both
    // dropped with the engine.
    EXPECT_EQ(host.controller(), nullptr);
    EXPECT_EQ(probe.calls, 0);
    EXPECT_EQ(probe.callsAfterDestroy, 0);
}

} // namespace
